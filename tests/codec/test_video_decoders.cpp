// The video layers against ffmpeg's own decode of the same access units.
#include "CodecTestTools.h"
#include "CommandRun.h"
#include "H264Decoder.h"
#include "HevcDecoder.h"
#include "Scratch.h"
#include "VideoUnitDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace codectest;

namespace {

struct Picture {
    // The hash stands for the pixels, so that nothing has to keep the decoder's planes once the
    // callback has returned.
    std::string md5;
    int width = 0;
    int height = 0;
};

// Every picture each unit yields, unit by unit, through the channel decoder's loops.
std::vector<std::vector<Picture>> Decode(const std::vector<std::vector<uint8_t>>& units, bool hevc, int threads = 1)
{
    std::vector<std::vector<Picture>> out;
    CVideoUnitDecoder decoder;
    // EXPECT is used because ASSERT can only leave functions that return void. The decoder is
    // created for 352x288 even when the units hold smaller pictures.
    EXPECT_TRUE(decoder.Create(hevc ? 1 : 0, 0, 352, 288, 25, threads));
    for (const auto& unit : units) {
        // The unit's list is added before decoding, so a unit without a picture keeps an empty
        // entry and the indexes stay in step with the units. The callback files its pictures under
        // out.back(), which is this entry.
        out.emplace_back();
        decoder.Decode(unit.data(), unit.size(), [&](const YuvPlanes& p) {
            out.back().push_back({PlanesMd5(p.y, p.u, p.v, p.width, p.height, p.strideY, p.strideUV), p.width, p.height});
        });
    }
    return out;
}

class VideoDecoders : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite, so the streams are encoded
    // once and shared through the static members.
    static void SetUpTestSuite()
    {
        dir = testsupport::FreshDir("video");
        auto make = [](const std::string& size, int frames, const std::string& codec, const std::string& out) {
            char head[256];
            std::snprintf(head, sizeof head, "ffmpeg -v error -y -f lavfi -i testsrc=size=%s:rate=25 -frames:v %d ",
                          size.c_str(), frames);
            return testsupport::RunCommand(head + codec + " '" + dir + "/" + out + "'", testsupport::Stderr::Shown)
                       .status == 0;
        };
        // Without B-frames, pictures leave the decoder in the order they were coded, which lets
        // the tests expect each one on its own call. A key picture at least every 12 frames gives
        // the tests their cutting points at units 12 and 24.
        const std::string x264 = "-c:v libx264 -threads 1 -bf 0 -g 12 -pix_fmt yuv420p -f h264";
        // The same two conditions for H.265: no B-frames and a key interval of 12.
        const std::string x265 = "-c:v libx265 -x265-params bframes=0:pools=none:frame-threads=1:keyint=12:log-level=0 "
                                 "-pix_fmt yuv420p -f hevc";
        // The chain stops at the first stream that cannot be made, and ready then stays false.
        ready = make("352x288", 30, x264, "a.h264") && make("176x144", 10, x264, "b.h264") &&
                make("352x288", 30, x264 + " -x264-params slices=4", "slices.h264") &&
                make("352x288", 30, x265, "a.hevc") && make("176x144", 10, x265, "b.hevc");
    }
    // A fatal failure here keeps the test body from running, so no test reads streams that were
    // not made.
    void SetUp() override { ASSERT_TRUE(ready) << "the ffmpeg tools could not make the test streams"; }

    static std::vector<std::vector<uint8_t>> Units(const std::string& name, bool hevc)
    {
        return SplitAccessUnits(ReadFile(dir + "/" + name), hevc);
    }

    static inline std::string dir;
    static inline bool ready = false;
};

// Each unit yields exactly its own picture on the call that feeds it, equal to ffmpeg's.
void ExpectOnePerUnit(const std::vector<std::vector<Picture>>& got, const std::vector<std::string>& reference)
{
    // The counts must agree before reference is indexed. A failed ASSERT leaves only this helper;
    // the calling test goes on.
    ASSERT_EQ(got.size(), reference.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), 1u) << "unit " << i;
        EXPECT_EQ(got[i][0].md5, reference[i]) << "picture " << i;
    }
}

} // namespace

TEST(H264Attributes, MacroblockTableFollowsWidth)
{
    struct Case {
        int width, mbw, mbh;
    };
    // The width is matched exactly, not by range: 720 lies between 704 and 960, yet it gets the
    // same 40x32 as 352 and 0.
    for (const Case& c : {Case{704, 80, 48}, Case{960, 96, 68}, Case{1280, 96, 68}, Case{1920, 120, 68},
                          Case{352, 40, 32}, Case{720, 40, 32}, Case{0, 40, 32}}) {
        const H264DecAttr a = MakeH264DecAttr(c.width, 25);
        EXPECT_EQ(a.widthInMacroblocks, c.mbw) << c.width;
        EXPECT_EQ(a.heightInMacroblocks, c.mbh) << c.width;
        EXPECT_EQ(a.pictureFormat, 0);
        EXPECT_EQ(a.streamInputType, 0);
        EXPECT_EQ(a.bufferCount, 25);
        EXPECT_EQ(a.workMode, 1);
        EXPECT_EQ(a.userData, nullptr);
        EXPECT_EQ(a.reserved, 0);
    }
}

