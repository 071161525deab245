// The export job on days built from written recordings: what lands in the files (judged by
// ffprobe and ffmpeg), the progress a row reports, stop, failures and continuation files.
#include "ExportDay.h"
#include "ExportTestTools.h"
#include "MosaicExport.h"

#include "CodecTestTools.h"
#include "CommandRun.h"
#include "Scratch.h"
#include "VoiceStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>

#include <sys/resource.h>

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

class ExportJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::FreshDir(std::string("export-") +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        out = dir + "/out";
        fs::create_directories(out);
    }

    // Runs the job to its end.
    Heard Export(int from, int to, const std::vector<std::string>& names, int64_t sizeLimit = 0)
    {
        RecordingListener listener(int(names.size()));
        CExportJob job(&listener);
        if (sizeLimit)
            job.SetSizeLimitForTests(sizeLimit);
        EXPECT_TRUE(job.Start(day, from, to, out, names));
        job.Wait();
        files.clear();
        for (size_t r = 0; r < names.size(); ++r)
            files.push_back(job.FilesOf(int(r)));
        return listener.Get();
    }

    std::string dir, out;
    CDayVideo day{kDay};
    std::vector<std::vector<std::string>> files;
};

TEST(ExportNames, NamesPathsAndPercentages)
{
    EXPECT_EQ(ExportFileName(MakePackedDate(2015, 6, 1), H(8, 30, 5), 2), "20150601_083005_CH3.AVI");
    EXPECT_EQ(ExportPath("/media/out/", "a.AVI"), "/media/out/a.AVI");
    EXPECT_EQ(ExportPath("/media//out", "a.AVI"), "/media/out/a.AVI");
    EXPECT_EQ(ContinuationName("/o/20150601_083005_CH1.AVI", 2), "/o/20150601_083005_CH1_2.AVI");
    EXPECT_EQ(ContinuationName("/o.d/noext", 3), "/o.d/noext_3");
    const struct {
        int p, r, s, want;
    } cases[] = {
        {H(10), H(8), H(18), 20},      {H(11) - 1, H(8), H(18), 29}, {H(11), H(8), H(18), 30},
        {H(9), H(9), H(9), 0},         {H(7), H(8), H(18), 0},       {H(19), H(8), H(18), 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportPercent(c.p, c.r, c.s), c.want) << c.p << " " << c.r << " " << c.s;
}

// 10:00-11:00 of a day running from 08:00 to 18:00: 20 at the first frame, 29 at the last
// (the position is taken before each frame is read), then done.
TEST_F(ExportJobTest, ProgressIsRelativeToTheWholeDay)
{
    ASSERT_TRUE(AddRecording(day, dir, SpecAt(8, 0, 0, 2)));
    sample::Spec hour = SpecAt(10, 0, 0, 3600, 1, 1);
    hour.audio = false;
    CDiskVideo* mid = AddRecording(day, dir, hour);
    ASSERT_TRUE(mid);
    ASSERT_TRUE(AddRecording(day, dir, SpecAt(17, 59, 58, 2)));

    const Heard heard = Export(H(10), H(11), RowNames(1, H(10)));
    ASSERT_EQ(heard.progress[0].size(), size_t(CountDelivered(*mid, 0).video));
    EXPECT_EQ(heard.progress[0].front(), 20);
    EXPECT_EQ(heard.progress[0].back(), 29);
    EXPECT_TRUE(std::is_sorted(heard.progress[0].begin(), heard.progress[0].end()));
    ASSERT_EQ(heard.done.size(), 1u);
    EXPECT_TRUE(heard.done[0].ok);
    EXPECT_EQ(heard.finished, 1);
    EXPECT_EQ(VideoPackets(files[0][0]), int(heard.progress[0].size()));
}

// A day whose first start is its last end (a recording of length 0): 0 while running.
TEST_F(ExportJobTest, DayOfNoLengthShowsZeroUntilDone)
{
    ASSERT_TRUE(AddRecording(day, dir, SpecAt(9, 0, 0, 3), [](fixture::Recording& r) {
        // No index: the length is unknown (0) until a repair.
        for (fixture::Channel& c : r.channels)
            c.index = std::vector<IndexEntry>{};
    }));
    ASSERT_EQ(day.entries[0]->durationSec, 0u);
    const Heard heard = Export(H(9), H(9, 0, 10), RowNames(1, H(9)));
    ASSERT_FALSE(heard.progress[0].empty());
    for (int p : heard.progress[0])
        EXPECT_EQ(p, 0);
    ASSERT_EQ(heard.done.size(), 1u);
    EXPECT_TRUE(heard.done[0].ok);
}

// A row whose channel has no picture in the range fails with its reason and leaves no file;
// the rows that have pictures are written and done.
TEST_F(ExportJobTest, RowsWithoutPicturesFailAndLeaveNoFile)
{
    ASSERT_TRUE(AddRecording(day, dir, SpecAt(9, 0, 0, 3, 1)));
    ASSERT_TRUE(AddRecording(day, dir, SpecAt(9, 0, 20, 3, 2)));
    const struct {
        const char* what;
        int from, to;
        std::vector<bool> written;   // per row
    } cases[] = {
        {"equal start and end", H(9), H(9), {false, false}},
        {"in the gap between recordings", H(9, 0, 10), H(9, 0, 15), {false, false}},
        {"after the last recording", H(10), H(11), {false, false}},
        {"a recording without the second channel", H(9), H(9, 0, 10), {true, false}},
        {"both recordings", H(9), H(9, 1), {true, true}},
    };
    for (const auto& c : cases) {
        fs::remove_all(out);
        fs::create_directories(out);
        const std::vector<std::string> names = RowNames(2, c.from);
        const Heard heard = Export(c.from, c.to, names);
        ASSERT_EQ(heard.done.size(), 2u) << c.what;
        EXPECT_EQ(heard.finished, 1) << c.what;
        for (int r = 0; r < 2; ++r) {
            const Heard::Done& d = heard.done[size_t(r)];
            EXPECT_EQ(d.ok, c.written[size_t(r)]) << c.what << " row " << r;
            EXPECT_EQ(fs::exists(ExportPath(out, names[size_t(r)])), c.written[size_t(r)]) << c.what << " row " << r;
            if (c.written[size_t(r)]) {
                ASSERT_EQ(files[size_t(r)].size(), 1u) << c.what;
                EXPECT_GT(VideoPackets(files[size_t(r)][0]), 0) << c.what;
            } else {
                EXPECT_EQ(d.error, kNoPicturesError) << c.what << " row " << r;
                EXPECT_TRUE(files[size_t(r)].empty()) << c.what << " row " << r;
                EXPECT_TRUE(heard.progress[size_t(r)].empty()) << c.what << " row " << r;
            }
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()),
                  std::count(c.written.begin(), c.written.end(), true))
            << c.what;
    }
}

