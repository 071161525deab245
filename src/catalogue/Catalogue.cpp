/*
 * Finds, fills, sorts and frees the days of a catalogue, a plain vector of pointers that
 * DeleteCatalogue has to release. Lookups scan the whole list, so files may be placed in any order
 * and the days sorted afterwards.
 */
#include "Catalogue.h"

#include "TextRules.h"

#include <algorithm>

CDayVideo* FindDay(const Catalogue& catalogue, PackedDate date)
{
    for (CDayVideo* d : catalogue)
        if (d->date == date)
            return d;
    return nullptr;
}

CDiskVideo* FindEntryByStart(const Catalogue& catalogue, PackedDate date, PackedTime time)
{
    for (CDayVideo* d : catalogue)
        for (CDiskVideo* e : d->entries)
            if (e->HasStartAt(date, time))
                return e;
    return nullptr;
}

void PlaceFile(Catalogue& catalogue, const std::string& title, const std::string& path, PackedDate date,
               PackedTime time, bool isChannelSet, bool canBeAlarm)
{
    CDiskVideo* entry = FindEntryByStart(catalogue, date, time);
    if (!entry) {
        // Check the title first so that a dropped file never leaves an empty day behind.
        if (!ParseTitle(title))
            return;
        CDayVideo* day = FindDay(catalogue, date);
        if (!day) {
            day = new CDayVideo(date);
            catalogue.push_back(day);
        }
        // The entry takes its start from the title; later files find it by comparing that start
        // with their own date and time.
        entry = new CDiskVideo(day, isChannelSet, canBeAlarm, title);
        day->AddEntry(entry);
    }
    // Channel files add up, kept in UTF-16 order however they were found, while a single file
    // replaces the path already stored.
    if (isChannelSet) {
        entry->channelFiles.push_back(path);
        std::sort(entry->channelFiles.begin(), entry->channelFiles.end(),
                  [](const std::string& a, const std::string& b) { return Utf16Less(a, b); });
    } else {
        entry->filePath = path;
    }
}

void SortDays(Catalogue& catalogue)
{
    // Zero-padded months and days make text order follow date order: "2024-09-30" comes before
    // "2024-10-01".
    std::stable_sort(catalogue.begin(), catalogue.end(), [](const CDayVideo* a, const CDayVideo* b) {
        return Utf16Less(a->DateText(), b->DateText());
    });
}

void DeleteCatalogue(Catalogue& catalogue)
{
    for (CDayVideo* d : catalogue)
        delete d;
    catalogue.clear();
}
