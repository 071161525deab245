/*
 * Checks the calculations behind playback against tables of expected values: pane layout, speed
 * steps, read waits, budgets for reverse play and threads, volume, the choice of master pane, GPS
 * records and load shedding. No window, recording or thread is needed, because each function gets
 * all its facts as arguments. Two tests carry results forward: the election is run again with the
 * minimum it found before, and the shedding ladder keeps its level between updates and is driven
 * by a clock the test advances itself.
 */
#include "GpsSnapshot.h"
#include "LoadShedding.h"
#include "PlaybackMaths.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Layout, OnePaneCoversAllAndEveryPaneIsPlaced)
{
    const PaneRect area{0, 0, 801, 601};
    const PaneLayout l = ComputeLayout(0, area);
    for (int i = 0; i < kPortCount; ++i) {
        EXPECT_TRUE(l.placed[i]);
        EXPECT_EQ(l.rects[i], area);
    }
}

TEST(Layout, TwoByTwoPlacesFourPanesRowByRow)
{
    // Rectangles are left, top, right, bottom. The width 811 - 10 = 801 halves to 400, giving
    // edges at 10, 410 and 810; the odd last column and row stay unused.
    const PaneLayout l = ComputeLayout(1, PaneRect{10, 20, 811, 621});
    EXPECT_EQ(l.rects[0], (PaneRect{10, 20, 410, 320}));
    EXPECT_EQ(l.rects[1], (PaneRect{410, 20, 810, 320}));
    EXPECT_EQ(l.rects[2], (PaneRect{10, 320, 410, 620}));
    EXPECT_EQ(l.rects[3], (PaneRect{410, 320, 810, 620}));
    for (int i = 4; i < kPortCount; ++i)
        EXPECT_FALSE(l.placed[i]);
}

TEST(Layout, ThreeByThreeFillsEightCells)
{
    const PaneLayout l = ComputeLayout(2, PaneRect{0, 0, 900, 600});
    for (int i = 0; i < kPortCount; ++i) {
        ASSERT_TRUE(l.placed[i]);
        // Column is i % 3 and row is i / 3: pane 5 is in column 2, row 1, and so covers 600, 200
        // to 900, 400.
        EXPECT_EQ(l.rects[i], (PaneRect{(i % 3) * 300, (i / 3) * 200, (i % 3 + 1) * 300, (i / 3 + 1) * 200}));
    }
    // An unknown mode places no pane instead of falling back to a known layout.
    EXPECT_FALSE(ComputeLayout(7, PaneRect{0, 0, 10, 10}).placed[0]);
}

TEST(Layout, ModeByChannelCount)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {8, 2}};
    for (auto [count, mode] : cases)
        EXPECT_EQ(LayoutForChannels(count), mode) << count;
    // The video area sits 2 pixels in from the left, right and bottom edges and 18 from the top.
    EXPECT_EQ(DrawChildRect(200, 100), (PaneRect{2, 18, 198, 98}));
}

TEST(SpeedLadder, MatchesTheTable)
{
    struct Row { int present, faster, slower; };
    // Speed 0 is normal play, between -1 and 2. Both ends hold: 32 gets no faster and -32 no
    // slower. A speed that is not on the ladder, such as 64 or 3, goes to 2 or -2.
    const Row rows[] = {{0, 2, -1},    {2, 4, 0},      {4, 8, 2},       {8, 16, 4},      {16, 32, 8},
                        {32, 32, 16},  {-1, 0, -2},    {-2, -1, -4},    {-4, -2, -8},    {-8, -4, -16},
                        {-16, -8, -32}, {-32, -16, -32}, {64, 2, -2},   {3, 2, -2},      {-3, 2, -2}};
    for (const Row& r : rows) {
        EXPECT_EQ(LadderFaster(r.present), r.faster) << r.present;
        EXPECT_EQ(LadderSlower(r.present), r.slower) << r.present;
    }
    EXPECT_TRUE(IsKeyFrameSpeed(8));
    EXPECT_TRUE(IsKeyFrameSpeed(-8));
    EXPECT_FALSE(IsKeyFrameSpeed(4));
    EXPECT_FALSE(IsKeyFrameSpeed(0));
    // -1, -2 and -4 show every picture going back.
    for (int s : {-1, -2, -4}) {
        EXPECT_FALSE(IsKeyFrameSpeed(s)) << s;
        EXPECT_TRUE(IsSmoothReverseSpeed(s)) << s;
    }
    // Smooth reverse excludes forward speeds and also -8 and beyond, which go back by key frames
    // alone.
    for (int s : {0, 2, -8, -32})
        EXPECT_FALSE(IsSmoothReverseSpeed(s)) << s;
    // 64 is accepted although the ladder itself climbs no higher than 32.
    EXPECT_TRUE(IsAcceptedSpeed(64));
    EXPECT_FALSE(IsAcceptedSpeed(65));
    EXPECT_FALSE(IsAcceptedSpeed(-33));
}

