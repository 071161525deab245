// The playback group in real X11 windows (under Xvfb): pictures in every pane, layouts,
// snapshots, repaints and the end message. The rules of playback itself (pacing, speeds,
// seeking, sound, synchronisation) are tested on the engine without a window (test_engine).
#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "CxFileReader.h"
#include "DiskVideo.h"
#include "PlaybackTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

// Plays generated recordings through a CVideoGroup in real windows and judges the result from
// outside: by screenshots, saved snapshots, pane titles and the count of presented pictures. The
// fixture shows a fresh group for each test, Play sets the layout before it opens the recording,
// and TearDown stops the group and checks that its threads are gone. The failure box counter is
// shared by the whole test program, so it is set to zero before each test and must still be zero
// after it.
extern std::atomic<int> g_failureBoxes;

namespace {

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
        // TearDown also runs when SetUp has skipped the test, and group is then still null.
        if (group) {
            group->Stop();
            EXPECT_FALSE(group->ThreadsRunning());
        }
        // Members are destroyed in reverse order, so owner would go before group. Resetting here
        // destroys the group while the end counter it was given still exists.
        group.reset();
        // Read after the group is gone, so a failure reported during its shutdown counts too.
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
    // The result keeps port order but leaves empty panes out, so an index equals the pane number
    // only while the open panes come first. The test with empty panes in between indexes ports()
    // directly.
    std::vector<CVideoPort*> OpenPanes() const
    {
        std::vector<CVideoPort*> open;
        for (CVideoPort* p : group->ports())
            if (p->HasRecording())
                open.push_back(p);
        return open;
    }

    std::unique_ptr<CVideoGroup> group;
    EndCounter owner;
};

QImage Screenshot()
{
    const QString file = QString::fromStdString(ScratchFolder() + "/screen.png");
    // Grabs the whole X11 root window with the import program. If that cannot start, fails or
    // leaves an unreadable image, the Qt grab below is used instead.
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
    // Leaves a quarter out on each side: an area of 200 by 100 is sampled in its middle 100 by 50,
    // at every third pixel both ways.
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
    // An area too small to sample gives an invalid colour, whose components read as 0, instead of
    // a division by zero.
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// Bytes of the pane's video area on the screen.
QImage PaneImage(const QImage& screen, CVideoPort* p)
{
    return screen.copy(QRect(p->draw->mapToGlobal(QPoint(0, 0)), p->draw->size()));
}

// Sum of the three component differences, from 0 to 765: (10, 20, 30) and (20, 10, 60) are 10 + 10
// + 30 = 50 apart.
int Distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}



} // namespace

TEST_F(GroupTest, FourChannelsShowFourDifferentMovingPictures)
{
    TestRecording* r = SharedRecording("four", PlaybackSpec(4, 30));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    EXPECT_EQ(group->LayoutMode(), 1);
    ASSERT_EQ(OpenPanes().size(), 4u);
    // Each open pane must have presented ten pictures before the first screenshot, or a slow pane
    // would be compared while still blank.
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
        TestRecording* r = SharedRecording("layout" + std::to_string(channels), PlaybackSpec(channels, 6, false));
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
            // Pane 5 is in row 1, column 2: cells are 800 / 3 = 266 wide and 600 / 3 = 200 high,
            // so it starts at 2 * 266 = 532 and 200.
            EXPECT_EQ(group->ports()[5]->geometry(), QRect(532, 200, 266, 200));
        }
        group->Stop();
    }
}

TEST_F(GroupTest, NoEndMessageAfterStop)
{
    TestRecording* r = SharedRecording("short", PlaybackSpec(1, 2, false));
    ASSERT_TRUE(r);
    // The five stops come 1900, 1940, 1980, 2020 and 2060 ms after the start of a two-second
    // recording. The sleep blocks this thread, so an end posted to it stays in the queue until
    // after Stop.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Play(r));
        // Stop just around the end of the recording, before the posted end is handled.
        std::this_thread::sleep_for(std::chrono::milliseconds(1900 + i * 40));
        group->Stop();
        // An end message left in the queue would be delivered and counted here.
        RunFor(50);
    }
    const int before = owner.ends.load();
    RunFor(300);
    EXPECT_EQ(owner.ends.load(), before);
    EXPECT_EQ(before, 0);
}

TEST_F(GroupTest, SnapshotWritesTheFormatItsNameAsks)
{
    TestRecording* r = SharedRecording("four", PlaybackSpec(4, 30));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    CVideoPort* p = group->ports()[1];
    ASSERT_TRUE(RunUntil([&] { return p->draw->PresentedCount() > 3; }, 5000));
    // Both files must hold the same picture for the comparison below, so playback is paused before
    // the first is written.
    group->Pause();
    const std::string bmp = ScratchFolder() + "/shot.bmp";
    const std::string png = ScratchFolder() + "/shot.png";
    ASSERT_TRUE(p->draw->SaveSnapshot(bmp));
    ASSERT_TRUE(p->draw->SaveSnapshot(png));
    std::ifstream b(bmp, std::ios::binary | std::ios::ate);
    // A 54-byte header plus 288 rows of 352 * 3 = 1056 bytes, 304182 in all. 1056 divides by 4, so
    // the BMP rows need no padding.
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
    // 0 means no answer: cameras count from 1, so it cannot equal the expected i + 1.
    if (!p->draw->SaveSnapshot(png))
        return 0;
    const QImage shot(QString::fromStdString(png));
    if (shot.width() < 8 || shot.height() < 8)
        return 0;
    const QColor c = shot.pixelColor(shot.width() - 4, shot.height() - 4);
    const double r = c.red(), g = c.green(), b = c.blue();
    // Turns RGB into the two chroma values of video-range BT.601, by which NearestPattern picks
    // the camera. For grey the weights cancel and give 128 and 128; pure red (255, 0, 0) gives 90
    // and 239 after truncation.
    return media::NearestPattern(int(128 - 0.148 * r - 0.291 * g + 0.439 * b),
                                 int(128 + 0.439 * r - 0.368 * g - 0.071 * b));
}

