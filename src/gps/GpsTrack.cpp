/*
 * Turns the GPS units of recordings into track points. ReadFile walks a file's frames, hands each
 * GPS payload to TrackPointOf and appends the accepted points to the caller's track. The record
 * then passes through a GpsSnapshot, so points from files and points from a playback snapshot meet
 * the same position and date checks. A day takes two steps: a sorted list of plain sources is made
 * first, then the sources are read one after another, with seconds of the day turned into seconds
 * of the recording.
 */
#include "GpsTrack.h"

#include "CxFileReader.h"
#include "DayVideo.h"
#include "DiskVideo.h"
#include "GpsConvert.h"
#include "GpsSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {
// A position text must start with a digit: an empty or damaged field would otherwise read as 0
// and put the vehicle on the equator.
bool HoldsNumber(const char* field, size_t width)
{
    size_t i = 0;
    while (i < width && field[i] == ' ')
        ++i;
    return i < width && field[i] >= '0' && field[i] <= '9';
}

bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool ValidDateTime(const GpsRecord& r)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (r.year < 1 || r.year > 9999 || r.month < 1 || r.month > 12 || r.day < 1)
        return false;
    // The month was checked above, so the index stays within the table. February 2024 gives 28 + 1
    // = 29 days, February 2023 gives 28.
    const int days = kDays[r.month - 1] + (r.month == 2 && IsLeapYear(r.year) ? 1 : 0);
    return r.day <= days && r.hour < 24 && r.minute < 60 && r.second < 60;
}

// Reads the fixes of one file whose place in the day lies within [from, to] seconds after the
// recording's first picture (no limit when `to` is negative). Null `error`: failures are quiet.
bool ReadFile(const std::string& path, int64_t fromSecond, int64_t toSecond, GpsTrack* track, std::string* error,
              int64_t recordingStart = 0, const std::atomic<bool>* stop = nullptr)
{
    const char* className = nullptr;
    std::unique_ptr<CxFileReader> reader(CreateFileReader(0, path, 0, &className));
    if (!reader) {
        if (error)
            *error = "not a recording that opens: " + path;
        return false;
    }
    const bool raw = !ReaderConvertsGps(className);
    if (track->segments == 0)
        track->name = reader->GetVehicleName();
    // The number is taken as soon as the file opens, so a recording without a usable fix still
    // uses one up.
    const int segment = track->segments++;
    // Start a second early: the fix of a second follows that second's picture.
    if (fromSecond > 1)
        reader->SeekToSecond(int(std::min<int64_t>(fromSecond - 1, INT32_MAX)));

    // Marks where this file's points begin, so the sort below leaves earlier segments alone.
    const size_t first = track->points.size();
    const uint64_t start = reader->startTime;
    CxMemUnit* unit = nullptr;
    while (reader->StepFrame(0, &unit, 0)) {
        // Takes ownership of the unit at once, so it is freed on every way out of this pass, the
        // skips and breaks included.
        std::unique_ptr<CxMemUnit> held(unit);
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        if (!unit || unit->Head()->Kind() != kKindGps)
            continue;
        const uint64_t ts = unit->Head()->timestamp;
        // The timestamps are unsigned: a unit stamped before the start would wrap to a huge
        // offset, so it counts as 0.
        const int64_t ms = ts > start ? int64_t(std::min<uint64_t>(ts - start, INT64_MAX / 2)) : 0;
        // Whole seconds are compared, which keeps the last second complete: with a limit of 10, a
        // fix at 10999 ms is kept and one at 11000 ms ends the reading.
        if (toSecond >= 0 && ms / 1000 > toSecond)
            break;
        if (ms / 1000 < fromSecond)
            continue;
        TrackPoint p;
        if (!TrackPointOf(unit->Payload(), unit->Held(), raw, &p))
            continue;
        p.segment = segment;
        p.recordingMs = ms;
        p.recordingStart = recordingStart;
        track->points.push_back(p);
    }
    // Stable, so fixes with the same offset keep their order in the file.
    std::stable_sort(track->points.begin() + std::ptrdiff_t(first), track->points.end(),
                     [](const TrackPoint& a, const TrackPoint& b) { return a.recordingMs < b.recordingMs; });
    return true;
}
} // namespace

bool ReaderConvertsGps(const char* className)
{
    if (!className)
        return true;
    for (const char* old : {"V120", "V300", "V400", "V401"})
        if (std::strcmp(className, old) == 0)
            return false;
    return true;
}

