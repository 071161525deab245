// vidorra-cli's command line: misuse is refused with one line and exit 2, the values callers pass
// are taken, help and version, completions, quiet libraries and the progress on stderr.
#include "CommandRun.h"
#include "SampleRecordings.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using testsupport::CommandRun;
using testsupport::Quote;
using testsupport::RunCommand;
namespace fs = std::filesystem;

namespace {

const std::string kCli = Quote(VIDORRA_CLI);

// Standard error alone (standard output is dropped).
CommandRun Errors(const std::string& args)
{
    // The brackets confine the redirection to the program, so what remains for RunCommand to
    // capture is standard error. The exit status is still the program's.
    return RunCommand("(" + kCli + " " + args + " >/dev/null)");
}

// Standard output alone.
CommandRun Output(const std::string& args)
{
    return RunCommand("(" + kCli + " " + args + " 2>/dev/null)");
}

int Lines(const std::string& text)
{
    // Counts line ends, so text after the last newline is not counted.
    return int(std::count(text.begin(), text.end(), '\n'));
}

// A folder holding one recording of 2026-12-14 09:00:00, two seconds with sound.
fs::path DayFolder(const std::string& name)
{
    // Recordings go into `in` and exports into `out`, which keeps exported files out of the folder
    // being scanned.
    const fs::path dir = testsupport::FreshDir(name);
    sample::Spec spec;
    spec.seconds = 2;
    spec.width = 64;
    spec.height = 64;
    spec.fps = 5;
    spec.gps = false;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a path.
    for (const sample::File& f : sample::Build(spec))
        EXPECT_TRUE(fixture::Write((dir / "in" / f.name).string(), f.recording));
    return dir;
}

} // namespace

TEST(CliCommandLine, MisuseIsRefusedWithOneLineAndExitTwo)
{
    // The strings go to the shell as they stand. The named files need not exist: misuse has to be
    // found before a file is opened, otherwise a missing x.264 would give status 1 instead of 2.
    const char* const cases[] = {
        "",
        "bogus",
        "--bogus",
        // an option the command does not know, first, in the middle and last
        "info --mosaic x.264",
        "info x.264 --mosaic",
        "info --channel 1 --mosaic x.264",
        "frames x.264 --mosaic 2",
        "scan /tmp --mosaic",
        "repair --mosaic x.264",
        "snapshot x.264 --out x.png --mosaic",
        "audio x.264 --out x.wav --mosaic",
        "lang --mosaic a b c",
        "gps x.264 --format gpx --out - --mosaic",
        "export /tmp --date 2026-12-14 --from 09:00:00 --to 09:30:00 --out /tmp --bogus",
        "export --bogus /tmp --date 2026-12-14 --from 09:00:00 --to 09:30:00 --out /tmp",
        "export /tmp --date 2026-12-14 --bogus 1 --from 09:00:00 --to 09:30:00 --out /tmp",
        "export /tmp --date 2026-12-14 --from 09:00:00 --to 09:30:00 --out /tmp --mosaic 1",
        // a missing value, a missing argument or option
        "info x.264 --channel",
        "frames x.264 --seek",
        "info",
        "repair",
        "lang a b",
        "snapshot x.264",
        "audio x.264",
        "gps x.264 --format gpx",
        "gps x.264 --out -",
        "export /tmp --date 2026-12-14 --from 09:00:00 --to 09:30:00",
        "export --date 2026-12-14 --from 09:00:00 --to 09:30:00 --out /tmp",
        // values of the wrong form
        "info x.264 --channel abc",
        "info x.264 --channel -1",
        "info x.264 --channel 1.5",
        "info x.264 --channel 99999999999",
        "frames x.264 --step 2",
        "frames x.264 --seek -1",
        "frames x.264 --limit many",
        "snapshot x.264 --second -1 --out x.png",
        "scan /tmp --date 2018-13-01",
        "scan /tmp --date 14.12.2026",
        "scan /tmp --date 2018-01-01 --from 25:00",
        "scan /tmp --date 2018-01-01 --to 10",
        "scan /tmp --from 10:00",
        "gps x.264 --format gpx --out - --from 09:00:00",
        "gps x.264 --format svg --out -",
        "export /tmp --date 2026-12-32 --from 09:00:00 --to 09:30:00 --out /tmp",
        "export /tmp --date 2026-12-14 --from 9:00 --to 09:30:00 --out /tmp",
        "export /tmp --date 2026-12-14 --from 09:00:00 --to 09:30:00 --out /tmp --format avi2",
        "completion fish",
        // an extra path
        "info a.264 b.264",
        "frames a.264 b.264",
        "scan /tmp /var",
        "snapshot a.264 b.264 --out x.png",
        "audio a.264 b.264 --out x.wav",
        "lang a b c d e",
        "gps a.264 b.264 --format gpx --out -",
        "export /tmp /var --date 2026-12-14 --from 09:00:00 --to 09:30:00 --out /tmp",
    };
    for (const char* args : cases) {
        const CommandRun r = Errors(args);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
        // One line and no more, so neither a usage text nor a second message may follow the
        // complaint.
        EXPECT_EQ(Lines(r.output), 1) << args << "\n" << r.output;
        // rfind with position 0 tests for a prefix: the line has to begin with the program's name.
        EXPECT_EQ(r.output.rfind("vidorra-cli", 0), 0u) << args << "\n" << r.output;
    }
}

