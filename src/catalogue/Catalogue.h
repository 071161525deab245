// The catalogue: the days a search found, each with its recordings, and the operations the
// search and the main window use on it.
#pragma once

#include "DayVideo.h"
#include "DiskVideo.h"
#include "PackedDateTime.h"

#include <string>
#include <vector>

using Catalogue = std::vector<CDayVideo*>;

CDayVideo* FindDay(const Catalogue& catalogue, PackedDate date);
CDiskVideo* FindEntryByStart(const Catalogue& catalogue, PackedDate date, PackedTime time);
// Puts one found file into the catalogue: joins the recording that starts at (date, time) or
// makes a new one (and a new day when needed). A title that makes no recording is dropped.
void PlaceFile(Catalogue& catalogue, const std::string& title, const std::string& path, PackedDate date,
               PackedTime time, bool isChannelSet, bool canBeAlarm);

// Days by DateText ascending (the newest last), keeping the order of equal dates.
void SortDays(Catalogue& catalogue);
// Deletes every day (and so every recording and reader) and empties the catalogue.
void DeleteCatalogue(Catalogue& catalogue);
