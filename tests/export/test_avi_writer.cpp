// The AVI writer: the file layout byte for byte, the size limit, write failures, and real
// H.264 judged by ffprobe and ffmpeg.
#include "AviWriter.h"
#include "ExportTestTools.h"

#include "CodecTestTools.h"
#include "MediaSynth.h"
#include "Scratch.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using codectest::ReadFile;
using exporttest::Le32;
using exporttest::Code;

namespace {

// One expected header item. For U32 and U16 the number is in value and code is null; for FourCC
// the text is in code and value is unused. kind therefore decides which member Place may read.
struct Field {
    size_t offset;
    enum { U32, U16, FourCC } kind;
    uint32_t value;
    const char* code;
};

Field U32(size_t o, uint32_t v) { return {o, Field::U32, v, nullptr}; }
Field U16(size_t o, uint32_t v) { return {o, Field::U16, v, nullptr}; }
Field CC(size_t o, const char* c) { return {o, Field::FourCC, 0, c}; }

// Writes one item over the expected image at its absolute file offset. Nothing checks the range,
// so the vector must already reach past the item's last byte.
void Place(std::vector<uint8_t>& bytes, const Field& f)
{
    uint8_t* p = bytes.data() + f.offset;
    switch (f.kind) {
    case Field::U32:
        // Lowest byte first, whatever the host's byte order: 3660 is 0x0E4C and becomes 4C 0E 00
        // 00.
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(f.value >> (8 * i));
        break;
    case Field::U16:
        p[0] = uint8_t(f.value);
        p[1] = uint8_t(f.value >> 8);
        break;
    case Field::FourCC:
        // Copies four characters without the terminator, so a shorter code needs its padding
        // spelled out, as "AVI " does.
        std::memcpy(p, f.code, 4);
        break;
    }
}

// Bytes step by 7 modulo 256, so the pattern repeats only after 256 bytes, and each seed gives a
// different first byte. Seed 1 starts 1, 8, 15 and seed 2 starts 2, 9, 16, which makes a swapped
// or shifted chunk show up in the comparison.
std::vector<uint8_t> Payload(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7);
    return v;
}

class AviWriterTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so this initializer runs again before every
    // test body.
    std::string dir = testsupport::FreshDir("avi-writer");
};

