// The playback group in real X11 windows (under Xvfb) with SDL's disk sound driver: pictures
// in every pane, layouts, sound equal to the master channel's decoded audio, speeds, pacing,
// seeking, alarm ranges, synchronisation and snapshots.
#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "CxFileReader.h"
#include "DiskVideo.h"
#include "PlaybackTestSupport.h"
#include "VoiceStates.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

extern std::atomic<int> g_failureBoxes;

namespace {
constexpr uint64_t kStartMs = 9ull * 3600 * 1000;   // the sample recordings start at 09:00:00

sample::Spec Spec(int channels, int seconds, bool audio = true)
{
    sample::Spec s;
    s.version = 0x600;
    s.channels = channels;
    s.seconds = seconds;
    s.audio = audio;
    return s;
}

// One recording per spec for the whole test program (coding takes a moment).
TestRecording* Recording(const std::string& name, const sample::Spec& spec)
{
    static std::map<std::string, std::unique_ptr<TestRecording>> made;
    auto& slot = made[name];
    if (!slot)
        slot = MakeRecording(spec, name);
    return slot.get();
}

class GroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveRealWindows())
            GTEST_SKIP() << "needs X11 windows (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        g_failureBoxes = 0;
        group = std::make_unique<CVideoGroup>();
        group->resize(800, 600);
        group->show();
        RunFor(50);
    }
    void TearDown() override
    {
        if (group) {
            group->Stop();
            EXPECT_FALSE(group->ThreadsRunning());
        }
        group.reset();
        EXPECT_EQ(g_failureBoxes.load(), 0);
    }
    bool Play(TestRecording* r, const AlarmEntry* range = nullptr)
    {
        if (!r)
            return false;
        group->SetLayout(LayoutForChannels(r->target.recording->ChannelCount()));
        group->Relayout();
        return group->OpenAndPlay(r->target.day, r->target.recording, range, &owner);
    }
    std::vector<CVideoPort*> OpenPanes() const
    {
        std::vector<CVideoPort*> open;
        for (CVideoPort* p : group->ports())
            if (p->entry)
                open.push_back(p);
        return open;
    }

    std::unique_ptr<CVideoGroup> group;
    EndCounter owner;
};

