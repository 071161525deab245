// The catalogue entry point: days and recordings sorted, details on request, and the days owned
// by the result.
#include "CatalogueLoad.h"
#include "RecordingWriter.h"
#include "SearchTree.h"
#include "TestZones.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// `seconds` seconds of one channel, a key picture a second.
fixture::Recording OneChannel(int seconds)
{
    // The loop includes its upper bound, so `seconds` + 1 records are written: for 4 they lie at
    // 1000000, 1001000 and so on to 1004000. The span from first to last is then 4000, the 4
    // seconds that the detail tests expect back as durationSec.
    fixture::Recording rec;
    rec.version = 0x503;
    for (int s = 0; s <= seconds; ++s) {
        fixture::Record r;
        r.kind = kKindVideo;
        r.channel = 1;
        r.key = 1;
        r.time = 1000000 + uint64_t(s) * 1000;
        r.payload.assign(64, 0x41);
        rec.records.push_back(r);
    }
    return rec;
}

// Three days, with two recordings on the 12th whose folder order and time order disagree: the
// later one (11:00) lies in a, the earlier one (10:00) in c. A result left in walk or path order
// would fail the sorting checks.
class LoadCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseZone(kZoneUtc);
        // Written out of order, in folders that the walk may meet in any order.
        Write("b/H264_20180113_090000_N0_01.264", 4);
        Write("a/H264_20180112_110000_N0_01.264", 6);
        Write("c/H264_20180112_100000_N0_01.264", 3);
        Write("H264_20180111_235900_N0_01.264", 2);
    }
    void Write(const std::string& name, int seconds)
    {
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        ASSERT_TRUE(fixture::Write(dir / name, OneChannel(seconds)));
    }
    CatalogueRequest Request() const
    {
        CatalogueRequest request;
        request.search.folder = dir.Path();
        // With allTime set, the filter's date and times can stay at their defaults.
        request.search.allTime = true;
        return request;
    }
    testsupport::TempDir dir;
};

TEST_F(LoadCatalogueTest, DaysAndRecordingsComeSortedWithoutDetails)
{
    const OwnedCatalogue cat = LoadCatalogue(Request());
    ASSERT_EQ(cat.size(), 3u);
    EXPECT_EQ(cat[0]->DateText(), "2018-01-11");
    EXPECT_EQ(cat[1]->DateText(), "2018-01-12");
    EXPECT_EQ(cat.back()->DateText(), "2018-01-13");
    ASSERT_EQ(cat[1]->entries.size(), 2u);
    EXPECT_LT(cat[1]->entries[0]->startTime, cat[1]->entries[1]->startTime);
    for (const CDayVideo* day : cat)
        for (const CDiskVideo* r : day->entries)
            EXPECT_TRUE(r->NeedsDetails());
    // The lookup hands back the very day object held in the list, and null for a date without
    // recordings.
    EXPECT_EQ(cat.Find(MakePackedDate(2018, 1, 12)), cat[1]);
    EXPECT_EQ(cat.Find(MakePackedDate(2018, 1, 14)), nullptr);
}

TEST_F(LoadCatalogueTest, DetailsOnRequestForAllOrOneDay)
{
    CatalogueRequest request = Request();
    request.details = true;
    // Holds the arguments of the progress callback in call order. The expected pairs run from (0,
    // 4) to (3, 4): a call comes before a recording is read, and none follows the last one.
    std::vector<std::pair<size_t, size_t>> told;
    request.onDetails = [&told](size_t done, size_t total) { told.emplace_back(done, total); };
    const OwnedCatalogue all = LoadCatalogue(request);
    ASSERT_EQ(all.size(), 3u);
    // Lengths follow the sorted order, not the order of writing: 3 seconds is the 10:00 recording
    // from c, 6 seconds the 11:00 one from a.
    EXPECT_EQ(all[1]->entries[0]->durationSec, 3u);
    EXPECT_EQ(all[1]->entries[1]->durationSec, 6u);
    EXPECT_EQ(all[2]->entries[0]->durationSec, 4u);
    const std::vector<std::pair<size_t, size_t>> expected{{0, 4}, {1, 4}, {2, 4}, {3, 4}};
    EXPECT_EQ(told, expected);

    // Loaded without details, so reading one day afterwards must fill that day and leave its
    // neighbour still asking for its details.
    const OwnedCatalogue some = LoadCatalogue(Request());
    LoadDayDetails(*some[1]);
    EXPECT_EQ(some[1]->entries[1]->durationSec, 6u);
    EXPECT_TRUE(some[2]->entries[0]->NeedsDetails());
}

TEST_F(LoadCatalogueTest, MovingHandsOverTheDays)
{
    OwnedCatalogue first = LoadCatalogue(Request());
    // The address is kept to show that a move passes on the same day objects instead of making new
    // ones.
    const CDayVideo* day = first[0];
    OwnedCatalogue second = std::move(first);
    EXPECT_TRUE(first.empty());
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], day);
    second = LoadCatalogue(Request());   // the days held before go
    EXPECT_EQ(second.size(), 3u);
    second.Clear();
    EXPECT_TRUE(second.empty());
}

TEST_F(LoadCatalogueTest, AMissingFolderGivesAnEmptyCatalogue)
{
    CatalogueRequest request;
    request.search.folder = dir / "no-such-folder";
    request.search.allTime = true;
    EXPECT_TRUE(LoadCatalogue(request).empty());
}

} // namespace
