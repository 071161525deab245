// Burned-in facts and the mosaic, judged by ffprobe and ffmpeg: the overlay file is H.264 with
// the plain export's pictures at the plain export's times and a key frame a second; the band
// differs from the source while the rest matches it within coding loss (PSNR against the plain
// file's decode). The mosaic holds every channel's tile at the right frame, a black tile for a
// channel that has ended or is missing, and a failed mosaic leaves no file.
#include "ExportDay.h"
#include "ExportTestTools.h"
#include "FilterGraph.h"
#include "MosaicExport.h"
#include "ChannelOutput.h"
#include "CxFileReader.h"
#include "SecondFixes.h"

#include "CodecTestTools.h"
#include "MediaSynth.h"

#include "CommandRun.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <filesystem>
#include <memory>
#include <sstream>

using namespace exporttest;
namespace fs = std::filesystem;

using testsupport::OutputOf;
using testsupport::Quote;

namespace {

// PSNR (dB, "inf" as 100) of one region of two files' pictures.
double RegionPsnr(const std::string& a, const std::string& b, int x, int y, int w, int h)
{
    const std::string crop = "crop=" + std::to_string(w) + ":" + std::to_string(h) + ":" + std::to_string(x) + ":" +
                             std::to_string(y);
    const std::string out = OutputOf("ffmpeg -v info -nostats -i " + Quote(a) + " -i " + Quote(b) +
                                  " -lavfi '[0:v]" + crop + "[p];[1:v]" + crop + "[q];[p][q]psnr' -f null - 2>&1");
    const size_t at = out.find("average:");
    if (at == std::string::npos)
        return -1;
    const std::string v = out.substr(at + 8, out.find(' ', at) - at - 8);
    return v == "inf" ? 100.0 : std::stod(v);
}

// Every picture of a file as packed 4:2:0 planes.
std::vector<std::vector<uint8_t>> Pictures(const std::string& path, int width, int height)
{
    const std::string raw = path + ".yuv";
    OutputOf("ffmpeg -v error -y -i " + Quote(path) + " -f rawvideo -pix_fmt yuv420p " + Quote(raw));
    const std::vector<uint8_t> bytes = codectest::ReadFile(raw);
    const size_t size = size_t(width) * height * 3 / 2;
    std::vector<std::vector<uint8_t>> pictures;
    for (size_t at = 0; at + size <= bytes.size(); at += size)
        pictures.emplace_back(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + size));
    return pictures;
}

struct TileRead {
    int frame = -1;      // the coded frame number (a black tile reads as 0), -1 when unreadable
    int pattern = -1;    // the channel whose tint the background has, -1 for a grey tile
    int luma = 0;        // mean luma
};

// What the tile at (tx, ty) of a mosaic picture shows.
TileRead ReadTile(const std::vector<uint8_t>& pic, int width, int height, int tileW, int tileH, int tx, int ty)
{
    TileRead r;
    const uint8_t* y = pic.data() + size_t(ty * tileH) * size_t(width) + size_t(tx * tileW);
    r.frame = media::ReadFrameNumber(y, width, tileW, tileH);
    long sum = 0;
    for (int row = 0; row < tileH; ++row)
        for (int col = 0; col < tileW; ++col)
            sum += y[size_t(row) * size_t(width) + size_t(col)];
    r.luma = int(sum / (long(tileW) * tileH));
    // The background's tint at a spot under the strip, left of the moving box's path start.
    const uint8_t* u = pic.data() + size_t(width) * size_t(height);
    const uint8_t* v = u + size_t(width / 2) * size_t(height / 2);
    const size_t c = size_t(ty * tileH / 2 + 12) * size_t(width / 2) + size_t(tx * tileW / 2 + tileW / 2 - 2);
    const int du = int(u[c]) - 128, dv = int(v[c]) - 128;
    if (std::abs(du) + std::abs(dv) < 16)
        return r;
    double best = 1e9;
    for (int p = 0; p < 8; ++p) {
        const double angle = p * 2.0 * M_PI / 8.0;
        const double d = std::hypot(du - 48 * std::cos(angle), dv - 48 * std::sin(angle));
        if (d < best) {
            best = d;
            r.pattern = p;
        }
    }
    return r;
}

class BurnedExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::FreshDir(std::string("burn-") +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        out = dir + "/out";
        fs::create_directories(out);
    }

    sample::Spec Spec(int seconds, int channels, bool gps, int width = 160, int height = 120)
    {
        sample::Spec spec = SpecAt(9, 0, 0, seconds, channels, 5);
        spec.width = width;
        spec.height = height;
        spec.gps = gps;
        return spec;
    }

    // Runs the job; the outcome of row 0 and the files of row 0.
    std::vector<std::string> Export(ExportFormat format, bool overlay, bool mosaic, int rows, bool* ok = nullptr,
                                    std::string* error = nullptr, const std::string& suffix = "",
                                    const std::vector<PictureAdjust>& adjust = {})
    {
        std::vector<std::string> names;
        for (const std::string& n : RowNames(rows, H(9)))
            names.push_back(ExportNameFor(n + suffix, format));
        if (mosaic)
            names.resize(1);
        RecordingListener listener(rows);
        CExportJob job(&listener);
        job.SetFormat(format, false);
        job.SetEvidence(overlay, mosaic);
        job.SetPictureAdjust(adjust);
        EXPECT_TRUE(job.Start(day, H(9), H(9, 1), out, names));
        job.Wait();
        const Heard heard = listener.Get();
        EXPECT_EQ(heard.finished, 1);
        const bool rowOk = !heard.done.empty() && heard.done[0].ok;
        if (ok) {
            *ok = rowOk;
        } else if (!heard.done.empty()) {
            EXPECT_TRUE(heard.done[0].ok) << heard.done[0].error;
        }
        if (error && !heard.done.empty())
            *error = heard.done[0].error;
        return job.FilesOf(0);
    }

    std::string dir, out;
    CDayVideo day{kDay};
};

TEST_F(BurnedExportTest, OverlayKeepsEveryPictureAndItsTimeAndChangesOnlyTheBand)
{
    ASSERT_TRUE(AddRecording(day, dir, Spec(3, 1, true)));
    const std::vector<std::string> plain = Export(ExportFormat::Mp4, false, false, 1, nullptr, nullptr, "");
    ASSERT_EQ(plain.size(), 1u);
    const std::string plainFile = out + "/plain.mp4";
    fs::rename(plain[0], plainFile);

    for (ExportFormat format : {ExportFormat::Mp4, ExportFormat::Mkv}) {
        SCOPED_TRACE(format == ExportFormat::Mp4 ? "MP4" : "MKV");
        const std::vector<std::string> files = Export(format, true, false, 1);
        ASSERT_EQ(files.size(), 1u);
        const std::string& file = files[0];
        EXPECT_EQ(VideoEntries(file, "stream=codec_name,pix_fmt,width,height"), "h264,160,120,yuv420p\n");
        EXPECT_EQ(ProbeFile(file).videoFrames, ProbeFile(plainFile).videoFrames);
        EXPECT_EQ(ProbeFile(file).videoFrames, 15);
        // The plain export's times, picture for picture.
        EXPECT_EQ(VideoEntries(file, "packet=pts_time"), VideoEntries(plainFile, "packet=pts_time"));
        // A key frame every second (5 pictures).
        const std::string flags = VideoEntries(file, "packet=flags");
        EXPECT_EQ(std::count(flags.begin(), flags.end(), 'K'), 3);
        EXPECT_EQ(ProbeEntries(file, "stream=codec_name", "-select_streams a:0"),
                  format == ExportFormat::Mp4 ? "aac\n" : "pcm_s16le\n");
        EXPECT_EQ(DecodeErrors(file), "");

        const int band = BandHeight(160, 120);
        ASSERT_GT(band, 0);
        ASSERT_LT(band, 60);
        EXPECT_GT(RegionPsnr(file, plainFile, 0, 0, 160, 120 - band), 32.0);
        EXPECT_LT(RegionPsnr(file, plainFile, 0, 120 - band, 160, band), 20.0);
        fs::remove(file);
    }
}

