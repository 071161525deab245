// Versions 4.00, 4.01 and 4.02: header, index rules, first-picture probes, reading and seeking.
#include "OldFixture.h"

#include <cstring>

using namespace oldfx;

namespace {
struct V4Case {
    uint32_t version;
    const char* cls;
    size_t head;
};
const V4Case kV4[] = {{0x400, "V400", 20}, {0x401, "V401", 22}, {0x402, "V402", 24}};

IndexEntry Zero() { return IndexEntry{0, 0}; }
} // namespace

class V4Each : public ::testing::TestWithParam<V4Case> {
protected:
    RecordingDir dir;
};

TEST_P(V4Each, OpensWithHeaderValuesAndHandsOutEveryRecord)
{
    const V4Case c = GetParam();
    Recording rec = Old(c.version, Footage(6));
    rec.records.insert(rec.records.begin() + 3, Gps(1000100));
    rec.headerValue32 = 0xCAFE;
    std::string cls;
    ReaderPtr r = OpenReader(dir.Write("a.264", rec), 0, &cls);
    ASSERT_TRUE(r);
    EXPECT_EQ(cls, c.cls);
    // Six key pictures one second apart: (5000 + 1000) / 1000.
    EXPECT_EQ(r->GetDuration(), 6);
    EXPECT_EQ(r->index.Count(), 6);
    EXPECT_EQ(r->GetFrameRate(), 5);
    EXPECT_EQ(r->GetFrameInterval(), 200);
    EXPECT_EQ(r->GetWidth(), 320);
    EXPECT_EQ(r->GetHeight(), 240);
    EXPECT_EQ(r->GetAudioFormat(), 2);
    EXPECT_TRUE(r->HasAudio());
    EXPECT_EQ(r->GetChannelCount(), 1);
    EXPECT_EQ(r->GetVehicleName(), "");
    EXPECT_EQ(r->GetCurrentSecond(), 0);
    EXPECT_EQ(r->startTime, 1000000u);

    FileInfo info;
    r->GetFileInfo(&info);
    EXPECT_STREQ(std::string(info.name, 7).c_str(), "TEST-01");
    EXPECT_EQ(info.duration, 6u);
    EXPECT_EQ(info.headerValue32, 0xCAFEu);
    EXPECT_EQ(info.frameRate, 5);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.channelCount, 0u);

    const uint32_t recordsAt = 100 + 6 * 8;
    EXPECT_EQ(r->GetOffset(), recordsAt);
    std::vector<Frame> frames = ReadAll(*r);
    // The closing audio record ends at the end of the file and is not delivered.
    ASSERT_EQ(frames.size(), rec.records.size() - 1);
    std::vector<uint32_t> heads = HeadPositions(rec.records, recordsAt, c.head);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].type, uint8_t(rec.records[i].kind << 4 | 1)) << i;
        EXPECT_EQ(frames[i].time, rec.records[i].time) << i;
        EXPECT_EQ(frames[i].offset, heads[i]) << i;
        // Only 4.02 turns GPS payloads into GPS records.
        size_t expected = rec.records[i].kind == kKindGps && c.version == 0x402 ? 40 : rec.records[i].payload.size();
        EXPECT_EQ(frames[i].held, expected) << i;
    }
    EXPECT_EQ(r->GetCurrentSecond(), 5);
    EXPECT_TRUE(r->IsEndOfFile());
}

TEST_P(V4Each, SeekLandsOnTheFirstPictureAtOrAfterTheEntry)
{
    const V4Case c = GetParam();
    std::vector<Record> recs = Footage(5);
    Recording rec = Old(c.version, recs);
    // Entry 2 points at the audio record in front of second 2's key picture (heads: V A V V V V ...).
    std::vector<uint32_t> heads = HeadPositions(recs, 100 + 5 * 8, c.head);
    std::vector<IndexEntry> index;
    for (int s = 0; s < 5; ++s)
        index.push_back(IndexEntry{uint32_t(1000000 + s * 1000), heads[size_t(s) * 6]});
    index[2].offset = heads[2 * 6 - 1];   // the last picture of second 1
    index[3].offset = heads[3 * 6 + 1];   // the audio record after second 3's key picture
    rec.channels[0].index = index;
    ReaderPtr r = OpenReader(dir.Write("b.264", rec));
    ASSERT_TRUE(r);

    r->SeekToSecond(2);
    EXPECT_EQ(r->GetOffset(), heads[2 * 6 - 1]);
    EXPECT_EQ(r->GetCurrentSecond(), 1);
    r->SeekToSecond(3);
    // The audio record is passed over; the next picture is second 3's second picture.
    EXPECT_EQ(r->GetOffset(), heads[3 * 6 + 2]);
    EXPECT_EQ(r->currentTime, 1003200u);
    CxMemUnit* u = nullptr;
    ASSERT_TRUE(r->ReadFrame(&u));
    EXPECT_EQ(uint64_t(u->Head()->timestamp), 1003200u);
    delete u;
    EXPECT_EQ(r->index.position, 3);

    // Key-frame steps from there.
    ASSERT_TRUE(r->StepFrame(1, &u, 0));
    EXPECT_EQ(uint64_t(u->Head()->timestamp), 1004000u);
    delete u;
    EXPECT_FALSE(r->StepFrame(1, &u, 0));
    EXPECT_EQ(u, nullptr);
    ASSERT_TRUE(r->StepFrame(-1, &u, 0));
    delete u;
    EXPECT_EQ(r->index.position, 3);

    // Past the last entry: the end of the file.
    r->SeekToSecond(9);
    EXPECT_TRUE(r->IsEndOfFile());
}

