// The language files the Option dialog offers: every "*.lng" file of a folder.
#pragma once

#include <QString>

#include <vector>

struct LanguageItem {
    QString name;   // the file name without ".lng", as listed
    QString path;   // folder + file name
};

// The folder's files whose names end in ".lng" (any case), by name; empty when the folder is
// missing. Folders are skipped.
std::vector<LanguageItem> ListLanguageFiles(const QString& folder);
// The item to select: the first whose name begins with `title` (any case), else 0; -1 when
// there are no items.
int PickLanguage(const std::vector<LanguageItem>& items, const QString& title);
