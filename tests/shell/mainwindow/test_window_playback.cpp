// The main window's playback controls as a person uses them, under a real X server: the speed
// keys of the main keyboard, normal speed while idle, frame steps by key and by button, the
// grid after maximising one pane and then another, and a capture refused before any picture.
#include "CMainWindow.h"
#include "CVListViewEx.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "Skins.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// 2024-05-02: a four-camera recording at 09:00, one whose pictures cannot be decoded at 09:10;
// 2024-05-01: one short recording (a day to change to).
std::string g_folder;

// One picture at the 25 frames per second of the four-camera recording: 1000 / 25 = 40. Change it
// together with four.fps, or the expected times of the frame steps will be wrong.
constexpr uint64_t kFrameMs = 40;

// The recordings are written once for the suite, while each test gets a new window that imports
// them. Tests act through Key() and Click(), which send Qt input events to the widgets, and then
// read the result from the group, its panes and the speed button.
class WindowPlaybackTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        g_folder = testsupport::FreshDir("playback-controls");
        sample::Spec four = ShortSpec(2024, 5, 2, 9, 0, 20);
        four.channels = 4;
        four.fps = 25;
        four.audio = false;
        ASSERT_TRUE(WriteRecording(g_folder, four));
        ASSERT_TRUE(WriteRecording(g_folder, ShortSpec(2024, 5, 1, 7, 0)));
        // Every video payload is noise: the recording plays, but no picture is ever decoded.
        sample::Spec noise = ShortSpec(2024, 5, 2, 9, 10, 6);
        noise.audio = false;
        // Built in memory first, so that the payloads can be overwritten before the files are
        // written.
        std::vector<sample::File> files = sample::Build(noise);
        ASSERT_FALSE(files.empty());
        for (sample::File& f : files) {
            // A fixed seed makes the noise the same in every run. The 32-bit product wraps, and
            // bits 16 to 23 become the byte: from 11 the next x is 3548745448, which gives 133.
            // Only the contents of video records change, not their sizes.
            uint32_t x = 11;
            for (fixture::Record& r : f.recording.records)
                if (r.kind == kKindVideo)
                    for (uint8_t& b : r.payload)
                        b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
            ASSERT_TRUE(fixture::Write(g_folder + "/" + f.name, f.recording));
        }
    }

protected:
    void SetUp() override
    {
        w = MakeWindow();
        all = w->findChild<CVListViewEx*>(QStringLiteral("list_allfiles"));
        speed = w->findChild<CImageButton*>(QStringLiteral("btn_normal"));
        ASSERT_TRUE(all && speed);
        Import(*w, g_folder);
        // The two rows are those of 2024-05-02: row 0 is the four-camera recording and row 1 the
        // undecodable one. The recording of 2024-05-01 belongs to another day and is not counted.
        ASSERT_EQ(all->Adapter()->RowCount(), 2);
    }
    // The list and button pointers belong to this window and are invalid from here on.
    void TearDown() override { w.reset(); }

    CVideoGroup* Group() const { return w->VideoGroup(); }
    void Key(Qt::Key key)
    {
        // Sends the key where real typing would go, to the widget with the focus, or to the window
        // when nothing has it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
    }
    void Click(const char* name)
    {
        auto* b = w->findChild<CImageButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void ShowDay(const std::string& date)
    {
        for (CDayVideo* d : w->Days())
            if (d && d->DateText() == date)
                w->SelectDay(d);
        // Catches both a date that is not among the days and a selection that did not take effect.
        ASSERT_TRUE(w->CurrentDay() && w->CurrentDay()->DateText() == date) << date;
    }
    bool PlayRow(int row)
    {
        all->SelectRow(row);
        return w->PlaySelected();
    }
    // Time of the picture every open pane shows; 0 when they differ.
    uint64_t PanesTime()
    {
        // Zero doubles as "no pane seen yet", so the result is also 0 when no pane is open. Panes
        // at 1000, 1000 and 1040 give 0; three panes at 1000 give 1000.
        uint64_t t = 0;
        for (CVideoPort* p : Group()->ports()) {
            if (!p->HasRecording())
                continue;
            if (t != 0 && p->LastTimestamp() != t)
                return 0;
            t = p->LastTimestamp();
        }
        return t;
    }

    // Distinct colours inside a pane's video area on the screen (below its title bar).
    static int ColoursOnScreen(CVideoPort* p)
    {
        // The area starts 4 pixels in and 22 down, and ends 4 pixels short of the right and bottom
        // edges. It is read from the screen, so anything lying over the pane is counted too.
        const QPoint at = p->mapToGlobal(QPoint(4, 22));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, at.x(), at.y(), p->width() - 8, p->height() - 26)
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        std::set<QRgb> seen;
        // Every second pixel in both directions is enough to tell a picture from a flat fill; the
        // count is therefore a lower bound.
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                seen.insert(shot.pixel(x, y));
        return int(seen.size());
    }

    std::unique_ptr<CMainWindow> w;
    CVListViewEx* all = nullptr;
    CImageButton* speed = nullptr;
};

