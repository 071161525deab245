// The language texts in plain C++: the language file read once, the look-ups on it, and the
// rules that find the file. vidorra-cli and quillon use these directly; the windows use
// LangTexts.h, which serves the same data as QString.
#pragma once

#include "LangKeys.h"

#include <optional>
#include <string>

class XmlDocument;

// Reads the language file at `path` (UTF-8) in place of the texts held so far. False when the
// file cannot be read; a file that reads but parses only in part still serves what it holds.
bool ReadLanguageFile(const std::string& path);
// The parsed language file, or null when none was read (diagnostics only).
const XmlDocument* LanguageDocument();

// The text of `key` under `form` (UTF-8), or nothing when the file has none. An element without
// character data gives an empty text; a text ends at its first NUL byte.
std::optional<std::string> FindLangText(const char* form, const char* key);
// The same with `defaultText` for a missing one.
std::string LangText(const char* form, const char* key, const std::string& defaultText);
std::string LangText(const LangKey& key);

// The locale the language file names (its root element's "locale" attribute, "ru_RU"), or
// empty when it names none or none was read.
std::string LanguageLocaleName();

// The file-name part of a path without its last extension ("eng" for .../Language/eng.lng); a
// name without "." or with only a leading one is returned whole.
std::string LanguageFileTitle(const std::string& path);
// The file a LangFile setting names: a bare file name ("rus.lng") is looked for in the
// Language folder of `dataDir` (which ends in a separator); a full path is taken as it is while
// it exists, else its file name is looked for there too. Empty stays empty.
std::string LanguageFileFor(const std::string& stored, const std::string& dataDir);
// The language file of a first start for a locale ("zh_TW", "zh-Hant", "ru_RU", "de"):
// Chinese in its traditional or simplified script, Russian, else English.
std::string DefaultLanguageFile(const std::string& localeName);

// The data folder (holding Language/ and Map/) for a program folder and an override (empty:
// none): the override made absolute, else share/vidorra beside the program's folder; with a
// trailing "/".
std::string DataFolderFor(const std::string& programDir, const std::string& override);
// The same for the running program and $VIDORRA_DATA_DIR.
std::string DataFolder();

// The LangFile the user's stored settings name (the settings file Vidorra's windows write on
// POSIX systems): nothing when no settings are stored, empty when they name no file. Windows
// keeps them in the registry, which only the windows' Qt form reads: there it is nothing.
std::optional<std::string> StoredLanguageFile();
// Reads the language file the user's settings name, or that of the user's language when no
// settings are stored (settings that name none keep the built-in texts): the plain form of what
// the windows do at start-up.
bool ReadUserLanguageFile();
