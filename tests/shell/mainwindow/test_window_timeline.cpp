// The day's timeline in the real window (xvfb-run): a click on a gap plays the next recording,
// a click inside a recording plays it from that second (the slider and the picture's coded frame
// number agree), the cursor follows playback forwards, faster and backwards, the speed line is
// drawn, the keys step through recordings and alarms, a click on the map's route seeks, and the
// in/out marks become the Convert dialog's range.
#include "CMainWindow.h"
#include "CMapView.h"
#include "CTimelineStrip.h"
#include "CommandRun.h"
#include "CVListViewEx.h"
#include "CxFileReader.h"
#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "ConvertDialogWatch.h"
#include "Skins.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

std::string g_day;   // 2024-03-07: 10:00, 10:05, 10:10 (6 s each, GPS), 10:20 (alarms at 1 s and 3 s)

constexpr int kSeconds = 6;
constexpr int kFps = 10;

double At(int h, int m, double s) { return h * 3600 + m * 60 + s; }

class TimelineWindowTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        g_day = testsupport::FreshDir("timeline");
        // Every track leaves from the same place: seeds that head off in different directions
        // keep the recordings' routes apart.
        std::vector<double> headings;
        int seed = 0;
        auto nextSeed = [&] {
            for (;;) {
                const double heading = media::RoadTrack(0, 2, ++seed)[1].direction;
                if (std::find(headings.begin(), headings.end(), heading) == headings.end()) {
                    headings.push_back(heading);
                    return seed;
                }
            }
        };
        for (int minute : {0, 5, 10}) {
            sample::Spec s = ShortSpec(2024, 3, 7, 10, minute, kSeconds);
            s.fps = kFps;
            s.trackSeed = nextSeed();
            ASSERT_TRUE(WriteRecording(g_day, s));
        }
        sample::Spec alarm = ShortSpec(2024, 3, 7, 10, 20, kSeconds);
        alarm.version = 0x502;
        alarm.fps = kFps;
        alarm.trackSeed = nextSeed();
        alarm.alarms = {AlarmEntry{1000, 2000, 1, 0}, AlarmEntry{3000, 4000, 1, 0}};
        ASSERT_TRUE(WriteRecording(g_day, alarm));
    }

protected:
    void SetUp() override
    {
        w = MakeWindow();
        strip = w->Timeline();
        slider = w->findChild<QSlider*>(QStringLiteral("slider_main"));
        ASSERT_TRUE(strip && slider);
        Import(*w, g_day);
        ASSERT_TRUE(w->CurrentDay());
        // Lengths come from the details worker.
        ASSERT_TRUE(RunUntil([&] { return strip->Day().Spans().size() == 4 && strip->Day().Alarms().size() == 2; }, 20000));
    }
    void TearDown() override { w.reset(); }

    CDiskVideo* Entry(int i) const { return w->CurrentDay()->entries[size_t(i)]; }
    CDiskVideo* Playing() const
    {
        return w->VideoGroup()->state() == CVideoGroup::Idle ? nullptr : w->VideoGroup()->openRecording();
    }
    void ClickAt(double t)
    {
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(strip->XOf(t), strip->BlockBand().center().y()));
        QCoreApplication::processEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, key, mods);
        QCoreApplication::processEvents();
    }
    // The coded frame number of the picture a pane shows, -1 when none is readable.
    int ShownFrame(size_t pane = 0)
    {
        CVideoPort* port = pane < w->VideoGroup()->ports().size() ? w->VideoGroup()->ports()[pane] : nullptr;
        const QString path = QDir::temp().filePath(QStringLiteral("vidorra-timeline-shot.bmp"));
        if (!port || !port->draw || !port->draw->SaveSnapshot(path.toStdString()))
            return -1;
        const QImage gray = QImage(path).convertToFormat(QImage::Format_Grayscale8);
        QFile::remove(path);
        if (gray.isNull())
            return -1;
        return media::ReadFrameNumber(gray.constBits(), int(gray.bytesPerLine()), gray.width(), gray.height());
    }

    std::unique_ptr<CMainWindow> w;
    CTimelineStrip* strip = nullptr;
    QSlider* slider = nullptr;
};

#define NEED_REAL_WINDOWS()                                                                                  \
    if (!HaveRealWindows())                                                                                  \
    GTEST_SKIP() << "needs an X server (xvfb-run) for the video panes"

