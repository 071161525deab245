// Recognising recording files by their names, and the date and time filter of a search.
#pragma once

#include "PackedDateTime.h"
#include "SearchParams.h"

#include <optional>
#include <string>

struct RecognisedName {
    std::u16string dateText;   // "YYYYMMDD" as read from the name
    std::u16string timeText;   // "HHMMSS" as read from the name
    bool isChannelSet = false;
    bool canBeAlarm = true;
};

// The name with extension; null when it is not a recording name or its date is out of range.
std::optional<RecognisedName> RecogniseName(const std::string& fileName);

// True when the found name passes the filter of `params` (always when allTime).
bool PassesFilter(const RecognisedName& found, const SearchParams& params);

// The packed date and time of the name's date and time texts.
PackedDate NameDate(const RecognisedName& found);
PackedTime NameTime(const RecognisedName& found);
