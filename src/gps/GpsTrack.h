// The vehicle's track: every GPS fix of a recording, or of a day's recordings over a range of
// the day, in time order, as WGS-84 degrees (as the receiver gave them, no map offset). Void
// fixes and fixes without a readable position are left out. The collection opens readers of
// its own, so a recording that is playing is not disturbed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDayVideo;
class CDiskVideo;
struct GpsSnapshot;

struct TrackPoint {
    double latitude = 0;    // degrees, south negative
    double longitude = 0;   // degrees, west negative, within [-180, 180)
    // The fix's own date and time (GPS receivers give UTC); false when the fields are no date.
    bool hasTime = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool hasSpeed = false;
    double speed = 0;       // km/h, as recorded
    bool hasHeading = false;
    double heading = 0;     // degrees clockwise from north, as recorded
    int segment = 0;        // which recording of the track the fix comes from (0, 1, ...)
    int64_t recordingMs = 0;  // where in its recording: ms after the recording's first picture
    int64_t recordingStart = 0;  // its recording's startTime (day tracks; 0 for a single file)
};

struct GpsTrack {
    std::string name;        // vehicle name of the first recording (as stored; may be any bytes)
    int segments = 0;        // recordings that contributed (a segment may hold no point)
    std::vector<TrackPoint> points;
};

// The point of one GPS unit's payload: `raw` for the recorder's 53-byte form (the oldest readers
// pass it on unconverted), else the 40-byte record. False for a void fix or an unusable position.
bool TrackPointOf(const uint8_t* payload, size_t length, bool raw, TrackPoint* out);

// The point of a fix as the playback group keeps it (GpsSnapshot); false as above.
bool TrackPointOfSnapshot(const GpsSnapshot& snapshot, TrackPoint* out);

// The point of a GPS unit whose reader is not known: a payload of exactly 40 bytes is taken
// for the converted record, anything else for the recorder's raw form.
bool TrackPointOfUnit(const uint8_t* payload, size_t length, TrackPoint* out);

// Whether a reader class (its factory name, "V502") converts GPS payloads to the 40-byte record.
bool ReaderConvertsGps(const char* className);

// Appends every fix of one recording file (read through its first channel) as a new segment.
// False, with `error` set, when no reader opens the file; a damaged tail ends the file's fixes.
bool CollectFileTrack(const std::string& path, GpsTrack* track, std::string* error);

// Where the fixes of one recording of a day are read: its first file and its place in the day.
struct TrackSource {
    std::string path;
    int64_t startTime = 0;
    int startSecondOfDay = 0;
};
// The sources of the day's recordings in start order. Plain values: a worker thread may read
// them while the window replaces the day.
// `skip`, when given, leaves out the recordings it answers true for.
std::vector<TrackSource> DayTrackSources(const CDayVideo& day,
                                         const std::function<bool(const CDiskVideo*)>& skip = {});
// CollectDayTrack over sources taken beforehand. `stop`, when given, ends the reading early
// (the track then holds what was read so far).
void CollectSourcesTrack(const std::vector<TrackSource>& sources, int fromSecond, int toSecond, GpsTrack* track,
                         const std::atomic<bool>* stop = nullptr);

// Appends the fixes of the day's recordings whose place in the day (recording start + offset)
// lies within [fromSecond, toSecond] (seconds of day, both ends included), one segment per
// recording that opens, recordings in start order. Recordings that do not open are passed over.
void CollectDayTrack(const CDayVideo& day, int fromSecond, int toSecond, GpsTrack* track);
