// Every window as a person sees it under a real X server: each text's contrast against its
// background measured from the window's pixels (enabled and disabled), and no text clipped in
// any of the four languages.
#include "CDlgAbout.h"
#include "CDlgConvert.h"
#include "CDlgOption.h"
#include "CMainWindow.h"
#include "CxListCtrlEx.h"
#include "DayVideo.h"
#include "DiskSearch.h"
#include "DlgImport.h"
#include "DlgWait.h"
#include "LangTexts.h"
#include "MainDialogs.h"
#include "Skins.h"
#include "PostMessage.h"
#include "WindowFixture.h"
#include "WindowLegibility.h"

#include <QApplication>
#include <QCursor>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The same floor is applied to disabled text, which is stricter than WCAG, where inactive controls
// are exempt. A ratio of exactly 4.5 passes.
constexpr double kMinContrast = 4.5;   // WCAG AA for normal text

// Holds a search dialog open: its "search over" message is not delivered while this lives.
struct HoldPostedMessages : QObject {
    // Returning true consumes the event before the watched object sees it. Other event types
    // return false and go through, so a held dialog still shows, paints and answers input.
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == PostedMessageType(); }
};

// Holds a factory rather than a finished widget, so a window is built only when a test calls make:
// after the language is loaded, and one at a time.
struct Window {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Building the list creates no window. Some of the lambdas keep references to the three arguments,
// so these must outlive both the list and the windows made from it.
std::vector<Window> AllWindows(Catalogue& catalogue, CDayVideo& day, HoldPostedMessages& hold)
{
    return {
        {"main", [] { return std::unique_ptr<QWidget>(MakeWindow().release()); }},
        {"Options", [] { return std::make_unique<CDlgOption>(); }},
        {"About", [] { return std::make_unique<CDlgAbout>(); }},
        {"Keys", [] { return std::unique_ptr<QWidget>(MakeKeysWindow(nullptr)); }},
        {"Import", [] { return std::make_unique<CDlgImport>(); }},
        {"Wait",
         [&] {
             SearchParams p;
             p.folder = testsupport::FreshDir("wait");
             auto w = std::make_unique<CDlgWait>(p, catalogue);
             // Posted messages are delivered by the event loop, which next runs in Show(), so the
             // filter is in place before the search can report its end and change the dialog being
             // measured.
             w->installEventFilter(&hold);
             return std::unique_ptr<QWidget>(w.release());
         }},
        {"Convert", [&] { return std::make_unique<CDlgConvert>(&day); }},
        {"file picker",
         [] {
             auto d = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Save"), QDir::tempPath(), "JPEG Files (*.jpg)");
             d->setAcceptMode(QFileDialog::AcceptSave);
             return std::unique_ptr<QWidget>(d.release());
         }},
        {"folder picker",
         [] {
             auto d = std::make_unique<QFileDialog>(nullptr, QString(), QDir::tempPath());
             d->setFileMode(QFileDialog::Directory);
             // Qt honours this option only in Directory mode, so it goes together with the file
             // mode set above.
             d->setOption(QFileDialog::ShowDirsOnly);
             return std::unique_ptr<QWidget>(d.release());
         }},
        {"message box",
         [] {
             return std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Vidorra"),
                                                  QStringLiteral("/nonexistent\n\nThere is no file or folder at this path."),
                                                  QMessageBox::Ok | QMessageBox::Cancel);
         }},
    };
}

// A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
// goes on to its measurements.
void Show(QWidget* w)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
    // Everything painted once more after the first exposure.
    RunFor(300);
}

// With VIDORRA_SHOT_DIR set, each window's pixels are kept there for a person to look at.
void KeepShot(const QImage& shot, const QString& name)
{
    // Does nothing when the variable is unset or empty. Spaces in the name become underscores:
    // "eng-file picker" is saved as eng-file_picker.png.
    const QString dir = qEnvironmentVariable("VIDORRA_SHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(QString(name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png")));
}

// Finds the window's texts and measures them all in one grab, so they belong to the same moment.
// The ratios are checked with EXPECT, so one run reports every faint text of a window and not just
// the first.
void ExpectLegible(QWidget* w, const char* name, const char* state)
{
    const QImage shot = GrabWindowPixels(w);
    ASSERT_FALSE(shot.isNull()) << name;
    const std::vector<TextContrast> texts = MeasureTextContrast(w, shot);
    // Without this check a window in which no text was found would pass, since the loop below
    // would have nothing to compare.
    EXPECT_FALSE(texts.empty()) << name << ": no text measured";
    for (const TextContrast& t : texts)
        EXPECT_GE(t.ratio, kMinContrast) << name << " (" << state << ") " << t.widget.toStdString() << " \""
                                         << t.text.toStdString() << "\": " << t.textColour.name().toStdString()
                                         << " on " << t.background.name().toStdString();
}

