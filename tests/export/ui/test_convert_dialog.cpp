// The Convert dialog over a four-channel day written by the fixture writer: rows and names,
// the pickers, a whole export judged by ffprobe, a stop half-way and a folder that cannot hold
// the files.
#include "CDlgConvert.h"
#include "CxListCtrlEx.h"
#include "ExportTestTools.h"
#include "CommandRun.h"

#include "Catalogue.h"
#include "DiskSearch.h"
#include "SampleRecordings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Drives the Convert dialog the way a user would: widgets are looked up by object name, clicked or
// set, and the list rows, the files on disk and ffprobe's reading of them are compared with
// worked-out values. The recordings are written once for the suite, while the fixture gives a test
// its own catalogue and output folder. An export runs on its own thread, so a test starts it,
// pumps the event loop until Running() turns false, and then reads the results. Small subclasses
// override the dialog's virtual hooks to hold the export, collect refusals or answer the folder
// picker.
template <typename T> T* Child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Runs the event loop until `done` holds; false when it never did (the export hangs).
bool WaitUntil(const std::function<bool()>& done, int limitMs = 60000)
{
    // The dialog lives on the calling thread, so a plain sleep would leave its events undelivered.
    // Pumping here lets reports queued by the export thread reach the rows while the test waits.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // The condition is tested before the clock, so a condition that already holds succeeds
        // even with a limit of zero.
        if (clock.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One more pass after the condition holds delivers what was queued between the last pump and
    // the end of the wait.
    QApplication::processEvents();
    return true;
}

// One recording of four channels, 2015-06-01 08:00:00 to 08:00:20, found by the disk search.
class ConvertDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Destroying a QTemporaryDir removes its folder, so this object has to live until the last
        // test of the suite has read the recordings.
        s_dir = new QTemporaryDir;
        sample::Spec spec;
        spec.version = 0x600;
        spec.channels = 4;
        spec.seconds = 20;
        spec.width = 176;
        spec.height = 144;
        spec.start = sample::Civil{2015, 6, 1, 8, 0, 0};
        const auto files = sample::Build(spec);
        ASSERT_FALSE(files.empty()) << media::LastError();
        ASSERT_TRUE(QDir().mkpath(s_dir->filePath("rec")));
        for (const auto& f : files) {
            const QString path = s_dir->filePath("rec/" + QString::fromStdString(f.name));
            ASSERT_TRUE(fixture::Write(path.toStdString(), f.recording)) << path.toStdString();
        }
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        // The search fills the fixture's own catalogue. The recordings start on a single date, so
        // exactly one day is expected, and Day() relies on that when it takes element 0.
        CDiskSearch search(SearchParams{}, m_catalogue);
        search.Search(s_dir->filePath("rec").toStdString());
        ASSERT_EQ(m_catalogue.size(), 1u);
        // The search alone leaves the entries without their details. They are loaded here so that
        // the channel count, and the range the dialog opens with, are known before a test begins.
        for (CDiskVideo* e : m_catalogue[0]->entries)
            e->LoadDetails();
        ASSERT_EQ(m_catalogue[0]->MaxChannelCount(), 4);
        ASSERT_TRUE(m_out.isValid());
    }
    // The catalogue holds plain pointers and has to be freed explicitly. This runs after the test
    // body, when the dialogs declared there, which were given the day's pointer, are already
    // destroyed.
    void TearDown() override { DeleteCatalogue(m_catalogue); }

    CDayVideo* Day() { return m_catalogue[0]; }
    // Column 2 holds the progress text, which is a bare number or, after a failure, "0% " followed
    // by a reason.
    static QString Progress(CDlgConvert& dlg, int row) { return dlg.m_list->GetItemText(row, 2); }
    // Sets the folder without the picker. The member is written first and UpdateData(false) then
    // carries it to the controls, the same direction as in MFC; called the other way round, the
    // line edit would still show the old folder.
    void SetFolder(CDlgConvert& dlg, const QString& folder)
    {
        dlg.m_folder = folder;
        dlg.UpdateData(false);
    }

    static QTemporaryDir* s_dir;
    Catalogue m_catalogue;
    QTemporaryDir m_out;
};
QTemporaryDir* ConvertDialog::s_dir = nullptr;

