// Index repair of the oldest versions: 3.00 appends an index and a trailer; 1.20 and 4.x
// leave the file as it is. Damaged and cut files never crash, hang or change unasked.
#include "OldFixture.h"

#include "Trailer.h"

#include <cstdio>
#include <cstring>
#include <random>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace oldfx;

namespace {
constexpr uint64_t kT0 = 1000000;

void Repair(const std::string& path, int writable = 1)
{
    ReaderPtr r = OpenReader(path, writable);
    ASSERT_TRUE(r) << path;
    repairStopFlag = 0;
    r->RepairIndex();
}

IndexEntry EntryAt(const std::vector<uint8_t>& bytes, size_t at)
{
    IndexEntry e;
    std::memcpy(&e, bytes.data() + at, sizeof e);
    return e;
}

Trailer TrailerOf(const std::vector<uint8_t>& bytes)
{
    uint32_t w[5];
    std::memcpy(w, bytes.data() + bytes.size() - kTrailerSize, kTrailerSize);
    EXPECT_EQ(w[0], kTrailerMagic);
    EXPECT_EQ(w[1], kTrailerMagic2);
    return Trailer{w[2], w[3], w[4]};
}
} // namespace

class RepairOld : public ::testing::Test {
protected:
    RecordingDir dir;
};

TEST_F(RepairOld, V300WithTenKeyFramesGainsEightyBytesOfIndexAndATrailer)
{
    std::vector<Record> recs = Footage(10);
    std::string p = dir.Write("a.264", Old(0x300, recs));
    const std::vector<uint8_t> before = ReadFile(p);
    Repair(p);
    const std::vector<uint8_t> after = ReadFile(p);
    ASSERT_EQ(after.size(), before.size() + 80 + 20);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    std::vector<uint32_t> heads = HeadPositions(recs, 100, 20);
    for (uint32_t k = 0; k < 10; ++k) {
        IndexEntry e = EntryAt(after, before.size() + 8 * k);
        EXPECT_EQ(e.time, k + 1);
        EXPECT_EQ(e.offset, heads[k * 6]);
    }
    Trailer t = TrailerOf(after);
    EXPECT_EQ(t.duration, 9u);
    EXPECT_EQ(t.indexOffset, before.size());
    EXPECT_EQ(t.indexSize, 80u);

    // Reopened, the file has the duration and index the repair wrote.
    ReaderPtr r = OpenReader(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetDuration(), 9);
    ASSERT_EQ(r->index.Count(), 10);
    r->SeekToSecond(7);
    CxMemUnit* u = nullptr;
    ASSERT_TRUE(r->ReadFrame(&u));
    EXPECT_EQ(uint64_t(u->Head()->timestamp), kT0 + 7000);
    delete u;
    ASSERT_TRUE(r->StepFrame(1, &u, 0));
    EXPECT_EQ(uint64_t(u->Head()->timestamp), kT0 + 8000);
    delete u;

    // A second repair finds the trailer and leaves the file alone.
    r.reset();
    Repair(p);
    EXPECT_EQ(ReadFile(p), after);
}

TEST_F(RepairOld, StrayBytesAndABrokenHeadDoNotDerailTheScan)
{
    std::vector<Record> recs = Footage(10);
    recs[6 * 2].strayBefore = {1, 2, 3, 4, 5, 6, 7};          // before second 2's key picture
    recs[6 * 4 + 3].strayBefore.assign(100, 0xFF);           // inside second 4
    recs[6 * 5 + 2].badMagic = true;                         // a picture whose head is damaged
    recs[6 * 6 + 1].lengthField = 24 + 4 * 60 + 10;          // an audio length that lands inside key 7's head
    std::string p = dir.Write("s.264", Old(0x300, recs));
    const size_t size = ReadFile(p).size();
    Repair(p);
    const std::vector<uint8_t> after = ReadFile(p);
    std::vector<uint32_t> heads = HeadPositions(recs, 100, 20);
    // The lying length lands inside second 7's key picture; the search resumes at the next head.
    const std::vector<uint32_t> keys = {0, 1, 2, 3, 4, 5, 6, 8, 9};
    ASSERT_EQ(after.size(), size + 8 * keys.size() + 20);
    for (size_t k = 0; k < keys.size(); ++k) {
        IndexEntry e = EntryAt(after, size + 8 * k);
        EXPECT_EQ(e.time, k + 1);
        EXPECT_EQ(e.offset, heads[keys[k] * 6]) << k;
    }
    EXPECT_EQ(TrailerOf(after).duration, 8u);
}

