// Speeds, seeks and frame steps as a person sees them, on the engine without a window: the
// pictures each pane shows (their time stamps) after switching speed from normal play,
// pacing when the sound ends, panes in step after a short seek, frame steps each way.
#include "EngineRig.h"
#include "MediaSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>
#include <ostream>

namespace {
constexpr uint64_t kFrameMs = 40;

// Pictures channel `c` showed from picture number `from` on (milliseconds from the start).
std::vector<int64_t> ShownSince(EngineRig& rig, size_t from, int c = 0)
{
    const uint64_t start = rig.engine.Channel(c).FirstReader()->startTime;
    std::vector<int64_t> out;
    const std::vector<uint64_t> all = rig.sinks[size_t(c)].Timestamps();
    for (size_t i = from; i < all.size(); ++i)
        out.push_back(int64_t(all[i]) - int64_t(start));
    return out;
}

// Plays normally (no seek) until channel 0 shows second `second`.
bool PlayTo(EngineRig& rig, int second)
{
    return WaitUntil([&] { return rig.ShownMs() >= int64_t(second) * 1000; }, (second + 10) * 1000);
}

struct SpeedCase {
    int speed;
    double secondsPerSecond;   // the speed: key frames are paced by their spacing
    bool sound = false;        // normal play paced by the sound output before the switch
};

// Test names stay the same from one listing to the next.
void PrintTo(const SpeedCase& c, std::ostream* os)
{
    *os << c.speed << (c.sound ? " after sound" : "");
}

class SwitchedFromNormalPlay : public ::testing::TestWithParam<SpeedCase> {};
} // namespace

// From normal play, without a seek, a key-frame speed goes on from the second being shown:
// forward on from there, backward back from there and on to the start.
TEST_P(SwitchedFromNormalPlay, GoesOnFromTheCurrentSecond)
{
    const SpeedCase c = GetParam();
    TestRecording* r = c.sound ? SharedRecording("speeds60-sound", PlaybackSpec(2, 60, true))
                               : SharedRecording("speeds60", PlaybackSpec(2, 60, false));
    ASSERT_TRUE(r);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(r));
    ASSERT_EQ(rig.engine.Channel(0).Facts().hasAudio, c.sound);
    if (c.sound) {
        ASSERT_TRUE(rig.engine.SoundInUse());
    }
    // Late in a second, so that going back first meets that second's own key frame.
    ASSERT_TRUE(WaitUntil([&] { return rig.ShownMs() >= 4500; }, 15000));
    const int64_t at = rig.ShownMs();
    const size_t from = size_t(rig.sinks[0].Count());
    rig.engine.SetSpeed(c.speed);
    const auto t0 = std::chrono::steady_clock::now();
    if (c.speed > 0) {
        SleepMs(1500);
        const std::vector<int64_t> shown = ShownSince(rig, from);
        ASSERT_GE(shown.size(), 3u);
        EXPECT_GE(shown.front(), at - 1000) << "jumped back to " << shown.front() << " from " << at;
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        const double moved = double(shown.back() - shown.front()) / 1000.0;
        EXPECT_GE(moved, c.secondsPerSecond * 1.5 * 0.5) << "speed " << c.speed;
        EXPECT_LE(moved, c.secondsPerSecond * 1.5 * 1.5 + 1) << "speed " << c.speed;
        EXPECT_EQ(rig.listener.ends.load(), 0);
    } else {
        ASSERT_TRUE(WaitUntil([&] { return rig.listener.ends.load() > 0; }, 10000)) << "reverse never ended";
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::vector<int64_t> shown = ShownSince(rig, from);
        // Normal play may show a few pictures more between the look at the time and the switch.
        const auto back = std::find_if(shown.begin(), shown.end(), [&](int64_t ms) { return ms < at; });
        EXPECT_LE(back - shown.begin(), 12) << "went on forwards after the switch";
        shown.erase(shown.begin(), back);
        ASSERT_GE(shown.size(), 2u) << "reverse ended at once";
        // The key frame of the second shown (it lies before the picture on the screen).
        EXPECT_GE(shown.front(), at - 1000) << "skipped the key frame of the second shown";
        EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
        EXPECT_LT(shown.back(), 1000) << "reverse stopped before the start";
        // About the time the key-frame pacing needs to go back that far.
        const double expected = double(at) / 1000.0 / c.secondsPerSecond;
        EXPECT_GE(took, expected * 0.5) << "speed " << c.speed;
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, SwitchedFromNormalPlay,
                         ::testing::Values(SpeedCase{8, 8.0}, SpeedCase{16, 16.0}, SpeedCase{32, 32.0},
                                           SpeedCase{-2, 2.0}, SpeedCase{-4, 4.0}, SpeedCase{-8, 8.0},
                                           SpeedCase{-16, 16.0}, SpeedCase{-32, 32.0}, SpeedCase{8, 8.0, true},
                                           SpeedCase{-2, 2.0, true}, SpeedCase{-8, 8.0, true}),
                         [](const auto& info) {
                             const int s = info.param.speed;
                             return (s < 0 ? "Back" : "Forward") + std::to_string(s < 0 ? -s : s) +
                                    (info.param.sound ? "AfterSound" : "");
                         });

