// The main window under a real X server (xvfb-run): import, the day menu, lists, playback
// controls and keys, auto-advance, the repair list, capture, and closing in every state.
#include "AppSettings.h"
#include "CDlgOption.h"
#include "CMainWindow.h"
#include "CTimelineStrip.h"
#include "CMapView.h"
#include "CommandRun.h"
#include "CVListViewEx.h"
#include "CxFileReader.h"
#include "DayVideo.h"
#include "DemoFolder.h"
#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "LangTexts.h"
#include "MainDialogs.h"
#include "MainWindowRules.h"
#include "Skins.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

// The first line of what a tool prints, with its line end (empty when it prints nothing).
std::string FirstLine(const std::string& command)
{
    const std::string out = testsupport::OutputOf(command);
    const size_t end = out.find('\n');
    return end == std::string::npos ? out : out.substr(0, end + 1);
}

std::string g_days;   // two days: 2024-03-05 (one recording), 2024-03-07 (four, one with alarms)

class MainWindowTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        g_days = testsupport::FreshDir("days");
        // Written out of order: the lists show them by start time.
        for (int minute : {10, 0, 5})
            ASSERT_TRUE(WriteRecording(g_days, ShortSpec(2024, 3, 7, 10, minute)));
        sample::Spec alarm = ShortSpec(2024, 3, 7, 10, 20);
        alarm.version = 0x502;   // a version whose alarm table is read
        alarm.alarms = {AlarmEntry{500, 1000, 1, 0}, AlarmEntry{1000, 2000, 1, 0}, AlarmEntry{2000, 3000, 1, 0}};
        ASSERT_TRUE(WriteRecording(g_days, alarm));
        ASSERT_TRUE(WriteRecording(g_days, ShortSpec(2024, 3, 5, 9, 0)));
    }

protected:
    void SetUp() override
    {
        w = MakeWindow();
        all = w->findChild<CVListViewEx*>(QStringLiteral("list_allfiles"));
        alarms = w->findChild<CVListViewEx*>(QStringLiteral("list_almfiles"));
        fixes = w->findChild<CVListViewEx*>(QStringLiteral("list_fixfiles"));
        speed = w->findChild<CImageButton*>(QStringLiteral("btn_normal"));
        slider = w->findChild<QSlider*>(QStringLiteral("slider_main"));
        ASSERT_TRUE(all && alarms && fixes && speed && slider);
    }
    void TearDown() override { w.reset(); }

    int State() const { return w->VideoGroup()->state(); }
    // The Status text of a Fix Files row.
    QString FixStatus(int row) const
    {
        if (row >= fixes->Adapter()->RowCount())
            return QString();
        return fixes->Adapter()->StatusOf(fixes->Adapter()->RowAt(row).recording);
    }
    // Keys go where the window would get them: the focus widget, else the window.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, key, mods);
        QCoreApplication::processEvents();
    }
    void DoubleClickRow(CVListViewEx* list, int row)
    {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    bool PlayRow(int row)
    {
        all->SelectRow(row);
        return w->PlaySelected();
    }

    std::unique_ptr<CMainWindow> w;
    CVListViewEx* all = nullptr;
    CVListViewEx* alarms = nullptr;
    CVListViewEx* fixes = nullptr;
    CImageButton* speed = nullptr;
    QSlider* slider = nullptr;
};

#define NEED_REAL_WINDOWS()                                                                                  \
    if (!HaveRealWindows())                                                                                  \
    GTEST_SKIP() << "needs an X server (xvfb-run) for the video panes"

