// Writing a command's output file whole: written beside the target and renamed over it, so a
// failed write leaves no half file and never spoils an existing one. A link is followed, so the
// rename lands on the file it names rather than replacing the link; devices and other special
// files are refused, since a rename would put a plain file in their place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// False when the file cannot be written; `why` (when given) then says why.
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size, std::string* why = nullptr);
