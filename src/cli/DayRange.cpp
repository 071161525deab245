/*
 * Turns day and clock arguments into numbers by matching a fixed length and a fixed pattern; the
 * output is written only once the text has passed, so a caller's value survives a failure.
 */
#include "DayRange.h"

#include <cstdio>

bool ParseDay(const std::string& text, PackedDate* date)
{
    int y, m, d;
    char tail;
    // The trailing %c would make the result 4 if text followed the third number.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    *date = MakePackedDate(y, m, d);
    return true;
}

bool ParseSecondOfDay(const std::string& text, int* seconds)
{
    int h, m, s;
    char tail;
    if (text.size() != 8 || std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail) != 3)
        return false;
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return false;
    *seconds = h * 3600 + m * 60 + s;
    return true;
}

bool ParseClock(const std::string& text, int* seconds)
{
    if (text.size() == 8)
        return ParseSecondOfDay(text, seconds);
    // "07:30" is parsed as "07:30:00" and gives 27000.
    return text.size() == 5 && ParseSecondOfDay(text + ":00", seconds);
}
