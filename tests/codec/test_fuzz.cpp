// Mutated, cut and foreign units through both picture decoders and every voice coding: no
// crash, no hang, and every picture handed out is readable over its whole size. Run with the
// sanitizers and VIDORRA_FUZZ_UNITS=3000 (or more) for a long run; the suite runs a short one.
#include "CodecTestTools.h"
#include "CommandRun.h"
#include "Scratch.h"
#include "VideoUnitDecoder.h"
#include "VoiceDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

using namespace codectest;

namespace {

// Unset gives 200 units. Text that is no number reads as 0 and is raised to 1, so the loops run at
// least once.
int FuzzUnits()
{
    const char* n = std::getenv("VIDORRA_FUZZ_UNITS");
    return n ? std::max(1, std::atoi(n)) : 200;
}

using Unit = std::vector<uint8_t>;

// Works on a copy, so the pool of good units stays intact. The result can be empty, which the
// caller has to skip.
Unit Mutate(const Unit& base, std::mt19937& rng)
{
    Unit u = base;
    switch (rng() % 5) {
    case 0:   // flip bytes
        // The mask is 1 to 255 and never 0, so each flip really changes the byte it hits.
        for (int i = 0, n = 1 + int(rng() % 20); i < n && !u.empty(); ++i)
            u[rng() % u.size()] ^= uint8_t(1 + rng() % 255);
        break;
    case 1:   // cut short
        // Keeps 0 to 99 percent: 1000 bytes with a draw of 37 leave 370, and a draw of 0 leaves
        // nothing.
        u.resize(u.size() * (rng() % 100) / 100);
        break;
    case 2:   // junk put in
        for (int i = 0, n = 1 + int(rng() % 64); i < n; ++i)
            u.insert(u.begin() + long(u.empty() ? 0 : rng() % u.size()), uint8_t(rng()));
        break;
    case 3:   // a zeroed run
        if (!u.empty()) {
            const size_t at = rng() % u.size();
            // The run is 1 to 200 bytes long and stops at the unit's end: from byte 90 of 100 it
            // clears at most 10.
            std::fill(u.begin() + long(at), u.begin() + long(std::min(u.size(), at + 1 + rng() % 200)), 0);
        }
        break;
    default:   // pure garbage after a start code
        // At least 4 bytes, so that the start code written below fits.
        u.assign(4 + rng() % 2000, 0);
        for (auto& b : u)
            b = uint8_t(rng());
        u[0] = 0, u[1] = 0, u[2] = 0, u[3] = 1;
        break;
    }
    return u;
}

// Reads every sample a picture claims to have.
unsigned Touch(const YuvPlanes& p)
{
    // Rows are stepped by stride and read by width, since a stride may be larger than its row. A
    // plane smaller than claimed makes these reads run out of bounds, where a sanitizer reports
    // them.
    unsigned sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            sum += p.y[size_t(y) * size_t(p.strideY) + size_t(x)];
    for (const uint8_t* c : {p.u, p.v})
        for (int y = 0; y < p.chromaHeight; ++y)
            for (int x = 0; x < p.chromaWidth; ++x)
                sum += c[size_t(y) * size_t(p.strideUV) + size_t(x)];
    return sum;
}

// Encodes 20 small frames without B-frames, a key frame at least every 10, and cuts the stream
// into access units. If ffmpeg fails the result is empty, which the test must catch before it
// takes a remainder by the pool's size.
std::vector<Unit> StreamUnits(const std::string& dir, bool hevc)
{
    const std::string path = dir + (hevc ? "/f.hevc" : "/f.h264");
    const std::string codec = hevc ? "-c:v libx265 -x265-params bframes=0:pools=none:frame-threads=1:keyint=10:log-level=0 -f hevc"
                                   : "-c:v libx264 -threads 1 -bf 0 -g 10 -f h264";
    const bool ok = testsupport::RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=128x96:rate=25 -frames:v 20 "
                                            "-pix_fmt yuv420p " + codec + " '" + path + "'",
                                            testsupport::Stderr::Shown)
                        .status == 0;
    return ok ? SplitAccessUnits(ReadFile(path), hevc) : std::vector<Unit>{};
}

} // namespace

TEST(Fuzz, PictureDecodersSurviveDamagedUnits)
{
    const std::string dir = testsupport::FreshDir("fuzz");
    const std::vector<Unit> streams[2] = {StreamUnits(dir, false), StreamUnits(dir, true)};
    ASSERT_FALSE(streams[0].empty());
    ASSERT_FALSE(streams[1].empty());
    // A fixed seed repeats the same draws on every run, so a failure can be reproduced with the
    // same streams and unit count.
    std::mt19937 rng(20240501);
    const int total = FuzzUnits();
    for (int hevc = 0; hevc < 2; ++hevc) {
        // One decoder takes all units of a codec, so the state a damaged unit leaves behind is
        // carried into the next ones.
        CVideoUnitDecoder decoder;
        ASSERT_TRUE(decoder.Create(hevc, 0, 128, 96, 25));
        unsigned sum = 0;
        int pictures = 0;
        for (int i = 0; i < total; ++i) {
            // Mostly this codec's units, sometimes the other codec's (a foreign unit), sometimes whole.
            const auto& pool = rng() % 8 == 0 ? streams[1 - hevc] : streams[hevc];
            const Unit& base = pool[rng() % pool.size()];
            // About a quarter of the units pass unchanged. They give the decoder a chance to
            // recover and hand out pictures, which the check after the loop demands.
            const Unit u = rng() % 4 == 0 ? base : Mutate(base, rng);
            if (u.empty())
                continue;
            const int n = decoder.Decode(u.data(), u.size(), [&](const YuvPlanes& p) { sum += Touch(p); });
            EXPECT_LE(n, 16);
            pictures += n;
        }
        EXPECT_GT(pictures, 0) << "the decoder gave nothing at all";
        RecordProperty(hevc ? "hevc_pictures" : "h264_pictures", pictures);
        (void)sum;
    }
}

TEST(Fuzz, VoiceCodingsSurviveAnyFrame)
{
    std::mt19937 rng(77);
    const int total = FuzzUnits() * 5;
    for (int coding : {kVoiceALaw, kVoiceMuLaw, kVoiceDvi4, kVoiceG726_16, kVoiceG726_40}) {
        // The state block is sized for its coding and must be reset before the first frame. It is
        // then kept for all frames until the release.
        std::vector<uint8_t> block(VoiceStateSize(coding));
        ASSERT_EQ(VoiceDecReset(block.data(), coding), kVoiceOk);
        std::vector<int16_t> out(kVoiceOutputSamples);
        for (int i = 0; i < total; ++i) {
            Unit frame(rng() % 600);
            for (auto& b : frame)
                b = uint8_t(rng());
            // Half of the frames long enough get a valid head, 00 01 xx 00. Random bytes would
            // form one only once in about 16 million frames, leaving the path behind it nearly
            // untested.
            if (frame.size() >= 4 && rng() % 2)
                frame[0] = 0, frame[1] = 1, frame[3] = 0;
            // Goes in as the frame's length in bytes and comes back as the number of samples, so
            // it has to be set anew for each frame.
            uint16_t length = uint16_t(frame.size());
            const int r = VoiceDecodeFrame(block.data(), frame.data(), out.data(), &length, out.size());
            EXPECT_TRUE(r == kVoiceOk || r == kVoiceBadFrame) << r;
            EXPECT_LE(length, out.size());
        }
        VoiceDecRelease(block.data());
    }
}
