// All channels of a day in one file: the channels' pictures over the range, tiled 1, 2×2 or 3×3
// as the player lays out that many channels, in step by their time stamps. A channel that has
// no picture at a moment (missing, not begun, or ended) is a black tile with its label; the
// sound is that of the first channel with sound; the band of facts is optional. The file is
// H.264 (CPictureEncoder) in MP4 or Matroska.
#pragma once

#include "ExportFormat.h"
#include "PackedDateTime.h"
#include "PictureAdjust.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class CDayVideo;

struct MosaicRequest {
    int startSecond = 0;       // seconds of day; pictures from startSecond up to endSecond
    int endSecond = 0;
    std::string path;
    ExportFormat format = ExportFormat::Mp4;
    bool overlay = false;
    // The fixes read ahead for the band (not owned); without them the band shows the latest fix read.
    const class CSecondFixes* fixes = nullptr;
    // A recording's own export: the startTime of the recording the range starts in (0: the
    // day's first recording covering startSecond).
    int64_t firstRecording = 0;
    // Each channel's picture adjustment (index 0: channel 1); missing or neutral: as recorded.
    std::vector<PictureAdjust> adjust;
};

// Writes the mosaic of `day` (its readers open). `progress` gets the second of day reached.
// False with `error` set when the file could not be made whole (no pictures in the range, an
// encoder or write failure): then no file is left. A stop finishes the file with what it holds.
bool ExportMosaic(CDayVideo& day, const MosaicRequest& request, const std::atomic<bool>& stop,
                  const std::function<void(int second)>& progress, std::string* error);

// "%d%02d%02d_%02d%02d%02d_ALL.MP4" (or .MKV): the day's date and the start time.
std::string MosaicFileName(PackedDate date, int startSecond, ExportFormat format);

// Tiles across (and down) for this many channels: 1, 2 or 3.
int MosaicColumns(int channels);
