// Where a channel's pictures go: a pane on the screen, or a sink that only counts them.
#pragma once

#include "ChannelFacts.h"
#include "Snapshot.h"

#include <cstdint>

class CVideoSink {
public:
    virtual ~CVideoSink() = default;

    // A channel opens on this sink: make what showing its pictures needs. On the thread that
    // opens playback. False when the pictures cannot be shown (the channel stays empty).
    virtual bool OpenSink(int channel, const ChannelFacts& facts) = 0;
    // The channel closed: let go of what OpenSink made and show an empty pane.
    virtual void CloseSink() = 0;
    // One decoded picture, its planes valid during the call. On the channel's draw thread, or
    // on the thread that repaints or steps frames; never two at once.
    virtual void ShowPicture(const YuvPlanes& picture, uint64_t timestamp) = 0;
    // Pictures are decoded but neither copied nor shown while the pane is hidden.
    virtual bool IsVisible() const { return true; }
};
