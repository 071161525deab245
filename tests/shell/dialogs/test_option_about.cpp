// The Option and About dialogs against real widgets, with the settings store in a temporary folder.
#include "AppSettings.h"
#include "CDlgAbout.h"
#include "CDlgOption.h"
#include "LanguageList.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Looks a control up by its object name. The check records a failure but still returns the null
// pointer, and callers use the result at once, so a name here must match the dialog's. A fatal
// assertion is not possible in a function that returns a value.
template <typename T> T* Child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Leaves an empty file; one that already exists loses its content.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Gives each test its own folder for settings, language files and association files. Settings() is
// one object for the whole process, so it is copied before the test values go in and put back
// afterwards.
class OptionDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Affects only QSettings objects created later, so it must come before a dialog is made;
        // otherwise the tests would read and write the real settings of the user.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("config"));
        QDir(m_dir.path()).mkpath("Language");
        // The slash is needed because file names are simply appended to this text.
        m_langDir = m_dir.filePath("Language") + "/";
        // The text file is there to be left out of the language list.
        for (const char* name : {"eng.lng", "rus.lng", "readme.txt"})
            Touch(m_langDir + name);
        m_places.dataHome = m_dir.filePath("data");
        m_places.configHome = m_dir.filePath("xdgconfig");
        m_places.program = "/usr/bin/vidorra";
        m_saved = Settings();
        AppSettings& s = Settings();
        s.LangFile = m_langDir + "rus.lng";
        // On and off values are mixed, so a check box tied to the wrong setting is likely to show
        // the wrong state.
        s.MapName = 1;
        s.GpsCalib = 1;
        s.GpsOrbit = 0;
        s.Assoc264 = 0;
        s.ShowMap = 1;
        s.Audio = 1;
        // None of the controls used here changes this value, so finding 7 in the store later
        // proves that OK keeps settings the dialog does not show.
        s.HardDraw = 7;
    }
    // Without this, a value such as the KeepProportions that one test switches on would still be
    // set in the next.
    void TearDown() override { Settings() = m_saved; }

    QTemporaryDir m_dir;
    QString m_langDir;
    AssocPlaces m_places;
    AppSettings m_saved;
};

TEST_F(OptionDialog, ShowsTheSettings)
{
    CDlgOption dlg(nullptr, m_langDir, m_places);
    auto* maps = Child<QComboBox>(dlg, "id_1018");
    ASSERT_EQ(maps->count(), 3);
    EXPECT_EQ(maps->itemText(0), "BaiDu");
    EXPECT_EQ(maps->itemText(1), "Google");
    EXPECT_EQ(maps->itemText(2), "OpenStreetMap");
    EXPECT_EQ(maps->currentIndex(), 1);
    EXPECT_TRUE(Child<QCheckBox>(dlg, "id_1034")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dlg, "id_1029")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(dlg, "id_1030")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dlg, "id_1031")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(dlg, "id_1035")->isChecked());
    // SetUp does not touch KeepProportions, so this expects the value the process started with to
    // be off.
    EXPECT_FALSE(Child<QCheckBox>(dlg, "id_1036")->isChecked());
    EXPECT_EQ(Child<QCheckBox>(dlg, "id_1036")->text(), "Keep picture proportions");
    auto* langs = Child<QComboBox>(dlg, "id_1019");
    // Three files are in the folder, but only the two with the .lng ending count.
    ASSERT_EQ(langs->count(), 2);
    EXPECT_EQ(langs->itemText(0), "eng");
    EXPECT_EQ(langs->itemText(1), "rus");
    EXPECT_EQ(langs->currentText(), "rus");
    EXPECT_EQ(dlg.windowTitle(), "Option");
    EXPECT_EQ(Child<QCheckBox>(dlg, "id_1031")->text(), "File Association .264");
}

TEST_F(OptionDialog, AMapKindOutsideTheListSelectsNothing)
{
    // Set before the dialog is made, because the constructor fills the controls from the settings.
    Settings().MapName = 7;
    CDlgOption dlg(nullptr, m_langDir, m_places);
    EXPECT_EQ(Child<QComboBox>(dlg, "id_1018")->currentIndex(), -1);
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1"), Qt::LeftButton);
    // With nothing selected, OK stores the list's index of -1 and the 7 is gone.
    EXPECT_EQ(Settings().MapName, -1);
}

