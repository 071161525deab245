// The SDL sound output with SDL's disk driver (samples land in a file at real-time pace) and
// with a driver that does not exist (opening fails cleanly).
#include "AudioOutput.h"
#include "PlaybackMaths.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
std::vector<int16_t> ReadSamples(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Plays `units` units of `unitSamples` samples, each unit a ramp that starts at its number x 100.
void PlayRamps(AudioOutput& out, int units, int unitSamples)
{
    out.StartPlaying();
    std::vector<int16_t> unit(unitSamples);
    for (int u = 0; u < units; ++u) {
        for (int i = 0; i < unitSamples; ++i)
            unit[i] = int16_t(1 + u * 100 + i % 100);
        out.Write(reinterpret_cast<const uint8_t*>(unit.data()), uint32_t(unitSamples * 2));
        ASSERT_TRUE(out.notifyEvent.Wait(2000)) << "the device stopped asking for sound";
    }
    // Let the queued tail play out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (out.QueuedBytes() > 0 && std::chrono::steady_clock::now() < until)
        SDL_Delay(5);
    SDL_Delay(100);
    out.StopPlaying();
}

// SDL's disk driver writing what it plays into a scratch file.
class AudioOutputOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }

    const testsupport::TempDir scratch{"sound"};
    const std::string file = scratch.File("disk.raw");
};
} // namespace

TEST_F(AudioOutputOnDisk, DiskDriverReceivesTheSamplesInOrderAtRealTimePace)
{
    AudioOutput out;
    ASSERT_TRUE(out.OpenOutput(320));
    EXPECT_EQ(out.SegmentBytes(), 320u);
    const auto t0 = std::chrono::steady_clock::now();
    PlayRamps(out, 50, 160);   // 8000 samples: one second
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    out.CloseOutput();
    EXPECT_EQ(out.SegmentBytes(), 640u);

    const std::vector<int16_t> s = ReadSamples(file);
    std::vector<int16_t> expected;
    for (int u = 0; u < 50; ++u)
        for (int i = 0; i < 160; ++i)
            expected.push_back(int16_t(1 + u * 100 + i % 100));
    std::vector<int16_t> heard;
    for (int16_t v : s)
        if (v != 0)
            heard.push_back(v);
    EXPECT_EQ(heard, expected);
    // Pacing came from the device: a second of sound took most of a second to hand over.
    EXPECT_GT(elapsed, std::chrono::milliseconds(500));
}

TEST_F(AudioOutputOnDisk, VolumeScalesTheSamples)
{
    AudioOutput out;
    ASSERT_TRUE(out.OpenOutput(640));
    out.SetAttenuation(VolumeToAttenuation(0));
    PlayRamps(out, 10, 320);
    out.CloseOutput();
    const std::vector<int16_t> s = ReadSamples(file);
    ASSERT_FALSE(s.empty());
    for (int16_t v : s)
        ASSERT_EQ(v, 0);
}

TEST(AudioOutput, MissingDeviceFailsToOpenAndWritesAreHarmless)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioOutput out;
    EXPECT_FALSE(out.OpenOutput(320));
    EXPECT_FALSE(out.IsOpen());
    out.StartPlaying();
    EXPECT_FALSE(out.IsPlaying());
    const uint8_t bytes[4] = {1, 2, 3, 4};
    out.Write(bytes, 4);
    out.StopPlaying();
    out.CloseOutput();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(out.OpenOutput(320));
}