TEST_F(TimelineWindowTest, TheStripShowsTheDayWithGapsAndAlarms)
{
    const CTimelineDay& day = strip->Day();
    EXPECT_EQ(day.Spans()[0].start, At(10, 0, 0));
    EXPECT_EQ(day.Spans()[3].end, At(10, 20, kSeconds));
    EXPECT_EQ(day.Gaps().size(), 3u);
    EXPECT_EQ(day.Alarms()[0].start, At(10, 20, 1));
    // Hovering names the time, the recording and the alarm.
    const QString tip = strip->TipAt(QPoint(strip->XOf(At(10, 20, 1.5)), strip->BlockBand().center().y()));
    EXPECT_TRUE(tip.contains(QStringLiteral("10:20:01"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Alarm"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("10:20:00"))) << tip.toStdString();
    // The marks are red pixels in the strip.
    const QImage shot = strip->grab().toImage();
    const QColor mark = shot.pixelColor(strip->XOf(At(10, 20, 1)) + 1, 6);
    EXPECT_GT(mark.red(), 200);
    EXPECT_LT(mark.green(), 80);
}

TEST_F(TimelineWindowTest, AClickOnAGapPlaysTheNextRecordingFromItsStart)
{
    NEED_REAL_WINDOWS();
    ClickAt(At(10, 2, 30));
    ASSERT_EQ(Playing(), Entry(1));
    EXPECT_LE(slider->value(), 1);
    EXPECT_EQ(w->CurrentList()->SelectedRow(), 1);
    w->StopPlayback();
}

TEST_F(TimelineWindowTest, AClickInTheSecondRecordingPlaysItFromThatSecond)
{
    NEED_REAL_WINDOWS();
    ClickAt(At(10, 5, 3.5));
    ASSERT_EQ(Playing(), Entry(1));
    EXPECT_EQ(slider->value(), 3);
    // The picture shown is one of that second.
    int frame = -1;
    ASSERT_TRUE(RunUntil([&] { return (frame = ShownFrame()) >= 3 * kFps; }, 5000)) << frame;
    EXPECT_LT(frame, 5 * kFps);
    EXPECT_NEAR(frame / double(kFps), w->VideoGroup()->PositionMs() / 1000.0, 1.0);
    w->StopPlayback();
}

// The time shown is the picture's: right after a pause at a fast speed the label, the slider,
// the cursor and the position the media keys read say the moment of the picture in the pane.
TEST_F(TimelineWindowTest, RightAfterAPauseTheTimeShownIsThePictures)
{
    NEED_REAL_WINDOWS();
    ASSERT_TRUE(w->GoToDayTime(At(10, 5, 0)));
    w->VideoGroup()->SetSpeed(4);
    RunFor(700);
    w->OnPause();
    RunFor(150);
    const int frame = ShownFrame();
    ASSERT_GE(frame, kFps) << "did not play on at 4x";
    const int second = frame / kFps;
    auto* elapsed = w->findChild<QLabel*>(QStringLiteral("time_elapse"));
    ASSERT_TRUE(elapsed);
    EXPECT_TRUE(elapsed->text().startsWith(QStringLiteral("10:05:0%1").arg(second)))
        << elapsed->text().toStdString() << " over frame " << frame;
    EXPECT_EQ(slider->value(), second);
    ASSERT_TRUE(strip->Cursor());
    EXPECT_NEAR(*strip->Cursor(), At(10, 5, 0) + frame / double(kFps), 0.05);
    EXPECT_EQ(w->VideoGroup()->PositionMs(), int64_t(frame) * 1000 / kFps);
    w->StopPlayback();
}

// Paused, a click on the timeline shows the new moment at once: the pane's picture of that
// second, the slider (still usable) and the cursor at it.
TEST_F(TimelineWindowTest, WhilePausedAClickShowsTheNewMomentAtOnce)
{
    NEED_REAL_WINDOWS();
    ASSERT_TRUE(w->GoToDayTime(At(10, 5, 0)));
    ASSERT_EQ(Playing(), Entry(1));
    w->OnPause();
    ClickAt(At(10, 5, 4.5));
    EXPECT_EQ(w->VideoGroup()->state(), CVideoGroup::Paused);
    EXPECT_EQ(ShownFrame(), 4 * kFps);
    EXPECT_EQ(slider->value(), 4);
    EXPECT_TRUE(slider->isEnabled());
    ASSERT_TRUE(strip->Cursor());
    EXPECT_NEAR(*strip->Cursor(), At(10, 5, 4), 0.05);
    auto* elapsed = w->findChild<QLabel*>(QStringLiteral("time_elapse"));
    ASSERT_TRUE(elapsed);
    EXPECT_TRUE(elapsed->text().startsWith(QStringLiteral("10:05:04"))) << elapsed->text().toStdString();
    w->StopPlayback();
}

// End shows the day's last picture and keeps it, paused, instead of playing its last second and
// leaving the panes empty.
TEST_F(TimelineWindowTest, EndShowsTheLastPictureAndKeepsIt)
{
    NEED_REAL_WINDOWS();
    Key(Qt::Key_Home);
    ASSERT_EQ(Playing(), Entry(0));
    Key(Qt::Key_End);
    ASSERT_EQ(Playing(), Entry(3));
    EXPECT_EQ(ShownFrame(), kSeconds * kFps - 1);
    RunFor(1500);
    EXPECT_EQ(Playing(), Entry(3));
    EXPECT_EQ(w->VideoGroup()->state(), CVideoGroup::Paused) << "End played on to the end";
    EXPECT_EQ(ShownFrame(), kSeconds * kFps - 1);
    EXPECT_EQ(slider->value(), kSeconds - 1);
    w->StopPlayback();
}

TEST_F(TimelineWindowTest, TheCursorFollowsPlaybackAtEverySpeedAndDirection)
{
    NEED_REAL_WINDOWS();
    ASSERT_TRUE(w->GoToDayTime(At(10, 10, 0)));
    ASSERT_TRUE(RunUntil([&] { return strip->Cursor() && *strip->Cursor() >= At(10, 10, 1); }, 5000));
    const double normal = *strip->Cursor();
    // Faster.
    w->VideoGroup()->SetSpeed(w->VideoGroup()->FasterSpeed(w->VideoGroup()->speed()));
    ASSERT_TRUE(RunUntil([&] { return *strip->Cursor() >= normal + 1.5; }, 5000));
    // Backwards.
    const double before = *strip->Cursor();
    w->VideoGroup()->SetSpeed(-2);
    ASSERT_TRUE(RunUntil([&] { return *strip->Cursor() <= before - 1; }, 6000)) << *strip->Cursor();
    w->StopPlayback();
}

TEST_F(TimelineWindowTest, TheSpeedLineIsDrawnAndTheLimitShaded)
{
    ASSERT_TRUE(RunUntil([&] { return strip->HasSpeedGraph(); }, 20000));
    EXPECT_GE(strip->Gps().speed.size(), size_t(3 * kSeconds - 3));
    auto count = [&](auto match) {
        const QImage shot = strip->grab().toImage();
        const QRect band = strip->GraphBand();
        int n = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                n += match(shot.pixelColor(x, y));
        return n;
    };
    auto blue = [](const QColor& c) { return c.blue() > 180 && c.green() > 120 && c.red() < 160; };
    auto red = [](const QColor& c) { return c.red() > 90 && c.red() > 2 * c.green(); };
    EXPECT_GT(count(blue), 10);
    EXPECT_EQ(count(red), 0);
    strip->SetSpeedLimit(1);
    EXPECT_GT(count(red), 10);
    strip->SetSpeedLimit(0);
}

TEST_F(TimelineWindowTest, KeysStepThroughRecordingsAndAlarms)
{
    NEED_REAL_WINDOWS();
    Key(Qt::Key_Home);
    ASSERT_EQ(Playing(), Entry(0));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Playing(), Entry(1));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Playing(), Entry(2));
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Playing(), Entry(1));
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Playing(), Entry(3));
    EXPECT_EQ(slider->value(), 1);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(slider->value(), 3);
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(slider->value(), 1);
    Key(Qt::Key_End);
    EXPECT_EQ(Playing(), Entry(3));
    EXPECT_EQ(slider->value(), kSeconds - 1);
    w->StopPlayback();
}

