// The packed date (year in bits 0-15, month 16-23, day 24-31) and packed time (hour 0-7,
// minute 8-15, second 16-23) the catalogue keys its days and recordings by.
#pragma once

#include <cstdint>

using PackedDate = uint32_t;
using PackedTime = uint32_t;

constexpr PackedDate MakePackedDate(int year, int month, int day)
{
    return (uint32_t(year) & 0xFFFFu) | ((uint32_t(month) & 0xFFu) << 16) | ((uint32_t(day) & 0xFFu) << 24);
}
constexpr PackedTime MakePackedTime(int hour, int minute, int second)
{
    return (uint32_t(hour) & 0xFFu) | ((uint32_t(minute) & 0xFFu) << 8) | ((uint32_t(second) & 0xFFu) << 16);
}
constexpr int PackedYear(PackedDate d) { return int(d & 0xFFFFu); }
constexpr int PackedMonth(PackedDate d) { return int((d >> 16) & 0xFFu); }
constexpr int PackedDay(PackedDate d) { return int((d >> 24) & 0xFFu); }
constexpr int PackedHour(PackedTime t) { return int(t & 0xFFu); }
constexpr int PackedMinute(PackedTime t) { return int((t >> 8) & 0xFFu); }
constexpr int PackedSecond(PackedTime t) { return int((t >> 16) & 0xFFu); }
