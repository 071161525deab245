// Language texts from files: the look-up rules, damaged files, and the four shipped files
// against the table of every key the program asks for.
#include "LangTexts.h"

#include "XmlReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// Each test gets its own temporary folder, but the loaded texts are shared by the whole program.
// TearDown therefore loads an empty path, so that no test sees the texts of the one before it.
class LangTexts : public testing::Test {
protected:
    void TearDown() override { LoadLanguageFile(QString()); }

    // Writes `bytes` as a language file and loads it.
    bool Load(const QByteArray& bytes)
    {
        // The name is the same on each call; Truncate makes a second Load in one test replace the
        // earlier content.
        const QString path = m_dir.filePath(QStringLiteral("test.lng"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing writes out the buffered bytes; the loader opens the file by its path and would
        // otherwise miss them.
        file.close();
        return LoadLanguageFile(path);
    }
    // The marker "DEFAULT" occurs in none of the test files, so getting it back proves that the
    // look-up found nothing.
    static QString Text(const char* form, const char* key) { return GetLangText(form, key, QStringLiteral("DEFAULT")); }

    QTemporaryDir m_dir;
};

// Tests put their key elements between these two pieces; those that need another nesting or a
// broken end write the whole document themselves.
const QByteArray kMainForm = "<LANGUAGE><FORM_DATA><FORM_MAIN>";
const QByteArray kEnd = "</FORM_MAIN></FORM_DATA></LANGUAGE>";

TEST_F(LangTexts, ServesAPresentKeyAndTheDefaultForEveryOther)
{
    ASSERT_TRUE(Load(kMainForm + "<TYPE_NORMAL>Normal</TYPE_NORMAL>" + kEnd));
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "Normal");
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_ALARM"), "DEFAULT");
    EXPECT_EQ(Text("FORM_OPTION", "TYPE_NORMAL"), "DEFAULT");
    // Asked by a LangKey, the look-up falls back to the default text held in the key itself, not
    // to a caller's argument.
    EXPECT_EQ(GetLangText(Lang::MainTypeAlarm), "Alarm");
}

TEST_F(LangTexts, KeepsTheRulesOfTheText)
{
    ASSERT_TRUE(Load(kMainForm +
                     "<TYPE_ALARM/>"
                     "<TAB_ALLFILES> All Files </TAB_ALLFILES>"
                     "<TAB_ALMFILES>&amp;lt;</TAB_ALMFILES>"
                     "<TITLE_TIME>&#233;</TITLE_TIME>"
                     "<TITLE_LENS>&#xE9;</TITLE_LENS>"
                     "<TITLE_INFO>\xE4\xB8\xAD&#x4E2D;</TITLE_INFO>" +
                     kEnd));
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_ALARM"), QString()); // present and empty: not the default
    // Needed beside the comparison above, because Qt treats a null and an empty string as equal.
    EXPECT_FALSE(Text("FORM_MAIN", "TYPE_ALARM").isNull());
    EXPECT_EQ(Text("FORM_MAIN", "TAB_ALLFILES"), " All Files ");
    // Entities are decoded once: &amp; becomes & and the resulting "&lt;" is not decoded again.
    EXPECT_EQ(Text("FORM_MAIN", "TAB_ALMFILES"), "&lt;");
    // Decimal 233 and hexadecimal E9 name the same character, so this text and the next must
    // agree.
    EXPECT_EQ(Text("FORM_MAIN", "TITLE_TIME"), QString(QChar(0xE9)));
    EXPECT_EQ(Text("FORM_MAIN", "TITLE_LENS"), QString(QChar(0xE9)));
    // The file holds the character first as three UTF-8 bytes and then as a numeric reference;
    // both must give the same one, hence the doubled text.
    EXPECT_EQ(Text("FORM_MAIN", "TITLE_INFO"), QString::fromUtf8("\xE4\xB8\xAD\xE4\xB8\xAD"));
}

TEST_F(LangTexts, OnlyTheFirstFormOfANameIsSearched)
{
    ASSERT_TRUE(Load("<L><FORM_DATA><FORM_MAIN><TYPE_NORMAL>one</TYPE_NORMAL></FORM_MAIN>"
                     "<FORM_MAIN><TYPE_ALARM>two</TYPE_ALARM></FORM_MAIN></FORM_DATA>"
                     "<FORM_DATA><FORM_WAIT><BTN_CANCEL>x</BTN_CANCEL></FORM_WAIT></FORM_DATA></L>"));
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "one");
    // TYPE_ALARM stands only in the second FORM_MAIN; the look-up does not go on to it when the
    // first form lacks the key.
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_ALARM"), "DEFAULT");
    EXPECT_EQ(Text("FORM_WAIT", "BTN_CANCEL"), "DEFAULT"); // only the first FORM_DATA counts
}