// Checks the state before a start: rows count from 0 but channels from 1, so row 0 is channel 1
// and its file ends in CH1.AVI.
TEST_F(ConvertDialog, OneRowPerChannelWithItsFileName)
{
    CDlgConvert dlg(Day());
    EXPECT_EQ(dlg.windowTitle(), "Convert AVI");
    ASSERT_EQ(dlg.m_list->ItemCount(), 4);
    ASSERT_EQ(dlg.m_list->ColumnCount(), 3);
    EXPECT_EQ(dlg.m_list->ColumnAt(2).title, "Progress");
    EXPECT_EQ(dlg.m_list->rowHeight, 24);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(dlg.m_list->GetItemText(r, 0), QString::number(r + 1));
        EXPECT_EQ(dlg.m_list->GetItemText(r, 1), QString("20150601_080000_CH%1.AVI").arg(r + 1));
        EXPECT_EQ(Progress(dlg, r), "0");
    }
    // The pickers open on the bounds of the recording, 8:00:00 and 20 seconds later, and the label
    // shows the difference.
    EXPECT_EQ(Child<QTimeEdit>(dlg, "id_1013")->time(), QTime(8, 0, 0));
    EXPECT_EQ(Child<QTimeEdit>(dlg, "id_1014")->time(), QTime(8, 0, 20));
    EXPECT_EQ(Child<QLabel>(dlg, "id_1034")->text(), "0:00:20");
    EXPECT_TRUE(Child<QLineEdit>(dlg, "id_1011")->isReadOnly());
    EXPECT_TRUE(Child<QPushButton>(dlg, "id_1026")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dlg, "id_1024")->isEnabled());
    EXPECT_EQ(Child<QPushButton>(dlg, "id_2")->text(), "Close");
}

TEST_F(ConvertDialog, APickerRewritesEveryNameAndTheDuration)
{
    CDlgConvert dlg(Day());
    // The end is moved before the start. With the end still at 8:00:20, a start of 8:30:05 would
    // briefly give a negative range.
    Child<QTimeEdit>(dlg, "id_1014")->setTime(QTime(9, 35, 35));
    Child<QTimeEdit>(dlg, "id_1013")->setTime(QTime(8, 30, 5));
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(dlg.m_list->GetItemText(r, 1), QString("20150601_083005_CH%1.AVI").arg(r + 1));
    // 9:35:35 minus 8:30:05 is 1:05:30.
    EXPECT_EQ(Child<QLabel>(dlg, "id_1034")->text(), "1:05:30");
    // The date part stays at day zero of OLE dates, so a picker changes the time of day alone.
    EXPECT_EQ(dlg.m_startTime.date(), QDate(1899, 12, 30));
    // 65 seconds are 1:05, and the sign goes in front of the whole text, not onto the minutes.
    EXPECT_EQ(SpanText(-65), "-0:01:05");
}

TEST_F(ConvertDialog, StartExportsEveryChannelToOneHundred)
{
    CDlgConvert dlg(Day());
    dlg.show();
    SetFolder(dlg, m_out.path());
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1026"), Qt::LeftButton);
    // The click is handled before mouseClick returns, so the swapped buttons can be checked
    // without pumping. Start is off and Stop is on for as long as the export runs.
    EXPECT_FALSE(Child<QPushButton>(dlg, "id_1026")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(dlg, "id_1024")->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !dlg.Running(); }));
    EXPECT_TRUE(Child<QPushButton>(dlg, "id_1026")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dlg, "id_1024")->isEnabled());
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(Progress(dlg, r), "100") << r;
        const QString file = m_out.filePath(QString("20150601_080000_CH%1.AVI").arg(r + 1));
        const auto probe = exporttest::ProbeFile(file.toStdString());
        EXPECT_EQ(probe.videoCodec, "h264") << file.toStdString();
        EXPECT_EQ(probe.width, 176);
        // 20 seconds at 25 pictures a second make 500; one fewer, 499, is still accepted at the
        // end of the range.
        EXPECT_GE(probe.videoFrames, 20 * 25 - 1);
    }
}