// 704x576 at 25 fps with mono 8 kHz PCM: video 100, audio 640, video 51, audio 640, video 60.
TEST_F(AviWriterTest, WorkedExampleByteForByte)
{
    const std::string path = dir + "/worked.avi";
    AVI_output* out = AVI_open_output(path.c_str());
    ASSERT_NE(out, nullptr);
    AVI_describe_video(out, 704, 576, 25, "H264");
    AVI_describe_audio(out, 1, 1, 8000, 16);
    // 51 is the only odd size here, so the second picture is the one chunk that needs a pad byte.
    const auto v1 = Payload(100, 1), a1 = Payload(640, 2), v2 = Payload(51, 3), a2 = Payload(640, 4),
               v3 = Payload(60, 5);
    ASSERT_EQ(AVI_put_video_frame(out, v1.data(), 100, true), 0);
    ASSERT_EQ(AVI_put_audio_data(out, a1.data(), 640), 0);
    ASSERT_EQ(AVI_put_video_frame(out, v2.data(), 51, true), 0);
    ASSERT_EQ(AVI_put_audio_data(out, a2.data(), 640), 0);
    ASSERT_EQ(AVI_put_video_frame(out, v3.data(), 60, true), 0);
    ASSERT_EQ(AVI_release_output(out), 0);

    // The image starts as zeros and only non-zero content is placed on it, apart from a few zeros
    // listed for clarity. Reserved fields, the JUNK body and the pad byte must therefore be zero
    // in the written file too.
    std::vector<uint8_t> want(3668, 0);
    // The sizes follow from the chunks. Each takes an 8-byte head plus its data, rounded up to
    // even, so the five start at 2048, 2156, 2804, 2864 and 3512 and end at 3580. The movi size is
    // 3580 - 2044 = 1536, and the index adds 8 + 5 x 16 bytes, giving 3668 in all and 3660 in the
    // RIFF head. The audio length at 272 counts samples: 1280 bytes / 2 = 640. Index offsets are
    // measured from the start of the file, and index sizes leave out the pad byte.
    const Field header[] = {
        CC(0, "RIFF"), U32(4, 3660), CC(8, "AVI "), CC(12, "LIST"), U32(16, 308), CC(20, "hdrl"),
        CC(24, "avih"), U32(28, 56), U32(32, 40000), U32(36, 10000000), U32(44, 0x10010), U32(48, 3),
        U32(56, 2), U32(64, 704), U32(68, 576),
        CC(88, "LIST"), U32(92, 124), CC(96, "strl"), CC(100, "strh"), U32(104, 64), CC(108, "vids"),
        CC(112, "H264"), U32(128, 40000), U32(132, 1000000), U32(140, 3), U32(148, 0xFFFFFFFF),
        CC(172, "strf"), U32(176, 40), U32(180, 40), U32(184, 704), U32(188, 576), U16(192, 1), U16(194, 24),
        CC(196, "H264"), U32(200, 704 * 576),
        CC(220, "LIST"), U32(224, 100), CC(228, "strl"), CC(232, "strh"), U32(236, 64), CC(240, "auds"),
        U32(260, 2), U32(264, 16000), U32(272, 640), U32(280, 0xFFFFFFFF), U32(284, 2),
        CC(304, "strf"), U32(308, 16), U16(312, 1), U16(314, 1), U32(316, 8000), U32(320, 16000),
        U16(324, 2), U16(326, 16),
        CC(328, "JUNK"), U32(332, 1700), CC(2036, "LIST"), U32(2040, 1536), CC(2044, "movi"),
        CC(2048, "00db"), U32(2052, 100), CC(2156, "01wb"), U32(2160, 640), CC(2804, "00db"), U32(2808, 51),
        CC(2864, "01wb"), U32(2868, 640), CC(3512, "00db"), U32(3516, 60),
        CC(3580, "idx1"), U32(3584, 80),
        CC(3588, "00db"), U32(3592, 0x10), U32(3596, 2048), U32(3600, 100),
        CC(3604, "01wb"), U32(3608, 0), U32(3612, 2156), U32(3616, 640),
        CC(3620, "00db"), U32(3624, 0x10), U32(3628, 2804), U32(3632, 51),
        CC(3636, "01wb"), U32(3640, 0), U32(3644, 2864), U32(3648, 640),
        CC(3652, "00db"), U32(3656, 0x10), U32(3660, 3512), U32(3664, 60),
    };
    for (const Field& f : header)
        Place(want, f);
    // Payloads begin 8 bytes after their chunk's offset, behind the code and the size: 2048 + 8 =
    // 2056.
    std::memcpy(&want[2056], v1.data(), 100);
    std::memcpy(&want[2164], a1.data(), 640);
    std::memcpy(&want[2812], v2.data(), 51);   // then one zero pad byte at 2863
    std::memcpy(&want[2872], a2.data(), 640);
    std::memcpy(&want[3520], v3.data(), 60);

    const std::vector<uint8_t> got = ReadFile(path);
    // The sizes must match before the loop, which indexes both vectors by the same offset.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "first difference at offset " << i;
}

struct HeaderCase {
    // Serves as the file name and as the test name suffix, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    double fps;
    bool audioDescribed;
    bool audioWritten;
    // usPerFrame is 1000000 / fps cut to a whole number: 33333 for 30 fps, and 0 when fps is 0.
    // The JUNK chunk fills the space up to the movi list at 2036, so its place and size move with
    // the header list. With listSize 200, junkAt is 20 + 200 = 220 and junkSize is 2036 - 220 - 8
    // = 1808; the audio stream list adds 108 to the first two and takes 108 from the last.
    uint32_t usPerFrame, streams, listSize, junkAt, junkSize;
};

class AviHeaderCases : public AviWriterTest, public ::testing::WithParamInterface<HeaderCase> {};

