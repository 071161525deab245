// vidorra-playtest FILE|FOLDER: one playback group playing a recording file, or a folder's
// first recording, for looking at the panes and for the tests that drive a real window.
// Keys: Space pause/resume, +/- faster/slower, N normal speed, Left/Right seek 10 s,
// Home seek to 0, 1-8 select a pane, S stop, P play again, Q quit.
// --quit-after SECONDS ends the program after that long; the end of the recording ends it too.
// --stats prints, when the program ends, its CPU use, peak resident memory and how far the
// slowest pane's time stamp lagged the master's on average (sampled every 100 ms).
// --stats also gives the position rate (seconds of recording per second, signed, from the master's
// picture time stamps) and the pictures each pane showed a second: the lowest over the panes and
// the selected pane's.
// --speed N plays at that step of the speed ladder from --from SECONDS (default 0), going round
// the recording (back to its start, or for backward speeds to its end) instead of ending.
// --extract-video OUT writes the first channel's coded pictures as they are stored (an
// elementary stream other decoders read) and ends, without a display.
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "CxFileReader.h"
#include "PlaybackChannel.h"
#include "DiskVideo.h"
#include "PlayTarget.h"
#include "PostMessage.h"
#include "SdlVideo.h"

#include <SDL.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
// Samples the lag of the slowest open pane behind the master.
struct LagStats {
    double sum = 0;
    double worst = 0;
    long samples = 0;
    void Sample(CVideoGroup* g)
    {
        if (g->state() != CVideoGroup::Playing)
            return;
        const uint64_t master = g->MasterTimestamp();
        uint64_t slowest = master;
        for (CVideoPort* p : g->ports())
            if (p->HasRecording() && p->LastTimestamp() > 0)
                slowest = std::min(slowest, p->LastTimestamp());
        if (master <= 1)
            return;
        const double lag = double(master - slowest);
        if (std::getenv("VIDORRA_LAG_TRACE")) {
            std::printf("lag");
            for (CVideoPort* p : g->ports())
                if (p->HasRecording())
                    std::printf(" %lld", (long long)(int64_t(master) - int64_t(p->LastTimestamp())));
            std::printf("\n");
        }
        sum += lag;
        worst = std::max(worst, lag);
        ++samples;
    }
};

// How fast the master's pictures move: the time stamps it reached per real time over 100 ms
// samples, leaving out the first second (the panes start) and the samples in which the bench
// wrapped round the recording.
struct RateStats {
    double moved = 0;   // recording seconds
    double took = 0;    // real seconds
    uint64_t lastStamp = 0;
    int settle = 10;    // samples still left out: the start, and after a wrap
    std::chrono::steady_clock::time_point lastAt;
    void Sample(CVideoGroup* g, bool wrapped)
    {
        const auto now = std::chrono::steady_clock::now();
        const uint64_t stamp = g->MasterTimestamp();
        if (wrapped || g->state() != CVideoGroup::Playing)
            settle = std::max(settle, 2);
        else if (settle > 0)
            --settle;
        else if (lastStamp > 1 && stamp > 1) {
            moved += (double(stamp) - double(lastStamp)) / 1000.0;
            took += std::chrono::duration<double>(now - lastAt).count();
        }
        lastStamp = stamp;
        lastAt = now;
    }
};

// Pictures each open pane showed a second, counted from the second second of the run on.
struct PictureStats {
    std::vector<uint64_t> first;
    std::chrono::steady_clock::time_point firstAt;
    int samples = 0;
    double lowest = 0;
    double selected = 0;
    void Sample(CVideoGroup* g)
    {
        if (++samples == 10) {
            firstAt = std::chrono::steady_clock::now();
            for (CVideoPort* p : g->ports())
                first.push_back(p->Channel().PicturesShown());
            return;
        }
        if (first.empty() || g->state() != CVideoGroup::Playing)
            return;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstAt).count();
        if (took <= 0)
            return;
        lowest = -1;
        for (size_t i = 0; i < g->ports().size() && i < first.size(); ++i) {
            CVideoPort* p = g->ports()[i];
            if (!p->HasRecording())
                continue;
            const double rate = double(p->Channel().PicturesShown() - first[i]) / took;
            if (lowest < 0 || rate < lowest)
                lowest = rate;
            if (p == g->currentPort())
                selected = rate;
        }
        lowest = std::max(lowest, 0.0);
    }
};

