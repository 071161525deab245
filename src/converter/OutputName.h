// The output path the folder browser proposes: the chosen folder, the input's file name without
// its extension, ".avi". A name whose only "." is its first character keeps it (".h264" →
// ".h264.avi").
#pragma once

#include <string>

enum class PathStyle {
    Posix,     // "/" separates
    Windows,   // "\" joins, "\" and "/" separate
#ifdef _WIN32
    Native = Windows,
#else
    Native = Posix,
#endif
};

std::string OutputPathFor(const std::string& folder, const std::string& inputPath,
                          PathStyle style = PathStyle::Native);
