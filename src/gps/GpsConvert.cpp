/*
 * Turns a GPS snapshot into a position in the coordinate system of the chosen map. MapPositionOf
 * drives the chain: fix check, degrees and minutes to decimal degrees, hemisphere signs, then up
 * to two shifts. The GCJ-02 result is the input of the BD-09 step, so their order is fixed.
 */
#include "GpsConvert.h"

#include "GpsSnapshot.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kAxis = 6378245.0;                      // Krasovsky 1940 semi-major axis
constexpr double kEe = 0.00669342162296594323;           // its first eccentricity squared
constexpr double kAxisTimesOneMinusEe = 6335552.717000426;
constexpr double kBaiduK = kPi * 3000.0 / 180.0;

double OffsetLatitude(double x, double y)
{
    double d = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
    d += (20.0 * std::sin(6.0 * kPi * x) + 20.0 * std::sin(2.0 * kPi * x)) * 2.0 / 3.0;
    d += (20.0 * std::sin(kPi * y) + 40.0 * std::sin(kPi * y / 3.0)) * 2.0 / 3.0;
    d += (160.0 * std::sin(kPi * y / 12.0) + 320.0 * std::sin(kPi * y / 30.0)) * 2.0 / 3.0;
    return d;
}

double OffsetLongitude(double x, double y)
{
    double d = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
    d += (20.0 * std::sin(6.0 * kPi * x) + 20.0 * std::sin(2.0 * kPi * x)) * 2.0 / 3.0;
    d += (20.0 * std::sin(kPi * x) + 40.0 * std::sin(kPi * x / 3.0)) * 2.0 / 3.0;
    d += (150.0 * std::sin(kPi * x / 12.0) + 300.0 * std::sin(kPi * x / 30.0)) * 2.0 / 3.0;
    return d;
}
} // namespace

// The value is degrees times 100 plus minutes: 11630.0 gives 116 + 30 / 60 = 116.5. Truncation
// toward zero keeps negative input right: -3015.0 gives -30.25.
double DegreesFromDegMin(double value)
{
    const double whole = std::trunc(value / 100.0);
    return whole + (value - 100.0 * whole) / 60.0;
}

// Zero and 'V' mean no fix; every other status counts as one.
bool GpsHasFix(uint8_t status)
{
    return status != 0 && status != 'V';
}

// Accepts the number 1 or the letter; other values count as north.
bool IsSouth(uint8_t northSouth)
{
    return northSouth == 1 || northSouth == 'S';
}

bool IsWest(uint8_t eastWest)
{
    return eastWest == 1 || eastWest == 'W';
}

bool InChinaBox(const MapPosition& p)
{
    return p.longitude >= 72.004 && p.longitude <= 137.8347 && p.latitude >= 0.8293 && p.latitude <= 55.8271;
}

// Positions outside the box come back unchanged.
MapPosition Wgs84ToGcj02(const MapPosition& p)
{
    if (!InChinaBox(p))
        return p;
    const double x = p.longitude - 105.0;
    const double y = p.latitude - 35.0;
    const double dLat = OffsetLatitude(x, y);
    const double dLon = OffsetLongitude(x, y);
    const double r = p.latitude / 180.0 * kPi;
    const double m = 1.0 - kEe * std::sin(r) * std::sin(r);
    const double s = std::sqrt(m);
    MapPosition out;
    // The offsets are in metres; dividing by the local radius of curvature turns them into
    // degrees.
    out.latitude = p.latitude + dLat * 180.0 / (kAxisTimesOneMinusEe / (m * s) * kPi);
    out.longitude = p.longitude + dLon * 180.0 / (kAxis / s * std::cos(r) * kPi);
    return out;
}

MapPosition Gcj02ToBd09(const MapPosition& p)
{
    const double x = p.longitude;
    const double y = p.latitude;
    const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * kBaiduK);
    const double t = std::atan2(y, x) + 0.000003 * std::cos(x * kBaiduK);
    return {z * std::cos(t) + 0.0065, z * std::sin(t) + 0.006};
}

// Returns false without touching out when there is no fix.
bool MapPositionOf(const GpsSnapshot& gps, int mapKind, MapPosition* out)
{
    if (!GpsHasFix(gps.status))
        return false;
    MapPosition p{DegreesFromDegMin(gps.longitude), DegreesFromDegMin(gps.latitude)};
    // Signs come before the shifts because the box test needs them: 100 degrees west would
    // otherwise pass as 100 east.
    if (IsSouth(gps.northSouth))
        p.latitude = -p.latitude;
    if (IsWest(gps.eastWest))
        p.longitude = -p.longitude;
    if (mapKind != kMapOsm)
        p = Wgs84ToGcj02(p);
    // OSM keeps WGS-84, Google stops at GCJ-02, and other kinds go on to BD-09.
    if (mapKind != kMapOsm && mapKind != kMapGoogle)
        p = Gcj02ToBd09(p);
    *out = p;
    return true;
}