class WindowLook : public ::testing::Test {
protected:
    // gtest calls this after a failed ASSERT too, so a test that loads a language file and returns
    // early still passes through here before the next one starts.
    void TearDown() override { LoadLanguageFile(QString()); }
    // The windows from AllWindows() refer to these members. The tests hold each window in a local
    // pointer, so it is gone before the fixture is destroyed.
    Catalogue catalogue;
    CDayVideo day{MakePackedDate(2024, 3, 7)};
    HoldPostedMessages hold;
};

TEST_F(WindowLook, EveryTextStandsOutFromItsBackgroundEnabledAndDisabled)
{
    if (!HaveRealWindows())
        GTEST_SKIP() << "needs an X server (xvfb-run)";
    for (const Window& window : AllWindows(catalogue, day, hold)) {
        std::unique_ptr<QWidget> w = window.make();
        Show(w.get());
        ExpectLegible(w.get(), window.name, "enabled");
        // Qt disables a widget's descendants along with it, so the direct children are enough. The
        // window itself stays enabled.
        for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->setEnabled(false);
        // Lets the event loop repaint in the disabled colours; a grab taken at once could still
        // hold the enabled ones.
        RunFor(200);
        ExpectLegible(w.get(), window.name, "disabled");
        w->hide();
    }
}

TEST_F(WindowLook, TheSpeedButtonReadsAtEverySpeedOfTheLadder)
{
    if (!HaveRealWindows())
        GTEST_SKIP() << "needs an X server (xvfb-run)";
    // A recording open (paused, so that it stays open at every speed): each step of the ladder is
    // taken and shown on the button.
    const std::string folder = testsupport::FreshDir("look-speed");
    ASSERT_TRUE(WriteRecording(folder, ShortSpec(2024, 3, 7, 9, 0, 30)));
    std::unique_ptr<CMainWindow> w = MakeWindow();
    Import(*w, folder);
    ASSERT_TRUE(w->PlaySelected());
    w->OnPause();
    auto* speed = w->findChild<CImageButton*>(QStringLiteral("btn_normal"));
    ASSERT_TRUE(speed && speed->isEnabled());
    // The pointer away from the button: its normal state is measured.
    QCursor::setPos(w->mapToGlobal(QPoint(0, 0)));
    int measured = 0;
    // Walks the ladder down and then up, starting from normal speed each time. The step is taken
    // after the measurement, so normal speed itself is measured in both directions.
    for (int direction : {-1, 1}) {
        w->OnNormalSpeed();
        QString last;
        // The walk ends when a step leaves the button's text unchanged, which means the end of the
        // ladder is reached. The limit of 8 stops it if the text never settles.
        for (int step = 0; step < 8 && speed->text() != last; ++step) {
            last = speed->text();
            RunFor(100);
            const QImage shot = GrabWindowPixels(w.get());
            ASSERT_FALSE(shot.isNull());
            for (const TextContrast& t : MeasureTextContrast(w.get(), shot)) {
                if (!t.widget.contains(QStringLiteral("btn_normal")))
                    continue;
                ++measured;
                EXPECT_GE(t.ratio, kMinContrast) << "speed " << t.text.toStdString() << ": "
                                                 << t.textColour.name().toStdString() << " on "
                                                 << t.background.name().toStdString();
            }
            if (direction < 0)
                w->OnSlower();
            else
                w->OnFaster();
        }
    }
    // Guards against a walk that ends early or a button whose text is no longer found: either
    // would otherwise pass with few or no comparisons.
    EXPECT_GE(measured, 10);   // normal, five backward and five forward steps
    w->StopPlayback();
}

