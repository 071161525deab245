// Test helpers for exported files: little-endian fields, and what ffprobe and ffmpeg make of a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exporttest {

// Seconds of the day at h:m:s.
constexpr int H(int h, int m = 0, int s = 0) { return h * 3600 + m * 60 + s; }

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t offset);
std::string Code(const std::vector<uint8_t>& bytes, size_t offset);

struct Probe {
    int streams = 0;
    std::string videoCodec;
    int videoFrames = -1;   // counted by decoding
    int width = 0, height = 0;
    std::string audioCodec;
    int audioRate = 0;
    int audioChannels = 0;
};
Probe ProbeFile(const std::string& path);

// What `ffmpeg -v error -i F -f null -` prints (empty when the file decodes cleanly).
std::string DecodeErrors(const std::string& path);
// "dts_time,flags" of the first video packet ffprobe reads after seeking to `seconds`.
std::string FirstVideoPacketAfterSeek(const std::string& path, double seconds);
// The audio stream as 8000 Hz mono 16-bit samples, decoded by ffmpeg.
std::vector<int16_t> DecodedAudio(const std::string& path);
// The first picture of the file, decoded by ffmpeg into YUV 4:2:0 planes (empty when none).
std::vector<uint8_t> FirstPicture(const std::string& path, int* width, int* height);
// Video packets in the file, counted by ffprobe without decoding.
int VideoPackets(const std::string& path);
// `ffprobe -show_entries ENTRIES -of csv=p=0` of the file, narrowed by `streams` (e.g.
// "-select_streams a:0"); VideoEntries reads the first video stream.
std::string ProbeEntries(const std::string& path, const std::string& entries, const std::string& streams = "");
std::string VideoEntries(const std::string& path, const std::string& entries);

} // namespace exporttest
