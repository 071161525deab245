// Writers against a full disk: every writer of the programs runs with its output failing at
// byte N, for N across the output (a file-size limit for the files they create, and a preloaded
// pwrite that fails after N bytes for the repair, which writes into the recording in place).
// Each case must end in a reported failure: never a crash, never a success. A failed repair
// must leave the recording as readable as before, and a later repair must still complete it.
#include "RecordingWriter.h"
#include "SampleRecordings.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    bool signaled = false;
    int code = -1;
    std::string out;
    std::string err;
};

using testsupport::ReadText;


// How a run's output fails: not at all, at byte N of every file it creates or grows, or after
// N bytes written through pwrite.
struct Limit {
    enum Kind { None, FileSize, Pwrite } kind = None;
    uint64_t bytes = 0;
};

// Reads both pipes until the program closes them (its output is small).
void Drain(int outFd, int errFd, std::string* out, std::string* err)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* into[2] = {out, err};
    int open = 2;
    char buf[4096];
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, size_t(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// Runs a program with the limit; its stdout and stderr come back through pipes (a file-size
// limit does not apply to them).
Outcome RunProgram(const std::vector<std::string>& argv, const Limit& limit, const std::string& report = {})
{
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        // The preloaded library is not the sanitizer runtime's first: let sanitized programs run.
        ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
        if (limit.kind == Limit::FileSize) {
            // A full disk reports an error; it does not kill the writer.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{rlim_t(limit.bytes), rlim_t(limit.bytes)};
            ::setrlimit(RLIMIT_FSIZE, &r);
        } else if (limit.kind == Limit::Pwrite || !report.empty()) {
            ::setenv("LD_PRELOAD", VIDORRA_FAILWRITE_LIB, 1);
            if (limit.kind == Limit::Pwrite)
                ::setenv("VIDORRA_FAIL_AFTER", std::to_string(limit.bytes).c_str(), 1);
            if (!report.empty())
                ::setenv("VIDORRA_FAIL_REPORT", report.c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    Outcome o;
    Drain(outPipe[0], errPipe[0], &o.out, &o.err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.signaled = WIFSIGNALED(status);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

uint64_t TreeBytes(const fs::path& dir)
{
    uint64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            total = std::max<uint64_t>(total, e.file_size());
    return total;
}

// Byte positions across an output of `size` bytes: the very start, inside the first header,
// evenly across, and one byte short of the end.
std::vector<uint64_t> Positions(uint64_t size, int across)
{
    std::set<uint64_t> n{0, 1, 12};
    for (int i = 1; i < across; ++i)
        n.insert(size * uint64_t(i) / uint64_t(across));
    n.insert(size - 1);
    std::vector<uint64_t> out;
    for (uint64_t v : n)
        if (v < size)
            out.push_back(v);
    return out;
}

sample::Spec SmallSpec(uint32_t version)
{
    sample::Spec s;
    s.version = version;
    s.seconds = 3;
    s.width = 64;
    s.height = 48;
    s.fps = 5;
    return s;
}

// A day folder holding one recording of each of two versions; returns the folder.
fs::path DayFolder()
{
    static fs::path folder;
    if (folder.empty()) {
        folder = testsupport::FreshDir("day");
        fs::create_directories(folder / "RECORD");
        for (const sample::File& f : sample::Build(SmallSpec(0x600)))
            EXPECT_TRUE(fixture::Write((folder / "RECORD" / f.name).string(), f.recording));
    }
    return folder;
}

fs::path OneFile(uint32_t version, const std::string& tag)
{
    const fs::path dir = testsupport::FreshDir(tag);
    const std::vector<sample::File> files = sample::Build(SmallSpec(version));
    EXPECT_FALSE(files.empty());
    const fs::path p = dir / files.at(0).name;
    EXPECT_TRUE(fixture::Write(p.string(), files.at(0).recording));
    return p;
}

// One writer: the arguments that write into `out` (a folder or a file name).
struct WriterCase {
    const char* name;
    std::vector<std::string> (*args)(const fs::path& out);
    bool outIsFolder;
};

std::vector<std::string> ExportArgs(const fs::path& out, const char* format)
{
    return {VIDORRA_CLI, "export", DayFolder().string(), "--date", "2026-12-14", "--from", "09:00:00",
            "--to", "09:30:00", "--out", out.string(), "--format", format};
}

const WriterCase kWriters[] = {
    {"export-avi", [](const fs::path& out) { return ExportArgs(out, "avi"); }, true},
    {"export-mp4", [](const fs::path& out) { return ExportArgs(out, "mp4"); }, true},
    {"export-mkv", [](const fs::path& out) { return ExportArgs(out, "mkv"); }, true},
    {"quillon",
     [](const fs::path& out) {
         static const fs::path in = OneFile(0x300, "quillon-in");
         return std::vector<std::string>{VIDORRA_QUILLON, in.string(), (out / "out.avi").string()};
     },
     true},
    {"snapshot-png",
     [](const fs::path& out) {
         static const fs::path in = OneFile(0x700, "snapshot-in");
         return std::vector<std::string>{VIDORRA_CLI, "snapshot", in.string(), "--second", "1", "--out",
                                         (out / "still.png").string()};
     },
     true},
    {"snapshot-jpg",
     [](const fs::path& out) {
         static const fs::path in = OneFile(0x700, "snapshot-in-jpg");
         return std::vector<std::string>{VIDORRA_CLI, "snapshot", in.string(), "--out", (out / "still.jpg").string()};
     },
     true},
    {"track-gpx",
     [](const fs::path& out) {
         return std::vector<std::string>{VIDORRA_CLI, "gps", DayFolder().string(), "--format", "gpx", "--out",
                                         (out / "track.gpx").string()};
     },
     true},
    {"track-kml",
     [](const fs::path& out) {
         return std::vector<std::string>{VIDORRA_CLI, "gps", DayFolder().string(), "--format", "kml", "--out",
                                         (out / "track.kml").string()};
     },
     true},
    {"track-csv",
     [](const fs::path& out) {
         return std::vector<std::string>{VIDORRA_CLI, "gps", DayFolder().string(), "--format", "csv", "--out",
                                         (out / "track.csv").string()};
     },
     true},
};

class WriterFailure : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterFailure, EveryCutShortOutputIsAReportedFailure)
{
    const WriterCase& w = GetParam();
    const fs::path whole = testsupport::FreshDir(std::string(w.name) + "-whole");
    const Outcome ok = RunProgram(w.args(whole), {});
    ASSERT_EQ(ok.code, 0) << ok.err;
    const uint64_t size = TreeBytes(whole);
    ASSERT_GT(size, 0u);
    for (uint64_t n : Positions(size, 4)) {
        SCOPED_TRACE("output failing at byte " + std::to_string(n) + " of " + std::to_string(size));
        const fs::path out = testsupport::FreshDir(std::string(w.name) + "-" + std::to_string(n));
        const Outcome o = RunProgram(w.args(out), {Limit::FileSize, n});
        EXPECT_FALSE(o.signaled) << o.err;
        EXPECT_NE(o.code, 0) << "a cut-short output was reported as written";
        EXPECT_FALSE(o.err.empty()) << "no message says why";
        EXPECT_NE(o.code, 2) << "taken for misuse: " << o.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterFailure, ::testing::ValuesIn(kWriters),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// A cut-short MP4 or Matroska file, with or without burned-in facts, is taken back: what the
// row failed to write is not left standing for the whole range.
TEST(ExportFailure, ACutShortMp4OrMkvLeavesNoFileBehind)
{
    for (const char* format : {"mp4", "mkv"}) {
        SCOPED_TRACE(format);
        const fs::path whole = testsupport::FreshDir(std::string("removal-") + format + "-whole");
        const Outcome ok = RunProgram(ExportArgs(whole, format), {});
        ASSERT_EQ(ok.code, 0) << ok.err;
        const uint64_t size = TreeBytes(whole);
        for (uint64_t n : Positions(size, 4)) {
            SCOPED_TRACE("output failing at byte " + std::to_string(n) + " of " + std::to_string(size));
            const fs::path out = testsupport::FreshDir(std::string("removal-") + format + "-" + std::to_string(n));
            const Outcome o = RunProgram(ExportArgs(out, format), {Limit::FileSize, n});
            EXPECT_NE(o.code, 0) << o.err;
            for (const auto& e : fs::recursive_directory_iterator(out))
                EXPECT_FALSE(e.is_regular_file()) << "left behind: " << e.path() << " (" << e.file_size() << " bytes)";
        }
    }
}

// Units the reader hands out from the first record on, with the given step (0: every unit,
// 1: key frame by key frame through the index).
int Units(const fs::path& file, int step)
{
    const Outcome o = RunProgram({VIDORRA_CLI, "frames", file.string(), "--step", std::to_string(step)}, {});
    EXPECT_EQ(o.code, 0) << o.err;
    std::istringstream lines(o.out);
    std::string line;
    int units = 0;
    while (std::getline(lines, line))
        if (line.find("\"end\"") == std::string::npos)
            ++units;
    return units;
}

struct RepairCase {
    const char* name;
    uint32_t version;
};

class RepairFailure : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairFailure, AFailedRepairIsReportedAndHidesNothing)
{
    const RepairCase& c = GetParam();
    const fs::path dir = testsupport::FreshDir(std::string("repair-") + c.name);
    std::vector<sample::File> files = sample::Build(SmallSpec(c.version));
    ASSERT_FALSE(files.empty());
    fixture::Recording rec = files[0].recording;
    // The damage a repair mends: no index (an empty table, or neither trailer nor side file).
    for (fixture::Channel& ch : rec.channels)
        ch.index = std::vector<IndexEntry>{};
    rec.trailer = false;
    rec.sideFile = false;
    rec.headerIndex = false;
    const fs::path damaged = dir / files[0].name;
    ASSERT_TRUE(fixture::Write(damaged.string(), rec));
    const int unitsBefore = Units(damaged, 0);
    const int keysBefore = Units(damaged, 1);

    const fs::path full = dir / "full";
    fs::copy_file(damaged, full);
    const fs::path report = dir / "written";
    const Outcome whole = RunProgram({VIDORRA_CLI, "repair", full.string()}, {}, report.string());
    ASSERT_EQ(whole.code, 0) << whole.err;
    const uint64_t written = std::strtoull(ReadText(report).c_str(), nullptr, 10);
    ASSERT_GT(written, 0u) << "the repair wrote nothing to fail";
    const int keysRepaired = Units(full, 1);
    EXPECT_GE(keysRepaired, keysBefore);

    for (uint64_t n : Positions(written, 2)) {
        SCOPED_TRACE("repair failing after " + std::to_string(n) + " of " + std::to_string(written) + " bytes");
        const fs::path copy = dir / ("cut-" + std::to_string(n));
        fs::copy_file(damaged, copy);
        const Outcome o = RunProgram({VIDORRA_CLI, "repair", copy.string()}, {Limit::Pwrite, n});
        EXPECT_FALSE(o.signaled) << o.err;
        EXPECT_EQ(o.code, 1) << "a failed repair was reported as done: " << o.out;
        EXPECT_GE(Units(copy, 0), unitsBefore) << "the failed repair hid records";
        EXPECT_GE(Units(copy, 1), keysBefore) << "the failed repair hid key frames";
        const Outcome again = RunProgram({VIDORRA_CLI, "repair", copy.string()}, {});
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(Units(copy, 1), keysRepaired) << "a later repair no longer completes the index";
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, RepairFailure,
                         ::testing::Values(RepairCase{"v300", 0x300}, RepairCase{"v502", 0x502},
                                           RepairCase{"v600", 0x600}, RepairCase{"v700", 0x700},
                                           RepairCase{"v800", 0x800}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
