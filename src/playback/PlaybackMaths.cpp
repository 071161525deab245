/*
 * Pure functions that turn settings and stream facts into numbers for the rest of playback;
 * nothing is kept between calls, so any thread may call them. A channel count picks a layout mode,
 * and the mode plus the client area gives the pane rectangles. The election yields the smallest
 * frame interval and highest frame rate, the same two figures the read wait is worked out from.
 * For backward play, the picture limit per group feeds the stride that thins a group out.
 */
#include "PlaybackMaths.h"

#include <algorithm>
#include <cmath>

PaneLayout ComputeLayout(int mode, const PaneRect& client)
{
    PaneLayout out;
    const int w = client.Width();
    const int h = client.Height();
    // Integer division leaves spare pixels at the right and bottom uncovered: a width of 100 in
    // three columns gives cells of 33 and one pixel over. Cell 5 of three columns lands in column
    // 2, row 1.
    auto cell = [&](int i, int columns) {
        const int cw = w / columns;
        const int ch = h / columns;
        const int col = i % columns;
        const int row = i / columns;
        return PaneRect{client.left + col * cw, client.top + row * ch, client.left + (col + 1) * cw,
                        client.top + (row + 1) * ch};
    };
    switch (mode) {
    case 0:
        for (int i = 0; i < kPortCount; ++i) {
            out.rects[i] = client;
            out.placed[i] = true;
        }
        break;
    case 1:
        for (int i = 0; i < 4; ++i) {
            out.rects[i] = cell(i, 2);
            out.placed[i] = true;
        }
        break;
    case 2:
        for (int i = 0; i < kPortCount; ++i) {
            out.rects[i] = cell(i, 3);
            out.placed[i] = true;
        }
        break;
    // An unknown mode places nothing, so `placed` stays false throughout and panes keep their
    // positions.
    default:
        break;
    }
    return out;
}

int LayoutForChannels(int channelCount)
{
    if (channelCount <= 1)
        return 0;
    return channelCount <= 4 ? 1 : 2;
}

PaneRect DrawChildRect(int paneWidth, int paneHeight)
{
    return PaneRect{2, 18, paneWidth - 2, paneHeight - 2};
}

bool IsAcceptedSpeed(int speed)
{
    return speed >= -32 && speed <= 64;
}

bool IsKeyFrameSpeed(int speed)
{
    return speed >= 8 || speed <= -8;
}

bool IsSmoothReverseSpeed(int speed)
{
    return speed == -1 || speed == -2 || speed == -4;
}

// One rung towards faster forward play. Coming from backwards it passes through 0 (-2, -1, 0, 2),
// and 32 stays at 32. There is no rung at 1, because 0 is already normal speed.
int LadderFaster(int speed)
{
    switch (speed) {
    case 0: return 2;
    case 2: return 4;
    case 4: return 8;
    case 8: return 16;
    case 16: return 32;
    case 32: return 32;
    case -1: return 0;
    case -2: return -1;
    case -4: return -2;
    case -8: return -4;
    case -16: return -8;
    case -32: return -16;
    default: return 2;
    }
}

int LadderSlower(int speed)
{
    switch (speed) {
    case 0: return -1;
    case 2: return 0;
    case 4: return 2;
    case 8: return 4;
    case 16: return 8;
    case 32: return 16;
    case -1: return -2;
    case -2: return -4;
    case -4: return -8;
    case -8: return -16;
    case -16: return -32;
    case -32: return -32;
    default: return -2;
    }
}

SpeedLabel SpeedLabelFor(int speed)
{
    // Widened before negating, since the lowest int has no positive counterpart in int.
    if (speed < 0)
        return {"-" + std::to_string(-static_cast<long long>(speed)), 0xFF0000};
    if (speed == 0)
        return {"1", 0xFFFFFF};
    return {std::to_string(speed), 0x00FF00};
}

uint32_t ReadWaitMs(int speed, int minFrameInterval, int maxFrameRate)
{
    // Speed 0 has to leave here: the division further down multiplies by the magnitude and would
    // divide by zero.
    if (speed == 0)
        return minFrameInterval > 0 ? uint32_t(minFrameInterval) : 40u;
    if (IsKeyFrameSpeed(speed)) {
        switch (speed) {
        case 8: case -8: return 125;
        case 16: case -16: return 80;
        case 32: case -32: return 40;
        case 64: return 20;
        case -4: return 250;
        default: return 500;
        }
    }
    // 1..7 forward (2 and 4 on the ladder) and -1: one frame of the fastest channel per pass.
    const int rate = maxFrameRate > 0 ? maxFrameRate : 25;
    const int magnitude = speed < 0 ? -speed : speed;
    // At 25 frames per second, speed 2 gives 1000 / 50 = 20 ms and speed 4 gives 10 ms.
    const uint32_t wait = uint32_t(1000 / (rate * magnitude));
    // A frame rate byte above 250 (or 125 at speed 4) would make it 0: a wait of nothing
    // turns the read thread into a busy loop.
    return wait > 0 ? wait : 1u;
}