// The pane's picture adjustment reaches a file only when the job is given it: the background's
// luma (77 in the first camera's pictures) rises by three brightness steps (+76) in every
// picture of the adjusted file, which is coded again with the plain file's pictures and times,
// with the band or without it; an AVI stays a copy of the recording.
TEST_F(BurnedExportTest, PictureAdjustmentOnlyWhenAsked)
{
    ASSERT_TRUE(AddRecording(day, dir, Spec(3, 1, true)));
    auto background = [](const std::string& file) {
        std::vector<int> lumas;
        for (const std::vector<uint8_t>& pic : Pictures(file, 160, 120))
            lumas.push_back(pic[size_t(78) * 160 + 150]);   // right, above the band: background only
        return lumas;
    };
    const std::vector<PictureAdjust> brighter = {PictureAdjust{3, 0, 0}};
    struct Case {
        const char* name;
        ExportFormat format;
        bool overlay;
        std::vector<PictureAdjust> adjust;
        int lumaFrom, lumaTo;   // every picture's background luma
        bool mosaic = false;
    };
    const Case cases[] = {
        {"MP4 as recorded", ExportFormat::Mp4, false, {}, 70, 84},
        {"MP4 with a neutral pane", ExportFormat::Mp4, false, {PictureAdjust{}}, 70, 84},
        {"MP4 adjusted", ExportFormat::Mp4, false, brighter, 146, 160},
        {"MKV adjusted with the band", ExportFormat::Mkv, true, brighter, 146, 160},
        {"one file with all channels, adjusted", ExportFormat::Mp4, false, brighter, 146, 160, true},
    };
    std::string plainTimes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> files = Export(c.format, c.overlay, c.mosaic, 1, nullptr, nullptr, "", c.adjust);
        ASSERT_EQ(files.size(), 1u);
        const std::vector<int> lumas = background(files[0]);
        ASSERT_EQ(lumas.size(), 15u);
        for (int l : lumas) {
            EXPECT_GE(l, c.lumaFrom);
            EXPECT_LE(l, c.lumaTo);
        }
        if (plainTimes.empty())
            plainTimes = VideoEntries(files[0], "packet=pts_time");
        else
            EXPECT_EQ(VideoEntries(files[0], "packet=pts_time"), plainTimes);
        EXPECT_EQ(DecodeErrors(files[0]), "");
        fs::remove(files[0]);
    }
    // AVI files are the recording's own pictures, whatever the panes show.
    const std::vector<std::string> plainAvi = Export(ExportFormat::Avi, false, false, 1, nullptr, nullptr, "");
    ASSERT_EQ(plainAvi.size(), 1u);
    const std::vector<uint8_t> plainBytes = codectest::ReadFile(plainAvi[0]);
    fs::remove(plainAvi[0]);
    const std::vector<std::string> avi = Export(ExportFormat::Avi, false, false, 1, nullptr, nullptr, "", brighter);
    ASSERT_EQ(avi.size(), 1u);
    EXPECT_TRUE(codectest::ReadFile(avi[0]) == plainBytes);
}

TEST_F(BurnedExportTest, MosaicTilesEveryChannelInStep)
{
    // Three channels: 2×2, the fourth tile black. Channel 3 stops after its first second.
    CDiskVideo* entry = AddRecording(day, dir, Spec(3, 3, false, 128, 96), [](fixture::Recording& r) {
        std::erase_if(r.records, [](const fixture::Record& rec) {
            return rec.kind == kKindVideo && rec.channel == 3 && rec.time >= 9 * 3600 * 1000 + 1000;
        });
    });
    ASSERT_TRUE(entry);
    // One picture per tick of the longest channel.
    const size_t ticks = size_t(CountDelivered(*entry, 0).video);
    ASSERT_GE(ticks, 15u);
    const std::vector<std::string> files = Export(ExportFormat::Mp4, false, true, 3);
    ASSERT_EQ(files.size(), 1u);
    const std::string& file = files[0];
    EXPECT_EQ(fs::path(file).filename().string(), "20261214_090000_CH1.MP4");
    EXPECT_EQ(VideoEntries(file, "stream=codec_name,width,height"), "h264,256,192\n");
    const std::vector<std::vector<uint8_t>> pictures = Pictures(file, 256, 192);
    ASSERT_EQ(pictures.size(), ticks);
    EXPECT_EQ(DecodeErrors(file), "");
    for (int k : {0, 3, 7, 14}) {
        SCOPED_TRACE("picture " + std::to_string(k));
        for (int tile = 0; tile < 4; ++tile) {
            const TileRead r = ReadTile(pictures[size_t(k)], 256, 192, 128, 96, tile % 2, tile / 2);
            const bool shown = tile < 2 || (tile == 2 && k < 5);
            if (shown) {
                EXPECT_EQ(r.frame, k) << "tile " << tile;
                EXPECT_EQ(r.pattern, tile + 1) << "tile " << tile;
            } else {
                EXPECT_EQ(r.pattern, -1) << "tile " << tile;   // no channel's tint
                EXPECT_LT(r.luma, 40) << "tile " << tile;   // black, with its label
                EXPECT_GT(r.luma, 15) << "tile " << tile;
            }
        }
    }
}

TEST_F(BurnedExportTest, MosaicWithoutPicturesFailsAndLeavesNoFile)
{
    ASSERT_TRUE(AddRecording(day, dir, Spec(2, 2, false, 64, 64)));
    // The range lies after the recording.
    RecordingListener listener(1);
    CExportJob job(&listener);
    job.SetFormat(ExportFormat::Mp4, false);
    job.SetEvidence(true, true);
    const std::string name = "mosaic.mp4";
    ASSERT_TRUE(job.Start(day, H(10), H(11), out, {name}));
    job.Wait();
    const Heard heard = listener.Get();
    ASSERT_EQ(heard.done.size(), 1u);
    EXPECT_FALSE(heard.done[0].ok);
    EXPECT_NE(heard.done[0].error.find("no pictures"), std::string::npos) << heard.done[0].error;
    EXPECT_FALSE(fs::exists(out + "/" + name));
}