TEST_F(MainWindowTest, ImportSelectsTheNewestDayAndListsItsRecordingsInStartOrder)
{
    Import(*w, g_days);
    ASSERT_EQ(w->Days().size(), 2u);
    ASSERT_TRUE(w->CurrentDay());
    EXPECT_EQ(w->CurrentDay()->DateText(), "2024-03-07");
    ASSERT_EQ(all->Adapter()->RowCount(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(all->Adapter()->RowAt(i - 1).recording->startTime, all->Adapter()->RowAt(i).recording->startTime);
    EXPECT_EQ(all->SelectedRow(), 0);
    EXPECT_EQ(w->findChild<CImageButton*>(QStringLiteral("btn_selectday"))->text(), QStringLiteral("2024-03-07"));
    // The details arrive from the worker: lengths and one alarm row per event.
    ASSERT_TRUE(RunUntil([&] { return alarms->Adapter()->RowCount() == 3; }, 20000));
    EXPECT_EQ(all->Adapter()->RowAt(0).recording->LengthText(), "0:00:03");
    RunFor(700);
    EXPECT_EQ(alarms->Adapter()->RowCount(), 3);
    EXPECT_EQ(fixes->Adapter()->RowCount(), 0);
}

TEST_F(MainWindowTest, TheListMenuSavesARowsGpsTrackInTheFormatItsNameSays)
{
    Import(*w, g_days);
    ASSERT_TRUE(RunUntil([&] { return all->Adapter()->RowAt(0).recording->durationSec > 0; }, 20000));
    CDiskVideo* recording = all->Adapter()->RowAt(0).recording;
    const std::string folder = testsupport::FreshDir("gpstrack");
    const QString csv = QString::fromStdString(folder + "/track.csv");
    ASSERT_EQ(SaveGpsTrack(*w->CurrentDay(), *recording, csv), QString());
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    EXPECT_GE(lines.size(), 3);   // a header row and a fix a second
    EXPECT_TRUE(lines[0].toLower().contains("latitude"));
    const QString gpx = QString::fromStdString(folder + "/track.gpx");
    ASSERT_EQ(SaveGpsTrack(*w->CurrentDay(), *recording, gpx), QString());
    QFile g(gpx);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_TRUE(g.readAll().contains("<gpx"));
    EXPECT_EQ(SaveGpsTrack(*w->CurrentDay(), *recording, QString::fromStdString(folder + "/no/such/folder/t.gpx")),
              QStringLiteral("The GPS track could not be saved."));
}

TEST_F(MainWindowTest, DayMenuListsDaysInOrderWithTheCheckMarkOnTheCurrentDay)
{
    Import(*w, g_days);
    w->SetMenusDetached(true);
    w->ShowDayMenu();
    QMenu* menu = w->LastMenu();
    ASSERT_TRUE(menu);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("2024-03-07"));
    EXPECT_EQ(items[0]->data().toInt(), 9217);
    EXPECT_EQ(items[1]->data().toInt(), 9218);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    items[0]->trigger();
    ASSERT_TRUE(w->CurrentDay());
    EXPECT_EQ(w->CurrentDay()->DateText(), "2024-03-05");
    EXPECT_EQ(all->Adapter()->RowCount(), 1);
    // Ids beyond the days are ignored.
    w->OnCommand(9300);
    EXPECT_EQ(w->CurrentDay()->DateText(), "2024-03-05");
}

TEST_F(MainWindowTest, DoubleClickPlaysSpacePausesAndResumesAndTheSpeedLadderShowsItsColours)
{
    NEED_REAL_WINDOWS();
    Import(*w, g_days);
    EXPECT_EQ(speed->text(), QStringLiteral("1"));
    EXPECT_EQ(speed->TextColor(), QStringLiteral("#ffffff"));
    // No recording open: the speed stays normal.
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(speed->text(), QStringLiteral("1"));

    DoubleClickRow(all, 1);
    ASSERT_EQ(State(), CVideoGroup::Playing);
    EXPECT_EQ(all->SelectedRow(), 1);
    EXPECT_FALSE(w->UserStopped());

    Key(Qt::Key_Space);
    EXPECT_EQ(State(), CVideoGroup::Paused);
    EXPECT_TRUE(slider->isEnabled()) << "paused, the slider still seeks";
    Key(Qt::Key_Space);
    EXPECT_EQ(State(), CVideoGroup::Playing);
    EXPECT_TRUE(slider->isEnabled());

    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(speed->text(), QStringLiteral("8"));
    EXPECT_EQ(speed->TextColor(), QStringLiteral("#00ff00"));
    // Paused for the walk down: playing backwards from its first second, the 3 s row would
    // reach its start between two keys and the row before play on backwards.
    Key(Qt::Key_Space);
    ASSERT_EQ(State(), CVideoGroup::Paused);
    for (int i = 0; i < 7; ++i)   // 4, 2, 1, -1, -2, -4, -8
        Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(speed->text(), QStringLiteral("-8"));
    EXPECT_EQ(speed->TextColor(), QStringLiteral("#ff0000"));
    w->StopPlayback();
}

TEST_F(MainWindowTest, UpAndDownMoveBetweenRows)
{
    NEED_REAL_WINDOWS();
    Import(*w, g_days);
    ASSERT_TRUE(PlayRow(0));
    Key(Qt::Key_Up);   // first row: nothing
    EXPECT_EQ(all->SelectedRow(), 0);
    EXPECT_EQ(State(), CVideoGroup::Playing);
    Key(Qt::Key_Down);
    EXPECT_EQ(all->SelectedRow(), 1);
    EXPECT_EQ(State(), CVideoGroup::Playing);
    Key(Qt::Key_Up);
    EXPECT_EQ(all->SelectedRow(), 0);
    EXPECT_EQ(State(), CVideoGroup::Playing);
    ASSERT_TRUE(PlayRow(3));
    Key(Qt::Key_Down);   // last row: playback stops
    EXPECT_EQ(all->SelectedRow(), 3);
    EXPECT_EQ(State(), CVideoGroup::Idle);
}

TEST_F(MainWindowTest, TheEndOfARowPlaysTheNextUnlessStopped)
{
    NEED_REAL_WINDOWS();
    Import(*w, g_days);
    ASSERT_TRUE(PlayRow(2));
    ASSERT_TRUE(RunUntil([&] { return all->SelectedRow() == 3 && State() == CVideoGroup::Playing; }, 20000));
    // The last row's end leaves playback stopped.
    ASSERT_TRUE(RunUntil([&] { return State() == CVideoGroup::Idle; }, 20000));
    EXPECT_EQ(all->SelectedRow(), 3);

    ASSERT_TRUE(PlayRow(0));
    QTest::mouseClick(w->findChild<CImageButton*>(QStringLiteral("btn_stop")), Qt::LeftButton);
    EXPECT_EQ(State(), CVideoGroup::Idle);
    EXPECT_TRUE(w->UserStopped());
    RunFor(4500);
    EXPECT_EQ(State(), CVideoGroup::Idle);
    EXPECT_EQ(all->SelectedRow(), 0);
}

// Going back past a row's start goes on with the row before, backwards from its end at the same
// speed; past the first row's start the day's first picture stays, paused. A later row never plays.
TEST_F(MainWindowTest, GoingBackPastARowsStartPlaysTheRowBeforeBackwardsAndStopsAtTheDaysFirstPicture)
{
    NEED_REAL_WINDOWS();
    // Rows 11:00 (3 s), 11:05 (8 s, the row before the one played), 11:10 (3 s), 11:20 (3 s).
    const std::string folder = testsupport::FreshDir("backwards");
    for (auto [minute, seconds] : {std::pair{0, 3}, {5, 8}, {10, 3}, {20, 3}})
        ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 3, 9, 11, minute, seconds)));
    Import(*w, folder);
    ASSERT_EQ(all->Adapter()->RowCount(), 4);
    auto* elapsed = w->findChild<QLabel*>(QStringLiteral("time_elapse"));
    ASSERT_TRUE(elapsed);
    // The earliest first time the 8 s row may show: every picture starts at its last (7.96 s);
    // key frames step back a second at a time from the second before, and one to four steps
    // may pass before the event loop looks.
    struct Case { int minusKeys; int speed; int64_t firstAtLeast; };
    const Case cases[] = {{1, -1, 7000}, {3, -4, 7000}, {4, -8, 3000}};
    for (const Case& c : cases) {
        ASSERT_TRUE(PlayRow(2)) << c.speed;
        RunFor(1200);
        Key(Qt::Key_Space);
        ASSERT_EQ(State(), CVideoGroup::Paused) << c.speed;
        for (int i = 0; i < c.minusKeys; ++i)
            Key(Qt::Key_Minus);
        ASSERT_EQ(w->VideoGroup()->speed(), c.speed);
        Key(Qt::Key_Space);
        ASSERT_EQ(State(), CVideoGroup::Playing) << c.speed;

        // What plays, as often as the event loop turns: the row, its speed and the time shown.
        int latestRow = 2;
        std::vector<int64_t> row1Times;
        bool row1Forwards = false;
        auto watch = [&] {
            const int row = all->SelectedRow();
            latestRow = std::max(latestRow, row);
            if (row == 1 && State() == CVideoGroup::Playing) {
                row1Forwards = row1Forwards || w->VideoGroup()->speed() != c.speed;
                row1Times.push_back(w->VideoGroup()->PositionMs());
            }
        };
        const bool ended = RunUntil(
            [&] {
                watch();
                return latestRow > 2 || (row1Times.size() > 0 && all->SelectedRow() == 0 &&
                                         State() != CVideoGroup::Playing);
            },
            20000);
        EXPECT_EQ(latestRow, 2) << c.speed << ": a later row played";
        ASSERT_TRUE(ended) << c.speed << ": the row before did not play, or the first row played on";
        EXPECT_FALSE(row1Forwards) << c.speed;
        ASSERT_FALSE(row1Times.empty()) << c.speed;
        EXPECT_GE(row1Times.front(), c.firstAtLeast) << c.speed << ": the row before did not start at its end";
        EXPECT_LT(row1Times.back(), 1000) << c.speed << ": the row before ended before its start";
        EXPECT_TRUE(std::is_sorted(row1Times.rbegin(), row1Times.rend())) << c.speed << ": the row before went forwards";
        // The day's first picture, paused, with its time.
        EXPECT_EQ(all->SelectedRow(), 0);
        EXPECT_EQ(State(), CVideoGroup::Paused) << c.speed;
        EXPECT_EQ(w->VideoGroup()->openRecording(), all->Adapter()->RowAt(0).recording);
        EXPECT_EQ(w->VideoGroup()->PositionMs(), 0) << c.speed;
        EXPECT_TRUE(elapsed->text().startsWith(QStringLiteral("11:00:00"))) << elapsed->text().toStdString();
        RunFor(500);
        EXPECT_EQ(State(), CVideoGroup::Paused) << c.speed << ": the first row played on";
        EXPECT_EQ(all->SelectedRow(), 0);
        w->StopPlayback();
    }
}