// The same after a pause, after a seek, and on a row played a second time.
TEST(EngineSpeeds, KeyFrameSpeedsStartWherePlaybackIsAfterPauseSeekAndReplay)
{
    TestRecording* r = SharedRecording("speeds60", PlaybackSpec(2, 60, false));
    ASSERT_TRUE(r);
    EngineRig rig;
    // After a pause.
    ASSERT_TRUE(rig.Play(r));
    ASSERT_TRUE(PlayTo(rig, 3));
    rig.engine.Pause();
    const int64_t paused = rig.ShownMs();
    size_t from = size_t(rig.sinks[0].Count());
    rig.engine.SetSpeed(8);
    rig.engine.Resume();
    SleepMs(600);
    std::vector<int64_t> shown = ShownSince(rig, from);
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown.front(), paused - 1000);
    EXPECT_GT(shown.back(), paused + 1000);
    // After a seek and some normal play.
    rig.engine.SetSpeed(0);
    rig.engine.SeekTo(30);
    ASSERT_TRUE(PlayTo(rig, 32));
    const int64_t at = rig.ShownMs();
    from = size_t(rig.sinks[0].Count());
    rig.engine.SetSpeed(-4);
    SleepMs(800);
    shown = ShownSince(rig, from);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_LE(shown.back(), at - 1000);
    EXPECT_GE(shown.back(), at - 6000);
    rig.engine.Stop();
    // A row played again at 8x (a positive speed survives Stop) starts from its start.
    rig.engine.SetSpeed(0);
    ASSERT_TRUE(rig.Play(r));
    ASSERT_TRUE(PlayTo(rig, 3));
    rig.engine.SetSpeed(8);
    rig.engine.Stop();
    EXPECT_EQ(rig.engine.speed(), 8);
    const size_t first = size_t(rig.sinks[0].Count());
    ASSERT_TRUE(rig.Play(r));
    SleepMs(500);
    shown = ShownSince(rig, first);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_LT(shown.front(), 1000) << "the replayed row did not start from its start";
    EXPECT_LT(shown[1], 2000) << "the replayed row skipped its first seconds";
    EXPECT_GT(shown.back(), shown.front());
}