QImage Screenshot()
{
    const QString file = QString::fromStdString(ScratchFolder() + "/screen.png");
    if (QProcess::execute("import", {"-window", "root", file}) == 0) {
        QImage img(file);
        QFile::remove(file);
        if (!img.isNull())
            return img;
    }
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Mean colour of the middle of a pane's video area on the screen.
QColor PaneColour(const QImage& screen, CVideoPort* p)
{
    const QRect area(p->draw->mapToGlobal(QPoint(0, 0)), p->draw->size());
    const QRect middle = area.adjusted(area.width() / 4, area.height() / 4, -area.width() / 4, -area.height() / 4);
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = middle.top(); y < middle.bottom(); y += 3)
        for (int x = middle.left(); x < middle.right(); x += 3) {
            const QColor c = screen.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// Bytes of the pane's video area on the screen.
QImage PaneImage(const QImage& screen, CVideoPort* p)
{
    return screen.copy(QRect(p->draw->mapToGlobal(QPoint(0, 0)), p->draw->size()));
}

int Distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

std::vector<int16_t> ReadSoundFile()
{
    std::ifstream f(ScratchFolder() + "/sound.raw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Every audio unit of the recording's first channel decoded in file order, as `vidorra-cli audio` does.
std::vector<int16_t> DecodedAudio(CDiskVideo* rec)
{
    CxFileReader* model = rec->readers.at(0);
    std::unique_ptr<CxFileReader> r(CreateFileReader(0, model->path, model->channel));
    std::vector<int16_t> out;
    if (!r)
        return out;
    VoiceStates states;
    void* state = states.ForAudioFormat(r->GetAudioFormat());
    r->SeekToFirstFrame();
    std::vector<int16_t> buf(kVoiceOutputSamples);
    CxMemUnit* unit = nullptr;
    while (r->StepFrame(0, &unit, 0)) {
        std::unique_ptr<CxMemUnit> u(unit);
        if (!u || u->Head()->Kind() != kKindAudio)
            continue;
        uint16_t n = uint16_t(std::min(u->Head()->length, u->Held()));
        if (VoiceDecodeFrame(state, u->Payload(), buf.data(), &n, buf.size()) == kVoiceOk)
            out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    return out;
}

std::vector<int16_t> WithoutSilence(const std::vector<int16_t>& s)
{
    std::vector<int16_t> out;
    std::copy_if(s.begin(), s.end(), std::back_inserter(out), [](int16_t v) { return v != 0; });
    return out;
}
} // namespace

TEST_F(GroupTest, FourChannelsShowFourDifferentMovingPictures)
{
    TestRecording* r = Recording("four", Spec(4, 30));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    EXPECT_EQ(group->LayoutMode(), 1);
    ASSERT_EQ(OpenPanes().size(), 4u);
    ASSERT_TRUE(RunUntil([&] {
        for (CVideoPort* p : OpenPanes())
            if (p->draw->PresentedCount() < 10)
                return false;
        return true;
    }, 10000));

    const QImage first = Screenshot();
    RunFor(700);
    const QImage second = Screenshot();
    const auto panes = OpenPanes();
    for (size_t i = 0; i < panes.size(); ++i) {
        EXPECT_TRUE(panes[i]->TitleText().startsWith(QString("!%1! 352x288x25").arg(i + 1)));
        EXPECT_NE(PaneImage(first, panes[i]), PaneImage(second, panes[i])) << "pane " << i << " does not move";
        for (size_t j = i + 1; j < panes.size(); ++j)
            EXPECT_GT(Distance(PaneColour(first, panes[i]), PaneColour(first, panes[j])), 30)
                << "panes " << i << " and " << j << " look alike";
    }
    // Pane geometry of the 2x2 grid.
    EXPECT_EQ(panes[1]->geometry(), QRect(400, 0, 400, 300));
    EXPECT_EQ(panes[3]->geometry(), QRect(400, 300, 400, 300));
}

TEST_F(GroupTest, LayoutFollowsTheChannelCount)
{
    const std::pair<int, int> cases[] = {{1, 0}, {3, 1}, {6, 2}};
    for (auto [channels, mode] : cases) {
        TestRecording* r = Recording("layout" + std::to_string(channels), Spec(channels, 6, false));
        ASSERT_TRUE(r);
        ASSERT_TRUE(Play(r));
        EXPECT_EQ(group->LayoutMode(), mode);
        EXPECT_EQ(int(OpenPanes().size()), channels);
        for (CVideoPort* p : OpenPanes())
            EXPECT_TRUE(RunUntil([&] { return p->draw->PresentedCount() > 0; }, 5000)) << channels;
        if (channels == 3) {   // the fourth cell of the grid stays an empty pane
            EXPECT_TRUE(group->ports()[3]->TitleText().isEmpty());
        }
        if (channels == 6) {
            EXPECT_EQ(group->ports()[5]->geometry(), QRect(532, 200, 266, 200));
        }
        group->Stop();
    }
}

TEST_F(GroupTest, SoundIsTheMasterChannelsDecodedAudioInOrder)
{
    TestRecording* r = Recording("sound", Spec(2, 8));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    EXPECT_TRUE(group->ports()[0]->isMaster.load());
    EXPECT_TRUE(RunUntil([&] { return owner.ends.load() > 0; }, 20000)) << "no end message";
    group->Stop();
    const std::vector<int16_t> heard = WithoutSilence(ReadSoundFile());
    const std::vector<int16_t> expected = WithoutSilence(DecodedAudio(r->target.recording));
    ASSERT_GT(expected.size(), 8000u * 6);
    // Nearly all of it was heard, and what was heard is the decoded sound in order.
    EXPECT_GT(heard.size(), expected.size() * 8 / 10);
    ASSERT_FALSE(heard.empty());
    const size_t probe = std::min<size_t>(heard.size(), 2000);
    const size_t from = heard.size() - probe;   // the end: the start may differ
    auto at = std::search(expected.begin(), expected.end(), heard.begin() + long(from), heard.end());
    ASSERT_NE(at, expected.end()) << "the last sound heard is not in the decoded audio";
    const long offset = long(at - expected.begin()) - long(from);
    ASSERT_GE(offset, 0);
    const size_t skip = 800;   // the first 100 ms may be the device starting up
    ASSERT_GT(heard.size(), skip);
    EXPECT_TRUE(std::equal(heard.begin() + long(skip), heard.end(), expected.begin() + offset + long(skip)));
}

TEST_F(GroupTest, FastSpeedIsSilentAndPauseStopsTheSound)
{
    TestRecording* r = Recording("speeds", Spec(1, 30));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    ASSERT_TRUE(RunUntil([&] { return group->counters().audioUnitsPlayed.load() > 10; }, 5000));
    EXPECT_TRUE(group->audioOutput().IsPlaying());

    group->Pause();
    EXPECT_FALSE(group->audioOutput().IsPlaying());
    RunFor(100);
    const uint64_t paused = group->counters().audioUnitsPlayed.load();
    RunFor(500);
    EXPECT_EQ(group->counters().audioUnitsPlayed.load(), paused);

    group->Resume();
    EXPECT_TRUE(group->audioOutput().IsPlaying());
    EXPECT_TRUE(RunUntil([&] { return group->counters().audioUnitsPlayed.load() > paused + 5; }, 3000));

    group->SetSpeed(2);
    EXPECT_FALSE(group->audioOutput().IsPlaying());
    group->SelectPort(0);   // selecting during fast play does not start the sound
    EXPECT_FALSE(group->audioOutput().IsPlaying());
    RunFor(100);
    const uint64_t fast = group->counters().audioUnitsPlayed.load();
    RunFor(500);
    EXPECT_EQ(group->counters().audioUnitsPlayed.load(), fast);
    EXPECT_GT(group->counters().readPasses.load(), 0u);

    group->SetSpeed(0);
    EXPECT_TRUE(group->audioOutput().IsPlaying());
}

TEST_F(GroupTest, ReadThreadPacingByCountingPasses)
{
    TestRecording* r = Recording("pacing", Spec(1, 60, false));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    struct Case { int speed; int seekTo; int windowMs; double perSecond; };
    const Case cases[] = {{2, 0, 2000, 50.0}, {16, 0, 2000, 12.5}, {-2, 50, 3000, 2.0}, {0, 0, 2000, 25.0}};
    for (const Case& c : cases) {
        group->SeekTo(c.seekTo);
        group->SetSpeed(c.speed);
        RunFor(200);
        const uint64_t before = group->counters().readPasses.load();
        RunFor(c.windowMs);
        const double passes = double(group->counters().readPasses.load() - before);
        const double expected = c.perSecond * c.windowMs / 1000.0;
        EXPECT_GE(passes, expected * 0.5) << "speed " << c.speed;
        EXPECT_LE(passes, expected * 1.2 + 1) << "speed " << c.speed;
    }
    EXPECT_EQ(owner.ends.load(), 0);
}

TEST_F(GroupTest, SeekToZeroShowsAPictureInEveryPane)
{
    TestRecording* r = Recording("four", Spec(4, 30));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    ASSERT_TRUE(RunUntil([&] { return group->GetPosition() >= 3; }, 10000));
    for (CVideoPort* p : OpenPanes())
        ASSERT_GT(p->lastTimestamp.load(), kStartMs + 2000);
    group->SeekTo(0);
    EXPECT_TRUE(RunUntil([&] {
        for (CVideoPort* p : OpenPanes())
            if (p->lastTimestamp.load() > kStartMs + 1000)
                return false;
        return true;
    }, 3000)) << "a pane did not show the picture of second 0";
    EXPECT_TRUE(RunUntil([&] { return group->GetPosition() >= 1; }, 5000)) << "playback did not continue";
}

TEST_F(GroupTest, AlarmRangeEndsAtItsEndSecondAndBackwardsAtItsStart)
{
    sample::Spec spec = Spec(1, 20, false);
    spec.alarms = {AlarmEntry{5000, 8000, 3, 0}};
    TestRecording* r = Recording("alarm", spec);
    ASSERT_TRUE(r);
    const AlarmEntry range{5000, 8000, 3, 0};
    ASSERT_TRUE(Play(r, &range));
    EXPECT_GE(group->GetPosition(), 4);
    ASSERT_TRUE(RunUntil([&] { return owner.ends.load() == 1; }, 10000));
    EXPECT_EQ(group->GetPosition(), 8);
    group->Stop();

    ASSERT_TRUE(Play(r, &range));
    group->SeekTo(7);
    group->SetSpeed(-2);
    ASSERT_TRUE(RunUntil([&] { return owner.ends.load() == 2; }, 10000));
    EXPECT_LT(group->GetPosition(), 5);
    EXPECT_GE(group->GetPosition(), 3);
    group->Stop();
    RunFor(100);
    EXPECT_EQ(owner.ends.load(), 2);
}

TEST_F(GroupTest, NoEndMessageAfterStop)
{
    TestRecording* r = Recording("short", Spec(1, 2, false));
    ASSERT_TRUE(r);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Play(r));
        // Stop just around the end of the recording, before the posted end is handled.
        std::this_thread::sleep_for(std::chrono::milliseconds(1900 + i * 40));
        group->Stop();
        RunFor(50);
    }
    const int before = owner.ends.load();
    RunFor(300);
    EXPECT_EQ(owner.ends.load(), before);
    EXPECT_EQ(before, 0);
}

TEST_F(GroupTest, PanesStayInStepWithTheSound)
{
    TestRecording* r = Recording("sync", Spec(4, 60));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    ASSERT_TRUE(RunUntil([&] { return group->counters().audioUnitsPlayed.load() > 25; }, 5000));
    const int interval = 40;
    int samples = 0, close = 0, ahead = 0, behind = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        RunFor(50);
        const int64_t master = int64_t(group->MasterTimestamp());
        const int64_t sound = int64_t(group->counters().lastAudioTimestamp.load()) + interval -
                              int64_t(group->audioOutput().QueuedBytes() / 16);
        ++samples;
        if (std::llabs(master - sound) <= 2 * interval)
            ++close;
        bool lagging = false;
        for (CVideoPort* p : OpenPanes()) {
            const int64_t t = int64_t(p->lastTimestamp.load());
            if (t > master + interval)
                ++ahead;
            if (t < master - 2 * interval)
                lagging = true;
        }
        behind += lagging ? 1 : 0;
    }
    EXPECT_GE(close, samples * 9 / 10) << close << " of " << samples << " samples within two frames";
    EXPECT_EQ(ahead, 0);
    EXPECT_LE(behind, samples / 10) << behind << " of " << samples << " samples with a pane two frames behind";
}

TEST_F(GroupTest, SnapshotWritesTheFormatItsNameAsks)
{
    TestRecording* r = Recording("four", Spec(4, 30));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    CVideoPort* p = group->ports()[1];
    ASSERT_TRUE(RunUntil([&] { return p->draw->PresentedCount() > 3; }, 5000));
    group->Pause();
    const std::string bmp = ScratchFolder() + "/shot.bmp";
    const std::string png = ScratchFolder() + "/shot.png";
    ASSERT_TRUE(p->draw->SaveSnapshot(bmp));
    ASSERT_TRUE(p->draw->SaveSnapshot(png));
    std::ifstream b(bmp, std::ios::binary | std::ios::ate);
    EXPECT_EQ(size_t(b.tellg()), 54u + 352u * 3u * 288u);
    QImage a(QString::fromStdString(bmp)), c(QString::fromStdString(png));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.convertToFormat(QImage::Format_RGB888), c.convertToFormat(QImage::Format_RGB888));
    EXPECT_FALSE(group->ports()[6]->draw->SaveSnapshot(bmp + ".empty.bmp"));
}

