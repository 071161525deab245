// What a picture shows as evidence: when it was recorded (the recorder's local clock and its
// offset from UTC), where and how fast the vehicle went (a valid GPS fix of that second), and
// which camera of which vehicle took it. The texts here are shared by snapshot tags, the
// burned-in band and the mosaic's labels, so every output says the same.
#pragma once

#include "GpsTrack.h"

#include <cstdint>
#include <string>

struct PictureFacts {
    bool hasTime = true;       // false when the recording's start is unknown: no time is claimed
    int64_t localSecond = 0;   // the recorder's local clock, as the catalogue keeps instants
    int offsetMinutes = 0;     // local clock minus UTC
    bool hasFix = false;       // `fix` is a valid fix of the picture's second
    TrackPoint fix;
    std::string vehicle;       // as stored (any bytes)
    int channel = 1;           // camera number (row + 1); 0: every camera (the mosaic's band)
};

// Minutes the local clock is ahead of UTC: from a fix's UTC time when it has one (to the
// quarter hour, within ±14 h), else the offset of the local standard time the catalogue reads
// recording names in.
int UtcOffsetMinutes(int64_t localSecond, const TrackPoint* fix);

// Whether a fix (kept as the last one seen, not knowing when it was read) is the fix of the
// picture's second: its UTC time, moved by the local clock's offset, is that second (±1 s).
// A fix without a time cannot show it and is not taken.
bool FixOfSecond(int64_t localSecond, const TrackPoint& fix);

// Facts of a picture recorded at `localSecond`; `fix` (may be null) must already be known to be
// a valid fix of that second.
PictureFacts MakePictureFacts(int64_t localSecond, const TrackPoint* fix, const std::string& vehicle, int channel);

// "2026-12-14 09:00:05"
std::string FactsTimeText(int64_t localSecond);
// "+08:00", "-03:30"
std::string FactsOffsetText(int offsetMinutes);
// "CH 1 · VIDORRA-01" ("CH 1" without a name; the name alone for channel 0); the name as valid
// UTF-8 without control characters.
std::string FactsChannelText(const PictureFacts& facts);
// "36.0 km/h" (empty without a fix or speed)
std::string FactsSpeedText(const PictureFacts& facts);
// "22.540000 N  114.050000 E" (empty without a fix)
std::string FactsPositionText(const PictureFacts& facts);
// The burned-in band: the time and speed on the first line, the position and the camera on the
// second; without a fix the time and the camera.
std::string FactsBandText(const PictureFacts& facts);

// "Vidorra <version>"
std::string SoftwareText();