TEST_F(ConvertDialog, AnMp4ChoiceRenamesTheRowsAndWritesMp4WithSubtitles)
{
    CDlgConvert dlg(Day());
    dlg.show();
    SetFolder(dlg, m_out.path());
    // Index 1 of the format box is MP4 and index 0 is AVI. The choice renames the rows at once,
    // before anything is exported.
    Child<QComboBox>(dlg, "cmb_format")->setCurrentIndex(1);
    Child<QCheckBox>(dlg, "chk_subtitles")->setChecked(true);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(dlg.m_list->GetItemText(r, 1), QString("20150601_080000_CH%1.MP4").arg(r + 1));
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1026"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !dlg.Running(); }));
    EXPECT_EQ(Progress(dlg, 0), "100");
    const QString file = m_out.filePath("20150601_080000_CH1.MP4");
    EXPECT_EQ(exporttest::ProbeFile(file.toStdString()).videoCodec, "h264");
    // The subtitles go to a file of their own beside the video, with the same base name and the
    // extension srt.
    EXPECT_TRUE(QFile::exists(m_out.filePath("20150601_080000_CH1.srt")));
    EXPECT_FALSE(QFile::exists(m_out.filePath("20150601_080000_CH1.AVI")));
}

// Holds the export thread in its first progress report until the dialog is asked to stop.
class HeldDialog : public CDlgConvert {
public:
    using CDlgConvert::CDlgConvert;
    // Written by the export thread and read by the test's thread, hence atomic.
    std::atomic<bool> held{false};

protected:
    // The base class gets the report first, so the row is updated as usual. exchange() returns the
    // previous value: the first call sees false and waits for m_stop, later calls see true and
    // return at once. The wait works because the call comes on the export thread; on the test's
    // thread it would block the very click that ends it.
    void Progress(int row, int percent) override
    {
        CDlgConvert::Progress(row, percent);
        if (held.exchange(true))
            return;
        while (m_stop == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

TEST_F(ConvertDialog, StopHalfWayKeepsTheRowsAsTheyAre)
{
    HeldDialog dlg(Day());
    dlg.show();
    SetFolder(dlg, m_out.path());
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1026"), Qt::LeftButton);
    // Stop is pressed once the export is known to be inside its first report. Without this wait
    // the click could come before the export has begun, or after it has finished.
    ASSERT_TRUE(WaitUntil([&] { return dlg.held.load(); }));
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1024"), Qt::LeftButton);
    // There is no WaitUntil here on purpose: Running() has to be false as soon as the click
    // returns, so the Stop handler itself waits for the export to end.
    EXPECT_FALSE(dlg.Running());
    EXPECT_TRUE(Child<QPushButton>(dlg, "id_1026")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dlg, "id_1024")->isEnabled());
    // Reports still queued are delivered before the rows are read, so a late 100 would be noticed.
    QApplication::processEvents();
    EXPECT_NE(Progress(dlg, 0), "100");
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(Progress(dlg, r), "0");
    // The stopped channel's file is finished with what it holds; later ones were never begun.
    const std::string first = m_out.filePath("20150601_080000_CH1.AVI").toStdString();
    EXPECT_EQ(exporttest::ProbeFile(first).videoCodec, "h264");
    EXPECT_FALSE(QFile::exists(m_out.filePath("20150601_080000_CH2.AVI")));
}

TEST_F(ConvertDialog, AFolderThatCannotHoldTheFilesShowsTheReasonInEveryRow)
{
    CDlgConvert dlg(Day());
    // Neither "missing" nor "folder" exists below the output folder, so no file can be created
    // there.
    SetFolder(dlg, m_out.filePath("missing/folder"));
    dlg.OnStart();
    ASSERT_TRUE(WaitUntil([&] { return !dlg.Running(); }));
    for (int r = 0; r < 4; ++r) {
        // The text starts with the three characters "0% ", so a length above 3 means that a reason
        // follows. ProgressValue reads the leading number and stops at the percent sign, which
        // keeps the bar empty beside the message.
        const QString text = Progress(dlg, r);
        EXPECT_TRUE(text.startsWith("0% ")) << text.toStdString();
        EXPECT_GT(text.size(), 3);
        EXPECT_EQ(listmaths::ProgressValue(text), 0);
    }
}

// Keeps what the dialog would tell the user in a message box.
class RefusingDialog : public CDlgConvert {
public:
    using CDlgConvert::CDlgConvert;
    QStringList refusals;

protected:
    // Collects the text instead of showing it. A modal box would wait for a click that no test
    // makes.
    void ShowRefusal(const QString& text) override { refusals << text; }
};

TEST_F(ConvertDialog, EndBeforeStartIsRefusedWithAMessage)
{
    RefusingDialog dlg(Day());
    SetFolder(dlg, m_out.path());
    // The range is given in seconds since midnight: 28810 is 8:00:10 and 28805 is 8:00:05, so the
    // end lies five seconds before the start.
    dlg.SetTimeRange(8 * 3600 + 10, 8 * 3600 + 5);
    dlg.OnStart();
    EXPECT_FALSE(dlg.Running());
    ASSERT_EQ(dlg.refusals.size(), 1);
    EXPECT_EQ(dlg.refusals[0], "The end of the range lies before its start: choose an end at or after the start.");
    EXPECT_TRUE(Child<QPushButton>(dlg, "id_1026")->isEnabled());
    // The refusal has to come before any file is created, so the folder is still empty.
    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
}

// Opened before the details worker reached the day: the dialog reads the details itself, so
// it offers every channel and the whole range.
TEST_F(ConvertDialog, OpenedBeforeTheDetailsItReadsThemFirst)
{
    // A second catalogue is needed because SetUp has already loaded the details of the fixture's
    // own.
    Catalogue fresh;
    CDiskSearch search(SearchParams{}, fresh);
    search.Search(s_dir->filePath("rec").toStdString());
    ASSERT_EQ(fresh.size(), 1u);
    CDayVideo* day = fresh[0];
    ASSERT_TRUE(day->entries[0]->NeedsDetails());
    {
        // The inner scope destroys the dialog before DeleteCatalogue frees the day it was given.
        CDlgConvert dlg(day);
        EXPECT_EQ(dlg.m_list->ItemCount(), 4);
        EXPECT_EQ(Child<QTimeEdit>(dlg, "id_1014")->time(), QTime(8, 0, 20));
        EXPECT_EQ(Child<QLabel>(dlg, "id_1034")->text(), "0:00:20");
        EXPECT_FALSE(day->entries[0]->NeedsDetails());
        EXPECT_EQ(day->entries[0]->durationSec, 20u);
    }
    DeleteCatalogue(fresh);
}

TEST_F(ConvertDialog, ClosingWhileRunningStopsTheExport)
{
    // The held export is certain to be still running when Escape arrives; an ordinary one might
    // have finished by then.
    HeldDialog dlg(Day());
    dlg.show();
    SetFolder(dlg, m_out.path());
    dlg.OnStart();
    ASSERT_TRUE(WaitUntil([&] { return dlg.held.load(); }));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    // Closing must not leave the thread behind: the export has ended by the time the key press has
    // been handled, and the dialog is hidden.
    EXPECT_FALSE(dlg.Running());
    EXPECT_FALSE(dlg.isVisible());
}

// Takes the place of the folder picker: it remembers the folder the dialog proposes and returns a
// prepared answer. Until a test sets one, the picker counts as cancelled and the folder stays as
// it was.
class BrowsingDialog : public CDlgConvert {
public:
    using CDlgConvert::CDlgConvert;
    QString offered;
    QString answer;

protected:
    QString BrowseForFolder(const QString& initial) override
    {
        offered = initial;
        return answer;
    }
};

TEST_F(ConvertDialog, TheFolderComesFromTheBrowser)
{
    BrowsingDialog dlg(Day());
    const QString before = Child<QLineEdit>(dlg, "id_1011")->text();
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1036"), Qt::LeftButton);
    EXPECT_EQ(dlg.offered, before);
    EXPECT_EQ(Child<QLineEdit>(dlg, "id_1011")->text(), before);   // cancelled
    dlg.answer = m_out.path();
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1036"), Qt::LeftButton);
    // The dialog shows the path with the platform's separators, so the expected text has to be
    // converted the same way.
    EXPECT_EQ(Child<QLineEdit>(dlg, "id_1011")->text(), QDir::toNativeSeparators(m_out.path()));
}

// A day of a four-camera recording and, later, an eight-camera one: the rows and the mosaic's
// tiles follow the cameras of the chosen range, numbered from 1.
TEST(ConvertDialogCameras, RowsAndTheMosaicFollowTheCamerasOfTheRange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("rec")));
    for (const int channels : {4, 8}) {
        sample::Spec spec;
        spec.version = 0x600;
        spec.channels = channels;
        spec.seconds = 4;
        spec.width = 96;
        spec.height = 64;
        spec.fps = 5;
        // The four-camera recording starts at 8:00:00 and the eight-camera one at 8:10:00. Both
        // fall on one date, so the search puts them into a single day.
        spec.start = sample::Civil{2015, 6, 2, 8, channels == 4 ? 0 : 10, 0};
        for (const auto& f : sample::Build(spec))
            ASSERT_TRUE(fixture::Write(dir.filePath("rec/" + QString::fromStdString(f.name)).toStdString(), f.recording));
    }
    Catalogue catalogue;
    CDiskSearch(SearchParams{}, catalogue).Search(dir.filePath("rec").toStdString());
    ASSERT_EQ(catalogue.size(), 1u);
    for (CDiskVideo* e : catalogue[0]->entries)
        e->LoadDetails();
    {
        CDlgConvert dlg(catalogue[0]);
        EXPECT_EQ(dlg.m_list->ItemCount(), 8);   // the whole day
        // 8:00:00 to 8:00:04 covers the first recording only, so the rows shrink from eight to
        // four.
        dlg.SetTimeRange(8 * 3600, 8 * 3600 + 4);
        ASSERT_EQ(dlg.m_list->ItemCount(), 4);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(dlg.m_list->GetItemText(r, 1), QString("20150602_080000_CH%1.AVI").arg(r + 1));

        QTemporaryDir out;
        dlg.m_folder = out.path();
        dlg.UpdateData(false);
        Child<QComboBox>(dlg, "cmb_format")->setCurrentIndex(1);
        Child<QCheckBox>(dlg, "chk_overlay")->setChecked(true);
        Child<QCheckBox>(dlg, "chk_mosaic")->setChecked(true);
        // The mosaic replaces the channel rows with a single one, whose first column names the
        // range of cameras it joins.
        ASSERT_EQ(dlg.m_list->ItemCount(), 1);
        EXPECT_EQ(dlg.m_list->GetItemText(0, 0), "1-4");
        dlg.OnStart();
        ASSERT_TRUE(WaitUntil([&] { return !dlg.Running(); }));
        EXPECT_EQ(dlg.m_list->GetItemText(0, 2), "100");
        // Four tiles, 2×2.
        const exporttest::Probe probe = exporttest::ProbeFile(out.filePath("20150602_080000_ALL.MP4").toStdString());
        // Tiles keep the recorded size: two of 96 by 64 in each direction give 192 by 128.
        EXPECT_EQ(probe.width, 2 * 96);
        EXPECT_EQ(probe.height, 2 * 64);

        // Back to the whole day: eight rows again.
        Child<QCheckBox>(dlg, "chk_mosaic")->setChecked(false);
        // 604 seconds are ten minutes and four seconds, so the range ends at 8:10:04, where the
        // second recording ends.
        dlg.SetTimeRange(8 * 3600, 8 * 3600 + 604);
        EXPECT_EQ(dlg.m_list->ItemCount(), 8);
    }
    DeleteCatalogue(catalogue);
}

