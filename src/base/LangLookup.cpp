/*
 * Holds one parsed language file for the whole process and answers look-ups by form and key from
 * it. ReadUserLanguageFile ties the path rules together: a stored setting goes through
 * LanguageFileFor, and without stored settings the user's locale goes through DefaultLanguageFile.
 * The resulting path reaches ReadLanguageFile, which replaces the shared data. Look-ups made
 * before a load, or after a failed one, fall back to the caller's default. The shared data has no
 * lock, so a load must not overlap with look-ups on other threads.
 */
#include "LangLookup.h"

#include "PathRules.h"
#include "PlatformFile.h"
#include "Process.h"
#include "XmlReader.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// formData points into the tree that doc owns, so the two are replaced together and formData is
// cleared first.
struct LanguageData {
    std::unique_ptr<XmlDocument> doc;
    const XmlNode* formData = nullptr; // the first FORM_DATA directly under the root
};

// The static local is built on the first call, so a look-up works even during the start-up of
// other static objects.
LanguageData& Data()
{
    static LanguageData data;
    return data;
}

// The bytes of a file as a text stream reads them on Windows, where the language files come from:
// CR LF becomes LF and a 0x1A byte ends the input. A file thus reads the same on every platform.
std::string TextStreamBytes(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\x1A')
            break;
        // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", a lone CR stays,
        // and "\r\r\n" becomes "\r\n".
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        out += c;
    }
    return out;
}

// Appends to what `bytes` already holds. On a read error it returns false, but the part read so
// far stays in `bytes`; an empty file is a success.
bool ReadWholeFile(const std::string& path, std::string* bytes)
{
    std::FILE* f = os::OpenStream(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes->append(buffer, n);
    // fread returns 0 both at the end of the file and on an error, so the stream has to be asked
    // which it was before it is closed.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// True for folders as well. The error_code form does not throw for a path that cannot be examined;
// it counts as missing.
bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(os::PathFromUtf8(path), ec);
}

// Changes only A to Z, whatever the C locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// A value as QSettings writes it to its INI file: maybe quoted, with \\, \" and \xHHHH escapes.
std::string IniValue(std::string raw)
{
    // The line end goes first, because the closing quote is recognised only as the last character.
    // Spaces inside the quotes survive.
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\r'))
        raw.pop_back();
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
        raw = raw.substr(1, raw.size() - 2);
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const char e = raw[++i];
        if (e == 'x') {
            uint32_t code = 0;
            size_t digits = 0;
            while (digits < 4 && i + 1 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1]))) {
                const char h = raw[++i];
                // Digits sort before letters in ASCII, and | 0x20 makes a letter lower case: 'F'
                // becomes 'f', which gives 15.
                code = code * 16 + uint32_t(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                ++digits;
            }
            // UTF-8 of a code below 0x10000
            if (code < 0x80) {
                out += char(code);
            } else if (code < 0x800) {
                // Two bytes: \x44f gives 0xD1 0x8F.
                out += char(0xC0 | (code >> 6));
                out += char(0x80 | (code & 0x3F));
            } else {
                // Three bytes: \x4e2d gives 0xE4 0xB8 0xAD.
                out += char(0xE0 | (code >> 12));
                out += char(0x80 | ((code >> 6) & 0x3F));
                out += char(0x80 | (code & 0x3F));
            }
        } else {
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
    }
    return out;
}

} // namespace

// The old texts are dropped before the new file is opened, so a failed read leaves the built-in
// defaults and not the previous language. True means that the file was read, even if parsing
// yielded no document.
bool ReadLanguageFile(const std::string& path)
{
    LanguageData& data = Data();
    data.formData = nullptr;
    data.doc.reset();
    std::string raw;
    if (path.empty() || !ReadWholeFile(path, &raw))
        return false;
    data.doc = XmlParseText(TextStreamBytes(raw));
    if (data.doc)
        data.formData = XmlChild(data.doc->Root(), "FORM_DATA");
    return true;
}

// The pointer is valid only until the next ReadLanguageFile, which destroys the document.
const XmlDocument* LanguageDocument() { return Data().doc.get(); }

std::optional<std::string> FindLangText(const char* form, const char* key)
{
    // A missing form hands its null result on to the outer call, so this relies on XmlChild
    // accepting a null parent.
    const XmlNode* keyNode = XmlChild(XmlChild(Data().formData, form), key);
    if (!keyNode)
        return std::nullopt;
    // Going through c_str() is what cuts the text at its first NUL. The result is a copy, so it
    // outlives a later reload.
    return std::string(keyNode->text.c_str());
}

std::string LangText(const char* form, const char* key, const std::string& defaultText)
{
    return FindLangText(form, key).value_or(defaultText);
}

std::string LangText(const LangKey& key) { return LangText(key.form, key.key, key.defaultText); }

