// Versions 5.00 to 6.00 through the factory: one file, every channel.
#include "FormatFixtures.h"
#include "ReaderV5.h"

#include <gtest/gtest.h>

#include <cstring>

using fx::Audio;
using fx::Gps;
using fx::Video;

namespace {
// Time of the first picture in the plain recordings, in milliseconds. Expected timestamps are this
// plus 1000 for each second.
constexpr uint64_t kT0 = 1000000;

// Where the first record starts: 48 bytes of header, 28808 bytes for each channel in the header's
// count, and 43200 for the alarm table in the versions that have one. For 5.02 with one channel
// that is 48 + 28808 + 43200 = 72056. Absent channels take up their space too.
uint64_t RecordsOffset(uint32_t version, int n)
{
    bool alarms = version == 0x502 || version == 0x503 || version == 0x600;
    return 48 + 28808ull * uint64_t(n) + (alarms ? 43200 : 0);
}

struct Member {
    uint32_t version;
    const char* name;
};
// Carries no state of its own; it only gives the test below its version and class name.
class FamilyMember : public ::testing::TestWithParam<Member> {};
} // namespace

TEST_P(FamilyMember, OpensEachChannelOfItsVersionOnly)
{
    testsupport::TempDir dir;
    const Member m = GetParam();
    std::string file = dir.File("rec.264");
    ASSERT_TRUE(fixture::Write(file, fx::Plain(m.version, 2, 4)));
    // Channel 0 asks for the first present channel, which is 1 here.
    for (int ch : {0, 1, 2}) {
        std::string cls;
        auto r = fx::Open(file, ch, 0, &cls);
        ASSERT_TRUE(r) << "channel " << ch;
        EXPECT_EQ(cls, m.name);
        EXPECT_EQ(r->channel, ch == 0 ? 1 : ch);
        EXPECT_EQ(r->GetChannelCount(), 2);
        EXPECT_EQ(r->GetChannelNumber(1), 2);
        // A position behind the last channel gives 0 rather than an error.
        EXPECT_EQ(r->GetChannelNumber(8), 0);
        // The duration is the time of the last index entry, not the number of entries: four
        // entries at 0, 1, 2 and 3 seconds give 3.
        EXPECT_EQ(r->GetDuration(), 3);
        EXPECT_EQ(r->index.Count(), 4);
        EXPECT_EQ(r->GetFrameRate(), 25);
        EXPECT_EQ(r->GetWidth(), 352);
        EXPECT_EQ(r->GetHeight(), 288);
        EXPECT_TRUE(r->HasAudio());
        EXPECT_EQ(r->startTime, kT0);
        EXPECT_EQ(r->GetCurrentSecond(), 0);  // the audio probe does not move the current second
        EXPECT_EQ(r->GetOffset(), RecordsOffset(m.version, 2));
        EXPECT_EQ(r->GetVehicleName(), m.version == 0x501 ? "" : "TEST-01");
        // Only this channel's records come out, with their channel nibble.
        auto heads = fx::ReadHeads(*r);
        // Channel 2 holds the file's last record, which ends at the end of the file.
        ASSERT_EQ(heads.size(), r->channel == 2 ? 23u : 24u);
        for (const FrameHead& h : heads)
            EXPECT_EQ(h.Channel(), r->channel);
    }
    // A channel above the header's count fails instead of reading records as an index.
    EXPECT_FALSE(fx::Open(file, 3));
}

