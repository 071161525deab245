// The playback engine without a window or a sound device: null video sinks and the capture
// sound output. Sound equal to the master channel's decoded audio, speeds, pacing, seeking,
// alarm ranges, synchronisation, hidden channels, damaged recordings and failures.
#include "EngineRig.h"

#include "VoiceStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

namespace {
constexpr uint64_t kStartMs = 9ull * 3600 * 1000;   // the sample recordings start at 09:00:00

// Every audio unit of the recording's first channel decoded in file order, as `vidorra-cli audio` does.
std::vector<int16_t> DecodedAudio(CDiskVideo* rec)
{
    CxFileReader* model = rec->readers.at(0);
    // A reader of its own, made from the path and channel of the recording's first one, steps
    // through the file, so the recording's own reader keeps its place.
    std::unique_ptr<CxFileReader> r(CreateFileReader(0, model->path, model->channel));
    std::vector<int16_t> out;
    if (!r)
        return out;
    // One decoder state, chosen by the file's audio format, serves the whole loop, so whatever it
    // carries from one unit to the next follows file order.
    VoiceStates states;
    void* state = states.ForAudioFormat(r->GetAudioFormat());
    r->SeekToFirstFrame();
    std::vector<int16_t> buf(kVoiceOutputSamples);
    CxMemUnit* unit = nullptr;
    // StepFrame hands the unit over as a raw pointer. The unique_ptr takes it at once, so the
    // `continue` for null or non-audio units frees it too.
    while (r->StepFrame(0, &unit, 0)) {
        std::unique_ptr<CxMemUnit> u(unit);
        if (!u || u->Head()->Kind() != kKindAudio)
            continue;
        // The length is capped at the bytes really held, as a unit's head may claim more. `n` goes
        // in as payload bytes and comes back as the number of samples decoded, which is what gets
        // appended.
        uint16_t n = uint16_t(std::min(uint32_t{u->Head()->length}, u->Held()));
        if (VoiceDecodeFrame(state, u->Payload(), buf.data(), &n, buf.size()) == kVoiceOk)
            out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    return out;
}

// Zeros are dropped from both sides of the comparison: gaps that the output fills with silence
// must not count as differences, and a zero that belongs to the decoded sound then vanishes from
// both lists alike.
std::vector<int16_t> WithoutSilence(const std::vector<int16_t>& s)
{
    std::vector<int16_t> out;
    std::copy_if(s.begin(), s.end(), std::back_inserter(out), [](int16_t v) { return v != 0; });
    return out;
}
} // namespace

TEST(Engine, SoundIsTheMasterChannelsDecodedAudioInOrder)
{
    TestRecording* r = SharedRecording("sound", PlaybackSpec(2, 8));
    ASSERT_TRUE(r);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(r));
    EXPECT_TRUE(rig.engine.Channel(0).isMaster.load());
    EXPECT_TRUE(rig.engine.SoundInUse());
    EXPECT_TRUE(WaitUntil([&] { return rig.listener.ends.load() > 0; }, 20000)) << "no end";
    rig.engine.Stop();
    const std::vector<int16_t> heard = WithoutSilence(rig.sound.Played());
    const std::vector<int16_t> expected = WithoutSilence(DecodedAudio(r->target.recording));
    // At 8000 samples a second this asks for more than six seconds of non-zero sound from the
    // eight recorded. Without it a nearly empty reference would make the checks below prove
    // little.
    ASSERT_GT(expected.size(), 8000u * 6);
    // Nearly all of it was heard, and what was heard is the decoded sound in order.
    EXPECT_GT(heard.size(), expected.size() * 8 / 10);
    ASSERT_FALSE(heard.empty());
    // The last 2000 samples heard, or all if there are fewer, are looked up in the decoded audio
    // to line the two lists up.
    const size_t probe = std::min<size_t>(heard.size(), 2000);
    const size_t from = heard.size() - probe;   // the end: the start may differ
    auto at = std::search(expected.begin(), expected.end(), heard.begin() + long(from), heard.end());
    ASSERT_NE(at, expected.end()) << "the last sound heard is not in the decoded audio";
    // How many decoded samples are missing at the start of what was heard. With 60000 expected and
    // 59200 heard, `from` is 57200; if that tail is found at 58000 the offset is 800, and heard[i]
    // must equal expected[i + 800]. A negative offset would mean extra samples were heard, and
    // would point before the start of `expected`.
    const long offset = long(at - expected.begin()) - long(from);
    ASSERT_GE(offset, 0);
    const size_t skip = 800;   // the first 100 ms may be the output starting up
    ASSERT_GT(heard.size(), skip);
    // This form of std::equal does not check the end of `expected`. It stays in range because the
    // tail was found there whole, so offset + heard.size() is at most expected.size().
    EXPECT_TRUE(std::equal(heard.begin() + long(skip), heard.end(), expected.begin() + offset + long(skip)));
}