// An alarm row played backwards from normal play goes back to the alarm's start and ends there.
TEST(EngineSpeeds, ReverseFromNormalPlayEndsAtTheAlarmStart)
{
    sample::Spec spec = PlaybackSpec(1, 20, false);
    spec.alarms = {AlarmEntry{5000, 12000, 3, 0}};
    TestRecording* r = SharedRecording("alarm-reverse", spec);
    ASSERT_TRUE(r);
    EngineRig rig;
    const AlarmEntry range{5000, 12000, 3, 0};
    ASSERT_TRUE(rig.Play(r, &range));
    ASSERT_TRUE(PlayTo(rig, 8));
    const int64_t at = rig.ShownMs();
    const size_t from = size_t(rig.sinks[0].Count());
    rig.engine.SetSpeed(-2);
    ASSERT_TRUE(WaitUntil([&] { return rig.listener.ends.load() > 0; }, 10000)) << "reverse never ended";
    const std::vector<int64_t> shown = ShownSince(rig, from);
    ASSERT_GE(shown.size(), 2u) << "reverse ended at once";
    EXPECT_LE(shown.front(), at + 40);
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
    EXPECT_GE(shown.back(), 4000);
    EXPECT_LT(shown.back(), 6000);
}

// Camera 1's file of a channel set does not open: the position follows the first pane that did.
TEST(EngineSpeeds, PositionFollowsTheFirstPaneThatOpened)
{
    sample::Spec spec = PlaybackSpec(2, 12, false);
    spec.version = 0x700;   // one file per camera
    auto rec = MakeRecording(spec, "camera1-damaged", [](fixture::Recording& f) {
        if (!f.channels.empty() && f.channels[0].number == 1)
            f.truncateTo = 16;
    });
    ASSERT_TRUE(rec);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(rec.get()));
    ASSERT_FALSE(rig.engine.Channel(0).entry && rig.engine.Channel(0).Reader()) << "camera 1 opened";
    ASSERT_TRUE(rig.engine.FirstReader());
    ASSERT_TRUE(WaitUntil([&] { return rig.engine.GetPosition() >= 3; }, 10000)) << "the position stood still";
    rig.engine.SeekTo(8);
    EXPECT_GE(rig.engine.GetPosition(), 7);
}

// A file whose index is empty: key-frame speeds find their way second by second.
TEST(EngineSpeeds, KeyFrameSpeedsOnAFileWithoutIndex)
{
    // Version 7 headers tell the length, which the search measures from.
    sample::Spec spec = PlaybackSpec(1, 30, false);
    spec.version = 0x700;
    auto rec = MakeRecording(spec, "noindex", [](fixture::Recording& f) {
        for (auto& c : f.channels)
            c.index = std::vector<IndexEntry>{};
    });
    ASSERT_TRUE(rec);
    ASSERT_FALSE(rec->target.recording->readers.at(0)->index.HasEntries());
    EngineRig rig;
    ASSERT_TRUE(rig.Play(rec.get()));
    ASSERT_TRUE(PlayTo(rig, 3));
    const int64_t at = rig.ShownMs();
    size_t from = size_t(rig.sinks[0].Count());
    rig.engine.SetSpeed(8);
    SleepMs(1000);
    std::vector<int64_t> shown = ShownSince(rig, from);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_GE(shown.front(), at - 1000);
    EXPECT_GT(shown.back(), at + 3000) << "8x did not move on";
    const int64_t far = rig.ShownMs();
    ASSERT_EQ(rig.listener.ends.load(), 0) << "8x ran to the end at " << far;
    from = size_t(rig.sinks[0].Count());
    rig.engine.SetSpeed(-8);
    ASSERT_TRUE(WaitUntil([&] { return rig.listener.ends.load() > 0; }, 10000));
    shown = ShownSince(rig, from);
    ASSERT_GE(shown.size(), 2u);
    // Backwards from where 8x was: at most the one key frame already on its way when the speed
    // changed (about a second on) comes first.
    EXPECT_LE(*std::max_element(shown.begin(), shown.end()), far + 1040);
    EXPECT_LT(shown.back(), 1500);
}

