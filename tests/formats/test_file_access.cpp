// The buffered file access returns the file's bytes whatever the pattern of reads and moves.
#include "FileAccess.h"
#include "FormatFixtures.h"

#include <gtest/gtest.h>

#include <random>

// Runs 3000 random reads and moves against a copy of the file in memory, checking count, bytes and
// position after each read. The fixed seeds make a failure repeatable, and the printed round
// number locates it.
TEST(FileAccess, ReadsMatchTheFileAcrossWindowsAndJumps)
{
    testsupport::TempDir dir;
    std::string file = dir.File("bytes");
    std::vector<uint8_t> bytes = fx::Bytes(300000, 11);
    fx::WriteAll(file, bytes);
    FileAccess f;
    ASSERT_TRUE(f.Open(file, FileAccess::Access::Read, FileAccess::Lock::Shared));
    ASSERT_EQ(f.Size(), bytes.size());
    std::mt19937 rng(7);
    std::vector<uint8_t> got(70000);
    for (int i = 0; i < 3000; ++i) {
        // Mostly head-sized reads, some payload-sized; moves forward, backward and none.
        uint32_t n = rng() % 4 ? 1 + rng() % 30 : 1 + rng() % 70000;
        int64_t move = rng() % 3 == 0 ? int64_t(rng() % 40000) - 20000 : 0;
        uint64_t at = f.Position();
        if (move && int64_t(at) + move >= 0)
            at = f.Seek(move, FileAccess::Origin::Current);
        // A move may land beyond the end of the file. The position is then brought back inside,
        // because bytes.size() - at is unsigned and would wrap to a huge expected count.
        if (at > bytes.size())
            at = f.Seek(int64_t(rng() % bytes.size()), FileAccess::Origin::Begin);
        uint32_t r = f.Read(got.data(), n);
        uint32_t expect = uint32_t(std::min<uint64_t>(n, bytes.size() - at));
        ASSERT_EQ(r, expect) << i;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + r, bytes.begin() + int64_t(at))) << i;
        ASSERT_EQ(f.Position(), at + r);
    }
}
