// The language files the Option dialog offers: every "*.lng" file of a folder.
#pragma once

#include <QString>

#include <vector>

struct LanguageItem {
    QString name;   // as listed: the language's own name from the file, else `title`
    QString title;  // the file name without ".lng"
    QString path;   // folder + file name
};

// The folder's files whose names end in ".lng" (any case), by file name; empty when the folder
// is missing. Folders are skipped.
std::vector<LanguageItem> ListLanguageFiles(const QString& folder);
// The name a language file gives itself (the root element's "name" attribute, "Русский"), or
// an empty text when the file cannot be read or gives none.
QString LanguageOwnName(const QString& path);
// The item to select: the first whose file title begins with `title` (any case), else 0; -1
// when there are no items.
int PickLanguage(const std::vector<LanguageItem>& items, const QString& title);