// Sound that ends half-way, or a channel that says it has sound and has none, still paces
// playback at about one second per second.
TEST(EngineSpeeds, SoundThatStopsStillPacesAtOneSecondPerSecond)
{
    struct Case { const char* name; int keepSoundMs; };
    for (const Case c : {Case{"half", 4000}, Case{"none", 0}}) {
        // Version 7 files say in their header whether there is sound.
        sample::Spec spec = PlaybackSpec(1, 8, true);
        spec.version = 0x700;
        auto rec = MakeRecording(spec, std::string("soundstops-") + c.name,
                                 [&](fixture::Recording& f) {
                                     const uint64_t first = f.records.empty() ? 0 : f.records.front().time;
                                     std::erase_if(f.records, [&](const fixture::Record& x) {
                                         return x.kind == kKindAudio && x.time >= first + uint64_t(c.keepSoundMs);
                                     });
                                 });
        ASSERT_TRUE(rec) << c.name;
        ASSERT_TRUE(rec->target.recording->readers.at(0)->HasAudio()) << c.name;
        EngineRig rig;
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(rig.Play(rec.get())) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return rig.listener.ends.load() > 0; }, 20000)) << c.name << ": no end";
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_GE(took, 8.0 * 0.75) << c.name << ": raced";
        EXPECT_LE(took, 8.0 * 1.6) << c.name << ": crawled";
    }
}

// After a short backward seek every pane shows the new second within a frame or two, and no
// pane runs ahead of the others.
TEST(EngineSpeeds, PanesInStepRightAfterAShortBackwardSeek)
{
    TestRecording* r = SharedRecording("four30", PlaybackSpec(4, 30, false));
    ASSERT_TRUE(r);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(r));
    for (int back : {1, 2, 3}) {
        ASSERT_TRUE(PlayTo(rig, rig.engine.GetPosition() + 2));
        const int target = std::max(0, int(rig.ShownMs() / 1000) - back);
        rig.engine.SeekTo(target);
        SleepMs(int(2 * kFrameMs) + 40);
        int samples = 0, apart = 0;
        for (int i = 0; i < 20; ++i) {
            int64_t lo = INT64_MAX, hi = 0;
            for (int c = 0; c < 4; ++c) {
                const int64_t t = rig.ShownMs(c);
                lo = std::min(lo, t);
                hi = std::max(hi, t);
            }
            ++samples;
            if (hi - lo > int64_t(2 * kFrameMs))
                ++apart;
            if (i == 0) {
                EXPECT_LT(hi, int64_t(target + 1) * 1000 + 200) << "a pane is still at the old time after " << back;
            }
            SleepMs(50);
        }
        EXPECT_LE(apart, 2) << apart << " of " << samples << " samples with panes apart after seeking back " << back;
    }
}

// While paused, a step shows the next picture of every pane, a step back the previous one
// (decoded from the key frame before it), the picture the pane showed before at that time.
TEST(EngineSpeeds, FrameStepsShowTheNeighbouringPictureInEveryPane)
{
    TestRecording* r = SharedRecording("four30", PlaybackSpec(4, 30, false));
    ASSERT_TRUE(r);
    EngineRig rig(true);
    ASSERT_TRUE(rig.Play(r));
    ASSERT_TRUE(PlayTo(rig, 2));
    SleepMs(int(kFrameMs) * 7 + 10);   // somewhere inside a second, not on its key frame
    rig.engine.Pause();
    SleepMs(100);
    EXPECT_FALSE(rig.engine.StepFrame(0));
    const uint64_t paused = rig.sinks[0].LastTimestamp();
    // Forward: each step one frame on, every pane at the same time.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(rig.engine.StepFrame(1));
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(rig.sinks[size_t(c)].LastTimestamp(), paused + uint64_t(i) * kFrameMs) << "pane " << c;
    }
    // Back: each step one frame back, the same picture as shown at that time before.
    for (int i = 2; i >= -5; --i) {
        ASSERT_TRUE(rig.engine.StepFrame(-1));
        const uint64_t want = paused + uint64_t(int64_t(i) * int64_t(kFrameMs));
        for (int c = 0; c < 4; ++c) {
            CNullVideoSink& s = rig.sinks[size_t(c)];
            ASSERT_EQ(s.LastTimestamp(), want) << "pane " << c << " step to " << i;
            const std::vector<uint64_t> ts = s.Timestamps();
            const std::vector<uint32_t> crc = s.Checksums();
            ASSERT_EQ(ts.size(), crc.size());
            const auto earlier = std::find(ts.begin(), ts.end(), want);
            ASSERT_NE(earlier, ts.end() - 1) << "pane " << c << " never showed " << want << " before";
            EXPECT_EQ(crc[size_t(earlier - ts.begin())], crc.back()) << "pane " << c << " picture at " << want;
        }
    }
    // Playing on goes from the stepped picture.
    const uint64_t stepped = rig.sinks[0].LastTimestamp();
    rig.engine.Resume();
    ASSERT_TRUE(WaitUntil([&] { return rig.sinks[0].Count() > 0 && rig.sinks[0].LastTimestamp() > stepped; }, 3000));
    const std::vector<uint64_t> ts = rig.sinks[0].Timestamps();
    const auto last = std::find(ts.rbegin(), ts.rend(), stepped);
    ASSERT_NE(last, ts.rend());
    ASSERT_NE(last, ts.rbegin());
    EXPECT_EQ(*(last - 1), stepped + kFrameMs);
}