TEST_P(V4Each, WrongVersionWordOrShortHeaderIsRefused)
{
    const V4Case c = GetParam();
    Recording rec = Old(c.version, Footage(2));
    std::vector<uint8_t> bytes = fixture::Build(rec);
    bytes[4] = 0x03;   // 0x403
    EXPECT_FALSE(OpenReader(dir.WriteBytes("x.264", bytes)));
    bytes.resize(99);
    EXPECT_FALSE(OpenReader(dir.WriteBytes("y.264", bytes)));
}

INSTANTIATE_TEST_SUITE_P(Versions, V4Each, ::testing::ValuesIn(kV4),
                         [](const auto& info) { return std::string(info.param.cls); });

class V4 : public ::testing::Test {
protected:
    RecordingDir dir;
};

TEST_F(V4, NoIndexEntriesMeanDurationOneAndRecordsAtOneHundred)
{
    Recording rec = Old(0x400, Footage(3));
    rec.channels[0].index = std::vector<IndexEntry>{};
    ReaderPtr r = OpenReader(dir.Write("c0.264", rec));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->index.HasEntries());
    EXPECT_EQ(r->GetDuration(), 1);
    EXPECT_EQ(r->GetOffset(), 100u);
    // With no index the seek estimates from where the records begin and finds the next picture.
    r->SeekToSecond(0);
    EXPECT_EQ(r->GetOffset(), 100u);
    CxMemUnit* u = nullptr;
    EXPECT_FALSE(r->StepFrame(1, &u, 0));
}

TEST_F(V4, ZeroEntriesArePassedOverUntilTheFifthEndsTheIndex)
{
    for (uint32_t version : {0x400u, 0x401u}) {
        for (int zeros : {4, 5}) {
            std::vector<Record> recs = Footage(8);
            std::vector<IndexEntry> index;
            size_t headSize = version == 0x400 ? 20 : 22;
            const uint32_t total = 8 + uint32_t(zeros);
            std::vector<uint32_t> heads = HeadPositions(recs, 100 + total * 8, headSize);
            for (int s = 0; s < 8; ++s) {
                index.push_back(IndexEntry{uint32_t(1000000 + s * 1000), heads[size_t(s) * 6]});
                if (s < zeros)
                    index.push_back(Zero());
            }
            Recording rec = Old(version, recs);
            rec.channels[0].index = index;
            ReaderPtr r = OpenReader(dir.Write("z.264", rec));
            ASSERT_TRUE(r) << version << " " << zeros;
            // Four zero entries are skipped; the fifth ends the index after entry 4's key picture.
            EXPECT_EQ(r->index.Count(), zeros == 4 ? 8 : 5) << version;
            EXPECT_EQ(r->GetDuration(), zeros == 4 ? 8 : 5) << version;
        }
    }
}

TEST_F(V4, AllOnesEntriesAreKeptIn400)
{
    std::vector<Record> recs = Footage(3);
    std::vector<uint32_t> heads = HeadPositions(recs, 100 + 3 * 8, 20);
    Recording rec = Old(0x400, recs);
    rec.channels[0].index = std::vector<IndexEntry>{{1000000, heads[0]}, {1001000, heads[6]}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    ReaderPtr r = OpenReader(dir.Write("f.264", rec));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->index.Count(), 3);
    EXPECT_EQ(r->GetDuration(), int((0xFFFFFFFFu - 1000000u + 1000u) / 1000u));
    CxMemUnit* u = nullptr;
    ASSERT_TRUE(r->StepFrame(1, &u, 0));
    delete u;
    // A step onto it moves past the end of the file; the read there fails.
    EXPECT_FALSE(r->StepFrame(1, &u, 0));
    EXPECT_EQ(u, nullptr);
    EXPECT_FALSE(r->ReadFrame(&u));
}