TEST_F(LangTexts, AKeyUnderTheWrongFormGivesTheDefault)
{
    ASSERT_TRUE(Load("<L><FORM_DATA><FORM_OPTION><BUTTON_OK>Yes</BUTTON_OK></FORM_OPTION></FORM_DATA></L>"));
    // Shows that the key was read, so the default in the next check comes from the wrong form and
    // not from a failed load.
    EXPECT_EQ(Text("FORM_OPTION", "BUTTON_OK"), "Yes");
    EXPECT_EQ(Text("FORM_MAIN", "BUTTON_OK"), "DEFAULT");
}

TEST_F(LangTexts, FormDataMustSitDirectlyUnderTheRoot)
{
    ASSERT_TRUE(Load("<L><X><FORM_DATA><FORM_MAIN><TYPE_NORMAL>n</TYPE_NORMAL></FORM_MAIN></FORM_DATA></X></L>"));
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "DEFAULT");
}

TEST_F(LangTexts, AFileCutInTheMiddleOfAFormServesWhatPrecedesTheCut)
{
    // The last tag breaks off inside its name. Load still returns true: true means that the file
    // could be read, not that it is well formed.
    ASSERT_TRUE(Load("<L><FORM_DATA><FORM_ABOUT><WINDOW_TITLE>A</WINDOW_TITLE></FORM_ABOUT><FORM_MAIN>"
                     "<TYPE_NORMAL>N</TYPE_NORMAL><TYPE_AL"));
    EXPECT_EQ(Text("FORM_ABOUT", "WINDOW_TITLE"), "A");
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "N");
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_ALARM"), "DEFAULT");
    ASSERT_NE(LanguageDocument(), nullptr);
    // The parse error is kept in the document, which is where a caller can tell a cut file from a
    // whole one.
    EXPECT_FALSE(LanguageDocument()->Error().empty());
}

TEST_F(LangTexts, ReadsTheFileAsATextStream)
{
    // CR LF arrives as LF; a 0x1A byte ends the input.
    ASSERT_TRUE(Load(kMainForm + "<TYPE_NORMAL>a\r\nb\rc</TYPE_NORMAL><TYPE_ALARM>x</TYPE_ALARM>\x1A<MENU_ABOUT>y</MENU_ABOUT>" + kEnd));
    // Only the pair CR LF is changed; the lone CR before c stays.
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "a\nb\rc");
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_ALARM"), "x");
    // The key after the 0x1A byte is gone, and so are the closing tags, yet the keys before it are
    // served.
    EXPECT_EQ(Text("FORM_MAIN", "MENU_ABOUT"), "DEFAULT");
}

TEST_F(LangTexts, ATextEndsAtItsFirstNulByte)
{
    const char key[] = "<TYPE_NORMAL>ab\0cd</TYPE_NORMAL>";
    // The explicit length carries the inner NUL into the file, where a plain C string would stop
    // at it; the -1 leaves out the literal's own terminator.
    ASSERT_TRUE(Load(kMainForm + QByteArray(key, sizeof key - 1) + kEnd));
    // Only this text is cut short: "cd" is dropped.
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "ab");
}

TEST_F(LangTexts, AUtf8ByteOrderMarkIsSkipped)
{
    ASSERT_TRUE(Load("\xEF\xBB\xBF" + kMainForm + "<TYPE_NORMAL>n</TYPE_NORMAL>" + kEnd));
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "n");
}

TEST_F(LangTexts, DamagedFilesServeDefaults)
{
    // A path that can't be read as a file returns false, unlike the empty and the random file
    // below, which load with true and merely hold no texts.
    EXPECT_FALSE(LoadLanguageFile(m_dir.filePath(QStringLiteral("missing.lng"))));
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "DEFAULT");
    EXPECT_FALSE(LoadLanguageFile(m_dir.path())); // a folder
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "DEFAULT");

    EXPECT_TRUE(Load(QByteArray()));
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "DEFAULT");

    // The fixed seed gives the same 65536 bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray binary;
    for (int i = 0; i < 65536; ++i)
        binary += char(random());
    EXPECT_TRUE(Load(binary));
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), "DEFAULT");
}

TEST_F(LangTexts, AUtf16FileNeitherCrashesNorHangs)
{
    const QString text = QString::fromUtf8(kMainForm + "<TYPE_NORMAL>\xE4\xB8\xAD</TYPE_NORMAL>" + kEnd);
    // The byte order mark of little-endian UTF-16; the loop below accordingly writes the low byte
    // of each unit first.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    EXPECT_TRUE(Load(bytes));
    // It happens to read: no byte pair of this text is changed by the text-stream reading.
    EXPECT_EQ(Text("FORM_MAIN", "TYPE_NORMAL"), QString::fromUtf8("\xE4\xB8\xAD"));
}