// The camera a pane shows, read from the background tint of a snapshot's lower right corner.
int PaneCamera(CVideoPort* p)
{
    const std::string png = ScratchFolder() + "/camera.png";
    if (!p->draw->SaveSnapshot(png))
        return 0;
    const QImage shot(QString::fromStdString(png));
    if (shot.width() < 8 || shot.height() < 8)
        return 0;
    const QColor c = shot.pixelColor(shot.width() - 4, shot.height() - 4);
    const double r = c.red(), g = c.green(), b = c.blue();
    return media::NearestPattern(int(128 - 0.148 * r - 0.291 * g + 0.439 * b),
                                 int(128 + 0.439 * r - 0.368 * g - 0.071 * b));
}

// Four cameras, one file each; camera 2's file is damaged and camera 3's is missing: panes 1
// and 4 show cameras 1 and 4, panes 2 and 3 stay empty and say why.
TEST_F(GroupTest, ChannelSetKeepsEveryCameraInItsOwnPane)
{
    sample::Spec spec = Spec(4, 6, false);
    spec.version = 0x700;
    auto rec = MakeRecording(spec, "cameraset");
    ASSERT_TRUE(rec);
    // Damage camera 2's file, remove camera 3's, and find the recording again.
    DeleteCatalogue(rec->catalogue);
    std::string damaged;
    for (const auto& f : std::filesystem::directory_iterator(rec->folder)) {
        const std::string name = f.path().filename().string();
        if (name.find("_C2_") != std::string::npos) {
            damaged = name;
            std::fstream file(f.path(), std::ios::in | std::ios::out | std::ios::binary);
            file.write(std::string(128, '\xEE').data(), 128);
        } else if (name.find("_C3_") != std::string::npos) {
            std::filesystem::remove(f.path());
        }
    }
    ASSERT_FALSE(damaged.empty());
    rec->target = FindPlayTarget(rec->folder, rec->catalogue);
    ASSERT_TRUE(rec->target.recording);
    ASSERT_EQ(rec->target.recording->PositionCount(), 4);

    group->SetLayout(LayoutForChannels(rec->target.recording->PositionCount()));
    group->Relayout();
    ASSERT_TRUE(group->OpenAndPlay(rec->target.day, rec->target.recording, nullptr, &owner));
    const auto& ports = group->ports();
    EXPECT_TRUE(ports[0]->HasRecording());
    EXPECT_FALSE(ports[1]->HasRecording());
    EXPECT_FALSE(ports[2]->HasRecording());
    EXPECT_TRUE(ports[3]->HasRecording());
    EXPECT_EQ(ports[1]->TitleText(), QString::fromStdString("!2! channel file " + damaged + " could not be read"));
    EXPECT_EQ(ports[2]->TitleText(), QString("!3! no channel file of camera 3 was found"));
    for (int i : {0, 3}) {
        CVideoPort* p = ports[size_t(i)];
        ASSERT_TRUE(RunUntil([&] { return p->draw->PresentedCount() > 3; }, 5000)) << "pane " << i;
        EXPECT_TRUE(p->TitleText().startsWith(QString("!%1! 352x288x25").arg(i + 1)));
        EXPECT_EQ(PaneCamera(p), i + 1) << "pane " << i;
    }
    group->Stop();
    EXPECT_TRUE(ports[1]->TitleText().isEmpty());
}

