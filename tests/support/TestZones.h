// Time zones the catalogue and timeline tests run under: UTC, and a zone with daylight saving,
// each given through TZ as the C library reads it, so that no zone database is needed: a POSIX
// rule, or on Windows the C runtime's "name, hours west, summer name" form (its summer time
// follows fixed rules of its own, not the POSIX rule's dates).
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

inline const char* const kZoneUtc = "UTC0";
#ifdef _WIN32
inline const char* const kZoneBerlin = "CET-1CEST";

inline void UseZone(const char* tz)
{
    _putenv_s("TZ", tz);
    _tzset();
}
#else
inline const char* const kZoneBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

inline void UseZone(const char* tz)
{
    setenv("TZ", tz, 1);
    tzset();
}
#endif

// Offset of local standard time east of UTC, in seconds, for the two zones above.
inline long StandardOffset(const std::string& tz) { return tz == kZoneUtc ? 0 : 3600; }

// Seconds since 1970 of a UTC civil time (test-side arithmetic, independent of the C library).
inline long long UtcSeconds(int y, int mo, int d, int h, int mi, int s)
{
    y -= mo <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return (era * 146097 + doe - 719468) * 86400 + h * 3600 + mi * 60 + s;
}