INSTANTIATE_TEST_SUITE_P(Versions, FamilyMember,
                         ::testing::Values(Member{0x500, "V500"}, Member{0x501, "V501"}, Member{0x502, "V502"},
                                           Member{0x503, "V503"}, Member{0x510, "V510"}, Member{0x600, "V600"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Factory, UnknownVersionWordOpensNothing)
{
    testsupport::TempDir dir;
    // 0x504 lies between known versions, so the match must be exact and not a range.
    auto rec = fx::Plain(0x504, 1, 2);
    EXPECT_FALSE(fx::WriteAndOpen(dir.File("x.264"), rec));
    fx::WriteAll(dir.File("empty"), {});
    EXPECT_FALSE(fx::Open(dir.File("empty")));
    EXPECT_FALSE(fx::Open(dir.File("missing")));
    EXPECT_FALSE(fx::Open(dir.File("")));  // a folder
}

TEST(ChannelTable, FirstEntryAbsentIn502)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x502, 2, 2);
    rec.channels[0].present = 0;
    // The two entries get different rates, so the result shows which one was used.
    rec.channels[1].frameRate = 15;
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetChannelCount(), 1);
    EXPECT_EQ(r->GetChannelNumber(0), 2);
    EXPECT_EQ(r->channel, 2);
    EXPECT_EQ(r->GetFrameRate(), 15);  // the entry the reader serves
    FileInfo fi;
    r->GetFileInfo(&fi);
    // The file information keeps the header's count of 2, whereas GetChannelCount above counts
    // only present channels.
    EXPECT_EQ(fx::Val(fi.channelCount), 2u);
    EXPECT_EQ(fx::Val(fi.presentChannels), 1u);
    EXPECT_EQ(fx::Val(fi.frameRate), 15);
}

// In 5.00 the requested number counts present entries instead of naming a channel. With entry 2
// absent, asking for 2 leads to the entry numbered 3.
TEST(ChannelTable, Version500CountsPresentEntries)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x500, 3, 2);
    rec.channels[1].present = 0;
    rec.channels[2].frameRate = 12;
    std::string file = dir.File("a.264");
    ASSERT_TRUE(fixture::Write(file, rec));

    auto second = fx::Open(file, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->channel, 3);
    EXPECT_EQ(second->GetFrameRate(), 12);

    // Only two entries are present, so there is no third. The reader still opens, with rate and
    // picture size zero and the default interval of 40 ms.
    auto third = fx::Open(file, 3);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->channel, 3);
    EXPECT_EQ(third->GetFrameRate(), 0);
    EXPECT_EQ(third->GetWidth(), 0);
    EXPECT_EQ(third->GetHeight(), 0);
    EXPECT_EQ(third->GetFrameInterval(), 40);
}

TEST(ChannelTable, CountsZeroAndMaximum)
{
    // Without channels neither the automatic choice nor an explicit number can open the file.
    testsupport::TempDir dir;
    auto none = fx::Plain(0x502, 1, 2);
    none.channels.clear();
    EXPECT_FALSE(fx::WriteAndOpen(dir.File("none.264"), none, 0));
    EXPECT_FALSE(fx::Open(dir.File("none.264"), 1));

    auto wide = fx::Plain(0x600, 1, 2);
    // 255 entries move the records to offset 48 + 255 * 28808 + 43200 = 7389288. This is still
    // below the ten million allowed for a first index offset, so channel 1 keeps its index and
    // reports a duration of 1.
    wide.channels.resize(255);
    for (size_t i = 1; i < wide.channels.size(); ++i) {
        wide.channels[i].number = uint8_t(i + 1);
        wide.channels[i].present = 0;
    }
    auto r = fx::WriteAndOpen(dir.File("wide.264"), wide, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetChannelCount(), 1);
    EXPECT_EQ(r->GetDuration(), 1);
    EXPECT_EQ(r->GetOffset(), RecordsOffset(0x600, 255));
    // Present or not, channel 255 lies inside the table; its index is empty.
    auto last = fx::Open(dir.File("wide.264"), 255);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->GetDuration(), 0);
}

TEST(ChannelTable, FrameRateZeroGivesDefaultInterval)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x503, 1, 2);
    rec.channels[0].frameRate = 0;
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetFrameRate(), 0);
    // A rate of 0 cannot be divided into a second; 40 ms corresponds to 25 frames per second.
    EXPECT_EQ(r->GetFrameInterval(), 40);
}

TEST(DeviceType, HidesFirstChannelIn501Only)
{
    testsupport::TempDir dir;
    for (uint32_t version : {0x501u, 0x502u}) {
        for (uint16_t type : {uint16_t(0xF003), uint16_t(0xF007), uint16_t(0xF004)}) {
            auto rec = fx::Plain(version, 1, 2);
            rec.deviceType = type;
            auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->GetDeviceType(), type);
            // The flag needs both the version 5.01 and one of the types 0xF003 and 0xF007. The
            // type itself is reported unchanged in either version.
            EXPECT_EQ(r->firstChannelHidden, version == 0x501 && type != 0xF004 ? 1 : 0);
        }
    }
}