namespace {
// Reads the frame number the test clips carry in their top rows from every picture shown.
class FrameNumberSink : public CNullVideoSink {
public:
    void ShowPicture(const YuvPlanes& picture, uint64_t timestamp) override
    {
        m_number = media::ReadFrameNumber(picture.y, picture.strideY, picture.width, picture.height);
        CNullVideoSink::ShowPicture(picture, timestamp);
    }
    int Number() const { return m_number.load(); }

private:
    std::atomic<int> m_number{-1};
};
} // namespace

// A step each way shows the neighbouring coded frame in every pane, by the number coded in it.
TEST(EngineSpeeds, FrameStepsShowTheNeighbouringCodedFrame)
{
    TestRecording* r = SharedRecording("four30", PlaybackSpec(4, 30, false));
    ASSERT_TRUE(r);
    EngineRig rig;
    std::array<FrameNumberSink, 4> numbered;
    for (int c = 0; c < 4; ++c)
        rig.engine.SetSink(c, &numbered[size_t(c)]);
    ASSERT_TRUE(rig.Play(r));
    ASSERT_TRUE(WaitUntil([&] { return numbered[0].Number() > 60; }, 10000));
    rig.engine.Pause();
    SleepMs(100);
    ASSERT_TRUE(rig.engine.StepFrame(1));   // every pane at the master's picture
    std::array<int, 4> before{};
    for (int c = 0; c < 4; ++c) {
        before[size_t(c)] = numbered[size_t(c)].Number();
        ASSERT_GE(before[size_t(c)], 0) << "pane " << c << " shows no readable frame number";
    }
    struct Step { int direction; int expected; };
    for (const Step s : {Step{1, 1}, Step{1, 2}, Step{-1, 1}, Step{-1, 0}, Step{-1, -1}, Step{-1, -2}}) {
        ASSERT_TRUE(rig.engine.StepFrame(s.direction));
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(numbered[size_t(c)].Number(), before[size_t(c)] + s.expected)
                << "pane " << c << " after a step " << s.direction;
    }
    rig.engine.Stop();
}

