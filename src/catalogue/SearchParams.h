// What the "Local Video" dialog hands to the search: the folder and an optional day and span.
#pragma once

#include <string>

// A date-time value. An invalid value reads -1 in every part, so a filter built from it
// matches nothing.
struct CxDateTime {
    int year = -1;
    int month = -1;
    int day = -1;
    int hour = -1;
    int minute = -1;
    int second = -1;

    static CxDateTime Make(int y, int mo, int d, int h, int mi, int s) { return CxDateTime{y, mo, d, h, mi, s}; }
};

struct SearchParams {
    std::string folder;        // root of the walk (UTF-8)
    bool allTime = true;       // true: no date and time filter
    CxDateTime filterDate;     // only year, month and day count
    CxDateTime filterStart;    // only hour and minute count
    CxDateTime filterEnd;      // only hour and minute count
};