namespace {
// An index as written to the file and the number of leading entries the reader should keep.
struct IndexCase {
    const char* name;
    std::vector<IndexEntry> table;
    int accepted;
};
} // namespace

// The table is read up to the first entry that breaks a rule. What follows is ignored even if it
// is valid, as the third entry in several cases shows.
TEST(IndexTable, EndsWhereTheRulesSay)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x502, 1, 3);
    rec.tail.assign(10000100, 0);  // room for offsets up to ten million
    // Offsets are given relative to the first record, so that the entries meant to be good point
    // into the file.
    const uint32_t r0 = uint32_t(RecordsOffset(0x502, 1));
    const std::vector<IndexCase> cases = {
        {"whole", {{0, r0}, {1000, r0 + 100}, {2000, r0 + 200}}, 3},
        {"first offset past ten million", {{0, 10000001}, {1000, 10000002}}, 0},
        {"first offset exactly ten million", {{0, 10000000}}, 1},
        {"step past ten million", {{0, r0}, {1000, r0 + 10000001}}, 1},
        {"all ones", {{0, r0}, {0xFFFFFFFF, 0xFFFFFFFF}, {2000, r0 + 300}}, 1},
        {"zero entry", {{0, r0}, {0, 0}, {2000, r0 + 300}}, 1},
        {"decreasing", {{0, r0 + 300}, {1000, r0 + 100}, {2000, r0 + 400}}, 1},
        {"beyond the file", {{0, r0}, {1000, 0x7FFFFFFF}}, 1},
    };
    for (const IndexCase& c : cases) {
        rec.channels[0].index = c.table;
        auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->index.Count(), c.accepted) << c.name;
        // The duration follows the last entry kept. The check for zero avoids indexing the table
        // with -1.
        EXPECT_EQ(r->GetDuration(), c.accepted ? int(c.table[size_t(c.accepted - 1)].time / 1000) : 0) << c.name;
    }
}

TEST(IndexTable, EmptyIndexDisablesSeekingAndKeySteps)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x502, 1, 3);
    rec.tail.assign(10000100, 0);
    // One entry just past the ten million limit leaves the reader open but with no index at all.
    rec.channels[0].index = std::vector<IndexEntry>{{0, 10000001}};
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetDuration(), 0);
    uint32_t before = r->GetOffset();
    r->SeekToSecond(1);
    // With no entry to go to, the seek must leave the position alone rather than run to the end of
    // the file.
    EXPECT_EQ(r->GetOffset(), before);
    CxMemUnit* u = nullptr;
    EXPECT_FALSE(r->StepFrame(1, &u, 0));
    EXPECT_FALSE(r->StepFrame(-1, &u, 0));
    // A failing step hands out no unit, so there is nothing to delete.
    EXPECT_EQ(u, nullptr);
}

TEST(IndexTable, TableCutByTheEndOfTheFileFailsOpen)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x501, 1, 2);
    // The file ends after 156 bytes, far inside the first channel's 28808. Unlike a bad entry, a
    // table that cannot be read completely fails the open.
    rec.truncateTo = 48 + 8 + 100;
    EXPECT_FALSE(fx::WriteAndOpen(dir.File("a.264"), rec));
}

TEST(Seeking, SecondsAndKeyStepsFollowTheIndex)
{
    testsupport::TempDir dir;
    auto r = fx::WriteAndOpen(dir.File("a.264"), fx::Plain(0x600, 2, 5), 2);
    ASSERT_TRUE(r);
    r->SeekToSecond(3);
    EXPECT_EQ(r->GetCurrentSecond(), 3);
    EXPECT_EQ(r->index.position, 3);
    CxMemUnit* u = nullptr;
    // A step of 0 reads the next record from where the seek left the reader.
    ASSERT_TRUE(r->StepFrame(0, &u, 0));
    EXPECT_EQ(u->Head()->type, 0x12);
    EXPECT_EQ(u->Head()->keyFrame, 1);
    EXPECT_EQ(fx::Val(u->Head()->timestamp), kT0 + 3000);
    delete u;

    ASSERT_TRUE(r->StepFrame(1, &u, 0));
    EXPECT_EQ(fx::Val(u->Head()->timestamp), kT0 + 4000);
    delete u;
    // At the last entry +1 fails without moving; -1 walks back to entry 0, then fails.
    EXPECT_FALSE(r->StepFrame(1, &u, 0));
    EXPECT_EQ(r->index.position, 4);
    for (int k = 3; k >= 0; --k) {
        ASSERT_TRUE(r->StepFrame(-1, &u, 0));
        EXPECT_EQ(fx::Val(u->Head()->timestamp), kT0 + uint64_t(k) * 1000);
        delete u;
    }
    // The test deletes the last unit without clearing its pointer, so the null below proves that
    // the failing call itself resets it.
    EXPECT_FALSE(r->StepFrame(-1, &u, 0));
    EXPECT_EQ(u, nullptr);

    // Past the last entry: the end of the file, where reads fail.
    r->SeekToSecond(9);
    EXPECT_TRUE(r->IsEndOfFile());
    EXPECT_FALSE(r->StepFrame(0, &u, 0));
}

