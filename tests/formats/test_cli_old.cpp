// vidorra-cli info, frames and repair on recordings of versions 1.20, 3.00 and 4.x.
#include "OldFixture.h"

#include "CommandRun.h"

using namespace oldfx;
using testsupport::Quote;

namespace {
// The exit status and the lines of standard output.
struct CliRun {
    // Both fields are filled by position in Cli, so their order matters.
    int code = -1;
    std::vector<std::string> lines;
};

// Runs the tool through a shell and splits its output into lines. Callers pass each path through
// Quote, because the shell would otherwise break up a name with blanks or quotes, such as the
// missing file in the repair test.
CliRun Cli(const std::string& args)
{
    const testsupport::CommandRun r =
        testsupport::RunCommand(std::string(VIDORRA_CLI) + " " + args + " 2>/dev/null", testsupport::Stderr::Shown);
    return {r.status, testsupport::SplitLines(r.output)};
}

// Returns the number behind the first occurrence of the key, or -999 if the line lacks it. The
// offset of 4 covers the two quotes, the colon and the space.
long long Number(const std::string& line, const std::string& key)
{
    size_t at = line.find("\"" + key + "\": ");
    return at == std::string::npos ? -999 : std::stoll(line.substr(at + key.size() + 4));
}

bool Has(const std::string& line, const std::string& text) { return line.find(text) != std::string::npos; }
} // namespace

TEST(CliOld, InfoAndFramesOnEveryOldVersion)
{
    RecordingDir dir;
    // Versions below 4.00 report a duration of 9 for ten seconds of footage, the number of the
    // last second, while 4.x reports 10. The low four bits of the picture type are 0 in 1.20 and 1
    // from 3.00 on.
    struct Case {
        uint32_t version;
        const char* reader;
        int duration;
        uint8_t videoType;
    } cases[] = {{0x101, "V120", 9, 0x10}, {0x102, "V120", 9, 0x10}, {0x300, "V300", 9, 0x11},
                 {0x400, "V400", 10, 0x11}, {0x401, "V401", 10, 0x11}, {0x402, "V402", 10, 0x11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        Recording rec = Old(c.version, Footage(10));
        // The index has a different home by version: in the header below 3.00, in a side file for
        // 3.00. The 4.x recordings get neither setting.
        rec.headerIndex = c.version < 0x300;
        rec.sideFile = c.version == 0x300;
        std::string f = dir.Write("a.264", rec);

        CliRun info = Cli("info " + Quote(f));
        ASSERT_EQ(info.code, 0);
        ASSERT_EQ(info.lines.size(), 1u);
        EXPECT_TRUE(Has(info.lines[0], std::string("\"reader\": \"") + c.reader + "\""));
        EXPECT_EQ(Number(info.lines[0], "duration"), c.duration);
        EXPECT_EQ(Number(info.lines[0], "frameRate"), 5);
        EXPECT_EQ(Number(info.lines[0], "startTime"), 1000000);

        CliRun seek = Cli("frames " + Quote(f) + " --seek 6 --limit 1");
        ASSERT_EQ(seek.code, 0);
        // At least two lines: the one unit that the limit allows and the closing line.
        ASSERT_GE(seek.lines.size(), 2u);
        EXPECT_EQ(Number(seek.lines[0], "timestamp"), 1006000);
        EXPECT_EQ(Number(seek.lines[0], "type"), c.videoType);
        EXPECT_EQ(Number(seek.lines[0], "key"), 1);

        // Key frame to key frame, forwards and back.
        CliRun up = Cli("frames " + Quote(f) + " --seek 2 --step 1 --limit 3");
        ASSERT_EQ(up.code, 0);
        ASSERT_GE(up.lines.size(), 3u);
        // The first step leaves second 2 before anything is printed, so the three units are
        // seconds 3, 4 and 5.
        EXPECT_EQ(Number(up.lines[0], "timestamp"), 1003000);
        EXPECT_EQ(Number(up.lines[2], "timestamp"), 1005000);
        // The limit of 5 is more than the two key frames before second 2, so the run ends because
        // there is nothing further back.
        CliRun down = Cli("frames " + Quote(f) + " --seek 2 --step -1 --limit 5");
        ASSERT_EQ(down.code, 0);
        ASSERT_EQ(down.lines.size(), 3u);   // seconds 1 and 0, then the closing line
        EXPECT_EQ(Number(down.lines[1], "timestamp"), 1000000);
        EXPECT_TRUE(Has(down.lines[2], "\"end\": true"));
    }
}

TEST(CliOld, RepairWritesTheIndexOnceAndReportsEachFile)
{
    RecordingDir dir;
    std::string v300 = dir.Write("b.264", Old(0x300, Footage(10)));
    std::string v402 = dir.Write("c.264", Old(0x402, Footage(3)));
    // Both files are kept in memory, since the repair works on them in place.
    const std::vector<uint8_t> before = ReadFile(v300), before402 = ReadFile(v402);
    // The quotes in the name check both the shell quoting and the JSON escaping of the reported
    // path.
    std::string missing = dir.File("gone \"x\".264");

    CliRun r = Cli("repair " + Quote(v300) + " " + Quote(v402) + " " + Quote(missing));
    // One file that fails to open sets the status to 1, yet the others are still handled and each
    // gets its line, in argument order.
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], "{\"file\": \"" + v300 + "\", \"opened\": true}");
    EXPECT_EQ(r.lines[1], "{\"file\": \"" + v402 + "\", \"opened\": true}");
    EXPECT_TRUE(Has(r.lines[2], "gone \\\"x\\\".264\", \"opened\": false}"));
    // The 3.00 file grows by 100 bytes, while the 4.02 file is reported as opened but stays the
    // same byte for byte.
    EXPECT_EQ(ReadFile(v300).size(), before.size() + 100);
    EXPECT_EQ(ReadFile(v402), before402);

    CliRun info = Cli("info " + Quote(v300));
    ASSERT_EQ(info.code, 0);
    EXPECT_EQ(Number(info.lines[0], "duration"), 9);
    EXPECT_TRUE(Has(info.lines[0], "\"index\": [[1, 100], [2, "));

    const std::vector<uint8_t> repaired = ReadFile(v300);
    r = Cli("repair " + Quote(v300));
    EXPECT_EQ(r.code, 0);
    // A second repair finds the index in place and must not append it again.
    EXPECT_EQ(ReadFile(v300), repaired);
    // Without a file the command is a usage error.
    EXPECT_EQ(Cli("repair").code, 2);
}
