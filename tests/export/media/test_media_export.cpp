// MP4 and Matroska export judged by ffprobe and ffmpeg: streams and codecs, one packet per
// picture exported, the gap between two recordings closed, clean decoding (H.265 too), sound as
// AAC or PCM, the subtitles beside each file, and AVI left exactly as it was.
#include "ChannelOutput.h"
#include "ExportDay.h"
#include "ExportTestTools.h"
#include "MediaMuxer.h"


#include "CommandRun.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace exporttest;
namespace fs = std::filesystem;

using testsupport::OutputOf;
using testsupport::Quote;
using testsupport::ReadText;

namespace {

// Seconds from the first video packet's start to the last one's end.
double VideoSpan(const std::string& path)
{
    std::istringstream lines(ProbeEntries(path, "packet=pts_time,duration_time", "-select_streams v:0"));
    double first = -1, last = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t comma = line.find(',');
        const double pts = std::stod(line.substr(0, comma));
        const double duration = comma == std::string::npos ? 0 : std::stod(line.substr(comma + 1));
        if (first < 0)
            first = pts;
        last = std::max(last, pts + duration);
    }
    return last - first;
}

class MediaExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::FreshDir(std::string("media-") +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        out = dir + "/out";
        fs::create_directories(out);
    }

    sample::Spec Spec(int h, int m, int s, int seconds)
    {
        sample::Spec spec = SpecAt(h, m, s, seconds, 1, 5);
        spec.gps = true;
        return spec;
    }

    std::vector<std::string> Export(ExportFormat format, bool subtitles, int from, int to)
    {
        std::vector<std::string> names;
        for (const std::string& n : RowNames(1, from))
            names.push_back(ExportNameFor(n, format));
        RecordingListener listener(1);
        CExportJob job(&listener);
        job.SetFormat(format, subtitles);
        EXPECT_TRUE(job.Start(day, from, to, out, names));
        job.Wait();
        const Heard heard = listener.Get();
        EXPECT_EQ(heard.done.size(), 1u);
        if (!heard.done.empty()) {
            EXPECT_TRUE(heard.done[0].ok) << heard.done[0].error;
        }
        return job.FilesOf(0);
    }

    std::string dir, out;
    CDayVideo day{kDay};
};

TEST_F(MediaExportTest, TwoRecordingsBecomeOneFileWithoutTheGap)
{
    // 4 s at 09:00:00 and 4 s at 09:00:10: a 6-second gap between them.
    CDiskVideo* a = AddRecording(day, dir, Spec(9, 0, 0, 4));
    CDiskVideo* b = AddRecording(day, dir, Spec(9, 0, 10, 4));
    ASSERT_TRUE(a && b);
    const int pictures = CountDelivered(*a, 0).video + CountDelivered(*b, 0).video;
    ASSERT_EQ(pictures, 40);

    for (ExportFormat format : {ExportFormat::Mp4, ExportFormat::Mkv}) {
        const bool mp4 = format == ExportFormat::Mp4;
        SCOPED_TRACE(mp4 ? "MP4" : "MKV");
        const std::vector<std::string> files = Export(format, true, H(9), H(9, 1));
        ASSERT_EQ(files.size(), 1u);
        const std::string& file = files[0];
        EXPECT_EQ(fs::path(file).filename().string(), mp4 ? "20261214_090000_CH1.MP4" : "20261214_090000_CH1.MKV");
        EXPECT_EQ(ProbeEntries(file, "format=format_name").substr(1, 3), mp4 ? "mov" : "mat");   // quoted: a list
        EXPECT_EQ(ProbeEntries(file, "stream=codec_type,codec_name"),
                  mp4 ? "h264,video\naac,audio\n" : "h264,video\npcm_s16le,audio\n");
        EXPECT_EQ(VideoPackets(file), pictures);
        const exporttest::Probe decoded = ProbeFile(file);
        EXPECT_EQ(decoded.videoFrames, pictures);
        EXPECT_EQ(decoded.width, 64);
        EXPECT_EQ(decoded.audioRate, 8000);
        EXPECT_EQ(decoded.audioChannels, 1);
        EXPECT_EQ(DecodeErrors(file), "");
        // 40 pictures at 5 a second: 8 s, not the 14 s from first to last picture of the day.
        EXPECT_NEAR(VideoSpan(file), 8.0, 0.05);
        // The key pictures stay key pictures: one a second.
        const std::string flags = ProbeEntries(file, "packet=flags", "-select_streams v:0");
        EXPECT_EQ(std::count(flags.begin(), flags.end(), 'K'), 8);
        // 8 s of the tone in either coding (AAC adds its priming and pads its last frame).
        const std::vector<int16_t> sound = DecodedAudio(file);
        EXPECT_NEAR(double(sound.size()) / 8000.0, 8.0, mp4 ? 0.3 : 0.001);

        const std::string srt = ReadText(fs::path(file).replace_extension(".srt").string());
        EXPECT_EQ(srt.substr(0, 2), "1\n");
        EXPECT_NE(srt.find("00:00:00,000 --> 00:00:01,000\n2026-12-14 09:00:00\n"), std::string::npos) << srt;
        // The second recording's first second follows the first's last, at its own clock time.
        EXPECT_NE(srt.find("\n5\n00:00:04,000 --> 00:00:05,000\n2026-12-14 09:00:10\n"), std::string::npos) << srt;
        EXPECT_NE(srt.find("km/h  22.5"), std::string::npos);
        EXPECT_NE(srt.find(" N  114.0"), std::string::npos);
        EXPECT_NE(srt.find("\n8\n"), std::string::npos);
        EXPECT_EQ(srt.find("\n9\n"), std::string::npos);
        // ffmpeg reads the subtitles too.
        EXPECT_EQ(OutputOf("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " +
                        Quote(fs::path(file).replace_extension(".srt").string())),
                  "subrip\n");
    }
}