// Four cameras, one file each; camera 2's file is damaged and camera 3's is missing. Every row
// that is written holds its own camera (judged by the channel drawn into its pictures); the
// others fail with their reason and leave no file.
TEST_F(ExportJobTest, ChannelSetKeepsEveryCameraInItsOwnRow)
{
    sample::Spec spec = SpecAt(9, 0, 0, 3, 4);
    spec.version = 0x700;
    CDiskVideo* rec = AddChannelSet(day, dir, spec, {2}, {3});
    ASSERT_TRUE(rec);
    ASSERT_EQ(rec->ChannelCount(), 3);   // files found
    ASSERT_EQ(day.MaxChannelCount(), 4);   // camera positions
    const std::vector<std::string> names = RowNames(4, H(9));
    const Heard heard = Export(H(9), H(9, 1), names);
    ASSERT_EQ(heard.done.size(), 4u);
    const std::string damagedName = fs::path(rec->channelFiles[1]).filename().string();
    ASSERT_NE(damagedName.find("_C2_"), std::string::npos);
    const std::string errors[4] = {"", "channel file " + damagedName + " could not be read",
                                   "no channel file of camera 3 was found", ""};
    for (int r = 0; r < 4; ++r) {
        const Heard::Done& d = heard.done[size_t(r)];
        EXPECT_EQ(d.row, r);
        EXPECT_EQ(d.error, errors[r]) << "row " << r;
        EXPECT_EQ(d.ok, errors[r].empty()) << "row " << r;
        const std::string path = ExportPath(out, names[size_t(r)]);
        ASSERT_EQ(fs::exists(path), errors[r].empty()) << path;
        if (!errors[r].empty())
            continue;
        int w = 0, h = 0;
        const std::vector<uint8_t> picture = FirstPicture(path, &w, &h);
        EXPECT_EQ(media::ReadPattern(picture, w, h), r + 1) << path;
        EXPECT_EQ(DecodeErrors(path), "");
    }
    EXPECT_EQ(heard.finished, 1);
}