// A stream list for audio appears only when audio was both described and written.
TEST_P(AviHeaderCases, HeaderFollowsWhatWasWritten)
{
    const HeaderCase& c = GetParam();
    const std::string path = dir + "/" + c.name + ".avi";
    AVI_output* out = AVI_open_output(path.c_str());
    ASSERT_NE(out, nullptr);
    AVI_describe_video(out, 176, 144, c.fps, "H264");
    if (c.audioDescribed)
        AVI_describe_audio(out, 1, 1, 8000, 16);
    const auto frame = Payload(51, 9);
    ASSERT_EQ(AVI_put_video_frame(out, frame.data(), 51, false), 0);
    // The sound borrows the first 50 bytes of the picture buffer; only the chunk's presence
    // matters to the checks below.
    if (c.audioWritten) {
        ASSERT_EQ(AVI_put_audio_data(out, frame.data(), 50), 0);
    }
    ASSERT_EQ(AVI_release_output(out), 0);

    const std::vector<uint8_t> f = ReadFile(path);
    EXPECT_EQ(Le32(f, 32), c.usPerFrame);
    EXPECT_EQ(Le32(f, 128), c.usPerFrame);
    EXPECT_EQ(Le32(f, 132), 1000000u);
    EXPECT_EQ(Le32(f, 56), c.streams);
    EXPECT_EQ(Le32(f, 16), c.listSize);
    EXPECT_EQ(Code(f, c.junkAt), "JUNK");
    EXPECT_EQ(Le32(f, c.junkAt + 4), c.junkSize);
    EXPECT_EQ(Code(f, 2044), "movi");
    // A 51-byte frame takes head + 51 + one pad byte; the next chunk starts 60 bytes on.
    EXPECT_EQ(Le32(f, 2052), 51u);
    EXPECT_EQ(f[2056 + 51], 0);
    // 2048 + 60 = 2108 holds the audio chunk if one was written, otherwise the index follows the
    // picture directly.
    EXPECT_EQ(Code(f, 2108), c.audioWritten ? "01wb" : "idx1");
    EXPECT_EQ(Le32(f, 4), uint32_t(f.size() - 8));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AviHeaderCases,
    ::testing::Values(HeaderCase{"video_only_25", 25, false, false, 40000, 1, 200, 220, 1808},
                      HeaderCase{"described_not_written_30", 30, true, false, 33333, 1, 200, 220, 1808},
                      HeaderCase{"audio_fps0", 0, true, true, 0, 2, 308, 328, 1700}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing without any chunk still gives a complete file: 2048 bytes of header and an idx1 head
// with no entries, 2056 in all. The movi list size is 4 because it counts its own code. Zero
// width, height and rate must not make the close fail.
TEST_F(AviWriterTest, FileWithoutChunks)
{
    const std::string path = dir + "/empty.avi";
    AVI_output* out = AVI_open_output(path.c_str());
    ASSERT_NE(out, nullptr);
    AVI_describe_video(out, 0, 0, 0, "H264");
    ASSERT_EQ(AVI_release_output(out), 0);
    const std::vector<uint8_t> f = ReadFile(path);
    ASSERT_EQ(f.size(), 2056u);
    EXPECT_EQ(Le32(f, 4), 2048u);
    EXPECT_EQ(Le32(f, 48), 0u);
    EXPECT_EQ(Le32(f, 2040), 4u);
    EXPECT_EQ(Code(f, 2048), "idx1");
    EXPECT_EQ(Le32(f, 2052), 0u);
}

// A chunk that would pass the limit is refused whole and leaves the file as it was; the
// record stays usable and the file closes readable.
TEST_F(AviWriterTest, SizeLimitRefusesTheChunkAndWritesNothing)
{
    const std::string path = dir + "/limit.avi";
    AVI_output* out = AVI_open_output(path.c_str());
    ASSERT_NE(out, nullptr);
    AVI_describe_video(out, 176, 144, 25, "H264");
    // 2048 + 108 (first chunk) + 16 x 3 (idx1 head and two entries) fits; a second one does not.
    out->size_limit = 2048 + 108 + 48;
    const auto frame = Payload(100, 1);
    ASSERT_EQ(AVI_put_video_frame(out, frame.data(), 100, true), 0);
    // Taken after the accepted frame, to show that the refused one does not move the write
    // position.
    const int pos = out->pos;
    // The error code is global, so it is cleared to make sure the value read below was set by the
    // refused call.
    AVI_last_error = AVI_ERR_NONE;
    EXPECT_EQ(AVI_put_video_frame(out, frame.data(), 100, true), -1);
    EXPECT_EQ(AVI_last_error, AVI_ERR_SIZELIMIT);
    EXPECT_STREQ(AVI_error_text(AVI_last_error), "AVI writer - AVI file size limit reached");
    EXPECT_EQ(out->pos, pos);
    EXPECT_EQ(out->index_count, 1);
    EXPECT_EQ(out->video_frames, 1);
    ASSERT_EQ(AVI_release_output(out), 0);
    const std::vector<uint8_t> f = ReadFile(path);
    // One picture closes at 2048 + 108 + 8 + 16 = 2180 bytes, under the limit of 2204. Two
    // pictures would end at 2264 even before the index.
    EXPECT_EQ(f.size(), 2048u + 108 + 8 + 16);
    EXPECT_EQ(Le32(f, 48), 1u);
}

// A full disk: the failed chunk leaves no index entry behind, and closing reports the failure.
TEST_F(AviWriterTest, FullDiskFailsWithoutAStaleIndexEntry)
{
    // Only the real device: a plain file left at that name would take every byte.
    if (!std::filesystem::is_character_file("/dev/full"))
        GTEST_SKIP() << "/dev/full is not the full device here";
    AVI_output* out = AVI_open_output("/dev/full");
    if (!out)
        GTEST_SKIP() << "/dev/full is not writable here";
    AVI_describe_video(out, 176, 144, 25, "H264");
    // A small chunk could sit in an output buffer and fail only at close; one this large is meant
    // to fail inside the put call itself.
    const auto big = Payload(200000, 3);
    EXPECT_EQ(AVI_put_video_frame(out, big.data(), uint32_t(big.size()), true), -1);
    EXPECT_EQ(AVI_last_error, AVI_ERR_WRITE);
    EXPECT_EQ(out->index_count, 0);
    EXPECT_EQ(out->video_frames, 0);
    // The position stays where the first chunk would have started, although part of the chunk may
    // have been sent to the device.
    EXPECT_EQ(out->pos, 2048);
    EXPECT_EQ(AVI_release_output(out), -1);
}

TEST_F(AviWriterTest, OpenFailureAndErrorTexts)
{
    AVI_last_error = AVI_ERR_NONE;
    // The parent folders do not exist, so the open has to fail and return null instead of a
    // record.
    EXPECT_EQ(AVI_open_output((dir + "/no/such/folder/x.avi").c_str()), nullptr);
    EXPECT_EQ(AVI_last_error, AVI_ERR_OPEN);
    const std::pair<int, const char*> texts[] = {
        {0, "AVI writer - No Error"},
        {1, "AVI writer - AVI file size limit reached"},
        {2, "AVI writer - Error opening AVI file"},
        {4, "AVI writer - Error writing to AVI file"},
        {5, "AVI writer - Error writing index (file may still be useable)"},
        {6, "AVI writer - Error closing AVI file"},
        {8, "AVI writer - Out of memory (malloc failed)"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_STREQ(AVI_error_text(code), text) << code;
}

// Real H.264 with the units' own key flags and PCM beside it, as players read it.
TEST_F(AviWriterTest, RealH264PlaysAndSeeksToRealKeyFrames)
{
    const auto& units = media::EncodeVideo(media::VideoCodec::H264, 176, 144, 25, 50, 1, 25);
    // Stops here if encoding failed, since the checks below count on exactly 50 units.
    ASSERT_EQ(units.size(), 50u) << media::LastError();
    const std::string path = dir + "/real.avi";
    AVI_output* out = AVI_open_output(path.c_str());
    ASSERT_NE(out, nullptr);
    AVI_describe_video(out, 176, 144, 25, "H264");
    AVI_describe_audio(out, 1, 1, 8000, 16);
    // Two seconds at 8000 Hz are 16000 samples, exactly 50 pictures x 320, so the last pass of the
    // loop ends at the end of the tone.
    const std::vector<int16_t> tone = media::ToneSamples(2.0, 440);
    for (size_t i = 0; i < units.size(); ++i) {
        ASSERT_EQ(AVI_put_video_frame(out, units[i].bytes.data(), uint32_t(units[i].bytes.size()), units[i].key), 0);
        // 40 ms of sound per picture.
        ASSERT_EQ(AVI_put_audio_data(out, reinterpret_cast<const uint8_t*>(tone.data() + i * 320), 640), 0);
    }
    ASSERT_EQ(AVI_release_output(out), 0);

    const exporttest::Probe p = exporttest::ProbeFile(path);
    EXPECT_EQ(p.videoCodec, "h264");
    EXPECT_EQ(p.videoFrames, 50);
    EXPECT_EQ(p.width, 176);
    EXPECT_EQ(p.audioCodec, "pcm_s16le");
    EXPECT_EQ(p.audioRate, 8000);
    EXPECT_EQ(p.audioChannels, 1);
    EXPECT_EQ(p.streams, 2);
    EXPECT_EQ(exporttest::DecodeErrors(path), "");

    // Frame 35 is no key frame: a seek to it starts at frame 25, the key frame before it.
    EXPECT_EQ(exporttest::FirstVideoPacketAfterSeek(path, 1.4), "1.000000,K_");
    // PCM is stored as it was given, so the decoded samples must equal the source exactly, with
    // none lost or added.
    EXPECT_EQ(exporttest::DecodedAudio(path), tone);
}

} // namespace
