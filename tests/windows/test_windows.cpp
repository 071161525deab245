// What only Windows can get wrong, run on Windows (Wine in CI): a walk over nested folders,
// non-ASCII folder names through the search, a reader and an AVI file, the mandatory file locks,
// outputs written over existing files, and time zones given through the C runtime's TZ form.
#include "Catalogue.h"
#include "ChannelAvi.h"
#include "CxFileReader.h"
#include "DayVideo.h"
#include "DiskSearch.h"
#include "DiskVideo.h"
#include "LocalTime.h"
#include "PackedDateTime.h"
#include "PlatformFile.h"
#include "RecordingWriter.h"
#include "Scratch.h"
#include "TestZones.h"
#include "FormatFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// A folder's path as UTF-8, written with the separator Windows hands back.
std::string Utf8(const fs::path& p) { return os::Utf8FromPath(p); }

void WriteRecording(const std::string& path, int seconds = 3)
{
    fs::create_directories(os::PathFromUtf8(path).parent_path());
    ASSERT_TRUE(fixture::Write(path, fx::Plain(0x502, 1, seconds))) << path;
}

int CountRecordings(const Catalogue& c)
{
    int n = 0;
    for (const CDayVideo* d : c)
        n += int(d->entries.size());
    return n;
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override { UseZone(kZoneUtc); }
    void TearDown() override { DeleteCatalogue(cat); }
    Catalogue cat;
    testsupport::TempDir dir{"win"};
};

TEST_F(Windows, EveryNestedFolderIsSearched)
{
    // Folders side by side and below each other: a loop check that took every folder for the
    // first one (no inode numbers on Windows) would stop after the top.
    const std::string top = Utf8(dir.Path());
    int written = 0;
    for (const char* branch : {"a", "b", "c"})
        for (const char* leaf : {"x", "y\\z", "y\\w/v"}) {
            const std::string name = "H264_20180112_1" + std::to_string(written / 6) + std::to_string(written % 6) +
                                     "020_N0_01.264";
            WriteRecording(top + "\\" + branch + "\\" + leaf + "\\" + name);
            ++written;
        }
    SearchParams p;
    p.folder = top;
    CDiskSearch search(p, cat);
    EXPECT_TRUE(search.Search(p.folder));
    EXPECT_EQ(CountRecordings(cat), written);
}