TEST(SpeedLadder, LabelsAndColours)
{
    EXPECT_EQ(SpeedLabelFor(-8).text, "-8");
    EXPECT_EQ(SpeedLabelFor(-8).rgb, 0xFF0000u);
    EXPECT_EQ(SpeedLabelFor(-1).text, "-1");
    EXPECT_EQ(SpeedLabelFor(-1).rgb, 0xFF0000u);
    // Normal play is speed 0 inside the program but is labelled 1, in white; reverse is red and
    // fast forward green.
    EXPECT_EQ(SpeedLabelFor(0).text, "1");
    EXPECT_EQ(SpeedLabelFor(0).rgb, 0xFFFFFFu);
    EXPECT_EQ(SpeedLabelFor(16).text, "16");
    EXPECT_EQ(SpeedLabelFor(16).rgb, 0x00FF00u);
}

TEST(ReadWait, EverySpeed)
{
    struct Row { int speed; uint32_t wait; };
    const Row rows[] = {{0, 40},   {2, 20},   {4, 10},  {8, 125}, {-8, 125}, {16, 80},  {-16, 80},
                        {32, 40},  {-32, 40}, {64, 20}, {-4, 10}, {-2, 20}, {-1, 40}};
    for (const Row& r : rows)
        EXPECT_EQ(ReadWaitMs(r.speed, 40, 25), r.wait) << r.speed;
    // The frame rate decides here, not the interval: 1000 / (2 * 30) is 16 in whole numbers, while
    // half of the 40 ms interval would be 20.
    EXPECT_EQ(ReadWaitMs(2, 40, 30), 16u);
}

TEST(ReadWait, NoFrameRateDoesNotDivideByZero)
{
    // With neither interval nor rate known, the waits equal those of 40 ms and 25 pictures a
    // second in the table above.
    EXPECT_EQ(ReadWaitMs(2, 0, 0), 20u);
    EXPECT_EQ(ReadWaitMs(4, 0, 0), 10u);
    EXPECT_EQ(ReadWaitMs(0, 0, 0), 40u);
    EXPECT_EQ(ReadWaitMs(-1, 0, 0), 40u);
}

TEST(ReadWait, FrameRatesAboveTwoHundredAndFiftyStillWait)
{
    // At speed 4 and rate 255, 1000 / 1020 is 0 in whole numbers. The wait must still be at least
    // 1 ms, or reading would run on without a pause.
    const std::pair<int, int> cases[] = {{2, 251}, {2, 255}, {4, 126}, {4, 255}, {7, 200}};
    for (auto [speed, rate] : cases)
        EXPECT_GE(ReadWaitMs(speed, 1, rate), 1u) << speed << " at " << rate;
}

