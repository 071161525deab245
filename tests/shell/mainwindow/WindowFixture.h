// Shared by the window tests: recording folders written from synthesised media (into
// testsupport::FreshDir folders), the main window made as the program makes it, and waiting
// while the event loop runs.
#pragma once

#include "EventLoopWait.h"
#include "SampleRecordings.h"
#include "Scratch.h"

#include <functional>
#include <memory>
#include <string>

class CMainWindow;

// Writes the files of `spec` into `folder`; `damaged`: index lost and duration 0 (needs a repair).
bool WriteRecording(const std::string& folder, sample::Spec spec, bool damaged = false);
// A short one-channel recording starting at the given day and time.
sample::Spec ShortSpec(int year, int month, int day, int hour, int minute, int seconds = 3);

// A window after OnInit, shown.
std::unique_ptr<CMainWindow> MakeWindow();
// Imports the folder as the import dialog would with "all time".
void Import(CMainWindow& w, const std::string& folder);

