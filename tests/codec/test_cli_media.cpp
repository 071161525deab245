// vidorra-cli snapshot and audio on sample recordings of every version: the snapshot is the
// picture of the second asked for, the sound equals ffmpeg's decode of the channel's frames.
#include "CodecTestTools.h"
#include "CommandRun.h"
#include "CxFileReader.h"
#include "SampleRecordings.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace codectest;
using testsupport::CommandRun;
using testsupport::RunCommand;
using testsupport::Stderr;

namespace {

const std::string kCli = VIDORRA_CLI;

// Returns the path of the written file, or an empty string when the sample cannot be built or
// written, so callers assert on the path before they run anything. The channel counts from 1.
std::string WriteSample(const sample::Spec& spec, const std::string& dir, int channel = 1)
{
    const auto files = sample::Build(spec);
    if (files.empty())
        return {};
    // A single-file version keeps its channels in files[0]; otherwise channel 1 is files[0],
    // channel 2 is files[1] and so on, so a channel of 0 must not reach this index.
    const auto& f = files[sample::IsSingleFile(spec.version) ? 0 : size_t(channel - 1)];
    const std::string path = dir + "/" + f.name;
    return fixture::Write(path, f.recording) ? path : std::string{};
}

// The frame number drawn into the top rows of a BMP snapshot (the strip is black and white,
// so green carries the luma).
int FrameNumberOf(const std::vector<uint8_t>& bmp)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header of a plain BMP. A shorter
    // file, an empty one included, gives -1, which matches no frame number.
    if (bmp.size() < 54)
        return -1;
    // Width and height are little-endian at offsets 18 and 22. Only their low 16 bits are read,
    // enough for the small positive sizes used here.
    const int w = int(bmp[18] | bmp[19] << 8), h = int(bmp[22] | bmp[23] << 8);
    // BMP rows are padded to a multiple of four bytes: 5 pixels need 15 bytes, and (120 + 31) / 32
    // * 4 gives 16.
    const size_t row = (size_t(w) * 24 + 31) / 32 * 4;
    if (bmp.size() < 54 + row * size_t(h))
        return -1;
    std::vector<uint8_t> luma(size_t(w) * size_t(h));
    // The bottom row comes first in the file, hence h - 1 - y. Pixels are stored blue, green, red,
    // so the + 1 picks green.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            luma[size_t(y) * size_t(w) + size_t(x)] = bmp[54 + size_t(h - 1 - y) * row + size_t(x) * 3 + 1];
    return media::ReadFrameNumber(luma.data(), w, w, h);
}

// The channel's sound frames as the reader hands them out, frame heads taken off.
std::vector<std::vector<uint8_t>> SoundFrames(const std::string& path, int channel)
{
    std::vector<std::vector<uint8_t>> frames;
    std::unique_ptr<CxFileReader> reader(CreateFileReader(0, path, channel));
    if (!reader)
        return frames;
    reader->SeekToFirstFrame();
    CxMemUnit* raw = nullptr;
    // Each unit handed out belongs to the caller. Wrapping it at once frees it on the continue for
    // other kinds of frame too.
    while (reader->StepFrame(0, &raw, 0)) {
        std::unique_ptr<CxMemUnit> unit(raw);
        if (unit->Head()->Kind() != kKindAudio)
            continue;
        const uint8_t* p = unit->Payload();
        size_t n = unit->Held();
        // The head is 00 01 xx 00, its third byte left unchecked. It has to go because the
        // reference decoder expects bare codes; a payload without it is kept whole.
        if (n >= 4 && p[0] == 0 && p[1] == 1 && p[3] == 0)
            p += 4, n -= 4;
        frames.emplace_back(p, p + n);
    }
    return frames;
}

std::vector<int16_t> WavSamples(const std::string& path)
{
    const auto wav = ReadFile(path);
    std::vector<int16_t> s;
    // Samples start after the 44-byte header of a plain PCM WAV. An odd last byte is dropped, and
    // a file no longer than the header gives no samples.
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        s.push_back(int16_t(wav[i] | wav[i + 1] << 8));
    return s;
}

const char* const kVersions[] = {"1.20", "3.00", "4.00", "4.01", "4.02", "5.00", "5.01",
                                 "5.02", "5.03", "5.10", "6.00", "7.00", "8.00"};

} // namespace