TEST(CliCommandLine, TakesTheValuesCallersPass)
{
    const fs::path dir = testsupport::FreshDir("values");
    // This file is never created. Status 1 in the cases below therefore proves that the arguments
    // were accepted and the command went on to look for it.
    const std::string none = Quote(dir / "none.264");
    struct Case {
        std::string args;
        int status;
    };
    // Besides plain values, these cover the --name=value form, a negative value that could be
    // taken for an option, times with and without seconds, and the common options placed before
    // and after the command.
    const Case cases[] = {
        // a path that does not exist is a failure, not misuse
        {"info " + none, 1},
        {"info " + none + " --channel 12", 1},
        {"info --channel=3 " + none, 1},
        {"frames " + none + " --step -1 --seek 0 --limit 1 --shared", 1},
        {"frames " + none + " --step=-1", 1},
        {"repair " + none + " " + none, 1},
        {"snapshot " + none + " --channel 9 --second 2 --out " + Quote(dir / "x.jpg"), 1},
        {"audio " + none + " --out " + Quote(dir / "x.wav"), 1},
        {"gps " + none + " --format csv --out -", 1},
        {"scan " + Quote(dir) + " --date 2026-12-14 --from 09:00 --to 10:30", 0},
        {"scan " + Quote(dir) + " --date 2026-12-14 --from 09:00:00 --to 10:30:59 --details", 0},
        {"-q scan " + Quote(dir), 0},
        {"scan " + Quote(dir) + " -v --quiet", 0},
        {"lang " + none + " Form Key Shown", 1},
    };
    for (const Case& c : cases) {
        const CommandRun r = RunCommand(kCli + " " + c.args);
        // The scan cases end with 0 because the folder exists and is merely empty.
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    }
    // A missing language file still prints the default text on standard output, although the
    // status is 1, so a caller can use the text either way.
    EXPECT_EQ(Output("lang " + none + " Form Key Shown").output, "Shown\n");
    // An open span is accepted: --from needs --date but not --to.
    EXPECT_EQ(Output("scan " + Quote(dir) + " --date 2026-12-14 --from 09:00:00").output, "{\"days\": []}\n");
}