// While paused, a seek (slider, timeline, keys, media keys) shows the new moment at once in every
// pane, decoded from its key frame, and the map's fix of that second; a frame step and playing on
// go from there.
TEST(EngineSpeeds, APausedSeekShowsTheNewMomentInEveryPane)
{
    const sample::Spec spec = PlaybackSpec(4, 30, false);
    TestRecording* r = SharedRecording("four30", spec);
    ASSERT_TRUE(r);
    EngineRig rig;
    std::array<FrameNumberSink, 4> numbered;
    for (int c = 0; c < 4; ++c)
        rig.engine.SetSink(c, &numbered[size_t(c)]);
    ASSERT_TRUE(rig.Play(r));
    ASSERT_TRUE(WaitUntil([&] { return numbered[0].Number() > 30; }, 10000));
    rig.engine.Pause();
    SleepMs(100);
    const std::time_t utcStart = sample::UtcStart(spec);
    std::tm utc{};
    gmtime_r(&utcStart, &utc);
    const int startOfHour = utc.tm_min * 60 + utc.tm_sec;
    const int fps = spec.fps;
    for (int second : {20, 7, 0, 29, 13}) {
        rig.engine.SeekTo(second);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(numbered[size_t(c)].Number(), second * fps) << "pane " << c << " after a seek to " << second;
        EXPECT_EQ(FixSecondOfHour(rig.engine.GetGpsSnapshot()), (startOfHour + second) % 3600)
            << "the map after a seek to " << second;
    }
    ASSERT_TRUE(rig.engine.StepFrame(1));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(numbered[size_t(c)].Number(), 13 * fps + 1) << "pane " << c << " after a step";

    rig.engine.SeekTo(5);
    const size_t from = size_t(numbered[0].Count());
    rig.engine.Resume();
    ASSERT_TRUE(WaitUntil([&] { return numbered[0].Number() > 5 * fps + 10; }, 5000));
    const std::vector<uint64_t> all = numbered[0].Timestamps();
    const uint64_t start = rig.engine.Channel(0).FirstReader()->startTime;
    ASSERT_GT(all.size(), from + 2);
    EXPECT_EQ(all[from] - start, 5000u + kFrameMs) << "playing on did not start at the picture after the sought one";
    for (size_t i = from + 1; i < all.size(); ++i)
        EXPECT_EQ(all[i] - all[i - 1], kFrameMs) << "a picture skipped or repeated after playing on";
    rig.engine.Stop();
}

// The position reported is that of the picture the master pane shows, at every kind of speed
// (the read thread runs ahead of the pictures, a second at normal speed and more when it turns
// back) and right after a pause.
TEST(EngineSpeeds, ThePositionIsThatOfTheShownPicture)
{
    struct Case { int speed; bool sound; };
    for (const Case c : {Case{0, true}, Case{8, true}, Case{-4, true}, Case{16, false}}) {
        TestRecording* r = c.sound ? SharedRecording("speeds60-sound", PlaybackSpec(2, 60, true))
                                   : SharedRecording("speeds60", PlaybackSpec(2, 60, false));
        ASSERT_TRUE(r);
        EngineRig rig;
        ASSERT_TRUE(rig.Play(r));
        rig.engine.SeekTo(10);
        ASSERT_TRUE(PlayTo(rig, 12));
        rig.engine.SetSpeed(c.speed);
        int samples = 0, off = 0;
        int64_t worst = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
        while (std::chrono::steady_clock::now() < until) {
            const int64_t before = rig.ShownMs();
            const int64_t reported = rig.engine.GetPosition();
            const int64_t after = rig.ShownMs();
            SleepMs(10);
            if (before != after)
                continue;   // a picture came between the readings
            ++samples;
            if (reported != before / 1000) {
                ++off;
                worst = std::max<int64_t>(worst, std::llabs(reported * 1000 - before));
            }
        }
        ASSERT_GT(samples, 10) << c.speed;
        // A store of the picture's time may fall between the two readings once in a while.
        EXPECT_LE(off, samples / 20) << "speed " << c.speed << (c.sound ? " with sound" : "") << ": " << off << " of "
                                     << samples << " positions not the shown picture's, up to " << worst << " ms off";
        rig.engine.Pause();
        SleepMs(100);
        EXPECT_EQ(rig.engine.PositionMs(), rig.ShownMs()) << "paused at speed " << c.speed;
        EXPECT_EQ(rig.engine.GetPosition(), int(rig.ShownMs() / 1000)) << "paused at speed " << c.speed;
        rig.engine.Stop();
    }
}

