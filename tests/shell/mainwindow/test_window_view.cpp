// A pane's own view of its picture, under a real X server: the magnifier (wheel, drag, the 0
// key, the inset), the picture adjustment keys, the snapshot choices, and letter-boxing. What
// is checked is what the screen shows: the frame-number stripe along the top of every demo
// picture is 16 black/white blocks across the picture, so its blocks' width on the screen
// tells the enlargement.
#include "AppSettings.h"
#include "CMainWindow.h"
#include "CVListViewEx.h"
#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QMenu>
#include <QTimer>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

std::string g_viewFolder;

class PaneViewTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        g_viewFolder = testsupport::FreshDir("pane-view");
        sample::Spec two = ShortSpec(2024, 6, 3, 8, 0, 10);
        two.channels = 2;
        two.width = 704;
        two.height = 576;
        two.audio = false;
        ASSERT_TRUE(WriteRecording(g_viewFolder, two));
    }

protected:
    void SetUp() override
    {
        if (!HaveRealWindows())
            GTEST_SKIP() << "needs an X server (xvfb-run) for the video panes";
        saved = Settings();
        Settings().KeepProportions = 0;
        Settings().CaptureShown = 0;
        Settings().CaptureAdjusted = 0;
        w = MakeWindow();
        auto* all = w->findChild<CVListViewEx*>(QStringLiteral("list_allfiles"));
        ASSERT_TRUE(all);
        Import(*w, g_viewFolder);
        ASSERT_EQ(all->Adapter()->RowCount(), 1);
        w->VideoGroup()->TakePictureSetting();
        all->SelectRow(0);
        // Paused on the first picture, then one on: frame 1, whose stripe is black but for
        // its last block.
        ASSERT_TRUE(w->PlaySelected(true));
        port = w->VideoGroup()->ports()[0];
        draw = port->draw;
        ASSERT_TRUE(RunUntil([&] { return draw->PresentedCount() > 0; }, 10000));
        Key(Qt::Key_Period);
        ASSERT_TRUE(RunUntil([&] { return Frame() == 1; }, 5000)) << Frame();
    }
    void TearDown() override
    {
        if (w)
            w->StopPlayback();
        w.reset();
        Settings() = saved;
    }

    void Key(Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
    }
    // The pane's picture area as the screen shows it, in grey levels.
    QImage Shot()
    {
        RunFor(150);   // the repaint of a changed view
        const QPoint at = draw->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), draw->width(), draw->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    static int Grey(const QImage& shot, int x, int y) { return qGray(shot.pixel(x, y)); }
    // The window's snapshot of the selected pane, saved to `path` and read back.
    QImage Capture(const std::string& path)
    {
        w->SetCapturePathForTest(QString::fromStdString(path));
        w->OnCapture();
        return QImage(QString::fromStdString(path));
    }
    int Frame()
    {
        const QImage g = Shot().convertToFormat(QImage::Format_Grayscale8);
        // The stripe's middle row, read over the whole width as the picture's own reader does.
        std::vector<uint8_t> luma(size_t(g.width()) * 16);
        const int row = std::max(1, 8 * g.height() / 576);
        int value = 0;
        const int bw = g.width() / 16;
        for (int b = 0; b < 16; ++b) {
            const int s = g.pixel(b * bw + bw / 2, row) & 0xFF;
            if (s > 64 && s < 190)
                return -1;
            value = (value << 1) | (s >= 190 ? 1 : 0);
        }
        return value;
    }
    // Width of the white run that ends at the right edge of the stripe (frame 1's last block).
    int LastBlockWidth(const QImage& shot)
    {
        const int row = std::max(1, 8 * shot.height() / 576);
        int x = shot.width() - 1;
        while (x >= 0 && Grey(shot, x, row) < 128)
            --x;   // black bars, if any
        int width = 0;
        for (; x >= 0 && Grey(shot, x, row) >= 128; --x)
            ++width;
        return width;
    }
    static bool HasInsetColour(const QImage& shot)
    {
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qRed(p) > 230 && qGreen(p) > 190 && qGreen(p) < 240 && qBlue(p) < 40)
                    return true;
            }
        return false;
    }
    void Wheel(QPoint at, int notches)
    {
        QWheelEvent e(QPointF(at), QPointF(draw->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(draw, &e);
    }
    void Drag(QPoint from, QPoint to)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(draw->mapToGlobal(from)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(draw, &press);
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = from + (to - from) * i / 4;
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(draw->mapToGlobal(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(draw, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), QPointF(draw->mapToGlobal(to)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(draw, &release);
    }

    AppSettings saved;
    std::unique_ptr<CMainWindow> w;
    CVideoPort* port = nullptr;
    CVideoDraw* draw = nullptr;
};

TEST_F(PaneViewTest, WheelEnlargesAboutThePointerDragPansAndZeroResets)
{
    const int dw = draw->width();
    const QImage whole = Shot();
    const int block = LastBlockWidth(whole);
    ASSERT_NEAR(block, dw / 16.0, 3);
    EXPECT_FALSE(HasInsetColour(whole));

    // Three notches about the top right corner: that corner stays, the blocks grow.
    Wheel(QPoint(dw - 1, 0), 3);
    const double zoom = draw->Zoom();
    EXPECT_NEAR(zoom, std::pow(1.25, 3), 1e-9);
    const QImage enlarged = Shot();
    EXPECT_NEAR(LastBlockWidth(enlarged), zoom * dw / 16.0, 4);
    EXPECT_TRUE(HasInsetColour(enlarged)) << "the inset outlines the shown part";
    // The other pane keeps its own view.
    EXPECT_EQ(w->VideoGroup()->ports()[1]->draw->Zoom(), 1.0);

    // Up to 8x, no further.
    Wheel(QPoint(dw - 1, 0), 20);
    EXPECT_EQ(draw->Zoom(), CVideoDraw::kMaxZoom);
    Wheel(QPoint(dw - 1, 0), -20);
    EXPECT_EQ(draw->Zoom(), 1.0);

    // About the top left corner the last block is out of sight; a drag to the left brings
    // the right half in, the last block at the enlarged width.
    Wheel(QPoint(0, 0), 3);
    EXPECT_EQ(draw->ShownPart().x(), 0.0);
    EXPECT_EQ(LastBlockWidth(Shot()), 0);
    Drag(QPoint(dw - 10, draw->height() / 2), QPoint(-10 - dw, draw->height() / 2));
    EXPECT_NEAR(draw->ShownPart().right(), 1.0, 1e-9);
    EXPECT_NEAR(LastBlockWidth(Shot()), zoom * dw / 16.0, 4);

    // The drag's press still selected the pane; 0 gives the selected pane its whole picture.
    EXPECT_EQ(w->VideoGroup()->currentPort(), port);
    Key(Qt::Key_0);
    EXPECT_EQ(draw->Zoom(), 1.0);
    const QImage again = Shot();
    EXPECT_NEAR(LastBlockWidth(again), dw / 16.0, 3);
    EXPECT_FALSE(HasInsetColour(again));

    // Playing, the view stays as set and the pictures keep coming.
    Wheel(QPoint(dw - 1, 0), 3);
    const uint64_t before = draw->PresentedCount();
    Key(Qt::Key_Space);
    ASSERT_TRUE(RunUntil([&] { return draw->PresentedCount() > before + 5; }, 5000));
    EXPECT_NEAR(draw->Zoom(), zoom, 1e-9);
    EXPECT_TRUE(HasInsetColour(Shot()));
    // And at a fast speed (key frames only): each new picture is drawn enlarged too.
    Key(Qt::Key_Plus);
    Key(Qt::Key_Plus);
    ASSERT_GT(w->VideoGroup()->speed(), 1);
    const uint64_t fast = draw->PresentedCount();
    ASSERT_TRUE(RunUntil([&] { return draw->PresentedCount() > fast; }, 5000));
    EXPECT_NEAR(draw->Zoom(), zoom, 1e-9);
    EXPECT_TRUE(HasInsetColour(Shot()));
}

// The pane's own menu (a right click on the picture): "Actual view" and the adjustment steps.
TEST_F(PaneViewTest, ThePaneMenuGivesTheWholePictureAgainAndAdjusts)
{
    auto choose = [&](const QString& text) {
        bool found = false, enabled = false;
        QTimer::singleShot(300, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                if (a->text() == text) {
                    found = true;
                    enabled = a->isEnabled();
                    if (enabled)
                        a->trigger();
                }
            menu->close();
        });
        const QPoint at(draw->width() / 2, draw->height() / 2);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, draw->mapToGlobal(at));
        QApplication::sendEvent(draw, &e);
        EXPECT_TRUE(found) << text.toStdString();
        return enabled;
    };
    EXPECT_FALSE(choose(QStringLiteral("Actual view"))) << "nothing to give back yet";
    Wheel(QPoint(draw->width() - 1, 0), 3);
    ASSERT_GT(draw->Zoom(), 1.0);
    EXPECT_TRUE(choose(QStringLiteral("Actual view")));
    EXPECT_EQ(draw->Zoom(), 1.0);
    EXPECT_TRUE(choose(QStringLiteral("Brighter")));
    EXPECT_TRUE(choose(QStringLiteral("Less contrast")));
    EXPECT_EQ(draw->Adjust().brightness, 1);
    EXPECT_EQ(draw->Adjust().contrast, -1);
    EXPECT_TRUE(choose(QStringLiteral("Picture as recorded")));
    EXPECT_TRUE(draw->Adjust().IsNeutral());
}

TEST_F(PaneViewTest, AdjustmentKeysChangeTheShownPictureOnlyAndResetToNeutral)
{
    // A background point, clear of the stripe, the box, the bar and the digit's corner.
    const QPoint at(draw->width() * 15 / 16, draw->height() * 15 / 16);
    const int plain = Grey(Shot(), at.x(), at.y());
    const std::string folder = testsupport::FreshDir("pane-view-shots");
    auto capture = [&](const char* name) { return Capture(folder + "/" + name); };
    const QImage before = capture("before.png");
    ASSERT_FALSE(before.isNull());

    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_B);
    EXPECT_EQ(draw->Adjust().brightness, 3);
    const int brighter = Grey(Shot(), at.x(), at.y());
    EXPECT_GT(brighter - plain, 50) << plain << " -> " << brighter;

    // Snapshots carry it only when asked.
    const QImage unchanged = capture("unchanged.png");
    ASSERT_FALSE(unchanged.isNull());
    EXPECT_EQ(unchanged.convertToFormat(QImage::Format_RGB32), before.convertToFormat(QImage::Format_RGB32));
    Settings().CaptureAdjusted = 1;
    const QImage adjusted = capture("adjusted.png");
    ASSERT_FALSE(adjusted.isNull());
    const QPoint px(before.width() * 15 / 16, before.height() * 15 / 16);
    EXPECT_GT(qGray(adjusted.pixel(px)) - qGray(before.pixel(px)), 50);
    Settings().CaptureAdjusted = 0;

    // Darker, contrast and gamma move it too; R is the picture as recorded.
    Key(Qt::Key_V);
    EXPECT_EQ(draw->Adjust().brightness, 2);
    Key(Qt::Key_C);
    Key(Qt::Key_G);
    EXPECT_EQ(draw->Adjust().contrast, 1);
    EXPECT_EQ(draw->Adjust().gamma, 1);
    Key(Qt::Key_R);
    EXPECT_TRUE(draw->Adjust().IsNeutral());
    EXPECT_NEAR(Grey(Shot(), at.x(), at.y()), plain, 2);
    EXPECT_TRUE(w->VideoGroup()->ports()[1]->draw->Adjust().IsNeutral());
}

TEST_F(PaneViewTest, SaveWhatIsShownCutsTheEnlargedPartAtThePicturesOwnPixels)
{
    const std::string folder = testsupport::FreshDir("pane-view-cut");
    auto capture = [&](const char* name) { return Capture(folder + "/" + name); };
    Wheel(QPoint(draw->width() - 1, 0), 3);   // the top right corner, 1.95x
    const QImage whole = capture("whole.png");
    EXPECT_EQ(whole.size(), QSize(704, 576));
    Settings().CaptureShown = 1;
    const QImage part = capture("part.png");
    const QRectF shown = draw->ShownPart();
    EXPECT_NEAR(part.width(), 704 * shown.width(), 2);
    EXPECT_NEAR(part.height(), 576 * shown.height(), 2);
    // The part's pixels are the whole picture's pixels there, not a scaled copy.
    const int left = 704 - part.width();
    for (int x : {0, part.width() / 2, part.width() - 1})
        for (int y : {4, part.height() / 2})
            EXPECT_EQ(part.pixel(x, y), whole.pixel(left + x, y)) << x << "," << y;
}

// The Save dialog itself offers the two choices, each only when it would change the picture,
// and remembers them.
TEST_F(PaneViewTest, TheSaveDialogOffersTheChoicesAndKeepsThem)
{
    const std::string folder = testsupport::FreshDir("pane-view-dialog");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder + "/config"));
    w->SetCapturePathForTest(QString());
    auto save = [&](const char* name, bool shown, bool adjusted, bool* shownEnabled, bool* adjustEnabled) {
        const QString path = QString::fromStdString(folder + "/" + name);
        QTimer::singleShot(500, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no Save dialog";
                return;
            }
            QCheckBox* shownBox = nullptr;
            QCheckBox* adjustBox = nullptr;
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
                if (box->text() == QStringLiteral("Save what is shown"))
                    shownBox = box;
                if (box->text() == QStringLiteral("Apply picture adjustment"))
                    adjustBox = box;
            }
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!shownBox || !adjustBox || !edit) {
                ADD_FAILURE() << "the choices or the name are missing";
                dialog->reject();
                return;
            }
            *shownEnabled = shownBox->isEnabled();
            *adjustEnabled = adjustBox->isEnabled();
            shownBox->setChecked(shown);
            adjustBox->setChecked(adjusted);
            edit->setText(path);
            static_cast<QDialog*>(dialog)->accept();
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        });
        w->OnCapture();
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        return QImage(path);
    };
    bool shownEnabled = true, adjustEnabled = true;
    const QImage whole = save("whole.png", false, false, &shownEnabled, &adjustEnabled);
    EXPECT_EQ(whole.size(), QSize(704, 576));
    EXPECT_FALSE(shownEnabled) << "the pane shows the whole picture";
    EXPECT_FALSE(adjustEnabled) << "the pane shows the picture as recorded";

    Wheel(QPoint(0, 0), 3);
    Key(Qt::Key_B);
    const QImage part = save("part.png", true, true, &shownEnabled, &adjustEnabled);
    EXPECT_TRUE(shownEnabled);
    EXPECT_TRUE(adjustEnabled);
    EXPECT_NEAR(part.width(), 704 / draw->Zoom(), 2);
    if (!part.isNull() && !whole.isNull()) {
        EXPECT_GT(qGray(part.pixel(part.width() - 4, part.height() - 4)),
                  qGray(whole.pixel(part.width() - 4, part.height() - 4)) + 15);
    }
    EXPECT_EQ(Settings().CaptureShown, 1);
    EXPECT_EQ(Settings().CaptureAdjusted, 1);
    AppSettings stored;
    ASSERT_EQ(LoadSettings(stored, QLocale(QLocale::English)), 1);
    EXPECT_EQ(stored.CaptureShown, 1);
    EXPECT_EQ(stored.CaptureAdjusted, 1);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

TEST_F(PaneViewTest, KeepPictureProportionsLetterBoxesAWidePane)
{
    // A pane much wider than 704x576.
    w->VideoGroup()->MaximizePort(port, true);
    port->resize(820, 320);
    RunFor(300);
    const int dw = draw->width(), dh = draw->height();
    ASSERT_GT(dw * 576, dh * 704 + 10000);
    const int mid = dh * 3 / 4;
    // Stretched (the default): the picture reaches both sides.
    QImage shot = Shot();
    EXPECT_GT(Grey(shot, 3, mid) + Grey(shot, dw - 4, mid), 40);

    Settings().KeepProportions = 1;
    w->VideoGroup()->TakePictureSetting();
    shot = Shot();
    const QRect area = CVideoDraw::PictureArea(dw, dh, 704, 576, true);
    ASSERT_NEAR(area.width(), dh * 704.0 / 576.0, 1);
    for (int x : {3, area.left() - 4, area.right() + 4, dw - 4})
        EXPECT_LT(Grey(shot, x, mid), 8) << "bar at " << x;
    EXPECT_GT(Grey(shot, area.left() + 4, mid) + Grey(shot, area.right() - 4, mid), 40);
    // The last block of the stripe at the picture's own proportions.
    EXPECT_NEAR(LastBlockWidth(shot), area.width() / 16.0, 3);
}

} // namespace