TEST(Engine, FastSpeedIsSilentAndPauseStopsTheSound)
{
    TestRecording* r = SharedRecording("speeds", PlaybackSpec(1, 30));
    ASSERT_TRUE(r);
    EngineRig rig;
    auto& played = rig.engine.counters().audioUnitsPlayed;
    ASSERT_TRUE(rig.Play(r));
    ASSERT_TRUE(WaitUntil([&] { return played.load() > 10; }, 5000));
    EXPECT_TRUE(rig.sound.IsPlaying());

    rig.engine.Pause();
    EXPECT_FALSE(rig.sound.IsPlaying());
    // Units already on their way may still be counted just after the pause, so the count is taken
    // once they have had 100 ms to settle.
    SleepMs(100);
    const uint64_t paused = played.load();
    SleepMs(500);
    EXPECT_EQ(played.load(), paused);

    rig.engine.Resume();
    EXPECT_TRUE(rig.sound.IsPlaying());
    EXPECT_TRUE(WaitUntil([&] { return played.load() > paused + 5; }, 3000));

    // Speed 0 is normal play; 2 is a fast speed, at which reading goes on (readPasses) but no
    // audio unit is played.
    rig.engine.SetSpeed(2);
    EXPECT_FALSE(rig.sound.IsPlaying());
    rig.engine.SelectChannel(0);   // selecting during fast play does not start the sound
    EXPECT_FALSE(rig.sound.IsPlaying());
    SleepMs(100);
    const uint64_t fast = played.load();
    SleepMs(500);
    EXPECT_EQ(played.load(), fast);
    EXPECT_GT(rig.engine.counters().readPasses.load(), 0u);

    rig.engine.SetSpeed(0);
    EXPECT_TRUE(rig.sound.IsPlaying());
}

// Counts passes of the read loop over a stretch of real time instead of looking at pictures, so
// the pace is measured apart from decoding and showing.
TEST(Engine, ReadThreadPacingByCountingPasses)
{
    TestRecording* r = SharedRecording("pacing", PlaybackSpec(1, 60, false));
    ASSERT_TRUE(r);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(r));
    struct Case { int speed; int seekTo; int windowMs; double perSecond; };
    // Backward play starts at second 50 to have footage behind it. The check after the loop that
    // no end was told shows that no case ran out of recording, which would have cut its count
    // short.
    const Case cases[] = {{2, 0, 2000, 50.0}, {16, 0, 2000, 16.0}, {-8, 50, 3000, 8.0}, {0, 0, 2000, 25.0}};
    for (const Case& c : cases) {
        rig.engine.SeekTo(c.seekTo);
        rig.engine.SetSpeed(c.speed);
        SleepMs(200);
        const uint64_t before = rig.engine.counters().readPasses.load();
        SleepMs(c.windowMs);
        const double passes = double(rig.engine.counters().readPasses.load() - before);
        const double expected = c.perSecond * c.windowMs / 1000.0;
        // Speed 2 expects 50 x 2000 / 1000 = 100 passes and accepts 50 to 121. The lower bound is
        // loose for a busy machine; the extra 1 covers a pass that falls on the edge of the
        // window.
        EXPECT_GE(passes, expected * 0.5) << "speed " << c.speed;
        EXPECT_LE(passes, expected * 1.2 + 1) << "speed " << c.speed;
    }
    EXPECT_EQ(rig.listener.ends.load(), 0);
}