TEST(Records, EndOfRecordsMarkerEndsReading)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x502, 1, 2);
    // With a marker and more bytes behind it, the last record no longer ends at the end of the
    // file. All 2 * 6 = 12 records are therefore delivered, and the 100 bytes of tail must not be
    // taken for more.
    rec.endMarker = true;
    rec.tail = fx::Bytes(100, 3);
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
    ASSERT_TRUE(r);
    EXPECT_EQ(fx::ReadHeads(*r).size(), 12u);  // every record; the marker stops the next read
    CxMemUnit* u = nullptr;
    EXPECT_FALSE(r->ReadFrame(&u));
}

TEST(Records, GpsOfChannelZeroIsConverted)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x503, 1, 2);
    // The GPS record is third in the file, so two units have to be read and deleted first. It
    // belongs to channel 0 but still reaches the reader of channel 1.
    rec.records.insert(rec.records.begin() + 2, Gps(0, kT0 + 10));
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
    ASSERT_TRUE(r);
    CxMemUnit* u = nullptr;
    ASSERT_TRUE(r->ReadFrame(&u));
    delete u;
    ASSERT_TRUE(r->ReadFrame(&u));
    delete u;
    ASSERT_TRUE(r->ReadFrame(&u));
    std::unique_ptr<CxMemUnit> gps(u);
    EXPECT_EQ(gps->Head()->type, 0x40);
    // The head keeps the length stored in the file, 53, while the unit holds the converted record
    // of 40 bytes. Use Held, not the head's length, for the size of the payload.
    EXPECT_EQ(fx::Val(gps->Head()->length), 53u);
    ASSERT_EQ(gps->Held(), 40u);
    GpsRecord g;
    std::memcpy(&g, gps->Payload(), sizeof g);
    EXPECT_EQ(fx::Val(g.year), 2016);
    EXPECT_EQ(g.month, 3);
    EXPECT_EQ(g.day, 15);
    EXPECT_EQ(g.hour, 23);
    EXPECT_STREQ(g.latitude, "3150.1234");
}

TEST(Records, SharedStreamDiffersByVersion)
{
    testsupport::TempDir dir;
    for (uint32_t version : {0x501u, 0x502u}) {
        auto rec = fx::Plain(version, 1, 2);
        rec.records.insert(rec.records.begin() + 1, Audio(0, kT0 + 1));
        rec.records.insert(rec.records.begin() + 3, Gps(0, kT0 + 2));
        auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
        ASSERT_TRUE(r);
        CxMemUnit* u = nullptr;
        // The last argument selects the shared stream, the records of channel 0. The audio block
        // comes first in the file: 5.01 delivers it, 5.02 passes over it to the GPS record.
        ASSERT_TRUE(r->StepFrame(0, &u, 1));
        EXPECT_EQ(u->Head()->type, version == 0x501 ? 0x20 : 0x40);
        delete u;
    }
}

namespace {
// `before` non-video records, then the recording.
fixture::Recording LateVideo(uint32_t version, int before)
{
    auto rec = fx::Plain(version, 1, 2);
    std::vector<fixture::Record> lead;
    for (int i = 0; i < before; ++i)
        lead.push_back(fx::Other(3, 1, kT0 - 500));
    // The added records go to the front, so the first picture becomes record number before + 1.
    rec.records.insert(rec.records.begin(), lead.begin(), lead.end());
    return rec;
}
} // namespace

