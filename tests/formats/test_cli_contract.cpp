// vidorra-cli info and frames on written recordings: the fields, their order and values.
#include "FormatFixtures.h"

#include "CommandRun.h"

#include <gtest/gtest.h>
#include <zlib.h>

using testsupport::CommandRun;
using testsupport::SplitLines;

namespace {
// Runs the tool through a shell and returns its exit status and output. The redirect drops
// standard error, so output holds only what the tool printed for its callers, and
// UnreadableFileExitsOne can demand that it is empty. args goes to the shell as it stands, so it
// must need no quoting.
CommandRun Cli(const std::string& args)
{
    return testsupport::RunCommand(std::string(VIDORRA_CLI) + " " + args + " 2>/dev/null", testsupport::Stderr::Shown);
}

// The number after "key": in a flat JSON line.
long long Number(const std::string& line, const std::string& key)
{
    // The quotes are part of the search, so name does not match inside vehicleName. The first
    // match wins: for a key that also occurs in fileInfo, such as duration, that is the outer
    // value.
    size_t at = line.find("\"" + key + "\": ");
    // A missing key gives a number that no test expects, so the comparison fails and prints it
    // instead of stoll throwing.
    if (at == std::string::npos)
        return -999;
    // The 4 skips two quotes, the colon and the space: for key that is 3 + 4 = 7 characters. stoll
    // stops at the comma or brace after the digits.
    return std::stoll(line.substr(at + key.size() + 4));
}
} // namespace

TEST(CliInfo, FieldsInContractOrder)
{
    testsupport::TempDir dir;
    std::string file = dir.File("a.264");
    auto rec = fx::Plain(0x502, 2, 3);
    rec.vehicle = "CAR\xE9";
    // The second alarm starts at 0 and must not show up in the alarms array checked below.
    rec.alarms = {{1000, 3000, 2, 0}, {0, 5, 1, 0}};
    ASSERT_TRUE(fixture::Write(file, rec));
    CommandRun r = Cli("info " + file + " --channel 2");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(SplitLines(r.output).size(), 1u);
    // Keys such as duration and width are listed twice: once for the outer object and once for the
    // nested fileInfo.
    const char* keys[] = {"version", "reader", "channel", "channelCount", "channelNumbers", "duration",
                          "frameRate", "frameInterval", "width", "height", "audioFormat", "hasAudio",
                          "videoCodec", "deviceType", "vehicleName", "firstChannelHidden", "startTime",
                          "currentSecond", "index", "alarmTableLoaded", "alarms", "fileInfo", "name",
                          "duration", "headerValue32", "frameRate", "width", "height", "audioFormat",
                          "channelCount", "presentChannels", "largeAudioFrames", "videoCodec"};
    size_t at = 0;
    for (const char* k : keys) {
        size_t found = r.output.find(std::string("\"") + k + "\": ", at);
        ASSERT_NE(found, std::string::npos) << k;
        // The next search starts behind this match, which enforces the order and makes a repeated
        // key match a later occurrence.
        at = found + 1;
    }
    // 1282 is 0x502 in decimal. These longer texts also pin which fields are neighbours, which the
    // loop above does not.
    EXPECT_NE(r.output.find("\"version\": 1282, \"reader\": \"V502\", \"channel\": 2, \"channelCount\": 2, "
                         "\"channelNumbers\": [1, 2], \"duration\": 2"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("\"vehicleName\": \"CAR\\u00e9\""), std::string::npos);
    EXPECT_NE(r.output.find("\"startTime\": 1000000, \"currentSecond\": 0, \"index\": [[1000000, "), std::string::npos);
    EXPECT_NE(r.output.find("\"alarmTableLoaded\": true, \"alarms\": [[1000, 3000, 2]], "), std::string::npos);
    EXPECT_NE(r.output.find("\"presentChannels\": 2, \"largeAudioFrames\": 0, \"videoCodec\": 0}}"), std::string::npos);
}

TEST(CliInfo, UnreadableFileExitsOne)
{
    testsupport::TempDir dir;
    fx::WriteAll(dir.File("junk"), fx::Bytes(300, 1));
    CommandRun r = Cli("info " + dir.File("junk"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.output.empty());
    EXPECT_EQ(Cli("frames " + dir.File("nothing-here")).status, 1);
}

TEST(CliFrames, UnitsThenClosingLine)
{
    testsupport::TempDir dir;
    std::string file = dir.File("a.264");
    auto rec = fx::Plain(0x700, 1, 3);
    ASSERT_TRUE(fixture::Write(file, rec));

    auto all = SplitLines(Cli("frames " + file + " --channel 3").output);
    // Three seconds of five pictures and one audio block make 18 records.
    ASSERT_EQ(all.size(), 18u);  // 17 units (the last ends at the end of the file) + the closing line
    // The low four bits of the type carry the channel asked for: 0x13 is a picture and 0x23 an
    // audio block, both for channel 3.
    EXPECT_EQ(Number(all[0], "type"), 0x13);
    EXPECT_EQ(Number(all[0], "key"), 1);
    EXPECT_EQ(Number(all[0], "offset"), 28896);
    EXPECT_EQ(Number(all[0], "held"), 65);
    // The checksum is taken over the payload as written, so equality shows that the tool delivered
    // those bytes unchanged.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), rec.records[0].payload.data(), uInt(rec.records[0].payload.size()));
    EXPECT_EQ(Number(all[0], "crc32"), (long long)crc);
    EXPECT_EQ(Number(all[1], "type"), 0x23);
    EXPECT_EQ(Number(all[16], "second"), 2);
    // rfind with position 0 can only match at the start of the line, so this is a prefix test.
    EXPECT_EQ(all[17].rfind("{\"end\": true, \"second\": 2, \"offset\": ", 0), 0u) << all[17];
    EXPECT_NE(all[17].find("\"eof\": true}"), std::string::npos);

    auto keys = SplitLines(Cli("frames " + file + " --seek 1 --step 1").output);
    ASSERT_EQ(keys.size(), 2u);  // entry 2, then +1 fails at the last entry
    EXPECT_EQ(Number(keys[0], "timestamp"), 1002000);
    EXPECT_EQ(Number(keys[1], "second"), 2);

    // The step is taken before the first unit is printed: from entry 2 back to entry 1, which is
    // 1000000 + 1000.
    auto back = SplitLines(Cli("frames " + file + " --seek 2 --step -1 --limit 1").output);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(Number(back[0], "timestamp"), 1001000);

    auto shared = SplitLines(Cli("frames " + file + " --shared").output);
    ASSERT_EQ(shared.size(), 1u);  // no records besides video and audio
    EXPECT_NE(shared[0].find("\"eof\": true"), std::string::npos);

    // A step other than 1, 0 or -1 is a usage error with status 2, distinct from the 1 for a file
    // that cannot be read.
    EXPECT_EQ(Cli("frames " + file + " --step 2").status, 2);
}
