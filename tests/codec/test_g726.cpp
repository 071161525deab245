// Our G.726 decoder against libavcodec's, sample for sample, at every rate and in both bit
// orders: over long streams of random codes (every code in every state) and over real sound.
#include "CodecTestTools.h"
#include "G726.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace codectest;

namespace {

using Frames = std::vector<std::vector<uint8_t>>;

struct Rate {
    int bits;
    int bitRate;
};
// The bit rate is the code width times 8000 samples a second: 3 bits make 24000.
constexpr Rate kRates[] = {{2, 16000}, {3, 24000}, {4, 32000}, {5, 40000}};

// Frames of whole codes: `bits` x 40 bytes hold 320 codes at every rate.
Frames Split(const std::vector<uint8_t>& payload, int bits)
{
    const size_t size = size_t(bits) * 40;
    Frames frames;
    // A tail shorter than a full frame is dropped, so both decoders get the same whole frames.
    for (size_t at = 0; at + size <= payload.size(); at += size)
        frames.emplace_back(payload.begin() + long(at), payload.begin() + long(at + size));
    return frames;
}

// One state runs through all frames, because G.726 adapts from sample to sample; a reset at each
// frame would part from the reference at the second one.
std::vector<int16_t> Ours(const Frames& frames, int bits, bool lowBitsFirst)
{
    G726State state;
    EXPECT_TRUE(G726Reset(&state, bits));
    std::vector<int16_t> out;
    for (const auto& f : frames) {
        const size_t samples = f.size() * 8 / size_t(bits);
        const size_t at = out.size();
        // Grown before the call, as the decoder writes straight into the buffer. An 80-byte frame
        // of 2-bit codes adds 320 samples.
        out.resize(at + samples);
        G726Decode(&state, f.data(), samples, lowBitsFirst, out.data() + at);
    }
    return out;
}

void ExpectSame(const Frames& frames, int bits, const char* what)
{
    for (const bool low : {true, false}) {
        const auto ref = DecodeAudio(low ? "g726le" : "g726", frames, bits);
        const auto ours = Ours(frames, bits, low);
        // Equal sizes are required first, since the search below indexes both by the length of
        // ours.
        ASSERT_EQ(ours.size(), ref.size()) << what << " bits " << bits << (low ? " le" : " be");
        size_t first = 0;
        while (first < ours.size() && ours[first] == ref[first])
            ++first;
        std::string near;
        // Shows up to three pairs before the first difference and three from it on, cut at both
        // ends of the stream. An adaptive decoder tends to stay wrong after one error, so the
        // first place tells the most.
        for (size_t i = first >= 3 ? first - 3 : 0; i < std::min(first + 3, ours.size()); ++i)
            near += " " + std::to_string(ours[i]) + "/" + std::to_string(ref[i]);
        EXPECT_EQ(first, ours.size()) << what << " bits " << bits << (low ? " le" : " be")
                                      << ": first difference at sample " << first << " (ours/libavcodec:" << near
                                      << ")";
    }
}

} // namespace

TEST(G726, RandomCodesDecodeAsLibavcodecDoes)
{
    std::mt19937 random(726);
    for (const Rate& r : kRates) {
        // Ten minutes of codes at each rate.
        std::vector<uint8_t> payload(size_t(r.bitRate / 8) * 600);
        for (uint8_t& b : payload)
            b = uint8_t(random());
        ExpectSame(Split(payload, r.bits), r.bits, "random");
    }
}

TEST(G726, RealSoundDecodesAsLibavcodecDoes)
{
    const auto sound = TestSound(8000 * 60);
    for (const Rate& r : kRates) {
        for (const bool low : {true, false}) {
            const auto payload = EncodeAudio(low ? "g726le" : "g726", sound, r.bitRate);
            // Requires more than 50 of the 60 seconds, over 100000 bytes at 16 kbit/s, so that an
            // encoder that stops early cannot leave a trivial comparison.
            ASSERT_GT(payload.size(), size_t(r.bitRate / 8) * 50) << r.bits;
            const Frames frames = Split(payload, r.bits);
            const auto ref = DecodeAudio(low ? "g726le" : "g726", frames, r.bits);
            EXPECT_EQ(Ours(frames, r.bits, low), ref) << "bits " << r.bits << (low ? " le" : " be");
        }
    }
}

TEST(G726, OnlyTwoToFiveBitsACode)
{
    G726State state;
    // Widths next to the valid range, 1 and 6, must be refused as well as 0 and 8.
    for (const int bits : {0, 1, 6, 8})
        EXPECT_FALSE(G726Reset(&state, bits)) << bits;
    for (const int bits : {2, 3, 4, 5})
        EXPECT_TRUE(G726Reset(&state, bits)) << bits;
}
