// What the engine's thread and reverse code share: reading limits, and the second and the
// pacing channel of a time stamp.
#pragma once

#include "CxFileReader.h"
#include "PlaybackChannel.h"

#include <array>
#include <cstdint>
#include <memory>

namespace engine {
// Units read past while looking for a key frame in a file without an index.
constexpr int kKeyFrameSearchLimit = 4096;

// The second of the recording a time stamp of this reader stands for.
inline int SecondOf(const CxFileReader* r, uint64_t stamp)
{
    return stamp > r->startTime ? int((stamp - r->startTime) / 1000) : 0;
}

// The channel that paces the others: the master, else the first open one.
inline CPlaybackChannel* MasterOf(const std::array<std::unique_ptr<CPlaybackChannel>, kPortCount>& channels)
{
    CPlaybackChannel* first = nullptr;
    for (const auto& c : channels) {
        if (!c->entry || !c->Reader())
            continue;
        if (c->isMaster.load())
            return c.get();
        if (!first)
            first = c.get();
    }
    return first;
}
} // namespace engine