TEST(Engine, SeekToZeroShowsAPictureInEveryPane)
{
    TestRecording* r = SharedRecording("four", PlaybackSpec(4, 30));
    ASSERT_TRUE(r);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(r));
    ASSERT_EQ(rig.Open().size(), 4u);
    // Every pane must first be more than two seconds in. Otherwise a picture from before the seek
    // could already meet the test for second 0 below.
    ASSERT_TRUE(WaitUntil([&] { return rig.engine.GetPosition() >= 3; }, 10000));
    for (CPlaybackChannel* c : rig.Open())
        ASSERT_GT(c->lastTimestamp.load(), kStartMs + 2000);
    rig.engine.SeekTo(0);
    EXPECT_TRUE(WaitUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (rig.sinks[size_t(i)].LastTimestamp() > kStartMs + 1000)
                return false;
        return true;
    }, 3000)) << "a pane did not show the picture of second 0";
    EXPECT_TRUE(WaitUntil([&] { return rig.engine.GetPosition() >= 1; }, 5000)) << "playback did not continue";
}

TEST(Engine, AlarmRangeEndsAtItsEndSecondAndBackwardsAtItsStart)
{
    sample::Spec spec = PlaybackSpec(1, 20, false);
    // The first two values are the range's start and end in milliseconds from the start of the
    // recording: seconds 5 to 8.
    spec.alarms = {AlarmEntry{5000, 8000, 3, 0}};
    TestRecording* r = SharedRecording("alarm", spec);
    ASSERT_TRUE(r);
    EngineRig rig;
    const AlarmEntry range{5000, 8000, 3, 0};
    ASSERT_TRUE(rig.Play(r, &range));
    // The run opens near the start of the range, not at second 0; the bound leaves a second of
    // slack before second 5.
    EXPECT_GE(rig.engine.GetPosition(), 4);
    ASSERT_TRUE(WaitUntil([&] { return rig.listener.ends.load() == 1; }, 10000));
    EXPECT_EQ(rig.engine.GetPosition(), 8);
    rig.engine.Stop();

    ASSERT_TRUE(rig.Play(r, &range));
    // Play starts at the beginning of the range, where backward play would have almost nothing to
    // cross, so the test first moves to second 7.
    rig.engine.SeekTo(7);
    rig.engine.SetSpeed(-2);
    // The listener's count runs on over both plays of this rig, so the second end brings it to 2.
    ASSERT_TRUE(WaitUntil([&] { return rig.listener.ends.load() == 2; }, 10000));
    EXPECT_LT(rig.engine.GetPosition(), 5);
    EXPECT_GE(rig.engine.GetPosition(), 3);
    rig.engine.Stop();
    // Time for a wrongly repeated end to arrive before the count is checked again.
    SleepMs(100);
    EXPECT_EQ(rig.listener.ends.load(), 2);
}

TEST(Engine, NoEndAfterStop)
{
    TestRecording* r = SharedRecording("short", PlaybackSpec(1, 2, false));
    ASSERT_TRUE(r);
    EngineRig rig;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(rig.Play(r));
        // Stop just around the end of the recording.
        SleepMs(1900 + i * 40);
        // The stops fall at 1900, 1940, 1980, 2020 and 2060 ms of a two-second recording, so they
        // land on both sides of its end. An end told while Stop runs is allowed, but at most one,
        // and none once Stop has returned.
        const int before = rig.listener.ends.load();
        rig.engine.Stop();
        const int after = rig.listener.ends.load();
        SleepMs(50);
        EXPECT_EQ(rig.listener.ends.load(), after) << "an end told after Stop returned";
        EXPECT_LE(after - before, 1);
    }
}

