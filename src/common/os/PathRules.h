// How paths are cut into folders and names. Windows takes "\" and "/" alike and has drive
// roots ("C:\") and network names ("\\server\share\"); POSIX has "/" alone. Both rules are
// compiled everywhere so that either can be tested on any machine; callers use Native.
#pragma once

#include <cstddef>
#include <string>

namespace os {

enum class PathStyle {
    Posix,
    Windows,
#ifdef _WIN32
    Native = Windows,
#else
    Native = Posix,
#endif
};

bool IsPathSeparator(char c, PathStyle style = PathStyle::Native);

// The separator that joins a folder and a name.
char JoinSeparator(PathStyle style = PathStyle::Native);

// Position of the last separator, or npos.
size_t LastSeparator(const std::string& path, PathStyle style = PathStyle::Native);

// Length of the root at the start of `path`: "/" (POSIX); "C:\", "C:", "\", "\\server\share\"
// (Windows); 0 for a relative path.
size_t RootLength(const std::string& path, PathStyle style = PathStyle::Native);

// The part after the last separator (the whole path when there is none).
std::string FileNameOf(const std::string& path, PathStyle style = PathStyle::Native);

// `folder`, a separator unless it already ends with one, then `name` ("C:" is taken as its root).
std::string JoinPath(const std::string& folder, const std::string& name, PathStyle style = PathStyle::Native);

// Runs of separators made one; on Windows the leading pair of a network name stays.
std::string CollapseSeparators(const std::string& path, PathStyle style = PathStyle::Native);

// A search pattern ("folder/*.*") cut into the folder to list and the name pattern. A root keeps
// its separator ("/", "C:\"); a pattern without a folder lists ".".
struct PatternParts {
    std::string folder;
    std::string name;
};
PatternParts SplitPattern(const std::string& pattern, PathStyle style = PathStyle::Native);

// The folder that stands for the whole disk when a search names none.
std::string WholeDiskFolder(PathStyle style = PathStyle::Native);

} // namespace os
