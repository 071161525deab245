// quillon INPUT OUTPUT.avi: exit 0 and silence on success, a message on stderr and exit 1 on failure.
#include "H264Units.h"
#include "QuillonInput.h"

#include <gtest/gtest.h>

using namespace qtest;

namespace {
CommandRun Quillon(const std::string& args)
{
    // A window must never be needed, so no display is given.
    return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=none " + Quote(QUILLON_BIN) + " " + args);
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
    const Case cases[] = {
        {Quote(dir / "none.h264") + " " + Quote(dir / "out.avi"), "Cannot open the input file"},
        {Quote(dir / "short.h264") + " " + Quote(dir / "out.avi"), "100-byte header"},
        {Quote(dir / "in.h264") + " " + Quote(dir / "nowhere" / "out.avi"), "Cannot create the output file"},
        {Quote(dir / "in.h264"), "usage: quillon"},
        {"a b c", "usage: quillon"},
        {Quote(dir / "empty.h264") + " " + Quote(dir / "empty.avi"), "no video record"},
    };
    WriteFile(dir / "empty.h264", BuildInput(25, 704, 576, {}));
    for (const Case& c : cases) {
        const CommandRun r = Quillon(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.avi"));
}

TEST(CommandLine, ACutLastRecordIsConvertedWithAWarning)
{
    TempDir dir;
    Record cut = Video(30, false);
    cut.lengthField = 500;
    WriteFile(dir / "in.h264", BuildInput(25, 704, 576, {Video(100, true), cut}));
    const CommandRun r = Quillon(Quote(dir / "in.h264") + " " + Quote(dir / "out.avi"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("warning"), std::string::npos) << r.output;
}