TEST(ReadWait, KeyFramesArePacedByTheirOwnSpacing)
{
    struct Row { uint64_t previous, current; int speed; uint64_t waitUs; };
    // The wait is the distance between key frames divided by the speed: 1000 to 3000 ms at 16 is
    // 2000 / 16 = 125 ms. One second is assumed when there is no previous time (0), when the gap
    // is as long as 8 seconds, or when time runs against the direction of play. Equal times give
    // the 5 ms minimum.
    const Row rows[] = {
        {1000, 2000, 16, 62500},  {1000, 2000, 32, 31250},   {5000, 4000, -32, 31250}, {5000, 4000, -2, 500000},
        {1000, 3000, 16, 125000}, {1000, 1500, 8, 62500},    {0, 2000, 16, 62500},     {1000, 9000, 16, 62500},
        {2000, 1000, 16, 62500},  {2000, 2000, 32, 5000},    {4000, 3000, -4, 250000},
    };
    for (const Row& r : rows)
        EXPECT_EQ(KeyFrameWaitUs(r.previous, r.current, r.speed), r.waitUs)
            << r.previous << " to " << r.current << " at " << r.speed;
}

// The budget for going back, shared out: every picture of a second's group for eight D1
// channels; 1080p channels keep fewer (every second or fifth picture), and no size keeps none.
TEST(ReverseBudget, GroupLimitsAndStrides)
{
    struct Row { int channels, width, height, limit; };
    // Twice the 1080p channels halve the limit, from 13 to 6. It stays between 1 and 64 here, and
    // sizes of zero give 64 instead of a division by zero.
    const Row rows[] = {{1, 704, 576, 64}, {8, 704, 576, 34}, {4, 1920, 1080, 13}, {8, 1920, 1080, 6},
                        {8, 7680, 4320, 1}, {0, 0, 0, 64}};
    for (const Row& r : rows)
        EXPECT_EQ(ReverseGroupLimit(r.channels, r.width, r.height), r.limit)
            << r.channels << " x " << r.width << "x" << r.height;
    struct Stride { int count, limit, stride; };
    // The stride is count / limit rounded up: of 30 pictures within 13, every second would leave
    // 15, so every third is kept, which leaves 10. No pictures give stride 1, and a limit of 0
    // counts as 1.
    const Stride strides[] = {{25, 34, 1}, {25, 13, 2}, {30, 13, 3}, {25, 6, 5}, {25, 1, 25}, {0, 5, 1}, {10, 0, 10}};
    for (const Stride& s : strides)
        EXPECT_EQ(ReverseStride(s.count, s.limit), s.stride) << s.count << " within " << s.limit;
}

// A thread per channel; the cores left over split each channel's pictures.
TEST(DecodeThreads, CoresLeftOverSplitThePictures)
{
    struct Row { int channels, cores, threads; };
    // Cores divided by channels, held between 1 and 8: 8 cores for 2 channels give 4 each, and 64
    // for one channel stop at 8. Zero cores or zero channels still give one thread.
    const Row rows[] = {{8, 2, 1}, {1, 2, 2}, {1, 1, 1}, {2, 8, 4}, {1, 64, 8}, {3, 0, 1}, {0, 4, 1}};
    for (const Row& r : rows)
        EXPECT_EQ(DecodeThreadsPerChannel(r.channels, r.cores), r.threads) << r.channels << " on " << r.cores;
}

TEST(Volume, CurvePoints)
{
    // Attenuation is in hundredths of a decibel. Volumes above 100 count as full, but only the low
    // 16 bits are used, so 65536 + 50 equals 50.
    const std::pair<unsigned, int> cases[] = {{50, -1393}, {1, -2490}, {99, -50}, {0, -10000},
                                              {100, 0},    {250, 0},   {65536 + 50, -1393}};
    for (auto [v, db] : cases)
        EXPECT_EQ(VolumeToAttenuation(v), db) << v;
    EXPECT_FLOAT_EQ(AttenuationToGain(0), 1.0f);
    // The formula alone would give 0.00001 here; the lowest attenuation must be true silence. At
    // -2000, which is -20 dB, the gain is 0.1.
    EXPECT_FLOAT_EQ(AttenuationToGain(-10000), 0.0f);
    EXPECT_NEAR(AttenuationToGain(-2000), 0.1f, 1e-6);
}

