// Going back every picture (-1, -2, -4) on the engine without a window: the pictures each pane
// shows, by the frame number coded in them and their time stamps; the panes in step; the
// clock kept; steps back from kept pictures; damaged and index-less recordings.
#include "EngineRig.h"
#include "MediaSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;

// Every picture shown: its coded frame number, its time stamp and when it was shown.
class NumberLog : public CNullVideoSink {
public:
    struct Shown {
        int number;
        uint64_t stamp;
        Clock::time_point at;
    };
    void ShowPicture(const YuvPlanes& picture, uint64_t timestamp) override
    {
        const int n = media::ReadFrameNumber(picture.y, picture.strideY, picture.width, picture.height);
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_shown.push_back({n, timestamp, Clock::now()});
        }
        CNullVideoSink::ShowPicture(picture, timestamp);
    }
    std::vector<Shown> Since(size_t from)
    {
        std::lock_guard<std::mutex> g(m_lock);
        return from < m_shown.size() ? std::vector<Shown>(m_shown.begin() + std::ptrdiff_t(from), m_shown.end())
                                     : std::vector<Shown>{};
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_shown.size();
    }
    int Last()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_shown.empty() ? -1 : m_shown.back().number;
    }

private:
    std::mutex m_lock;
    std::vector<Shown> m_shown;
};

struct NumberedRig {
    explicit NumberedRig(int channels)
    {
        for (int c = 0; c < channels; ++c)
            rig.engine.SetSink(c, &logs[size_t(c)]);
    }
    // The sinks outlive the rig, whose engine draws into them until it stops.
    std::array<NumberLog, kPortCount> logs;
    EngineRig rig;
};

// Plays from the start until pane 0 shows frame `frame`, then pauses there.
bool PlayToFrame(NumberedRig& n, TestRecording* r, int frame)
{
    if (!n.rig.Play(r))
        return false;
    n.rig.engine.SeekTo(frame / 25);
    return WaitUntil([&] { return n.logs[0].Last() >= frame; }, 10000);
}
} // namespace

// At -1 every pane shows every picture backwards, one after the other by their coded numbers,
// at real time, in step with each other; -2 and -4 the same at their speed.
TEST(EngineReverse, EveryPictureBackwardsAtTheSpeedChosen)
{
    TestRecording* r = SharedRecording("reverse4", PlaybackSpec(4, 20, false));
    ASSERT_TRUE(r);
    for (int speed : {-1, -2, -4}) {
        NumberedRig n(4);
        ASSERT_TRUE(PlayToFrame(n, r, 15 * 25));
        std::array<size_t, 4> from{};
        for (int c = 0; c < 4; ++c)
            from[size_t(c)] = n.logs[size_t(c)].Size();
        const int startNumber = n.logs[0].Last();
        n.rig.engine.SetSpeed(speed);
        const double seconds = 1.6;
        SleepMs(int(seconds * 1000));
        const int64_t positionAtEnd = n.rig.engine.PositionMs();
        n.rig.engine.Pause();
        for (int c = 0; c < 4; ++c) {
            const std::vector<NumberLog::Shown> shown = n.logs[size_t(c)].Since(from[size_t(c)]);
            ASSERT_GT(shown.size(), 10u) << "pane " << c << " at " << speed;
            int gaps = 0;
            for (size_t i = 1; i < shown.size(); ++i) {
                EXPECT_LT(shown[i].number, shown[i - 1].number) << "pane " << c << " went forward at " << speed;
                if (shown[i - 1].number - shown[i].number != 1)
                    ++gaps;
            }
            // Every picture, but for a moment at the start while the first group decodes.
            EXPECT_LE(gaps, 2) << "pane " << c << " skipped pictures at " << speed;
            const double pictures = double(startNumber - shown.back().number);
            EXPECT_NEAR(pictures / 25.0 / seconds, double(-speed), -speed * 0.2)
                << "pane " << c << " went back " << pictures << " pictures in " << seconds << " s at " << speed;
        }
        // The panes stand at the same moment, and the position is the master's picture.
        const int64_t moved = int64_t(startNumber) * 40 - positionAtEnd;
        EXPECT_NEAR(double(moved) / 1000.0 / seconds, double(-speed), -speed * 0.2) << speed;
        // Within one frame interval of each other (at -4 that is four pictures of the recording).
        for (int c = 1; c < 4; ++c)
            EXPECT_NEAR(n.logs[size_t(c)].Last(), n.logs[0].Last(), -speed) << "pane " << c << " at " << speed;
        EXPECT_EQ(n.rig.listener.ends.load(), 0);
    }
}