namespace {
// Milliseconds from the start to the last picture of channel `c`'s file, read as playback reads it.
int64_t LastPictureMs(CDiskVideo* rec, int c)
{
    const CxFileReader* model = rec->readers.at(size_t(c));
    std::unique_ptr<CxFileReader> r(CreateFileReader(0, model->path, model->channel));
    if (!r)
        return -1;
    r->SeekToFirstFrame();
    uint64_t last = 0;
    CxMemUnit* unit = nullptr;
    while (r->StepFrame(0, &unit, 0)) {
        std::unique_ptr<CxMemUnit> u(unit);
        if (u && u->Head()->Kind() == kKindVideo)
            last = u->Head()->timestamp;
    }
    return last > r->startTime ? int64_t(last - r->startTime) : -1;
}
} // namespace

// End shows the last picture of every pane and keeps it.
TEST(EngineSpeeds, SeekToEndShowsTheLastPictureOfEveryPane)
{
    const sample::Spec spec = PlaybackSpec(4, 30, false);
    TestRecording* r = SharedRecording("four30", spec);
    ASSERT_TRUE(r);
    EngineRig rig;
    std::array<FrameNumberSink, 4> numbered;
    for (int c = 0; c < 4; ++c)
        rig.engine.SetSink(c, &numbered[size_t(c)]);
    ASSERT_TRUE(rig.Play(r));
    ASSERT_TRUE(WaitUntil([&] { return numbered[0].Number() > 10; }, 10000));
    rig.engine.Pause();
    rig.engine.SeekToEnd();
    std::array<int, 4> last{};
    for (int c = 0; c < 4; ++c) {
        const int64_t ms = LastPictureMs(r->target.recording, c);
        ASSERT_GT(ms, (spec.seconds - 1) * 1000) << "pane " << c;
        last[size_t(c)] = int(ms / int64_t(kFrameMs));
        EXPECT_EQ(numbered[size_t(c)].Number(), last[size_t(c)]) << "pane " << c;
    }
    EXPECT_EQ(rig.engine.PositionMs(), LastPictureMs(r->target.recording, 0));
    SleepMs(300);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(numbered[size_t(c)].Number(), last[size_t(c)]) << "pane " << c << " did not keep its last picture";
    EXPECT_EQ(rig.listener.ends.load(), 0);
    rig.engine.Stop();
}

// A seek while going back by key frames goes back from the moment sought: from the end (its last
// second's key frame first) and from a second's start.
TEST(EngineSpeeds, ASeekWhileGoingBackByKeyFramesGoesBackFromThere)
{
    TestRecording* r = SharedRecording("speeds60", PlaybackSpec(2, 60, false));
    ASSERT_TRUE(r);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(r));
    // Far from the start, which going back would reach (and end the run) on a slow machine.
    rig.engine.SeekTo(30);
    ASSERT_TRUE(PlayTo(rig, 30));
    rig.engine.SetSpeed(-8);
    SleepMs(200);
    ASSERT_EQ(rig.listener.ends.load(), 0);
    struct Case {
        const char* what;
        std::function<void()> seek;
        int64_t to;   // the picture the seek shows; going back, the next is at most 1 s before it
    };
    const int64_t end = LastPictureMs(r->target.recording, 0);
    const Case cases[] = {
        {"the end", [&] { rig.engine.SeekToEnd(); }, end},
        {"40 s", [&] { rig.engine.SeekTo(40); }, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int ends = rig.listener.ends.load();
        // Counted before the seek: on a slow machine going back may take its first step before
        // the test looks again. Pictures of before the seek may still come first.
        const size_t from = size_t(rig.sinks[0].Count());
        c.seek();
        SleepMs(700);
        std::vector<int64_t> shown = ShownSince(rig, from);
        EXPECT_EQ(rig.listener.ends.load(), ends) << "going back ended at once";
        const auto sought = std::find(shown.begin(), shown.end(), c.to);
        ASSERT_NE(sought, shown.end()) << "the seek did not show its picture";
        shown.erase(shown.begin(), sought + 1);
        ASSERT_GE(shown.size(), 3u) << "going back stood still";
        EXPECT_LT(shown.front(), c.to);
        EXPECT_GE(shown.front(), c.to - 1000) << "skipped the key frame of the second sought";
        EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
    }
    rig.engine.Stop();
}

