// Rebuilding the key-frame index in place (versions 5.00 to 8.00).
#include "FormatFixtures.h"
#include "ReaderV7.h"

#include <gtest/gtest.h>

#include <cstring>

using fx::Video;

namespace {
// Writes recordings with empty or outdated index tables, lets the reader's RepairIndex rebuild
// them in the file, and compares the resulting bytes with positions worked out by hand. A repair
// needs the file to itself, so other readers are closed before it starts, and the repairing reader
// is closed before the bytes are read back. repairStopFlag is shared by all repairs and has to be
// 0 for one to run through.
constexpr uint64_t kT0 = 1000000;

IndexEntry EntryAt(const std::vector<uint8_t>& b, size_t at)
{
    IndexEntry e;
    std::memcpy(&e, b.data() + at, sizeof e);
    return e;
}
// Reads a whole entry and returns its first field, so eight bytes must be there even though four
// are used.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) { return EntryAt(b, at).time; }

// A failed ASSERT_TRUE leaves only this helper; the calling test runs on and fails on its own
// checks. The reader is closed on return.
void Repair(const std::string& file)
{
    auto r = fx::Open(file, 0, 1);
    ASSERT_TRUE(r);
    repairStopFlag = 0;
    r->RepairIndex();
}

// Channel 1 with `keys1` key pictures (one a second, each followed by a picture), channel 2 with
// one key picture every ten seconds; both index tables empty.
fixture::Recording TwoChannels(uint32_t version, int keys1)
{
    auto rec = fx::Plain(version, 2, 0);
    for (int s = 0; s < keys1; ++s) {
        uint64_t t = kT0 + uint64_t(s) * 1000;
        rec.records.push_back(Video(1, true, t, 8));
        rec.records.push_back(Video(1, false, t + 500, 8));
        if (s % 10 == 0)
            rec.records.push_back(Video(2, true, t, 8));
    }
    // Not a key picture, so it gets no entry: with 1200 keys it lies at second 1200, yet the
    // repaired duration is 1199.
    rec.records.push_back(Video(1, false, kT0 + uint64_t(keys1) * 1000, 8));
    rec.channels[0].index = std::vector<IndexEntry>{};
    rec.channels[1].index = std::vector<IndexEntry>{};
    return rec;
}
} // namespace

TEST(RepairV5, RebuildsEveryChannelTable)
{
    testsupport::TempDir dir;
    std::string file = dir.File("a.264");
    auto rec = TwoChannels(0x502, 1200);
    ASSERT_TRUE(fixture::Write(file, rec));
    auto before = fx::Open(file);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->GetDuration(), 0);
    before.reset();

    Repair(file);
    auto bytes = fx::ReadAll(file);
    // After 48 bytes come 8 bytes for each of the two channels, then the tables of 3600 entries of
    // 8 bytes: they begin at 64 and 28864.
    const size_t table1 = 48 + 16, table2 = table1 + 28800;
    const uint32_t r0 = 48 + 2 * 28808 + 43200;
    EXPECT_EQ(U32At(bytes, 28), 1200u);
    EXPECT_EQ(fx::Val(EntryAt(bytes, table1).offset), r0);
    for (size_t i : {size_t(0), size_t(1), size_t(599), size_t(1199)}) {
        IndexEntry e = EntryAt(bytes, table1 + 8 * i);
        EXPECT_EQ(fx::Val(e.time), uint32_t(i * 1000));
        // Entries hold plain file offsets. The type tells the channels apart: at seconds divisible
        // by ten, channel 2 has a key picture with the same timestamp.
        FrameHead h = MapHead(HeadForm::Bytes24, bytes.data() + e.offset);
        EXPECT_TRUE(h.MagicsMatch());
        EXPECT_EQ(h.type, 0x11);
        EXPECT_EQ(h.keyFrame, 1);
        EXPECT_EQ(fx::Val(h.timestamp), kT0 + i * 1000);
    }
    for (size_t i : {size_t(1200), size_t(3599)}) {
        EXPECT_EQ(fx::Val(EntryAt(bytes, table1 + 8 * i).time), 0xFFFFFFFFu);
        EXPECT_EQ(fx::Val(EntryAt(bytes, table1 + 8 * i).offset), 0xFFFFFFFFu);
    }
    EXPECT_EQ(fx::Val(EntryAt(bytes, table2 + 8 * 119).time), 119000u * 10);
    EXPECT_EQ(fx::Val(EntryAt(bytes, table2 + 8 * 120).offset), 0xFFFFFFFFu);

    auto after = fx::Open(file, 1);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->GetDuration(), 1199);
    after->SeekToSecond(600);
    EXPECT_EQ(after->GetCurrentSecond(), 600);
    auto second = fx::Open(file, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetDuration(), 1190);
}

