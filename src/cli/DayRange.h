// The day and time-of-day arguments of the commands that work on a folder's day.
#pragma once

#include "PackedDateTime.h"

#include <string>

// "YYYY-MM-DD"; false for anything else or a month or day out of range.
bool ParseDay(const std::string& text, PackedDate* date);
// "HH:MM:SS" as seconds of the day; false for anything else or a field out of range.
bool ParseSecondOfDay(const std::string& text, int* seconds);
// "HH:MM" or "HH:MM:SS" as seconds of the day; false for anything else or a field out of range.
bool ParseClock(const std::string& text, int* seconds);