namespace {
// Remembers, by the clock, when each picture was shown.
class TimedSink : public CNullVideoSink {
public:
    using Clock = std::chrono::steady_clock;
    void ShowPicture(const YuvPlanes& picture, uint64_t timestamp) override
    {
        {
            std::lock_guard<std::mutex> g(m_timesLock);
            m_times.emplace_back(Clock::now(), timestamp);
        }
        CNullVideoSink::ShowPicture(picture, timestamp);
    }
    std::vector<std::pair<Clock::time_point, uint64_t>> Times()
    {
        std::lock_guard<std::mutex> g(m_timesLock);
        return m_times;
    }

private:
    std::mutex m_timesLock;
    std::vector<std::pair<Clock::time_point, uint64_t>> m_times;
};
} // namespace

// Every step of the speed ladder plays at its number, within 10 %: the recording's seconds
// passed per second of the clock, between the first and the last picture shown in a span.
TEST(EngineSpeeds, EverySpeedOfTheLadderPlaysAtItsNumber)
{
    TestRecording* r = SharedRecording("speeds60", PlaybackSpec(2, 60, false));
    ASSERT_TRUE(r);
    TimedSink timed;   // outlives the rig, whose engine draws into it until it stops
    EngineRig rig;
    rig.engine.SetSink(0, &timed);
    ASSERT_TRUE(rig.Play(r));
    for (int speed : {2, 4, 8, 16, 32, -2, -4, -8, -16, -32}) {
        const int magnitude = std::abs(speed);
        const int spanMs = std::min(2000, 36000 / magnitude);
        double best = 0;
        // A stall of the (shared) machine spoils one measurement: the best of three counts.
        for (int attempt = 0; attempt < 3 && std::abs(best - 1.0) > 0.1; ++attempt) {
            rig.engine.SetSpeed(0);
            rig.engine.SeekTo(speed > 0 ? 3 : 56);
            rig.engine.SetSpeed(speed);
            SleepMs(300);
            const size_t from = timed.Times().size();
            SleepMs(spanMs);
            const auto times = timed.Times();
            if (times.size() < from + 3)
                continue;
            const auto& a = times[from];
            const auto& b = times.back();
            const double media = std::abs(double(int64_t(b.second) - int64_t(a.second))) / 1000.0;
            const double wall = std::chrono::duration<double>(b.first - a.first).count();
            const double ratio = wall > 0 ? media / wall / magnitude : 0;
            if (std::abs(ratio - 1.0) < std::abs(best - 1.0))
                best = ratio;
        }
        EXPECT_NEAR(best, 1.0, 0.1) << "speed " << speed << " played at " << best * speed;
    }
    EXPECT_EQ(rig.listener.ends.load(), 0);
}

// A file whose index is empty: a paused seek finds the second by its estimate and still shows
// that second's first picture.
TEST(EngineSpeeds, APausedSeekInAFileWithoutIndex)
{
    sample::Spec spec = PlaybackSpec(1, 30, false);
    spec.version = 0x700;   // the header tells the length, which the search measures from
    auto rec = MakeRecording(spec, "noindex-seek", [](fixture::Recording& f) {
        for (auto& c : f.channels)
            c.index = std::vector<IndexEntry>{};
    });
    ASSERT_TRUE(rec);
    ASSERT_FALSE(rec->target.recording->readers.at(0)->index.HasEntries());
    EngineRig rig;
    FrameNumberSink numbered;
    rig.engine.SetSink(0, &numbered);
    ASSERT_TRUE(rig.Play(rec.get()));
    ASSERT_TRUE(WaitUntil([&] { return numbered.Number() > 10; }, 5000));
    rig.engine.Pause();
    SleepMs(100);
    for (int second : {20, 3, 27, 11}) {
        rig.engine.SeekTo(second);
        EXPECT_EQ(numbered.Number(), second * spec.fps) << "after a seek to " << second;
        EXPECT_EQ(rig.engine.PositionMs(), int64_t(second) * 1000);
    }
    rig.engine.Stop();
}
