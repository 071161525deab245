// Language texts: every visible text is looked up by form and key in the language file the
// settings name (LangFile), with a built-in English default when the file, its FORM_DATA
// element, the form or the key is missing.
//
// The language file is read once at start-up; lookups run on the user-interface thread only.
// Texts are returned as QString (the file holds UTF-8). This is the windows' face of
// LangLookup.h, which holds the data.
#pragma once

#include "LangKeys.h"
#include "LangLookup.h"

#include <QLocale>
#include <QString>

// Reads the settings' LangFile (see AppSettings.h) and keeps its texts for the rest of the run.
// A missing or unreadable file leaves every lookup on its default. Call after LoadSettings().
void LoadLanguageFile();
// Reads `path` in place of the texts held so far (tests and vidorra-cli). False when the file
// cannot be read; a file that reads but parses only in part still serves what it holds.
bool LoadLanguageFile(const QString& path);

// The text of `key` under `form`, or `defaultText` when there is none. An element without
// character data gives an empty text (it replaces the default).
QString GetLangText(const char* form, const char* key, const QString& defaultText);
// The same for a key of the table in LangKeys.h, with its built-in default.
QString GetLangText(const LangKey& key);

// The locale the language file names for dates, times and numbers (its root element's "locale"
// attribute, "ru_RU"); the system's when the file names none or none was read.
QLocale LanguageLocale();
// Makes LanguageLocale() the default of every widget made afterwards (date and time pickers,
// calendars, the file picker's dates). Call after LoadLanguageFile(), before any window.
void ApplyLanguageLocale();

// The file a LangFile setting names: a bare file name ("rus.lng", as the settings store it) is
// looked for in the program's Language folder; a full path (stored by older versions) is taken
// as it is while it exists, else its file name is looked for there too.
QString LanguageFilePath(const QString& stored);

// The file-name part of LangFile without its last extension ("eng" for .../Language/eng.lng);
// a name without "." or with only a leading one is returned whole.
QString GetLangFileTitle();
// The same rule applied to any path.
QString LangFileTitle(const QString& path);