// Stop mid-row: the file holds what was written and decodes cleanly; no completion for it,
// no later row touched, no Finished. The stop is asked for at the 100th frame on the job's own
// thread, so a busy machine cannot let the row run out before it.
TEST_F(ExportJobTest, StopInTheMiddle)
{
    sample::Spec hour = SpecAt(10, 0, 0, 3600, 2, 1);
    hour.audio = false;
    ASSERT_TRUE(AddRecording(day, dir, hour));
    const std::vector<std::string> names = RowNames(2, H(10));
    RecordingListener listener(2);
    CExportJob job(&listener);
    std::promise<void> reached;
    listener.onProgress = [&](int row, size_t count) {
        if (row == 0 && count == 100) {
            job.RequestStop();
            reached.set_value();
        }
    };
    ASSERT_TRUE(job.Start(day, H(10), H(11), out, names));
    reached.get_future().wait();
    job.Stop();
    EXPECT_FALSE(job.Running());
    const Heard heard = listener.Get();
    EXPECT_TRUE(heard.done.empty());
    EXPECT_EQ(heard.finished, 0);
    EXPECT_TRUE(heard.progress[1].empty());
    EXPECT_FALSE(fs::exists(ExportPath(out, names[1])));
    const std::string first = ExportPath(out, names[0]);
    EXPECT_EQ(VideoPackets(first), int(heard.progress[0].size()));
    EXPECT_EQ(DecodeErrors(first), "");
}

// A recording of a device that hides its first channel gives nothing to any row; the rows
// run on through it into the next recording.
TEST_F(ExportJobTest, HiddenFirstChannelContributesNothing)
{
    CDiskVideo* a = AddRecording(day, dir, SpecAt(9, 0, 0, 3, 2));
    sample::Spec hidden = SpecAt(9, 0, 5, 3, 2);
    hidden.version = 0x501;
    CDiskVideo* b = AddRecording(day, dir, hidden, [](fixture::Recording& r) { r.deviceType = 0xF003; });
    CDiskVideo* c = AddRecording(day, dir, SpecAt(9, 0, 10, 3, 2));
    ASSERT_TRUE(a && b && c);
    ASSERT_GT(CountDelivered(*b, 0).video, 0);
    const Heard heard = Export(H(9), H(9, 1), RowNames(2, H(9)));
    ASSERT_EQ(heard.done.size(), 2u);
    for (int r = 0; r < 2; ++r) {
        EXPECT_TRUE(heard.done[size_t(r)].ok);
        EXPECT_EQ(ProbeFile(files[size_t(r)][0]).videoFrames, CountDelivered(*a, r).video + CountDelivered(*c, r).video) << r;
        EXPECT_EQ(DecodeErrors(files[size_t(r)][0]), "");
    }
}

// A row whose file cannot be created fails with a reason and keeps 0; the next row goes on.
TEST_F(ExportJobTest, UncreatableFileFailsThatRowOnly)
{
    ASSERT_TRUE(AddRecording(day, dir, SpecAt(9, 0, 0, 3, 2)));
    std::vector<std::string> names = RowNames(2, H(9));
    names[0] = "no-such-folder/" + names[0];
    const Heard heard = Export(H(9), H(9, 1), names);
    ASSERT_EQ(heard.done.size(), 2u);
    EXPECT_FALSE(heard.done[0].ok);
    EXPECT_NE(heard.done[0].error.find("AVI writer - Error opening AVI file"), std::string::npos);
    EXPECT_TRUE(heard.progress[0].empty());
    EXPECT_TRUE(heard.done[1].ok);
    EXPECT_FALSE(heard.progress[1].empty());
    EXPECT_EQ(heard.finished, 1);
}

