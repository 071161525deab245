// The synthesised media must be what real recorders deliver: pictures that ffmpeg decodes one
// per unit from any key frame on, sound frames that ffmpeg's G.726 / G.711 decoders read, GPS
// payloads that the readers' conversion parses back, and sample recordings the readers open.
#include "CxFileReader.h"
#include "FrameRecords.h"
#include "MediaSynth.h"
#include "DemoFolder.h"
#include "SampleRecordings.h"

#include "CommandRun.h"
#include "Scratch.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace media;

namespace {

// Owns one decoder context with a frame and packet that are reused for every unit. The constructor
// reports failure through a null `ctx`, so callers check that before the first Feed; after a
// successful Feed the picture or samples are in `frame` until the next call.
struct Decoder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    explicit Decoder(AVCodecID id, int bitsPerSample = 0)
    {
        const AVCodec* codec = avcodec_find_decoder(id);
        ctx = avcodec_alloc_context3(codec);
        // Frame threading would hold pictures back for some calls, and Feed demands the output on
        // the call that supplied the input.
        ctx->thread_count = 1;
        // Raw sound has no header to describe it, so rate, code width and the single channel must
        // be set before the codec is opened. Video passes 0 and takes its parameters from the
        // stream.
        if (bitsPerSample) {
            ctx->sample_rate = 8000;
            ctx->bits_per_coded_sample = bitsPerSample;
            av_channel_layout_default(&ctx->ch_layout, 1);
        }
        // avcodec_free_context also sets the pointer to null, which is the failure sign the tests
        // look for; the destructor accepts that null as well.
        if (avcodec_open2(ctx, codec, nullptr) < 0) avcodec_free_context(&ctx);
    }
    ~Decoder()
    {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    // Feeds one unit; true when a frame came out of this very call.
    bool Feed(const std::vector<uint8_t>& bytes, size_t skip = 0)
    {
        // The packet borrows the caller's bytes instead of owning them, and AVPacket::data is not
        // const, hence the cast. `skip` passes over the head of a sound frame.
        packet->data = const_cast<uint8_t*>(bytes.data()) + skip;
        packet->size = int(bytes.size() - skip);
        if (avcodec_send_packet(ctx, packet) < 0) return false;
        // A decoder that wants more input first also ends up here as false, so a delayed picture
        // counts as a failure just like a damaged one.
        return avcodec_receive_frame(ctx, frame) == 0;
    }
};

using testsupport::OutputOf;

// A file in the program's scratch folder, which goes when the program ends.
std::filesystem::path Scratch(const std::string& name)
{
    // Created on first use and shared by all tests, so two calls with the same name mean the same
    // file. The probe files, for instance, are overwritten by each case of a codec.
    static const testsupport::TempDir dir("media");
    return dir / name;
}

// The stream is a temporary that closes at the end of the statement, so the bytes have left its
// buffer before an external program is started on the file.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

// ---- video ---------------------------------------------------------------------------------

struct VideoCase {
    // One stream to encode. A `gop` of 0 leaves the key spacing to the encoder, and the tests then
    // expect one key unit per second, that is every `fps` pictures.
    VideoCodec codec;
    int width, height, fps, frames, gop;
};

class VideoTest : public ::testing::TestWithParam<VideoCase> {};

// Feeds the units in order and reads the number drawn into each decoded picture. A reordered,
// delayed or repeated picture would show up as a missing frame or a wrong number.
TEST_P(VideoTest, EveryUnitDecodesToItsOwnPictureOnTheCallThatFeedsIt)
{
    const VideoCase c = GetParam();
    const auto& units = EncodeVideo(c.codec, c.width, c.height, c.fps, c.frames, 2, c.gop);
    ASSERT_EQ(int(units.size()), c.frames) << LastError();
    // With 60 pictures at 25 fps and gop 0, keys are expected at 0, 25 and 50; with gop 5 and 25
    // pictures, at 0, 5, 10, 15 and 20.
    const int gop = c.gop ? c.gop : c.fps;

    Decoder dec(c.codec == VideoCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
    ASSERT_NE(dec.ctx, nullptr);
    for (int i = 0; i < c.frames; ++i) {
        EXPECT_EQ(units[size_t(i)].key, i % gop == 0) << "unit " << i;
        // This must stop the test, because without a new picture the checks below would read a
        // frame that holds nothing of this unit.
        ASSERT_TRUE(dec.Feed(units[size_t(i)].bytes)) << "no picture for unit " << i;
        EXPECT_EQ(dec.frame->width, c.width);
        EXPECT_EQ(dec.frame->height, c.height);
        // The row stride comes from the decoder, since its rows may be padded beyond the picture
        // width.
        EXPECT_EQ(ReadFrameNumber(dec.frame->data[0], dec.frame->linesize[0], c.width, c.height), i);
    }
}

// Gives each key unit a fresh decoder and plays up to the next key. A key unit that relied on
// earlier pictures, or on parameter sets sent only at the start of the stream, would fail here
// although decoding from unit 0 works.
TEST_P(VideoTest, DecodingMayStartAtAnyKeyUnit)
{
    const VideoCase c = GetParam();
    const auto& units = EncodeVideo(c.codec, c.width, c.height, c.fps, c.frames, 2, c.gop);
    ASSERT_FALSE(units.empty()) << LastError();
    for (size_t k = 0; k < units.size(); ++k) {
        if (!units[k].key) continue;
        Decoder dec(c.codec == VideoCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
        // The `i == k` part lets the starting key unit itself through; without it the loop would
        // end before feeding anything. With gop 5, a start at 5 feeds units 5 to 9.
        for (size_t i = k; i < units.size() && (i == k || !units[i].key); ++i) {
            ASSERT_TRUE(dec.Feed(units[i].bytes)) << "start " << k << ", unit " << i;
            EXPECT_EQ(ReadFrameNumber(dec.frame->data[0], dec.frame->linesize[0], c.width, c.height),
                      int(i));
        }
    }
}

// Checks the stream as a whole with an independent program, joined into one Annex B file, where
// the tests above hand over ready-cut units. It therefore also depends on the start codes that let
// ffprobe find the units by itself.
TEST_P(VideoTest, FfprobeCountsThePicturesOfTheStream)
{
    const VideoCase c = GetParam();
    const auto& units = EncodeVideo(c.codec, c.width, c.height, c.fps, c.frames, 2, c.gop);
    ASSERT_FALSE(units.empty()) << LastError();
    const bool hevc = c.codec == VideoCodec::H265;
    auto path = Scratch(hevc ? "probe.hevc" : "probe.h264");
    WriteFile(path, AnnexB(units));
    // The raw format is named outright, and -count_frames makes ffprobe decode the stream to fill
    // nb_read_frames. The output options give plain key=value lines, which the searches below rely
    // on.
    const std::string out = OutputOf(std::string("ffprobe -v error -f ") + (hevc ? "hevc" : "h264") +
                                  " -count_frames -show_entries stream=width,height,nb_read_frames"
                                  " -of default=noprint_wrappers=1 '" + path.string() + "'");
    EXPECT_NE(out.find("width=" + std::to_string(c.width)), std::string::npos) << out;
    EXPECT_NE(out.find("height=" + std::to_string(c.height)), std::string::npos) << out;
    EXPECT_NE(out.find("nb_read_frames=" + std::to_string(c.frames)), std::string::npos) << out;
}

// The 176x144 case is the one with its own key spacing: 5 pictures at 10 fps, so two keys per
// second. The others use the default.
INSTANTIATE_TEST_SUITE_P(Media, VideoTest,
                         ::testing::Values(VideoCase{VideoCodec::H264, 352, 288, 25, 60, 0},
                                           VideoCase{VideoCodec::H264, 704, 576, 25, 30, 0},
                                           VideoCase{VideoCodec::H264, 176, 144, 10, 25, 5},
                                           VideoCase{VideoCodec::H265, 352, 288, 25, 60, 0},
                                           VideoCase{VideoCodec::H265, 704, 576, 25, 30, 0}));

TEST(Video, ChannelsLookDifferentAndPicturesMove)
{
    auto mean = [](const std::vector<uint8_t>& pic, size_t n) {
        double s = 0;
        for (size_t i = 0; i < n; ++i) s += pic[i];
        return s / double(n);
    };
    // The brightness plane has one byte per pixel, 101376 in all, at the front of the picture; the
    // mean is taken over those bytes alone.
    const size_t luma = 352 * 288;
    std::vector<double> means;
    for (int channel = 1; channel <= 8; ++channel) {
        auto pic = DrawPicture(352, 288, channel, 0);
        means.push_back(mean(pic, luma));
        EXPECT_NE(pic, DrawPicture(352, 288, channel, 1)) << "channel " << channel << " does not move";
    }
    // Compares every pair once, 28 for eight channels. Means must lie more than two brightness
    // levels apart, so channels can be told from each other without reading any text.
    for (size_t a = 0; a < means.size(); ++a)
        for (size_t b = a + 1; b < means.size(); ++b)
            EXPECT_GT(std::fabs(means[a] - means[b]), 2.0) << "channels " << a + 1 << " and " << b + 1;
}

// Detailed footage costs what a recorder's does: coded at the asked rate (the flat card needs a
// fraction of it), every picture still decodes on its own call and carries its frame number.
TEST(Video, DetailedFootageIsCodedAtTheAskedRate)
{
    for (VideoCodec codec : {VideoCodec::H264, VideoCodec::H265}) {
        SCOPED_TRACE(int(codec));
        const int fps = 25, frames = 75, bitrate = 2'000'000;
        const auto& units = EncodeVideo(VideoSpec{codec, 704, 576, fps, frames, 3, 0, bitrate, Detail::Noise});
        ASSERT_EQ(int(units.size()), frames) << LastError();
        // The flat stream has the same size, rate and length, so the difference in bytes comes
        // from the detail and the rate setting.
        const auto& flat = EncodeVideo(VideoSpec{codec, 704, 576, fps, frames, 3, 0, 0, Detail::Flat});
        size_t bytes = 0, flatBytes = 0;
        for (const AccessUnit& u : units) bytes += u.bytes.size();
        for (const AccessUnit& u : flat) flatBytes += u.bytes.size();
        // Bits per second over the clip's length: 75 pictures at 25 fps last 3 s, so 2,000,000
        // bit/s means 750,000 bytes. The limits of 25 % accept about 562,500 to 937,500 bytes.
        const double rate = double(bytes) * 8 * fps / frames;
        EXPECT_GT(rate, bitrate * 0.75);
        EXPECT_LT(rate, bitrate * 1.25);
        // The noisy stream must be more than four times as large as the flat one.
        EXPECT_LT(flatBytes * 4, bytes) << "the detail costs the coder nothing";

        Decoder dec(codec == VideoCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(dec.Feed(units[size_t(i)].bytes)) << "no picture for unit " << i;
            EXPECT_EQ(ReadFrameNumber(dec.frame->data[0], dec.frame->linesize[0], 704, 576), i);
        }
    }
}

// Each call departs in one value from 352x288 at 25 fps with five pictures: an odd width, a rate
// of 0, and a final argument of 16. Failure is an empty list, not an exception, which is why the
// other tests check the list before using it.
TEST(Video, UnsupportedSpecsGiveAnEmptyListAndAReason)
{
    EXPECT_TRUE(EncodeVideo(VideoCodec::H264, 351, 288, 25, 5).empty());
    EXPECT_FALSE(LastError().empty());
    EXPECT_TRUE(EncodeVideo(VideoCodec::H264, 352, 288, 0, 5).empty());
    EXPECT_TRUE(EncodeVideo(VideoCodec::H264, 352, 288, 25, 5, 16).empty());
}

// ---- sound ---------------------------------------------------------------------------------

struct AudioCase {
    // One sound coding with the two ways of reading it back. `bits` is the width of one coded
    // sample, from which the frame size follows; `decoder` and `ffmpegInput` must describe the
    // same bit layout, or the two halves of the test would read different sound.
    AudioCoding coding;
    int frameMs;
    AVCodecID decoder;
    int bits;
    const char* ffmpegInput;   // how the ffmpeg program reads the raw stream
};

class AudioTest : public ::testing::TestWithParam<AudioCase> {};

// Strips the four-byte head from each frame and joins the rest, because a raw reader would decode
// the heads as sound. Each frame must hold at least four bytes.
std::vector<uint8_t> Payloads(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<uint8_t> all;
    for (const auto& f : frames) all.insert(all.end(), f.begin() + 4, f.end());
    return all;
}

// How closely decoded samples follow the tone (1 = exactly), past the coder's settling time.
double Likeness(const std::vector<int16_t>& decoded, const std::vector<int16_t>& tone)
{
    // This is the normalised dot product, so loudness drops out: a copy at half volume still gives
    // 1, an inverted one gives -1.
    double dot = 0, a = 0, b = 0;
    // At 8000 samples per second, 400 samples are the first 50 ms. Shorter input adds nothing to
    // the sums and ends as 0.
    for (size_t i = 400; i < std::min(decoded.size(), tone.size()); ++i) {
        dot += double(decoded[i]) * tone[i];
        a += double(decoded[i]) * decoded[i];
        b += double(tone[i]) * tone[i];
    }
    // Silence on either side would divide by zero, so it counts as no likeness.
    return a > 0 && b > 0 ? dot / std::sqrt(a * b) : 0;
}

// Checks the frame layout first, then decodes the same frames twice: one by one in this process,
// and as a joined raw stream through the ffmpeg program. The likeness test catches a wrong bit
// order, which would still give the right number of samples.
TEST_P(AudioTest, FramesCarryTheHeadAndDecodeToTheTone)
{
    const AudioCase c = GetParam();
    const double seconds = 1.0;
    auto frames = EncodeAudio(seconds, 440.0, c.coding, c.frameMs);
    ASSERT_FALSE(frames.empty()) << LastError();
    // Eight samples per millisecond times the code width: 40 ms at 2 bits is 320 samples or 80
    // bytes, 20 ms at 8 bits is 160 bytes.
    const size_t payload = size_t(c.frameMs) * 8 * size_t(c.bits) / 8;
    ASSERT_EQ(frames.size(), size_t(1000 / c.frameMs));
    for (const auto& f : frames) {
        ASSERT_EQ(f.size(), 4 + payload);
        EXPECT_EQ(f[0], 0x00);
        EXPECT_EQ(f[1], 0x01);
        // The third head byte counts two-byte words, not bytes: 80 bytes are stored as 40. One
        // byte can thus describe at most 510 bytes of payload.
        EXPECT_EQ(f[2], payload / 2);
        EXPECT_EQ(f[3], 0x00);
    }

    // Frame by frame, as playback decodes them (skipping the head).
    Decoder dec(c.decoder, c.bits);
    ASSERT_NE(dec.ctx, nullptr);
    std::vector<int16_t> decoded;
    for (const auto& f : frames) {
        ASSERT_TRUE(dec.Feed(f, 4));
        // Reading the first plane as 16-bit integers holds for the decoders listed below, which
        // deliver signed 16-bit samples, and because the sound is mono.
        const int16_t* s = reinterpret_cast<const int16_t*>(dec.frame->data[0]);
        decoded.insert(decoded.end(), s, s + dec.frame->nb_samples);
    }
    EXPECT_EQ(decoded.size(), size_t(seconds * 8000));
    EXPECT_GT(Likeness(decoded, ToneSamples(seconds, 440.0)), 0.9);

    // And the ffmpeg program agrees on the sample count.
    auto path = Scratch("tone.raw");
    WriteFile(path, Payloads(frames));
    const std::string pcm = OutputOf(std::string("ffmpeg -v error ") + c.ffmpegInput + " -i '" +
                                  path.string() + "' -f s16le -");
    // Each decoded sample is two bytes, so one second gives 16000.
    EXPECT_EQ(pcm.size(), size_t(seconds * 8000) * 2);
}

// G.726 at 2 bits is read by the little-endian variant and at 5 bits by the other one. The codec
// id and the program's format option must change together, since the variants pack the codes in
// opposite bit order.
INSTANTIATE_TEST_SUITE_P(
    Media, AudioTest,
    ::testing::Values(
        AudioCase{AudioCoding::G726_16, 40, AV_CODEC_ID_ADPCM_G726LE, 2, "-f g726le -code_size 2 -ar 8000"},
        AudioCase{AudioCoding::G726_16, 20, AV_CODEC_ID_ADPCM_G726LE, 2, "-f g726le -code_size 2 -ar 8000"},
        AudioCase{AudioCoding::G726_40, 40, AV_CODEC_ID_ADPCM_G726, 5, "-f g726 -code_size 5 -ar 8000"},
        AudioCase{AudioCoding::MuLaw, 20, AV_CODEC_ID_PCM_MULAW, 8, "-f mulaw -ar 8000 -ac 1"},
        AudioCase{AudioCoding::ALaw, 20, AV_CODEC_ID_PCM_ALAW, 8, "-f alaw -ar 8000 -ac 1"}));

TEST(Audio, FormatBytesFollowThePlaybackDecoderTable)
{
    EXPECT_EQ(AudioFormatByte(AudioCoding::G726_16), 0);
    EXPECT_EQ(AudioFormatByte(AudioCoding::MuLaw), 5);
    EXPECT_EQ(AudioFormatByte(AudioCoding::G726_40), 6);
}

TEST(Audio, FramesWithoutHeadAndBadDurations)
{
    // The last argument leaves out the head: 0.2 s in 40 ms steps makes 5 frames of 320 samples,
    // and at 2 bits each is exactly 80 bytes instead of 84.
    auto bare = EncodeAudio(0.2, 440.0, AudioCoding::G726_16, 40, false);
    ASSERT_EQ(bare.size(), 5u);
    EXPECT_EQ(bare[0].size(), 80u);
    // A frame length the coder does not accept gives an empty list, here 25 ms although it divides
    // the second evenly. The next case would need 800 bytes, or 400 words.
    EXPECT_TRUE(EncodeAudio(1.0, 440.0, AudioCoding::G726_16, 25).empty());
    EXPECT_TRUE(EncodeAudio(1.0, 440.0, AudioCoding::MuLaw, 100).empty());   // more than 255 words
}

// ---- GPS -----------------------------------------------------------------------------------

std::time_t Utc(int y, int mo, int d, int h, int mi, int s)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, while the callers pass calendar values.
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // timegm reads the fields as UTC; mktime would apply the machine's time zone and make the
    // expected values depend on where the test runs.
    return timegm(&t);
}

struct GpsCase {
    GpsFix fix;
    const char* latitude;
    uint8_t ns;
    const char* longitude;
    uint8_t ew;
    uint16_t year;
    uint8_t month, day, hour, minute, second;
};

TEST(Gps, PayloadParsesBackThroughTheReadersConversion)
{
    // The cases cover the last and first seconds of a day, both hemispheres on each axis, and an
    // invalid fix. -151.2093 becomes 151 degrees and 12.558 minutes, "15112.5580" with 'W'. The
    // invalid fix must still keep its date and speed.
    const GpsCase cases[] = {
        {{Utc(2016, 3, 15, 23, 59, 59), 22.54, 114.05, 45.3, 90.0, true},
         "2232.4000", 'N', "11403.0000", 'E', 2016, 3, 15, 23, 59, 59},
        {{Utc(2026, 12, 14, 0, 0, 1), -33.8688, -151.2093, 0.0, 359.9, true},
         "3352.1280", 'S', "15112.5580", 'W', 2026, 12, 14, 0, 0, 1},
        {{Utc(2030, 1, 2, 3, 4, 5), 0.0, 0.0, 120.5, 0.0, false},
         "0000.0000", 'N', "00000.0000", 'E', 2030, 1, 2, 3, 4, 5},
    };
    for (const GpsCase& c : cases) {
        auto raw = GpsPayload(c.fix);
        // The size must be right before the loop below indexes fixed offsets up to 52.
        ASSERT_EQ(raw.size(), kRawGpsSize);
        // Every text field keeps its terminating zero inside the field.
        for (size_t end : {6u, 16u, 27u, 39u, 46u, 52u}) EXPECT_EQ(raw[end], 0) << end;
        GpsRecord g = ConvertGps(raw.data(), raw.size());
        EXPECT_EQ(g.status, c.fix.valid ? 'A' : 'V');
        EXPECT_STREQ(g.latitude, c.latitude);
        EXPECT_EQ(g.northSouth, c.ns);
        EXPECT_STREQ(g.longitude, c.longitude);
        EXPECT_EQ(g.eastWest, c.ew);
        // The record holds single precision, so the fix is narrowed first and compared with a
        // tolerance of a few rounding steps.
        EXPECT_FLOAT_EQ(g.speed, float(c.fix.speed));
        EXPECT_FLOAT_EQ(g.direction, float(c.fix.direction));
        EXPECT_EQ(g.year, c.year);
        EXPECT_EQ(g.month, c.month);
        EXPECT_EQ(g.day, c.day);
        EXPECT_EQ(g.hour, c.hour);
        EXPECT_EQ(g.minute, c.minute);
        EXPECT_EQ(g.second, c.second);
    }
}

TEST(Gps, TrackDrivesAlongStreetsOneFixASecond)
{
    const std::time_t start = Utc(2026, 12, 14, 0, 30, 0);
    auto track = RoadTrack(start, 300, 7);
    ASSERT_EQ(track.size(), 300u);
    // The same arguments must give the same track again, so tests and sample files can rebuild it
    // instead of storing it.
    EXPECT_EQ(RoadTrack(start, 300, 7).back().latitude, track.back().latitude);
    double travelled = 0;
    int turning = 0;
    for (size_t i = 1; i < track.size(); ++i) {
        const GpsFix &a = track[i - 1], &b = track[i];
        EXPECT_EQ(b.time, a.time + 1);
        EXPECT_GE(b.direction, 0.0);
        EXPECT_LT(b.direction, 360.0);
        EXPECT_LE(b.speed, 80.0);
        // A degree of latitude is taken as 111320 m; a degree of longitude shrinks with the cosine
        // of the latitude, to about 0.92 of that here.
        const double dy = (b.latitude - a.latitude) * 111320.0;
        const double dx = (b.longitude - a.longitude) * 111320.0 * std::cos(a.latitude * M_PI / 180);
        const double metres = std::hypot(dx, dy);
        // Speed is in km/h and the fixes are one second apart, so 36 km/h must show as 10 m
        // between neighbours, within a centimetre.
        EXPECT_NEAR(metres, b.speed / 3.6, 0.01) << "fix " << i;   // speed over the last second
        travelled += metres;
        if (std::fabs(b.direction - a.direction) > 1.0) ++turning;
    }
    EXPECT_GT(travelled, 1000.0);      // a few kilometres in five minutes
    EXPECT_GT(turning, 0);             // and it turns corners
    EXPECT_NEAR(track.back().latitude, 22.54, 0.1);
    EXPECT_NEAR(track.back().longitude, 114.05, 0.1);
}

// The demo's days are drives: each recording of a vehicle's day starts where its previous one
// stopped, so the day's route on the map is one line, not a pile of tracks from one point.
TEST(Gps, DemoDaysAreOneDriveEach)
{
    std::vector<sample::Spec> specs;
    for (const sample::DemoRecording& d : sample::DemoContents()) specs.push_back(d.spec);
    // Sorting by start time puts every possible predecessor of a recording before it, which the
    // inner loop over `j < i` depends on.
    std::sort(specs.begin(), specs.end(), [](const sample::Spec& a, const sample::Spec& b) {
        return sample::UtcStart(a) < sample::UtcStart(b);
    });
    // A flat approximation is enough to tell points 20 m apart; 0.92 stands for the cosine of a
    // latitude near 22.5 degrees.
    auto metres = [](const GpsFix& a, const GpsFix& b) {
        const double dy = (a.latitude - b.latitude) * 111320.0;
        const double dx = (a.longitude - b.longitude) * 111320.0 * 0.92;
        return std::hypot(dx, dy);
    };
    int joined = 0;
    for (size_t i = 1; i < specs.size(); ++i) {
        const sample::Spec& b = specs[i];
        const std::vector<GpsFix> track = sample::TrackOf(b);
        ASSERT_FALSE(track.empty());
        for (size_t j = 0; j < i; ++j) {
            const sample::Spec& a = specs[j];
            // Only recordings of the same vehicle with the same day of the month belong to one
            // drive.
            if (a.vehicle != b.vehicle || a.start.day != b.start.day) continue;
            const std::vector<GpsFix> before = sample::TrackOf(a);
            // Only the direct neighbour in the sorted list must join up, and exactly: the
            // coordinates are compared for equality, not closeness. Earlier recordings of the day
            // just have to start elsewhere.
            if (j + 1 == i) {
                EXPECT_EQ(track.front().latitude, before.back().latitude) << i;
                EXPECT_EQ(track.front().longitude, before.back().longitude) << i;
                ++joined;
            }
            EXPECT_GT(metres(track.front(), before.front()), 20.0)
                << "recordings " << j << " and " << i << " start at one point";
        }
    }
    // Without this lower bound the test would pass even if no two recordings were ever found to
    // belong together.
    EXPECT_GE(joined, 7);
}

// ---- records -------------------------------------------------------------------------------

TEST(Records, InterleaveKeepsTimeOrderAndPutsPicturesFirst)
{
    const auto& a = EncodeVideo(VideoCodec::H264, 176, 144, 25, 50, 1);
    const auto& b = EncodeVideo(VideoCodec::H264, 176, 144, 25, 50, 2);
    auto sound = EncodeAudio(2.0, 300.0, AudioCoding::G726_16, 40);
    Mix mix;
    mix.startMs = 5000;
    // The mix refers to the units and sound frames by pointer, so `a`, `b` and `sound` must stay
    // alive until Interleave has returned.
    mix.video = {{1, &a, 25}, {2, &b, 25}};
    mix.audio = &sound;
    mix.audioChannel = 1;
    mix.gps = {GpsPayload(0, 1, 1, 1, 1), GpsPayload(1, 1, 1, 1, 1)};
    auto records = Interleave(mix);
    // Two seconds give 50 pictures per channel and 50 sound frames of 40 ms; with two GPS payloads
    // that makes 152 records.
    ASSERT_EQ(records.size(), 50u + 50u + sound.size() + 2u);
    // Four records share the start time of 5000 ms, so these checks fix the order on a tie:
    // pictures by channel, then sound, then GPS, which belongs to channel 0.
    EXPECT_EQ(records[0].kind, kKindVideo);
    EXPECT_EQ(records[0].channel, 1);
    EXPECT_EQ(records[0].key, 1);
    EXPECT_EQ(records[0].time, 5000u);
    EXPECT_EQ(records[1].channel, 2);
    EXPECT_EQ(records[2].kind, kKindAudio);
    EXPECT_EQ(records[3].kind, kKindGps);
    EXPECT_EQ(records[3].channel, 0);
    for (size_t i = 1; i < records.size(); ++i) EXPECT_LE(records[i - 1].time, records[i].time);
    // The last picture has index 49 and pictures are 40 ms apart, so the recording ends at 5000 +
    // 1960 = 6960 ms.
    EXPECT_EQ(records.back().time, 5000u + 49 * 40);
}

// ---- sample recordings ---------------------------------------------------------------------

TEST(Samples, NamesHaveTheFormTheDiskSearchRecognises)
{
    sample::Spec s;
    s.start = {2018, 1, 12, 10, 30, 20};
    s.nameTag = 1;
    // Channel 0 is written as N0 and any other as C with its number, while the name tag is padded
    // to two digits.
    EXPECT_EQ(sample::FileName(s, 0), "H264_20180112_103020_N0_01.264");
    EXPECT_EQ(sample::FileName(s, 3), "H264_20180112_103020_C3_01.264");
    s.codec = VideoCodec::H265;
    EXPECT_EQ(sample::FileName(s, 8), "H265_20180112_103020_C8_01.265");
    // A family replaces the codec in the prefix and also changes the extension to .h264, although
    // the codec is still H265 at this point.
    s.family = "ZEB";
    const std::string zeb = sample::FileName(s, 0);
    EXPECT_EQ(zeb, "ZEB_20180112_103020_N0_01.h264");
    // With a three-letter prefix the fields sit at fixed offsets: date at 4, time at 13, channel
    // at 20. A change to any field's width would shift those after it.
    EXPECT_EQ(zeb.size(), 30u);
    EXPECT_EQ(zeb.substr(4, 8), "20180112");
    EXPECT_EQ(zeb.substr(13, 6), "103020");
    EXPECT_EQ(zeb.substr(20, 2), "N0");
}

// The major number fills the high byte and the minor digits are taken as hex digits, so "5.10" is
// 0x510 and not 0x50A. "1.20" does not follow that pattern and maps to 0x101. Unknown or empty
// names give 0.
TEST(Samples, VersionNames)
{
    EXPECT_EQ(sample::ParseVersion("5.02"), 0x502u);
    EXPECT_EQ(sample::ParseVersion("5.10"), 0x510u);
    EXPECT_EQ(sample::ParseVersion("8"), 0x800u);
    EXPECT_EQ(sample::ParseVersion("0x401"), 0x401u);
    EXPECT_EQ(sample::ParseVersion("1.20"), 0x101u);
    EXPECT_EQ(sample::ParseVersion("6.01"), 0u);
    EXPECT_EQ(sample::ParseVersion(""), 0u);
}

// A format version with the number of channels to record, and the name of the reader class that
// CreateFileReader is expected to choose for it.
struct SampleCase {
    uint32_t version;
    int channels;
    VideoCodec codec;
    const char* reader;
};

class SampleTest : public ::testing::TestWithParam<SampleCase> {};

// The readers open every file, report the layout, and hand back the very units that were coded.
TEST_P(SampleTest, ReadersOpenTheFilesAndReturnTheCodedUnits)
{
    const SampleCase c = GetParam();
    sample::Spec s;
    s.version = c.version;
    s.channels = c.channels;
    s.codec = c.codec;
    s.seconds = 4;
    auto files = sample::Build(s);
    // Single-file versions keep all channels in one file; the others produce one file per channel,
    // in channel order.
    ASSERT_EQ(files.size(), sample::IsSingleFile(c.version) ? 1u : size_t(c.channels)) << LastError();
    for (size_t f = 0; f < files.size(); ++f) {
        auto path = Scratch(files[f].name);
        ASSERT_TRUE(fixture::Write(path.string(), files[f].recording));
        const int channels = sample::IsSingleFile(c.version) ? c.channels : 1;
        for (int ch = 1; ch <= channels; ++ch) {
            // The channel whose pictures are expected: the one asked for in a shared file, or the
            // file's position plus one when each channel has its own.
            const int number = sample::IsSingleFile(c.version) ? ch : int(f) + 1;
            const char* cls = nullptr;
            std::unique_ptr<CxFileReader> reader(
                CreateFileReader(0, path.string(), sample::IsSingleFile(c.version) ? ch : number, &cls));
            ASSERT_TRUE(reader) << files[f].name;
            EXPECT_STREQ(cls, c.reader);
            EXPECT_EQ(reader->GetDuration(), s.seconds);
            EXPECT_EQ(reader->GetVideoCodec(), c.codec == VideoCodec::H265 ? 1 : 0);
            // Only the first channel is recorded with sound.
            EXPECT_EQ(reader->HasAudio(), number == 1);
            // Encodes the same pictures again to compare with. The extra unit is the one that
            // falls exactly on the end: at 25 fps, 4 s would need pictures 0 to 100, so 101.
            const auto& units = EncodeVideo(c.codec, s.width, s.height, s.fps, s.seconds * s.fps + 1, number);
            size_t pictures = 0, gps = 0;
            CxMemUnit* unit = nullptr;
            while (reader->StepFrame(0, &unit, 0)) {
                // StepFrame hands over ownership of the unit. Taking it at once frees it on each
                // pass, even when an ASSERT below leaves the test early.
                std::unique_ptr<CxMemUnit> owned(unit);
                if (unit->Head()->Kind() == kKindVideo) {
                    ASSERT_LT(pictures, units.size());
                    const auto& want = units[pictures++].bytes;
                    // The lengths must match before memcmp, which would otherwise read past the
                    // shorter buffer. Sound units pass through this loop unchecked.
                    ASSERT_EQ(unit->Held(), want.size());
                    EXPECT_EQ(std::memcmp(unit->Payload(), want.data(), want.size()), 0);
                } else if (unit->Head()->Kind() == kKindGps) {
                    ++gps;
                }
            }
            // The last record of a file is never delivered.
            EXPECT_GE(pictures + 1, units.size());
            // The missing record may be of either kind, so both counts are allowed to fall short
            // by one.
            EXPECT_GE(gps + 1, size_t(s.seconds));
        }
    }
}

// The list mixes single-channel and multi-channel recordings up to eight channels; 0x800 is the
// one case coded as H.265.
INSTANTIATE_TEST_SUITE_P(Media, SampleTest,
                         ::testing::Values(SampleCase{0x500, 2, VideoCodec::H264, "V500"},
                                           SampleCase{0x501, 2, VideoCodec::H264, "V501"},
                                           SampleCase{0x502, 4, VideoCodec::H264, "V502"},
                                           SampleCase{0x503, 1, VideoCodec::H264, "V503"},
                                           SampleCase{0x510, 2, VideoCodec::H264, "V510"},
                                           SampleCase{0x600, 8, VideoCodec::H264, "V600"},
                                           SampleCase{0x700, 2, VideoCodec::H264, "V700"},
                                           SampleCase{0x800, 2, VideoCodec::H265, "V800"}));

} // namespace