TEST(ConvertDialogWithoutDay, ShowsAnEmptyListAndStartsNothing)
{
    // With no day the dialog still opens, and a start does nothing instead of reaching for
    // recordings.
    CDlgConvert dlg(nullptr);
    EXPECT_EQ(dlg.m_list->ItemCount(), 0);
    dlg.OnStart();
    EXPECT_FALSE(dlg.Running());
}

} // namespace

TEST_F(ConvertDialog, OverlayAndOneFileWithAllChannelsMakeOneCodedRow)
{
    CDlgConvert dlg(Day());
    dlg.show();
    SetFolder(dlg, m_out.path());
    // Two seconds keep the coding short and make the picture count easy to state: 2 times 25 is
    // 50.
    dlg.SetTimeRange(8 * 3600, 8 * 3600 + 2);
    QCheckBox* overlay = Child<QCheckBox>(dlg, "chk_overlay");
    QCheckBox* mosaic = Child<QCheckBox>(dlg, "chk_mosaic");
    ASSERT_TRUE(overlay && mosaic);
    EXPECT_EQ(overlay->text(), "Overlay");
    EXPECT_EQ(mosaic->text(), "One file with all channels");
    // AVI copies the recorded pictures: nothing is drawn or tiled.
    EXPECT_FALSE(overlay->isEnabled());
    EXPECT_FALSE(mosaic->isEnabled());

    Child<QComboBox>(dlg, "cmb_format")->setCurrentIndex(1);
    EXPECT_TRUE(overlay->isEnabled());
    EXPECT_TRUE(mosaic->isEnabled());
    overlay->setChecked(true);
    // One tiled file takes the place of the four, and its name carries ALL where the channel
    // number stood.
    mosaic->setChecked(true);
    ASSERT_EQ(dlg.m_list->ItemCount(), 1);
    EXPECT_EQ(dlg.m_list->GetItemText(0, 0), "1-4");
    EXPECT_EQ(dlg.m_list->GetItemText(0, 1), "20150601_080000_ALL.MP4");

    QTest::mouseClick(Child<QPushButton>(dlg, "id_1026"), Qt::LeftButton);
    EXPECT_TRUE(Child<QPushButton>(dlg, "id_1024")->isEnabled());   // Stop
    // The options are locked while the export runs, so the rows cannot be rebuilt under the thread
    // that reports to them.
    EXPECT_FALSE(mosaic->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !dlg.Running(); }));
    EXPECT_EQ(Progress(dlg, 0), "100");
    const exporttest::Probe probe = exporttest::ProbeFile(m_out.filePath("20150601_080000_ALL.MP4").toStdString());
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.width, 2 * 176);
    EXPECT_EQ(probe.height, 2 * 144);
    EXPECT_EQ(probe.videoFrames, 2 * 25);
    EXPECT_EQ(probe.audioCodec, "aac");

    // Back to a file per channel.
    mosaic->setChecked(false);
    ASSERT_EQ(dlg.m_list->ItemCount(), 4);
    EXPECT_EQ(dlg.m_list->GetItemText(3, 1), "20150601_080000_CH4.MP4");
    // Going back to AVI disables the box again, although it is still ticked.
    Child<QComboBox>(dlg, "cmb_format")->setCurrentIndex(0);
    EXPECT_FALSE(overlay->isEnabled());
}

