// vidorra-cli scan: the exact JSON on a tree with every name form, its filter and its errors.
#include "CommandRun.h"
#include "RecordingWriter.h"
#include "SearchTree.h"

#include <gtest/gtest.h>

#include <string>

#ifndef VIDORRA_CLI
#error "VIDORRA_CLI names the vidorra-cli program"
#endif

namespace {

using testsupport::CommandRun;

CommandRun Scan(const std::string& args)
{
    // TZ=UTC0 pins the zone for the child process, so start times can be compared with fixed UTC
    // seconds. Standard error is dropped inside the command, which leaves the JSON alone in the
    // output.
    return testsupport::RunCommand("TZ=UTC0 '" + std::string(VIDORRA_CLI) + "' scan " + args + " 2>/dev/null",
                                   testsupport::Stderr::Shown);
}

// Builds one recording object with the program's exact key order and spacing. The start text is
// used for the end as well, so this helper suits recordings without a known length.
std::string Rec(const std::string& start, long long t, const std::string& tag, bool set, bool alarmable,
                const std::string& file, const std::string& files, int channels, int duration, bool alarm,
                const std::string& alarms = "")
{
    return "{\"start\": \"" + start + "\", \"end\": \"" + start + "\", \"startTime\": " + std::to_string(t) +
           ", \"nameTag\": \"" + tag + "\", \"isChannelSet\": " + (set ? "true" : "false") +
           ", \"canBeAlarm\": " + (alarmable ? "true" : "false") + ", \"filePath\": \"" + file +
           "\", \"channelFiles\": [" + files + "], \"channelCount\": " + std::to_string(channels) +
           ", \"duration\": " + std::to_string(duration) + ", \"isAlarm\": " + (alarm ? "true" : "false") +
           ", \"alarms\": [" + alarms + "]}";
}

TEST(ScanCli, EveryNameFormInOrder)
{
    testsupport::TempDir dir;
    // The second channel's folder sorts after the first's, so the two paths are expected the other
    // way round from how they are made.
    MakeFile(dir / "b/H264_20180112_103020_C2_05.264");
    MakeFile(dir / "a/H264_20180112_103020_C1_05.264");
    MakeFile(dir / "ZEB_20180112_090000_N0_001.264");
    MakeFile(dir / "x/H265_20180113_083000_N0_1.H264");
    MakeFile(dir / "cam_1_2_3_20180113070000.tac");
    MakeFile(dir / "H264_20180112_110000_N0_011.264");   // 31 characters: not a recording
    MakeFile(dir / "H264_21000101_110000_N0_01.264");    // 2100: out of range
    const std::string d = dir.Path();
    const CommandRun r = Scan("'" + d + "'");
    ASSERT_EQ(r.status, 0);
    // 12 January 2018 begins at 1515715200 in UTC. Adding 32400 for 9:00:00 gives 1515747600, and
    // adding 37820 for 10:30:20 gives 1515753020. Paths carry the random scratch folder and so are
    // put together at run time.
    const std::string want =
        "{\"days\": [{\"date\": \"2018-01-12\", \"recordings\": [" +
        Rec("9:00:00", 1515747600, "001", false, false, d + "/ZEB_20180112_090000_N0_001.264", "", 0, 0, false) +
        ", " +
        Rec("10:30:20", 1515753020, "05", true, true, "",
            "\"" + d + "/a/H264_20180112_103020_C1_05.264\", \"" + d + "/b/H264_20180112_103020_C2_05.264\"", 2, 0,
            true) +
        "]}, {\"date\": \"2018-01-13\", \"recordings\": [" +
        // The underscore form's title has no year in token 2: it starts at 0, under its name's day.
        Rec("0:00:00", 0, "20180113070000", false, true, d + "/cam_1_2_3_20180113070000.tac", "", 0, 0, false) +
        ", " +
        Rec("8:30:00", 1515832200, "1", false, true, d + "/x/H265_20180113_083000_N0_1.H264", "", 0, 0, false) +
        "]}]}\n";
    // The whole text is compared, so a change of key order, spacing or the final newline fails
    // here, as does either of the two refused names showing up.
    EXPECT_EQ(r.output, want);
}

TEST(ScanCli, DetailsAndFilter)
{
    testsupport::TempDir dir;
    fixture::Recording rec;
    rec.version = 0x503;
    rec.headerDuration = 3;
    rec.alarms = {{1000, 3000, 2, 0}};
    // Four key pictures at one-second steps span 3 seconds, in agreement with the header's
    // duration.
    for (int s = 0; s <= 3; ++s) {
        fixture::Record v;
        v.key = 1;
        v.time = 1000000 + uint64_t(s) * 1000;
        v.payload.assign(64, 1);
        rec.records.push_back(v);
    }
    const std::string d = dir.Path();
    ASSERT_TRUE(fixture::Write(d + "/H264_20180112_102959_N0_01.264", rec));
    // Starts exactly at the --to time, which lies outside the span.
    MakeFile(d + "/H264_20180112_103000_N0_01.264");
    const CommandRun r = Scan("'" + d + "' --date 2018-01-12 --from 10:00 --to 10:30 --details");
    ASSERT_EQ(r.status, 0);
    // The filter looks at the start alone: 10:29:59 is before 10:30, so the recording is kept
    // although its three seconds end at 10:30:02.
    const std::string one = "{\"start\": \"10:29:59\", \"end\": \"10:30:02\", \"startTime\": 1515752999";
    EXPECT_NE(r.output.find(one), std::string::npos) << r.output;
    // The output gives the first three of an alarm's four values; the trailing 0 does not appear.
    EXPECT_NE(r.output.find("\"channelCount\": 1, \"duration\": 3, \"isAlarm\": true, \"alarms\": [[1000, 3000, 2]]"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("103000"), std::string::npos);
}

TEST(ScanCli, BadArgumentsAndMissingFolders)
{
    // Status 2 marks misuse: no folder, month 13, hour 25, and a time given without the date it
    // belongs to.
    EXPECT_EQ(Scan("").status, 2);
    EXPECT_EQ(Scan("/tmp --date 2018-13-01").status, 2);
    EXPECT_EQ(Scan("/tmp --date 2018-01-01 --from 25:00").status, 2);
    EXPECT_EQ(Scan("/tmp --from 10:00").status, 2);
    const CommandRun r = Scan("/nonexistent/vidorra/folder");
    // A folder that does not exist is no error for scan: it yields an empty list and status 0, so
    // callers cannot tell it from an empty folder.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "{\"days\": []}\n");
}

} // namespace
