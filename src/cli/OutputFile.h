// Writing a command's output file whole: written beside the target and renamed over it, so a
// failed write leaves no half file and never spoils an existing one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);