namespace {

// Luma of one background pixel of a file's first picture, as ffmpeg decodes it.
int FirstPictureLuma(const QString& file, int x, int y)
{
    // Cuts a two by two block at the given point out of the first picture and reads it as raw
    // bytes. The first byte is the luma of the top left pixel; the cast keeps values above 127
    // from turning negative where char is signed. When ffmpeg fails its output has another length,
    // and -1 is returned, which no luma can equal.
    const std::string raw = testsupport::OutputOf("ffmpeg -v error -i '" + file.toStdString() +
                                                  "' -frames:v 1 -vf crop=2:2:" + std::to_string(x) + ":" +
                                                  std::to_string(y) + " -f rawvideo -pix_fmt yuv420p - 2>/dev/null");
    // Two by two in the file's own 4:2:0 (no range conversion): 4 luma, 1 + 1 chroma samples.
    return raw.size() == 6 ? int(uint8_t(raw[0])) : -1;
}

} // namespace

// "Apply picture adjustment" codes each channel's pane adjustment into its own file (MP4 and
// Matroska only); unticked, or with every pane as recorded, the pictures are as recorded.
TEST_F(ConvertDialog, ApplyPictureAdjustmentCodesEachPanesAdjustmentIntoItsChannel)
{
    {
        CDlgConvert plain(Day());
        // Four default adjustments change nothing, so the box stays disabled even for MP4.
        plain.SetPictureAdjust(std::vector<PictureAdjust>(4));
        Child<QComboBox>(plain, "cmb_format")->setCurrentIndex(1);
        EXPECT_FALSE(Child<QCheckBox>(plain, "chk_adjust")->isEnabled()) << "no pane is adjusted";
    }
    CDlgConvert dlg(Day());
    dlg.show();
    SetFolder(dlg, m_out.path());
    dlg.SetTimeRange(8 * 3600, 8 * 3600 + 1);
    // The adjustments are in channel order: the first entry raises channel 1 by three brightness
    // steps and the other three leave their channels as recorded.
    dlg.SetPictureAdjust({PictureAdjust{3, 0, 0}, PictureAdjust{}, PictureAdjust{}, PictureAdjust{}});
    QCheckBox* adjust = Child<QCheckBox>(dlg, "chk_adjust");
    ASSERT_TRUE(adjust);
    EXPECT_EQ(adjust->text(), "Apply picture adjustment");
    EXPECT_FALSE(adjust->isEnabled()) << "AVI copies the recorded pictures";
    Child<QComboBox>(dlg, "cmb_format")->setCurrentIndex(1);
    EXPECT_TRUE(adjust->isEnabled());

    // Three brightness steps add 76 to the luma of channel 1's background.
    int plainCh1 = -1;
    // The unticked pass has to come first because it measures the value the ticked pass is
    // compared with. Both write to the same names, so the second replaces the files of the first.
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        adjust->setChecked(ticked);
        QTest::mouseClick(Child<QPushButton>(dlg, "id_1026"), Qt::LeftButton);
        EXPECT_FALSE(adjust->isEnabled());
        ASSERT_TRUE(WaitUntil([&] { return !dlg.Running(); }));
        EXPECT_EQ(Progress(dlg, 0), "100");
        // The point 170, 100 lies near the right edge of the 176 by 144 picture, on plain
        // background. Both coordinates are even, which suits the halved chroma of 4:2:0.
        const int ch1 = FirstPictureLuma(m_out.filePath("20150601_080000_CH1.MP4"), 170, 100);
        const int ch2 = FirstPictureLuma(m_out.filePath("20150601_080000_CH2.MP4"), 170, 100);
        if (!ticked) {
            EXPECT_NEAR(ch1, 77, 10) << "as recorded";
            plainCh1 = ch1;
        } else {
            // Comparing with the measured value instead of 77 allows a tighter tolerance. A plain
            // 77 would have to become about 153.
            EXPECT_NEAR(ch1, plainCh1 + 76, 6);
        }
        // Checked in both passes: channel 1's adjustment must not spill into another channel's
        // file.
        EXPECT_NEAR(ch2, 114, 10) << "channel 2's pane is as recorded";
        EXPECT_TRUE(adjust->isEnabled());
    }
}
