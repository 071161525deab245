// Versions 1.20 and 3.00: trailers, side files, the duration scan and the 1.20 resynchronising seek.
#include "OldFixture.h"

#include "Trailer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace oldfx;

namespace {
// Checks where the 1.20 and 3.00 readers get their duration and index from, and where a seek
// lands. Recordings are put together from record lists, written to a temporary directory and
// opened; each test then varies the sources that compete: header, trailer, side file and a scan of
// the pictures near the end. The sources carry different durations, so the number reported shows
// which one won. Records begin at byte 100, and index times are absolute timestamps here, not
// distances from the first picture.
constexpr uint64_t kT0 = 1000000;

// Stamps run in steps of 1 ms from a second before kT0, so up to 1000 records stay ahead of the
// first picture. They serve to push that picture back by a chosen number of records.
std::vector<Record> LeadingAudio(int n)
{
    std::vector<Record> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Audio(kT0 - 1000 + uint64_t(i)));
    return out;
}

std::vector<Record> Concat(std::vector<Record> a, const std::vector<Record>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keeps the times in the order given, even when they go backwards; one case below relies on that.
std::vector<Record> PicturesAt(std::initializer_list<uint64_t> times)
{
    std::vector<Record> out;
    for (uint64_t t : times) {
        out.push_back(Video(t, true));
        out.push_back(Audio(t));
    }
    return out;
}

// Goes into a recording's tail as raw bytes, which allows a trailer whose offset and size do not
// match any index.
std::vector<uint8_t> TrailerBytes(uint32_t duration, uint32_t offset, uint32_t size)
{
    uint8_t b[kTrailerSize];
    EncodeTrailer(Trailer{duration, offset, size}, b);
    return std::vector<uint8_t>(b, b + sizeof b);
}
} // namespace

class V1V3 : public ::testing::Test {
protected:
    RecordingDir dir;
};

TEST_F(V1V3, V120HandsOutKindInTheHighNibbleAndScansTheDuration)
{
    for (uint32_t version : {0x101u, 0x102u}) {
        Recording rec = Old(version, Footage(11));
        rec.records.insert(rec.records.begin() + 2, Gps(kT0 + 10));
        rec.headerIndex = true;
        // Must not show up in the result: the scan's 10 replaces it.
        rec.headerDuration = 1234;
        std::string cls;
        ReaderPtr r = OpenReader(dir.Write("a.264", rec), 0, &cls);
        ASSERT_TRUE(r) << version;
        EXPECT_EQ(cls, "V120");
        // The two last pictures are passed over; the third from the end is 10.4 s after the first.
        EXPECT_EQ(r->GetDuration(), 10);
        EXPECT_EQ(r->index.Count(), 11);
        EXPECT_EQ(r->GetFrameRate(), 5);
        EXPECT_EQ(r->GetWidth(), 320);
        EXPECT_EQ(r->GetHeight(), 240);
        EXPECT_EQ(r->GetAudioFormat(), 2);
        EXPECT_TRUE(r->HasAudio());
        EXPECT_EQ(r->startTime, kT0);
        FileInfo info;
        r->GetFileInfo(&info);
        EXPECT_EQ(info.duration, 10u);
        EXPECT_EQ(info.width, 320);
        EXPECT_EQ(r->GetOffset(), 100u);

        std::vector<Frame> frames = ReadAll(*r);
        ASSERT_EQ(frames.size(), rec.records.size());   // the index follows the last record
        for (size_t i = 0; i < frames.size(); ++i) {
            // In these versions the low nibble stays 0; the 3.00 reader puts a 1 there, as in
            // 0x11.
            EXPECT_EQ(frames[i].type, uint8_t(rec.records[i].kind << 4)) << i;
            EXPECT_EQ(frames[i].held, rec.records[i].payload.size()) << i;   // GPS passed on unchanged
        }
        EXPECT_EQ(r->GetCurrentSecond(), 10);
    }
}