TEST_F(RepairOld, NothingIsWrittenWithoutKeyFramesWithTheStopFlagOrWithoutWriteAccess)
{
    std::vector<Record> audioOnly;
    for (int i = 0; i < 20; ++i)
        audioOnly.push_back(Audio(kT0 + uint64_t(i) * 40));
    std::string noKeys = dir.Write("n.264", Old(0x300, audioOnly));
    std::string stopped = dir.Write("f.264", Old(0x300, Footage(5)));
    std::string shared = dir.Write("w.264", Old(0x300, Footage(5)));
    const std::vector<uint8_t> a = ReadFile(noKeys), b = ReadFile(stopped), c = ReadFile(shared);

    Repair(noKeys);
    {
        ReaderPtr r = OpenReader(stopped, 1);
        ASSERT_TRUE(r);
        repairStopFlag = 1;
        r->RepairIndex();
        repairStopFlag = 0;
    }
    // A reader opened for playing holds a shared lock only; it never writes.
    Repair(shared, 0);

    EXPECT_EQ(ReadFile(noKeys), a);
    EXPECT_EQ(ReadFile(stopped), b);
    EXPECT_EQ(ReadFile(shared), c);
}

TEST_F(RepairOld, AFileWithASideFileIsLeftAloneAndGetsItsDuration)
{
    Recording rec = Old(0x300, Footage(5));
    rec.sideFile = true;
    std::string p = dir.Write("i.264", rec);
    const std::vector<uint8_t> before = ReadFile(p);
    ReaderPtr r = OpenReader(p, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetDuration(), 4);
    repairStopFlag = 0;
    r->RepairIndex();
    EXPECT_EQ(r->GetDuration(), 5);   // counted inclusive of the last second
    r.reset();
    EXPECT_EQ(ReadFile(p), before);
}

TEST_F(RepairOld, OtherOldVersionsAreNotChanged)
{
    for (uint32_t version : {0x101u, 0x102u, 0x400u, 0x401u, 0x402u}) {
        Recording rec = Old(version, Footage(4));
        rec.channels[0].index = std::vector<IndexEntry>{};
        std::string p = dir.Write("o.264", rec);
        const std::vector<uint8_t> before = ReadFile(p);
        Repair(p);
        EXPECT_EQ(ReadFile(p), before) << version;
    }
}