// On one thread and with the slices (H.265: the rows) of each picture split over four.
TEST_F(VideoDecoders, PicturesEqualFfmpegOnTheirOwnCall)
{
    struct Stream { const char* name; bool hevc; };
    for (const Stream& stream : {Stream{"a.h264", false}, Stream{"slices.h264", false}, Stream{"a.hevc", true}}) {
        const auto units = Units(stream.name, stream.hevc);
        // The streams were made with 30 frames, so the splitter must find one access unit for
        // each.
        ASSERT_EQ(units.size(), 30u) << stream.name;
        const auto reference = FfmpegFrameMd5(dir + "/" + stream.name, stream.hevc);
        // Both thread counts are held to the same reference, so splitting the work must not change
        // a single byte.
        for (int threads : {1, 4}) {
            // Failures are reported from inside ExpectOnePerUnit, so the trace adds which stream
            // and thread count was running.
            SCOPED_TRACE(std::string(stream.name) + " on " + std::to_string(threads) + " threads");
            ExpectOnePerUnit(Decode(units, stream.hevc, threads), reference);
        }
    }
}

// A stream that changes size midway: the pictures come out at their own size.
TEST_F(VideoDecoders, PicturesOfAnotherSizeKeepTheirSize)
{
    for (bool hevc : {false, true}) {
        auto units = Units(hevc ? "a.hevc" : "a.h264", hevc);
        const auto small = Units(hevc ? "b.hevc" : "b.h264", hevc);
        // Keeps units 0 to 11 of the large stream; the ten units of the small one follow, which
        // makes the 22 results expected below.
        units.resize(12);   // up to the next key unit
        units.insert(units.end(), small.begin(), small.end());
        const auto got = Decode(units, hevc);
        ASSERT_EQ(got.size(), 22u);
        // Only the small stream has reference hashes here, so result 12 is compared with ref[0],
        // and the first twelve are checked for their size alone.
        auto ref = FfmpegFrameMd5(dir + (hevc ? "/b.hevc" : "/b.h264"), hevc);
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].size(), 1u) << "unit " << i;
            EXPECT_EQ(got[i][0].width, i < 12 ? 352 : 176);
            EXPECT_EQ(got[i][0].height, i < 12 ? 288 : 144);
            if (i >= 12) {
                EXPECT_EQ(got[i][0].md5, ref[i - 12]);
            }
        }
    }
}

// Decoding may start at any key unit (a seek), and garbage in between yields no picture but
// does not stop the pictures that follow.
TEST_F(VideoDecoders, StartAtKeyUnitAndSurviveGarbage)
{
    for (bool hevc : {false, true}) {
        auto units = Units(hevc ? "a.hevc" : "a.h264", hevc);
        const auto ref = FfmpegFrameMd5(dir + (hevc ? "/a.hevc" : "/a.h264"), hevc);
        // Takes units 12 to 23, which begin with a key unit because of the key interval set in
        // SetUpTestSuite.
        std::vector<std::vector<uint8_t>> feed(units.begin() + 12, units.begin() + 24);
        // The three bad units go in at positions 5, 6 and 7, one behind the other, after five good
        // units. The feed then holds 15 units, and Decode must return an entry for each, empty or
        // not.
        feed.insert(feed.begin() + 5, std::vector<uint8_t>(300, 0xA5));                    // junk
        feed.insert(feed.begin() + 6, std::vector<uint8_t>{0, 0, 1});                         // a start code alone
        feed.insert(feed.begin() + 7, std::vector<uint8_t>{0, 0, 0, 1, 0x65, 0x88, 0x84});  // a cut slice
        const auto got = Decode(feed, hevc);
        ASSERT_EQ(got.size(), feed.size());
        EXPECT_EQ(got[0].size(), 1u);
        EXPECT_EQ(got[0][0].md5, ref[12]);
        // After the junk, a key unit (24 - 12 = 12 would be next) is not needed: ffmpeg goes on.
        ASSERT_EQ(got.back().size(), 1u);
        EXPECT_EQ(got.back()[0].width, 352);
    }
}

TEST(VideoDecoderCalls, BadArgumentsAreRefused)
{
    EXPECT_EQ(H264DecCreate(nullptr), nullptr);
    H264DecPicture pic{};
    // The two refusals differ: -2 is for a missing handle or output picture, -1 for a good handle
    // that has no picture to give.
    EXPECT_EQ(H264DecFrame(nullptr, nullptr, 0, 0, &pic, 0), -2);
    H264DecDestroy(nullptr);
    H264DecAttr attr = MakeH264DecAttr(704, 25);
    CxH264Handle* h = H264DecCreate(&attr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(H264DecFrame(h, nullptr, 0, 0, &pic, 0), -1);   // nothing fed: nothing out
    EXPECT_EQ(H264DecFrame(h, nullptr, 0, 0, nullptr, 0), -2);
    H264DecDestroy(h);

    // The handle starts as a made-up non-null value to show that a failed create overwrites it
    // with null. The value is not used as a pointer before that.
    CxHevcHandle* hh = reinterpret_cast<CxHevcHandle*>(1);
    EXPECT_EQ(HevcDecCreate(&hh, nullptr), -1);
    EXPECT_EQ(hh, nullptr);
    HevcDecInitParam param = MakeHevcDecInitParam(2, 1280, 720);
    // The channel number comes out one higher than the one passed in: 2 becomes 3.
    EXPECT_EQ(param.channelId, 3);
    EXPECT_EQ(param.maxWidth, 1280);
    EXPECT_EQ(param.maxHeight, 720);
    ASSERT_EQ(HevcDecCreate(&hh, &param), 0);
    HevcDecInput in;
    HevcDecOutput out;
    // An input left at its defaults is accepted and reported as used up, while a null input is an
    // error.
    EXPECT_EQ(HevcDecDecode(hh, &in, &out), 0);
    EXPECT_EQ(out.status, kHevcInputUsed);
    EXPECT_EQ(HevcDecDecode(hh, nullptr, &out), -1);
    HevcDecDelete(hh);
    HevcDecDelete(nullptr);
}