// Going back from normal play, pausing, playing on backwards, then forwards again: every picture
// in turn each way, the map going back with the pictures, and the start of the recording ends it.
TEST(EngineReverse, PauseResumeForwardAgainAndTheStart)
{
    TestRecording* r = SharedRecording("reverse-gps", PlaybackSpec(2, 8, false));
    ASSERT_TRUE(r);
    NumberedRig n(2);
    ASSERT_TRUE(PlayToFrame(n, r, 3 * 25));
    n.rig.engine.SetSpeed(-1);
    EXPECT_EQ(n.rig.engine.speed(), -1);
    ASSERT_TRUE(WaitUntil([&] { return n.logs[0].Last() <= 2 * 25 + 10; }, 5000));
    const int fixBefore = FixSecondOfHour(n.rig.engine.GetGpsSnapshot());
    n.rig.engine.Pause();
    SleepMs(100);
    const int paused = n.logs[0].Last();
    size_t from = n.logs[0].Size();
    SleepMs(300);
    EXPECT_EQ(n.logs[0].Size(), from) << "pictures went on while paused";
    n.rig.engine.Resume();
    ASSERT_TRUE(WaitUntil([&] { return n.logs[0].Last() <= paused - 30; }, 5000));
    std::vector<NumberLog::Shown> shown = n.logs[0].Since(from);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().number, paused - 1) << "going back on after a pause did not start at the picture before";
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].number, shown[i - 1].number - 1);
    EXPECT_LT(FixSecondOfHour(n.rig.engine.GetGpsSnapshot()), fixBefore) << "the map did not go back";

    // Forwards again from the picture shown: the next one, and every one after.
    from = n.logs[0].Size();
    const size_t fromOther = n.logs[1].Size();
    n.rig.engine.SetSpeed(0);
    const int turned = n.logs[0].Last();
    ASSERT_TRUE(WaitUntil([&] { return n.logs[0].Last() >= turned + 20; }, 5000));
    shown = n.logs[0].Since(from);
    ASSERT_GT(shown.size(), 2u);
    // The picture shown is decoded again (and shown) before the reading goes on from it.
    size_t i = shown.front().number == turned ? 1 : 0;
    EXPECT_LE(shown[i].number, turned + 2) << "forwards again jumped from " << turned;
    for (++i; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].number, shown[i - 1].number + 1) << "forwards again skipped or repeated";
    // Read while playing: the panes may stand a picture or two apart for a moment.
    EXPECT_LE(std::abs(n.logs[1].Last() - n.logs[0].Last()), 3) << [&] {
        std::string seen = "pane 2 since turning at " + std::to_string(turned) + ":";
        for (const NumberLog::Shown& p : n.logs[1].Since(fromOther))
            seen += " " + std::to_string(p.number);
        return seen;
    }();

    // Back to the first picture, which ends the playback.
    n.rig.engine.SetSpeed(-4);
    ASSERT_TRUE(WaitUntil([&] { return n.rig.listener.ends.load() > 0; }, 8000)) << "going back never ended";
    EXPECT_EQ(n.logs[0].Last(), 0);
    EXPECT_EQ(n.logs[1].Last(), 0);
}