TEST(RepairV5, IndexesAtMost3600KeyFramesAChannel)
{
    testsupport::TempDir dir;
    std::string file = dir.File("a.264");
    ASSERT_TRUE(fixture::Write(file, TwoChannels(0x510, 3700)));
    Repair(file);
    auto bytes = fx::ReadAll(file);
    const size_t table1 = 48 + 16, table2 = table1 + 28800;
    // The table is full at 3600 entries; entry 3600 would fall on table2, the first slot of
    // channel 2. The last 100 key pictures of channel 1 stay unindexed.
    EXPECT_EQ(U32At(bytes, 28), 3600u);
    EXPECT_EQ(fx::Val(EntryAt(bytes, table1 + 8 * 3599).time), 3599000u);
    // Channel 2's table keeps its own entries.
    EXPECT_EQ(fx::Val(EntryAt(bytes, table2).time), 0u);
    EXPECT_EQ(fx::Val(EntryAt(bytes, table2 + 8).time), 10000u);
    EXPECT_EQ(fx::Val(EntryAt(bytes, table2 + 8 * 370).offset), 0xFFFFFFFFu);
    auto after = fx::Open(file, 1);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->GetDuration(), 3599);
}

TEST(RepairV5, StoppedRepairLeavesTheFileAsItWas)
{
    testsupport::TempDir dir;
    std::string file = dir.File("a.264");
    ASSERT_TRUE(fixture::Write(file, TwoChannels(0x600, 20)));
    auto before = fx::ReadAll(file);
    {
        auto r = fx::Open(file, 0, 1);
        ASSERT_TRUE(r);
        repairStopFlag = 1;
        r->RepairIndex();
        // The flag is global, so a 1 left behind would stop later repairs too.
        repairStopFlag = 0;
    }
    EXPECT_EQ(fx::ReadAll(file), before);
}

TEST(RepairV7, WritesTheRegionAfterTheExtraBlock)
{
    testsupport::TempDir dir;
    std::string file = dir.File("a.264");
    auto rec = fx::Plain(0x800, 1, 0);
    rec.extraSize = 4;
    for (int s = 0; s < 30; ++s) {
        // The first key picture is stamped 0: the others keep their distance to it.
        uint64_t t = uint64_t(s) * 1000;
        rec.records.push_back(Video(1, true, t));
        rec.records.push_back(fx::Audio(1, t));
        rec.records.push_back(Video(1, false, t + 500));
    }
    rec.headerDuration = 0;
    rec.channels[0].index = std::vector<IndexEntry>{};
    ASSERT_TRUE(fixture::Write(file, rec));
    auto original = fx::ReadAll(file);
    Repair(file);
    auto bytes = fx::ReadAll(file);
    ASSERT_EQ(bytes.size(), original.size());
    EXPECT_EQ(U32At(bytes, 28), 30u);
    // Of the 61 bytes before the index, only the four at 28 may change; the records after the
    // region stay as they were.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 28, original.begin()));
    EXPECT_TRUE(std::equal(bytes.begin() + 32, bytes.begin() + 61, original.begin() + 32));
    EXPECT_EQ(fx::Val(EntryAt(bytes, 61).offset), 28901u);
    EXPECT_EQ(fx::Val(EntryAt(bytes, 61 + 8 * 29).time), 29000u);
    for (size_t at = 61 + 8 * 30; at < 61 + 28840; ++at)
        ASSERT_EQ(bytes[at], 0xFF) << at;
    EXPECT_TRUE(std::equal(bytes.begin() + 61 + 28840, bytes.end(), original.begin() + 61 + 28840));

    auto after = fx::Open(file);
    ASSERT_TRUE(after);
    // Here the duration is the count stored at byte 28, 30 for 30 key pictures; the 5.00 tests get
    // the last entry's second, 1199 for 1200.
    EXPECT_EQ(after->GetDuration(), 30);
    EXPECT_EQ(after->index.Count(), 30);
}

TEST(RepairV7, DamagedFirstRecordLeavesAnEmptyRegion)
{
    testsupport::TempDir dir;
    std::string file = dir.File("a.264");
    ASSERT_TRUE(fixture::Write(file, fx::Plain(0x700, 1, 5)));
    {
        auto r = fx::Open(file, 0, 1);
        ASSERT_TRUE(r);
        // Damage the first record's magic while the repair holds the file.
        const uint8_t bad[4] = {0, 0, 0, 0};
        r->file.Seek(28896, FileAccess::Origin::Begin);
        ASSERT_EQ(r->file.Write(bad, 4), 4u);
        repairStopFlag = 0;
        r->RepairIndex();
    }
    auto bytes = fx::ReadAll(file);
    // The entries the file had before are gone as well, although the later records are intact.
    EXPECT_EQ(U32At(bytes, 28), 0u);
    for (size_t at = 56; at < 56 + 28840; ++at)
        ASSERT_EQ(bytes[at], 0xFF) << at;
}

TEST(Repair, NothingWithoutAnOpenFile)
{
    // Never opened, so RepairIndex has to return without a file to work on.
    CFileReaderV700 r(0);
    r.RepairIndex();
    EXPECT_TRUE(r.IsEndOfFile());
}
