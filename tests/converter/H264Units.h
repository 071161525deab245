// Real H.264 for the converter's tests: a short stream encoded at test time with the ffmpeg
// program, split into access units (one coded picture each, Annex B start codes kept).
#pragma once

#include "CommandRun.h"
#include "QuillonInput.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qtest {

struct AccessUnit {
    Bytes bytes;
    bool key = false;   // holds an IDR slice
};

// Empty when the encoder could not be run.
std::vector<AccessUnit> EncodeTestStream(const std::filesystem::path& folder, int frames);
std::vector<AccessUnit> SplitAccessUnits(const Bytes& annexB);
// A video record for each unit, each followed by audio[i] when there is one.
std::vector<Record> UnitRecords(const std::vector<AccessUnit>& units, const std::vector<Record>& audio = {});

using testsupport::CommandRun;
using testsupport::Quote;
using testsupport::RunCommand;

} // namespace qtest