TEST(FirstPicture, MustBeAmongTheFirst401Records)
{
    testsupport::TempDir dir;
    // After 400 other records the picture is number 401 and is still found; after 401 it is number
    // 402 and the open fails.
    EXPECT_TRUE(fx::WriteAndOpen(dir.File("a.264"), LateVideo(0x502, 400)));
    EXPECT_FALSE(fx::WriteAndOpen(dir.File("b.264"), LateVideo(0x502, 401)));
}

TEST(FirstPicture, Version500WaitsForItsOwnChannel)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x500, 2, 2);
    // A picture of channel 2 now comes 40 ms before the first one of channel 1.
    rec.records.insert(rec.records.begin(), Video(2, true, kT0 - 40));
    std::string file = dir.File("a.264");
    ASSERT_TRUE(fixture::Write(file, rec));
    auto own = fx::Open(file, 1);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->startTime, kT0);
    // The first reader is closed before the same file is written again.
    own.reset();
    rec.version = 0x501;
    ASSERT_TRUE(fixture::Write(file, rec));
    auto any = fx::Open(file, 1);
    ASSERT_TRUE(any);
    // From the same records 5.01 takes the first picture of any channel as the start, even when
    // another channel is opened.
    EXPECT_EQ(any->startTime, kT0 - 40);
}

TEST(FirstPicture, ChannelStampedBeforeTheFirstPictureReportsSecondZero)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x502, 2, 2);
    // Channel 2's first picture is stamped 5 ms before the file's first picture (channel 1's).
    for (auto& r : rec.records)
        if (r.channel == 2)
            r.time -= 5;
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec, 2);
    ASSERT_TRUE(r);
    CxMemUnit* u = nullptr;
    ASSERT_TRUE(r->ReadFrame(&u));
    delete u;
    // The picture lies 5 ms before the start time. An unsigned difference would wrap to an
    // enormous second, so the result must stay at 0.
    EXPECT_EQ(r->GetCurrentSecond(), 0);
}

TEST(AudioProbe, LooksAtTheFirstFiftyRecords)
{
    testsupport::TempDir dir;
    // With 49 pictures the audio block is record 50 and is found. With 50 it is record 51, and the
    // file is reported as having no audio although it has some.
    for (int video : {49, 50}) {
        fixture::Recording rec = fx::Plain(0x600, 1, 0);
        for (int i = 0; i < video; ++i)
            rec.records.push_back(Video(1, i % 5 == 0, kT0 + uint64_t(i) * 200));
        rec.records.push_back(Audio(1, kT0 + 10000));
        // A picture follows so that the audio block is not the file's last record, which would not
        // be delivered.
        rec.records.push_back(Video(1, true, kT0 + 20000));
        auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->HasAudio(), video < 50) << video;
        EXPECT_EQ(r->GetCurrentSecond(), 0);
        // The probe has read ahead, yet the reader must stand at the first record again.
        EXPECT_EQ(r->GetOffset(), RecordsOffset(0x600, 1));
    }
}

TEST(Alarms, TableLoadsIn502And503NotIn600)
{
    testsupport::TempDir dir;
    for (uint32_t version : {0x502u, 0x503u, 0x600u}) {
        auto rec = fx::Plain(version, 1, 2);
        rec.alarms = {{1000, 5000, 4, 0}, {7000, 9000, 2, 0}};
        auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
        ASSERT_TRUE(r);
        // 6.00 has the same 43200 bytes in its layout, as RecordsOffset shows, but its reader
        // leaves the table empty.
        EXPECT_EQ(r->alarmTableLoaded, version == 0x600 ? 0 : 1);
        EXPECT_EQ(fx::Val(r->alarmTable[1].start), version == 0x600 ? 0u : 7000u);
    }
}

TEST(Alarms, CutTableIsNotLoaded)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x502, 1, 2);
    rec.alarms = {{1000, 5000, 4, 0}};
    // The cut falls 1000 bytes into the 43200 of the alarm table.
    rec.truncateTo = 48 + 28808 + 1000;
    // The reader is built directly, not through the factory, because its flag has to be inspected
    // after the open has failed.
    CFileReaderV502 r(0);
    ASSERT_TRUE(fixture::Write(dir.File("a.264"), rec));
    EXPECT_FALSE(r.Open(dir.File("a.264"), 0));  // no records follow
    EXPECT_EQ(r.alarmTableLoaded, 0);
}

