// Small recordings for the reader tests: records of each kind, a plain
// recording of a few seconds, whole-file reads and reader opening through the factory.
#pragma once

#include "CxFileReader.h"
#include "RecordingWriter.h"
#include "Scratch.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fx {

std::vector<uint8_t> Bytes(size_t n, uint8_t seed);
fixture::Record Video(uint8_t channel, bool key, uint64_t time, size_t size = 64);
fixture::Record Audio(uint8_t channel, uint64_t time, size_t size = 20);
fixture::Record Other(uint8_t kind, uint8_t channel, uint64_t time, size_t size = 16);
// A raw GPS payload: date DDMMYY, time HHMMSS, the rest fixed.
fixture::Record Gps(uint8_t channel, uint64_t time, const char* date = "150316", const char* clock = "235959");

// `seconds` seconds of every channel 1..channels at 5 pictures a second, one key picture a
// second, one audio block per key picture; times start at 1,000,000 ms.
fixture::Recording Plain(uint32_t version, int channels, int seconds);

std::vector<uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);

std::unique_ptr<CxFileReader> Open(const std::string& path, int channel = 0, int writable = 0,
                                   std::string* className = nullptr);
// Writes the recording and opens it.
std::unique_ptr<CxFileReader> WriteAndOpen(const std::string& path, const fixture::Recording& rec,
                                           int channel = 0, std::string* className = nullptr);

// Reads units with StepFrame(0) until it fails; the units' heads in order.
std::vector<FrameHead> ReadHeads(CxFileReader& r, size_t max = 100000);

// A copy of a field of a packed record: test macros take references, which a packed field
// cannot give safely.
template <typename T> T Val(T v) { return v; }

} // namespace fx
