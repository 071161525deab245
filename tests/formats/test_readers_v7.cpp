// Versions 7.00 and 8.00 through the factory: one file per channel.
#include "FormatFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using fx::Audio;
using fx::Video;

namespace {
// Builds small 7.00 and 8.00 recordings in a temporary directory, changes a few fields or cuts the
// file, and checks what the reader then reports. The tests share one path: fx::Plain makes the
// description, it is written and opened, and the reader is read, sought or stepped. Positions are
// plain numbers: without an extra block the records start at 28896 in 0x700 and at 28897 in 0x800.
// Units handed out by StepFrame belong to the test, which deletes them.
constexpr uint64_t kT0 = 1000000;

uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
} // namespace

TEST(Layout, ExtraBlockMovesIndexAndRecords)
{
    testsupport::TempDir dir;
    struct Case {
        uint32_t version;
        uint8_t extra;
        size_t indexAt;
        uint32_t recordsAt;
        const char* name;
    };
    // The index region takes 28840 bytes in each case, so the records start at indexAt + 28840: 72
    // gives 28912, 57 gives 28897 and 61 gives 28901. Each extra byte moves both positions by one.
    for (const Case& c : {Case{0x700, 16, 72, 28912, "V700"}, Case{0x800, 0, 57, 28897, "V800"},
                          Case{0x800, 4, 61, 28901, "V800"}}) {
        auto rec = fx::Plain(c.version, 1, 3);
        rec.extraSize = c.extra;
        std::string file = dir.File("a.264");
        std::string cls;
        auto r = fx::WriteAndOpen(file, rec, 0, &cls);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(cls, c.name);
        EXPECT_EQ(r->GetOffset(), c.recordsAt);
        auto bytes = fx::ReadAll(file);
        EXPECT_EQ(U32At(bytes, c.indexAt + 4), c.recordsAt);  // the first entry's offset
        ASSERT_EQ(r->index.Count(), 3);
        EXPECT_EQ(r->index.OffsetAt(0), c.recordsAt);
        EXPECT_EQ(r->startTime, kT0);
        EXPECT_EQ(r->GetCurrentSecond(), 0);
        EXPECT_EQ(r->GetDuration(), 2);  // the header's
    }
}

TEST(Header, CodecNameDurationAndChannelDescription)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x800, 1, 2);
    rec.videoCodec = 1;
    rec.headerDuration = 77;
    rec.headerValue32 = 0xABCDEF01;
    rec.audioFormat = 39;
    // Split in two because a hex escape takes in every hex digit that follows: B and C would
    // become part of it.
    rec.vehicle = "\xC4" "BC-123";
    rec.channels[0].frameRate = 0;
    rec.channels[0].audio = 0;
    rec.channels[0].width = 1920;
    rec.channels[0].height = 1080;
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetVideoCodec(), 1);
    EXPECT_EQ(r->GetDuration(), 77);
    EXPECT_EQ(r->GetAudioFormat(), 39);
    EXPECT_FALSE(r->HasAudio());
    EXPECT_EQ(r->GetFrameInterval(), 40);
    EXPECT_EQ(r->GetChannelCount(), 1);
    EXPECT_EQ(r->GetChannelNumber(0), 0);
    EXPECT_EQ(r->GetVehicleName(), "\xC4" "BC-123");
    FileInfo fi;
    r->GetFileInfo(&fi);
    EXPECT_EQ(fx::Val(fi.videoCodec), 1u);
    EXPECT_EQ(fx::Val(fi.largeAudioFrames), 1u);
    EXPECT_EQ(fx::Val(fi.channelCount), 0u);
    EXPECT_EQ(fx::Val(fi.duration), 77u);
    EXPECT_EQ(fx::Val(fi.headerValue32), 0xABCDEF01u);
    EXPECT_EQ(fx::Val(fi.width), 1920);
    EXPECT_EQ(fx::Val(fi.height), 1080);

    // The description still says codec 1, but the 0x700 reader reports 0. The first reader lives
    // until the assignment is done, so this recording gets its own file.
    rec.version = 0x700;
    r = fx::WriteAndOpen(dir.File("b.264"), rec);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetVideoCodec(), 0);
    r->GetFileInfo(&fi);
    EXPECT_EQ(fx::Val(fi.videoCodec), 0u);
}