// A click on the list's empty part takes the selection away while a row plays: its end still
// plays the row after it (not the first row again), and going back past the first row's start
// still leaves its first picture, paused, rather than an empty screen.
TEST_F(MainWindowTest, WithTheSelectionClickedAwayTheEndsStepFromTheRowPlaying)
{
    NEED_REAL_WINDOWS();
    const std::string folder = testsupport::FreshDir("unselected");
    for (int minute : {0, 5, 10})
        ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 3, 9, 11, minute, 2)));
    Import(*w, folder);
    ASSERT_EQ(all->Adapter()->RowCount(), 3);
    auto clickAway = [&] {
        QTest::mouseClick(all->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, all->viewport()->height() - 4));
        QCoreApplication::processEvents();
        ASSERT_EQ(all->SelectedRow(), -1) << "the click kept the selection";
    };
    auto playing = [&](int row) {
        return State() == CVideoGroup::Playing && w->VideoGroup()->openRecording() == all->Adapter()->RowAt(row).recording;
    };

    ASSERT_TRUE(PlayRow(0));
    clickAway();
    ASSERT_TRUE(RunUntil([&] { return !playing(0); }, 10000)) << "the first row never ended";
    EXPECT_TRUE(playing(1)) << "the end did not play the row after the one playing";
    EXPECT_EQ(all->SelectedRow(), 1);

    // Back into the first row, then past its start.
    clickAway();
    Key(Qt::Key_Minus);
    ASSERT_EQ(w->VideoGroup()->speed(), -1);
    ASSERT_TRUE(RunUntil([&] { return playing(0); }, 10000)) << "the row before did not play";
    ASSERT_TRUE(RunUntil([&] { return State() != CVideoGroup::Playing; }, 10000));
    EXPECT_EQ(State(), CVideoGroup::Paused) << "an empty screen in place of the first picture";
    EXPECT_EQ(w->VideoGroup()->openRecording(), all->Adapter()->RowAt(0).recording);
    EXPECT_EQ(all->SelectedRow(), 0);
    w->StopPlayback();
}

