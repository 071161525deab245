// From a recorder's GPS fix to the position a map page is given: degrees from the stored
// degrees-and-minutes, the hemispheres, and the offset coordinate systems of Chinese map services.
// Plain functions without Qt, so the numbers can be checked without a window.
#pragma once

#include <cstdint>

struct GpsSnapshot;

// Coordinate systems of the map pages; the values are the setting MapName.
enum MapKind : int {
    kMapBaidu = 0,   // BD-09 (GCJ-02 inside China, shifted once more)
    kMapGoogle = 1,  // GCJ-02 inside China, WGS-84 elsewhere
    kMapOsm = 2,     // WGS-84 as recorded
};

struct MapPosition {
    double longitude = 0;
    double latitude = 0;
};

// DDMM.MMMM (or DDDMM.MMMM) to degrees.
double DegreesFromDegMin(double value);

// A fix is usable when its status is set and not 'V' (void); recorders write 'A' or 1.
bool GpsHasFix(uint8_t status);
// Hemisphere bytes: the recorder writes 'S' / 'W' as characters, some write 1.
bool IsSouth(uint8_t northSouth);
bool IsWest(uint8_t eastWest);

// The box inside which Chinese map services use GCJ-02.
bool InChinaBox(const MapPosition& p);
// WGS-84 to GCJ-02; positions outside the box come back unchanged.
MapPosition Wgs84ToGcj02(const MapPosition& p);
// GCJ-02 to BD-09 (anywhere).
MapPosition Gcj02ToBd09(const MapPosition& p);

// The snapshot's position in the coordinates of the given map kind (any kind other than 1 and 2
// is the Baidu page). False, leaving `out` alone, when the snapshot holds no fix.
bool MapPositionOf(const GpsSnapshot& gps, int mapKind, MapPosition* out);