// The frame number of a saved picture, -1 when it cannot be read.
int FrameOfFile(const QString& path)
{
    const QImage gray = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull())
        return -1;
    return media::ReadFrameNumber(gray.constBits(), int(gray.bytesPerLine()), gray.width(), gray.height());
}

std::string ExifValue(const std::string& path, const char* key, const char* how = "-Pv")
{
    std::string out = testsupport::OutputOf("exiv2 -q -K " + std::string(key) + " " + how + " '" + path + "' 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

TEST_F(TimelineWindowTest, ASnapshotIsTheMomentOfItsPicture)
{
    NEED_REAL_WINDOWS();
    const std::string folder = testsupport::FreshDir("snapshot-moment");
    // A link planted at the name a fixed temporary file would have: it must not be written through.
    const std::filesystem::path planted = std::filesystem::path(QDir::tempPath().toStdString()) / "capture.bmp";
    const std::string victim = folder + "/victim";
    std::ofstream(victim) << "untouched";
    std::error_code ec;
    std::filesystem::remove(planted, ec);
    const bool linkPlanted = !std::filesystem::exists(planted) && (std::filesystem::create_symlink(victim, planted, ec), !ec);

    struct Case {
        const char* name;
        bool pauseAndSeek;   // paused, then a seek to 10:00:04 before the capture
        int dialogMs;        // how long the save dialog stays open (playback goes on meanwhile)
    };
    for (const Case& c : {Case{"playing, the dialog open for 2 s", false, 2000}, Case{"paused after a seek", true, 0}}) {
        Key(Qt::Key_Home);
        ASSERT_EQ(Playing(), Entry(0)) << c.name;
        ASSERT_TRUE(RunUntil([&] { return ShownFrame() >= 3; }, 5000)) << c.name;
        if (c.pauseAndSeek) {
            QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("btn_pause")), Qt::LeftButton);
            ASSERT_EQ(w->VideoGroup()->state(), CVideoGroup::Paused) << c.name;
            ASSERT_TRUE(w->GoToDayTime(At(10, 0, 4)));
        }
        const std::string path = folder + "/" + std::to_string(c.dialogMs) + ".png";
        QString proposed;
        w->SetCaptureChooserForTest([&](const QString& name) {
            proposed = name;
            RunFor(c.dialogMs);
            return QString::fromStdString(path);
        });
        QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("btn_capture")), Qt::LeftButton);
        w->SetCaptureChooserForTest({});
        const int frame = FrameOfFile(QString::fromStdString(path));
        ASSERT_GE(frame, 0) << c.name;
        // The picture's own second, as the file name, the Exif time and the offset tell it.
        const int second = frame / kFps;
        char clock[32], name[64];
        std::snprintf(clock, sizeof clock, "2024:03:07 10:00:%02d", second);
        std::snprintf(name, sizeof name, "20240307_1000%02d_CH1.jpg", second);
        EXPECT_EQ(ExifValue(path, "Exif.Photo.DateTimeOriginal"), clock) << c.name << ", frame " << frame;
        EXPECT_EQ(proposed.toStdString(), name) << c.name;
        EXPECT_EQ(ExifValue(path, "Exif.Photo.OffsetTimeOriginal"), "+08:00") << c.name;
        // A fix, when the picture carries one, is of the picture's second (the recorder runs 8 h ahead of UTC).
        const std::string fixTime = ExifValue(path, "Exif.GPSInfo.GPSTimeStamp", "-Pt");
        if (!fixTime.empty()) {
            int h = 0, m = 0, s = 0;
            ASSERT_EQ(std::sscanf(fixTime.c_str(), "%d:%d:%d", &h, &m, &s), 3) << fixTime;
            EXPECT_NEAR(h * 3600 + m * 60 + s, 2 * 3600 + second, 1) << c.name << ": fix of " << fixTime;
        }
        w->StopPlayback();
    }
    if (linkPlanted) {
        std::ifstream in(victim);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "untouched");
        std::filesystem::remove(planted, ec);
    }
}