// Four cameras, one file each; camera 2's file is damaged and camera 3's is missing: panes 1
// and 4 show cameras 1 and 4, panes 2 and 3 stay empty and say why.
TEST_F(GroupTest, ChannelSetKeepsEveryCameraInItsOwnPane)
{
    sample::Spec spec = PlaybackSpec(4, 6, false);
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
            // Opening for reading and writing keeps the existing contents, so only the first 128
            // bytes are replaced and the file is still found under its name.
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

    // Uses PositionCount where Play uses ChannelCount: the grid needs a cell for each of the four
    // cameras, also for those that cannot be shown.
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
        // Camera 4 must be in pane 3; if the readable files were packed together, it would turn up
        // in pane 1.
        EXPECT_EQ(PaneCamera(p), i + 1) << "pane " << i;
    }
    group->Stop();
    EXPECT_TRUE(ports[1]->TitleText().isEmpty());
}

TEST_F(GroupTest, PauseKeepsThePictureAndARepaintShowsItAgain)
{
    TestRecording* r = SharedRecording("four", PlaybackSpec(4, 30));
    ASSERT_TRUE(r);
    ASSERT_TRUE(Play(r));
    CVideoPort* p = group->ports()[2];
    ASSERT_TRUE(RunUntil([&] { return p->draw->PresentedCount() > 5; }, 5000));
    group->Pause();
    // Gives pictures already under way time to finish before the count and the timestamp are read.
    RunFor(200);
    const uint64_t shown = p->draw->PresentedCount();
    const uint64_t stamp = p->LastTimestamp();
    RunFor(400);
    EXPECT_EQ(p->LastTimestamp(), stamp) << "a paused pane went on decoding";
    p->draw->repaint();
    // repaint() paints before it returns, so the count can be checked at once: one more
    // presentation of the picture already held.
    EXPECT_EQ(p->draw->PresentedCount(), shown + 1);
    group->Resume();
    EXPECT_TRUE(RunUntil([&] { return p->LastTimestamp() > stamp; }, 3000));
}


// A pane that shows fewer pictures because decoding cannot keep up says so in its title, and
// stops saying so once it shows every picture again; the selected pane never does.
TEST_F(GroupTest, APaneThatShedsPicturesSaysSoInItsTitle)
{
    TestRecording* r = SharedRecording("four", PlaybackSpec(4, 30));
    ASSERT_TRUE(r);
    // Every pane's decoding costs 12 ms of one shared core: four panes need more than it has.
    // Static: the draw threads may still pay it while the fixture stops the group.
    static std::mutex core;
    // Atomic because the test thread changes it while the draw threads read it. It is assigned on
    // each run, since a static keeps the 0 left by an earlier one.
    static std::atomic<int> costMs;
    costMs = 12;
    for (int i = 0; i < 4; ++i)
        group->Engine().Channel(i).SetDecodeCost([] {
            // The lock is held through the sleep, so the costs of the panes add up: 4 panes * 25
            // pictures * 12 ms = 1200 ms of work for each second.
            std::lock_guard<std::mutex> g(core);
            std::this_thread::sleep_for(std::chrono::milliseconds(costMs.load()));
        });
    ASSERT_TRUE(Play(r));
    const auto panes = OpenPanes();
    ASSERT_EQ(panes.size(), 4u);
    auto reducedTitle = [&](CVideoPort* p) { return p->TitleText().contains(QRegularExpression("reduced: \\d+ fps")); };
    // Any one of the three unselected panes is enough, as the test does not fix which of them
    // sheds first.
    EXPECT_TRUE(RunUntil([&] { return reducedTitle(panes[1]) || reducedTitle(panes[2]) || reducedTitle(panes[3]); },
                         15000))
        << panes[1]->TitleText().toStdString();
    EXPECT_FALSE(reducedTitle(panes[0])) << panes[0]->TitleText().toStdString();
    EXPECT_TRUE(panes[1]->TitleText().startsWith("!2! 352x288x25")) << panes[1]->TitleText().toStdString();
    costMs = 0;
    EXPECT_TRUE(RunUntil([&] { return !reducedTitle(panes[1]) && !reducedTitle(panes[2]) && !reducedTitle(panes[3]); },
                         25000))
        << panes[1]->TitleText().toStdString();
    // Stop comes before the hooks are cleared, so that no draw thread is calling a hook while it
    // is replaced.
    group->Stop();
    for (int i = 0; i < 4; ++i)
        group->Engine().Channel(i).SetDecodeCost({});
}
