// The converter's dialog: browsing fills the edits, converting writes the file, the boxes say how
// it went.
#include "CQuillonDlg.h"
#include "LangTexts.h"
#include "QuillonInput.h"
#include "SkinPalette.h"
#include "WindowLegibility.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace qtest;

namespace {

// What CaptureBox saw. With shown still false no message box appeared, and the other fields hold
// only their defaults.
struct Box {
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
};

// Runs action; the first message box it opens is recorded and closed.
Box CaptureBox(const std::function<void()>& action)
{
    Box box;
    // A modal box keeps action from returning until it is closed, so the box has to be found from
    // inside its own event loop. The timer is therefore started before action runs and fires
    // within that loop. If action opens no box, it simply returns and shown stays false.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast yields null for other modal widgets and when there is none, so the timer just
        // tries again 10 ms later.
        if (auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box.shown = true;
            // The values are copied out before accept(), because the box may no longer exist once
            // action returns.
            box.icon = mb->icon();
            box.title = mb->windowTitle();
            box.text = mb->text();
            mb->accept();
        }
    });
    poll.start();
    action();
    return box;
}

template <typename T>
T* Child(QWidget& w, const char* name)
{
    // Type and object name must both match, so a widget of another class under the same name
    // counts as not found.
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

} // namespace

// The words come from the language file in use; without one they are English.
TEST(QuillonDialog, ShowsTheControlsWithTheTextsOfTheLanguage)
{
    struct Case {
        const char* file;   // in the language folder; "" reads none
        const char *input, *output, *convert, *close;
    };
    const Case cases[] = {
        {"", "Choose the file to convert:", "Choose where to save it:", "Convert to AVI", "Close"},
        {"eng.lng", "Choose the file to convert:", "Choose where to save it:", "Convert to AVI", "Close"},
        {"chs.lng", "选择要转换的文件：", "选择要保存的位置：", "转换AVI", "关闭"},
        {"rus.lng", "Выберите файл для преобразования:", "Выберите, куда сохранить:", "Преобразовать в AVI",
         "Закрыть"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The language is loaded before the dialog is constructed, and each case builds a new
        // dialog, so no text from the previous language can remain.
        LoadLanguageFile(*c.file ? QStringLiteral(VIDORRA_LANGUAGE_DIR "/") + c.file : QString());
        CQuillonDlg dlg;
        EXPECT_EQ(dlg.windowTitle(), "Quillon");
        EXPECT_FALSE(dlg.windowIcon().isNull());
        EXPECT_EQ(Child<QLabel>(dlg, "label_input")->text(), QString::fromUtf8(c.input));
        EXPECT_EQ(Child<QLabel>(dlg, "label_output")->text(), QString::fromUtf8(c.output));
        EXPECT_EQ(Child<QPushButton>(dlg, "id_1001")->text(), "...");
        EXPECT_EQ(Child<QPushButton>(dlg, "id_1003")->text(), "...");
        EXPECT_EQ(Child<QPushButton>(dlg, "id_1")->text(), QString::fromUtf8(c.convert));
        // The failure tests below press Return instead of clicking, which works only while this is
        // the default button.
        EXPECT_TRUE(Child<QPushButton>(dlg, "id_1")->isDefault());
        EXPECT_EQ(Child<QPushButton>(dlg, "id_2")->text(), QString::fromUtf8(c.close));
    }
    // The loaded language outlives the dialog, so it is put back here for the tests that run after
    // this one.
    LoadLanguageFile(QString());
    // The Chinese texts need a font that has their glyphs.
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
}

TEST(QuillonDialog, BrowsingFillsTheEdits)
{
    CQuillonDlg dlg;
    // The pickers stand in for the file and folder choosers, so a click gets its answer at once
    // and no chooser has to be operated.
    dlg.SetInputPicker([](QWidget*) { return QStringLiteral("/rec/2018/x.h264"); });
    dlg.SetFolderPicker([](QWidget*) { return QStringLiteral("/out"); });
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1001"), Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(dlg, "id_1000")->text(), "/rec/2018/x.h264");
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1003"), Qt::LeftButton);
    // The proposed output is the chosen folder plus the input's name with its extension replaced:
    // /out and /rec/2018/x.h264 give /out/x.avi.
    EXPECT_EQ(Child<QLineEdit>(dlg, "id_1002")->text(), "/out/x.avi");

    // A typed input name counts, and a cancelled browse changes nothing.
    Child<QLineEdit>(dlg, "id_1000")->setText("/rec/.h264");
    dlg.SetFolderPicker([](QWidget*) { return QString(); });
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1003"), Qt::LeftButton);
    // The input edit already names .h264, yet the output still reads x.avi: typing an input does
    // not recompute the output, and neither does a cancelled browse.
    EXPECT_EQ(Child<QLineEdit>(dlg, "id_1002")->text(), "/out/x.avi");
    dlg.SetFolderPicker([](QWidget*) { return QStringLiteral("/out2"); });
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1003"), Qt::LeftButton);
    // The proposal is built from the input edit as it stands now. The name .h264 is kept whole
    // because its leading dot does not start an extension.
    EXPECT_EQ(Child<QLineEdit>(dlg, "id_1002")->text(), "/out2/.h264.avi");
}

TEST(QuillonDialog, ConvertWritesTheFileAndSaysOk)
{
    TempDir dir;
    WriteFile(dir / "x.h264", BuildInput(25, 704, 576, {Video(100, true), Audio(84), Video(51)}));
    CQuillonDlg dlg;
    dlg.SetInputPicker([&](QWidget*) { return Q(dir / "x.h264"); });
    dlg.SetFolderPicker([&](QWidget*) { return Q(dir.Path()); });
    dlg.show();
    // The input is browsed first, because browsing for the folder builds the output name from the
    // input edit.
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1001"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1003"), Qt::LeftButton);
    // The click runs the whole conversion and ends in a message box, so it has to go through
    // CaptureBox or the test would wait for a user.
    const Box box = CaptureBox([&] { QTest::mouseClick(Child<QPushButton>(dlg, "id_1"), Qt::LeftButton); });
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.text, "OK");
    // The sum is 620 bytes. A RIFF chunk has an 8-byte header and is padded to an even length, so
    // the 100-byte picture takes 108 bytes and the 51-byte one takes 8 + 51 + 1 = 60.
    EXPECT_EQ(ReadFile(dir / "x.avi").size(), 324u + 108 + 88 + 60 + 8 + 32);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);   // the wait cursor is gone again
}

