// What playing backwards keeps: decoded pictures of one group (decoded forwards from its key
// frame, shown latest first), and the clock every channel reads so that the panes go back in
// step. Steps back while paused use the same groups, so repeated steps are instant.
#pragma once

#include "CxMutex.h"
#include "Snapshot.h"

#include <chrono>
#include <cstdint>
#include <vector>

// One decoded picture, its planes packed (Y width x height, U and V a quarter each).
struct DecodedPicture {
    uint64_t stamp = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;
    YuvPlanes Planes() const { return PackedPlanes(y.data(), u.data(), v.data(), width, height); }
    // A packed copy of `planes`; false (nothing kept) when they are unusable or memory runs out.
    bool CopyFrom(const YuvPlanes& planes, uint64_t pictureStamp);
};

// Pictures of one channel over a stretch of time that holds no other picture of it:
// from `Earliest()` up to (not including) `end`. Sorted by time stamp.
class CPictureGroup {
public:
    void Clear();
    bool Empty() const { return m_pictures.empty(); }
    size_t Count() const { return m_pictures.size(); }
    // Appends a picture later than every one held.
    void Add(DecodedPicture&& picture);
    // The stretch ends here: pictures stamped from here on are not in this group.
    void SetEnd(uint64_t end) { m_end = end; }
    uint64_t Earliest() const { return m_pictures.empty() ? 0 : m_pictures.front().stamp; }
    uint64_t End() const { return m_end; }
    // Whether the group knows which picture stands at `stamp` (the last at or before it).
    bool Covers(uint64_t stamp) const { return !Empty() && stamp >= Earliest() && stamp < m_end; }
    // The last picture stamped at or before `stamp`; null when the group does not cover it.
    const DecodedPicture* LastUpTo(uint64_t stamp) const;
    // The latest picture stamped before `stamp`; null when none is.
    const DecodedPicture* LastBelow(uint64_t stamp) const;
    // Going back, the picture standing at `stamp`: the earliest stamped at or after it;
    // null when every picture is earlier.
    const DecodedPicture* FirstFrom(uint64_t stamp) const;
    // Lets go of every picture later than `stamp` (shown already going back); the group then ends after it.
    void DropAfter(uint64_t stamp);
    // Keeps only the last `count` pictures.
    void KeepLast(size_t count);
    // Frees what the pictures took.
    void Release();
    // Whether the group holds every picture of its stretch (not every n-th, not the key frame only).
    bool EveryPicture() const { return m_every; }
    void SetEveryPicture(bool every) { m_every = every; }

private:
    std::vector<DecodedPicture> m_pictures;
    uint64_t m_end = 0;
    bool m_every = true;
};

// The moment playing backwards stands at: set from a picture's time stamp, it goes back by
// `magnitude` milliseconds per millisecond from then on. Read by every channel's draw thread.
class CReverseClock {
public:
    void Start(uint64_t stamp, int magnitude);
    // The time stamp the panes should show now; 0 before the first Start.
    uint64_t Now() const;
    int Magnitude() const;

private:
    using Clock = std::chrono::steady_clock;
    mutable CxMutex m_lock;
    uint64_t m_stamp = 0;
    int m_magnitude = 1;
    Clock::time_point m_started{};
};