TEST(CliSnapshot, PictureOfTheSecondAskedForInEveryVersion)
{
    const std::string dir = testsupport::FreshDir("cli-snap");
    for (const char* v : kVersions) {
        for (bool h265 : {false, true}) {
            sample::Spec spec;
            spec.version = sample::ParseVersion(v);
            // H.265 samples are made for 8.00 (0x800) alone, so the 13 versions give 14 snapshots.
            if (h265 && spec.version != 0x800)
                continue;
            spec.codec = h265 ? media::VideoCodec::H265 : media::VideoCodec::H264;
            spec.seconds = 4;
            const std::string path = WriteSample(spec, dir);
            ASSERT_FALSE(path.empty()) << v;
            const std::string out = dir + "/snap.bmp";
            // The same output name serves every round. Without the removal, a snapshot that wrote
            // nothing could pass on the picture left by the round before.
            std::remove(out.c_str());
            const CommandRun run =
                RunCommand("'" + kCli + "' snapshot '" + path + "' --second 2 --out '" + out + "' 2>&1", Stderr::Shown);
            EXPECT_EQ(run.status, 0) << v << (h265 ? " h265" : "") << run.output;
            // Second 2 starts after two full seconds of frames, so at 25 frames a second the
            // number drawn in the picture has to be 50.
            EXPECT_EQ(FrameNumberOf(ReadFile(out)), 2 * spec.fps) << v << (h265 ? " h265" : "");
        }
    }
}

TEST(CliSnapshot, BadRequestsWriteNothing)
{
    const std::string dir = testsupport::FreshDir("cli-snap-bad");
    sample::Spec spec;
    spec.seconds = 2;
    const std::string path = WriteSample(spec, dir);
    ASSERT_FALSE(path.empty());
    struct Bad {
        std::string args;
        int code;
    };
    const std::string out = dir + "/x.png";
    // Status 2 stands for a request wrong in itself: an unsupported extension, a negative second,
    // no output. Status 1 stands for one that fails when carried out: second 9 of a two-second
    // sample, or a folder that does not exist.
    for (const Bad& b : {Bad{"--second 2 --out '" + dir + "/x.gif'", 2}, Bad{"--second -1 --out '" + out + "'", 2},
                         Bad{"--second 9 --out '" + out + "'", 1}, Bad{"", 2},
                         Bad{"--out '" + dir + "/no/such/x.png'", 1}}) {
        // The shell compares the program's status with the expected one and turns a match into 0,
        // so run.status below tells whether they matched and is not the program's own status.
        const CommandRun run = RunCommand("'" + kCli + "' snapshot '" + path + "' " + b.args +
                                              " 2>/dev/null; exit $(( $? == " + std::to_string(b.code) + " ? 0 : 1 ))",
                                          Stderr::Shown);
        EXPECT_EQ(run.status, 0) << b.args;
        EXPECT_TRUE(ReadFile(out).empty()) << b.args;
    }
}

TEST(CliAudio, SoundEqualsFfmpegForEachCoding)
{
    const std::string dir = testsupport::FreshDir("cli-audio");
    struct Case {
        const char* version;
        media::AudioCoding coding;
        const char* decoder;
        int bits;
    };
    // The last number is the width of one code in bits, which the reference decoder needs: at 8000
    // samples a second, 16 kbit/s makes 2 bits and 40 kbit/s makes 5.
    for (const Case& c : {Case{"6.00", media::AudioCoding::G726_16, "g726le", 2},
                          Case{"7.00", media::AudioCoding::G726_16, "g726le", 2},
                          Case{"4.02", media::AudioCoding::G726_40, "g726", 5},
                          Case{"5.02", media::AudioCoding::MuLaw, "pcm_mulaw", 8},
                          Case{"1.20", media::AudioCoding::G726_16, "g726le", 2}}) {
        sample::Spec spec;
        spec.version = sample::ParseVersion(c.version);
        spec.audioCoding = c.coding;
        spec.seconds = 3;
        const std::string path = WriteSample(spec, dir);
        ASSERT_FALSE(path.empty()) << c.version;
        const std::string out = dir + "/sound.wav";
        ASSERT_EQ(RunCommand("'" + kCli + "' audio '" + path + "' --out '" + out + "'", Stderr::Shown).status, 0)
            << c.version;
        const CommandRun probe = RunCommand(
            "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" + out + "'",
            Stderr::Shown);
        EXPECT_EQ(probe.output, "pcm_s16le,8000,1\n") << c.version;
        const auto frames = SoundFrames(path, 0);
        ASSERT_FALSE(frames.empty()) << c.version;
        const auto expected = DecodeAudio(c.decoder, frames, c.bits);
        EXPECT_EQ(WavSamples(out), expected) << c.version;
        // Equal sound could still be equally short on both sides, so the length is checked as
        // well: 3 seconds are 24000 samples.
        EXPECT_EQ(expected.size(), size_t(spec.seconds) * 8000) << c.version;
    }
}
