// Details, readers and repair of recordings written by the fixture writer.
#include "Catalogue.h"
#include "CxFileReader.h"
#include "RecordingWriter.h"
#include "SearchTree.h"
#include "TestZones.h"

#include <gtest/gtest.h>


namespace {

using testsupport::ReadText;

// Writes small recordings into a temporary folder, places them in a catalogue and checks what
// their entries load, open, seek and repair. Plain builds the records, and PlaceSingle writes them
// to a file, places it under a fixed start and returns the entry to test. LoadDetails, OpenReaders
// and Repair then work on that file, and the tests compare its bytes before and after to see
// whether a repair wrote anything. Readers have to be closed before a repair can write.
constexpr uint64_t kT0 = 1000000;

fixture::Record Video(uint8_t channel, bool key, uint64_t time)
{
    fixture::Record r;
    r.kind = kKindVideo;
    r.channel = channel;
    r.key = key ? 1 : 0;
    r.time = time;
    // The fill byte depends on the channel, 0x41 for channel 1 and 0x42 for channel 2, so their
    // pictures differ.
    r.payload.assign(64, uint8_t(0x40 + channel));
    return r;
}

// `seconds` seconds of channels 1..n, one key picture a second.
fixture::Recording Plain(uint32_t version, int channels, int seconds)
{
    fixture::Recording rec = fixture::WithChannels(version, channels);
    // The end is included, so that the first and last pictures lie `seconds` apart. Plain(v, 2,
    // 20) makes 21 pictures for each of 2 channels, 42 records, with times from 1,000,000 to
    // 1,020,000.
    for (int s = 0; s <= seconds; ++s)
        for (int c = 1; c <= channels; ++c)
            rec.records.push_back(Video(uint8_t(c), true, kT0 + uint64_t(s) * 1000));
    return rec;
}

class Details : public ::testing::Test {
protected:
    // A fixed zone keeps the results independent of the machine's own.
    void SetUp() override { UseZone(kZoneUtc); }
    // This runs before the members are destroyed, so the catalogue's entries go while `dir` still
    // exists.
    void TearDown() override { DeleteCatalogue(cat); }

    CDiskVideo* PlaceSingle(const std::string& name, const fixture::Recording& rec)
    {
        const std::string path = dir / name;
        EXPECT_TRUE(fixture::Write(path, rec));
        const std::string title = name.substr(0, name.find('.'));
        // The start is passed in rather than taken from the name, and the lookup below uses the
        // same values. A second file placed this way would share that start.
        PlaceFile(cat, title, path, MakePackedDate(2018, 1, 12), MakePackedTime(10, 30, 20), false, true);
        return FindEntryByStart(cat, MakePackedDate(2018, 1, 12), MakePackedTime(10, 30, 20));
    }