// The first channel's video units, written back to back.
int ExtractVideo(CDiskVideo* recording, const std::string& out)
{
    CxFileReader* reader = nullptr;
    for (CxFileReader* r : recording->readers)
        if (r && !reader)
            reader = r;
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    if (!reader || !f) {
        std::fprintf(stderr, "vidorra-playtest: cannot write %s\n", out.c_str());
        return 1;
    }
    reader->SeekToFirstFrame();
    long units = 0;
    for (;;) {
        CxMemUnit* unit = nullptr;
        if (!reader->StepFrame(0, &unit, 0)) {
            delete unit;
            break;
        }
        if (unit && unit->Head()->Kind() == kKindVideo) {
            const uint32_t length = std::min(uint32_t{unit->Head()->length}, unit->Held());
            f.write(reinterpret_cast<const char*>(unit->Payload()), std::streamsize(length));
            ++units;
        }
        delete unit;
    }
    f.close();
    std::printf("extracted %ld units\n", units);
    return f ? 0 : 1;
}

long PeakResidentKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

void PrintStats(const LagStats& lag, const RateStats& rate, const PictureStats& pictures,
                std::chrono::steady_clock::time_point start)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const double cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("stats cpu_percent %.1f\n", wall > 0 ? 100.0 * cpu / wall : 0.0);
    std::printf("stats rss_mb %.1f\n", double(PeakResidentKb()) / 1024.0);
    std::printf("stats lag_mean_ms %.1f\n", lag.samples ? lag.sum / double(lag.samples) : 0.0);
    std::printf("stats lag_worst_ms %.1f\n", lag.worst);
    std::printf("stats position_rate %.3f\n", rate.took > 0 ? rate.moved / rate.took : 0.0);
    std::printf("stats pictures_per_second %.1f\n", pictures.lowest);
    std::printf("stats pictures_per_second_selected %.1f\n", pictures.selected);
    std::fflush(stdout);
}

class PlayWindow : public QWidget {
public:
    PlayWindow(CDayVideo* day, CDiskVideo* rec) : m_day(day), m_rec(rec)
    {
        setWindowTitle("vidorra-playtest");
        group = new CVideoGroup(this);
        resize(960, 720);
    }
    bool Play()
    {
        group->SetLayout(LayoutForChannels(m_rec->ChannelCount()));
        group->Relayout();
        const bool ok = group->OpenAndPlay(m_day, m_rec, nullptr, this);
        std::printf("play %s: %s\n", m_rec->filePath.empty() ? "channel set" : m_rec->filePath.c_str(),
                    ok ? "ok" : "failed");
        std::fflush(stdout);
        return ok;
    }
    CVideoGroup* group;

protected:
    void resizeEvent(QResizeEvent*) override { group->setGeometry(rect()); }
    bool event(QEvent* e) override
    {
        if (e->type() == PostedMessageType() && static_cast<CxPostedMessage*>(e)->msg == WM_PLAYBACK_END) {
            std::printf("end at %d s\n", group->GetPosition());
            std::fflush(stdout);
            group->Stop();
            QApplication::quit();
            return true;
        }
        return QWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const int s = group->speed();
        switch (e->key()) {
        case Qt::Key_Space:
            if (group->state() == CVideoGroup::Paused)
                group->Resume();
            else
                group->Pause();
            break;
        case Qt::Key_Plus: case Qt::Key_Equal: group->SetSpeed(group->FasterSpeed(s)); break;
        case Qt::Key_Minus: group->SetSpeed(group->SlowerSpeed(s)); break;
        case Qt::Key_N: group->SetSpeed(0); break;
        case Qt::Key_Left: group->SeekTo(std::max(0, group->GetPosition() - 10)); break;
        case Qt::Key_Right: group->SeekTo(group->GetPosition() + 10); break;
        case Qt::Key_Home: group->SeekTo(0); break;
        case Qt::Key_S: group->Stop(); break;
        case Qt::Key_P: if (group->state() == CVideoGroup::Idle) Play(); break;
        case Qt::Key_Q: group->Stop(); QApplication::quit(); break;
        default:
            if (e->key() >= Qt::Key_1 && e->key() <= Qt::Key_8)
                group->SelectPort(e->key() - Qt::Key_1);
            else
                QWidget::keyPressEvent(e);
            return;
        }
        std::printf("state %d speed %d position %d\n", group->state(), group->speed(), group->GetPosition());
        std::fflush(stdout);
    }

private:
    CDayVideo* m_day;
    CDiskVideo* m_rec;
};
} // namespace

