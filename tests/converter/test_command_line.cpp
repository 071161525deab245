// quillon INPUT OUTPUT.avi: exit 0 and silence on success, a message on stderr and exit 1 on failure.
#include "H264Units.h"
#include "QuillonInput.h"

#include <gtest/gtest.h>

using namespace qtest;

namespace {
// Runs quillon with the settings folder `config` (Vidorra's settings live there) and the system
// language `lang`; by default no settings and English.
CommandRun Quillon(const std::string& args, const std::filesystem::path& config = {},
                   const std::string& lang = "C.UTF-8")
{
    // One empty settings folder serves the runs that name none, which keeps the settings of
    // whoever runs the tests out of the result. It is static, so it lasts until the program ends.
    // LANGUAGE, LC_ALL and LC_MESSAGES are unset below because they would override LANG.
    static const TempDir none;
    // A window must never be needed, so no display is given.
    return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE -u LC_ALL -u LC_MESSAGES QT_QPA_PLATFORM=none"
                      " LANG=" + lang + " XDG_CONFIG_HOME=" + Quote(config.empty() ? none.Path() : config) + " " +
                      Quote(QUILLON_BIN) + " " + args);
}
} // namespace

TEST(CommandLine, ConvertsWithoutAWindow)
{
    TempDir dir;
    const Bytes input = BuildInput(25, 704, 576, {Video(100, true), Audio(84), Video(51)});
    WriteFile(dir / "in.h264", input);
    const CommandRun r = Quillon(Quote(dir / "in.h264") + " " + Quote(dir / "out.avi"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    // Header 324, video 8 + 100, audio 8 + 80, video 8 + 51 and a pad byte, then the index head
    // and two entries of 16: 620 bytes.
    EXPECT_EQ(ReadFile(dir / "out.avi").size(), 324u + 108 + 88 + 60 + 8 + 32);
    EXPECT_EQ(ReadFile(dir / "in.h264"), input);
}

TEST(CommandLine, FailuresSayWhyAndExitOne)
{
    TempDir dir;
    WriteFile(dir / "short.h264", Bytes(40, 0));
    WriteFile(dir / "in.h264", BuildInput(25, 704, 576, {Video(10, true)}));
    struct Case {
        std::string args;
        const char* says;
    };
    // Apart from the usage cases, each line has one thing wrong: in.h264 is a good input, so with
    // it the missing output folder is the sole cause of failure.
    const Case cases[] = {
        {Quote(dir / "none.h264") + " " + Quote(dir / "out.avi"), "Cannot open the input file"},
        {Quote(dir / "short.h264") + " " + Quote(dir / "out.avi"), "100-byte header"},
        {Quote(dir / "in.h264") + " " + Quote(dir / "nowhere" / "out.avi"), "Cannot create the output file"},
        {Quote(dir / "in.h264"), "usage: quillon"},
        {"a b c", "usage: quillon"},
        {Quote(dir / "empty.h264") + " " + Quote(dir / "empty.avi"), "no video record"},
    };
    // The table above holds just paths, so this input can be written after it, as long as that
    // happens before the loop runs.
    WriteFile(dir / "empty.h264", BuildInput(25, 704, 576, {}));
    for (const Case& c : cases) {
        const CommandRun r = Quillon(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.avi"));
}

// The message's words follow Vidorra's language setting, or the system's language without one.
TEST(CommandLine, FailuresSpeakTheUsersLanguage)
{
    TempDir dir, config;
    std::filesystem::create_directories(config / "Tavrel");
    // VIDORRA_LANGUAGE_DIR has to be a string literal, since it is joined to its neighbours when
    // compiled.
    const std::string conf = "[General]\nLangFile=" VIDORRA_LANGUAGE_DIR "/chs.lng\n";
    WriteFile(config / "Tavrel" / "Vidorra.conf", Bytes(conf.begin(), conf.end()));
    const std::string args = Quote(dir / "none.h264") + " " + Quote(dir / "out.avi");
    // The system language stays at the C.UTF-8 default here, so Chinese words can come from the
    // settings file alone.
    const CommandRun set = Quillon(args, config.Path());
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.output.find("无法打开输入文件"), std::string::npos) << set.output;
    // The empty path selects the folder without settings, which leaves LANG to decide.
    const CommandRun system = Quillon(args, {}, "ru_RU.UTF-8");
    EXPECT_EQ(system.status, 1);
    EXPECT_NE(system.output.find("Не удаётся открыть входной файл"), std::string::npos) << system.output;
}

TEST(CommandLine, ACutLastRecordIsConvertedWithAWarning)
{
    TempDir dir;
    Record cut = Video(30, false);
    // The head declares 500 bytes and 30 follow. The run still counts as a success, so the exit
    // status stays 0 and the warning is the one sign of the cut.
    cut.lengthField = 500;
    WriteFile(dir / "in.h264", BuildInput(25, 704, 576, {Video(100, true), cut}));
    const CommandRun r = Quillon(Quote(dir / "in.h264") + " " + Quote(dir / "out.avi"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("warning"), std::string::npos) << r.output;
}
