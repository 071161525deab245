// The playback rules that need no window and no thread: where the panes go, the speed ladder
// and its label, how long the read thread waits, the volume curve, and which pane paces the rest.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kPortCount = 8;

struct PaneRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PaneRect&) const = default;
};

// Where each pane goes in a layout. A pane the layout does not place keeps its old place.
struct PaneLayout {
    std::array<PaneRect, kPortCount> rects{};
    std::array<bool, kPortCount> placed{};
};

// Mode 0: every pane over the whole area (pane 0 uppermost); 1: panes 0-3 in a 2x2 grid;
// 2: panes 0-7 in the first eight cells of a 3x3 grid. Cells are area / 2 or area / 3, row by row.
PaneLayout ComputeLayout(int mode, const PaneRect& client);
// The layout for a recording of this many channels: 0 for one or none, 1 up to four, 2 above.
int LayoutForChannels(int channelCount);
// The video child inside a pane of this size: below the 18-pixel title, inside the 2-pixel frame.
PaneRect DrawChildRect(int paneWidth, int paneHeight);

// Speeds: 0 normal, 2..32 (64 accepted) forward fast, -1..-32 backward.
bool IsAcceptedSpeed(int speed);
// Speeds that show key frames only: 8 and faster, -8 and faster backwards.
bool IsKeyFrameSpeed(int speed);
// Backward speeds that show every picture while the machine keeps up: -1, -2, -4.
bool IsSmoothReverseSpeed(int speed);
int LadderFaster(int speed);
int LadderSlower(int speed);
// The speed button's text and colour (0xRRGGBB): "-4" red, normal "1" white, "8" green.
struct SpeedLabel {
    std::string text;
    uint32_t rgb = 0;
};
SpeedLabel SpeedLabelFor(int speed);

// Milliseconds the read thread waits after a pass. A frame interval or frame rate of 0
// (a reader that reports none) counts as 25 frames per second.
uint32_t ReadWaitMs(int speed, int minFrameInterval, int maxFrameRate);
// Microseconds between two key frames shown at a key-frame speed: the recording's own spacing
// from the key frame before (`previous`) to this one (`current`, time stamps in ms) divided by
// the speed, so that the speed shown is the speed played. A spacing that is not known (a first
// key frame, one of the wrong direction, or a gap in the recording longer than four seconds)
// counts as one second; the same key frame again (nothing moved) is retried after 5 ms.
uint64_t KeyFrameWaitUs(uint64_t previous, uint64_t current, int speed);

// Decoded pictures kept for playing backwards, across all channels, stay within this budget.
constexpr uint64_t kReverseCacheBytes = uint64_t(320) << 20;
// One channel keeps at most this many decoded pictures of one group (two groups are held:
// the one being shown and the one before it, decoded ahead).
constexpr int kReverseGroupPictures = 64;
// How many pictures of one group each channel may keep when `channels` channels of this
// picture size play backwards at once: the budget shared out, never less than one (the key frame).
int ReverseGroupLimit(int channels, int width, int height);
// Of a group of `count` pictures, every `stride`-th (counted back from the last) is kept
// when at most `limit` may be: the group's whole time stays covered, at a lower rate.
int ReverseStride(int count, int limit);

// Threads each of `channels` playing channels decodes a picture on, given `cores`: each channel
// has its own thread, and the cores left over split the pictures (one large pane on a machine of
// many cores). At least 1, at most 8; unknown cores (0) count as one.
int DecodeThreadsPerChannel(int channels, int cores);

// Volume percent (taken as 16 bits unsigned) to hundredths of a decibel (0 .. -10000).
int VolumeToAttenuation(unsigned percent);
// The linear gain that an attenuation in hundredths of a decibel stands for; -10000 is silence.
float AttenuationToGain(int hundredthsDb);

// What the election needs to know of each pane.
struct PortFacts {
    bool hasRecording = false;  // the pane has a recording with a reader for its channel
    bool hasAudio = false;      // that reader HasAudio
    int audioFormat = 0;
    int frameInterval = 0;
    int frameRate = 0;
};

struct Election {
    int masterChannel = -1;     // the pane whose time stamps pace the others; -1 none
    int audioChannel = -1;      // the channel whose sound is played; -1 none
    int audioFormat = 0;
    int minFrameInterval = 0;
    int maxFrameRate = 0;
};

// SelectPort's choice. The current pane is master when the sound is on and it carries audio;
// otherwise the fastest pane (smallest non-zero frame interval, lowest channel on a tie) is,
// or the first pane with a recording when no pane reports an interval. `presentMinInterval`
// and `presentMaxRate` are the group's values before the election (0 after a reset).
Election ElectMaster(const std::array<PortFacts, kPortCount>& ports, int currentChannel, bool audioSetting,
                     int presentMinInterval, int presentMaxRate);
