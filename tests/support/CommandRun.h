// Running a program of the project (or a tool) from a test, as a shell command line.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A command's standard output and error together, and its exit status (-1 when it did not exit).
struct CommandRun {
    int status = -1;
    std::string output;
};
CommandRun RunCommand(const std::string& command);
// The path as one single-quoted shell word.
std::string Quote(const std::filesystem::path& p);

} // namespace testsupport