TEST_F(MainWindowTest, ARecordingWithoutALengthGivesTheSliderTheRangeZeroToOne)
{
    NEED_REAL_WINDOWS();
    const std::string folder = testsupport::FreshDir("zero");
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 4, 1, 8, 0), true));
    Import(*w, folder);
    ASSERT_EQ(all->Adapter()->RowCount(), 1);
    ASSERT_EQ(all->Adapter()->RowAt(0).recording->durationSec, 0u);
    ASSERT_TRUE(PlayRow(0));
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 1);
    w->StopPlayback();
}

TEST_F(MainWindowTest, FixFilesListsADamagedRecordingOnceAndKeepsItWithWhatItsRepairDid)
{
    const std::string folder = testsupport::FreshDir("fix");
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 4, 2, 8, 0), true));
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 4, 2, 8, 5)));
    int inserted = 0;
    QObject::connect(fixes->Adapter(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    Import(*w, folder);
    ASSERT_EQ(all->Adapter()->RowCount(), 2);
    CDiskVideo* damaged = all->Adapter()->RowAt(0).recording;
    ASSERT_TRUE(RunUntil([&] { return inserted > 0; }, 20000));
    ASSERT_TRUE(RunUntil([&] { return FixStatus(0).startsWith(QStringLiteral("index rebuilt")); }, 20000))
        << FixStatus(0).toStdString();
    EXPECT_EQ(inserted, 1);
    // The file holds an index again: its length reads back, and the row that stays says it.
    const DiskDetails after = damaged->ReadDetails();
    EXPECT_TRUE(after.opened);
    EXPECT_GT(after.durationSec, 0u);
    EXPECT_EQ(fixes->Adapter()->RowCount(), 1);
    EXPECT_EQ(fixes->Adapter()->RowAt(0).recording, damaged);
    EXPECT_EQ(FixStatus(0), QStringLiteral("index rebuilt: length %1").arg(QString::fromStdString(damaged->LengthText())));
}

TEST_F(MainWindowTest, CaptureWritesTheFormatItsNameSays)
{
    NEED_REAL_WINDOWS();
    Import(*w, g_days);
    ASSERT_TRUE(PlayRow(0));
    CVideoPort* port = w->VideoGroup()->currentPort();
    ASSERT_TRUE(port && port->draw);
    ASSERT_TRUE(RunUntil([&] { return port->draw->PresentedCount() > 0; }, 10000));
    w->SetCapturePathForTest(QString());
    const std::string folder = testsupport::FreshDir("capture");
    struct Case {
        const char* name;
        const char* codec;   // as ffprobe names it
    };
    for (const Case& c : {Case{"shot.jpg", "mjpeg"}, Case{"shot.png", "png"}, Case{"shot.bmp", "bmp"}}) {
        const std::string path = folder + "/" + c.name;
        w->SetCapturePathForTest(QString::fromStdString(path));
        w->OnCapture();
        ASSERT_TRUE(std::filesystem::exists(path)) << c.name;
        const std::string line =
            FirstLine("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + path + "'");
        ASSERT_FALSE(line.empty()) << c.name;
        EXPECT_EQ(line, std::string(c.codec) + ",176,144\n") << c.name;
        if (std::string(c.codec) == "bmp")
            continue;
        // JPEG and PNG carry the picture's recording time and camera (exiv2 reads them back).
        auto tag = [&](const char* key) {
            return FirstLine("exiv2 -q -K " + std::string(key) + " -Pv '" + path + "' 2>/dev/null");
        };
        EXPECT_EQ(tag("Exif.Image.ImageDescription").rfind("CH 1", 0), 0u) << c.name;
        EXPECT_EQ(tag("Exif.Photo.DateTimeOriginal").size(), 20u) << c.name;   // "YYYY:MM:DD HH:MM:SS\n"
        EXPECT_EQ(tag("Exif.Image.Software").rfind("Vidorra ", 0), 0u) << c.name;
    }
    w->StopPlayback();
}

// ---- closing ----------------------------------------------------------------------------------

void ExpectNothingLeft(CMainWindow& w)
{
    EXPECT_FALSE(w.VideoGroup()->ThreadsRunning());
    EXPECT_FALSE(w.WorkersRunning());
    EXPECT_FALSE(w.SearchRunning());
    EXPECT_FALSE(w.isVisible());
}

long CloseAndMeasure(CMainWindow& w)
{
    const auto t0 = std::chrono::steady_clock::now();
    w.close();
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
}

TEST_F(MainWindowTest, ClosingWhilePlayingStopsEverything)
{
    NEED_REAL_WINDOWS();
    Import(*w, g_days);
    ASSERT_TRUE(PlayRow(0));
    ASSERT_TRUE(w->VideoGroup()->ThreadsRunning());
    RecordProperty("close_ms", int(CloseAndMeasure(*w)));
    ExpectNothingLeft(*w);
}

TEST_F(MainWindowTest, ClosingWhileASearchRunsEndsTheSearch)
{
    const std::string folder = testsupport::FreshDir("tree");
    for (int i = 0; i < 4000; ++i)
        std::filesystem::create_directories(folder + "/d" + std::to_string(i % 40) + "/e" + std::to_string(i));
    bool searching = false;
    long ms = 0;
    QTimer::singleShot(0, w.get(), [&] {
        searching = w->SearchRunning();
        ms = CloseAndMeasure(*w);
    });
    Import(*w, folder);
    EXPECT_TRUE(searching);
    RecordProperty("close_ms", int(ms));
    ExpectNothingLeft(*w);
    EXPECT_TRUE(w->Days().empty());
}

TEST_F(MainWindowTest, ClosingWithRepairsQueuedJoinsTheWorkers)
{
    const std::string folder = testsupport::FreshDir("repairs");
    for (int minute = 0; minute < 4; ++minute)
        ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 4, 3, 8, minute), true));
    Import(*w, folder);
    ASSERT_TRUE(RunUntil([&] { return fixes->Adapter()->RowCount() > 0; }, 20000));
    ASSERT_TRUE(w->WorkersRunning());
    RecordProperty("close_ms", int(CloseAndMeasure(*w)));
    ExpectNothingLeft(*w);
}

