// The demo folder: three days of recordings of every layout the player handles, with alarms,
// GPS tracks and recordings waiting for repair. Fixed dates and content, so every run writes
// the same bytes.
#pragma once

#include "SampleRecordings.h"

#include <string>
#include <vector>

namespace sample {

struct DemoRecording {
    std::string folder;   // below the demo folder
    Spec spec;
    std::string damage;   // "" or what was done to the index (the file needs a repair)
};

// What the demo folder holds.
std::vector<DemoRecording> DemoContents();

// Writes the demo folder (creating it); false with a message when something cannot be written.
bool WriteDemoFolder(const std::string& folder, std::string& error);

} // namespace sample
