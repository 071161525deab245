// What the benchmark programs share: the day they work on, and the recording they write to work on.
#pragma once

#include "CatalogueLoad.h"
#include "PackedDateTime.h"

#include <string>

// "YYYY-MM-DD" as a packed date; 0 for any other text.
PackedDate ParseBenchDay(const char* text);
// The folder searched as the window searches it (every day), with the recordings' details when
// asked.
OwnedCatalogue SearchBenchFolder(const std::string& folder, bool details);

// The day the benchmarks write: 2026-12-14, recorded from 09:00:00.
inline constexpr PackedDate kBenchDate = MakePackedDate(2026, 12, 14);
inline constexpr int kBenchStart = 9 * 3600;

struct BenchRecording {
    int seconds = 3600;
    int channels = 4;
    bool gps = false;        // a fix a second along a road
    int rawChannels = 0;     // the first N channels' units also as DIR/rawN.h264 (Annex B)
    bool rawSound = false;   // the sound also as DIR/sound.g726 (RFC 3551 packing, no frame heads)
};
// Writes DIR/H264_20261214_090000_N0_00.264: 704x576 at 25 fps, each channel a ten-second clip
// repeated (every repeat starts on a key frame), G.726-16 sound with channel 1. False, with a
// message on standard error, when it cannot.
bool WriteBenchRecording(const std::string& dir, const BenchRecording& wanted);
