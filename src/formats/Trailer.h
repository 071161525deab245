// The 20-byte trailer that ends 1.20 (0x102) and 3.00 recordings with an index behind the
// records: two magic words, the duration in seconds, the index offset and its size in bytes.
#pragma once

#include "FileAccess.h"

#include <cstdint>
#include <cstring>

constexpr uint32_t kTrailerMagic = 0x44332211u;
constexpr uint32_t kTrailerMagic2 = 0x88776655u;
constexpr size_t kTrailerSize = 20;

struct Trailer {
    uint32_t duration = 0;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
};

// The trailer's bytes as written at the end of a file.
inline void EncodeTrailer(const Trailer& t, uint8_t out[kTrailerSize])
{
    const uint32_t words[5] = {kTrailerMagic, kTrailerMagic2, t.duration, t.indexOffset, t.indexSize};
    std::memcpy(out, words, kTrailerSize);
}

enum class TrailerRead { Failed, Absent, Present };

// Reads the last 20 bytes of the file: Failed when they cannot be read, Absent when they are
// not a trailer, Present with `t` filled.
inline TrailerRead ReadTrailer(FileAccess& file, Trailer* t)
{
    uint32_t w[5];
    if (file.Size() < kTrailerSize)
        return TrailerRead::Failed;
    file.Seek(-int64_t(kTrailerSize), FileAccess::Origin::End);
    if (file.Read(w, kTrailerSize) != kTrailerSize)
        return TrailerRead::Failed;
    if (w[0] != kTrailerMagic || w[1] != kTrailerMagic2)
        return TrailerRead::Absent;
    *t = Trailer{w[2], w[3], w[4]};
    return TrailerRead::Present;
}