// A macro and not a function, because GTEST_SKIP() returns from the function it stands in, and
// that has to be the test body.
#define NEED_REAL_WINDOWS()                                                                                  \
    if (!HaveRealWindows())                                                                                  \
    GTEST_SKIP() << "needs an X server (xvfb-run) for the video panes"

} // namespace

TEST_F(WindowPlaybackTest, MainKeyboardSpeedKeysAndNormalSpeedWhileIdle)
{
    NEED_REAL_WINDOWS();
    ASSERT_TRUE(PlayRow(0));
    // Paused: going backwards from the row's first seconds would reach its start between keys.
    Key(Qt::Key_Space);
    ASSERT_EQ(Group()->state(), CVideoGroup::Paused);
    // The button shows normal speed as "1" while the group reports it as 0. Normal speed lies
    // between -1 and 2, so Plus at "-1" gives "1", and Minus at "1" gives "-1".
    struct Press { Qt::Key key; const char* shown; int speed; };
    const Press presses[] = {
        {Qt::Key_Plus, "2", 2}, {Qt::Key_Plus, "4", 4}, {Qt::Key_Plus, "8", 8}, {Qt::Key_Minus, "4", 4},
        {Qt::Key_Equal, "1", 0}, {Qt::Key_Minus, "-1", -1}, {Qt::Key_Minus, "-2", -2}, {Qt::Key_Plus, "-1", -1},
        {Qt::Key_Plus, "1", 0},  {Qt::Key_Minus, "-1", -1}, {Qt::Key_Equal, "1", 0}, {Qt::Key_Plus, "2", 2},
        {Qt::Key_Plus, "4", 4}, {Qt::Key_Plus, "8", 8},
    };
    for (const Press& p : presses) {
        Key(p.key);
        EXPECT_EQ(speed->text(), QString::fromLatin1(p.shown)) << "key " << p.key;
        EXPECT_EQ(Group()->speed(), p.speed) << "key " << p.key;
    }
    // Stopped at 8: the next row would start at 8, and that is what is shown.
    Click("btn_stop");
    ASSERT_EQ(Group()->state(), CVideoGroup::Idle);
    EXPECT_EQ(speed->text(), QStringLiteral("8"));
    // The normal-speed button works while nothing plays; so does the key.
    Click("btn_normal");
    // The speed chosen earlier survived the stop, so this shows that the button resets it with
    // nothing playing. The second round below does the same with the key, and then starts a row to
    // see that it plays at normal speed.
    EXPECT_EQ(speed->text(), QStringLiteral("1"));
    EXPECT_EQ(Group()->speed(), 0);
    ASSERT_TRUE(PlayRow(0));
    Key(Qt::Key_Plus);
    Click("btn_stop");
    EXPECT_EQ(speed->text(), QStringLiteral("2"));
    Key(Qt::Key_Equal);
    EXPECT_EQ(speed->text(), QStringLiteral("1"));
    ASSERT_TRUE(PlayRow(0));
    EXPECT_EQ(Group()->speed(), 0);
    w->StopPlayback();
}

TEST_F(WindowPlaybackTest, FrameStepKeysAndButtonsMoveEveryPaneOnePicture)
{
    NEED_REAL_WINDOWS();
    ASSERT_TRUE(PlayRow(0));
    // Plays far enough in that there are earlier pictures to step back to.
    RunFor(1500);
    Key(Qt::Key_Period);   // pauses, then steps
    ASSERT_EQ(Group()->state(), CVideoGroup::Paused);
    const uint64_t t = PanesTime();
    ASSERT_NE(t, 0u) << "the panes are not at one time after a step";
    // The frames value is the distance from t after the step, not the size of the step. The six
    // steps lead to +40, +80, +40, 0, -40 and 0 ms.
    struct Step { const char* how; int frames; };
    const Step steps[] = {{".", 1}, {".", 2}, {",", 1}, {"btn_stepback", 0}, {"btn_stepback", -1}, {"btn_stepforward", 0}};
    for (const Step& s : steps) {
        if (s.how[0] == '.')
            Key(Qt::Key_Period);
        else if (s.how[0] == ',')
            Key(Qt::Key_Comma);
        else
            Click(s.how);
        // The product is signed. For -1 it is -40, which wraps when made unsigned, and the
        // addition wraps back to t - 40.
        EXPECT_EQ(PanesTime(), t + uint64_t(int64_t(s.frames) * int64_t(kFrameMs))) << "after " << s.how;
        EXPECT_EQ(Group()->state(), CVideoGroup::Paused);
    }
    // Space plays on from the stepped picture.
    Key(Qt::Key_Space);
    EXPECT_EQ(Group()->state(), CVideoGroup::Playing);
    // The last step returned to t, so a time beyond the following picture can only come from
    // playback going on.
    ASSERT_TRUE(RunUntil([&] { return Group()->ports()[0]->LastTimestamp() > t + kFrameMs; }, 3000));
    w->StopPlayback();
}

