// The GPS fixes of an export's range, read before its pictures and kept by the local second
// each belongs to. A recorder writes the fix of a second after that second's first pictures,
// so a band drawn from the last fix read would show the second before: the band asks here for
// the fix of its picture's own second instead.
#pragma once

#include "GpsTrack.h"

#include <cstdint>
#include <map>

class CDayVideo;

class CSecondFixes {
public:
    // Reads the fixes of the day's recordings between the two seconds of day (readers of its
    // own; the first fix of each second is kept).
    void Load(const CDayVideo& day, int fromSecond, int toSecond);
    // A fix that belongs to `localSecond` (the recorder's clock, as the catalogue keeps instants).
    void Add(int64_t localSecond, const TrackPoint& fix);
    // The fix of that second; null when the recorder gave none for it.
    const TrackPoint* At(int64_t localSecond) const;
    bool Empty() const { return m_fixes.empty(); }

private:
    std::map<int64_t, TrackPoint> m_fixes;
};
