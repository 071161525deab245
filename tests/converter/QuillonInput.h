// Builds converter inputs: a 100-byte header (frame rate at 37, width at 40, height at 42) and
// records with 20-byte heads, with the damage a test asks for.
#pragma once

#include "Scratch.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qtest {

using Bytes = std::vector<uint8_t>;

struct Record {
    uint8_t type = 0x11;                  // kind in the high nibble, channel in the low one
    uint8_t key = 0;
    Bytes payload;
    std::optional<uint16_t> lengthField;  // a length that differs from the payload (a cut record)
    Bytes strayBefore;                    // bytes just before the head
};

Bytes BuildInput(uint8_t framesPerSecond, uint16_t width, uint16_t height, const std::vector<Record>& records);

Record Video(size_t size, bool key = false, uint8_t seed = 1);
// An audio record: the 4-byte frame head 00 01 LL 00, then size - 4 bytes.
Record Audio(size_t size, uint8_t seed = 2);

Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

using testsupport::TempDir;

} // namespace qtest