TEST_F(V4, IndexOf402EndsAtABigJumpAnOffsetBeyondTheFileOrAZeroEntry)
{
    std::vector<Record> recs = Footage(2);
    recs.insert(recs.begin() + 2, Audio(1000500, 2000001));
    const uint32_t recordsAt = 100 + 3 * 8;
    std::vector<uint32_t> heads = HeadPositions(recs, recordsAt, 24);
    struct Case {
        std::vector<IndexEntry> index;
        int kept;
    } cases[] = {
        {{{1000000, heads[0]}, {1001000, heads[0] + 2000001}, {1002000, heads[0] + 2000002}}, 1},
        {{{1000000, heads[0]}, {1001000, heads[0] + 2000000}, {1002000, 0x7FFFFFFF}}, 2},
        {{{1000000, heads[0]}, {0, 0}, {1002000, heads[0] + 10}}, 1},
        // The first entry is measured from offset 0.
        {{{1000000, 2000001}, {1001000, 2000002}, {1002000, 2000003}}, 0},
    };
    for (const Case& c : cases) {
        Recording rec = Old(0x402, recs);
        rec.channels[0].index = c.index;
        ReaderPtr r = OpenReader(dir.Write("j.264", rec));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->index.Count(), c.kept);
        EXPECT_EQ(r->GetDuration(), c.kept == 2 ? 2 : 1);
    }
}

TEST_F(V4, StrayBytesBeforeTheFirstHeadOf402AreSkipped)
{
    std::vector<Record> recs = Footage(3);
    recs[0].strayBefore = {1, 2, 3, 4, 5};
    Recording rec = Old(0x402, recs);
    ReaderPtr r = OpenReader(dir.Write("s.264", rec));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->startTime, 1000000u);
    // Reading starts where the records begin, on the stray bytes, and fails there.
    EXPECT_EQ(r->GetOffset(), 100u + 3 * 8);
    CxMemUnit* u = nullptr;
    EXPECT_FALSE(r->ReadFrame(&u));
}

TEST_F(V4, FirstPictureRulesDiffer)
{
    // Nothing but audio up front: 4.00 takes the first head's time whatever it is; 4.01 and
    // 4.02 need a key picture among the first 101 heads.
    for (int lead : {100, 101}) {
        std::vector<Record> recs;
        for (int i = 0; i < lead; ++i)
            recs.push_back(Audio(500000 + uint64_t(i)));
        for (Record& v : Footage(2))
            recs.push_back(v);
        for (uint32_t version : {0x400u, 0x401u, 0x402u}) {
            Recording rec = Old(version, recs);
            ReaderPtr r = OpenReader(dir.Write("p.264", rec));
            bool opens = version == 0x400 || lead == 100;
            ASSERT_EQ(bool(r), opens) << version << " " << lead;
            if (r) {
                EXPECT_EQ(r->startTime, version == 0x400 ? 500000u : 1000000u);
            }
        }
    }
    // Stray bytes between heads are retried without being counted (4.02).
    std::vector<Record> recs;
    for (int i = 0; i < 100; ++i) {
        recs.push_back(Audio(500000 + uint64_t(i)));
        recs.back().strayBefore = {9, 9, 9};
    }
    for (Record& v : Footage(2))
        recs.push_back(v);
    EXPECT_TRUE(OpenReader(dir.Write("q.264", Old(0x402, recs))));
}

TEST_F(V4, AHeaderPromisingMoreEntriesThanTheFileHoldsFails)
{
    for (uint32_t version : {0x400u, 0x401u, 0x402u}) {
        for (uint32_t count : {1000000u, 0xFFFFFFFFu}) {
            Recording rec = Old(version, Footage(2));
            rec.indexCount = count;
            EXPECT_FALSE(OpenReader(dir.Write("n.264", rec))) << version << " " << count;
        }
    }
}

TEST_F(V4, RepairChangesNothing)
{
    for (uint32_t version : {0x400u, 0x401u, 0x402u}) {
        Recording rec = Old(version, Footage(3));
        rec.channels[0].index = std::vector<IndexEntry>{};
        std::string p = dir.Write("r.264", rec);
        std::vector<uint8_t> before = ReadFile(p);
        ReaderPtr r = OpenReader(p, 1);
        ASSERT_TRUE(r);
        CxMemUnit* u = nullptr;
        ASSERT_TRUE(r->ReadFrame(&u));
        delete u;
        uint32_t at = r->GetOffset();
        repairStopFlag = 0;
        r->RepairIndex();
        // 4.00 and 4.01 rewind to offset 100; 4.02 stays.
        EXPECT_EQ(r->GetOffset(), version == 0x402 ? at : 100u);
        r.reset();
        EXPECT_EQ(ReadFile(p), before);
    }
}