TEST(Engine, PanesStayInStepWithTheSound)
{
    TestRecording* r = SharedRecording("sync", PlaybackSpec(4, 60));
    ASSERT_TRUE(r);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(r));
    ASSERT_TRUE(WaitUntil([&] { return rig.engine.counters().audioUnitsPlayed.load() > 25; }, 5000));
    // One picture at 25 a second lasts 40 ms.
    const int interval = 40;
    int samples = 0, close = 0, ahead = 0, behind = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        SleepMs(50);
        const int64_t master = int64_t(rig.engine.MasterTimestamp());
        // The moment being heard now: the stamp of the last audio unit, plus its 40 ms, minus what
        // is still queued. 8000 samples a second of two bytes are 16 bytes per millisecond, so 960
        // queued bytes are 60 ms and the result is the stamp minus 20 ms.
        const int64_t sound = int64_t(rig.engine.counters().lastAudioTimestamp.load()) + interval -
                              int64_t(rig.sound.QueuedBytes() / 16);
        ++samples;
        if (std::llabs(master - sound) <= 2 * interval)
            ++close;
        bool lagging = false;
        for (CPlaybackChannel* c : rig.Open()) {
            const int64_t t = int64_t(c->lastTimestamp.load());
            // `ahead` counts every pane found more than one frame early and must stay 0. `behind`
            // counts a sample once, however many panes lag by more than two frames, and a tenth of
            // the samples may do so.
            if (t > master + interval)
                ++ahead;
            if (t < master - 2 * interval)
                lagging = true;
        }
        behind += lagging ? 1 : 0;
    }
    EXPECT_GE(close, samples * 9 / 10) << close << " of " << samples << " samples within two frames";
    EXPECT_EQ(ahead, 0);
    EXPECT_LE(behind, samples / 10) << behind << " of " << samples << " samples with a pane two frames behind";
}

TEST(Engine, HiddenFirstChannelShowsNothingWhileTheOthersPlay)
{
    sample::Spec spec = PlaybackSpec(2, 6, false);
    // With this version and the device type set below, the reader marks the first channel as
    // hidden; the assertion on firstChannelHidden confirms it before anything is played.
    spec.version = 0x501;
    auto rec = MakeRecording(spec, "hidden", [](fixture::Recording& r) { r.deviceType = 0xF003; });
    ASSERT_TRUE(rec);
    ASSERT_TRUE(rec->target.recording->readers.at(0)->firstChannelHidden);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(rec.get()));
    ASSERT_TRUE(WaitUntil([&] { return rig.sinks[1].Count() > 20; }, 5000));
    // The second pane has shown over 20 pictures by now, so a zero here is not just a slow start.
    EXPECT_EQ(rig.sinks[0].Count(), 0u);
    // Its units still move its time, so it can pace the others.
    EXPECT_GT(rig.engine.Channel(0).lastTimestamp.load(), kStartMs);
    rig.engine.Stop();
}

