// The day's GPS on the timeline: speed samples for the speed graph and the route for the map,
// both taken from the day's track as the GPS track code reads it (the same reading as the
// track export), placed on the day's axis by their recording's start and their time in it.
// Also the graph's maths: its scale, the stretches above a speed limit, the line per pixel.
#pragma once

#include "GpsTrack.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CTimelineView;

struct SpeedSample {
    double second = 0;     // seconds after the day's midnight
    double kmh = 0;
    int segment = 0;       // the recording it comes from (the track's segment)
};

struct RoutePoint {
    double second = 0;
    double latitude = 0;
    double longitude = 0;
    int segment = 0;
};

struct DayGps {
    std::vector<SpeedSample> speed;   // fixes that carry a speed, in time order per recording
    std::vector<RoutePoint> route;    // every fix
};

// The day's samples of a track read with CollectSourcesTrack / CollectDayTrack; `midnight` is
// the day's midnight instant (CTimelineDay::Midnight).
DayGps DayGpsOf(const GpsTrack& track, int64_t midnight);
// Reads the sources' fixes and makes the samples; `stop` ends it early (a day changed).
DayGps ReadDayGps(const std::vector<TrackSource>& sources, int64_t midnight, const std::atomic<bool>* stop = nullptr);

// Two fixes further apart than this are not joined by the line.
constexpr double kSpeedBreakSeconds = 5;

// The top of the graph's scale: a round value at or above the fastest sample (at least 20 km/h).
double SpeedScaleTop(double fastest);
double FastestOf(const std::vector<SpeedSample>& samples);
// The sample nearest to t within `within` seconds, -1 when none is.
int NearestSample(const std::vector<SpeedSample>& samples, double t, double within = 2);
// The route fix nearest to a position (degrees; plain squared distance, longitude scaled by the
// latitude's cosine), -1 for an empty route.
int NearestRoutePoint(const std::vector<RoutePoint>& route, double latitude, double longitude);

struct TimeRun {
    double start = 0, end = 0;
};
// The stretches where the speed is above the limit (a run ends at a break in the line).
std::vector<TimeRun> RunsAbove(const std::vector<SpeedSample>& samples, double limit);

// The line as drawn: per visible pixel column the highest speed in it, one polyline per
// unbroken run; points are (x pixels, km/h).
struct SpeedPoint {
    double x = 0, kmh = 0;
};
std::vector<std::vector<SpeedPoint>> SpeedLines(const std::vector<SpeedSample>& samples, const CTimelineView& view);