TEST_F(OptionDialog, OkWritesEveryChangeAndKeepsTheRest)
{
    CDlgOption dlg(nullptr, m_langDir, m_places);
    Child<QComboBox>(dlg, "id_1018")->setCurrentIndex(2);
    Child<QCheckBox>(dlg, "id_1034")->setChecked(false);
    Child<QCheckBox>(dlg, "id_1029")->setChecked(true);
    Child<QCheckBox>(dlg, "id_1030")->setChecked(false);
    Child<QCheckBox>(dlg, "id_1035")->setChecked(false);
    Child<QCheckBox>(dlg, "id_1036")->setChecked(true);
    Child<QComboBox>(dlg, "id_1019")->setCurrentIndex(0);
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), 1);

    // A fresh object is filled from the store, which shows that the values were written out and
    // not only changed in memory.
    AppSettings stored;
    ASSERT_EQ(LoadSettings(stored, QLocale(QLocale::English)), 1);
    EXPECT_EQ(stored.MapName, 2);
    EXPECT_EQ(stored.ShowMap, 0);
    EXPECT_EQ(stored.GpsOrbit, 1);
    EXPECT_EQ(stored.GpsCalib, 0);
    EXPECT_EQ(stored.Audio.load(), 0);
    EXPECT_EQ(stored.HardDraw, 7);
    EXPECT_EQ(stored.KeepProportions, 1);
    EXPECT_EQ(Settings().KeepProportions, 1);
    // Entry 0 of the list is eng, and the full path is stored, not the name shown.
    EXPECT_EQ(stored.LangFile, m_langDir + "eng.lng");
    EXPECT_EQ(Settings().MapName, 2);
    EXPECT_EQ(Settings().Audio.load(), 0);
    // The association lives in the desktop's own files, so no copy of it goes into the store.
    EXPECT_FALSE(QSettings("Tavrel", "Vidorra").contains("Assoc264"));
}

TEST_F(OptionDialog, TheMapListShowsThePageDrawnAndOkKeepsTheStoredKindUntilTheUserPicksOne)
{
    // Google is stored, but its page is not installed: OpenStreetMap is what the pane draws.
    CDlgOption dlg(nullptr, m_langDir, m_places);
    // Moves the selection without counting as a choice by the user: the list shows 2, yet OK
    // leaves the stored 1 alone.
    dlg.SetShownMapKind(2);
    EXPECT_EQ(Child<QComboBox>(dlg, "id_1018")->currentIndex(), 2);
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1"), Qt::LeftButton);
    EXPECT_EQ(Settings().MapName, 1);

    CDlgOption again(nullptr, m_langDir, m_places);
    again.SetShownMapKind(2);
    // Index 0 differs from the 2 on show, so this is a real change of selection and OK stores it.
    Child<QComboBox>(again, "id_1018")->setCurrentIndex(0);
    QTest::mouseClick(Child<QPushButton>(again, "id_1"), Qt::LeftButton);
    EXPECT_EQ(Settings().MapName, 0);
}

TEST_F(OptionDialog, CancelChangesNothing)
{
    CDlgOption dlg(nullptr, m_langDir, m_places);
    Child<QComboBox>(dlg, "id_1018")->setCurrentIndex(0);
    Child<QCheckBox>(dlg, "id_1035")->setChecked(false);
    QTest::mouseClick(Child<QPushButton>(dlg, "id_2"), Qt::LeftButton);
    // The cancel button ends the dialog with 2, the OK button with 1.
    EXPECT_EQ(dlg.result(), 2);
    EXPECT_EQ(Settings().MapName, 1);
    EXPECT_EQ(Settings().Audio.load(), 1);
    // The store began empty in this test's own folder and SetUp changed only the values in memory,
    // so any key found here would have been written by Cancel.
    EXPECT_TRUE(QSettings("Tavrel", "Vidorra").allKeys().isEmpty());
}

TEST_F(OptionDialog, WithoutLanguageFilesTheLanguageStays)
{
    // The folder does not exist, which gives an empty list instead of an error.
    CDlgOption dlg(nullptr, m_dir.filePath("nowhere"), m_places);
    EXPECT_EQ(Child<QComboBox>(dlg, "id_1019")->count(), 0);
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1"), Qt::LeftButton);
    // With no entry to choose from, OK must not replace the stored path with an empty one.
    EXPECT_EQ(Settings().LangFile, m_langDir + "rus.lng");
}