int main(int argc, char** argv)
{
    std::string path;
    int quitAfter = 0;
    bool stats = false;
    int speed = 0;
    int from = 0;
    std::string extractTo;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--stats")
            stats = true;
        else if (a == "--speed" && i + 1 < argc)
            speed = std::atoi(argv[++i]);
        else if (a == "--from" && i + 1 < argc)
            from = std::atoi(argv[++i]);
        else if (a == "--extract-video" && i + 1 < argc)
            extractTo = argv[++i];
        else if (a == "--quit-after" && i + 1 < argc)
            quitAfter = std::atoi(argv[++i]);
        else
            path = a;
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: vidorra-playtest FILE|FOLDER [--quit-after SECONDS] [--stats] [--speed N [--from SECONDS]]\n"
                             "       vidorra-playtest FILE|FOLDER --extract-video OUT\n");
        return 2;
    }
    // The recording first: a wrong path is reported without needing a display.
    Catalogue catalogue;
    PlayTarget target = FindPlayTarget(path, catalogue);
    if (!target.recording) {
        std::fprintf(stderr, "vidorra-playtest: %s\n", target.error.c_str());
        DeleteCatalogue(catalogue);
        return 1;
    }
    if (!extractTo.empty()) {
        const int rc = ExtractVideo(target.recording, extractTo);
        DeleteCatalogue(catalogue);
        return rc;
    }
    QApplication app(argc, argv);
    InitPlaybackSdl();
    int rc = 0;
    LagStats lag;
    RateStats rate;
    PictureStats pictures;
    const auto start = std::chrono::steady_clock::now();
    {
        PlayWindow w(target.day, target.recording);
        const int length = int(target.recording->durationSec);
        QTimer sampler;
        if (stats || speed != 0) {
            QObject::connect(&sampler, &QTimer::timeout, [&] {
                lag.Sample(w.group);
                // Round the recording instead of ending, a few seconds before either end.
                bool wrapped = false;
                const int at = w.group->GetPosition();
                if (speed > 0 && length > 6 && at >= length - 3) {
                    w.group->SeekTo(1);
                    wrapped = true;
                } else if (speed < 0 && length > 6 && at <= 2) {
                    w.group->SeekTo(length - 2);
                    wrapped = true;
                }
                rate.Sample(w.group, wrapped);
                pictures.Sample(w.group);
            });
            sampler.start(100);
        }
        w.show();
        if (!w.Play())
            rc = 1;
        if (rc == 0 && (from > 0 || speed != 0)) {
            if (from > 0)
                w.group->SeekTo(from);
            w.group->SetSpeed(speed);
        }
        if (quitAfter > 0)
            QTimer::singleShot(quitAfter * 1000, &app, [&w] {
                std::printf("quit at %d s\n", w.group->GetPosition());
                std::fflush(stdout);
                w.group->Stop();
                QApplication::quit();
            });
        if (rc == 0)
            app.exec();
        w.group->Stop();
    }
    if (stats)
        PrintStats(lag, rate, pictures, start);
    DeleteCatalogue(catalogue);
    SDL_Quit();
    return rc;
}
