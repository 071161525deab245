// The platform layer's files on the system the tests run on: locks with flock's meaning, reads
// and writes at offsets, renames that replace, identities for the folder walk, UTF-8 names.
#include "PlatformFile.h"
#include "Process.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using os::File;
using testsupport::TempDir;

// The ASSERT macros return from this helper alone, so after a failed write the calling test runs
// on with the failure already recorded.
void Write(const std::string& path, const std::string& text)
{
    std::FILE* f = os::OpenStream(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    ASSERT_EQ(std::fclose(f), 0);
}

// A file that cannot be opened gives a marker text, so a comparison tells it from an empty file,
// which gives an empty string.
std::string Read(const std::string& path)
{
    std::string text;
    std::FILE* f = os::OpenStream(path, "rb");
    if (!f)
        return "<missing>";
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

TEST(PlatformFile, LocksLetReadersShareAndKeepARepairAlone)
{
    TempDir dir("os");
    const std::string path = dir.File("rec.264");
    Write(path, "recording");
    using K = File::LockKind;
    struct Case {
        K held, wanted;
        bool granted;
    } const cases[] = {
        {K::Shared, K::Shared, true},
        {K::Shared, K::Exclusive, false},
        {K::Exclusive, K::Shared, false},
        {K::Exclusive, K::Exclusive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.held) * 2 + int(c.wanted));
        File first, second;
        ASSERT_TRUE(first.Open(path, File::Mode::ReadWrite));
        ASSERT_TRUE(first.TryLock(c.held));
        // Both handles live in one process, so a refusal shows that a lock belongs to the open
        // handle; locks kept per process would let the second handle through.
        ASSERT_TRUE(second.Open(path, File::Mode::Read));
        EXPECT_EQ(second.TryLock(c.wanted), c.granted);
        // Closing gives the lock back.
        first.Close();
        File third;
        ASSERT_TRUE(third.Open(path, File::Mode::Read));
        second.Close();
        // The exclusive lock is granted once neither earlier handle holds one, so after the shared
        // pair this shows both closes at work. It also shows that a handle opened for reading can
        // take it.
        EXPECT_TRUE(third.TryLock(K::Exclusive));
    }
}

TEST(PlatformFile, ReadsAndWritesAtOffsetsTruncatesAndSyncs)
{
    TempDir dir("os");
    const std::string path = dir.File("rec.264");
    Write(path, "0123456789");
    File f;
    ASSERT_TRUE(f.Open(path, File::Mode::ReadWrite));
    // Offsets 4 and 5 change from 45 to ab. The next write starts at 12, two bytes past the old
    // end at 10, so the size becomes 12 + 2 = 14.
    EXPECT_EQ(f.WriteAt("ab", 2, 4), 2);
    EXPECT_EQ(f.WriteAt("XY", 2, 12), 2);   // past the end: the gap reads as zeros
    uint64_t size = 0;
    ASSERT_TRUE(f.Size(&size));
    EXPECT_EQ(size, 14u);
    char buf[16] = {};
    // Sixteen bytes are asked for and fourteen exist: a read that meets the end returns the
    // shorter count.
    EXPECT_EQ(f.ReadAt(buf, sizeof buf, 0), 14);
    // Both strings get an explicit length, because the zeros of the gap would end a C string after
    // ten characters.
    EXPECT_EQ(std::string(buf, 14), std::string("0123ab6789\0\0XY", 14));
    EXPECT_EQ(f.ReadAt(buf, 4, 14), 0);
    EXPECT_TRUE(f.Sync());
    EXPECT_TRUE(f.Truncate(6));
    ASSERT_TRUE(f.Size(&size));
    EXPECT_EQ(size, 6u);
    f.Close();
    EXPECT_EQ(Read(path), "0123ab");

    File reader;
    ASSERT_TRUE(reader.Open(path, File::Mode::Read));
    // The refusal is a negative result, so a caller cannot take it for a write of zero bytes.
    EXPECT_LT(reader.WriteAt("z", 1, 0), 0);
    EXPECT_FALSE(reader.Truncate(0));
}

TEST(PlatformFile, OpensOnlyExistingRegularFiles)
{
    TempDir dir("os");
    File f;
    // Even ReadWrite must not create the file, which the next check confirms on disk.
    EXPECT_FALSE(f.Open(dir.File("missing.264"), File::Mode::ReadWrite));
    EXPECT_FALSE(fs::exists(dir / "missing.264"));
    // A POSIX open for reading succeeds on a folder, so refusing one takes a check of what kind of
    // file it is.
    EXPECT_FALSE(f.Open(dir.Path().string(), File::Mode::Read));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(os::LastErrorText().empty());
}

TEST(PlatformFile, ReplaceFileReplacesAnExistingOne)
{
    TempDir dir("os");
    const std::string from = dir.File("new.jpg.tagging"), to = dir.File("new.jpg");
    Write(to, "old");
    Write(from, "new");
    // The target exists at this point, a case in which the C library's rename fails on Windows.
    ASSERT_TRUE(os::ReplaceFile(from, to));
    EXPECT_EQ(Read(to), "new");
    EXPECT_FALSE(fs::exists(dir / "new.jpg.tagging"));
    EXPECT_TRUE(os::RemoveFile(to));
    // The name is already gone, so the second removal reports failure instead of counting an
    // absent file as removed.
    EXPECT_FALSE(os::RemoveFile(to));
}

TEST(PlatformFile, StreamsAreCutAndMeasured)
{
    TempDir dir("os");
    const std::string path = dir.File("out.avi");
    std::FILE* f = os::OpenStream(path, "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite("abcdefgh", 1, 8, f), 8u);
    ASSERT_EQ(std::fflush(f), 0);
    uint64_t size = 0;
    ASSERT_TRUE(os::StreamFileSize(f, &size));
    EXPECT_EQ(size, 8u);
    ASSERT_TRUE(os::TruncateStream(f, 3));
    // The writes so far left the stream at offset 8. Writing Z from there after the cut to 3 would
    // leave a gap of five zeros.
    ASSERT_TRUE(os::SeekStream(f, 3));
    ASSERT_EQ(std::fwrite("Z", 1, 1, f), 1u);
    ASSERT_EQ(std::fflush(f), 0);
    // Bytes still in the buffer never reach the file: the cut decides what stays.
    ASSERT_EQ(std::fwrite("lost", 1, 4, f), 4u);
    // fclose writes out what is still buffered, so the four bytes must leave the buffer before the
    // cut; otherwise the close could add them after it and give abcZlost.
    os::DropBufferedOutput(f);
    ASSERT_TRUE(os::TruncateStream(f, 4));
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(Read(path), "abcZ");
}

TEST(PlatformFile, IdentityTellsFoldersApartAndFollowsLinks)
{
    TempDir dir("os");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    Write(dir.File("a/rec.264"), std::string(200, 'x'));
    os::FileFacts a, b, again, file;
    ASSERT_TRUE(os::FactsOf(dir.File("a"), &a));
    ASSERT_TRUE(os::FactsOf(dir.File("b"), &b));
    // Another spelling of the first folder: the identity has to come from the file system, not
    // from the path's text.
    ASSERT_TRUE(os::FactsOf(dir.File("b/../a"), &again));
    EXPECT_TRUE(a.isDirectory);
    EXPECT_FALSE(a.isRegular);
    EXPECT_FALSE(a.identity == b.identity);
    EXPECT_TRUE(a.identity == again.identity);
    std::error_code ec;
    // The system may refuse to create links, as Windows does without the right privilege. The
    // error code then skips the check instead of throwing.
    fs::create_directory_symlink(dir / "a", dir / "b" / "loop", ec);
    if (!ec) {
        os::FileFacts link;
        ASSERT_TRUE(os::FactsOf(dir.File("b/loop"), &link));
        // A link back to a folder carries that folder's identity, which is what lets a walk notice
        // that it has been there before.
        EXPECT_TRUE(link.identity == a.identity);
    }
    ASSERT_TRUE(os::FactsOf(dir.File("a/rec.264"), &file));
    EXPECT_TRUE(file.isRegular);
    EXPECT_EQ(file.size, 200u);
    EXPECT_FALSE(file.identity == a.identity);
    const auto written = fs::last_write_time(dir / "a" / "rec.264");
    // The cast drops the fraction of a second, which FileFacts holds apart as nanoseconds from 0
    // to 999999999.
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch());
    EXPECT_EQ(file.modifiedSeconds, since.count());
    EXPECT_GE(file.modifiedNanoseconds, 0);
    EXPECT_LT(file.modifiedNanoseconds, 1000000000);
    EXPECT_FALSE(os::FactsOf(dir.File("none"), &file));
}

TEST(PlatformFile, NonAsciiNamesAreUtf8Throughout)
{
    TempDir dir("os");
    // Cyrillic and Chinese letters stand in one name, which no single-byte code page can hold.
    const std::string folder = os::Utf8FromPath(dir.Path()) + "/Грузовик 7 车辆";
    const std::string path = folder + "/H264_20180112_103020_C2_01.264";
    ASSERT_TRUE(fs::create_directories(os::PathFromUtf8(folder)));
    Write(path, "recording");
    File f;
    ASSERT_TRUE(f.Open(path, File::Mode::ReadWrite));
    ASSERT_TRUE(f.TryLock(File::LockKind::Exclusive));
    os::FileFacts facts;
    // The facts are asked for by path while f still holds the exclusive lock, so the query must
    // work beside it.
    ASSERT_TRUE(os::FactsOf(path, &facts));
    EXPECT_EQ(facts.size, 9u);
    const fs::path p = os::PathFromUtf8(path);
    EXPECT_EQ(os::Utf8FromPath(p.parent_path().filename()), "Грузовик 7 车辆");
    EXPECT_EQ(os::Utf8FromPath(p), path);
    bool listed = false;
    // These names come from the system's own listing, so the comparison covers the way back from
    // disk to UTF-8 and not just a round trip in memory.
    for (const fs::directory_entry& e : fs::directory_iterator(os::PathFromUtf8(folder)))
        listed = listed || os::Utf8FromPath(e.path().filename()) == "H264_20180112_103020_C2_01.264";
    EXPECT_TRUE(listed);
}

TEST(PlatformProcess, ArgumentsAndIdentity)
{
    // Writable arrays and a closing null give the list the shape main receives; the count of 3
    // leaves the null out.
    char a0[] = "vidorra-cli", a1[] = "scan", a2[] = "/rec/Грузовик";
    char* argv[] = {a0, a1, a2, nullptr};
    const std::vector<std::string> args = os::Utf8Arguments(3, argv);
#ifndef _WIN32
    EXPECT_EQ(args, (std::vector<std::string>{"vidorra-cli", "scan", "/rec/Грузовик"}));
#else
    EXPECT_FALSE(args.empty());   // the process's own command line
#endif
    EXPECT_GT(os::ProcessId(), 0);
    // Zero is accepted, since a test run's output need not go to a console.
    EXPECT_GE(os::ConsoleColumns(), 0);
}

// SIGTERM and SIGINT reach the callback (on its own thread) instead of ending the program, and
// once it is withdrawn they are taken without a call.
TEST(PlatformProcess, AStopRequestReachesTheCallbackUntilWithdrawn)
{
#ifdef _WIN32
    GTEST_SKIP() << "console control events need a console, which the tests under Wine have not";
#else
    // The callback adds to this on another thread while the test reads it, hence the atomic.
    std::atomic<int> calls{0};
    ASSERT_TRUE(os::CallOnStopRequest([&calls] { ++calls; }));
    // Polls up to 200 times, 10 ms apart, so for about two seconds. It returns the count even when
    // n was not reached, and the failed comparison then shows the real number.
    auto waitFor = [&calls](int n) {
        for (int i = 0; i < 200 && calls.load() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return calls.load();
    };
    std::raise(SIGTERM);
    // Waiting for the first call before raising the next signal keeps the two requests from
    // overlapping, so the counts are exact.
    EXPECT_EQ(waitFor(1), 1);
    std::raise(SIGINT);
    EXPECT_EQ(waitFor(2), 2);
    // The callback refers to the local counter, so it has to be withdrawn before the test returns.
    ASSERT_TRUE(os::CallOnStopRequest({}));
    // With the default action back in place this signal would end the test program, so reaching
    // the next line is part of the check.
    std::raise(SIGTERM);
    // A call that should not come cannot be waited for, so a fixed pause gives a late one time to
    // show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls.load(), 2);
#endif
}

} // namespace
