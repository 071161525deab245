// Local time as the catalogue uses it. Recorders stamp their file names with the local clock;
// the catalogue turns those fields into an instant as local *standard* time (no daylight-saving
// shift) and every text, comparison and seek turns instants back the same way, so a name's
// time, the start shown in the lists and the seconds given to a seek always agree, in summer too.
#pragma once

#include <cstdint>

struct LocalFields {
    int year = 0;
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Seconds since 1970 of the fields read as local standard time; out-of-range fields are
// normalised as mktime does (2018-02-31 is 2018-03-03). False when the C library cannot convert.
bool StandardTimeFrom(const LocalFields& f, int64_t* t);

// The local standard-time fields of an instant: the inverse of StandardTimeFrom.
LocalFields StandardFieldsOf(int64_t t);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int* year, int* month, int* day);