TEST(IndexTable, StepOver2000000EndsIt)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x700, 1, 3);
    // The tail keeps the far offsets inside the file (28896 + 2000011 = 2028907), so the step
    // alone decides where the table ends.
    rec.tail.assign(2100000, 0);
    const uint32_t r0 = 28896;
    // count only picks the case: a step of exactly 2000000 keeps all three entries, one byte more
    // drops the second and everything after it.
    for (auto [second, count] : {std::pair<uint32_t, int>{2000000, 2}, {2000001, 1}}) {
        rec.channels[0].index = std::vector<IndexEntry>{{0, r0}, {1000, r0 + second}, {2000, r0 + second + 10}};
        auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->index.Count(), count == 2 ? 3 : 1);
    }
    // (0,0) ends the table; all ones lie beyond the file.
    rec.channels[0].index = std::vector<IndexEntry>{{0, r0}, {0, 0}, {2000, r0 + 30}};
    // The third entry is in range again but does not count: the table is cut at the terminator,
    // not filtered.
    EXPECT_EQ(fx::WriteAndOpen(dir.File("a.264"), rec)->index.Count(), 1);
    rec.channels[0].index = std::vector<IndexEntry>{{0, r0}, {0xFFFFFFFF, 0xFFFFFFFF}};
    EXPECT_EQ(fx::WriteAndOpen(dir.File("a.264"), rec)->index.Count(), 1);
}

TEST(FirstPicture, KeyFrameAmongTheFirst101Records)
{
    testsupport::TempDir dir;
    // With 100 pictures in front, the key picture is record 101 and the file opens; with 101 it is
    // record 102 and the file is refused.
    for (int before : {100, 101}) {
        auto rec = fx::Plain(0x800, 1, 0);
        for (int i = 0; i < before; ++i)
            rec.records.push_back(Video(1, false, kT0 + uint64_t(i)));
        rec.records.push_back(Video(1, true, kT0 + 1000));
        rec.records.push_back(Video(1, true, kT0 + 2000));
        auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
        EXPECT_EQ(bool(r), before == 100);
        if (r) {
            EXPECT_EQ(r->startTime, kT0 + 1000);
        }
    }
}

TEST(Records, ChannelLabelsTheUnits)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x700, 1, 2);
    rec.records.insert(rec.records.begin() + 2, fx::Gps(0, kT0 + 1));
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec, 2);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->channel, 2);
    auto heads = fx::ReadHeads(*r);
    ASSERT_EQ(heads.size(), 12u);
    // The high nibble is the kind, the low nibble the channel asked for, 2 here, although the
    // recording has a single channel.
    EXPECT_EQ(heads[0].type, 0x12);
    EXPECT_EQ(heads[0].keyFrame, 1);
    EXPECT_EQ(heads[1].type, 0x22);
    EXPECT_EQ(heads[2].type, 0x42);
    EXPECT_EQ(fx::Val(heads[2].length), 53u);
    EXPECT_EQ(r->GetCurrentSecond(), 1);

    r->SeekToFirstFrame();
    CxMemUnit* u = nullptr;
    ASSERT_TRUE(r->StepFrame(0, &u, 1));  // the shared stream passes video and audio over
    EXPECT_EQ(u->Head()->type, 0x42);
    EXPECT_EQ(u->Held(), 40u);
    delete u;
}

TEST(Seeking, EmptyIndexEstimatesFromTheRecords)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x700, 1, 10);
    rec.channels[0].index = std::vector<IndexEntry>{};
    rec.headerDuration = 10;
    auto r = fx::WriteAndOpen(dir.File("a.264"), rec);
    ASSERT_TRUE(r);
    ASSERT_FALSE(r->index.HasEntries());
    const uint32_t r0 = 28896;
    // The estimate may miss by a second either way, but must never land before the first record,
    // where the index region lies.
    for (int k : {0, 3, 7, 9}) {
        r->SeekToSecond(k);
        EXPECT_GE(r->GetOffset(), r0) << k;
        CxMemUnit* u = nullptr;
        ASSERT_TRUE(r->StepFrame(0, &u, 0)) << k;
        EXPECT_EQ(u->Head()->type, 0x10);
        int second = r->GetCurrentSecond();
        EXPECT_GE(second, k - 1) << k;
        EXPECT_LE(second, k + 1) << k;
        delete u;
    }
    // A header duration of 0 leaves seeking without effect.
    rec.headerDuration = 0;
    r = fx::WriteAndOpen(dir.File("b.264"), rec);
    ASSERT_TRUE(r);
    uint32_t before = r->GetOffset();
    r->SeekToSecond(3);
    EXPECT_EQ(r->GetOffset(), before);
}

TEST(Records, CutFileEndsReadingCleanly)
{
    testsupport::TempDir dir;
    auto rec = fx::Plain(0x800, 1, 3);
    std::string file = dir.File("a.264");
    ASSERT_TRUE(fixture::Write(file, rec));
    size_t size = fx::ReadAll(file).size();
    // The cuts fall before the index (30), three bytes into it (60), ten bytes into the first
    // record, and seven bytes short of the full size measured above. A refused file is fine; an
    // opened one must get through reading, seeking and stepping.
    for (size_t cut : {size_t(30), size_t(60), size_t(28897 + 10), size - 7}) {
        rec.truncateTo = cut;
        auto r = fx::WriteAndOpen(file, rec);
        if (!r)
            continue;
        fx::ReadHeads(*r);
        r->SeekToSecond(2);
        CxMemUnit* u = nullptr;
        r->StepFrame(1, &u, 0);
        delete u;
    }
}
