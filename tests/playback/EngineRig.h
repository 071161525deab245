// The playback engine without a window: null video sinks on every channel, the capture sound
// output, and a listener that counts what the engine tells. For the headless playback tests.
#pragma once

#include "CaptureSound.h"
#include "CxFileReader.h"
#include "DiskVideo.h"
#include "NullVideoSink.h"
#include "PlaybackEngine.h"
#include "PlaybackListener.h"
#include "RecordingSupport.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CountingListener : public CPlaybackListener {
public:
    void OnPlaybackEnd(uint32_t) override { ++ends; }
    void OnPlaybackFailure(const std::string& text) override
    {
        std::lock_guard<std::mutex> g(lock);
        failures.push_back(text);
    }
    void OnGps(const GpsSnapshot&) override { ++fixes; }

    std::atomic<int> ends{0};
    std::atomic<int> fixes{0};
    std::mutex lock;
    std::vector<std::string> failures;
};

struct EngineRig {
    explicit EngineRig(bool checksums = false, bool noSoundDevice = false)
        : sound(noSoundDevice)
    {
        for (int i = 0; i < kPortCount; ++i) {
            sinks[size_t(i)].SetChecksums(checksums);
            engine.SetSink(i, &sinks[size_t(i)]);
        }
    }
    ~EngineRig() { engine.Stop(); }

    bool Play(TestRecording* r, const AlarmEntry* range = nullptr)
    {
        return r && engine.OpenAndPlay(r->target.day, r->target.recording, range);
    }
    // The open channels.
    std::vector<CPlaybackChannel*> Open()
    {
        std::vector<CPlaybackChannel*> open;
        for (int i = 0; i < kPortCount; ++i)
            if (engine.Channel(i).entry)
                open.push_back(&engine.Channel(i));
        return open;
    }
    // Milliseconds from the recording's start to the picture channel `c` showed last.
    int64_t ShownMs(int c = 0)
    {
        CxFileReader* r = engine.Channel(c).FirstReader();
        const uint64_t t = sinks[size_t(c)].LastTimestamp();
        return r && t > r->startTime ? int64_t(t - r->startTime) : 0;
    }

    CCaptureSound sound;
    CountingListener listener;
    std::array<CNullVideoSink, kPortCount> sinks;
    CPlaybackEngine engine{sound, listener};
};

// Seconds into the hour of the fix the engine holds (the map's position).
inline int FixSecondOfHour(const GpsSnapshot& g)
{
    return int(g.dateTime[5]) * 60 + int(g.dateTime[6]);
}

// Polls `done` every few milliseconds for up to `ms`.
bool WaitUntil(const std::function<bool()>& done, int ms);
void SleepMs(int ms);