// ---- start-up paths ------------------------------------------------------------------------

// Runs `action`, answering the message box it opens; returns the box's text ("" when none).
QString MessageBoxTextOf(const std::function<void()>& action)
{
    QString text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    poll.start(50);
    action();
    return text;
}

TEST_F(MainWindowTest, AStartUpPathThatCannotBeOpenedIsNamedInAMessageBoxAndNothingIsImported)
{
    const std::string folder = testsupport::FreshDir("startup");
    // A recording beside the text file: importing the folder would list it.
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 5, 1, 8, 0)));
    const QString text = QString::fromStdString(folder + "/notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a recording");
    }
    const QString missing = QString::fromStdString(folder + "/nonexistent");
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {missing, "There is no file or folder at this path."},
        {text, "This file is not a recording that Vidorra can play."},
    };
    for (const auto& c : cases) {
        QString reason;
        const QString shown = MessageBoxTextOf([&] { reason = w->OpenStartPath(c.path); });
        EXPECT_TRUE(shown.contains(c.path)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.reason))) << shown.toStdString();
        EXPECT_EQ(reason, QString::fromUtf8(c.reason));
        EXPECT_TRUE(w->Days().empty());
        EXPECT_EQ(all->Adapter()->RowCount(), 0);
    }
    // A folder still imports, without a box.
    EXPECT_EQ(MessageBoxTextOf([&] { EXPECT_TRUE(w->OpenStartPath(QString::fromStdString(folder)).isEmpty()); }), QString());
    EXPECT_EQ(all->Adapter()->RowCount(), 1);
}

TEST_F(MainWindowTest, AnEmptyWindowHintsAtImportAndDisablesWhatCannotWork)
{
    EXPECT_FALSE(all->EmptyText().isEmpty());
    for (const char* name : {"btn_play", "btn_prev", "btn_next", "btn_selectday", "btn_goback", "btn_forward"})
        EXPECT_FALSE(w->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("btn_importloc"))->isEnabled());
    Import(*w, g_days);
    for (const char* name : {"btn_play", "btn_prev", "btn_next", "btn_selectday"})
        EXPECT_TRUE(w->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) << name;
}

// ---- repairs ----------------------------------------------------------------------------------

TEST_F(MainWindowTest, ARecordingPlayedBeforeItsRepairIsRepairedAndItsRowShowsItsNewLength)
{
    NEED_REAL_WINDOWS();
    const std::string folder = testsupport::FreshDir("played");
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 4, 4, 8, 0, 4), true));
    Import(*w, folder);
    ASSERT_EQ(all->Adapter()->RowCount(), 1);
    CDiskVideo* damaged = all->Adapter()->RowAt(0).recording;
    // Played (its readers open) while the repair worker reaches it, then stopped.
    ASSERT_TRUE(PlayRow(0));
    RunFor(1500);
    EXPECT_EQ(w->BeingRepaired(), nullptr);   // never while it plays
    w->StopPlayback();
    ASSERT_TRUE(RunUntil([&] { return FixStatus(0).startsWith(QStringLiteral("index rebuilt")); }, 20000));
    // The file's index was really rebuilt, and the row shows the length at once.
    const DiskDetails after = damaged->ReadDetails();
    ASSERT_TRUE(after.opened);
    EXPECT_GE(after.durationSec, 3u);
    EXPECT_EQ(damaged->durationSec, after.durationSec);
    EXPECT_EQ(all->Adapter()->data(all->Adapter()->index(0, 2), Qt::DisplayRole).toString().toStdString(),
              damaged->LengthText());
    EXPECT_NE(damaged->LengthText(), "0:00:00");
}