TEST(Engine, DamagedRecordingsPlayWhatTheyHoldAndEnd)
{
    struct Damage { const char* name; std::function<void(fixture::Recording&)> alter; };
    const Damage cases[] = {
        {"cut", [](fixture::Recording& r) { r.truncateTo = 60000; }},
        {"garbage", [](fixture::Recording& r) {
             // The fixed seed gives the same garbage in each run. Records 0, 3, 6 and so on lose
             // their payload bytes; the other fields of the record are left as they were.
             uint32_t x = 7;
             for (size_t i = 0; i < r.records.size(); i += 3)
                 for (uint8_t& b : r.records[i].payload)
                     b = uint8_t(x = x * 1103515245u + 12345u);
         }},
        {"stray", [](fixture::Recording& r) {
             // Three bytes that belong to no record go in front of records 5, 22, 39 and so on, so
             // the reader has to find the next record again.
             for (size_t i = 5; i < r.records.size(); i += 17)
                 r.records[i].strayBefore = {0x12, 0x34, 0x56};
         }},
        {"lengths", [](fixture::Recording& r) {
             // Records 9, 32, 55 and so on claim 600000 bytes, whatever they really hold.
             for (size_t i = 9; i < r.records.size(); i += 23)
                 r.records[i].lengthField = 600000;
         }},
    };
    int played = 0;
    EngineRig rig;
    for (const Damage& d : cases) {
        auto rec = MakeRecording(PlaybackSpec(2, 4, true), std::string("damaged-") + d.name, d.alter);
        if (!rec)
            continue;   // a file the readers refuse cannot be played at all: nothing to check
        ++played;
        // One rig and listener serve all the cases, so the end is awaited relative to the count
        // before this play.
        const int endsBefore = rig.listener.ends.load();
        ASSERT_TRUE(rig.Play(rec.get())) << d.name;
        // Seeks while paused decode what they find and come back.
        rig.engine.Pause();
        const auto t0 = std::chrono::steady_clock::now();
        rig.engine.SeekTo(2);
        rig.engine.SeekToEnd();
        rig.engine.SeekTo(0);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << d.name << ": seeks hung";
        rig.engine.Resume();
        EXPECT_TRUE(WaitUntil([&] { return rig.listener.ends.load() > endsBefore; }, 15000)) << d.name << ": no end";
        // Stop has to come before the end of the loop body, where `rec` goes away while the rig
        // lives on for the next case.
        rig.engine.Stop();
        EXPECT_FALSE(rig.engine.ThreadsRunning());
    }
    // Refused files are skipped above, so this keeps the test from passing with hardly anything
    // played: three of the four must open.
    EXPECT_GE(played, 3);
}

TEST(Engine, PauseKeepsThePictureAndARepaintShowsItAgain)
{
    TestRecording* r = SharedRecording("four", PlaybackSpec(4, 30));
    ASSERT_TRUE(r);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(r));
    CPlaybackChannel& c = rig.engine.Channel(2);
    CNullVideoSink& sink = rig.sinks[2];
    ASSERT_TRUE(WaitUntil([&] { return sink.Count() > 5; }, 5000));
    rig.engine.Pause();
    SleepMs(200);
    const uint64_t shown = sink.Count();
    const uint64_t stamp = c.lastTimestamp.load();
    SleepMs(400);
    EXPECT_EQ(c.lastTimestamp.load(), stamp) << "a paused channel went on decoding";
    EXPECT_EQ(sink.Count(), shown);
    // A repaint shows the kept picture once more without decoding: the sink's count rises by
    // exactly one and the timestamp stays that of the paused picture.
    EXPECT_TRUE(c.ShowKept());
    EXPECT_EQ(sink.Count(), shown + 1);
    EXPECT_EQ(sink.LastTimestamp(), stamp);
    rig.engine.Resume();
    EXPECT_TRUE(WaitUntil([&] { return c.lastTimestamp.load() > stamp; }, 3000));
}

TEST(Engine, SelectingAPaneWithoutSoundKeepsNormalPace)
{
    TestRecording* two = SharedRecording("twosound", PlaybackSpec(2, 30));
    ASSERT_TRUE(two);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(two));
    ASSERT_TRUE(WaitUntil([&] { return rig.engine.GetPosition() >= 1; }, 5000));
    rig.engine.SelectChannel(1);   // no sound on channel 2: the fastest pane, channel 1, paces
    EXPECT_TRUE(rig.engine.Channel(0).isMaster.load());
    EXPECT_FALSE(rig.sound.IsPlaying());
    // Positions are whole seconds, so two seconds at normal pace can read as 1, 2 or 3 depending
    // on where in a second the count began.
    const int from = rig.engine.GetPosition();
    SleepMs(2000);
    const int moved = rig.engine.GetPosition() - from;
    EXPECT_GE(moved, 1);
    EXPECT_LE(moved, 3) << "playback raced once the selected pane had no sound";
    rig.engine.SelectChannel(0);
    EXPECT_TRUE(rig.sound.IsPlaying());
}

