// vidorra-cli info and frames on written recordings: the fields, their order and values.
#include "FormatFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <sstream>

namespace {
struct CliRun {
    int code;
    std::string out;
};

CliRun Cli(const std::string& args)
{
    std::string cmd = std::string(VIDORRA_CLI) + " " + args + " 2>/dev/null";
    CliRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// The number after "key": in a flat JSON line.
long long Number(const std::string& line, const std::string& key)
{
    size_t at = line.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return -999;
    return std::stoll(line.substr(at + key.size() + 4));
}
} // namespace

TEST(CliInfo, FieldsInContractOrder)
{
    fx::ScratchDir dir;
    std::string file = dir.File("a.264");
    auto rec = fx::Plain(0x502, 2, 3);
    rec.vehicle = "CAR\xE9";
    rec.alarms = {{1000, 3000, 2, 0}, {0, 5, 1, 0}};
    ASSERT_TRUE(fixture::Write(file, rec));
    CliRun r = Cli("info " + file + " --channel 2");
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(Lines(r.out).size(), 1u);
    const char* keys[] = {"version", "reader", "channel", "channelCount", "channelNumbers", "duration",
                          "frameRate", "frameInterval", "width", "height", "audioFormat", "hasAudio",
                          "videoCodec", "deviceType", "vehicleName", "firstChannelHidden", "startTime",
                          "currentSecond", "index", "alarmTableLoaded", "alarms", "fileInfo", "name",
                          "duration", "headerValue32", "frameRate", "width", "height", "audioFormat",
                          "channelCount", "presentChannels", "largeAudioFrames", "videoCodec"};
    size_t at = 0;
    for (const char* k : keys) {
        size_t found = r.out.find(std::string("\"") + k + "\": ", at);
        ASSERT_NE(found, std::string::npos) << k;
        at = found + 1;
    }
    EXPECT_NE(r.out.find("\"version\": 1282, \"reader\": \"V502\", \"channel\": 2, \"channelCount\": 2, "
                         "\"channelNumbers\": [1, 2], \"duration\": 2"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"vehicleName\": \"CAR\\u00e9\""), std::string::npos);
    EXPECT_NE(r.out.find("\"startTime\": 1000000, \"currentSecond\": 0, \"index\": [[1000000, "), std::string::npos);
    EXPECT_NE(r.out.find("\"alarmTableLoaded\": true, \"alarms\": [[1000, 3000, 2]], "), std::string::npos);
    EXPECT_NE(r.out.find("\"presentChannels\": 2, \"largeAudioFrames\": 0, \"videoCodec\": 0}}"), std::string::npos);
}

TEST(CliInfo, UnreadableFileExitsOne)
{
    fx::ScratchDir dir;
    fx::WriteAll(dir.File("junk"), fx::Bytes(300, 1));
    CliRun r = Cli("info " + dir.File("junk"));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(Cli("frames " + dir.File("nothing-here")).code, 1);
}

TEST(CliFrames, UnitsThenClosingLine)
{
    fx::ScratchDir dir;
    std::string file = dir.File("a.264");
    auto rec = fx::Plain(0x700, 1, 3);
    ASSERT_TRUE(fixture::Write(file, rec));

    auto all = Lines(Cli("frames " + file + " --channel 3").out);
    ASSERT_EQ(all.size(), 18u);  // 17 units (the last ends at the end of the file) + the closing line
    EXPECT_EQ(Number(all[0], "type"), 0x13);
    EXPECT_EQ(Number(all[0], "key"), 1);
    EXPECT_EQ(Number(all[0], "offset"), 28896);
    EXPECT_EQ(Number(all[0], "held"), 65);
    uLong crc = crc32(crc32(0L, Z_NULL, 0), rec.records[0].payload.data(), uInt(rec.records[0].payload.size()));
    EXPECT_EQ(Number(all[0], "crc32"), (long long)crc);
    EXPECT_EQ(Number(all[1], "type"), 0x23);
    EXPECT_EQ(Number(all[16], "second"), 2);
    EXPECT_EQ(all[17].rfind("{\"end\": true, \"second\": 2, \"offset\": ", 0), 0u) << all[17];
    EXPECT_NE(all[17].find("\"eof\": true}"), std::string::npos);

    auto keys = Lines(Cli("frames " + file + " --seek 1 --step 1").out);
    ASSERT_EQ(keys.size(), 2u);  // entry 2, then +1 fails at the last entry
    EXPECT_EQ(Number(keys[0], "timestamp"), 1002000);
    EXPECT_EQ(Number(keys[1], "second"), 2);

    auto back = Lines(Cli("frames " + file + " --seek 2 --step -1 --limit 1").out);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(Number(back[0], "timestamp"), 1001000);

    auto shared = Lines(Cli("frames " + file + " --shared").out);
    ASSERT_EQ(shared.size(), 1u);  // no records besides video and audio
    EXPECT_NE(shared[0].find("\"eof\": true"), std::string::npos);

    EXPECT_EQ(Cli("frames " + file + " --step 2").code, 2);
}