bool TrackPointOf(const uint8_t* payload, size_t length, bool raw, TrackPoint* out)
{
    GpsRecord rec{};
    if (raw)
        rec = ConvertGps(payload, length);
    else if (payload)
        std::memcpy(&rec, payload, std::min(length, sizeof rec));
    if (!HoldsNumber(rec.latitude, sizeof rec.latitude) || !HoldsNumber(rec.longitude, sizeof rec.longitude))
        return false;
    return TrackPointOfSnapshot(MakeGpsSnapshot(reinterpret_cast<const uint8_t*>(&rec), sizeof rec), out);
}

bool TrackPointOfSnapshot(const GpsSnapshot& snap, TrackPoint* out)
{
    MapPosition pos;
    if (!MapPositionOf(snap, kMapOsm, &pos))
        return false;
    // The finite test is needed on its own: a NaN compares false with any limit and would pass the
    // range checks.
    if (!std::isfinite(pos.latitude) || !std::isfinite(pos.longitude) || std::fabs(pos.latitude) > 90 ||
        std::fabs(pos.longitude) > 180)
        return false;
    TrackPoint p;
    p.latitude = pos.latitude;
    p.longitude = pos.longitude == 180 ? -180 : pos.longitude;   // one meridian, one name
    GpsRecord rec{};
    // Low byte first: the bytes 0xE8 0x07 give 232 + 7 * 256 = 2024.
    rec.year = uint16_t(snap.dateTime[0] | snap.dateTime[1] << 8);
    rec.month = snap.dateTime[2];
    rec.day = snap.dateTime[3];
    rec.hour = snap.dateTime[4];
    rec.minute = snap.dateTime[5];
    rec.second = snap.dateTime[6];
    // A bad date does not reject the fix; the point keeps its position and its date fields stay 0.
    p.hasTime = ValidDateTime(rec);
    if (p.hasTime) {
        p.year = rec.year;
        p.month = rec.month;
        p.day = rec.day;
        p.hour = rec.hour;
        p.minute = rec.minute;
        p.second = rec.second;
    }
    p.hasSpeed = std::isfinite(snap.speed);
    p.speed = p.hasSpeed ? snap.speed : 0;
    p.hasHeading = std::isfinite(snap.direction);
    p.heading = p.hasHeading ? snap.direction : 0;
    *out = p;
    return true;
}

bool TrackPointOfUnit(const uint8_t* payload, size_t length, TrackPoint* out)
{
    return TrackPointOf(payload, length, length != sizeof(GpsRecord), out);
}

bool CollectFileTrack(const std::string& path, GpsTrack* track, std::string* error)
{
    return ReadFile(path, 0, -1, track, error);
}

std::vector<TrackSource> DayTrackSources(const CDayVideo& day, const std::function<bool(const CDiskVideo*)>& skip)
{
    std::vector<TrackSource> sources;
    for (const CDiskVideo* e : day.entries) {
        if (skip && skip(e))
            continue;
        // One file stands for the whole recording: the first channel's when the set lists any,
        // else the entry's own path.
        const std::string& path = e->isChannelSet ? (e->channelFiles.empty() ? e->filePath : e->channelFiles.front())
                                                  : e->filePath;
        if (!path.empty())
            sources.push_back(TrackSource{path, e->startTime, e->StartSecondOfDay()});
    }
    std::stable_sort(sources.begin(), sources.end(),
                     [](const TrackSource& a, const TrackSource& b) { return a.startTime < b.startTime; });
    return sources;
}

void CollectSourcesTrack(const std::vector<TrackSource>& sources, int fromSecond, int toSecond, GpsTrack* track,
                         const std::atomic<bool>* stop)
{
    for (const TrackSource& s : sources) {
        if (stop && stop->load(std::memory_order_relaxed))
            return;
        // Also keeps the limit passed below from going negative, which ReadFile would take as no
        // limit and read the whole recording.
        if (s.startSecondOfDay > toSecond)
            continue;
        // A recording starting at second 36000, asked for 36600 to 37200, is read from its second
        // 600 to 1200. A range that begins before the recording is read from second 0.
        ReadFile(s.path, std::max(0, fromSecond - s.startSecondOfDay), int64_t(toSecond) - s.startSecondOfDay, track,
                 nullptr, s.startTime, stop);
    }
}

void CollectDayTrack(const CDayVideo& day, int fromSecond, int toSecond, GpsTrack* track)
{
    CollectSourcesTrack(DayTrackSources(day), fromSecond, toSecond, track);
}