// Key frames stamped 10000 and then 12000 at speed 8 give 2000 * 1000 / 8 = 250000 microseconds.
// The same pair at -8 runs the wrong way, so the assumed second applies and the wait is 125000.
uint64_t KeyFrameWaitUs(uint64_t previous, uint64_t current, int speed)
{
    constexpr uint64_t kAssumedSpacingMs = 1000;
    constexpr uint64_t kLongestSpacingMs = 4000;
    constexpr uint64_t kRetryUs = 5000;
    if (speed == 0)
        return kAssumedSpacingMs * 1000;
    const uint64_t magnitude = uint64_t(speed < 0 ? -int64_t(speed) : int64_t(speed));
    // Tested before the spacing is measured; a step of 0 would otherwise count as the wrong
    // direction and wait out a whole assumed second.
    if (previous != 0 && current == previous)
        return kRetryUs;
    uint64_t spacing = kAssumedSpacingMs;
    if (previous != 0 && current != 0) {
        const bool onward = speed > 0 ? current > previous : current < previous;
        const uint64_t step = current > previous ? current - previous : previous - current;
        if (onward && step <= kLongestSpacingMs)
            spacing = step;
    }
    return spacing * 1000 / magnitude;
}

// Sizes below 16 and channel counts below 1 are raised first, so neither division can be by zero.
// Four channels of 1920x1080 get 83886080 bytes each; at 3110400 bytes a picture that is 26, hence
// 13 per group.
int ReverseGroupLimit(int channels, int width, int height)
{
    const uint64_t pictureBytes = uint64_t(std::max(width, 16)) * uint64_t(std::max(height, 16)) * 3 / 2;
    const uint64_t perChannel = kReverseCacheBytes / uint64_t(std::max(channels, 1));
    // Two groups per channel: the one shown and the one decoded ahead.
    const uint64_t pictures = perChannel / pictureBytes / 2;
    return int(std::clamp<uint64_t>(pictures, 1, kReverseGroupPictures));
}

int ReverseStride(int count, int limit)
{
    if (limit <= 0)
        return std::max(count, 1);
    // Rounds up so the kept pictures never exceed the limit: 30 pictures with a limit of 13 give a
    // stride of 3 and keep 10, where rounding down would give 2 and keep 15.
    return std::max(1, (count + limit - 1) / limit);
}

int DecodeThreadsPerChannel(int channels, int cores)
{
    if (channels <= 0)
        return 1;
    // Sixteen cores over four channels give 4 threads each; four cores over eight channels divide
    // to 0, which the clamp lifts to 1.
    return std::clamp(std::max(cores, 1) / channels, 1, 8);
}

// Between the ends the curve is ((100 - v) * 100) to the power 0.85, negated and truncated: 50
// percent gives -1393. One percent is still only about -2490, so silence at 0 is a separate case
// and not the end of the curve.
int VolumeToAttenuation(unsigned percent)
{
    const uint16_t v = static_cast<uint16_t>(percent);
    if (v >= 100)
        return 0;
    if (v == 0)
        return -10000;
    const double base = double(float((100 - v) * 100));
    const float power = static_cast<float>(std::pow(base, double(0.85f)));
    return -static_cast<int>(power);
}

float AttenuationToGain(int hundredthsDb)
{
    if (hundredthsDb <= -10000)
        return 0.0f;
    if (hundredthsDb >= 0)
        return 1.0f;
    // 2000 hundredths are 20 dB, a factor of ten in amplitude, so -2000 gives 0.1.
    return static_cast<float>(std::pow(10.0, double(hundredthsDb) / 2000.0));
}

Election ElectMaster(const std::array<PortFacts, kPortCount>& ports, int currentChannel, bool audioSetting,
                     int presentMinInterval, int presentMaxRate)
{
    Election e;
    e.minFrameInterval = presentMinInterval;
    e.maxFrameRate = presentMaxRate;
    const bool currentValid = currentChannel >= 0 && currentChannel < kPortCount;
    // The index is checked first, as `currentChannel` may lie outside the array. A master set here
    // survives the pacing search below, which only fills an empty place.
    if (currentValid && audioSetting && ports[currentChannel].hasRecording && ports[currentChannel].hasAudio) {
        e.audioChannel = currentChannel;
        e.audioFormat = ports[currentChannel].audioFormat;
        e.masterChannel = currentChannel;
    }

    int first = -1;
    for (int i = 0; i < kPortCount; ++i) {
        const PortFacts& p = ports[i];
        if (!p.hasRecording)
            continue;
        if (first < 0)
            first = i;
        if (p.frameInterval != 0 && (e.minFrameInterval == 0 || p.frameInterval < e.minFrameInterval))
            e.minFrameInterval = p.frameInterval;
        if (p.frameRate > e.maxFrameRate)
            e.maxFrameRate = p.frameRate;
    }
    // A second pass is needed because the smallest interval is known only after every pane has
    // been seen. Scanning upwards settles ties: starting from 0, intervals of 40, 33 and 33 choose
    // pane 1.
    int pacing = -1;
    for (int i = 0; i < kPortCount && pacing < 0; ++i)
        if (ports[i].hasRecording && ports[i].frameInterval != 0 && ports[i].frameInterval == e.minFrameInterval)
            pacing = i;
    if (pacing < 0)
        pacing = first;
    if (e.masterChannel < 0)
        e.masterChannel = pacing;
    return e;
}