TEST(Engine, NoSoundDeviceSilencesThisRunOnlyAndKeepsTheChoice)
{
    TestRecording* r = SharedRecording("nosound", PlaybackSpec(2, 3));
    ASSERT_TRUE(r);
    // With these rig flags the sound output does not open. The user's setting (SoundOn) must
    // survive that, while SoundInUse tells what this run really does.
    EngineRig rig(false, true);
    rig.engine.SetSoundOn(true);
    ASSERT_TRUE(rig.Play(r));
    EXPECT_TRUE(rig.engine.SoundOn()) << "the user's choice was changed";
    EXPECT_FALSE(rig.engine.SoundInUse());
    EXPECT_FALSE(rig.sound.IsOpen());
    EXPECT_TRUE(WaitUntil([&] { return rig.listener.ends.load() == 1; }, 10000));
    // At the 25 passes a second of normal speed, three seconds make about 75, so more than 50
    // shows that reading ran through most of the recording without sound to pace it.
    EXPECT_GT(rig.engine.counters().readPasses.load(), 50u);
    EXPECT_EQ(rig.engine.counters().audioUnitsPlayed.load(), 0u);
    rig.engine.Stop();
    EXPECT_FALSE(rig.engine.ThreadsRunning());
    EXPECT_TRUE(rig.engine.SoundOn());
}

TEST(Engine, APaneThatCannotShowStaysEmptyAndTheOthersPlay)
{
    TestRecording* r = SharedRecording("four", PlaybackSpec(4, 30));
    ASSERT_TRUE(r);
    EngineRig rig;
    // Set before Play, because that is when the sinks are opened.
    rig.sinks[1].SetOpenFails(true);
    ASSERT_TRUE(rig.Play(r));
    {
        // The listener's list of failures is shared with the engine's callbacks, so it is read
        // under the listener's lock.
        std::lock_guard<std::mutex> g(rig.listener.lock);
        ASSERT_EQ(rig.listener.failures.size(), 1u);
        EXPECT_EQ(rig.listener.failures[0], "CreateDDraw failed!!!");
    }
    EXPECT_FALSE(rig.engine.Channel(1).HasRecording());
    EXPECT_TRUE(WaitUntil([&] { return rig.sinks[3].Count() > 10 && rig.sinks[0].Count() > 10; }, 5000));
    EXPECT_EQ(rig.sinks[1].Count(), 0u);
}

TEST(Engine, StopClosesEverySinkAndLeavesNothingQueued)
{
    TestRecording* r = SharedRecording("four", PlaybackSpec(4, 30));
    ASSERT_TRUE(r);
    EngineRig rig;
    ASSERT_TRUE(rig.Play(r));
    ASSERT_TRUE(WaitUntil([&] { return rig.sinks[3].Count() > 5; }, 5000));
    // Stopped in the middle of play, with 30 seconds recorded and pictures still flowing, so there
    // is work under way for Stop to clear.
    rig.engine.Stop();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(rig.sinks[size_t(i)].IsOpen()) << i;
        EXPECT_FALSE(rig.engine.Channel(i).IsDecoding());
        EXPECT_EQ(rig.engine.Channel(i).QueuedUnits(), 0u);
    }
    EXPECT_FALSE(rig.sound.IsOpen());
    EXPECT_EQ(rig.engine.state(), CPlaybackEngine::Idle);
}

