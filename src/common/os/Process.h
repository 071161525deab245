// The running program's side of the operating system: its arguments, its console, its priority.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace os {

// The command line as UTF-8 (Windows hands main() the ANSI code page; the wide command line is
// read instead).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Standard error is a console (a progress bar may be drawn there).
bool ErrorIsConsole();
// Width of the console on standard error in columns, or 0 when it has none.
int ConsoleColumns();

int ProcessId();

// The running program's file (links followed) as UTF-8, or empty when it cannot be learnt.
std::string ProgramPath();
// An environment variable as UTF-8; empty when unset.
std::string EnvironmentText(const char* name);
// The user's language and region as "ll_RR" or "ll-Script-RR" ("ru_RU", "zh-Hant-TW"), from
// LC_ALL, LC_MESSAGES or LANG on POSIX and the user's locale on Windows; empty when none.
std::string UserLocaleName();

// Lets the console on standard error act on ANSI escapes (the progress line's erase-to-end). A
// Windows console needs virtual-terminal mode switched on; elsewhere nothing is needed.
void EnableConsoleEscapes();

// Lowers the calling thread's scheduling priority.
void LowerCurrentThreadPriority();

// Standard output and error carry the program's bytes as they are: the Windows C runtime would
// turn each "\n" into "\r\n" (and break a file written to stdout). Call first thing in main().
void UseBinaryStandardStreams();

// Calls `onStop` when the system asks the program to end: SIGTERM or SIGINT on POSIX; Ctrl+C,
// Ctrl+Break or the console closing on Windows. It runs on a thread of its own, so it should only
// hand the request on (to the event loop). An empty function stops the calls; false when the
// requests cannot be watched.
bool CallOnStopRequest(std::function<void()> onStop);

} // namespace os