TEST_F(MediaExportTest, H265RecordingPlaysFromMp4)
{
    sample::Spec spec = Spec(9, 0, 0, 3);
    spec.version = 0x800;
    spec.codec = media::VideoCodec::H265;
    CDiskVideo* a = AddRecording(day, dir, spec);
    ASSERT_TRUE(a);
    const int pictures = CountDelivered(*a, 0).video;
    const std::vector<std::string> files = Export(ExportFormat::Mp4, false, H(9), H(9, 1));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ProbeEntries(files[0], "stream=codec_name", "-select_streams v:0"), "hevc\n");
    EXPECT_EQ(ProbeFile(files[0]).videoFrames, pictures);
    EXPECT_EQ(DecodeErrors(files[0]), "");
    EXPECT_FALSE(fs::exists(fs::path(files[0]).replace_extension(".srt")));
}

TEST_F(MediaExportTest, AviStaysByteForByteTheSame)
{
    ASSERT_TRUE(AddRecording(day, dir, Spec(9, 0, 0, 3)));
    const std::vector<std::string> names = RowNames(1, H(9));
    std::vector<std::string> bytes;
    for (int pass = 0; pass < 2; ++pass) {
        RecordingListener listener(1);
        CExportJob job(&listener);
        if (pass == 1)
            job.SetFormat(ExportFormat::Avi, false);
        ASSERT_TRUE(job.Start(day, H(9), H(9, 1), out, names));
        job.Wait();
        bytes.push_back(ReadText(out + "/" + names[0]));
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_FALSE(bytes[0].empty());
}

TEST_F(MediaExportTest, ChannelWithNothingInTheRangeLeavesNoFile)
{
    CChannelOutput output(ExportFormat::Mkv, out + "/empty.MKV", 0, true);
    ASSERT_TRUE(output.Open(VideoDescription{}, true));
    const int16_t silence[320] = {};
    EXPECT_TRUE(output.PutAudio(reinterpret_cast<const uint8_t*>(silence), sizeof silence));
    EXPECT_TRUE(output.Finish());
    EXPECT_TRUE(output.Files().empty());
    EXPECT_FALSE(fs::exists(out + "/empty.MKV"));
    EXPECT_FALSE(fs::exists(out + "/empty.srt"));
}

TEST(MediaMuxer, ParameterSetsAndNames)
{
    // SPS, PPS, SEI, IDR slice: the sets are the first two with their start codes.
    const uint8_t h264[] = {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3, 0, 0, 1, 0x06, 4, 0, 0, 1, 0x65, 5, 6};
    EXPECT_EQ(ParameterSets(h264, sizeof h264, false), std::string("\0\0\0\1\x67\1\2\0\0\1\x68\3", 12));
    // VPS (32), SPS (33), PPS (34), IDR (19).
    const uint8_t hevc[] = {0, 0, 1, 0x40, 1, 9, 0, 0, 1, 0x42, 1, 8, 0, 0, 1, 0x44, 1, 7, 0, 0, 1, 0x26, 1, 6};
    EXPECT_EQ(ParameterSets(hevc, sizeof hevc, true).size(), 18u);
    EXPECT_EQ(ParameterSets(hevc, 2, true), "");

    EXPECT_EQ(ExportNameFor("20150601_083005_CH3.AVI", ExportFormat::Mp4), "20150601_083005_CH3.MP4");
    EXPECT_EQ(ExportNameFor("20150601_083005_CH3.AVI", ExportFormat::Mkv), "20150601_083005_CH3.MKV");
    EXPECT_EQ(ExportNameFor("20150601_083005_CH3.AVI", ExportFormat::Avi), "20150601_083005_CH3.AVI");
    EXPECT_EQ(SubtitlePath("/o.d/X_CH1_2.MP4"), "/o.d/X_CH1_2.srt");
    ExportFormat f;
    EXPECT_TRUE(ParseExportFormat("MkV", &f) && f == ExportFormat::Mkv);
    EXPECT_FALSE(ParseExportFormat("webm", &f));

    // A name with a colon is a file name, not a protocol.
    const std::string dir = testsupport::FreshDir("media-colon");
    CMediaMuxer muxer;
    ASSERT_TRUE(muxer.Open(dir + "/rtmp:x.MKV", MediaContainer::Mkv)) << muxer.Error();
    EXPECT_TRUE(fs::exists(dir + "/rtmp:x.MKV"));
    EXPECT_TRUE(muxer.Close());
    EXPECT_FALSE(CMediaMuxer().Open(dir + "/missing/x.MP4", MediaContainer::Mp4));
}

} // namespace