// Recordings with a pause between them follow each other in the file; a start in the pause
// begins with the next recording.
TEST_F(ExportJobTest, GapBetweenRecordingsLeavesNoGap)
{
    CDiskVideo* a = AddRecording(day, dir, SpecAt(9, 0, 0, 3));
    CDiskVideo* b = AddRecording(day, dir, SpecAt(9, 0, 20, 3));
    ASSERT_TRUE(a && b);
    const int framesA = CountDelivered(*a, 0).video, framesB = CountDelivered(*b, 0).video;
    Export(H(9), H(9, 1), RowNames(1, H(9)));
    ASSERT_EQ(files[0].size(), 1u);
    EXPECT_EQ(ProbeFile(files[0][0]).videoFrames, framesA + framesB);
    // At 5 fps the file lasts as long as its pictures: nothing stands for the 17 s between.
    const double seconds = std::stod(
        testsupport::OutputOf("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + files[0][0] + "'"));
    EXPECT_NEAR(seconds, (framesA + framesB) / 5.0, 0.25);
    EXPECT_EQ(DecodeErrors(files[0][0]), "");

    Export(H(9, 0, 10), H(9, 1), RowNames(1, H(9, 0, 10)));
    EXPECT_EQ(ProbeFile(files[0][0]).videoFrames, framesB);
}

// A recording's own export (the list's menu) of B, which starts on the second A ends, begins
// in B: none of A's last second comes first (a range of the day keeps starting in A).
TEST_F(ExportJobTest, ARecordingsOwnExportStartsInIt)
{
    // A's length reads 3 s while its pictures run into its fourth second: its end is B's start.
    CDiskVideo* a = AddRecording(day, dir, SpecAt(9, 0, 0, 4));
    CDiskVideo* b = AddRecording(day, dir, SpecAt(9, 0, 3, 3));
    ASSERT_TRUE(a && b);
    a->durationSec = 3;
    a->endTime = a->startTime + 3;
    ASSERT_EQ(a->EndSecondOfDay(), b->StartSecondOfDay());
    const int framesB = CountDelivered(*b, 0).video;
    for (const bool mosaic : {false, true}) {
        SCOPED_TRACE(mosaic ? "mosaic" : "channel");
        RecordingListener listener(1);
        CExportJob job(&listener);
        job.SetFormat(mosaic ? ExportFormat::Mp4 : ExportFormat::Avi, false);
        job.SetEvidence(false, mosaic);
        job.SetFirstRecording(b->startTime);
        std::vector<std::string> names = RowNames(1, H(9, 0, 3));
        if (mosaic)
            names = {MosaicFileName(kDay, H(9, 0, 3), ExportFormat::Mp4)};
        ASSERT_TRUE(job.Start(day, H(9, 0, 3), H(9, 0, 6), out, names));
        job.Wait();
        const std::vector<std::string> written = job.FilesOf(0);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(ProbeFile(written[0]).videoFrames, framesB);
        EXPECT_EQ(DecodeErrors(written[0]), "");
    }
    // A range of the day from that second keeps the day's first recording covering it, A.
    Export(H(9, 0, 3), H(9, 0, 6), RowNames(1, H(9, 0, 3)));
    ASSERT_EQ(files[0].size(), 1u);
    EXPECT_GT(ProbeFile(files[0][0]).videoFrames, framesB);
}

// Past the size limit the row goes on in _2, _3, ...: no picture is lost, no file is too big.
TEST_F(ExportJobTest, SizeLimitContinuesInNumberedFiles)
{
    CDiskVideo* rec = AddRecording(day, dir, SpecAt(9, 0, 0, 6, 1, 10));
    ASSERT_TRUE(rec);
    const int64_t limit = 40000;
    const Heard heard = Export(H(9), H(9, 1), RowNames(1, H(9)), limit);
    ASSERT_EQ(heard.done.size(), 1u);
    EXPECT_TRUE(heard.done[0].ok);
    ASSERT_GE(files[0].size(), 3u);
    int frames = 0;
    for (size_t i = 0; i < files[0].size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(files[0][i], ContinuationName(files[0][0], int(i + 1)));
        }
        EXPECT_LE(int64_t(fs::file_size(files[0][i])), limit);
        frames += VideoPackets(files[0][i]);
    }
    EXPECT_EQ(frames, CountDelivered(*rec, 0).video);
    EXPECT_EQ(DecodeErrors(files[0][0]), "");
}

// A second, shorter export into the same folder: the first run's continuation and subtitle
// files of the same names go; files of other names, and what is not a plain file, stay.
TEST_F(ExportJobTest, EarlierContinuationFilesAreRemoved)
{
    ASSERT_TRUE(AddRecording(day, dir, SpecAt(9, 0, 0, 6, 1, 10)));
    const std::vector<std::string> names = RowNames(1, H(9));
    const std::string base = ExportPath(out, names[0]);
    const std::string stem = base.substr(0, base.size() - 4);
    std::vector<std::string> strangers = {stem + "_02.AVI", stem + "_1.AVI", stem + "_2.txt", stem + "0.AVI",
                                                stem + "_2.avi", out + "/other_2.AVI"};
    for (const std::string& f : strangers)
        std::ofstream(f) << "keep";
    // Under a name of the earlier output, only a plain file is ours: a folder or a link stays.
    fs::create_directory(stem + "_98.AVI");
    fs::create_symlink(strangers[0], stem + "_99.AVI");
    strangers.push_back(stem + "_98.AVI");
    strangers.push_back(stem + "_99.AVI");
    Export(H(9), H(9, 1), names, 40000);
    ASSERT_GE(files[0].size(), 3u);
    std::ofstream(stem + ".srt") << "old cues";
    std::ofstream(stem + "_3.srt") << "old cues";

    Export(H(9), H(9, 0, 1), names);
    ASSERT_EQ(files[0].size(), 1u);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out))
        left.push_back(e.path().string());
    std::vector<std::string> want = strangers;
    want.push_back(base);
    std::sort(left.begin(), left.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
}

