// G.711 expansion against known samples of the standard (libavcodec's pcm_alaw and pcm_mulaw
// give the same), and the voice decoder's A-law and µ-law frames built on it. Needs no FFmpeg.
#include "G711.h"
#include "VoiceDecoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Sample {
    uint8_t code;
    int16_t alaw;
    int16_t mulaw;
};

// Segment ends, the codes of silence, the largest magnitudes and a code of each sign.
constexpr Sample kSamples[] = {
    {0x00, -5504, -32124}, {0x01, -5248, -31100}, {0x0F, -6784, -16764}, {0x10, -2752, -15996},
    {0x55, -8, -716},      {0x7F, -848, 0},       {0x80, 5504, 32124},   {0xAA, 32256, 5372},
    {0xD5, 8, 716},        {0xFF, 848, 0},
};

} // namespace

TEST(G711, KnownSamples)
{
    for (const Sample& s : kSamples) {
        EXPECT_EQ(ALawToLinear(s.code), s.alaw) << int(s.code);
        EXPECT_EQ(MuLawToLinear(s.code), s.mulaw) << int(s.code);
    }
}

TEST(G711, SignBitMirrorsEveryCode)
{
    // A-law: bit 7 set is positive; µ-law: bit 7 set is positive too, both with equal magnitude.
    for (int c = 0; c < 128; ++c) {
        EXPECT_EQ(ALawToLinear(uint8_t(c)), -ALawToLinear(uint8_t(c | 0x80))) << c;
        EXPECT_EQ(MuLawToLinear(uint8_t(c)), -MuLawToLinear(uint8_t(c | 0x80))) << c;
    }
}

TEST(G711, VoiceDecoderFramesUseTheTable)
{
    alignas(8) uint8_t state[16] = {};
    const std::vector<uint8_t> frame = {0x00, 0x01, 0x02, 0x00, 0x80, 0xAA, 0xD5};   // frame head, 3 codes
    for (int coding : {kVoiceALaw, kVoiceMuLaw}) {
        ASSERT_EQ(VoiceDecReset(state, coding), kVoiceOk);
        int16_t out[8] = {};
        uint16_t length = uint16_t(frame.size());
        ASSERT_EQ(VoiceDecodeFrame(state, frame.data(), out, &length, 8), kVoiceOk);
        ASSERT_EQ(length, 3);
        for (size_t i = 0; i < 3; ++i) {
            const uint8_t code = frame[4 + i];
            EXPECT_EQ(out[i], coding == kVoiceALaw ? ALawToLinear(code) : MuLawToLinear(code));
        }
        VoiceDecRelease(state);
    }
}
