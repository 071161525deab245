// Builds folder trees with recording-named files for the search tests.
#pragma once

#include "Scratch.h"

#include <filesystem>
#include <fstream>
#include <string>

// A file of `size` bytes (its contents do not matter to the search), folders made as needed.
inline void MakeFile(const std::string& path, size_t size = 200)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}