TEST_F(TimelineWindowTest, CtrlLeftWalksBackThroughAlarmsHoweverLongEachPlayed)
{
    NEED_REAL_WINDOWS();
    Key(Qt::Key_End);
    ASSERT_EQ(Playing(), Entry(3));
    Key(Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(slider->value(), 3);
    // The alarm's start has played on for a while before the next press.
    RunFor(1500);
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(Playing(), Entry(3));
    // And forwards again from there.
    RunFor(300);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(slider->value(), 3);
    w->StopPlayback();
}

TEST_F(TimelineWindowTest, AClickOnTheMapsRouteSeeksToTheNearestFix)
{
    NEED_REAL_WINDOWS();
    ASSERT_TRUE(RunUntil([&] { return strip->HasSpeedGraph(); }, 20000));
    // The recordings' tracks all leave from one place: click the third one's fix that lies
    // furthest from the others.
    const std::vector<RoutePoint>& route = strip->Gps().route;
    auto apart = [&](const RoutePoint& p) {
        double nearest = 1e9;
        for (const RoutePoint& q : route)
            if (q.segment != p.segment)
                nearest = std::min(nearest, std::hypot(q.latitude - p.latitude, q.longitude - p.longitude));
        return nearest;
    };
    const RoutePoint* in = nullptr;
    for (const RoutePoint& p : route)
        if (p.second >= At(10, 10, 0) && p.second < At(10, 10, kSeconds) && (!in || apart(p) > apart(*in)))
            in = &p;
    ASSERT_TRUE(in);
    const RoutePoint& hit = route[size_t(NearestRoutePoint(route, in->latitude, in->longitude))];
    ASSERT_EQ(hit.segment, in->segment);
    w->Map()->RouteClickedAt(in->latitude, in->longitude);
    QCoreApplication::processEvents();
    EXPECT_EQ(Playing(), Entry(2));
    EXPECT_EQ(slider->value(), int(hit.second - At(10, 10, 0)));
    w->StopPlayback();
}

TEST_F(TimelineWindowTest, InAndOutMarksBecomeTheConvertDialogsRange)
{
    NEED_REAL_WINDOWS();
    ASSERT_TRUE(w->GoToDayTime(At(10, 0, 2)));
    Key(Qt::Key_I);
    ASSERT_TRUE(w->GoToDayTime(At(10, 10, 4)));
    w->findChild<CImageButton*>(QStringLiteral("btn_markout"))->click();
    w->StopPlayback();
    // The marks sit where playback was (it may have moved on by a picture or two).
    ASSERT_TRUE(strip->MarkIn() && strip->MarkOut());
    EXPECT_NEAR(*strip->MarkIn(), At(10, 0, 2), 1.0);
    EXPECT_NEAR(*strip->MarkOut(), At(10, 10, 4), 1.0);
    int start = 0, end = 0;
    ASSERT_TRUE(w->MarkedRange(&start, &end));

    const ConvertDialogWatch shown;
    w->findChild<CImageButton*>(QStringLiteral("btn_exportrange"))->click();
    EXPECT_EQ(shown.from, QTime(0, 0).addSecs(start));
    EXPECT_EQ(shown.to, QTime(0, 0).addSecs(end));
    // The second under the out mark is exported too: the range ends one second after it.
    EXPECT_EQ(start, int(*strip->MarkIn()));
    EXPECT_EQ(end, int(*strip->MarkOut()) + 1);
}

TEST_F(TimelineWindowTest, InAndOutOnTheSameSecondExportThatSecond)
{
    NEED_REAL_WINDOWS();
    ASSERT_TRUE(w->GoToDayTime(At(10, 5, 3)));
    w->OnPause();
    Key(Qt::Key_I);
    Key(Qt::Key_O);
    w->StopPlayback();
    ASSERT_TRUE(strip->MarkIn() && strip->MarkOut());
    ASSERT_EQ(*strip->MarkIn(), *strip->MarkOut());
    int start = 0, end = 0;
    ASSERT_TRUE(w->MarkedRange(&start, &end));
    EXPECT_EQ(start, int(*strip->MarkIn()));
    EXPECT_EQ(end, start + 1);
}

TEST(TimelineRepairs, ADamagedRecordingsBlockWithoutALengthCanBeClicked)
{
    NEED_REAL_WINDOWS();
    const std::string folder = testsupport::FreshDir("timeline-click-damaged");
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 3, 10, 9, 0, kSeconds)));
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 3, 10, 9, 5, kSeconds), true));
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 3, 10, 9, 10, kSeconds)));
    // Another reader keeps the damaged file, so it stays without a length while it is clicked.
    std::string damagedPath;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find("090500") != std::string::npos)
            damagedPath = e.path().string();
    ASSERT_FALSE(damagedPath.empty());
    std::unique_ptr<CxFileReader> holder(CreateFileReader(0, damagedPath, 0));
    ASSERT_TRUE(holder);
    auto w = MakeWindow();
    CTimelineStrip* strip = w->Timeline();
    Import(*w, folder);
    ASSERT_TRUE(RunUntil([&] {
        return strip->Day().Spans().size() == 3 && strip->Day().Spans()[1].state == SpanState::Damaged &&
               strip->Day().Spans()[0].end > strip->Day().Spans()[0].start;
    }, 20000));
    const TimelineSpan damaged = strip->Day().Spans()[1];
    ASSERT_EQ(damaged.end, damaged.start);
    // A click on its block (drawn two pixels wide) plays it, not the recording after it.
    strip->View().Show(damaged.start - 600, 1800);
    strip->update();
    const int x = int(std::lround(strip->View().XOf(damaged.start))) + 1;
    const QPoint at(x, strip->height() / 2);
    // The repair tries the busy file every 2 s; a click during a try would ask the user to wait.
    // The window thread starts a try, so none can start between this wait and the click.
    ASSERT_TRUE(RunUntil([&] { return w->BeingRepaired() == nullptr; }, 10000));
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    ASSERT_NE(w->VideoGroup()->state(), CVideoGroup::Idle);
    EXPECT_EQ(w->VideoGroup()->openRecording(), damaged.recording);
    w->StopPlayback();
}

