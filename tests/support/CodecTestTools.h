// Test helpers: whole files, splitting Annex B streams into access units, ffmpeg's frame md5s,
// and libavcodec's own audio codecs as the reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace codectest {

std::vector<uint8_t> ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Splits an Annex B H.264 or HEVC stream into access units with libavcodec's parser.
std::vector<std::vector<uint8_t>> SplitAccessUnits(const std::vector<uint8_t>& stream, bool hevc);
// `ffmpeg -f h264|hevc -i path -f framemd5`: the md5 of each decoded picture, in order.
std::vector<std::string> FfmpegFrameMd5(const std::string& path, bool hevc);
// md5 of tightly packed Y, U, V planes (what framemd5 hashes for 4:2:0).
std::string PlanesMd5(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                      int strideY, int strideUV);

// Encodes samples with a libavcodec audio encoder (by name) into one payload.
std::vector<uint8_t> EncodeAudio(const char* encoder, const std::vector<int16_t>& samples, int bitRate);
// Decodes payloads with a libavcodec audio decoder (by name), one packet each, state kept
// from packet to packet.
std::vector<int16_t> DecodeAudio(const char* decoder, const std::vector<std::vector<uint8_t>>& packets,
                                 int bitsPerCodedSample);

// A sound with some life in it: two tones and a sweep, 8000 Hz.
std::vector<int16_t> TestSound(int samples);

} // namespace codectest
