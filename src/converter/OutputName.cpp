/*
 * Builds the proposed path from text alone, without looking at the disk: the input's last
 * component loses its extension and is joined to the folder.
 */
#include "OutputName.h"

std::string OutputPathFor(const std::string& folder, const std::string& inputPath, PathStyle style)
{
    const char* separators = style == PathStyle::Windows ? "\\/" : "/";
    const char joiner = style == PathStyle::Windows ? '\\' : '/';

    const size_t slash = inputPath.find_last_of(separators);
    std::string name = slash == std::string::npos ? inputPath : inputPath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension goes: cam.01.h264 becomes cam.01.
    if (dot != std::string::npos && dot != 0)
        name.erase(dot);

    std::string out = folder;
    // A root folder ("/", "C:\") already ends with its separator.
    if (out.empty() || out.find_last_of(separators) != out.size() - 1)
        out += joiner;
    return out + name + ".avi";
}
