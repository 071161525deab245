// Normal-speed playback when decoding cannot keep up, on the engine without a window: every
// pane's decoding costs a set time on one shared "core" (a lock held while the cost is paid),
// so the panes compete as they do for a slow processor. The position keeps time, the sound goes
// on, the selected pane keeps its pictures while the others shed theirs, and all comes back
// when the cost falls.
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// One processor shared by every pane's decoding.
struct SharedCore {
    std::mutex lock;
    std::atomic<int> costUs{0};
    void Pay()
    {
        const int us = costUs.load();
        if (us <= 0)
            return;
        std::lock_guard<std::mutex> g(lock);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
};

// What the panes did over a stretch of real time.
struct Window {
    double seconds = 0;
    double positionRate = 0;             // recording seconds per second
    double soundRate = 0;                // seconds of sound played per second
    std::vector<double> pictureRates;    // per open channel, pictures a second
    double meanLagMs = 0;                // the slowest pane behind the master, sampled
};

Window Watch(EngineRig& rig, int ms)
{
    auto& e = rig.engine;
    const int count = int(rig.Open().size());
    std::vector<uint64_t> shown0;
    for (int i = 0; i < count; ++i)
        shown0.push_back(e.Channel(i).PicturesPlayed());
    const int64_t pos0 = e.PositionMs();
    const uint64_t sound0 = e.counters().lastAudioTimestamp.load();
    const auto t0 = Clock::now();
    double lagSum = 0;
    int lagSamples = 0;
    while (Clock::now() - t0 < std::chrono::milliseconds(ms)) {
        SleepMs(50);
        const uint64_t master = e.MasterTimestamp();
        uint64_t slowest = master;
        for (int i = 0; i < count; ++i)
            slowest = std::min(slowest, e.Channel(i).lastTimestamp.load());
        lagSum += double(master - slowest);
        ++lagSamples;
    }
    Window w;
    w.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    w.positionRate = double(e.PositionMs() - pos0) / 1000.0 / w.seconds;
    w.soundRate = double(e.counters().lastAudioTimestamp.load() - sound0) / 1000.0 / w.seconds;
    for (int i = 0; i < count; ++i)
        w.pictureRates.push_back(double(e.Channel(i).PicturesPlayed() - shown0[size_t(i)]) / w.seconds);
    w.meanLagMs = lagSamples ? lagSum / lagSamples : 0;
    return w;
}

std::string Describe(const Window& w)
{
    std::string s = "position " + std::to_string(w.positionRate) + " s/s, sound " + std::to_string(w.soundRate) +
                    " s/s, lag " + std::to_string(w.meanLagMs) + " ms, pictures/s:";
    for (double r : w.pictureRates)
        s += " " + std::to_string(int(r));
    return s;
}
} // namespace

TEST(EngineLoad, ShedsOtherPanesKeepsTimeAndTheSelectedPaneAndRecovers)
{
    // Four channels of 25 pictures a second with sound: the sound paces, channel 0 is selected.
    auto rec = MakeRecording(PlaybackSpec(4, 90, true), "load-four");
    ASSERT_TRUE(rec);
    EngineRig rig;
    SharedCore core;
    for (int i = 0; i < 4; ++i)
        rig.engine.Channel(i).SetDecodeCost([&core] { core.Pay(); });
    ASSERT_TRUE(rig.Play(rec.get()));
    ASSERT_EQ(rig.Open().size(), 4u);
    ASSERT_EQ(rig.engine.currentChannel(), 0);

    // Light: every pane shows every picture, nothing is shed.
    core.costUs = 500;
    SleepMs(1500);
    const Window light = Watch(rig, 2500);
    SCOPED_TRACE("light: " + Describe(light));
    // No picture is shed (a busy machine may cost a deblocking step for a moment).
    EXPECT_LT(rig.engine.ShedLevel(), 3);
    for (double r : light.pictureRates)
        EXPECT_GT(r, 25 * 0.8);

    // Heavy: all four at full rate would need 1.2 s of the core a second.
    core.costUs = 12000;
    SleepMs(4000);
    const Window heavy = Watch(rig, 4000);
    SCOPED_TRACE("heavy: " + Describe(heavy));
    EXPECT_GT(rig.engine.ShedLevel(), 0);
    EXPECT_NEAR(heavy.positionRate, 1.0, 0.12);
    EXPECT_NEAR(heavy.soundRate, 1.0, 0.12);
    EXPECT_LT(heavy.meanLagMs, 4 * 40.0);
    EXPECT_GT(heavy.pictureRates[0], 25 * 0.8) << "the selected pane lost pictures";
    EXPECT_EQ(rig.engine.Channel(0).ReducedFps(), 0);
    int reduced = 0;
    for (int i = 1; i < 4; ++i) {
        EXPECT_LT(heavy.pictureRates[size_t(i)], heavy.pictureRates[0] * 0.8) << "pane " << i;
        reduced += rig.engine.Channel(i).ReducedFps() > 0 ? 1 : 0;
    }
    EXPECT_GT(reduced, 0) << "no pane says it shows fewer pictures";

    // Light again: the shedding is given back step by step, and every pane shows every picture.
    core.costUs = 500;
    EXPECT_TRUE(WaitUntil([&] { return rig.engine.ShedLevel() == 0; }, 45000)) << "still shedding";
    SleepMs(1500);
    const Window after = Watch(rig, 2500);
    SCOPED_TRACE("after: " + Describe(after));
    EXPECT_NEAR(after.positionRate, 1.0, 0.12);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(after.pictureRates[size_t(i)], 25 * 0.8) << "pane " << i;
        EXPECT_EQ(rig.engine.Channel(i).ReducedFps(), 0) << "pane " << i;
    }
}

// A frame step while paused shows the next picture in full, also in a pane that was passing
// pictures over when playback paused.
TEST(EngineLoad, FrameStepsAfterSheddingShowTheNextPictureOfEveryPane)
{
    auto rec = MakeRecording(PlaybackSpec(4, 30, true), "load-steps");
    ASSERT_TRUE(rec);
    EngineRig rig;
    SharedCore core;
    for (int i = 0; i < 4; ++i)
        rig.engine.Channel(i).SetDecodeCost([&core] { core.Pay(); });
    core.costUs = 12000;
    ASSERT_TRUE(rig.Play(rec.get()));
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 1; i < 4; ++i)
            if (rig.engine.Channel(i).WaitsForKeyFrame())
                return true;
        return false;
    }, 20000)) << "no pane shed a picture";
    rig.engine.Pause();
    core.costUs = 0;
    SleepMs(300);
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(rig.engine.StepFrame(1));
        const uint64_t master = rig.engine.MasterTimestamp();
        for (int i = 0; i < 4; ++i) {
            // Every pane shows its picture of the master's moment (panes are at most a frame apart).
            const uint64_t shown = rig.sinks[size_t(i)].LastTimestamp();
            EXPECT_LE(shown, master + 40) << "step " << step << " pane " << i;
            EXPECT_GE(shown + 40, master) << "step " << step << " pane " << i;
            EXPECT_FALSE(rig.engine.Channel(i).WaitsForKeyFrame()) << "step " << step << " pane " << i;
        }
    }
}
