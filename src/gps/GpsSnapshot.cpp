/*
 * Copies a GPS payload into a zeroed record and parses its two position texts into numbers, so a
 * short or null payload yields zeros.
 */
#include "GpsSnapshot.h"

#include <charconv>
#include <cstring>

namespace {
// A fixed-width decimal field: leading blanks skipped, the number read up to the first other character.
double ReadDecimal(const char* field, size_t width)
{
    size_t i = 0;
    while (i < width && (field[i] == ' ' || field[i] == '\t'))
        ++i;
    if (i < width && field[i] == '+')
        ++i;
    double value = 0;
    const auto r = std::from_chars(field + i, field + width, value, std::chars_format::general);
    // Text that is no number gives 0, the same as a real zero, so TrackPointOf checks the text
    // beforehand.
    return r.ec == std::errc() ? value : 0.0;
}
} // namespace

GpsSnapshot MakeGpsSnapshot(const uint8_t* payload, size_t length)
{
    GpsRecord rec{};
    if (payload && length)
        std::memcpy(&rec, payload, length < sizeof rec ? length : sizeof rec);
    GpsSnapshot s;
    s.status = rec.status;
    s.latitude = ReadDecimal(rec.latitude, sizeof rec.latitude);
    s.northSouth = rec.northSouth;
    s.longitude = ReadDecimal(rec.longitude, sizeof rec.longitude);
    s.eastWest = rec.eastWest;
    s.speed = rec.speed;
    s.direction = rec.direction;
    // Copied as one block, so the year stays two bytes, low byte first as TrackPointOfSnapshot
    // reads it.
    std::memcpy(s.dateTime, reinterpret_cast<const uint8_t*>(&rec) + 32, 8);
    return s;
}
