// vidorra-cli and quillon as a build without FFmpeg and Qt makes them: what needs FFmpeg is
// refused with its name and exit status 1, before anything is read or written; the language
// look-up and the settings' language work in plain C++. A full build runs the same look-ups.
#include "CommandRun.h"
#include "RecordingWriter.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using testsupport::CommandRun;
using testsupport::Quote;
using testsupport::RunCommand;
using testsupport::Stderr;

namespace {

CommandRun Cli(const std::string& args)
{
    return RunCommand(std::string(VIDORRA_CLI) + " " + args + " 2>&1", Stderr::Shown);
}

} // namespace

TEST(CoreJobs, WhatNeedsFfmpegIsRefusedByName)
{
#ifndef VIDORRA_NO_FFMPEG
    GTEST_SKIP() << "this build has FFmpeg";
#else
    testsupport::TempDir dir;
    const std::string file = dir.File("a.264");
    ASSERT_TRUE(fixture::Write(file, fixture::WithChannels(0x600, 1)));
    std::filesystem::create_directories(dir / "out");
    const std::string range = " --date 2026-12-14 --from 09:00:00 --to 09:30:00 --out " + Quote(dir / "out");
    struct Case {
        std::string args;
        const char* what;
    };
    const Case cases[] = {
        {"snapshot " + Quote(file) + " --out " + Quote(dir / "a.png"), "snapshot"},
        {"export " + Quote(dir.Path()) + range + " --format mp4", "export --format mp4"},
        {"export " + Quote(dir.Path()) + range + " --format mkv", "export --format mkv"},
        {"export " + Quote(dir.Path()) + range + " --format mkv --overlay", "export --overlay"},
        {"export " + Quote(dir.Path()) + range + " --format mp4 --mosaic", "export --mosaic"},
    };
    for (const Case& c : cases) {
        const CommandRun r = Cli(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.output, std::string("vidorra-cli: this build has no FFmpeg: ") + c.what + "\n") << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
#endif
}

TEST(CoreJobs, LanguageLookUpAndTheSettingsLanguage)
{
    const std::string lng = std::string(VIDORRA_LANGUAGE_DIR) + "/rus.lng";
    CommandRun r = Cli("lang " + Quote(lng) + " FORM_QUILLON BUTTON_CLOSE");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Закрыть\n");
    r = Cli("lang " + Quote(lng) + " FORM_NONE KEY_NONE 'the default'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "the default\n");

    // quillon's words: those of the file the settings name, by a bare name as they store it.
    testsupport::TempDir config, dir;
    std::filesystem::create_directories(config / "Tavrel");
    std::ofstream(config / "Tavrel" / "Vidorra.conf") << "[General]\nGpsCalib=1\nLangFile=cht.lng\n";
    r = RunCommand("XDG_CONFIG_HOME=" + Quote(config.Path()) + " LC_ALL=C.UTF-8 " + Quote(QUILLON_BIN) + " " +
                       Quote(dir / "none.h264") + " " + Quote(dir / "out.avi") + " 2>&1",
                   Stderr::Shown);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("無法開啟輸入檔案"), std::string::npos) << r.output;

    // Stored settings that name no file keep the built-in words, whatever the system's language.
    std::ofstream(config / "Tavrel" / "Vidorra.conf") << "[General]\nGpsCalib=1\n";
    r = RunCommand("XDG_CONFIG_HOME=" + Quote(config.Path()) + " LC_ALL=ru_RU.UTF-8 " + Quote(QUILLON_BIN) + " " +
                       Quote(dir / "none.h264") + " " + Quote(dir / "out.avi") + " 2>&1",
                   Stderr::Shown);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Cannot open the input file"), std::string::npos) << r.output;
}

// A file that cannot be written names the path and the system's reason.
TEST(CoreJobs, AFailedWriteNamesThePathAndTheReason)
{
    testsupport::TempDir dir;
    const std::string out = (dir / "none" / "vidorra-cli").string();
    const CommandRun r = Cli("completion bash --out " + Quote(out));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(out), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("No such file or directory"), std::string::npos) << r.output;
}