namespace {
// Builds the facts of a pane in use; entries left zeroed count as unused. The argument order
// differs from that of PortFacts, where sound and format come before interval and rate.
PortFacts Pane(int interval, int rate, bool audio = false, int format = 0)
{
    return PortFacts{true, audio, format, interval, rate};
}
} // namespace

TEST(Election, CurrentPaneWithSoundIsMaster)
{
    std::array<PortFacts, kPortCount> p{};
    p[0] = Pane(40, 25);
    p[1] = Pane(40, 25, true, 6);
    const Election e = ElectMaster(p, 1, true, 0, 0);
    // Both panes have the same interval, so without its sound pane 1 would lose to the
    // lower-numbered pane 0.
    EXPECT_EQ(e.masterChannel, 1);
    EXPECT_EQ(e.audioChannel, 1);
    EXPECT_EQ(e.audioFormat, 6);
    EXPECT_EQ(e.minFrameInterval, 40);
    EXPECT_EQ(e.maxFrameRate, 25);
}

TEST(Election, WithoutSoundTheFastestLowestPaneIsMaster)
{
    std::array<PortFacts, kPortCount> p{};
    p[0] = Pane(66, 15);
    p[1] = Pane(40, 25, true);
    p[2] = Pane(33, 30);
    p[3] = Pane(33, 30);
    // The sound setting off: no audio channel even though pane 1 has sound.
    Election e = ElectMaster(p, 1, false, 0, 0);
    // Panes 2 and 3 tie at 33 ms, and the lower number wins.
    EXPECT_EQ(e.masterChannel, 2);
    EXPECT_EQ(e.audioChannel, -1);
    EXPECT_EQ(e.minFrameInterval, 33);
    EXPECT_EQ(e.maxFrameRate, 30);
    // Selecting again keeps the same choice although the minimum is already known.
    e = ElectMaster(p, 0, true, e.minFrameInterval, e.maxFrameRate);
    // No interval is below the 33 passed in, so a search for a strictly smaller one would find no
    // master.
    EXPECT_EQ(e.masterChannel, 2);
    // Sound is on now, but only the current pane can supply it: pane 0 has none, and pane 1 is not
    // used in its place.
    EXPECT_EQ(e.audioChannel, -1);
}

TEST(Election, ZeroIntervalsFallBackToTheFirstPane)
{
    std::array<PortFacts, kPortCount> p{};
    p[3] = Pane(0, 0);
    p[5] = Pane(0, 0);
    const Election e = ElectMaster(p, 0, true, 0, 0);
    EXPECT_EQ(e.masterChannel, 3);
    EXPECT_EQ(e.minFrameInterval, 0);
    const Election none = ElectMaster(std::array<PortFacts, kPortCount>{}, 0, true, 0, 0);
    EXPECT_EQ(none.masterChannel, -1);
    // 9 is past the last pane, so it is ignored as the current pane and the choice falls on pane 3
    // as before.
    EXPECT_EQ(ElectMaster(p, 9, true, 0, 0).masterChannel, 3);
}

