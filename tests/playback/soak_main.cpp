// The playback soak: an 8-channel recording, another recording of the same day and one of the
// next day play in real windows under a seeded random sequence of speeds, reverse, seeks,
// pauses, frame steps, pane selection, maximising, stops and openings of the other rows and days, for
// VIDORRA_SOAK_MINUTES (default 10). It checks that nothing crashes or hangs (the position keeps
// answering), that every stop joins the threads, that memory and open files do not grow after
// the warm-up, and that sound plays at normal speed only. Run by scripts/soak, not by the suite.
#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "DiskVideo.h"
#include "EventLoopWait.h"
#include "PlaybackMaths.h"
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

int OpenFiles()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

double EnvNumber(const char* name, double fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

// Ends the process when the position has not answered for this long: a hang, not slowness.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { Run(); }) {}
    ~Watchdog()
    {
        m_done = true;
        m_thread.join();
    }
    void Beat(const char* what)
    {
        m_what = what;
        m_last = Clock::now().time_since_epoch().count();
    }

private:
    void Run()
    {
        while (!m_done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const auto last = Clock::time_point(Clock::duration(m_last.load()));
            if (Clock::now() - last > m_limit) {
                std::fprintf(stderr, "soak: no answer for %lld s after \"%s\": hung\n",
                             static_cast<long long>(m_limit.count()), m_what.load());
                std::fflush(stderr);
                std::abort();
            }
        }
    }
    std::chrono::seconds m_limit;
    std::atomic<bool> m_done{false};
    std::atomic<const char*> m_what{"start"};
    std::atomic<Clock::rep> m_last{Clock::now().time_since_epoch().count()};
    std::thread m_thread;
};

} // namespace

TEST(Soak, PlaybackUnderRandomControls)
{
    if (!HaveRealWindows())
        GTEST_SKIP() << "needs X11 windows";
    const double minutes = EnvNumber("VIDORRA_SOAK_MINUTES", 10);
    const unsigned seed = unsigned(EnvNumber("VIDORRA_SOAK_SEED", 20261215));
    std::printf("soak: %.1f minutes, seed %u\n", minutes, seed);

    // Rows of two days: an 8-channel single-file recording and an 8-channel set of channel files
    // on the first day, a 4-channel recording on the next.
    std::vector<std::unique_ptr<TestRecording>> rows;
    const struct {
        uint32_t version;
        int channels, day, hour;
    } kRows[] = {{0x600, 8, 14, 9}, {0x700, 8, 14, 10}, {0x502, 4, 15, 9}};
    for (const auto& r : kRows) {
        sample::Spec spec;
        spec.version = r.version;
        spec.channels = r.channels;
        spec.seconds = 20;
        spec.width = 176;
        spec.height = 144;
        spec.fps = 10;
        spec.start.day = r.day;
        spec.start.hour = r.hour;
        rows.push_back(MakeRecording(spec, "soak-" + std::to_string(r.version)));
        ASSERT_TRUE(rows.back()) << "recording " << std::hex << r.version;
    }

    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const int speeds[] = {0, 0, 0, 2, 4, 8, 16, 32, 64, -2, -4, -8, -16, -32};
    EndCounter owner;
    auto group = std::make_unique<CVideoGroup>();
    group->resize(800, 600);
    group->show();
    Watchdog watchdog(std::chrono::seconds(60));

    auto open = [&](size_t row) {
        TestRecording* r = rows[row].get();
        group->SetLayout(LayoutForChannels(r->target.recording->ChannelCount()));
        group->Relayout();
        group->OpenAndPlay(r->target.day, r->target.recording, nullptr, &owner);
    };
    auto stopAndCheck = [&] {
        group->Stop();
        EXPECT_FALSE(group->ThreadsRunning()) << "a stop left threads running";
    };

    const auto start = Clock::now();
    const auto total = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minutes * 60));
    const auto warmUp = total / 5;
    bool warmedUp = false;
    long rssAfterWarmUp = 0;
    int filesAfterWarmUp = 0;
    long ops = 0, soundAtWrongSpeed = 0, opens = 0, dayChanges = 0;
    size_t current = 0;
    open(current);

    while (Clock::now() - start < total) {
        const char* what = "";
        switch (pick(14)) {
        case 0: { // another row, often of another day
            const size_t next = size_t(pick(int(rows.size())));
            dayChanges += rows[next]->target.day != rows[current]->target.day;
            current = next;
            if (pick(2))
                stopAndCheck();
            open(current);
            ++opens;
            what = "open";
            break;
        }
        case 1: case 2: group->SetSpeed(speeds[pick(int(std::size(speeds)))]); what = "speed"; break;
        case 3: group->SeekTo(pick(24)); what = "seek"; break;
        case 4: group->Pause(); what = "pause"; break;
        case 5: group->Resume(); what = "resume"; break;
        case 6: group->SelectPort(pick(9) - 1); what = "select"; break;
        case 7: {
            CVideoPort* p = group->ports()[size_t(pick(int(group->ports().size())))];
            if (p->HasRecording()) {
                p->isMaximized = !p->isMaximized;
                group->MaximizePort(p, p->isMaximized);
            }
            what = "maximise";
            break;
        }
        case 8: stopAndCheck(); open(current); what = "stop and open"; break;
        case 9: group->SetVolume(unsigned(pick(101))); what = "volume"; break;
        case 10: // a few frame steps one way, as someone looking at an incident does
            group->Pause();
            for (int n = 1 + pick(5), dir = pick(2) ? 1 : -1; n > 0; --n) {
                group->StepFrame(dir);
                RunFor(pick(60));
            }
            what = "frame steps";
            break;
        default: what = "play on"; break;
        }
        if (owner.ends.exchange(0) > 0)
            open(current);
        RunFor(20 + pick(400));
        (void)group->GetPosition();
        watchdog.Beat(what);
        // Sound follows the speed: after the wait, no sound may play away from normal speed.
        if (group->audioOutput().IsPlaying() && group->speed() != 0)
            ++soundAtWrongSpeed;
        ++ops;

        if (!warmedUp && Clock::now() - start >= warmUp) {
            stopAndCheck();
            RunFor(300);
            rssAfterWarmUp = ResidentKb();
            filesAfterWarmUp = OpenFiles();
            warmedUp = true;
            std::printf("soak: warmed up after %ld operations: %ld kB resident, %d open files\n", ops,
                        rssAfterWarmUp, filesAfterWarmUp);
            open(current);
        }
    }
    stopAndCheck();
    RunFor(300);
    watchdog.Beat("end");
    const long rssEnd = ResidentKb();
    const int filesEnd = OpenFiles();
    std::printf("soak: %ld operations, %ld openings, %ld day changes; %ld kB resident (after warm-up "
                "%ld kB), %d open files (after warm-up %d)\n",
                ops, opens, dayChanges, rssEnd, rssAfterWarmUp, filesEnd, filesAfterWarmUp);
    EXPECT_EQ(soundAtWrongSpeed, 0) << "sound played at a speed other than normal";
    ASSERT_TRUE(warmedUp);
    EXPECT_LT(double(rssEnd), double(rssAfterWarmUp) * 1.10) << "resident memory grew by 10 % or more";
    EXPECT_LE(filesEnd, filesAfterWarmUp) << "file descriptors leaked";
    for (CVideoPort* p : group->ports())
        EXPECT_FALSE(p->Channel().IsDecoding());
    group.reset();
}
