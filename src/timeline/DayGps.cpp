/*
 * Prepares a day's GPS track for drawing and for clicks. DayGpsOf splits the track into route
 * points and speed samples, both timed in seconds from midnight. The other functions work on those
 * lists: picking the graph's scale, finding the entry nearest to a time or place, marking
 * stretches above a limit, and reducing the speeds to lines for the current view. Joined decides
 * for both the stretches and the lines whether two samples belong together.
 */
#include "DayGps.h"

#include "TimelineView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

DayGps DayGpsOf(const GpsTrack& track, int64_t midnight)
{
    DayGps g;
    g.route.reserve(track.points.size());
    g.speed.reserve(track.points.size());
    for (const TrackPoint& p : track.points) {
        // A recording that starts 3600 s after midnight puts its point at 2500 ms on second
        // 3602.5.
        const double second = double(p.recordingStart - midnight) + double(p.recordingMs) / 1000.0;
        g.route.push_back(RoutePoint{second, p.latitude, p.longitude, p.segment});
        // Points without a speed still belong to the route, so an index into one list does not fit
        // the other.
        if (p.hasSpeed)
            g.speed.push_back(SpeedSample{second, p.speed, p.segment});
    }
    return g;
}

DayGps ReadDayGps(const std::vector<TrackSource>& sources, int64_t midnight, const std::atomic<bool>* stop)
{
    GpsTrack track;
    CollectSourcesTrack(sources, 0, 2 * 86400, &track, stop);
    return DayGpsOf(track, midnight);
}

// Takes the first step that is not below the speed: 87 gives 100. Above 1000 it rounds up to a
// multiple of 500, so 1200 gives 1500. A speed of 0 gives 20, so the scale never has zero height.
double SpeedScaleTop(double fastest)
{
    static const double kTops[] = {20, 40, 60, 80, 100, 120, 160, 200, 250, 300, 400, 500, 1000};
    for (double top : kTops)
        if (fastest <= top)
            return top;
    return std::ceil(fastest / 500) * 500;
}

// Starts from 0, which is also the answer for an empty list; non-finite speeds are passed over.
double FastestOf(const std::vector<SpeedSample>& samples)
{
    double fastest = 0;
    for (const SpeedSample& s : samples)
        if (std::isfinite(s.kmh))
            fastest = std::max(fastest, s.kmh);
    return fastest;
}

int NearestSample(const std::vector<SpeedSample>& samples, double t, double within)
{
    int best = -1;
    double bestDistance = within;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double d = std::fabs(samples[i].second - t);
        // Inclusive, so a sample exactly `within` away still counts, and of two equally near the
        // later in the list wins. With none in reach the result is -1.
        if (d <= bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

int NearestRoutePoint(const std::vector<RoutePoint>& route, double latitude, double longitude)
{
    // A degree of longitude shrinks with the cosine of the latitude; at 60 degrees it counts half
    // as much as a degree of latitude. Without this, east-west distances would weigh too much.
    const double scale = std::cos(latitude * std::numbers::pi / 180.0);
    int best = -1;
    double bestDistance = 0;
    for (size_t i = 0; i < route.size(); ++i) {
        double dx = route[i].longitude - longitude;
        // Goes the short way round the date line: 179.9 and -179.9 are 0.2 degrees apart, not
        // 359.8. The lost sign does not matter, as dx is squared.
        dx = std::fabs(dx) > 180 ? 360 - std::fabs(dx) : dx;
        const double dy = route[i].latitude - latitude;
        const double d = dx * dx * scale * scale + dy * dy;
        // The first point is taken whatever its distance, so -1 comes back only for an empty
        // route.
        if (best < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

namespace {
// Samples of different segments, too far apart in time or running backwards are not joined.
bool Joined(const SpeedSample& a, const SpeedSample& b)
{
    return a.segment == b.segment && b.second - a.second <= kSpeedBreakSeconds && b.second >= a.second;
}
} // namespace

std::vector<TimeRun> RunsAbove(const std::vector<SpeedSample>& samples, double limit)
{
    // A run is a chain of joined samples above the limit; each sample stands for its second.
    std::vector<TimeRun> runs;
    for (size_t i = 0; i < samples.size(); ++i) {
        const SpeedSample& s = samples[i];
        // Written as a negated test so that a NaN speed is skipped too. A speed equal to the limit
        // is not above it.
        if (!(s.kmh > limit))
            continue;
        const bool continues = i > 0 && samples[i - 1].kmh > limit && Joined(samples[i - 1], s) && !runs.empty();
        // With a limit of 55, joined samples of 60 and 62 at seconds 10 and 11 give one run from
        // 10 to 12.
        if (continues)
            runs.back().end = s.second + 1;
        else
            runs.push_back(TimeRun{s.second, s.second + 1});
    }
    return runs;
}

std::vector<std::vector<SpeedPoint>> SpeedLines(const std::vector<SpeedSample>& samples, const CTimelineView& view)
{
    std::vector<std::vector<SpeedPoint>> lines;
    // The margin takes in samples just outside the view, so a line crossing an edge is drawn up to
    // it instead of stopping short.
    const double from = view.Start() - kSpeedBreakSeconds, to = view.End() + kSpeedBreakSeconds;
    std::vector<SpeedPoint>* line = nullptr;
    long lastColumn = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const SpeedSample& s = samples[i];
        if (s.second < from || s.second > to || !std::isfinite(s.kmh))
            continue;
        const bool joined = line && i > 0 && Joined(samples[i - 1], s);
        if (!joined) {
            lines.emplace_back();
            // Fetched again after each emplace_back, since growing the vector may move the lines
            // and leave the old pointer dangling.
            line = &lines.back();
        }
        const double x = view.XOf(s.second);
        // floor rather than a plain cast, which would round -0.5 to 0 and merge points on both
        // sides of the left edge.
        const long column = long(std::floor(x));
        if (!line->empty() && column == lastColumn) {
            // One point per pixel column, keeping the peak: 40 at x 10.2 and 55 at x 10.7 become
            // 55 at 10.2. Brief maxima survive however far the view is zoomed out.
            line->back().kmh = std::max(line->back().kmh, s.kmh);
            continue;
        }
        line->push_back(SpeedPoint{x, s.kmh});
        lastColumn = column;
    }
    return lines;
}