std::string LanguageLocaleName()
{
    const XmlDocument* doc = Data().doc.get();
    const std::string* name = doc && doc->Root() ? XmlAttr(*doc, doc->Root(), "locale") : nullptr;
    return name ? *name : std::string();
}

std::string LanguageFileTitle(const std::string& path)
{
    std::string name = os::FileNameOf(path);
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "a.b.lng" gives "a.b".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string LanguageFileFor(const std::string& stored, const std::string& dataDir)
{
    // Without this test an empty setting would turn into the path of the Language folder itself.
    if (stored.empty())
        return stored;
    // A bare name is not tested for existence, since that would find a file of that name in the
    // working directory.
    if (os::LastSeparator(stored) != std::string::npos && Exists(stored))
        return stored;
    // Rescues a full path from a moved installation: /old/rus.lng becomes Language/rus.lng under
    // `dataDir`. Whether that file exists is left for the read to find out.
    return dataDir + "Language/" + os::FileNameOf(stored);
}

std::string DefaultLanguageFile(const std::string& localeName)
{
    const std::string name = Lower(localeName);
    const std::string language = name.substr(0, name.find_first_of("_-"));
    if (language == "zh") {
        const std::string rest = name.substr(language.size());
        // A named script outranks the region: zh-Hans-HK is simplified although it contains "hk",
        // while zh_HK is traditional. Plain "zh" is simplified.
        const bool traditional = rest.find("hant") != std::string::npos ||
                                 (rest.find("hans") == std::string::npos &&
                                  (rest.find("tw") != std::string::npos || rest.find("hk") != std::string::npos ||
                                   rest.find("mo") != std::string::npos));
        return traditional ? "cht.lng" : "chs.lng";
    }
    return language == "ru" ? "rus.lng" : "eng.lng";
}

std::string DataFolderFor(const std::string& programDir, const std::string& override)
{
    // An override is made absolute against the current working directory, so a later change of
    // directory does not move the data folder.
    std::filesystem::path dir = override.empty() ? os::PathFromUtf8(programDir + "/../share/vidorra")
                                                 : std::filesystem::absolute(os::PathFromUtf8(override));
    // Resolves ".." in the text alone, without looking at the disk: /opt/v/bin/../share/vidorra
    // becomes /opt/v/share/vidorra.
    std::string text = os::Utf8FromPath(dir.lexically_normal());
    while (text.size() > 1 && os::IsPathSeparator(text.back()))
        text.pop_back();
    return text + "/";
}

std::string DataFolder()
{
    const std::string program = os::ProgramPath();
    const size_t cut = os::LastSeparator(program);
    // A program path without a separator names no folder, so the working directory stands in for
    // it.
    const std::string dir = cut == std::string::npos ? std::filesystem::current_path().string() : program.substr(0, cut);
    return DataFolderFor(dir, os::EnvironmentText("VIDORRA_DATA_DIR"));
}

std::optional<std::string> StoredLanguageFile()
{
#ifdef _WIN32
    return std::nullopt;
#else
    std::string config = os::EnvironmentText("XDG_CONFIG_HOME");
    if (config.empty()) {
        const std::string home = os::EnvironmentText("HOME");
        if (home.empty())
            return std::nullopt;
        config = home + "/.config";
    }
    std::string text;
    if (!ReadWholeFile(config + "/Tavrel/Vidorra.conf", &text))
        return std::nullopt;
    bool general = true;   // keys before any section belong to [General]
    // Set by a line with "=" in any section, so settings that lack LangFile can be told from an
    // empty store.
    bool anyKey = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        // For a last line without a newline this goes one past the size, which ends the loop.
        at = end + 1;
        if (!line.empty() && line[0] == '[') {
            general = Lower(line).rfind("[general]", 0) == 0;
            continue;
        }
        anyKey = anyKey || line.find('=') != std::string::npos;
        // The match is exact and starts at the first column; 9 is the length of "LangFile=". The
        // first such line in [General] wins.
        if (general && line.rfind("LangFile=", 0) == 0)
            return IniValue(line.substr(9));
    }
    // A store without LangFile names no file; an empty one is no store.
    return anyKey ? std::optional<std::string>(std::string()) : std::nullopt;
#endif
}

bool ReadUserLanguageFile()
{
    const std::string dataDir = DataFolder();
    const std::optional<std::string> stored = StoredLanguageFile();
    // Tests whether settings exist, not whether the name is empty. An empty name gives an empty
    // path, so the read returns false and the built-in texts stay: false here need not mean an
    // error.
    const std::string path = stored ? LanguageFileFor(*stored, dataDir)
                                    : dataDir + "Language/" + DefaultLanguageFile(os::UserLocaleName());
    return ReadLanguageFile(path);
}
