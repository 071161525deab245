// Recordings for the playback tests: written from synthesised media into this test process's
// scratch folder and found as the disk search finds them. No window involved.
#pragma once

#include "PlayTarget.h"
#include "SampleRecordings.h"

#include <functional>
#include <memory>
#include <string>

struct TestRecording {
    Catalogue catalogue;
    PlayTarget target;
    std::string folder;
    ~TestRecording() { DeleteCatalogue(catalogue); }
};

// Writes the recording of `spec` under the scratch folder's `name` and opens it; null on failure.
// `alter`, when given, changes each file's description before it is written (damage, header fields).
std::unique_ptr<TestRecording> MakeRecording(const sample::Spec& spec, const std::string& name,
                                             const std::function<void(fixture::Recording&)>& alter = {});

// Sample recording specs: version 6.00 files, 352x288 at 25 fps.
sample::Spec PlaybackSpec(int channels, int seconds, bool audio = true);
// One recording per name for the whole test program (coding takes a moment).
TestRecording* SharedRecording(const std::string& name, const sample::Spec& spec);

// The scratch folder of this test process (testsupport::RemoveFreshDirs removes it at the end).
std::string ScratchFolder();