#ifndef _WIN32
// Another user meets the read-only file: POSIX only.
TEST_F(RepairOld, AReadOnlyFileOpensForRepairAndIsNotChanged)
{
    std::string p = dir.Write("r.264", Old(0x300, Footage(5)));
    const std::vector<uint8_t> before = ReadFile(p);
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
    // Root may write any file: drop to an ordinary user in a child to meet a real refusal.
    ASSERT_EQ(chmod(p.substr(0, p.rfind('/')).c_str(), 0755), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        if (access(p.c_str(), W_OK) == 0)
            _exit(4);
        CxFileReader* r = CreateFileReader(1, p, 0);
        if (!r)
            _exit(1);
        repairStopFlag = 0;
        r->RepairIndex();
        bool fine = !r->file.IsWritable() && r->GetDuration() == 4;
        delete r;
        _exit(fine ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(p), before);
}
#endif

TEST_F(RepairOld, ARepairWaitsForNoOneAndNeverWritesAFileBeingPlayed)
{
    std::string p = dir.Write("l.264", Old(0x300, Footage(5)));
    ReaderPtr player = OpenReader(p, 0);
    ASSERT_TRUE(player);
    // A second player shares the file; a repair does not get it.
    EXPECT_TRUE(OpenReader(p, 0));
    EXPECT_FALSE(OpenReader(p, 1));
}

// Damaged files of every old version: cut anywhere, bytes overwritten, trailers and indexes
// pointing anywhere, garbage side files. Opening, reading, seeking, stepping and repairing a copy must end.
TEST_F(RepairOld, DamagedFilesNeverCrashOrHang)
{
    std::mt19937 rng(7);
    std::vector<std::pair<std::string, Recording>> files;
    for (uint32_t version : {0x101u, 0x102u, 0x300u, 0x400u, 0x401u, 0x402u}) {
        Recording rec = Old(version, Footage(4));
        rec.records.insert(rec.records.begin() + 5, Gps(kT0 + 100));
        rec.trailer = version == 0x102 || version == 0x300;
        rec.headerIndex = version == 0x101;
        files.emplace_back("plain", rec);
        Recording side = rec;
        side.trailer = false;
        side.sideFile = version == 0x300;
        files.emplace_back("side", side);
    }
    auto trailerCase = [&](const char* name, uint32_t off, uint32_t size, uint32_t version) {
        Recording rec = Old(version, Footage(3));
        uint8_t b[kTrailerSize];
        EncodeTrailer(Trailer{7, off, size}, b);
        rec.tail.assign(b, b + sizeof b);
        files.emplace_back(name, rec);
    };
    for (uint32_t version : {0x102u, 0x300u}) {
        trailerCase("outside", 0x7FFFFFF0u, 800, version);
        trailerCase("huge", 100, 0xFFFFFFFFu, version);
        trailerCase("end", 0xFFFFFFFFu, 0xFFFFFFFFu, version);
    }
    {
        Recording rec = Old(0x101, Footage(3));
        rec.headerIndex = true;
        rec.channels[0].index = std::vector<IndexEntry>{{1, 0xFFFFFFF0u}, {2, 3}, {3, 101}, {4, 0}};
        files.emplace_back("badindex", rec);
    }

    int opened = 0;
    for (auto& [name, rec] : files) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> whole = fixture::Build(rec);
        std::vector<uint8_t> side = fixture::BuildSideFile(rec);
        // Every cut near the header and the tail, and a spread of cuts in between.
        std::vector<size_t> cuts;
        for (size_t n = 0; n <= whole.size(); ++n)
            if (n < 125 || n + 45 > whole.size() || n % 71 == 0)
                cuts.push_back(n);
        for (size_t n : cuts) {
            std::vector<uint8_t> bytes(whole.begin(), whole.begin() + long(n));
            // Every third file also has a few bytes overwritten somewhere.
            if (n % 3 == 0 && !bytes.empty())
                for (int k = 0; k < 4; ++k)
                    bytes[rng() % bytes.size()] = uint8_t(rng());
            // A new name each time: rewriting one file in place makes the file system flush it.
            const std::string base = "d" + std::to_string(n) + name + ".264";
            std::string p = dir.WriteBytes(base, bytes);
            if (rec.sideFile) {
                // A garbage side file every other time: odd sizes, random entries.
                std::vector<uint8_t> idx = side;
                if (n % 2) {
                    idx.resize(rng() % 200);
                    for (auto& c : idx)
                        c = uint8_t(rng());
                }
                dir.WriteBytes(base + ".idx", idx);
            }
            ReaderPtr r = OpenReader(p, 1);
            if (!r)
                continue;
            ++opened;
            FileInfo info;
            r->GetFileInfo(&info);
            ReadAll(*r);
            for (int k : {0, 1, 2, 5, 1000}) {
                r->SeekToSecond(k);
                ReadAll(*r, 8);
            }
            CxMemUnit* u = nullptr;
            for (int d : {1, 1, -1, 0, 1}) {
                if (r->StepFrame(d, &u, 0))
                    delete u;
            }
            repairStopFlag = 0;
            r->RepairIndex();
            r.reset();
            // A repaired cut file opens again, or is refused; either way it is readable.
            ReaderPtr again = OpenReader(p, 0);
            if (again)
                ReadAll(*again, 8);
            again.reset();
            std::remove(p.c_str());
            std::remove((p + ".idx").c_str());
        }
    }
    EXPECT_GT(opened, 100);
}
