/*
 * Indexes a day's GPS fixes by local second, so that a lookup finds the fix of one exact second
 * and does not fall back to a neighbour.
 */
#include "SecondFixes.h"

void CSecondFixes::Load(const CDayVideo& day, int fromSecond, int toSecond)
{
    GpsTrack track;
    CollectDayTrack(day, fromSecond, toSecond, &track);
    // A recording that starts at second 1000 with a fix at 2500 ms gives the key 1002.
    for (const TrackPoint& p : track.points)
        Add(p.recordingStart + p.recordingMs / 1000, p);
}

void CSecondFixes::Add(int64_t localSecond, const TrackPoint& fix)
{
    // emplace leaves an existing entry alone, so a later fix of the same second is dropped.
    m_fixes.emplace(localSecond, fix);
}

const TrackPoint* CSecondFixes::At(int64_t localSecond) const
{
    const auto it = m_fixes.find(localSecond);
    return it == m_fixes.end() ? nullptr : &it->second;
}
