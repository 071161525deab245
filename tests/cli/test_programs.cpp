// --help and --version of the three programs, without a display; unknown options refused.
#include "CommandRun.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::CommandRun;
using testsupport::Quote;
using testsupport::RunCommand;

namespace {

struct Program {
    const char* name;
    const char* path;
    int misuseStatus;   // quillon keeps its one failure status for every wrong command line
};

const Program kPrograms[] = {
    {"vidorra-cli", VIDORRA_CLI, 2},
#ifdef QUILLON_BIN
    {"quillon", QUILLON_BIN, 1},
#endif
#ifdef VIDORRA_BIN
    {"vidorra", VIDORRA_BIN, 2},
#endif
};

// Without any display: the help and a refusal must never need a window.
CommandRun RunProgram(const Program& p, const std::string& args, const char* streams)
{
    return RunCommand("(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= " + Quote(p.path) + " " + args + " " +
                      streams + ")");
}

} // namespace

TEST(Programs, HelpAndVersionWithoutADisplay)
{
    for (const Program& p : kPrograms) {
        CommandRun r = RunProgram(p, "--version", "2>/dev/null");
        EXPECT_EQ(r.status, 0) << p.name;
        EXPECT_EQ(r.output, std::string(p.name) + " " + VIDORRA_VERSION + "\n");
        for (const char* help : {"--help", "-h"}) {
            r = RunProgram(p, help, "2>/dev/null");
            EXPECT_EQ(r.status, 0) << p.name << " " << help;
            // "Usage: PROGRAM", the program as it was called (Qt names it by its path)
            const size_t usage = r.output.find("sage: ");
            EXPECT_NE(usage, std::string::npos) << r.output;
            EXPECT_NE(r.output.find(p.name, usage), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("--version"), std::string::npos) << r.output;
        }
    }
}

TEST(Programs, UnknownOptionsAreRefusedNotTakenAsPaths)
{
    struct Case {
        const char* args;
        const char* named;   // the message names the option
    };
    for (const Program& p : kPrograms) {
        for (const Case& c : {Case{"--mosaic", "mosaic"}, Case{"--mosaic /tmp", "mosaic"}, Case{"/tmp --mosaic", "mosaic"},
                              Case{"-z", "z"}}) {
            const CommandRun r = RunProgram(p, c.args, ">/dev/null");
            EXPECT_EQ(r.status, p.misuseStatus) << p.name << " " << c.args;
            EXPECT_EQ(r.output.rfind(std::string(p.name) + ": ", 0), 0u) << p.name << " " << c.args << "\n" << r.output;
            EXPECT_NE(r.output.find(c.named), std::string::npos) << p.name << " " << c.args << "\n" << r.output;
            EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << p.name << " " << c.args << "\n" << r.output;
        }
    }
}