TEST_F(GroupTest, HiddenFirstChannelShowsNothingWhileTheOthersPlay)
{
    sample::Spec spec = Spec(2, 6, false);
    spec.version = 0x501;
    auto rec = MakeRecording(spec, "hidden", [](fixture::Recording& r) { r.deviceType = 0xF003; });
    ASSERT_TRUE(rec);
    ASSERT_TRUE(rec->target.recording->readers.at(0)->firstChannelHidden);
    ASSERT_TRUE(Play(rec.get()));
    CVideoPort* second = group->ports()[1];
    ASSERT_TRUE(RunUntil([&] { return second->draw->PresentedCount() > 20; }, 5000));
    EXPECT_EQ(group->ports()[0]->draw->PresentedCount(), 0u);
    group->Stop();
}

TEST_F(GroupTest, DamagedRecordingsPlayWhatTheyHoldAndEnd)
{
    struct Damage { const char* name; std::function<void(fixture::Recording&)> alter; };
    const Damage cases[] = {
        {"cut", [](fixture::Recording& r) { r.truncateTo = 60000; }},
        {"garbage", [](fixture::Recording& r) {
             uint32_t x = 7;
             for (size_t i = 0; i < r.records.size(); i += 3)
                 for (uint8_t& b : r.records[i].payload)
                     b = uint8_t(x = x * 1103515245u + 12345u);
         }},
        {"stray", [](fixture::Recording& r) {
             for (size_t i = 5; i < r.records.size(); i += 17)
                 r.records[i].strayBefore = {0x12, 0x34, 0x56};
         }},
        {"lengths", [](fixture::Recording& r) {
             for (size_t i = 9; i < r.records.size(); i += 23)
                 r.records[i].lengthField = 600000;
         }},
    };
    int played = 0;
    for (const Damage& d : cases) {
        auto rec = MakeRecording(Spec(2, 4, true), std::string("damaged-") + d.name, d.alter);
        if (!rec)
            continue;   // a file the readers refuse cannot be played at all: nothing to check
        ++played;
        const int endsBefore = owner.ends.load();
        ASSERT_TRUE(Play(rec.get())) << d.name;
        EXPECT_TRUE(RunUntil([&] { return owner.ends.load() > endsBefore; }, 15000)) << d.name << ": no end";
        group->Stop();
        EXPECT_FALSE(group->ThreadsRunning());
    }
    EXPECT_GE(played, 3);
}

