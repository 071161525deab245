// One day's recordings laid out on a time axis: the spans the recordings cover, the gaps between
// them and the alarm events, in seconds after the day's midnight. Times follow the catalogue's
// local standard time, so every day is 86400 seconds long, daylight saving or not, and a
// recording that runs past midnight simply ends after second 86400.
//
// Also where a click on the axis goes and the steps of the keyboard (previous/next recording,
// previous/next alarm). Plain C++: the widget draws it, the tests check it without a screen.
#pragma once

#include "PackedDateTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDayVideo;
class CDiskVideo;

// What the lists know about a recording beyond its files.
enum class SpanState { Normal, Damaged, Repaired };

struct TimelineSpan {
    double start = 0;        // seconds after midnight
    double end = 0;          // start + length; equal to start while the length is unknown
    int channels = 0;
    bool alarm = false;      // an alarm recording (its name or its alarm table says so)
    SpanState state = SpanState::Normal;
    CDiskVideo* recording = nullptr;
};

struct TimelineAlarm {
    double start = 0;        // seconds after midnight
    double end = 0;
    int span = 0;            // index into Spans()
    int typeCode = 0;        // the alarm type a per-channel set carries in its name (1..13); 0 unknown
};

struct TimelineGap {
    double start = 0;
    double end = 0;
};

// Where a position of the axis is played from.
struct TimelineTarget {
    int span = -1;           // -1: nothing recorded there or later
    int offset = 0;          // whole seconds into that recording
};

class CTimelineDay {
public:
    CTimelineDay() = default;
    // The day's recordings in start order; `stateOf` says which are damaged or repaired (none
    // when not given; a recording whose length is not known counts as damaged anyway).
    static CTimelineDay FromDay(const CDayVideo& day,
                                const std::function<SpanState(const CDiskVideo*)>& stateOf = {});

    bool Empty() const { return m_spans.empty(); }
    PackedDate Date() const { return m_date; }
    // The instant (seconds since 1970, local standard time) of the day's midnight.
    int64_t Midnight() const { return m_midnight; }
    const std::vector<TimelineSpan>& Spans() const { return m_spans; }
    const std::vector<TimelineAlarm>& Alarms() const { return m_alarms; }
    // The empty stretches between the first recording's start and the last one's end.
    std::vector<TimelineGap> Gaps() const;
    // The recorded span of the day: first start, last end (0, 0 when empty).
    double First() const;
    double Last() const;

    // The seconds after midnight of an instant.
    double SecondOf(int64_t instant) const { return double(instant - m_midnight); }

    // The recording covering t, else -1. Where recordings overlap the later start wins.
    int SpanAt(double t) const;
    int SpanOf(const CDiskVideo* recording) const;
    // A click at t: the recording covering it at that second, or the start of the next one.
    TimelineTarget TargetAt(double t) const;
    // Keyboard steps. -1 when there is none.
    int NextSpan(int span) const;
    int PrevSpan(int span) const;
    // The first alarm starting after t (by more than half a second), the last starting before
    // t (by more than `grace`, so that a second press while its start plays goes further back).
    int NextAlarm(double t) const;
    int PrevAlarm(double t, double grace = 1) const;

    // "HH:MM:SS" of seconds after midnight (the day after counts on: 24:00:05 is 00:00:05).
    static std::string ClockText(double t);

private:
    PackedDate m_date = 0;
    int64_t m_midnight = 0;
    std::vector<TimelineSpan> m_spans;
    std::vector<TimelineAlarm> m_alarms;
};
