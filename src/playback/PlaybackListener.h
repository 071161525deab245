// What the playback engine tells its owner. Every call but OnPlaybackFailure comes from one of
// the engine's threads; a window hands them on to its own thread.
#pragma once

#include "GpsSnapshot.h"

#include <cstdint>
#include <string>

class CPlaybackListener {
public:
    virtual ~CPlaybackListener() = default;

    // A channel's picture stamped `timestamp` (ms) was decoded (and shown unless its pane is
    // hidden or the channel is the hidden first channel). Draw thread.
    virtual void OnPictureShown(int channel, uint64_t timestamp)
    {
        (void)channel;
        (void)timestamp;
    }
    // The recording (or the alarm range) ended on its own. `run` is the number of the
    // OpenAndPlay it belongs to; never called once Stop has returned. Read or audio thread.
    virtual void OnPlaybackEnd(uint32_t run) = 0;
    // Something the user must be told ("CreateDecoder failed!!!"); on the thread that called
    // the engine.
    virtual void OnPlaybackFailure(const std::string& text) = 0;
    // A GPS fix was read. Read or audio thread.
    virtual void OnGps(const GpsSnapshot& fix) { (void)fix; }
};