TEST_F(V1V3, V101WithoutAPictureInTheFirstHundredKeepsTheHeaderDuration)
{
    // With 100 audio records in front, the first picture is record 101, the scan has no start and
    // the header's 0 stays. With 99 it is record 100 and the scan gives 10.
    for (int lead : {100, 99}) {
        Recording rec = Old(0x101, Concat(LeadingAudio(lead), Footage(11)));
        rec.headerDuration = 0;
        ReaderPtr r = OpenReader(dir.Write("d.264", rec));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetDuration(), lead == 100 ? 0 : 10);
        if (lead == 100) {
            r->SeekToSecond(3);   // duration 0: nothing moves
            EXPECT_EQ(r->GetOffset(), 100u);
        }
    }
}

TEST_F(V1V3, V102TrailerGivesDurationAndIndexUnlessTheScanFindsOne)
{
    // With 100 audio records in front the scan finds no first picture and the trailer's 77 counts;
    // with none the scan's 10 wins over it. The header's 5 is used in neither case, and the index
    // comes from the trailer in both.
    for (int lead : {100, 0}) {
        Recording rec = Old(0x102, Concat(LeadingAudio(lead), Footage(11)));
        rec.headerDuration = 5;
        rec.trailer = true;
        rec.trailerDuration = 77;
        ReaderPtr r = OpenReader(dir.Write("t.264", rec));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetDuration(), lead ? 77 : 10);
        std::vector<uint32_t> heads = HeadPositions(rec.records, 100, 20);
        std::vector<IndexEntry> index = r->index.Entries();
        ASSERT_EQ(index.size(), 11u);
        for (size_t s = 0; s < index.size(); ++s) {
            EXPECT_EQ(index[s].time, kT0 + s * 1000);
            // Each second of footage is six records with the key picture first, so second s starts
            // at record lead + 6 * s.
            EXPECT_EQ(index[s].offset, heads[size_t(lead) + s * 6]);
        }
    }
    // 0x101 does not read trailers.
    Recording rec = Old(0x101, Concat(LeadingAudio(100), Footage(11)));
    rec.headerDuration = 5;
    rec.trailer = true;
    rec.trailerDuration = 77;
    ReaderPtr r = OpenReader(dir.Write("u.264", rec));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetDuration(), 5);
    EXPECT_FALSE(r->index.HasEntries());
}

TEST_F(V1V3, ACandidateFourThousandSecondsOrMoreAfterTheFirstIsNotTaken)
{
    struct Case {
        uint32_t version;
        std::vector<Record> records;
        int duration;
    } cases[] = {
        // 1.20: two passed over, 4000 s fails, the next is passed over, 1 s is taken.
        {0x101, PicturesAt({kT0, kT0 + 1000, kT0 + 2000, kT0 + 4000000, kT0 + 4001000, kT0 + 4002000}), 1},
        {0x101, PicturesAt({kT0, kT0 + 1000, kT0 + 2000, kT0 + 3999999, kT0 + 4001000, kT0 + 4002000}), 3999},
        // A candidate not after the first fails too.
        {0x101, PicturesAt({kT0, kT0 + 1000, kT0 + 2000, kT0, kT0 + 4001000, kT0 + 4002000}), 1},
        // 3.00 tests every candidate from the end.
        {0x300, PicturesAt({kT0, kT0 + 1000, kT0 + 3999000, kT0 + 4000000}), 3999},
        {0x300, PicturesAt({kT0, kT0 + 4000000}), 0},
        {0x300, PicturesAt({kT0, kT0 + 3600000}), 3600},
    };
    // The limit is strict to the millisecond: 3999999 ms is taken and cut to 3999 s, 4000000 ms is
    // not. When the only later picture fails, as in the 3.00 case with two pictures, the duration
    // is 0.
    for (const Case& c : cases) {
        Recording rec = Old(c.version, c.records);
        rec.headerDuration = 0;
        ReaderPtr r = OpenReader(dir.Write("c.264", rec));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetDuration(), c.duration) << c.version << " " << c.records.size();
    }
}