// Steps back while paused: each the picture before, in every pane, across the key frame into
// the group before; after the first, the pictures decoded for it serve at once.
TEST(EngineReverse, RepeatedStepsBackComeFromTheKeptPictures)
{
    TestRecording* r = SharedRecording("reverse4", PlaybackSpec(4, 20, false));
    ASSERT_TRUE(r);
    NumberedRig n(4);
    ASSERT_TRUE(n.rig.Play(r));
    n.rig.engine.Pause();
    n.rig.engine.SeekTo(6);
    ASSERT_TRUE(n.rig.engine.StepFrame(1));
    ASSERT_TRUE(n.rig.engine.StepFrame(1));
    int expected = 6 * 25 + 2;
    ASSERT_EQ(n.logs[0].Last(), expected);
    std::vector<double> ms;
    for (int step = 0; step < 30; ++step) {
        const auto t0 = Clock::now();
        ASSERT_TRUE(n.rig.engine.StepFrame(-1));
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        --expected;
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(n.logs[size_t(c)].Last(), expected) << "pane " << c << " after step " << step;
    }
    // The first step decodes the group; the others up to its key frame take kept pictures.
    // (Step 3 crosses into the group before and decodes again.)
    std::vector<double> kept(ms.begin() + 4, ms.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_LT(kept[kept.size() / 2] * 3, std::max(ms[0], ms[3])) << "steps back from kept pictures were not quicker";
    // Forwards from a kept picture goes on in order.
    ASSERT_TRUE(n.rig.engine.StepFrame(1));
    EXPECT_EQ(n.logs[0].Last(), expected + 1);
    n.rig.engine.Resume();
    ASSERT_TRUE(WaitUntil([&] { return n.logs[0].Last() >= expected + 10; }, 5000));
}

// A damaged group going back shows what decodes and goes on to the group before it; a file
// without an index goes back as far as it can and ends; a new recording shows nothing kept
// from the last one.
TEST(EngineReverse, DamagedAndIndexLessRecordingsGoBackAndEnd)
{
    struct Case { const char* name; std::function<void(fixture::Recording&)> alter; };
    const Case cases[] = {
        {"garbage", [](fixture::Recording& f) {
             uint32_t x = 11;
             for (size_t i = 0; i < f.records.size(); i += 7)
                 for (uint8_t& b : f.records[i].payload)
                     b = uint8_t(x = x * 1103515245u + 12345u);
         }},
        {"noindex", [](fixture::Recording& f) {
             for (auto& c : f.channels)
                 c.index = std::vector<IndexEntry>{};
         }},
    };
    for (const Case& c : cases) {
        // Version 7 headers tell the length, which the search without an index measures from.
        sample::Spec spec = PlaybackSpec(1, 6, false);
        spec.version = 0x700;
        auto rec = MakeRecording(spec, std::string("reverse-") + c.name, c.alter);
        ASSERT_TRUE(rec) << c.name;
        NumberedRig n(1);
        ASSERT_TRUE(n.rig.Play(rec.get()));
        n.rig.engine.SeekTo(4);
        SleepMs(200);
        const auto t0 = Clock::now();
        n.rig.engine.SetSpeed(-4);
        ASSERT_TRUE(WaitUntil([&] { return n.rig.listener.ends.load() > 0; }, 8000)) << c.name << ": no end";
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(4)) << c.name << ": stalled going back";
        EXPECT_LT(n.rig.ShownMs(), 1000) << c.name << ": stopped short of the start";
    }
    // Stopped while going back, the next recording shows its own pictures only (nothing kept
    // for going back outlives the run).
    TestRecording* first = SharedRecording("reverse4", PlaybackSpec(4, 20, false));
    TestRecording* second = SharedRecording("reverse-gps", PlaybackSpec(2, 8, false));
    ASSERT_TRUE(first && second);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(first));
    rig.engine.SeekTo(10);
    rig.engine.SetSpeed(-1);
    SleepMs(300);
    rig.engine.Stop();
    const size_t before = size_t(rig.sinks[0].Count());
    ASSERT_TRUE(rig.Play(second));
    SleepMs(300);
    const uint64_t start = rig.engine.Channel(0).FirstReader()->startTime;
    const std::vector<uint64_t> all = rig.sinks[0].Timestamps();
    ASSERT_GT(all.size(), before);
    for (size_t i = before; i < all.size(); ++i) {
        EXPECT_GE(all[i], start);
        EXPECT_LT(all[i] - start, 8000u) << "a picture of the recording played before";
    }
    EXPECT_EQ(rig.engine.speed(), 0);
}
