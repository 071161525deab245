// vidorra-cli export on a folder of written recordings.
#include "ExportDay.h"
#include "ExportTestTools.h"

#include "CommandRun.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace exporttest;
using testsupport::CommandRun;
using testsupport::RunCommand;
using testsupport::Stderr;
namespace fs = std::filesystem;

namespace {

// Error output is dropped in the shell line, so the returned text holds only what the command
// prints to standard output. The arguments go in unquoted, so a path with spaces would be split.
CommandRun RunExportCli(const std::string& args)
{
    return RunCommand(std::string(VIDORRA_CLI) + " export " + args + " 2>/dev/null", Stderr::Shown);
}

// For calls where only the exit status matters; both output streams are thrown away.
int ExitCode(const std::string& args)
{
    return RunCommand(std::string(VIDORRA_CLI) + " export " + args + " >/dev/null 2>&1", Stderr::Shown).status;
}

TEST(CliExport, ExportsEveryChannelOfTheDay)
{
    const std::string dir = testsupport::FreshDir("cli-export");
    // The recordings lie in a RECORD folder below the path given to the command, so it has to look
    // into subfolders to find them.
    const std::string in = dir + "/in/RECORD", out = dir + "/out";
    fs::create_directories(in);
    fs::create_directories(out);
    for (const sample::File& f : sample::Build(SpecAt(9, 0, 0, 3, 2)))
        ASSERT_TRUE(fixture::Write(in + "/" + f.name, f.recording));
    // A second recording ten seconds after the first, inside the same range; each row has to join
    // both into one file.
    for (const sample::File& f : sample::Build(SpecAt(9, 0, 10, 3, 2)))
        ASSERT_TRUE(fixture::Write(in + "/" + f.name, f.recording));

    const CommandRun run = RunExportCli(dir + "/in --date 2026-12-14 --from 09:00:00 --to 09:30:00 --out " + out);
    EXPECT_EQ(run.status, 0);
    const std::string& json = run.output;
    std::istringstream lines(json);
    std::string line;
    int rows = 0;
    // Every printed line is compared with a finished row, so lines must come in row order and any
    // extra line fails the test. File names carry the start of the range, 9 * 3600 = 32400 seconds
    // into the day, and the row's channel.
    while (std::getline(lines, line)) {
        const std::string name = ExportFileName(kDay, 9 * 3600, rows);
        EXPECT_EQ(line, "{\"row\": " + std::to_string(rows) + ", \"file\": \"" + out + "/" + name +
                            "\", \"progress\": 100, \"ok\": true}");
        EXPECT_EQ(DecodeErrors(out + "/" + name), "");
        EXPECT_GE(VideoPackets(out + "/" + name), 30);   // two recordings of 15 or 16 pictures
        ++rows;
    }
    EXPECT_EQ(rows, 2);

    // A day without recordings is a failed export and exits 1. The calls after it exit 2, as their
    // arguments cannot be used: a range that runs backwards, a time without seconds, an output
    // folder that does not exist, and missing options.
    EXPECT_EQ(ExitCode(dir + "/in --date 2026-12-15 --from 09:00:00 --to 09:30:00 --out " + out), 1);
    EXPECT_EQ(ExitCode(dir + "/in --date 2026-12-14 --from 09:30:00 --to 09:00:00 --out " + out), 2);
    EXPECT_EQ(ExitCode(dir + "/in --date 2026-12-14 --from 9:00 --to 09:30:00 --out " + out), 2);
    EXPECT_EQ(ExitCode(dir + "/in --date 2026-12-14 --from 09:00:00 --to 09:30:00 --out " + dir + "/none"), 2);
    EXPECT_EQ(ExitCode(dir + "/in --date 2026-12-14"), 2);
}

// A channel set with camera 2's file damaged and camera 3's missing: the rows of cameras 1 and
// 4 are written and hold their own cameras, the others fail with their reason, and the command
// exits 1.
TEST(CliExport, FailedRowsExitOneAndTheOthersAreWritten)
{
    const std::string dir = testsupport::FreshDir("cli-export-set");
    const std::string in = dir + "/in", out = dir + "/out";
    fs::create_directories(in);
    fs::create_directories(out);
    sample::Spec spec = SpecAt(9, 0, 0, 3, 4);
    spec.version = 0x700;
    // The braces name cameras counted from 1, first the damaged and then the missing one, while
    // rows count from 0. Camera 2 is therefore row 1 and camera 3 is row 2.
    ASSERT_TRUE(WriteChannelSet(in, spec, {2}, {3}));

    const CommandRun run = RunExportCli(in + " --date 2026-12-14 --from 09:00:00 --to 09:30:00 --out " + out);
    EXPECT_EQ(run.status, 1);
    const std::string& json = run.output;
    std::istringstream lines(json);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line))
        rows.push_back(line);
    // Failed rows print a line too, so four are expected; the checks below index all of them.
    ASSERT_EQ(rows.size(), 4u) << json;
    for (int r = 0; r < 4; ++r) {
        const std::string path = out + "/" + ExportFileName(kDay, 9 * 3600, r);
        const bool written = r == 0 || r == 3;
        EXPECT_EQ(rows[size_t(r)].find("\"ok\": true") != std::string::npos, written) << rows[size_t(r)];
        // A failed row must not leave a file behind, not even an empty one.
        EXPECT_EQ(fs::exists(path), written) << path;
        if (written) {
            int w = 0, h = 0;
            const std::vector<uint8_t> picture = FirstPicture(path, &w, &h);
            // The camera number is drawn into the pictures, so this catches a row filled from
            // another camera, for example when the missing file shifts the later ones up.
            EXPECT_EQ(media::ReadPattern(picture, w, h), r + 1) << path;
        }
    }
    EXPECT_NE(rows[1].find("could not be read"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("no channel file of camera 3"), std::string::npos) << rows[2];
}

} // namespace