TEST_F(MainWindowTest, ARepairThatFindsItsFileInUseSaysSoAndTriesAgainUntilItIsFree)
{
    const std::string folder = testsupport::FreshDir("refused");
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 4, 5, 8, 0), true));
    // Another reader holds the file shared (as another program playing it would).
    std::string path;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        path = e.path().string();
    std::unique_ptr<CxFileReader> holder(CreateFileReader(0, path, 0));
    ASSERT_TRUE(holder);
    Import(*w, folder);
    const QString inUse = QStringLiteral("in use by another reader: trying again in 2 s");
    ASSERT_TRUE(RunUntil([&] { return fixes->Adapter()->RowCount() == 1 && FixStatus(0) == inUse; }, 20000))
        << FixStatus(0).toStdString();
    EXPECT_EQ(fixes->Adapter()->data(fixes->Adapter()->index(0, 2), Qt::DisplayRole).toString(), inUse);
    RunFor(2500);
    EXPECT_EQ(FixStatus(0), inUse);   // tried again, still refused, still saying so
    // Once the other reader lets go, the next try repairs it.
    holder.reset();
    ASSERT_TRUE(RunUntil([&] { return FixStatus(0).startsWith(QStringLiteral("index rebuilt")); }, 20000))
        << FixStatus(0).toStdString();
    EXPECT_EQ(fixes->Adapter()->RowCount(), 1);
}

TEST_F(MainWindowTest, ARecordingNoReaderAcceptsStaysWithTheReasonItCouldNotBeRepaired)
{
    const std::string folder = testsupport::FreshDir("garbage");
    std::ofstream(folder + "/" + sample::FileName(ShortSpec(2024, 4, 6, 8, 0), 0), std::ios::binary)
        << std::string(4096, 'x');
    Import(*w, folder);
    ASSERT_EQ(all->Adapter()->RowCount(), 1);
    ASSERT_TRUE(RunUntil([&] { return FixStatus(0).startsWith(QStringLiteral("not writable")); }, 20000))
        << FixStatus(0).toStdString();
    EXPECT_EQ(FixStatus(0), QStringLiteral("not writable: no reader accepts the file"));
    RunFor(2500);
    EXPECT_EQ(fixes->Adapter()->RowCount(), 1);
}

TEST_F(MainWindowTest, TheDemosDamagedRecordingsStayOnFixFilesWithTheirNewLengths)
{
    const std::string demo = testsupport::FreshDir("demo");
    std::string error;
    ASSERT_TRUE(sample::WriteDemoFolder(demo, error)) << error;
    Import(*w, demo);
    // The evening of 2026-12-13 holds the two recordings whose index was lost.
    CDayVideo* evening = nullptr;
    for (CDayVideo* d : w->Days())
        if (d->DateText() == "2026-12-13")
            evening = d;
    ASSERT_TRUE(evening);
    w->SelectDay(evening);
    ASSERT_TRUE(RunUntil([&] {
        return fixes->Adapter()->RowCount() == 2 && FixStatus(0).startsWith(QStringLiteral("index rebuilt")) &&
               FixStatus(1).startsWith(QStringLiteral("index rebuilt"));
    }, 30000)) << FixStatus(0).toStdString() << " / " << FixStatus(1).toStdString();
    // Each row says the length its recording now shows in the list of all files.
    for (int i = 0; i < 2; ++i) {
        const CDiskVideo* r = fixes->Adapter()->RowAt(i).recording;
        EXPECT_NE(r->LengthText(), "0:00:00");
        EXPECT_EQ(FixStatus(i), QStringLiteral("index rebuilt: length %1").arg(QString::fromStdString(r->LengthText())));
    }
    std::set<std::string> lengths;
    for (int i = 0; i < 2; ++i)
        lengths.insert(fixes->Adapter()->RowAt(i).recording->LengthText());
    EXPECT_EQ(lengths, (std::set<std::string>{"0:01:31", "0:00:40"}));
    // Each result is shown whole in the State column (over the row's two lines when it must).
    const QFontMetrics metrics(fixes->font());
    const int room = fixes->columnWidth(2) - 4;
    for (int i = 0; i < 2; ++i) {
        const QStringList lines = CellTextLines(FixStatus(i), metrics, room);
        EXPECT_EQ(lines.join(QLatin1Char(' ')), FixStatus(i)) << "shown as: " << lines.join(QStringLiteral(" / ")).toStdString();
    }   // the index counts 91 key frames
    // Choosing the day again brings no second row and no second repair.
    w->SelectDay(evening);
    RunFor(1500);
    EXPECT_EQ(fixes->Adapter()->RowCount(), 2);
    EXPECT_TRUE(FixStatus(0).startsWith(QStringLiteral("index rebuilt")));
}