TEST(Gps, SnapshotFromRecord)
{
    GpsRecord r{};
    r.status = 'A';
    std::memcpy(r.latitude, "3958.1234 ", 10);
    r.northSouth = 'S';
    // All 11 bytes are filled and no terminator follows within them, so parsing must stop at the
    // X, as it does at the space in the latitude.
    std::memcpy(r.longitude, "11620.5678X", 11);
    r.eastWest = 1;
    r.speed = 42.5f;
    r.direction = 270.0f;
    r.year = 2024;
    r.month = 5;
    r.day = 6;
    r.hour = 7;
    r.minute = 8;
    r.second = 9;
    r.reserved = 0x77;
    const GpsSnapshot s = MakeGpsSnapshot(reinterpret_cast<const uint8_t*>(&r), sizeof r);
    EXPECT_EQ(s.status, 'A');
    // The number is kept as written in the record, not converted to decimal degrees.
    EXPECT_DOUBLE_EQ(s.latitude, 3958.1234);
    EXPECT_EQ(s.northSouth, 'S');
    EXPECT_DOUBLE_EQ(s.longitude, 11620.5678);
    EXPECT_EQ(s.eastWest, 1);
    EXPECT_FLOAT_EQ(s.speed, 42.5f);
    EXPECT_FLOAT_EQ(s.direction, 270.0f);
    // The date and time are copied raw, so this check also depends on their eight bytes starting
    // at offset 32 of GpsRecord.
    EXPECT_EQ(std::memcmp(s.dateTime, reinterpret_cast<const uint8_t*>(&r) + 32, 8), 0);

    // A short or garbage payload reads as zeros, never beyond its end.
    const uint8_t junk[5] = {1, 'x', 'y', 0, 0};
    const GpsSnapshot g = MakeGpsSnapshot(junk, sizeof junk);
    // The status fits into the five bytes and is read; the text after it is no number, so the
    // latitude is 0.
    EXPECT_EQ(g.status, 1);
    EXPECT_EQ(g.latitude, 0.0);
    EXPECT_EQ(MakeGpsSnapshot(nullptr, 0).status, 0);
}

// The order work is shed in: deblocking on unreferenced pictures first, then deblocking in the
// panes not selected, then their pictures down to key frames alone; the selected pane keeps
// every picture until the last step.
TEST(ShedLadder, ShedsInTheChosenOrder)
{
    struct Row { int level; ShedPolicy other; ShedPolicy selected; };
    // At 25 pictures a second the other panes go to 18, 12, 6 and 3, which is three quarters, a
    // half, a quarter and an eighth rounded down, and then to 1. A rate of 0 sets no figure.
    const Row rows[] = {
        {0, {0, 0, false}, {0, 0, false}},
        {1, {1, 0, false}, {1, 0, false}},
        {2, {2, 0, false}, {1, 0, false}},
        {3, {2, 18, true}, {1, 0, false}},
        {4, {2, 12, true}, {1, 0, false}},
        {5, {2, 6, true}, {1, 0, false}},
        {6, {2, 3, true}, {1, 0, false}},
        {7, {2, 1, true}, {1, 0, false}},
        {8, {2, 1, true}, {2, 0, false}},
        {9, {2, 1, true}, {2, 0, true}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ShedLadder::PolicyFor(r.level, false, 25), r.other) << "level " << r.level;
        EXPECT_EQ(ShedLadder::PolicyFor(r.level, true, 25), r.selected) << "level " << r.level;
    }
    // Ties the constant to the last row of the table; a new step needs a row of its own.
    EXPECT_EQ(ShedLadder::kTopLevel, 9);
}

// A lasting lag climbs a step at a time; a burst does not; calm gives the steps back one by one.
TEST(ShedLadder, ClimbsOnALastingLagAndStepsDownWhenCalm)
{
    ShedLadder ladder;
    int64_t now = 1000;
    // Feeds the same backlog every 40 ms for the given time and returns the level reached. Both
    // the ladder and the clock are captured by reference, so each call goes on where the last one
    // ended.
    auto run = [&](int64_t backlog, int64_t forMs) {
        for (int64_t end = now + forMs; now < end; now += 40)
            ladder.Update(backlog, 40, now);
        return ladder.Level();
    };
    EXPECT_EQ(run(0, 2000), 0);
    // One pass that finds half a second queued, then nothing: a burst of reading.
    ladder.Update(500, 40, now);
    EXPECT_EQ(run(0, 3000), 0);
    // A lasting lag: about four steps a second, up to the top and no further.
    EXPECT_GE(run(400, 1000), 2);
    EXPECT_LE(ladder.Level(), 4);
    EXPECT_EQ(run(400, 5000), ShedLadder::kTopLevel);
    // Calm: two seconds a step.
    EXPECT_EQ(run(0, 2600), ShedLadder::kTopLevel - 1);
    // Nine steps at two seconds each need about 18 seconds; the rest of the minute shows that the
    // level stays at 0.
    EXPECT_EQ(run(0, 60000), 0);
}
