// Taking back an output file: a failed one, or one an earlier export left. Only a plain file
// of that name goes; a device, a folder or a link found there stays as it was (run as root, a
// removal of /dev/full or of a link the user made is a loss no export may cause).
#pragma once

#include "PlatformFile.h"

#include <filesystem>
#include <string>

inline void RemovePlainFile(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path file = os::PathFromUtf8(path);
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec)))
        std::filesystem::remove(file, ec);
}
