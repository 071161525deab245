// The running program's side of the operating system: its arguments, its console, its priority.
#pragma once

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

// Lowers the calling thread's scheduling priority.
void LowerCurrentThreadPriority();

// Standard output and error carry the program's bytes as they are: the Windows C runtime would
// turn each "\n" into "\r\n" (and break a file written to stdout). Call first thing in main().
void UseBinaryStandardStreams();

} // namespace os