TEST_F(BurnedExportTest, CommandLineOverlayAndMosaic)
{
    ASSERT_TRUE(AddRecording(day, dir, Spec(2, 2, true, 64, 64)));
    const std::string cli = std::string(VIDORRA_CLI) + " export " + Quote(dir) +
                            " --date 2026-12-14 --from 09:00:00 --to 09:01:00 --out " + Quote(out);
    const testsupport::CommandRun run =
        testsupport::RunCommand(cli + " --format mp4 --overlay --mosaic 2>/dev/null", testsupport::Stderr::Shown);
    const std::string& line = run.output;
    EXPECT_EQ(run.status, 0) << line;
    EXPECT_NE(line.find("20261214_090000_ALL.MP4"), std::string::npos) << line;
    EXPECT_NE(line.find("\"ok\": true"), std::string::npos) << line;
    EXPECT_EQ(VideoEntries(out + "/20261214_090000_ALL.MP4", "stream=codec_name,width,height"), "h264,128,128\n");   // two channels: 2×2
    // Nothing is drawn into copied AVI pictures: refused as misuse.
    OutputOf(cli + " --overlay 2>/dev/null; echo $? > " + Quote(out + "/rc"));
    EXPECT_EQ(OutputOf("cat " + Quote(out + "/rc")), "2\n");
}

TEST_F(BurnedExportTest, TheBandOfASecondsFirstPictureShowsThatSecondsFix)
{
    CDiskVideo* entry = AddRecording(day, dir, Spec(8, 1, true));
    ASSERT_TRUE(entry);
    // The job reads the range's fixes first; the output draws each band from them.
    CSecondFixes fixes;
    fixes.Load(day, H(9), H(9, 1));
    ASSERT_FALSE(fixes.Empty());
    CChannelOutput output(ExportFormat::Mp4, out + "/band.MP4", kAviSizeLimit, false);
    output.SetOverlay(1);
    output.SetFixes(&fixes);

    // The units in the order the job meets them: the fix of a second follows its first pictures.
    ASSERT_EQ(entry->OpenReaders(), 1);
    CxFileReader* reader = entry->readers[0];
    struct Seen {
        int64_t second;
        PictureFacts band;   // what the band of the second's first picture showed
    };
    std::vector<Seen> firsts;
    std::map<int64_t, TrackPoint> fixOf;   // each second's fix, as read afterwards
    CxMemUnit* unit = nullptr;
    while (reader->StepFrame(0, &unit, 0)) {
        std::unique_ptr<CxMemUnit> held(unit);
        if (!unit || unit->Held() == 0)
            continue;
        const FrameHead& head = *unit->Head();
        if (head.Kind() == kKindVideo) {
            const int64_t second = entry->startTime + reader->GetCurrentSecond();
            if (firsts.empty() || firsts.back().second != second)
                firsts.push_back({second, output.BandFacts(second)});
        } else if (head.Kind() == kKindGps) {
            TrackPoint fix;
            const int64_t ms = int64_t(head.timestamp - reader->startTime);
            if (TrackPointOfUnit(unit->Payload(), unit->Held(), &fix))
                fixOf.emplace(entry->startTime + ms / 1000, fix);
            output.PutFix(fix);
        }
    }
    entry->CloseReaders();
    ASSERT_GE(firsts.size(), 6u);
    int compared = 0;
    for (const Seen& s : firsts) {
        const auto it = fixOf.find(s.second);
        if (it == fixOf.end())
            continue;
        SCOPED_TRACE(FactsTimeText(s.second));
        ASSERT_TRUE(s.band.hasFix);
        EXPECT_EQ(s.band.fix.second, it->second.second);
        EXPECT_EQ(FactsSpeedText(s.band), FactsSpeedText(MakePictureFacts(s.second, &it->second, "", 1)));
        EXPECT_EQ(FactsPositionText(s.band), FactsPositionText(MakePictureFacts(s.second, &it->second, "", 1)));
        ++compared;
    }
    EXPECT_GE(compared, 6);
}

TEST(MosaicBand, TheMosaicsBandNamesNoSingleCamera)
{
    const PictureFacts all = MakePictureFacts(0, nullptr, "VIDORRA-01", 0);
    EXPECT_EQ(FactsChannelText(all), "VIDORRA-01");
    EXPECT_EQ(FactsBandText(all).find("CH 0"), std::string::npos) << FactsBandText(all);
    EXPECT_EQ(FactsChannelText(MakePictureFacts(0, nullptr, "VIDORRA-01", 3)), "CH 3 \xC2\xB7 VIDORRA-01");
}

TEST(MosaicLayout, ColumnsAsThePlayerLaysOutChannels)
{
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 3}};
    for (const auto& [channels, columns] : cases)
        EXPECT_EQ(MosaicColumns(channels), columns) << channels;
}

} // namespace