// Opened paused (a window showing footage at start-up): every pane and the map at the first
// moment at once, nothing played until Resume, which goes on from there.
TEST(Engine, OpenedPausedShowsTheFirstMomentAndWaits)
{
    TestRecording* r = SharedRecording("four", PlaybackSpec(4, 30));
    ASSERT_TRUE(r);
    EngineRig rig;
    ASSERT_TRUE(rig.engine.OpenAndPlay(r->target.day, r->target.recording, nullptr, true));
    EXPECT_EQ(rig.engine.state(), CPlaybackEngine::Paused);
    // The counts are read straight after OpenAndPlay returns, with no wait: the first pictures
    // have to be shown before it comes back. They also serve as the reference for the check that
    // nothing plays while paused.
    std::array<uint64_t, 4> shown{};
    for (int c = 0; c < 4; ++c) {
        shown[size_t(c)] = rig.sinks[size_t(c)].Count();
        EXPECT_GT(shown[size_t(c)], 0u) << "pane " << c << " shows nothing";
        EXPECT_EQ(rig.sinks[size_t(c)].LastTimestamp(), kStartMs) << "pane " << c;
    }
    EXPECT_EQ(rig.engine.PositionMs(), 0);
    EXPECT_NE(rig.engine.GetGpsSnapshot().status, 0) << "no fix for the map";
    SleepMs(400);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(rig.sinks[size_t(c)].Count(), shown[size_t(c)]) << "pane " << c << " played on while paused";
    EXPECT_FALSE(rig.sound.IsPlaying());
    rig.engine.Resume();
    EXPECT_TRUE(WaitUntil([&] { return rig.engine.PositionMs() >= 1000; }, 5000)) << "Resume did not play on";
    EXPECT_TRUE(rig.sound.IsPlaying());
}

namespace {
// Calls `during` on the engine's thread each time a picture is shown, once armed.
class ShowingListener : public CountingListener {
public:
    void OnPictureShown(int, uint64_t) override
    {
        // The exchange disarms in the same step as it tests, so when several panes show pictures
        // only the first one runs `during`; the rest pass straight through.
        if (armed.exchange(false) && during)
            during();
    }
    std::atomic<bool> armed{false};
    std::function<void()> during;
};
} // namespace

// The window's position tick never waits for the read thread: asked while a seek holds the read
// lock (its pictures are being decoded), the position answers at once.
TEST(Engine, ThePositionDoesNotWaitForTheReadLock)
{
    TestRecording* r = SharedRecording("four", PlaybackSpec(4, 30));
    ASSERT_TRUE(r);
    // The engine is built on references to the sound and the listener, so both are declared first
    // and outlive it.
    CCaptureSound sound;
    ShowingListener listener;
    CPlaybackEngine engine(sound, listener);
    ASSERT_TRUE(engine.OpenAndPlay(r->target.day, r->target.recording, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return engine.PositionMs() > 500; }, 5000));
    // With playback paused and given time to settle, the next picture shown comes from the seek
    // and not from ordinary play.
    engine.Pause();
    SleepMs(100);
    std::atomic<bool> inside{false}, answered{false}, waitedOut{false};
    listener.during = [&] {
        inside = true;
        // The seek holds the read lock here; it lets go only when the position was read or
        // after two seconds.
        waitedOut = !WaitUntil([&] { return answered.load(); }, 2000);
    };
    // Armed only after `during` is set: the atomic store makes the finished function visible to
    // the thread that shows the picture.
    listener.armed = true;
    // SeekTo runs on its own thread because it does not return while `during` holds it up, and
    // this thread has to ask for the position meanwhile.
    std::thread seek([&] { engine.SeekTo(20); });
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }, 5000));
    (void)engine.GetPosition();
    // Reached only once GetPosition has returned. Had that call waited for the read lock, `during`
    // would have run out its two seconds first and set `waitedOut`.
    answered = true;
    seek.join();
    EXPECT_FALSE(waitedOut.load()) << "the position waited for the seek's read lock";
    engine.Stop();
}