TEST(QuillonDialog, FailuresShowAnErrorThatSaysWhich)
{
    TempDir dir;
    WriteFile(dir / "short.h264", Bytes(10, 0));
    // A valid recording, so that in the third case only the output path can be at fault.
    WriteFile(dir / "x.h264", BuildInput(25, 704, 576, {Video(10, true)}));
    struct Case {
        std::filesystem::path in, out;
        const char* says;
    };
    const Case cases[] = {
        {dir / "none.h264", dir / "a.avi", "Cannot open the input file"},
        {dir / "short.h264", dir / "b.avi", "100-byte header"},
        {dir / "x.h264", dir / "nowhere" / "c.avi", "Cannot create the output file"},
    };
    for (const Case& c : cases) {
        CQuillonDlg dlg;
        dlg.show();
        // The paths are typed rather than browsed, which allows names that no chooser would
        // return, such as an input that does not exist.
        Child<QLineEdit>(dlg, "id_1000")->setText(Q(c.in));
        Child<QLineEdit>(dlg, "id_1002")->setText(Q(c.out));
        const Box box = CaptureBox([&] { QTest::keyClick(&dlg, Qt::Key_Return); });   // the default button
        EXPECT_TRUE(box.shown) << c.says;
        EXPECT_EQ(box.icon, QMessageBox::Critical) << c.says;
        EXPECT_TRUE(box.text.contains(c.says)) << box.text.toStdString();
        // A failed conversion must not leave a file behind, whichever side of it failed.
        EXPECT_FALSE(std::filesystem::exists(c.out));
    }
}

TEST(QuillonDialog, FailuresSpeakTheLanguageAndKeepTheFileAndReason)
{
    TempDir dir;
    LoadLanguageFile(QStringLiteral(VIDORRA_LANGUAGE_DIR "/chs.lng"));
    CQuillonDlg dlg;
    dlg.show();
    Child<QLineEdit>(dlg, "id_1000")->setText(Q(dir / "none.h264"));
    Child<QLineEdit>(dlg, "id_1002")->setText(Q(dir / "a.avi"));
    const Box box = CaptureBox([&] { QTest::keyClick(&dlg, Qt::Key_Return); });
    // The box text has already been copied, so the language can be reset before the checks, and a
    // failing check cannot leave Chinese loaded for later tests.
    LoadLanguageFile(QString());
    EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("无法打开输入文件 \""))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(Q(dir / "none.h264"))) << box.text.toStdString();
    // The reason is the system's own text for ENOENT, in the locale's encoding, and it appears
    // unchanged inside the translated sentence.
    EXPECT_TRUE(box.text.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << box.text.toStdString();
}

TEST(QuillonDialog, CloseEndsTheDialog)
{
    CQuillonDlg dlg;
    // exec() blocks, so the click is queued beforehand and is delivered once the dialog's event
    // loop runs.
    QTimer::singleShot(0, [&] { QTest::mouseClick(Child<QPushButton>(dlg, "id_2"), Qt::LeftButton); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
}

TEST(QuillonDialog, EveryTextStandsOutFromItsBackgroundEnabledAndDisabled)
{
    // The contrast is measured on pixels grabbed from a window on screen, so other Qt platforms
    // are skipped.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (xvfb-run)";
    ApplySkinPalette(*qApp);   // as the program starts
    for (const char* language : {"eng.lng", "chs.lng", "rus.lng"}) {
    SCOPED_TRACE(language);
    LoadLanguageFile(QStringLiteral(VIDORRA_LANGUAGE_DIR "/") + language);
    CQuillonDlg dlg;
    dlg.show();
    // Grabbing needs a window that is really on screen. The assertion ends the test if it is not
    // exposed within 5 seconds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 5000));
    // The order matters: the second pass disables the widgets of the same dialog, and nothing
    // enables them again.
    for (const char* state : {"enabled", "disabled"}) {
        // Disabling the direct children is enough, since Qt disables their descendants along with
        // them.
        if (std::string(state) == "disabled")
            for (QWidget* child : dlg.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                child->setEnabled(false);
        // Gives the repaint time to reach the screen, so that the grab does not show the previous
        // state.
        QTest::qWait(300);
        const auto texts = MeasureTextContrast(&dlg, GrabWindowPixels(&dlg));
        // With no texts found, the loop below would pass without checking anything.
        EXPECT_FALSE(texts.empty());
        for (const TextContrast& t : texts)
            EXPECT_GE(t.ratio, 4.5) << state << " " << t.widget.toStdString() << " \"" << t.text.toStdString()
                                    << "\": " << t.textColour.name().toStdString() << " on "
                                    << t.background.name().toStdString();
    }
    // Checked for each language, because a translation can be longer than the text the layout was
    // tried with.
    EXPECT_TRUE(ClippedTexts(&dlg).isEmpty()) << ClippedTexts(&dlg).join(QStringLiteral("\n")).toStdString();
    }
    LoadLanguageFile(QString());
}
