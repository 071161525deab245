// Waiting in window tests while the event loop runs (posted messages, timers, repaints).
#pragma once

#include <functional>

// Runs the event loop until `done` holds or `limitMs` passes; returns `done()`.
bool RunUntil(const std::function<bool()>& done, int limitMs);
// Runs the event loop for `ms`.
void RunFor(int ms);
// True when the windows are real X11 windows that SDL can draw on.
bool HaveRealWindows();