TEST_F(V1V3, TheScanLooksOnlyAtTheLastFiveMebibytes)
{
    std::vector<Record> recs = PicturesAt({kT0, kT0 + 1000, kT0 + 2000, kT0 + 3000});
    // The last picture's head starts 124 + L bytes before the end: just out of reach...
    recs.push_back(Audio(kT0 + 4000, 5242756));
    // 124 + 5242756 = 5242880, which is 5 * 1024 * 1024: a head exactly that far from the end is
    // no longer seen. With one byte less it is 5242879 bytes away and counts.
    for (uint32_t version : {0x101u, 0x300u}) {
        Recording rec = Old(version, recs);
        rec.headerDuration = 0;
        ReaderPtr r = OpenReader(dir.Write("f.264", rec));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetDuration(), 0);
    }
    // ...and one byte less brings it to the farthest position the scan looks at.
    recs.back().payload.resize(5242755);
    Recording rec = Old(0x300, recs);
    rec.headerDuration = 0;
    // Only 3.00 is tried here, since it accepts the very last picture; 1.20 passes over the last
    // two and would find no other within reach.
    ReaderPtr r = OpenReader(dir.Write("g.264", rec));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetDuration(), 3);
}

TEST_F(V1V3, V300TrailerWithoutIndexTakesTheIndexFromTheSideFile)
{
    Recording rec = Old(0x300, Footage(6));
    rec.sideFile = true;
    // Duration 42 with index offset and size 0: the duration is taken from the trailer and only
    // the index from the side file. The footage is six seconds long, so 42 can have no other
    // source.
    rec.tail = TrailerBytes(42, 0, 0);
    ReaderPtr r = OpenReader(dir.Write("s.264", rec));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetDuration(), 42);
    ASSERT_EQ(r->index.Count(), 6);
    r->SeekToSecond(4);
    CxMemUnit* u = nullptr;
    ASSERT_TRUE(r->ReadFrame(&u));
    EXPECT_EQ(uint64_t(u->Head()->timestamp), kT0 + 4000);
    EXPECT_EQ(u->Head()->type, 0x11);
    EXPECT_EQ(u->Head()->keyFrame, 1);
    delete u;
    EXPECT_EQ(r->GetCurrentSecond(), 4);
}

TEST_F(V1V3, V300TrailerWithIndexIgnoresTheSideFile)
{
    Recording rec = Old(0x300, Footage(6));
    rec.trailer = true;
    rec.trailerDuration = 5;
    std::string p = dir.Write("w.264", rec);
    // Eighty bytes would make ten false entries. The count of 6 and the last entry's time below
    // show that none of them was used.
    dir.WriteBytes("w.264.idx", std::vector<uint8_t>(80, 0x11));
    ReaderPtr r = OpenReader(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetDuration(), 5);
    ASSERT_EQ(r->index.Count(), 6);
    EXPECT_EQ(r->index.Entries()[5].time, kT0 + 5000);
}

TEST_F(V1V3, V300SideFileGivesDurationAndAtMost12500Entries)
{
    std::vector<IndexEntry> side;
    for (uint32_t i = 0; i < 13000; ++i)
        side.push_back(IndexEntry{uint32_t(kT0) + i * 1000, 100});
    Recording rec = Old(0x300, Footage(3));
    rec.channels[0].index = side;
    rec.sideFile = true;
    ReaderPtr r = OpenReader(dir.Write("i.264", rec));
    ASSERT_TRUE(r);
    // The duration comes from the last of all 13000 entries, 12999 s after the first. Taken from
    // the 12500 entries kept, it would be 12499.
    EXPECT_EQ(r->GetDuration(), 12999);
    EXPECT_EQ(r->index.Count(), 12500);
}

TEST_F(V1V3, V300WithoutTrailerOrSideFileScansTheRecords)
{
    std::vector<Record> recs = PicturesAt({kT0});
    // Audio stamped before kT0 stands between the pictures; the duration is still measured from
    // picture to picture.
    for (Record& a : LeadingAudio(50))
        recs.push_back(a);
    for (Record& v : PicturesAt({kT0 + 1800000, kT0 + 3600000}))
        recs.push_back(v);
    Recording rec = Old(0x300, recs);
    ReaderPtr r = OpenReader(dir.Write("n.264", rec));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetDuration(), 3600);
    // The scan yields a duration only and builds no index, so seeks in such a file have to
    // estimate.
    EXPECT_FALSE(r->index.HasEntries());
}