TEST(LangFileTitle, IsTheNameWithoutItsLastExtension)
{
    EXPECT_EQ(LangFileTitle("/opt/vidorra/Language/eng.lng"), "eng");
    // The dot in a folder name doesn't count; only the part after the last slash is searched for
    // an extension.
    EXPECT_EQ(LangFileTitle("/a.b/Language/rus"), "rus");
    EXPECT_EQ(LangFileTitle("/x/chs.old.lng"), "chs.old");
    // A dot at the very start of the name doesn't begin an extension, otherwise the title would be
    // empty.
    EXPECT_EQ(LangFileTitle("/x/.lng"), ".lng");
    EXPECT_EQ(LangFileTitle("cht.lng"), "cht");
    EXPECT_EQ(LangFileTitle(""), "");
}

// ---- the shipped language files ----

class ShippedLanguageFile : public testing::TestWithParam<const char*> {};

// Compares both ways: first each key of the table is looked up in the file, then each element of
// the file is looked up in the table. A new key therefore has to go into the table and all shipped
// files together.
TEST_P(ShippedLanguageFile, HoldsEveryKeyTheProgramAsksForAndNoOther)
{
    QFile file(QStringLiteral(VIDORRA_LANGUAGE_SOURCE_DIR "/") + GetParam());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam();
    // Parsed directly, not through LoadLanguageFile, because the loader accepts damaged files and
    // the errors have to be checked here.
    auto doc = XmlParseText(file.readAll().toStdString());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Error(), "");
    EXPECT_EQ(doc->SubsetError(), "");
    const XmlNode* formData = XmlChild(doc->Root(), "FORM_DATA");
    ASSERT_NE(formData, nullptr);

    // Filled by the first loop and used by the second to find elements that the program never asks
    // for.
    std::set<std::pair<std::string, std::string>> known;
    for (const LangKey& k : kLangKeys) {
        known.emplace(k.form, k.key);
        const XmlNode* node = XmlChild(XmlChild(formData, k.form), k.key);
        ASSERT_NE(node, nullptr) << GetParam() << ": " << k.form << "/" << k.key;
        EXPECT_FALSE(node->text.empty()) << GetParam() << ": " << k.form << "/" << k.key;
        // `next` leads to a further element of the same name, whereas `ordered`, used below, walks
        // through all the siblings.
        EXPECT_EQ(node->next, nullptr) << GetParam() << ": twice " << k.form << "/" << k.key;
    }
    for (const XmlNode* form = formData->child; form; form = form->ordered) {
        EXPECT_EQ(form->next, nullptr) << GetParam() << ": form twice " << form->name;
        for (const XmlNode* key = form->child; key; key = key->ordered)
            EXPECT_TRUE(known.count({form->name, key->name})) << GetParam() << ": unknown " << form->name << "/" << key->name;
    }
}

TEST_P(ShippedLanguageFile, IsCopiedBesideThePrograms)
{
    QFile source(QStringLiteral(VIDORRA_LANGUAGE_SOURCE_DIR "/") + GetParam());
    QFile copy(QStringLiteral(VIDORRA_LANGUAGE_BUILD_DIR "/") + GetParam());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
    // Byte for byte, so an edited source file fails here until the copy in the build folder is
    // renewed.
    EXPECT_EQ(source.readAll(), copy.readAll());
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguageFile, testing::Values("eng.lng", "chs.lng", "cht.lng", "rus.lng"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain a dot, so "eng.lng" becomes "eng"; the
                             // first three letters must differ between the files.
                             return std::string(info.param).substr(0, 3);
                         });

TEST(LangKeys, EveryFormAndKeyPairIsListedOnce)
{
    std::set<std::pair<std::string, std::string>> seen;
    for (const LangKey& k : kLangKeys)
        EXPECT_TRUE(seen.emplace(k.form, k.key).second) << k.form << "/" << k.key;
    // These default texts are pinned letter by letter; a change of wording in the table has to be
    // made here too.
    EXPECT_STREQ(Lang::MainSound.defaultText, "Volumn");
    EXPECT_STREQ(Lang::ImportOk.defaultText, "Search");
    // With no language file loaded the key's own default comes back; its last three bytes are the
    // UTF-8 form of the ellipsis.
    LoadLanguageFile(QString());
    EXPECT_EQ(GetLangText(Lang::MainMenuExportGps), QString::fromUtf8("Export GPS track\xE2\x80\xA6"));
}

} // namespace
