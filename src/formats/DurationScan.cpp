/*
 * Finds the first video time by walking forward from head to head, and the recording's length by
 * searching the tail backwards for a later video head. FirstVideoTime runs first, as its result is
 * the `first` that LastVideoSpan subtracts. Both move the file position and leave their output
 * untouched when they return false.
 */
#include "DurationScan.h"

#include "FrameRecords.h"

#include <cstring>
#include <memory>
#include <new>

namespace durationscan {

namespace {
constexpr size_t kHead = 20;
constexpr int kForwardHeads = 100;
constexpr uint64_t kTailLimit = 5242880;   // 5 MiB
constexpr uint32_t kMaxSpanSeconds = 4000;
const uint8_t kMagicBytes[8] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};

// Last position below `end` holding the first magic byte, or -1.
long LastMagicStart(const uint8_t* buf, size_t end)
{
#if defined(__GLIBC__)
    const void* p = memrchr(buf, kMagicBytes[0], end);
    return p ? long(static_cast<const uint8_t*>(p) - buf) : -1;
#else
    while (end > 0)
        if (buf[--end] == kMagicBytes[0])
            return long(end);
    return -1;
#endif
}
} // namespace

bool FirstVideoTime(FileAccess& file, uint64_t start, VideoTest isVideo, uint64_t* first)
{
    file.Seek(int64_t(start), FileAccess::Origin::Begin);
    for (int i = 0; i < kForwardHeads; ++i) {
        uint8_t raw[kHead];
        if (file.Read(raw, kHead) != kHead)
            return false;
        FrameHead h = MapHead(HeadForm::Bytes20, raw);
        if (isVideo(h.type)) {
            *first = h.timestamp;
            return true;
        }
        // The walk relies on the recorded lengths; one that leads past the end makes the next read
        // come up short and ends the search.
        file.Seek(int64_t(h.length), FileAccess::Origin::Current);
    }
    return false;
}

bool LastVideoSpan(FileAccess& file, uint64_t fileSize, uint64_t first, VideoTest isVideo, int passOver,
                   bool skipAfterFailure, uint32_t* seconds)
{
    // Heads are looked for at fileSize - d for d = 20, 21, ... while d < min(fileSize, 5 MiB):
    // together they cover the last (limit - 1) bytes.
    const uint64_t limit = fileSize < kTailLimit ? fileSize : kTailLimit;
    if (limit <= kHead)
        return false;
    const size_t len = size_t(limit - 1);
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[len]);
    if (!buf)
        return false;
    file.Seek(int64_t(fileSize - len), FileAccess::Origin::Begin);
    if (file.Read(buf.get(), uint32_t(len)) != len)
        return false;

    int skip = passOver;
    // Leaves room for a whole head, so h + 12 can be read below: with len = 100, the last start is
    // 80.
    size_t end = len - kHead + 1;   // head starts still to look at: [0, end)
    for (long at; end > 0 && (at = LastMagicStart(buf.get(), end)) >= 0; end = size_t(at)) {
        const uint8_t* h = buf.get() + at;
        if (std::memcmp(h, kMagicBytes, sizeof kMagicBytes) != 0 || !isVideo(h[8]))
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        uint64_t t;
        std::memcpy(&t, h + 12, sizeof t);
        // With first = 10000 and t = 310500 this gives 300. A t below first wraps here, but the t
        // > first test rejects it.
        uint32_t q = uint32_t((t - first) / 1000);
        if (t > first && q < kMaxSpanSeconds) {
            *seconds = q;
            return true;
        }
        // With passOver 1, the nearest candidate is passed over, the second tested, and if it
        // fails the third is passed over and the fourth tested.
        if (skipAfterFailure)
            skip = 1;
    }
    return false;
}

} // namespace durationscan