TEST_F(MainWindowTest, ARepairWaitsWhileTheConvertDialogReadsTheDayAndRunsWhenItCloses)
{
    const std::string folder = testsupport::FreshDir("exportwait");
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 4, 7, 8, 0), true));
    std::string path;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        path = e.path().string();
    // Held by another reader, so the repair is still waiting when the dialog opens.
    std::unique_ptr<CxFileReader> holder(CreateFileReader(0, path, 0));
    ASSERT_TRUE(holder);
    Import(*w, folder);
    ASSERT_TRUE(RunUntil([&] { return FixStatus(0).startsWith(QStringLiteral("in use")); }, 20000));
    QString whileOpen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        watch.stop();
        holder.reset();
        // Longer than a retry: the repair would run now, but the dialog's export reads the day.
        RunFor(3000);
        whileOpen = FixStatus(0);
        dlg->reject();
    });
    watch.start(20);
    w->OnCommand(kCmdConvert);
    EXPECT_EQ(whileOpen, QStringLiteral("waiting for the export to end"));
    ASSERT_TRUE(RunUntil([&] { return FixStatus(0).startsWith(QStringLiteral("index rebuilt")); }, 20000))
        << FixStatus(0).toStdString();
}

// ---- controls ---------------------------------------------------------------------------------

TEST_F(MainWindowTest, TheSliderHeldAcrossATickStaysWhereItIsHeldAndAClickOnTheTrackJumpsThere)
{
    NEED_REAL_WINDOWS();
    const std::string folder = testsupport::FreshDir("slider");
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 4, 6, 8, 0, 20)));
    Import(*w, folder);
    ASSERT_TRUE(PlayRow(0));
    ASSERT_EQ(slider->maximum(), 20);
    // Held near the end across more than one position tick.
    slider->setSliderDown(true);
    slider->setSliderPosition(18);
    RunFor(2500);
    EXPECT_EQ(slider->value(), 18);
    slider->setSliderDown(false);   // released: the seek goes where it was held
    RunFor(1500);
    EXPECT_GE(w->VideoGroup()->GetPosition(), 17);

    // A click at the first quarter of the track.
    w->OnPause();
    w->OnPlay();
    const QPoint quarter(slider->width() / 4, slider->height() / 2);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, quarter);
    EXPECT_NEAR(slider->value(), 5, 2);
    RunFor(300);
    EXPECT_NEAR(w->VideoGroup()->GetPosition(), 5, 2);
    w->StopPlayback();
}

TEST_F(MainWindowTest, EveryClickOnTheSliderTrackSeeksThere)
{
    NEED_REAL_WINDOWS();
    const std::string folder = testsupport::FreshDir("slider-clicks");
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 4, 7, 8, 0, 30)));
    Import(*w, folder);
    ASSERT_TRUE(PlayRow(0));
    ASSERT_EQ(slider->maximum(), 30);
    // Each target lies seconds away from the last, so a click that does not seek shows.
    for (double fraction : {0.8, 0.2, 0.6, 0.1, 0.9, 0.45, 0.7, 0.3}) {
        const int x = int(fraction * slider->width());
        const int expected = int(std::lround(fraction * slider->maximum()));
        // Through the window, as the X server delivers a click (press and release find their widget).
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          slider->mapTo(w.get(), QPoint(x, slider->height() / 2)));
        int position = -1;
        EXPECT_TRUE(RunUntil([&] { return std::abs((position = w->VideoGroup()->GetPosition()) - expected) <= 2; }, 1500))
            << "a click at " << fraction << " of the track: the recording plays at second " << position
            << ", the slider says " << slider->value();
    }
    w->StopPlayback();
}