TEST_F(Windows, ANonAsciiFolderIsSearchedReadAndExportedInto)
{
    const std::string folder = Utf8(dir.Path()) + "\\Грузовик 7\\车辆 二号";
    const std::string file = folder + "\\H264_20180112_103020_N0_01.264";
    WriteRecording(file, 4);

    // Found by the search under its own name.
    SearchParams p;
    p.folder = Utf8(dir.Path());
    CDiskSearch search(p, cat);
    ASSERT_TRUE(search.Search(p.folder));
    CDiskVideo* found = FindEntryByStart(cat, MakePackedDate(2018, 1, 12), MakePackedTime(10, 30, 20));
    ASSERT_TRUE(found);
    EXPECT_EQ(os::PathFromUtf8(found->filePath), os::PathFromUtf8(file));

    // Read: its details and its frames.
    found->LoadDetails();
    std::unique_ptr<CxFileReader> reader(CreateFileReader(0, found->filePath, 0));
    ASSERT_TRUE(reader);
    EXPECT_EQ(found->durationSec, 3u);   // four seconds of pictures, the last one starting at 3 s
    EXPECT_EQ(reader->GetDuration(), 3);
    EXPECT_GE(fx::ReadHeads(*reader).size(), 4u * 5);   // every picture, 5 a second

    // An AVI written into the same folder, under a non-ASCII name.
    const std::string avi = folder + "\\экспорт 导出.avi";
    {
        CChannelAvi out(avi, int64_t(1) << 30);
        ASSERT_TRUE(out.Open(VideoDescription{352, 288, 25}));
        const std::vector<uint8_t> picture = fx::Bytes(500, 3);
        ASSERT_TRUE(out.PutVideo(picture.data(), uint32_t(picture.size()), true));
        ASSERT_TRUE(out.Finish()) << out.Error();
        EXPECT_EQ(out.Files(), std::vector<std::string>{avi});
    }
    const std::string bytes = testsupport::ReadText(os::PathFromUtf8(avi));
    ASSERT_GE(bytes.size(), 500u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
}

TEST_F(Windows, ARepairAndAReaderNeverHoldTheFileTogether)
{
    const std::string file = Utf8(dir.Path()) + "\\H264_20180112_103020_N0_01.264";
    WriteRecording(file);
    {
        // A reader holds it: a repair (the file alone, for writing) is refused, a second reader is not.
        std::unique_ptr<CxFileReader> reader(CreateFileReader(0, file, 0));
        ASSERT_TRUE(reader);
        EXPECT_FALSE(std::unique_ptr<CxFileReader>(CreateFileReader(1, file, 0)));
        EXPECT_TRUE(std::unique_ptr<CxFileReader>(CreateFileReader(0, file, 0)));
    }
    {
        // A repair holds it: no reader gets in until it is done.
        std::unique_ptr<CxFileReader> repair(CreateFileReader(1, file, 0));
        ASSERT_TRUE(repair);
        EXPECT_FALSE(std::unique_ptr<CxFileReader>(CreateFileReader(0, file, 0)));
        EXPECT_FALSE(std::unique_ptr<CxFileReader>(CreateFileReader(1, file, 0)));
    }
    EXPECT_TRUE(std::unique_ptr<CxFileReader>(CreateFileReader(0, file, 0)));
}

TEST_F(Windows, OutputsReplaceExistingFiles)
{
    // A renamed temporary file takes the place of an older output (rename alone refuses).
    const std::string target = Utf8(dir.Path()) + "\\трек.gpx";
    const std::string temp = target + ".part";
    std::ofstream(os::PathFromUtf8(target), std::ios::binary) << "an older track, longer than the new one";
    std::ofstream(os::PathFromUtf8(temp), std::ios::binary) << "new";
    ASSERT_TRUE(os::ReplaceFile(temp, target)) << os::LastErrorText();
    EXPECT_EQ(testsupport::ReadText(os::PathFromUtf8(target)), "new");
    EXPECT_FALSE(fs::exists(os::PathFromUtf8(temp)));

    // An AVI exported over an older one: the new file only.
    const std::string avi = Utf8(dir.Path()) + "\\H264_CH1.AVI";
    std::ofstream(os::PathFromUtf8(avi), std::ios::binary) << std::string(100000, 'o');
    CChannelAvi out(avi, int64_t(1) << 30);
    ASSERT_TRUE(out.Open(VideoDescription{352, 288, 25}));
    const std::vector<uint8_t> picture = fx::Bytes(300, 5);
    ASSERT_TRUE(out.PutVideo(picture.data(), uint32_t(picture.size()), true));
    ASSERT_TRUE(out.Finish()) << out.Error();
    const std::string bytes = testsupport::ReadText(os::PathFromUtf8(avi));
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_LT(bytes.size(), 100000u);
    EXPECT_EQ(bytes.find("oooooooo"), std::string::npos);
}

TEST_F(Windows, TimeZonesInTheRuntimesForm)
{
    // "CET-1CEST": one hour east of UTC, with summer time. The catalogue reads names as local
    // standard time, winter and summer alike.
    UseZone(kZoneBerlin);
    struct Case { LocalFields local; long long utc; };
    const Case cases[] = {
        {{2018, 1, 12, 10, 30, 20}, UtcSeconds(2018, 1, 12, 9, 30, 20)},
        {{2018, 7, 12, 10, 30, 20}, UtcSeconds(2018, 7, 12, 9, 30, 20)},
        {{2026, 12, 31, 0, 15, 0}, UtcSeconds(2026, 12, 30, 23, 15, 0)},
    };
    for (const Case& c : cases) {
        int64_t t = 0;
        ASSERT_TRUE(StandardTimeFrom(c.local, &t));
        EXPECT_EQ(t, c.utc) << c.local.month;
        const LocalFields back = StandardFieldsOf(t);
        EXPECT_EQ(back.hour, c.local.hour);
        EXPECT_EQ(back.day, c.local.day);
    }
    UseZone(kZoneUtc);
    int64_t t = 0;
    ASSERT_TRUE(StandardTimeFrom({2018, 7, 12, 10, 30, 20}, &t));
    EXPECT_EQ(t, UtcSeconds(2018, 7, 12, 10, 30, 20));
}

} // namespace