TEST(Units, PayloadSizesAroundTheBuffer)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x502, 1, 1);
    // 512000 bytes are the most a unit can hold. One byte more yields a unit with its head and no
    // payload, and reading goes on with the next record.
    rec.records.push_back(Video(1, false, kT0 + 300, 512000));
    rec.records.push_back(Video(1, false, kT0 + 400, 512001));
    rec.records.push_back(Video(1, false, kT0 + 500, 10));
    rec.records.push_back(Video(1, false, kT0 + 600, 10));
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
    ASSERT_TRUE(r);
    std::vector<uint32_t> held;
    for (;;) {
        CxMemUnit* u = nullptr;
        if (!r->ReadFrame(&u))
            break;
        held.push_back(u->Held());
        if (u->Held() == 512000) {
            // The plain second fills records 0 to 5, so the first one added is number 6.
            EXPECT_EQ(std::memcmp(u->Payload(), rec.records[6].payload.data(), 512000), 0);
        }
        delete u;
    }
    // 5 pictures and one audio block, the whole 512000, the head of 512001, then 10; the last
    // record ends at the end of the file and is not delivered.
    EXPECT_EQ(held, (std::vector<uint32_t>{65, 20, 65, 65, 65, 65, 512000, 0, 10}));
}

// The third record claims nearly 2 GB. The two records before it are delivered, then the read
// fails and leaves the reader at the end of the file instead of looking for another head.
TEST(Units, LengthFieldLargerThanTheFileFailsTheRead)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x510, 1, 1);
    rec.records[2].lengthField = 0x7FFFFFF0;
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
    ASSERT_TRUE(r);
    EXPECT_EQ(fx::ReadHeads(*r).size(), 2u);
    EXPECT_TRUE(r->IsEndOfFile());
}

TEST(Paths, LongerThan1025CharactersAreRefused)
{
    testsupport::TempDir dir;
    std::string file = dir.File("a.264");
    ASSERT_TRUE(fixture::Write(file, fx::Plain(0x502, 1, 2)));
    // Repeated separators inside the path name the same file on either system; the length
    // alone decides.
    const size_t name = file.size() - 5;
    std::string longPath = file;
    while (longPath.size() <= 1025)
        longPath.insert(name, "/");
    EXPECT_FALSE(fx::Open(longPath));
    // Exactly 1025 characters are still accepted; the path above stops at 1026.
    std::string exact = file;
    while (exact.size() < 1025)
        exact.insert(name, "/");
    EXPECT_TRUE(fx::Open(exact));
}

TEST(Access, ReadingNeverChangesTheFile)
{
    testsupport::TempDir dir;
    std::string file = dir.File("a.264");
    auto rec = fx::Plain(0x502, 2, 3);
    rec.channels[0].index = std::vector<IndexEntry>{};
    ASSERT_TRUE(fixture::Write(file, rec));
    auto before = fx::ReadAll(file);
    {
        auto r = fx::Open(file, 2);
        ASSERT_TRUE(r);
        fx::ReadHeads(*r);
        r->SeekToSecond(1);
        r->RepairIndex();  // a reader opened for reading cannot write
    }
    EXPECT_EQ(fx::ReadAll(file), before);
}

// Passing 1 as the third argument opens the file for repair. That fails while any reader has it
// open, and while the repair is open no reader gets in. Two readers together are fine.
TEST(Access, ReadersShareARepairExcludesThem)
{
    testsupport::TempDir dir;
    std::string file = dir.File("a.264");
    ASSERT_TRUE(fixture::Write(file, fx::Plain(0x600, 2, 2)));
    auto a = fx::Open(file, 1);
    auto b = fx::Open(file, 2);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_FALSE(fx::Open(file, 0, 1));
    // Both readers have to go: a single one left open would still block the repair.
    a.reset();
    b.reset();
    auto w = fx::Open(file, 0, 1);
    ASSERT_TRUE(w);
    EXPECT_FALSE(fx::Open(file, 1));
}