// The disk fills up part-way (a file size limit stands in for it): the file keeps a valid
// header and index for the pictures it holds, or goes when it holds none; the row fails.
TEST_F(ExportJobTest, AFileThatFailsPartWayStaysValidOrGoes)
{
    ASSERT_TRUE(AddRecording(day, dir, SpecAt(9, 0, 0, 6, 1, 10)));
    const std::vector<std::string> names = RowNames(1, H(9));
    const std::string path = ExportPath(out, names[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    for (const rlim_t limit : {rlim_t(1500), rlim_t(3000), rlim_t(30000)}) {
        fs::remove(path);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit lowered = old;
        lowered.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
        const Heard heard = Export(H(9), H(9, 1), names);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        ASSERT_EQ(heard.done.size(), 1u);
        EXPECT_FALSE(heard.done[0].ok) << limit;
        EXPECT_FALSE(heard.done[0].error.empty()) << limit;
        if (limit == 1500) {
            EXPECT_FALSE(fs::exists(path));
        }
        if (limit == 30000) {
            ASSERT_TRUE(fs::exists(path));
        }
        if (!fs::exists(path))
            continue;
        EXPECT_LE(fs::file_size(path), limit);
        const std::vector<uint8_t> bytes = codectest::ReadFile(path);
        ASSERT_GE(bytes.size(), 2048u);
        EXPECT_EQ(Code(bytes, 0), "RIFF");
        EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
        const int frames = int(Le32(bytes, 48));
        EXPECT_GT(frames, 0) << limit;
        EXPECT_EQ(Le32(bytes, 44) & 0x10, 0x10u) << "no index";
        EXPECT_EQ(VideoPackets(path), frames);
        EXPECT_EQ(ProbeFile(path).videoFrames, frames);
        EXPECT_EQ(DecodeErrors(path), "");
    }
}

// A record too long to hold reaches the job as a head alone and is passed over.
TEST_F(ExportJobTest, HeadOnlyUnitIsSkipped)
{
    CDiskVideo* rec = AddRecording(day, dir, SpecAt(9, 0, 0, 3), [](fixture::Recording& r) {
        fixture::Record big;
        big.kind = kKindVideo;
        big.channel = 1;
        big.time = r.records[10].time;
        big.payload.assign(kMaxPayload + 1000, 0xAB);
        r.records.insert(r.records.begin() + 10, big);
    });
    ASSERT_TRUE(rec);
    const Delivered delivered = CountDelivered(*rec, 0);
    ASSERT_EQ(delivered.headOnly, 1);
    const Heard heard = Export(H(9), H(9, 1), RowNames(1, H(9)));
    ASSERT_EQ(heard.done.size(), 1u);
    EXPECT_TRUE(heard.done[0].ok);
    EXPECT_EQ(VideoPackets(files[0][0]), delivered.video);
    EXPECT_EQ(DecodeErrors(files[0][0]), "");
}

struct MediaCase {
    const char* name;
    uint32_t version;
    media::VideoCodec codec;
    media::AudioCoding audio;
    const char* probeCodec;
};

class ExportMedia : public ExportJobTest, public ::testing::WithParamInterface<MediaCase> {};

// Pictures pass unchanged, one chunk per unit; sound is what the voice decoder makes of the
// units with the coding the recording's audio format selects.
TEST_P(ExportMedia, FilesHoldTheUnitsAndTheDecodedSound)
{
    const MediaCase& c = GetParam();
    sample::Spec spec = SpecAt(9, 0, 0, 4, 2, 10);
    spec.version = c.version;
    spec.codec = c.codec;
    spec.audioCoding = c.audio;
    std::vector<fixture::Recording> written;
    CDiskVideo* rec = AddRecording(day, dir, spec, [&](fixture::Recording& r) { written.push_back(r); });
    ASSERT_TRUE(rec);

    const Heard heard = Export(H(9), H(9, 1), RowNames(2, H(9)));
    ASSERT_EQ(heard.done.size(), 2u);

    const fixture::Recording& first = written.front();
    std::vector<int16_t> expected;
    VoiceStates voices;
    void* state = voices.ForAudioFormat(first.audioFormat);
    std::vector<int16_t> pcm(kVoiceOutputSamples);
    for (const fixture::Record& r : first.records) {
        if (r.kind != kKindAudio)
            continue;
        uint16_t n = uint16_t(r.payload.size());
        ASSERT_EQ(VoiceDecodeFrame(state, r.payload.data(), pcm.data(), &n), kVoiceOk);
        expected.insert(expected.end(), pcm.begin(), pcm.begin() + n);
    }
    ASSERT_FALSE(expected.empty());

    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(heard.done[size_t(row)].ok);
        ASSERT_EQ(files[size_t(row)].size(), 1u);
        const std::string& f = files[size_t(row)][0];
        const Probe p = ProbeFile(f);
        EXPECT_EQ(p.videoCodec, c.probeCodec);
        EXPECT_EQ(p.videoFrames, CountDelivered(*rec, row).video);
        EXPECT_EQ(p.width, 64);
        EXPECT_EQ(DecodeErrors(f), "");
        if (row == 0) {
            EXPECT_EQ(p.streams, 2);
            EXPECT_EQ(p.audioCodec, "pcm_s16le");
            EXPECT_EQ(p.audioRate, 8000);
            EXPECT_EQ(p.audioChannels, 1);
            EXPECT_EQ(DecodedAudio(f), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportMedia,
    ::testing::Values(MediaCase{"v600_g726_16", 0x600, media::VideoCodec::H264, media::AudioCoding::G726_16, "h264"},
                      MediaCase{"v600_mulaw", 0x600, media::VideoCodec::H264, media::AudioCoding::MuLaw, "h264"},
                      MediaCase{"v600_g726_40", 0x600, media::VideoCodec::H264, media::AudioCoding::G726_40, "h264"},
                      MediaCase{"v800_hevc", 0x800, media::VideoCodec::H265, media::AudioCoding::G726_16, "hevc"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