TEST_F(MainWindowTest, OptionsTakeEffectWhenSavedAndTheLanguageIsStoredByItsName)
{
    // The settings go to a store of the test's own, the language files to a data folder of its own.
    const QString dir = QString::fromStdString(testsupport::FreshDir("options"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir + "/config");
    const AppSettings saved = Settings();
    ASSERT_TRUE(QDir().mkpath(dir + "/data/Language"));
    for (const char* name : {"eng.lng", "rus.lng"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VIDORRA_LANGUAGE_SOURCE_DIR "/") + name, dir + "/data/Language/" + name));
    qputenv("VIDORRA_DATA_DIR", (dir + "/data").toUtf8());
    auto* import = w->findChild<QPushButton*>(QStringLiteral("btn_importloc"));
    ASSERT_TRUE(import);
    const QString english = import->text();

    // The user picks Russian and a speed limit of 80 km/h, and presses OK.
    bool driven = false;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CDlgOption*>(QApplication::activeModalWidget());
        if (!dialog || driven)
            return;
        driven = true;
        for (size_t i = 0; i < dialog->m_languages.size(); ++i)
            if (dialog->m_languages[i].title == QStringLiteral("rus"))
                dialog->findChild<QComboBox*>(QStringLiteral("id_1019"))->setCurrentIndex(int(i));
        dialog->findChild<QSpinBox*>(QStringLiteral("id_1041"))->setValue(80);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("id_1")), Qt::LeftButton);
    });
    drive.start(50);
    w->OnCommand(kCmdOption);
    drive.stop();
    ASSERT_TRUE(driven);

    // At once: the timeline shades above the new limit, and the window speaks Russian.
    EXPECT_EQ(w->Timeline()->SpeedLimit(), 80);
    EXPECT_EQ(import->text(), GetLangText(Lang::MainImportLocal));
    EXPECT_NE(import->text(), english);
    EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("btn_play"))->toolTip(), GetLangText(Lang::KeysPlayTip));
    // Stored as the file's name, so it holds wherever the program is installed or built.
    EXPECT_EQ(QSettings(QStringLiteral("Tavrel"), QStringLiteral("Vidorra")).value("LangFile").toString(), "rus.lng");
    EXPECT_EQ(LanguageFilePath(QStringLiteral("rus.lng")), dir + "/data/Language/rus.lng");
    // A full path an older version stored still reads: as it is while it exists, else by its name here.
    EXPECT_EQ(LanguageFilePath(dir + "/data/Language/eng.lng"), dir + "/data/Language/eng.lng");
    EXPECT_EQ(LanguageFilePath(QStringLiteral("/gone/build/share/vidorra/Language/rus.lng")), dir + "/data/Language/rus.lng");

    qunsetenv("VIDORRA_DATA_DIR");
    Settings() = saved;
    LoadLanguageFile(QString());
}

TEST_F(MainWindowTest, TheButtonsNameTheirKeysAndTheKeysWindowListsEveryKey)
{
    struct Tip {
        const char* button;
        const char* key;
    };
    for (const Tip& t : {Tip{"btn_play", "Space"}, Tip{"btn_pause", "Space"}, Tip{"btn_forward", "+"},
                         Tip{"btn_goback", "\u2212"}, Tip{"btn_normal", "="}, Tip{"btn_prev", "\u2191"},
                         Tip{"btn_next", "\u2193"}, Tip{"btn_stepback", ","}, Tip{"btn_stepforward", "."},
                         Tip{"btn_fullscr", "Esc"}, Tip{"btn_markin", "(I)"}, Tip{"btn_markout", "(O)"}}) {
        QWidget* b = w->findChild<QWidget*>(QString::fromLatin1(t.button));
        ASSERT_TRUE(b) << t.button;
        EXPECT_TRUE(b->toolTip().contains(QString::fromUtf8(t.key))) << t.button << ": " << b->toolTip().toStdString();
    }
    // The menu button's Keys item opens the window of all keys.
    w->SetMenusDetached(true);
    w->ShowOptionMenu();
    ASSERT_TRUE(w->LastMenu());
    QAction* keys = nullptr;
    for (QAction* a : w->LastMenu()->actions())
        if (a->text() == QStringLiteral("Keys"))
            keys = a;
    ASSERT_TRUE(keys);
    keys->trigger();
    auto* window = w->findChild<QDialog*>(QStringLiteral("keyswindow"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    QStringList texts;
    for (QLabel* l : window->findChildren<QLabel*>())
        texts << l->text();
    for (const char* key : {"Space", "+ / \u2212", "=", ". / ,", "\u2191 / \u2193", "1 \u2026 4, 5", "Home", "End",
                            "PgUp / PgDn", "Ctrl+\u2190 / Ctrl+\u2192", "I / O", "Esc"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(key))) << key;
    window->close();
}

TEST_F(MainWindowTest, PlaybackKeysWorkWithTheFocusInTheMap)
{
    NEED_REAL_WINDOWS();
    Import(*w, g_days);
    ASSERT_TRUE(PlayRow(0));
    QWidget* map = w->Map()->Widget();
    map->activateWindow();
    map->setFocus();
    RunFor(200);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : map;
    ASSERT_TRUE(target == map || map->isAncestorOf(target));
    QTest::keyClick(target, Qt::Key_Space);
    EXPECT_EQ(State(), CVideoGroup::Paused);
    QTest::keyClick(target, Qt::Key_Space);
    EXPECT_EQ(State(), CVideoGroup::Playing);
    QTest::keyClick(target, Qt::Key_Down);
    EXPECT_EQ(all->SelectedRow(), 1);
    w->StopPlayback();
}

TEST_F(MainWindowTest, TheAutoAdvancedRowIsTheHighlightedRow)
{
    NEED_REAL_WINDOWS();
    Import(*w, g_days);
    DoubleClickRow(all, 2);
    ASSERT_TRUE(RunUntil([&] { return all->SelectedRow() == 3 && State() == CVideoGroup::Playing; }, 20000));
    RunFor(300);
    const QImage shot = all->viewport()->grab().toImage();
    auto rowColour = [&](int row) {
        const QRect r = all->visualRect(all->model()->index(row, 0));
        return QColor(shot.pixel(r.left() + 2, r.top() + 2));
    };
    EXPECT_EQ(rowColour(3), QColor(0x65, 0x38, 0x12));
    EXPECT_NE(rowColour(2), QColor(0x65, 0x38, 0x12));
    w->StopPlayback();
}

} // namespace
