// The group's copy of the last GPS fix seen, as the map reads it.
#pragma once

#include "FrameRecords.h"

#include <cstddef>
#include <cstdint>

struct GpsSnapshot {
    uint8_t status = 0;
    double latitude = 0;     // degrees x 100 + minutes, as recorded
    uint8_t northSouth = 0;
    double longitude = 0;
    uint8_t eastWest = 0;
    float speed = 0;
    float direction = 0;
    uint8_t dateTime[8] = {}; // year (2 bytes), month, day, hour, minute, second, spare
};

static_assert(offsetof(GpsSnapshot, latitude) == 8 && offsetof(GpsSnapshot, northSouth) == 16 &&
              offsetof(GpsSnapshot, longitude) == 24 && offsetof(GpsSnapshot, eastWest) == 32 &&
              offsetof(GpsSnapshot, speed) == 36 && offsetof(GpsSnapshot, direction) == 40 &&
              offsetof(GpsSnapshot, dateTime) == 44 && sizeof(GpsSnapshot) == 56);

// Fills a snapshot from the GpsRecord payload of a GPS unit (`length` bytes; missing bytes read as 0).
GpsSnapshot MakeGpsSnapshot(const uint8_t* payload, size_t length);
