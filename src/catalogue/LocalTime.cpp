/*
 * Converts between instants and local calendar fields counted in the zone's standard time.
 * StandardTimeFrom relies on mktime with daylight saving switched off, and StandardFieldsOf takes
 * the wall clock fields and removes the summer shift. The two day-count functions are plain
 * calendar arithmetic, needed there because removing the shift can move the date across midnight.
 */
#include "LocalTime.h"

#include <ctime>

namespace {
// Both variants fill the caller's own tm instead of the shared buffer of localtime, so threads do
// not overwrite each other's result.
bool LocalTm(int64_t t, std::tm* out)
{
    const std::time_t tt = static_cast<std::time_t>(t);
#ifdef _WIN32
    return localtime_s(out, &tt) == 0;
#else
    return localtime_r(&tt, out) != nullptr;
#endif
}

LocalFields FieldsOf(const std::tm& tm)
{
    return LocalFields{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
} // namespace

int64_t DaysFromCivil(int year, int month, int day)
{
    // Years are counted from March, which puts the leap day last. For 1970-01-01, y is 1969, era
    // 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    const int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are moved down first: y = -1 gives era -1
    // and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections keep a leap year's last day in its year: doe 1460 gives 1459 / 365 = 3,
    // where a plain division would give 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
    *month = m;
    *day = d;
}

bool StandardTimeFrom(const LocalFields& f, int64_t* t)
{
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_isdst = 0;
    const std::time_t r = std::mktime(&tm);
    if (r == std::time_t(-1)) {
        // -1 is also the valid instant 1969-12-31 23:59:59 UTC; only that exact field set may give it.
        std::tm back{};
        if (!LocalTm(-1, &back) || back.tm_year != tm.tm_year || back.tm_mon != tm.tm_mon ||
            back.tm_mday != tm.tm_mday || back.tm_hour != tm.tm_hour || back.tm_min != tm.tm_min ||
            back.tm_sec != tm.tm_sec)
            return false;
    }
    *t = int64_t(r);
    return true;
}

LocalFields StandardFieldsOf(int64_t t)
{
    std::tm tm{};
    if (!LocalTm(t, &tm))
        return LocalFields{};
    if (tm.tm_isdst <= 0)
        return FieldsOf(tm);
    // Daylight saving in force: the shift is what reading the wall fields as standard time adds.
    std::tm asStandard = tm;
    asStandard.tm_isdst = 0;
    const std::time_t shifted = std::mktime(&asStandard);
    // With a one-hour summer shift, a wall time of 14:00 read as standard time lies 3600 s after
    // t, so the fields become 13:00.
    const int64_t shift = (shifted == std::time_t(-1)) ? 0 : int64_t(shifted) - t;
    int64_t wall = DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 +
                   tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec - shift;
    // Rounds down for times before 1970: wall = -1 gives day -1 and 86399 seconds, which is
    // 23:59:59 of the day before.
    int64_t days = wall >= 0 ? wall / 86400 : -((-wall + 86399) / 86400);
    const int64_t secs = wall - days * 86400;
    LocalFields f;
    CivilFromDays(days, &f.year, &f.month, &f.day);
    f.hour = int(secs / 3600);
    f.minute = int(secs / 60 % 60);
    f.second = int(secs % 60);
    return f;
}