TEST_F(OptionDialog, AssociationIsMadeAndUndoneButNeverStored)
{
    {
        CDlgOption dlg(nullptr, m_langDir, m_places);
        Child<QCheckBox>(dlg, "id_1031")->setChecked(true);
        QTest::mouseClick(Child<QPushButton>(dlg, "id_1"), Qt::LeftButton);
    }
    EXPECT_TRUE(IsAssoc264Registered(m_places));
    EXPECT_EQ(Settings().Assoc264, 1);
    EXPECT_FALSE(QSettings("Tavrel", "Vidorra").contains("Assoc264"));

    // A later run (the value in memory gone) still shows the association that is in place.
    Settings().Assoc264 = 0;
    // Memory now says 0, so a ticked box can only come from the association files in m_places.
    CDlgOption dlg(nullptr, m_langDir, m_places);
    auto* box = Child<QCheckBox>(dlg, "id_1031");
    EXPECT_TRUE(box->isChecked());
    box->setChecked(false);
    // Clearing the box and pressing OK removes the registration, so the same control works in both
    // directions.
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1"), Qt::LeftButton);
    EXPECT_FALSE(IsAssoc264Registered(m_places));
    EXPECT_EQ(Settings().Assoc264, 0);
}

TEST(LanguageList, ListsLngFilesWhateverTheCase)
{
    QTemporaryDir dir;
    // The ending matches in either case, as x.LNG shows, but it needs its dot: lng and notlng are
    // left out.
    for (const char* name : {"eng.lng", "rus.lng", "readme.txt", "x.LNG", "lng", "notlng"})
        Touch(dir.filePath(name));
    // A folder with the right ending must not be taken for a language file.
    QDir(dir.path()).mkdir("folder.lng");
    const auto items = ListLanguageFiles(dir.path());
    QStringList names;
    for (const auto& item : items)
        names << item.name;
    EXPECT_EQ(names, QStringList({"eng", "rus", "x"}));
    EXPECT_EQ(items[1].path, dir.filePath("rus.lng"));
    EXPECT_EQ(PickLanguage(items, "RUS"), 1);
    // An unknown title falls back to the first entry; only an empty list gives -1.
    EXPECT_EQ(PickLanguage(items, "deu"), 0);
    EXPECT_EQ(PickLanguage({}, "eng"), -1);
}

TEST(LanguageList, ListsEachLanguageByItsOwnNameAndChoosesByFileTitle)
{
    QTemporaryDir dir;
    // The assertion inside leaves only the lambda, so a file that could not be written shows up
    // later in the count of items.
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("chs.lng", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LANGUAGE name=\"\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87\"><FORM_DATA/></LANGUAGE>");
    write("rus.lng", "<LANGUAGE name=\"\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9\"><FORM_DATA/></LANGUAGE>");
    write("old.lng", "<LANGUAGE><FORM_DATA/></LANGUAGE>");   // no own name: its file title
    // A file that cannot be parsed stays in the list under its file title.
    write("bad.lng", "not xml at all");
    const auto items = ListLanguageFiles(dir.path());
    ASSERT_EQ(items.size(), 4u);
    QStringList names, titles;
    for (const auto& item : items) {
        names << item.name;
        titles << item.title;
    }
    // The entries are ordered by file title, so the order does not depend on the names on screen.
    EXPECT_EQ(titles, QStringList({"bad", "chs", "old", "rus"}));
    EXPECT_EQ(names, QStringList({"bad", QString::fromUtf8("\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87"), "old",
                                  QString::fromUtf8("\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9")}));
    // Chosen by the file's title, whatever it is called on screen.
    EXPECT_EQ(PickLanguage(items, "rus"), 3);
    EXPECT_EQ(items[3].path, dir.filePath("rus.lng"));
}

TEST(LanguageList, TheShippedFilesNameThemselvesInTheirOwnLanguage)
{
    const auto items = ListLanguageFiles(VIDORRA_LANGUAGE_SOURCE_DIR);
    QStringList names;
    for (const auto& item : items)
        names << item.name;
    // The order is that of the file titles, not of these names. A language file added to the
    // folder needs its name added here at the matching place.
    EXPECT_EQ(names, QStringList({QString::fromUtf8("\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87"),
                                  QString::fromUtf8("\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87"), "English",
                                  QString::fromUtf8("\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9")}));
}

TEST(AboutDialog, ShowsNameVersionAndTheLanguageButtonText)
{
    CDlgAbout dlg;
    EXPECT_EQ(dlg.windowTitle(), "About");
    // The same id_2 that cancels the option dialog closes this one.
    EXPECT_EQ(Child<QPushButton>(dlg, "id_2")->text(), "Cancel");
    EXPECT_EQ(Child<QLabel>(dlg, "label_name")->text(), "Vidorra");
    // The version of the build, as the title bar and --version show it.
    EXPECT_EQ(Child<QLabel>(dlg, "label_version")->text(), QStringLiteral("Version: " VIDORRA_VERSION_STRING));
    EXPECT_FALSE(Child<QLabel>(dlg, "label_rights")->text().isEmpty());
    // A dialog that was never shown is not visible either, so it must be shown first for the last
    // check to prove anything.
    dlg.show();
    QTest::mouseClick(Child<QPushButton>(dlg, "id_2"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace
