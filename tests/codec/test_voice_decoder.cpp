// The voice layer against libavcodec's decoders of the same payloads, and DVI4 against a
// table worked by hand.
#include "CodecTestTools.h"
#include "VoiceStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace codectest;

namespace {

using Frames = std::vector<std::vector<uint8_t>>;

// Cuts the payload into frames whose lengths run through sizes over and over; the last frame takes
// what is left. With {7, 1, 13}, ten bytes become 7, 1 and 2. The list must not be empty, because
// of the remainder, and needs a length above zero, or the loop would not move on.
Frames Cut(const std::vector<uint8_t>& payload, const std::vector<size_t>& sizes)
{
    Frames frames;
    size_t pos = 0;
    for (size_t i = 0; pos < payload.size(); ++i) {
        const size_t n = std::min(sizes[i % sizes.size()], payload.size() - pos);
        frames.emplace_back(payload.begin() + long(pos), payload.begin() + long(pos + n));
        pos += n;
    }
    return frames;
}

// Puts the four-byte head in front. Its third byte is the length in 16-bit words, so 80 bytes give
// 40. Only even lengths up to 510 can be stated this way.
std::vector<uint8_t> WithHead(const std::vector<uint8_t>& frame)
{
    std::vector<uint8_t> out{0x00, 0x01, uint8_t(frame.size() / 2), 0x00};
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// Decodes the frames one by one through a fresh state; every third frame goes without head.
std::vector<int16_t> DecodeFrames(int coding, const Frames& frames, bool heads = true)
{
    // One byte is added so that the block can start at an odd offset and still have its full size.
    std::vector<uint8_t> state(VoiceStateSize(coding) + 1);
    void* block = state.data() + 1;   // callers' blocks need no alignment
    EXPECT_EQ(VoiceDecReset(block, coding), kVoiceOk);
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Frames 0 and 1 get a head and frame 2 does not, then the same again, so the decoder has
        // to tell the two kinds apart frame by frame within one state.
        const std::vector<uint8_t> in = heads && i % 3 != 2 ? WithHead(frames[i]) : frames[i];
        std::vector<int16_t> out(kVoiceOutputSamples);
        // The length works both ways: it goes in as bytes of the frame and comes back as samples
        // written.
        uint16_t length = uint16_t(in.size());
        EXPECT_EQ(VoiceDecodeFrame(block, in.data(), out.data(), &length), kVoiceOk) << "frame " << i;
        pcm.insert(pcm.end(), out.begin(), out.begin() + length);
    }
    VoiceDecRelease(block);
    return pcm;
}

struct Case {
    int coding;
    const char* encoder;
    const char* decoder;
    int bitRate;
    // Bits per sample. It fixes frameBytes too: 40 ms at 8000 Hz are 320 samples, so 2 bits make
    // 80 bytes and 5 bits make 200.
    int bits;
    size_t frameBytes;
};

// The two entries also differ in bit order: ffmpeg's g726le packs codes from the low end of each
// byte, g726 from the high end.
const Case kAdpcm[] = {
    {kVoiceG726_16, "g726le", "g726le", 16000, 2, 80},
    {kVoiceG726_40, "g726", "g726", 40000, 5, 200},
};

} // namespace

TEST(VoiceDecoder, G726EqualsFfmpegFrameByFrame)
{
    const auto sound = TestSound(8000 * 2);
    for (const Case& c : kAdpcm) {
        const auto payload = EncodeAudio(c.encoder, sound, c.bitRate);
        // Guards against an encoder that gave next to nothing, where two empty results would pass
        // as equal.
        ASSERT_GT(payload.size(), 1000u) << c.encoder;
        // Whole 40 ms frames, as recorders write them.
        const Frames frames = Cut(payload, {c.frameBytes});
        const auto ours = DecodeFrames(c.coding, frames);
        const auto ref = DecodeAudio(c.decoder, frames, c.bits);
        ASSERT_EQ(ours.size(), ref.size()) << c.encoder;
        EXPECT_EQ(ours, ref) << c.encoder;
        EXPECT_EQ(ours.size(), payload.size() * 8 / size_t(c.bits));
    }
}

// Frames of any length decode to whole samples; the bits left over are dropped, as ffmpeg does.
TEST(VoiceDecoder, G726FramesOfOddLengths)
{
    const auto sound = TestSound(4000);
    for (const Case& c : kAdpcm) {
        const auto payload = EncodeAudio(c.encoder, sound, c.bitRate);
        // At 5 bits, a frame of 7 bytes holds 11 samples with one bit over, and a frame of 1 byte
        // holds one sample with three over. Heads are left out because they cannot state odd
        // lengths.
        const Frames frames = Cut(payload, {7, 1, 13, 64, 3, 2});
        EXPECT_EQ(DecodeFrames(c.coding, frames, false), DecodeAudio(c.decoder, frames, c.bits)) << c.encoder;
    }
}

TEST(VoiceDecoder, G711EqualsFfmpegForEveryByte)
{
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[size_t(i)] = uint8_t(i);
    // The bytes begin 00 01 02 03, which agrees with a frame head in its first two bytes only, and
    // they must still be decoded as sound.
    EXPECT_EQ(DecodeFrames(kVoiceMuLaw, {all}, false), DecodeAudio("pcm_mulaw", {all}, 8));
    EXPECT_EQ(DecodeFrames(kVoiceALaw, {all}, false), DecodeAudio("pcm_alaw", {all}, 8));
    // Behind the frame head too.
    EXPECT_EQ(DecodeFrames(kVoiceMuLaw, {all, all}), DecodeAudio("pcm_mulaw", {all, all}, 8));
}

TEST(VoiceDecoder, Dvi4HandWorked)
{
    struct DviCase {
        // Two bytes of predictor, one of index and one more make the block header; after it come
        // two codes per byte, the high half first.
        std::vector<uint8_t> frame;
        std::vector<int16_t> pcm;
    };
    // In the first case code 7 at step 7 adds 0 + 7 + 3 + 1 = 11. Code 0 at step 16 adds 2, giving
    // 13. Code 15 at step 14 takes 1 + 14 + 7 + 3 = 25, giving -12, and code 8 at step 31 takes 3,
    // giving -15. In the clipping cases the step is 32767 and code 7 adds 61436, so 32752 is held
    // at 32767; code 15 then takes the same amount and gives -28669.
    const DviCase cases[] = {
        // predictor 0, index 0; codes 7 0 15 8: steps 7 16 14 31, indexes 8 7 15 14
        {{0x00, 0x00, 0x00, 0x00, 0x70, 0xF8}, {11, 13, -12, -15}},
        // predictor big-endian 0x0100 = 256; code 0 adds step/8 = 0
        {{0x01, 0x00, 0x00, 0x00, 0x00}, {256, 256}},
        // the largest step clips both ways; an index past the table is held to its end
        {{0x7F, 0xF0, 0x58, 0x00, 0x7F}, {32767, -28669}},
        {{0x7F, 0xF0, 0xC8, 0x00, 0x7F}, {32767, -28669}},
        // the frame head is skipped
        {{0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0xF8}, {11, 13, -12, -15}},
    };
    for (const DviCase& c : cases)
        EXPECT_EQ(DecodeFrames(kVoiceDvi4, {c.frame}, false), c.pcm);

    // A block without its 4-byte header is refused.
    alignas(16) uint8_t state[16];
    ASSERT_EQ(VoiceDecReset(state, kVoiceDvi4), kVoiceOk);
    // The first four bytes are a frame head announcing one word, so only two bytes remain where
    // the block header needs four.
    const uint8_t shortFrame[] = {0x00, 0x01, 0x01, 0x00, 0x12, 0x34};
    int16_t out[8];
    uint16_t length = sizeof shortFrame;
    EXPECT_EQ(VoiceDecodeFrame(state, shortFrame, out, &length), kVoiceBadFrame);
    EXPECT_EQ(length, 0);
}

TEST(VoiceDecoder, RefusesWhatDoesNotFit)
{
    alignas(16) uint8_t state[128];
    std::vector<uint8_t> in(40960, 0x55);
    // The eight extra samples and the fill pattern show a write behind the output area.
    std::vector<int16_t> out(kVoiceOutputSamples + 8, 0x7777);
    struct Limit {
        int coding;
        size_t fits;   // the longest frame whose samples fit the output area
    };
    // Each limit comes to 20480 samples: one per byte for the two G.711 laws, 5120 * 8 / 2 and
    // 12800 * 8 / 5 for G.726, and (10244 - 4) * 2 for DVI4, whose header carries no codes.
    for (const Limit& l : {Limit{kVoiceMuLaw, 20480}, Limit{kVoiceALaw, 20480}, Limit{kVoiceG726_16, 5120},
                           Limit{kVoiceG726_40, 12800}, Limit{kVoiceDvi4, 10244}}) {
        ASSERT_EQ(VoiceDecReset(state, l.coding), kVoiceOk);
        std::fill(out.begin(), out.end(), int16_t(0x7777));
        uint16_t length = uint16_t(l.fits + 1);
        EXPECT_EQ(VoiceDecodeFrame(state, in.data(), out.data(), &length), kVoiceTooLong) << l.coding;
        EXPECT_EQ(length, 0);
        // A frame that is too long is refused before anything is written, not decoded up to the
        // limit.
        EXPECT_EQ(out[0], 0x7777);
        // The refused call has set length to 0, so it must be filled in again.
        length = uint16_t(l.fits);
        EXPECT_EQ(VoiceDecodeFrame(state, in.data(), out.data(), &length), kVoiceOk) << l.coding;
        EXPECT_EQ(length, kVoiceOutputSamples) << l.coding;
        EXPECT_EQ(out[kVoiceOutputSamples], 0x7777) << "wrote past the output area";
    }
    // A smaller output area given by the caller is kept too.
    ASSERT_EQ(VoiceDecReset(state, kVoiceMuLaw), kVoiceOk);
    // Nine mu-law bytes are nine samples, one more than the limit of 8 passed below.
    uint16_t length = 9;
    EXPECT_EQ(VoiceDecodeFrame(state, in.data(), out.data(), &length, 8), kVoiceTooLong);
    VoiceDecRelease(state);
}