    testsupport::TempDir dir;
    Catalogue cat;
};

TEST_F(Details, LoadDetailsReadsLengthChannelsAndAlarmsOnce)
{
    fixture::Recording rec = Plain(0x503, 2, 20);   // 5.02 and 5.03 carry the alarm table
    rec.headerDuration = 20;
    rec.alarms = {{1000, 5000, 4, 0}, {7000, 9000, 2, 0}, {0, 12000, 1, 0}};   // the third ends the table
    CDiskVideo* r = PlaceSingle("H264_20180112_103020_N0_01.264", rec);
    ASSERT_TRUE(r);
    r->LoadDetails();
    EXPECT_EQ(r->durationSec, 20u);
    EXPECT_EQ(r->ChannelCount(), 2);
    ASSERT_EQ(r->alarms.size(), 2u);
    EXPECT_EQ(r->alarms[1].end, 9000u);
    EXPECT_TRUE(r->IsAlarm());
    EXPECT_EQ(r->endTime, r->startTime + 20);

    // A length of 0 loads again: the list is replaced, not doubled.
    r->durationSec = 0;
    r->LoadDetails();
    EXPECT_EQ(r->alarms.size(), 2u);
    // A known length (3600) reads nothing.
    r->durationSec = 3600;
    // The emptied list shows whether the file was read: a real load would put the two alarms back.
    r->alarms.clear();
    r->LoadDetails();
    EXPECT_TRUE(r->alarms.empty());
    EXPECT_EQ(r->durationSec, 3600u);
}

TEST_F(Details, OpenReadersOnePerChannelAndSeekByTimeOfDay)
{
    fixture::Recording rec = Plain(0x600, 2, 20);
    rec.headerDuration = 20;
    rec.vehicle = "BUS-7";
    CDiskVideo* r = PlaceSingle("H264_20180112_103020_N0_01.264", rec);
    r->LoadDetails();
    CDayVideo* day = cat[0];
    day->OpenReaders();
    ASSERT_EQ(r->readers.size(), 2u);
    EXPECT_EQ(r->vehicleName, "BUS-7");
    EXPECT_EQ(day->currentEntry, r);
    // 10:30:30 is 37,830 seconds into the day and the recording starts at 10:30:20, so both
    // readers must stand at second 10.
    EXPECT_EQ(day->SeekToTimeOfDay(10 * 3600 + 30 * 60 + 30), r);
    for (CxFileReader* reader : r->readers)
        EXPECT_EQ(reader->GetCurrentSecond(), 10);
    // The result tells success and is not a count: it is 1 although two readers are open.
    EXPECT_EQ(r->OpenReaders(), 1);   // already open: nothing more
    EXPECT_EQ(r->readers.size(), 2u);
    day->CloseReaders();
    EXPECT_TRUE(r->readers.empty());
}

TEST_F(Details, SingleFileOfAOneChannelVersionOpensItsChannel)
{
    fixture::Recording rec = Plain(0x700, 1, 5);
    CDiskVideo* r = PlaceSingle("H264_20180112_103020_N0_01.264", rec);
    ASSERT_EQ(r->OpenReaders(), 1);
    EXPECT_EQ(r->readers.size(), 1u);
}

TEST_F(Details, UnopenableFilesAreSkippedEverywhere)
{
    MakeFile(dir / "H264_20180112_103020_C1_01.264");   // not a recording inside
    PlaceFile(cat, "H264_20180112_103020_C1_01", dir / "H264_20180112_103020_C1_01.264", MakePackedDate(2018, 1, 12),
              MakePackedTime(10, 30, 20), true, true);
    CDiskVideo* r = cat[0]->entries[0];
    // The file holds 200 times the letter x. Neither loading, opening nor repairing may change it,
    // and none of them may report success.
    const std::string before = ReadText(r->channelFiles[0]);
    r->LoadDetails();
    EXPECT_EQ(r->durationSec, 0u);
    EXPECT_EQ(r->OpenReaders(), 0);
    EXPECT_EQ(r->Repair(), RepairResult::NotWritable);
    EXPECT_EQ(ReadText(r->channelFiles[0]), before);
}

TEST_F(Details, RepairLeavesAFileThatIsBeingReadAlone)
{
    fixture::Recording rec = Plain(0x600, 1, 10);
    rec.headerDuration = 0;   // a length that asks for repair
    CDiskVideo* r = PlaceSingle("H264_20180112_103020_N0_01.264", rec);
    ASSERT_EQ(r->OpenReaders(), 1);
    const std::string before = ReadText(r->filePath);
    // The entry's own open reader is enough to block the repair, so CloseReaders has to come
    // first.
    EXPECT_EQ(r->Repair(), RepairResult::NotWritable);
    EXPECT_EQ(ReadText(r->filePath), before);
    r->CloseReaders();
    EXPECT_EQ(r->Repair(), RepairResult::Repaired);   // now it rewrites the index and length in place
    r->LoadDetails();
    // 11 pictures one second apart span 10 seconds, a length the header did not hold before the
    // repair.
    EXPECT_EQ(r->durationSec, 10u);
}

TEST_F(Details, AStopBetweenTheFilesOfAChannelSetOrWhileAReaderOpensIsKept)
{
    std::vector<std::string> paths;
    for (int c = 1; c <= 2; ++c) {
        fixture::Recording rec = Plain(0x700, 1, 10);
        rec.headerDuration = 0;
        const std::string name = "H264_20180112_103020_C" + std::to_string(c) + "_01";
        paths.push_back(dir / (name + ".264"));
        ASSERT_TRUE(fixture::Write(paths.back(), rec));
        PlaceFile(cat, name, paths.back(), MakePackedDate(2018, 1, 12), MakePackedTime(10, 30, 20), true, true);
    }
    CDiskVideo* r = cat[0]->entries[0];
    // Both files have the same start and so share one entry, with their paths in the order they
    // were placed.
    ASSERT_EQ(r->channelFiles, paths);
    const std::string first = ReadText(paths[0]), second = ReadText(paths[1]);

    // Asked before each file and once its reader is open: a stop that arrives while the reader
    // opens ends the repair before anything is written.
    int asked = 0;
    // The first call, before file 1, answers no; the second, with its reader open, answers yes.
    // That makes exactly two calls and no write.
    EXPECT_EQ(r->Repair([&] { return ++asked > 1; }), RepairResult::Stopped);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ReadText(paths[0]), first);

    // A stop after the first file keeps the second as it was.
    asked = 0;
    // Calls 1 and 2 now answer no, so file 1 is repaired, and call 3, before file 2, stops the
    // run.
    EXPECT_EQ(r->Repair([&] { return ++asked > 2; }), RepairResult::Stopped);
    EXPECT_NE(ReadText(paths[0]), first);
    EXPECT_EQ(ReadText(paths[1]), second);

    // A later run without a stop finishes the set: file 2 is rewritten now.
    EXPECT_EQ(r->Repair(), RepairResult::Repaired);
    EXPECT_NE(ReadText(paths[1]), second);
    r->LoadDetails();
    EXPECT_GE(r->durationSec, 10u);
}

} // namespace
