// Running a program of the project (or a tool) from a test, as a shell command line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Where the command's standard error goes: into the output after its standard output
// (` 2>&1` is added to the command), or left to the test's own standard error, where ctest
// shows it (the command line runs as written).
enum class Stderr { Merged, Shown };

// The command's output and its exit status (-1 when it did not exit).
struct CommandRun {
    int status = -1;
    std::string output;
};
CommandRun RunCommand(const std::string& command, Stderr stderrTo = Stderr::Merged);
// Only the standard output, for a tool whose answer is read (its errors are shown).
std::string OutputOf(const std::string& command);
// The path as one single-quoted shell word.
std::string Quote(const std::filesystem::path& p);
// The text's lines without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

} // namespace testsupport