TEST_F(WindowPlaybackTest, MaximisingASecondPaneThenRestoringLeavesTheGrid)
{
    NEED_REAL_WINDOWS();
    ASSERT_TRUE(PlayRow(0));
    RunFor(300);
    const std::vector<CVideoPort*>& ports = Group()->ports();
    ASSERT_GE(ports.size(), 4u);
    std::vector<QRect> grid;
    for (int i = 0; i < 4; ++i)
        grid.push_back(ports[size_t(i)]->geometry());
    // Checks that the four cells are separate. If the panes already lay on top of each other,
    // finding them back in their old places would prove nothing.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            ASSERT_FALSE(grid[size_t(i)].intersects(grid[size_t(j)])) << "panes " << i << " and " << j << " overlap";
    Key(Qt::Key_1);   // the second pane over the whole group
    ASSERT_EQ(Group()->MaximizedPort(), ports[1]);
    EXPECT_EQ(ports[1]->geometry().size(), Group()->size());
    Key(Qt::Key_2);   // then the third, while the second is maximised
    ASSERT_EQ(Group()->MaximizedPort(), ports[2]);
    EXPECT_FALSE(ports[1]->isMaximized);
    // Only the third pane is told to restore, yet the second, maximised before it, must return to
    // its cell as well.
    Group()->MaximizePort(ports[2], false);
    RunFor(200);
    EXPECT_EQ(Group()->MaximizedPort(), nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(ports[size_t(i)]->isMaximized) << i;
        EXPECT_TRUE(ports[size_t(i)]->isVisible()) << i;
        EXPECT_EQ(ports[size_t(i)]->geometry(), grid[size_t(i)]) << "pane " << i << " is not back in its cell";
    }
    w->StopPlayback();
}

TEST_F(WindowPlaybackTest, CaptureBeforeAnyPictureIsRefusedWithAMessage)
{
    NEED_REAL_WINDOWS();
    ASSERT_TRUE(PlayRow(1));
    RunFor(500);
    // Confirms the precondition: the noise row is playing, but nothing has been decoded.
    ASSERT_FALSE(Group()->CurrentHasPicture());
    const QString unused = QStringLiteral("/nonexistent-capture/never.jpg");
    w->SetCapturePathForTest(unused);
    QString said;
    QTimer closer;
    // The message box is modal and holds up Click() until it is closed. The timer fires inside the
    // box's own event loop, notes the text and accepts it. It must be running before the click, or
    // the test would hang; if no box appears, the text stays empty and the comparison fails.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->accept();
        }
    });
    closer.start(50);
    Click("btn_capture");
    closer.stop();
    EXPECT_EQ(said, QStringLiteral("There is no picture to capture yet."));
    w->StopPlayback();
}

TEST_F(WindowPlaybackTest, StopAndADayChangeLeaveEmptyPanes)
{
    NEED_REAL_WINDOWS();
    struct Way { const char* name; std::function<void()> end; };
    const Way ways[] = {
        {"stop button", [&] { Click("btn_stop"); }},
        {"day change", [&] { ShowDay("2024-05-01"); }},
    };
    for (const Way& way : ways) {
        // Selects the day again on each pass, since ending by a day change leaves the other day
        // showing, where row 0 is a different recording.
        ShowDay("2024-05-02");
        ASSERT_TRUE(PlayRow(0)) << way.name;
        RunFor(1200);
        // The fourth camera's pane, which needs the four-channel recording to be open.
        CVideoPort* pane = Group()->ports()[3];
        ASSERT_TRUE(pane->HasRecording());
        // Shows that the colour count does detect a picture here; without it, the low count
        // expected after the end would mean little.
        ASSERT_GT(ColoursOnScreen(pane), 20) << way.name << ": no picture while playing";
        way.end();
        ASSERT_EQ(Group()->state(), CVideoGroup::Idle) << way.name;
        RunFor(400);
        for (CVideoPort* p : Group()->ports()) {
            EXPECT_FALSE(p->HasRecording()) << way.name;
            EXPECT_TRUE(p->TitleText().isEmpty()) << way.name << ": pane " << p->channel << " kept its title";
            // The measured area is 8 pixels narrower and 26 lower than the pane, so these limits
            // leave at least 13 by 15 pixels to sample. Hidden panes have nothing on the screen to
            // measure.
            if (p->isVisible() && p->width() > 20 && p->height() > 40) {
                EXPECT_LE(ColoursOnScreen(p), 3) << way.name << ": pane " << p->channel << " still shows a picture";
            }
        }
    }
}