TEST_F(GroupTest, PauseKeepsThePictureAndARepaintShowsItAgain)
{
    TestRecording* r = Recording("four", Spec(4, 30));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    CVideoPort* p = group->ports()[2];
    ASSERT_TRUE(RunUntil([&] { return p->draw->PresentedCount() > 5; }, 5000));
    group->Pause();
    RunFor(200);
    const uint64_t shown = p->draw->PresentedCount();
    const uint64_t stamp = p->lastTimestamp.load();
    RunFor(400);
    EXPECT_EQ(p->lastTimestamp.load(), stamp) << "a paused pane went on decoding";
    p->draw->repaint();
    EXPECT_EQ(p->draw->PresentedCount(), shown + 1);
    group->Resume();
    EXPECT_TRUE(RunUntil([&] { return p->lastTimestamp.load() > stamp; }, 3000));
}

TEST_F(GroupTest, SelectingAPaneWithoutSoundKeepsNormalPace)
{
    TestRecording* r = Recording("speeds", Spec(1, 30));
    TestRecording* two = Recording("twosound", Spec(2, 30));
    ASSERT_TRUE(r && two);
    ASSERT_TRUE(Play(two));
    ASSERT_TRUE(RunUntil([&] { return group->GetPosition() >= 1; }, 5000));
    group->SelectPort(1);   // no sound on channel 2: the fastest pane, channel 1, paces
    EXPECT_TRUE(group->ports()[0]->isMaster.load());
    EXPECT_FALSE(group->audioOutput().IsPlaying());
    const int from = group->GetPosition();
    RunFor(2000);
    const int moved = group->GetPosition() - from;
    EXPECT_GE(moved, 1);
    EXPECT_LE(moved, 3) << "playback raced once the selected pane had no sound";
    group->SelectPort(0);
    EXPECT_TRUE(group->audioOutput().IsPlaying());
}