TEST(TimelineRepairs, ADamagedRecordingIsMarkedRepairedAndItsFixesJoinTheGraphAfterwards)
{
    const std::string folder = testsupport::FreshDir("timeline-repair");
    sample::Spec good = ShortSpec(2024, 3, 9, 9, 0, kSeconds);
    sample::Spec damaged = ShortSpec(2024, 3, 9, 9, 5, kSeconds);
    damaged.trackSeed = 7;
    ASSERT_TRUE(WriteRecording(folder, good));
    ASSERT_TRUE(WriteRecording(folder, damaged, true));
    auto w = MakeWindow();
    CTimelineStrip* strip = w->Timeline();
    Import(*w, folder);
    // The graph is read without the damaged recording, so its repair is never refused; once it
    // is repaired it is marked so and its fixes are read too.
    ASSERT_TRUE(RunUntil([&] { return strip->Day().Spans().size() == 2 && strip->Day().Spans()[1].state == SpanState::Repaired; }, 30000));
    EXPECT_EQ(w->CurrentDay()->entries[1]->durationSec, uint32_t(kSeconds));
    ASSERT_TRUE(RunUntil([&] {
        const auto& speed = strip->Gps().speed;
        return !speed.empty() && speed.back().second >= At(9, 5, 0);
    }, 20000));
    EXPECT_EQ(strip->Day().Spans()[0].state, SpanState::Normal);
}

} // namespace