TEST_F(V1V3, V120SeekFindsAHeadThreeBytesFurtherOn)
{
    std::vector<Record> recs = Footage(6);
    std::vector<uint32_t> heads = HeadPositions(recs, 100, 20);
    std::vector<IndexEntry> index;
    for (int s = 0; s < 6; ++s)
        index.push_back(IndexEntry{uint32_t(kT0) + uint32_t(s) * 1000, heads[size_t(s) * 6]});
    // Second 3 points 3 bytes before the picture that follows its audio record.
    index[3].offset = heads[3 * 6 + 2] - 3;
    // Second 4 points into stray bytes in front of a picture.
    recs[4 * 6 + 2].strayBefore.assign(300, 0x88);
    for (size_t i = 0; i < 300; i += 7)
        recs[4 * 6 + 2].strayBefore[i] = 0x77;
    // The 300 stray bytes move every later head, so the positions are worked out again and entries
    // 4 and 5 set anew. Entries 0 to 3 lie before them and stay valid.
    heads = HeadPositions(recs, 100, 20);
    // Halfway into the stray bytes: the seek has to search 150 bytes forward to reach the head.
    index[4].offset = heads[4 * 6 + 2] - 150;
    index[5].offset = heads[5 * 6];
    Recording rec = Old(0x102, recs);
    rec.channels[0].index = index;
    rec.headerIndex = true;
    ReaderPtr r = OpenReader(dir.Write("k.264", rec));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->index.Count(), 6);
    r->SeekToSecond(3);
    EXPECT_EQ(r->GetOffset(), heads[3 * 6 + 2]);
    // The time is that of the head found, 3200 ms after the start, not the 3000 ms stored in the
    // index entry.
    EXPECT_EQ(r->currentTime, kT0 + 3200);
    r->SeekToSecond(4);
    EXPECT_EQ(r->GetOffset(), heads[4 * 6 + 2]);
    EXPECT_EQ(r->currentTime, kT0 + 4200);
    CxMemUnit* u = nullptr;
    ASSERT_TRUE(r->ReadFrame(&u));
    EXPECT_EQ(u->Head()->type, 0x10);
    delete u;
}

TEST_F(V1V3, WithoutAnIndexTheSeekEstimatesFromWhereTheRecordsBegin)
{
    for (uint32_t version : {0x101u, 0x300u}) {
        std::vector<Record> recs = Footage(10);
        Recording rec = Old(version, recs);
        std::string p = dir.Write("e.264", rec);
        ReaderPtr r = OpenReader(p);
        ASSERT_TRUE(r);
        ASSERT_FALSE(r->index.HasEntries());
        const int duration = r->GetDuration();
        // Guards the division below.
        ASSERT_GT(duration, 0);
        std::vector<uint32_t> heads = HeadPositions(recs, 100, 20);
        for (int k : {0, 3, 7}) {
            r->SeekToSecond(k);
            // Whole bytes per second, divided first and then multiplied, counted from byte 100 so
            // that second 0 gives the first record and not the header.
            const uint64_t estimate = 100 + ((r->fileSize - 100) / uint64_t(duration)) * uint64_t(k);
            // A picture's head at or after the estimate, never the header.
            const uint32_t at = r->GetOffset();
            EXPECT_GE(at, estimate);
            // If the offset is not a head, find returns the end and i equals the number of heads,
            // which the next check rejects.
            size_t i = size_t(std::find(heads.begin(), heads.end(), at) - heads.begin());
            ASSERT_LT(i, recs.size()) << version << " " << k;
            EXPECT_EQ(recs[i].kind, kKindVideo);
            // The seek alone already sets the time, before a record is read.
            EXPECT_EQ(r->currentTime, recs[i].time);
            CxMemUnit* u = nullptr;
            ASSERT_TRUE(r->ReadFrame(&u));
            delete u;
        }
    }
}

TEST_F(V1V3, AReadOnlyFileStillOpens)
{
    Recording rec = Old(0x300, Footage(3));
    std::string p = dir.Write("ro.264", rec);
    namespace fs = std::filesystem;
    // Replaces all permission bits, which takes the write permission from the owner too; playing
    // needs only to read.
    fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    ReaderPtr r = OpenReader(p);
    ASSERT_TRUE(r);
    // One record fewer than written comes out here, where no index follows the last one; the 1.20
    // test above, with an index behind the records, gets them all.
    EXPECT_EQ(ReadAll(*r).size(), rec.records.size() - 1);
}
