#include "FuzzSupport.h"

#include "Scratch.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fuzz {

ScratchFile::ScratchFile(const std::string& tag)
{
    // Memory-backed when the system has it: the repair flushes the file to disk on each input.
    m_path = (testsupport::MemoryBackedRoot() / ("vidorra-fuzz-" + std::to_string(getpid()) + "-" + tag)).string();
}

ScratchFile::~ScratchFile()
{
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
}

bool WriteWhole(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
    return std::fclose(f) == 0 && ok;
}

} // namespace fuzz