TEST(VoiceDecoder, StatesMustBeResetForAKnownCoding)
{
    alignas(16) uint8_t state[128];
    // Fills the block with a pattern that no reset has written, so that decoding has to notice the
    // missing reset.
    std::memset(state, 0xCC, sizeof state);
    const uint8_t in[4] = {1, 2, 3, 4};
    int16_t out[16];
    uint16_t length = 4;
    EXPECT_EQ(VoiceDecodeFrame(state, in, out, &length), kVoiceBadState);
    // A failed reset does not make the block usable: the decode after it is still refused.
    EXPECT_EQ(VoiceDecReset(state, 7), kVoiceBadState);
    length = 4;
    EXPECT_EQ(VoiceDecodeFrame(state, in, out, &length), kVoiceBadState);
    EXPECT_EQ(VoiceDecReset(nullptr, kVoiceMuLaw), kVoiceBadState);
    ASSERT_EQ(VoiceDecReset(state, kVoiceMuLaw), kVoiceOk);
    EXPECT_EQ(VoiceDecodeFrame(state, in, out, nullptr), kVoiceBadState);
    // With a length of 0 the input pointer may be null, and the call succeeds with no samples.
    length = 0;
    EXPECT_EQ(VoiceDecodeFrame(state, nullptr, out, &length), kVoiceOk);   // an empty frame
    EXPECT_EQ(length, 0);
}

// Resetting again starts the coding afresh (and, under the sanitizers, leaks nothing).
TEST(VoiceDecoder, ResetAgainStartsAfresh)
{
    const auto payload = EncodeAudio("g726le", TestSound(3200), 16000);
    const Frames frames = Cut(payload, {80});
    VoiceStates states;
    // Runs all frames through the state for audio format 0 without resetting it, so the result
    // depends on what was decoded before. A frame of 80 bytes gives 320 samples, which fit the 400
    // offered.
    auto decodeAll = [&] {
        std::vector<int16_t> pcm;
        for (const auto& f : frames) {
            int16_t out[400];
            uint16_t length = uint16_t(f.size());
            EXPECT_EQ(VoiceDecodeFrame(states.ForAudioFormat(0), f.data(), out, &length, 400), kVoiceOk);
            pcm.insert(pcm.end(), out, out + length);
        }
        return pcm;
    };
    const auto first = decodeAll();
    const auto carried = decodeAll();
    // G.726 adapts its predictor and step size to the sound so far, so the same bytes give other
    // samples on the second pass.
    EXPECT_NE(first, carried);   // the state carries on from frame to frame
    for (int i = 0; i < 1000; ++i)
        states.ResetAll();
    EXPECT_EQ(decodeAll(), first);
}

TEST(VoiceStates, AudioFormatSelectsTheState)
{
    struct Pick {
        int audioFormat, coding;
    };
    VoiceStates s;
    // Formats 0, 5 and 6 have codings of their own; the others tried, 255 among them, fall back to
    // coding 3.
    for (const Pick& p : {Pick{0, 4}, Pick{5, 2}, Pick{6, 39}, Pick{3, 3}, Pick{1, 3}, Pick{4, 3}, Pick{255, 3}})
        EXPECT_EQ(VoiceCodingForAudioFormat(p.audioFormat), p.coding) << p.audioFormat;
    EXPECT_EQ(s.ForAudioFormat(0), s.stateA);
    EXPECT_EQ(s.ForAudioFormat(6), s.stateB);
    EXPECT_EQ(s.ForAudioFormat(5), s.stateC);
    EXPECT_EQ(s.ForAudioFormat(3), s.stateD);
    // The state size for a coding has to equal the member it is decoded in, or a reset could write
    // past that member.
    EXPECT_EQ(VoiceStateSize(4), sizeof s.stateA);
    EXPECT_EQ(VoiceStateSize(39), sizeof s.stateB);
    EXPECT_EQ(VoiceStateSize(2), sizeof s.stateC);
    EXPECT_EQ(VoiceStateSize(3), sizeof s.stateD);
    // Coding 1 has a size although no audio format above selects it; an unknown coding reports 0.
    EXPECT_EQ(VoiceStateSize(1), 8u);
    EXPECT_EQ(VoiceStateSize(9), 0u);
}