// A folder opened at start shows footage at once: the newest day's first row, its first picture in
// every pane, paused, under the time of that picture; Play goes on from there.
TEST_F(TimelineWindowTest, AFolderOpensWithItsFirstPictureInEveryPane)
{
    NEED_REAL_WINDOWS();
    const std::string folder = testsupport::FreshDir("first-picture");
    sample::Spec spec = ShortSpec(2024, 3, 9, 7, 15, kSeconds);
    spec.channels = 4;
    spec.fps = kFps;
    ASSERT_TRUE(WriteRecording(folder, spec));
    EXPECT_TRUE(w->OpenStartPath(QString::fromStdString(folder)).isEmpty());
    ASSERT_EQ(w->VideoGroup()->state(), CVideoGroup::Paused);
    auto* elapsed = w->findChild<QLabel*>(QStringLiteral("time_elapse"));
    ASSERT_TRUE(elapsed);
    EXPECT_TRUE(elapsed->text().contains(QStringLiteral("7:15:00"))) << elapsed->text().toStdString();
    RunFor(400);
    for (size_t pane = 0; pane < 4; ++pane)
        EXPECT_EQ(ShownFrame(pane), 0) << "pane " << pane;
    w->OnPlay();
    EXPECT_TRUE(RunUntil([&] { return ShownFrame() > 2; }, 5000)) << "Play did not go on from the first picture";
    w->StopPlayback();
}
