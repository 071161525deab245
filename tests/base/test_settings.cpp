// The settings record: first start by language, values of the wrong type, saving.
#include "AppSettings.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points the user's settings at a temporary folder, so that the tests neither read nor change the
// real ones, and each starts without a store.
class SettingsStore : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Applies only to QSettings objects created later, so it has to run before a test loads or
        // saves.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    // Writes the stored settings as the config file holds them.
    void WriteStore(const QByteArray& lines)
    {
        // QSettings derives this path from the organisation and application names; with other
        // names LoadSettings would not find the store.
        const QString folder = m_dir.filePath(QStringLiteral("Tavrel"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/Vidorra.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "[General]" is where QSettings keeps keys without a group. The file is closed when
        // `file` goes out of scope, before the caller loads it.
        file.write("[General]\n" + lines);
    }
    QTemporaryDir m_dir;
};

// A locale with the language file and the MapName expected when no store exists.
struct FirstStart {
    const char* locale;
    const char* file;
    int map;
};

// GoogleTest finds this by the argument's type and shows the locale in place of the raw bytes of
// the struct.
void PrintTo(const FirstStart& c, std::ostream* os) { *os << c.locale; }

class FirstStartByLanguage : public SettingsStore, public testing::WithParamInterface<FirstStart> {};

TEST_P(FirstStartByLanguage, ChoosesLanguageFileAndMap)
{
    AppSettings s;
    // 0 says that no store was found and the values are those of a first start; 1, in the tests
    // below, says that one was read.
    EXPECT_EQ(LoadSettings(s, QLocale(QString::fromLatin1(GetParam().locale))), 0);
    EXPECT_EQ(s.LangFile, GetDataDir() + "Language/" + GetParam().file);
    EXPECT_EQ(s.MapName, GetParam().map);
    EXPECT_EQ(s.GpsCalib, 1);
    EXPECT_EQ(s.GpsOrbit, 0);
    EXPECT_EQ(s.ShowMap, 1);
    EXPECT_EQ(s.Audio.load(), 1);
    EXPECT_EQ(s.HardDraw, 1);
    EXPECT_EQ(s.Assoc264, 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, FirstStartByLanguage, testing::Values(
    FirstStart{"zh_CN", "chs.lng", 2},
    FirstStart{"zh_SG", "chs.lng", 2},
    FirstStart{"zh_TW", "cht.lng", 2},
    FirstStart{"zh_HK", "cht.lng", 2},
    FirstStart{"ru_RU", "rus.lng", 2},
    FirstStart{"ru_UA", "rus.lng", 2},
    FirstStart{"en_US", "eng.lng", 2},
    FirstStart{"de_DE", "eng.lng", 2},
    FirstStart{"C", "eng.lng", 2}));

TEST_F(SettingsStore, APresentStoreWithoutMapNameGivesTheBaiduPage)
{
    WriteStore("LangFile=/opt/v/Language/rus.lng\nShowMap=0\n");
    AppSettings s;
    EXPECT_EQ(LoadSettings(s, QLocale(QStringLiteral("ru_RU"))), 1);
    EXPECT_EQ(s.LangFile, "/opt/v/Language/rus.lng");
    // Not the 2 of a first start: once a store exists, a missing MapName counts as 0.
    EXPECT_EQ(s.MapName, 0);
    EXPECT_EQ(s.ShowMap, 0);
    EXPECT_EQ(s.GpsCalib, 1);
}

TEST_F(SettingsStore, APresentStoreWithoutLangFileLeavesItEmpty)
{
    WriteStore("MapName=1\n");
    AppSettings s;
    EXPECT_EQ(LoadSettings(s, QLocale(QStringLiteral("zh_CN"))), 1);
    // The locale would select chs.lng on a first start, but a present store switches that choice
    // off, even for a key it lacks.
    EXPECT_TRUE(s.LangFile.isEmpty());
    EXPECT_EQ(s.MapName, 1);
}

// A text as it stands in the store and the number it must give. Values wrap to 32 bits, so
// 4294967295 gives -1, while 99999999999 is too large and counts as no number. The unquoted "1, 2"
// is read by QSettings as a list, the quoted one as a single text; neither is a number.
struct StoredNumber {
    const char* stored;
    int32_t value;
};

// Converted to std::string because a const char* would be printed with its address; the quotes
// also make the empty text visible.
void PrintTo(const StoredNumber& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.stored)); }

class StoredNumbers : public SettingsStore, public testing::WithParamInterface<StoredNumber> {};