// The Convert dialog's rows are painted by its list control: each cell's text is measured on
// every row (the striped ones too), with a progress of nothing, all, and a failure's reason.
TEST_F(WindowLook, TheConvertDialogsRowsStandOutOnEveryRow)
{
    if (!HaveRealWindows())
        GTEST_SKIP() << "needs an X server (xvfb-run)";
    const std::string folder = testsupport::FreshDir("convert-rows");
    sample::Spec spec = ShortSpec(2024, 3, 7, 9, 0);
    // Four channels give the dialog four rows: row 0 keeps its initial progress, rows 1 and 2 are
    // set to 100 and row 3 shows a failure. Rows 1 and 2 are neighbours, so with alternating
    // stripes the full progress is measured on both shades.
    spec.channels = 4;
    ASSERT_TRUE(WriteRecording(folder, spec));
    Catalogue found;
    SearchParams params;
    params.allTime = true;
    CDiskSearch(params, found).Search(folder);
    ASSERT_EQ(found.size(), 1u);
    for (CDiskVideo* e : found[0]->entries)
        e->LoadDetails();
    {
        // The dialog is built on a recording owned by the catalogue, so the inner block destroys
        // it before DeleteCatalogue() runs.
        CDlgConvert dlg(found[0]);
        CxListCtrlEx* list = dlg.m_list;
        ASSERT_EQ(list->ItemCount(), 4);
        list->SetItemText(1, 2, QStringLiteral("100"));
        list->SetItemText(2, 2, QStringLiteral("100"));
        // Only the text colour differs from the list's own. On pure white this red would give a
        // contrast of about 6.1, above the floor of 4.5.
        list->SetCellColors(3, 2, list->BackgroundColor(), QColor(200, 0, 0));
        list->SetItemText(3, 2, QStringLiteral("0% disk full"));
        Show(&dlg);
        const QImage shot = GrabWindowPixels(&dlg);
        ASSERT_FALSE(shot.isNull());
        for (int row = 0; row < list->ItemCount(); ++row)
            for (int column = 0; column < 3; ++column) {
                const QRect cell = listmaths::CellTextRect(list->CellRect(row, column), column == 0);
                // Cell rectangles are relative to the list's viewport, while the grab covers the
                // whole dialog, so the corner is mapped and the size kept.
                const QRect area(list->viewport()->mapTo(&dlg, cell.topLeft()), cell.size());
                const TextContrast t = MeasureArea(shot, area, list->GetItemText(row, column));
                EXPECT_GE(t.ratio, kMinContrast) << "row " << row << " column " << column << " \""
                                                 << t.text.toStdString() << "\": " << t.textColour.name().toStdString()
                                                 << " on " << t.background.name().toStdString();
            }
    }
    DeleteCatalogue(found);
}

TEST_F(WindowLook, NoTextIsClippedInAnyLanguage)
{
    if (!HaveRealWindows())
        GTEST_SKIP() << "needs an X server (xvfb-run)";
    for (const char* language : {"eng", "rus", "chs", "cht"}) {
        // Must come before make() is called below, so that each window is built with its texts in
        // this language and laid out for their lengths.
        ASSERT_TRUE(LoadLanguageFile(QStringLiteral(VIDORRA_LANGUAGE_SOURCE_DIR "/%1.lng").arg(language)));
        for (const Window& window : AllWindows(catalogue, day, hold)) {
            std::unique_ptr<QWidget> w = window.make();
            Show(w.get());
            KeepShot(GrabWindowPixels(w.get()), QStringLiteral("%1-%2").arg(language, window.name));
            const QStringList clipped = ClippedTexts(w.get());
            EXPECT_TRUE(clipped.isEmpty()) << language << " " << window.name << ":\n  "
                                           << clipped.join(QStringLiteral("\n  ")).toStdString();
            w->hide();
        }
    }
}

// Needs no X server, because it reads the widget's properties and not its pixels.
TEST_F(WindowLook, DatePickersFollowTheChosenLanguage)
{
    ASSERT_TRUE(LoadLanguageFile(QStringLiteral(VIDORRA_LANGUAGE_SOURCE_DIR "/rus.lng")));
    EXPECT_EQ(LanguageLocale().language(), QLocale::Russian);
    // A default-constructed QLocale copies the current default. It is taken before the language's
    // locale is applied and put back at the end, because the default is shared by the whole
    // process.
    const QLocale before;
    ApplyLanguageLocale();
    // Built after the locale is applied: a widget without a parent takes the default locale when
    // it is constructed.
    CDlgImport dialog;
    auto* date = dialog.findChild<QDateEdit*>(QStringLiteral("id_1003"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->locale().language(), QLocale::Russian);
    // The expected format comes from Qt's own Russian locale and is not spelled out here, so the
    // test does not depend on the locale data of one Qt release.
    EXPECT_EQ(date->displayFormat(), QLocale(QLocale::Russian).dateFormat(QLocale::ShortFormat));
    EXPECT_EQ(date->text(), QLocale(QLocale::Russian).toString(date->date(), QLocale::ShortFormat));
    QLocale::setDefault(before);
}

} // namespace
