#include "AudioRing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {
std::vector<uint8_t> Bytes(uint32_t n, uint8_t first)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}
} // namespace

TEST(AudioRing, PlaysWhatWasWrittenInOrderAcrossTheWrap)
{
    AudioRing ring(320);
    ring.SetLowWater(512);
    std::vector<uint8_t> written, played;
    uint8_t next = 0;
    for (int round = 0; round < 40; ++round) {
        // The writer keeps the ring above the low-water mark, one unit of 320 bytes at a time.
        while (ring.WantsMore()) {
            auto unit = Bytes(320, next);
            next = uint8_t(next + 61);
            ASSERT_TRUE(ring.Write(unit.data(), 320));
            written.insert(written.end(), unit.begin(), unit.end());
        }
        std::vector<uint8_t> out(512);
        ring.Consume(out.data(), 512);
        played.insert(played.end(), out.begin(), out.end());
        EXPECT_LE(ring.Queued(), ring.Size());
    }
    ASSERT_LE(played.size(), written.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), written.begin()));
}

TEST(AudioRing, UnderrunPlaysSilenceAndWritingResumesAtThePlayPosition)
{
    AudioRing ring(320);
    auto a = Bytes(320, 1);
    ring.Write(a.data(), 320);
    std::vector<uint8_t> out(800, 0xEE);
    EXPECT_TRUE(ring.Consume(out.data(), 800));
    EXPECT_TRUE(std::equal(a.begin(), a.end(), out.begin()));
    for (size_t i = 320; i < 800; ++i)
        ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(ring.PlayPos(), 800u);
    EXPECT_EQ(ring.WritePos(), 320u);
    // The write position was passed: the next unit goes where the device is now.
    auto b = Bytes(320, 9);
    ring.Write(b.data(), 320);
    EXPECT_EQ(ring.WritePos(), 1120u);
    std::vector<uint8_t> out2(320);
    ring.Consume(out2.data(), 320);
    EXPECT_EQ(out2, b);
    // A whole lap later nothing old comes back.
    std::vector<uint8_t> lap(ring.Size(), 0xEE);
    ring.Consume(lap.data(), ring.Size());
    EXPECT_EQ(lap, std::vector<uint8_t>(ring.Size(), 0));
}

TEST(AudioRing, NotifiesAtSegmentStartsOnlyWhenWantingMore)
{
    AudioRing ring(640);
    std::vector<uint8_t> out(640);
    EXPECT_TRUE(ring.Consume(out.data(), 256));    // passes the start at 0
    EXPECT_FALSE(ring.Consume(out.data(), 256));   // 256..512: no segment start
    EXPECT_TRUE(ring.Consume(out.data(), 256));    // 512..768 passes 640
    auto full = Bytes(2000, 0);
    ring.Write(full.data(), 2000);
    EXPECT_FALSE(ring.Consume(out.data(), 640));   // passes 1280, but plenty is queued
    std::vector<uint8_t> big(ring.Size() + 1);
    EXPECT_FALSE(ring.Write(big.data(), uint32_t(big.size())));
}