TEST(CliCommandLine, HelpAndVersion)
{
    CommandRun r = Output("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, std::string("vidorra-cli ") + VIDORRA_VERSION + "\n");

    for (const char* args : {"--help", "-h"}) {
        r = Output(args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_NE(r.output.find("Usage: vidorra-cli"), std::string::npos) << r.output;
        // The two spaces before the name and the one after it match an entry in the command list,
        // and not the same word elsewhere in the help.
        for (const char* command : {"info", "frames", "scan", "repair", "snapshot", "audio", "lang", "export", "gps"})
            EXPECT_NE(r.output.find(std::string("  ") + command + " "), std::string::npos) << command;
    }
    struct Case {
        const char* command;
        const char* mentions;
    };
    // Pairs a command with a word its own help must contain, which shows that the help is the
    // command's and not the general one.
    for (const Case& c : {Case{"info", "--channel"}, Case{"frames", "--step"}, Case{"scan", "--details"},
                          Case{"repair", "FILE"}, Case{"snapshot", "--second"}, Case{"audio", "--out"},
                          Case{"lang", "DEFAULT"}, Case{"export", "--format"}, Case{"gps", "--format"}}) {
        // Help comes before any check of the other arguments.
        r = Output(std::string(c.command) + " --help");
        EXPECT_EQ(r.status, 0) << c.command;
        EXPECT_NE(r.output.find(std::string("Usage: vidorra-cli ") + c.command), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output;
        // The same unknown option is misuse without --help. With it, help wins even when it comes
        // later on the line.
        EXPECT_EQ(Errors(std::string(c.command) + " --bogus --help").status, 0) << c.command;
    }
}

TEST(CliCommandLine, CompletionsComeFromTheSameDefinitions)
{
    const fs::path dir = testsupport::FreshDir("completion");
    ASSERT_EQ(RunCommand(kCli + " completion bash --out " + Quote(dir / "vidorra-cli")).status, 0);
    // bash -n parses the script without running it.
    ASSERT_EQ(RunCommand("bash -n " + Quote(dir / "vidorra-cli")).status, 0);
    // What bash offers for the words typed so far (the last one is being completed).
    const auto complete = [&](const std::string& words) {
        // Does by hand what bash does on the Tab key: COMP_WORDS holds the typed words, COMP_CWORD
        // the index of the last, and the function leaves its offers in COMPREPLY. For `export
        // --fo` there are three words, so the index is 2. The offers are printed on one line,
        // joined by spaces.
        return RunCommand("bash -c " +
                          Quote("source " + Quote(dir / "vidorra-cli") + "; COMP_WORDS=(vidorra-cli " + words +
                                "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vidorra_cli; echo \"${COMPREPLY[*]}\""))
            .output;
    };
    EXPECT_EQ(complete("exp"), "export\n");
    EXPECT_EQ(complete("export --fo"), "--format\n");
    // The quoted empty string is a new word not yet begun, so all values of the option are
    // offered, in the order of the definition.
    EXPECT_EQ(complete("export --format ''"), "avi mp4 mkv\n");
    EXPECT_EQ(complete("frames x.264 --step ''"), "0 1 -1\n");
    EXPECT_EQ(complete("gps x.264 --format k"), "kml\n");
    // An option ahead of the command must not be taken for the command, or the options of info
    // would not be found.
    EXPECT_EQ(complete("-q info --ch"), "--channel\n");
    EXPECT_EQ(complete("--ver"), "--version --verbose\n");

    const CommandRun zsh = Output("completion zsh");
    EXPECT_EQ(zsh.status, 0);
    // zsh looks for this tag on the first line of a completion file, so nothing may come before
    // it.
    EXPECT_EQ(zsh.output.rfind("#compdef vidorra-cli\n", 0), 0u);
    EXPECT_NE(zsh.output.find("(avi mp4 mkv)"), std::string::npos);
    // The syntax check needs zsh itself and is left out where it is not installed; the text checks
    // above run regardless.
    if (RunCommand("command -v zsh").status == 0) {
        ASSERT_EQ(RunCommand(kCli + " completion zsh --out " + Quote(dir / "_vidorra-cli")).status, 0);
        EXPECT_EQ(RunCommand("zsh -n " + Quote(dir / "_vidorra-cli")).status, 0);
    }
}

// An MP4 export with sound: libav's own lines stay away unless asked for; the progress lines
// come when stderr is not a terminal, a bar when it is, and neither with --quiet.
TEST(CliCommandLine, StderrHoldsProgressAndNoLibraryLines)
{
    const fs::path dir = DayFolder("stderr");
    // The span of ten minutes is much longer than the two recorded seconds, so the export has to
    // finish on the material it finds. The same arguments serve the runs below, which export into
    // the same folder again.
    const std::string args = "export " + Quote(dir / "in") + " --date 2026-12-14 --from 09:00:00 --to 09:10:00 --out " +
                             Quote(dir / "out") + " --format mp4";
    const CommandRun plain = Errors(args);
    EXPECT_EQ(plain.status, 0) << plain.output;
    // libav starts its log lines with a component name and an address, such as [mp4 @ 0x...], so
    // this piece of text gives them away.
    EXPECT_EQ(plain.output.find(" @ 0x"), std::string::npos) << plain.output;
    EXPECT_NE(plain.output.find("channel 1: done\n"), std::string::npos) << plain.output;

    const CommandRun quiet = Errors(args + " --quiet");
    EXPECT_EQ(quiet.status, 0) << quiet.output;
    // Quiet covers the progress as well as the messages: a successful run writes nothing at all to
    // standard error.
    EXPECT_EQ(quiet.output, "");

    // -v lets the libraries speak (so the first check above could have seen them).
    const CommandRun verbose = Errors("-vv " + args);
    EXPECT_EQ(verbose.status, 0) << verbose.output;
    EXPECT_NE(verbose.output.find(" @ 0x"), std::string::npos) << verbose.output;

    // On a terminal: one line redrawn in place, with the percentage and the times.
    const CommandRun bar = RunCommand("script -qec " + Quote(kCli + " " + args + " >/dev/null") + " /dev/null");
    // script gives the command a pseudo-terminal, which makes standard error look like a screen.
    // Its -e passes on the command's exit status, -q drops script's own lines, and the typescript
    // goes to /dev/null. The redirection inside the quoted command discards standard output, so
    // the bar is what remains.
    EXPECT_EQ(bar.status, 0) << bar.output;
    EXPECT_NE(bar.output.find("\r"), std::string::npos) << bar.output;
    EXPECT_NE(bar.output.find("100%"), std::string::npos) << bar.output;
    EXPECT_NE(bar.output.find(" taken"), std::string::npos) << bar.output;
    // The per-channel percentage lines belong to the form without a terminal and must not be mixed
    // into the bar.
    EXPECT_EQ(bar.output.find("channel 1: 100%"), std::string::npos) << bar.output;
    const CommandRun quietBar =
        RunCommand("script -qec " + Quote(kCli + " " + args + " -q >/dev/null") + " /dev/null");
    EXPECT_EQ(quietBar.status, 0);
    // Quiet has to win over the terminal too: not even a carriage return may be written.
    EXPECT_EQ(quietBar.output, "");
}