TEST_P(StoredNumbers, TextThatIsNoNumberGivesTheDefault)
{
    // The same text goes to two fields with different defaults, 0 for MapName and 1 for Audio, so
    // a shared fallback value would be noticed.
    WriteStore(QByteArray("GpsCalib=0\nMapName=") + GetParam().stored + "\nAudio=" + GetParam().stored + "\n");
    AppSettings s;
    LoadSettings(s, QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(s.MapName, GetParam().value == INT32_MAX ? 0 : GetParam().value);
    EXPECT_EQ(s.Audio.load(), GetParam().value == INT32_MAX ? 1 : GetParam().value);
    // The stored 0 differs from the default 1, which proves that this line was really read.
    EXPECT_EQ(s.GpsCalib, 0); // the others are unaffected
}

// INT32_MAX marks "the field's default".
INSTANTIATE_TEST_SUITE_P(Values, StoredNumbers, testing::Values(
    StoredNumber{"1", 1},
    StoredNumber{"0", 0},
    StoredNumber{"7", 7},
    StoredNumber{"-1", -1},
    StoredNumber{"4294967295", -1},
    StoredNumber{"Google", INT32_MAX},
    StoredNumber{"1.5", INT32_MAX},
    StoredNumber{"", INT32_MAX},
    StoredNumber{"99999999999", INT32_MAX},
    StoredNumber{"\"1, 2\"", INT32_MAX},
    StoredNumber{"1, 2", INT32_MAX}));

TEST_F(SettingsStore, SaveWritesEveryStoredValueButNeverAssoc264)
{
    AppSettings s;
    // The comma is deliberate: QSettings splits unquoted text at commas, so the path survives only
    // if it is written with quotes.
    s.LangFile = QStringLiteral("/opt/v/Language/chs, old.lng");
    s.GpsCalib = 0;
    s.GpsOrbit = 1;
    s.MapName = -1;
    // Set to 1 so that leaving it out shows twice: the key is not in the list below, and loading
    // gives 0.
    s.Assoc264 = 1;
    s.ShowMap = 0;
    s.Audio = 0;
    s.HardDraw = 5;
    s.SpeedLimit = 90;
    s.KeepProportions = 1;
    s.CaptureShown = 1;
    s.CaptureAdjusted = 1;
    EXPECT_TRUE(SaveSettings(s));

    QSettings store(QStringLiteral("Tavrel"), QStringLiteral("Vidorra"));
    QStringList keys = store.allKeys();
    // Sorted so that the comparison doesn't depend on the order in which QSettings returns the
    // keys. A newly stored setting must be added to this list.
    keys.sort();
    EXPECT_EQ(keys, QStringList({"Audio", "CaptureAdjusted", "CaptureShown", "GpsCalib", "GpsOrbit", "HardDraw",
                                 "KeepProportions", "LangFile", "MapName", "ShowMap", "SpeedLimit"}));

    AppSettings loaded;
    // The locale is unlike the saved language, so values of a first start could not pass for the
    // saved ones.
    EXPECT_EQ(LoadSettings(loaded, QLocale(QStringLiteral("zh_CN"))), 1);
    EXPECT_EQ(loaded.LangFile, s.LangFile);
    EXPECT_EQ(loaded.GpsCalib, 0);
    EXPECT_EQ(loaded.GpsOrbit, 1);
    EXPECT_EQ(loaded.MapName, -1);
    EXPECT_EQ(loaded.Assoc264, 0);
    EXPECT_EQ(loaded.ShowMap, 0);
    EXPECT_EQ(loaded.Audio.load(), 0);
    EXPECT_EQ(loaded.HardDraw, 5);
    EXPECT_EQ(loaded.SpeedLimit, 90);
    EXPECT_EQ(loaded.KeepProportions, 1);
    EXPECT_EQ(loaded.CaptureShown, 1);
    EXPECT_EQ(loaded.CaptureAdjusted, 1);
}

TEST_F(SettingsStore, PicturesAreStretchedAndSnapshotsWholeAndAsRecordedByDefault)
{
    // One unrelated key makes the store present, so the defaults checked are those for missing
    // keys and not those of a first start.
    WriteStore("GpsCalib=1\n");
    AppSettings s;
    ASSERT_EQ(LoadSettings(s, QLocale(QLocale::English)), 1);
    EXPECT_EQ(s.KeepProportions, 0);
    EXPECT_EQ(s.CaptureShown, 0);
    EXPECT_EQ(s.CaptureAdjusted, 0);
    // The bare record must agree with the loader, for code that uses it without loading.
    EXPECT_EQ(AppSettings().KeepProportions, 0);
}

TEST_F(SettingsStore, TheSpeedLimitIsOffByDefaultAndNeverNegative)
{
    WriteStore("GpsCalib=1\nSpeedLimit=-30\n");
    AppSettings s;
    LoadSettings(s, QLocale(QStringLiteral("en_US")));
    // The stored -30 becomes 0, which means no limit, and not 30.
    EXPECT_EQ(s.SpeedLimit, 0);
    EXPECT_EQ(AppSettings().SpeedLimit, 0);
}

TEST_F(SettingsStore, SaveReportsAStoreThatCannotBeWritten)
{
    // The user's config folder is a file: nothing can be created below it.
    const QString blocked = m_dir.filePath(QStringLiteral("file"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Replaces the folder chosen in SetUp; the next test's SetUp sets its own again.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked);
    AppSettings s;
    EXPECT_FALSE(SaveSettings(s));
    AppSettings loaded;
    // Nothing was stored, so loading reports a first start.
    EXPECT_EQ(LoadSettings(loaded, QLocale(QStringLiteral("en_US"))), 0);
}

TEST(AppSettingsRecord, CopiesEveryField)
{
    // The values differ from the defaults seen above; a field that the copy forgot would keep its
    // default and fail.
    AppSettings a;
    a.LangFile = QStringLiteral("x");
    a.Audio = 0;
    a.HardDraw = 3;
    a.SpeedLimit = 70;
    a.KeepProportions = 1;
    a.CaptureShown = 1;
    a.CaptureAdjusted = 1;
    AppSettings b(a);
    EXPECT_EQ(b.LangFile, "x");
    EXPECT_EQ(b.Audio.load(), 0);
    EXPECT_EQ(b.HardDraw, 3);
    EXPECT_EQ(b.SpeedLimit, 70);
    EXPECT_EQ(b.KeepProportions, 1);
    EXPECT_EQ(b.CaptureShown, 1);
    EXPECT_EQ(b.CaptureAdjusted, 1);
}

TEST(ModuleDir, IsTheFolderOfTheRunningProgram)
{
    const QString dir = GetModuleDir();
    // Callers append a name directly, as the next line does, so the closing slash is part of the
    // result.
    ASSERT_TRUE(dir.endsWith('/'));
    // Holds only while the test program itself is called test_base.
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("test_base")));
}

} // namespace
