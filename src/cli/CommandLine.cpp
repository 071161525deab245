/*
 * Declares each subcommand with CLI11, parses argv and runs the one command that was named. The
 * Define functions bind options by reference to option structs on RunCommandLine's stack, so
 * parsing fills the structs and the matching Cmd function then reads them. Validators refuse badly
 * formed values during the parse, before a command starts. The type names given to options also
 * feed the shell completions, which read this same CLI::App, so changing one can change what the
 * shell offers. Parse errors are reduced to one line on stderr and exit code 2.
 */
#include "CommandLine.h"

#include "Commands.h"
#include "Completions.h"
#include "DayRange.h"
#include "Progress.h"
#include "ReaderOpen.h"

#include <CLI/CLI.hpp>

#ifndef VIDORRA_NO_FFMPEG
extern "C" {
#include <libavutil/log.h>
}
#endif

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#ifndef VIDORRA_VERSION_STRING
#define VIDORRA_VERSION_STRING "0.0.0"
#endif

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();

// ---- The forms of values. A check returns "" for a good value, else what is wrong with it.
// Their descriptions stay empty, so that help and completions show the type names given below.

CLI::Validator Check(std::function<bool(const std::string&)> ok, std::string want)
{
    return CLI::Validator(
        [ok = std::move(ok), want = std::move(want)](std::string& value) {
            // CLI11 takes an empty string as success and anything else as the error text, for
            // example "want HH:MM:SS, not 'x'".
            return ok(value) ? std::string() : want + ", not '" + value + "'";
        },
        "");
}

CLI::Validator WholeNumber(long long lo, long long hi)
{
    // An upper bound at the limit of int or long long is left out of the message but still
    // enforced by the check below.
    const std::string want =
        hi == std::numeric_limits<long long>::max() || hi == kIntMax
            ? "want a whole number from " + std::to_string(lo)
            : "want a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return Check(
        [lo, hi](const std::string& text) {
            long long v = 0;
            // The range is tested only once ParseInt has succeeded, so text that is no number
            // fails whatever v holds.
            return ParseInt(text, &v) && v >= lo && v <= hi;
        },
        want);
}

CLI::Validator OneOf(std::vector<std::string> choices)
{
    std::string want = "want ";
    // The last choice is joined with "or": 0, 1 and -1 give "want 0, 1 or -1".
    for (size_t i = 0; i < choices.size(); ++i)
        want += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    // The list is captured by value because the validator is called during the parse, long after
    // this function has returned.
    return Check(
        [choices](const std::string& text) {
            for (const std::string& c : choices)
                if (text == c)
                    return true;
            return false;
        },
        want);
}

std::string Choices(const std::vector<std::string>& choices)
{
    // avi, mp4 and mkv give "avi|mp4|mkv"; the completions split this type name at the bars to get
    // the choices back.
    std::string names;
    for (const std::string& c : choices)
        names += (names.empty() ? "" : "|") + c;
    return names;
}

// These checks drop the parsed value: the option keeps its text, and the command receives that
// string.
const CLI::Validator kDay = Check([](const std::string& t) { PackedDate d; return ParseDay(t, &d); }, "want YYYY-MM-DD");
const CLI::Validator kSecondOfDay =
    Check([](const std::string& t) { int s; return ParseSecondOfDay(t, &s); }, "want HH:MM:SS");
const CLI::Validator kClock = Check([](const std::string& t) { int s; return ParseClock(t, &s); }, "want HH:MM or HH:MM:SS");
const CLI::Validator kNotEmpty = Check([](const std::string& t) { return !t.empty(); }, "want a name");

// ---- Options several commands share. The type names tell the completions what to offer:
// FILE-like names complete files, FOLDER and DIR folders, "a|b|c" its choices.

// A positional argument; its name says what it is (and what the completions offer).
template <class T>
CLI::Option* AddArgument(CLI::App* c, const std::string& name, T& value, const std::string& what)
{
    // The empty type name makes the completions fall back on the argument's name, so "FILE" here
    // decides that files are offered.
    return c->add_option(name, value, what)->type_name("");
}

CLI::Option* AddChannel(CLI::App* c, int& channel)
{
    return c->add_option("--channel", channel, "the channel (camera) to read; 0 is the first")
        ->type_name("N")
        ->check(WholeNumber(0, kIntMax));
}

CLI::Option* AddChoice(CLI::App* c, const std::string& name, std::string& value, const std::vector<std::string>& choices,
                       const std::string& what)
{
    // One list supplies both the type name and the check, so help, completions and accepted values
    // agree. When the option is absent, value keeps what it held, such as "avi" for export.
    return c->add_option(name, value, what)->type_name(Choices(choices))->check(OneOf(choices));
}

// ---- The commands. Each Define… adds one subcommand bound to its options.

CLI::App* DefineInfo(CLI::App& app, InfoOptions& o)
{
    CLI::App* c = app.add_subcommand("info", "What a reader knows about one channel of a recording (one JSON object)");
    AddArgument(c, "FILE", o.file, "the recording")->required();
    AddChannel(c, o.channel);
    return c;
}

CLI::App* DefineFrames(CLI::App& app, FramesOptions& o)
{
    CLI::App* c = app.add_subcommand("frames", "The frame units a reader hands out (one JSON line each, then a closing line)");
    AddArgument(c, "FILE", o.file, "the recording")->required();
    AddChannel(c, o.channel);
    // Zero is the lowest value accepted, so -1 in o.seek can only mean that no seek was asked for.
    c->add_option("--seek", o.seek, "seek to this second first")->type_name("SECONDS")->check(WholeNumber(0, kIntMax));
    // Written out by hand because AddChoice binds a string and o.step is an int: the text is
    // checked as typed, then converted.
    c->add_option("--step", o.step, "0 reads on, 1 steps to the next key frame, -1 to the one before")
        ->type_name("0|1|-1")
        ->check(OneOf({"0", "1", "-1"}));
    c->add_flag("--shared", o.shared, "read records shared by all channels too");
    c->add_option("--limit", o.limit, "stop after K units")
        ->type_name("K")
        ->check(WholeNumber(0, std::numeric_limits<long long>::max()));
    return c;
}

CLI::App* DefineScan(CLI::App& app, ScanOptions& o)
{
    CLI::App* c = app.add_subcommand("scan", "Finds the recordings in a folder tree (one JSON object: days and recordings)");
    AddArgument(c, "FOLDER", o.folder, "the folder to search")->required()->check(kNotEmpty);
    // The pointer is kept so that --from and --to can require --date; a time without a day ends as
    // a parse error with exit code 2.
    CLI::Option* date = c->add_option("--date", o.date, "only this day")->type_name("YYYY-MM-DD")->check(kDay);
    c->add_option("--from", o.from, "only recordings from this time of the day")
        ->type_name("HH:MM")
        ->check(kClock)
        ->needs(date);
    c->add_option("--to", o.to, "only recordings up to this time of the day")->type_name("HH:MM")->check(kClock)->needs(date);
    c->add_flag("--details", o.details, "open each recording for its duration, channels and alarms");
    return c;
}

CLI::App* DefineRepair(CLI::App& app, RepairOptions& o)
{
    CLI::App* c = app.add_subcommand("repair", "Rebuilds the index of each recording in place (one JSON line each)");
    // The vector lets FILE repeat, and the completions see that through its expected maximum;
    // required() still demands at least one.
    AddArgument(c, "FILE", o.files, "the recordings")->required();
    return c;
}

CLI::App* DefineSnapshot(CLI::App& app, SnapshotOptions& o)
{
    CLI::App* c = app.add_subcommand("snapshot", "Saves the first picture from a second on (.bmp, .png or .jpg)");
    AddArgument(c, "FILE", o.file, "the recording")->required();
    AddChannel(c, o.channel);
    c->add_option("--second", o.second, "the second to start from")->type_name("S")->check(WholeNumber(0, kIntMax));
    c->add_option("--out", o.out, "the picture to write; its name says the format")->type_name("PICTURE")->required();
    return c;
}

CLI::App* DefineAudio(CLI::App& app, AudioOptions& o)
{
    CLI::App* c = app.add_subcommand("audio", "Decodes a channel's sound to a WAV file (8000 Hz mono)");
    AddArgument(c, "FILE", o.file, "the recording")->required();
    AddChannel(c, o.channel);
    c->add_option("--out", o.out, "the WAV file to write")->type_name("SOUND.wav")->required()->check(kNotEmpty);
    return c;
}

CLI::App* DefineLang(CLI::App& app, LangOptions& o)
{
    CLI::App* c = app.add_subcommand("lang", "The text the program shows for FORM/KEY with FILE as its language file");
    AddArgument(c, "FILE", o.file, "the language file")->required();
    AddArgument(c, "FORM", o.form, "the form (section) of the text")->required();
    AddArgument(c, "KEY", o.key, "the key of the text")->required();
    // Optional, and the text may be empty, so RunCommandLine records separately whether it was
    // given.
    AddArgument(c, "DEFAULT", o.fallback, "shown when the file has no such text");
    return c;
}

CLI::App* DefineExport(CLI::App& app, ExportOptions& o)
{
    CLI::App* c = app.add_subcommand("export", "Exports a day's range of a folder's recordings, one file per channel");
    AddArgument(c, "FOLDER", o.folder, "the folder holding the recordings")->required()->check(kNotEmpty);
    c->add_option("--date", o.date, "the day")->type_name("YYYY-MM-DD")->required()->check(kDay);
    c->add_option("--from", o.from, "the start of the range")->type_name("HH:MM:SS")->required()->check(kSecondOfDay);
    c->add_option("--to", o.to, "the end of the range")->type_name("HH:MM:SS")->required()->check(kSecondOfDay);
    c->add_option("--out", o.out, "the folder to write into")->type_name("DIR")->required();
    AddChoice(c, "--format", o.format, {"avi", "mp4", "mkv"}, "the container (default avi)");
    c->add_flag("--subtitles", o.subtitles, "write the time and GPS of each second as subtitles too");
    c->add_flag("--overlay", o.overlay, "draw the date, time, speed, position and camera into the pictures (mp4, mkv)");
    c->add_flag("--mosaic", o.mosaic, "tile every channel into one file (mp4, mkv)");
    return c;
}

CLI::App* DefineGps(CLI::App& app, GpsOptions& o)
{
    CLI::App* c = app.add_subcommand("gps", "Writes the vehicle's track of a recording or a folder as GPX, KML or CSV");
    // Bound directly because both kinds of path are welcome. The type name starts with a capital,
    // so the completions do not take its bar for a list of choices and offer files instead.
    c->add_option("SOURCE", o.source, "a recording or a folder of recordings")->type_name("FILE|FOLDER")->required()
        ->check(kNotEmpty);
    CLI::Option* date = c->add_option("--date", o.date, "only this day of the folder")->type_name("YYYY-MM-DD")->check(kDay);
    c->add_option("--from", o.from, "only fixes from this time of the day")->type_name("HH:MM:SS")->check(kSecondOfDay)
        ->needs(date);
    c->add_option("--to", o.to, "only fixes up to this time of the day")->type_name("HH:MM:SS")->check(kSecondOfDay)
        ->needs(date);
    AddChoice(c, "--format", o.format, {"gpx", "kml", "csv"}, "the track format")->required();
    // The type name F is matched whole by the completions, which offer files for it; "-" passes
    // the check like other non-empty text.
    c->add_option("--out", o.out, "the track file to write; - for standard output")->type_name("F")->required()
        ->check(kNotEmpty);
    return c;
}

CLI::App* DefineCompletion(CLI::App& app, CompletionOptions& o)
{
    CLI::App* c = app.add_subcommand("completion", "Prints the shell completion script for bash or zsh");
    AddChoice(c, "SHELL", o.shell, {"bash", "zsh"}, "the shell")->required();
    c->add_option("--out", o.out, "write the script to this file")->type_name("FILE");
    return c;
}

struct GlobalOptions {
    int verbose = 0;
    bool quiet = false;
};

void DefineGlobals(CLI::App& app, GlobalOptions& g)
{
    app.set_version_flag("--version", std::string("vidorra-cli ") + VIDORRA_VERSION_STRING, "print the version and exit");
    app.set_help_flag("-h,--help", "print this help and exit (after a command: that command's help)");
    // Bound to an int, the flag counts its uses: -vv gives 2.
    app.add_flag("-v,--verbose", g.verbose, "show the video libraries' own messages (again for more detail)");
    app.add_flag("-q,--quiet", g.quiet, "no progress on stderr (errors are still shown)");
}

// The libraries' messages are noise for a script; -v lets them through at rising levels.
void SetLibraryLogging(int verbose)
{
#ifdef VIDORRA_NO_FFMPEG
    (void)verbose;   // no video library to speak
#else
    // Five levels for verbose 0 to 4. The index is clamped, so -vvvvvv still means AV_LOG_TRACE
    // and stays inside the table.
    static const int kLevels[] = {AV_LOG_QUIET, AV_LOG_INFO, AV_LOG_VERBOSE, AV_LOG_DEBUG, AV_LOG_TRACE};
    av_log_set_level(kLevels[verbose < 0 ? 0 : verbose > 4 ? 4 : verbose]);
#endif
}

// "vidorra-cli COMMAND" for the command being parsed when an error came, else "vidorra-cli".
std::string Where(const CLI::App& app)
{
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        if (sub->parsed())
            return app.get_name() + " " + sub->get_name();
    return app.get_name();
}

// One line: CLI11's messages may hold line breaks.
std::string OneLine(std::string text)
{
    // Trailing breaks go first, otherwise they would turn into blanks at the end: "a\nb\n" becomes
    // "a b".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& ch : text)
        if (ch == '\n')
            ch = ' ';
    return text;
}

// What is wrong, in one line. The arguments nobody took say it best (an unknown option is the
// likely cause of a later "required" error too); else the parser's own message.
std::string Problem(const CLI::App& app, const CLI::ParseError& e)
{
    std::vector<std::string> options, others;
    // The true asks for the leftovers of subcommands too. A lone "-" has size 1 and counts as a
    // word, not an option.
    for (const std::string& a : app.remaining(true))
        (a.size() > 1 && a[0] == '-' ? options : others).push_back(a);
    const auto list = [](const std::vector<std::string>& words) {
        std::string text;
        for (const std::string& w : words)
            text += (text.empty() ? "'" : ", '") + w + "'";
        return text;
    };
    if (!options.empty())
        return (options.size() == 1 ? "unknown option " : "unknown options ") + list(options);
    bool command = false;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        command = command || sub->parsed();
    // Only without a parsed command can the first stray word be a mistyped command name; after
    // one, CLI11's own message is used.
    if (!command && !others.empty())
        return list({others.front()}) + " is not a command";
    return OneLine(e.what());
}

} // namespace

int RunCommandLine(int argc, char** argv)
{
    CLI::App app("Vidorra's core from the command line: recordings of vehicle video recorders.", "vidorra-cli");
    app.require_subcommand(1);
    // Set before the commands are created, because a CLI11 subcommand copies this setting from its
    // parent at creation.
    app.fallthrough();   // -v and -q after the command too
    app.footer("Exit status: 0 done, 1 failed (the message says why), 2 the command line is wrong.");
    GlobalOptions globals;
    // Also ahead of the commands: they inherit the help flag as it stands when they are added.
    DefineGlobals(app, globals);

    // The options and the lambdas below hold references to these structs, so they must stay alive
    // until the chosen command has returned.
    InfoOptions info;
    FramesOptions frames;
    ScanOptions scan;
    RepairOptions repair;
    SnapshotOptions snapshot;
    AudioOptions audio;
    LangOptions lang;
    ExportOptions exporting;
    GpsOptions gps;
    CompletionOptions completion;
    struct Command {
        CLI::App* app;
        std::function<int()> run;
    };
    // Building the table defines the commands as a side effect; the order of the rows is their
    // order in help and completions.
    const Command commands[] = {
        {DefineInfo(app, info), [&] { return CmdInfo(info); }},
        {DefineFrames(app, frames), [&] { return CmdFrames(frames); }},
        {DefineScan(app, scan), [&] { return CmdScan(scan); }},
        {DefineRepair(app, repair), [&] { return CmdRepair(repair); }},
        {DefineSnapshot(app, snapshot), [&] { return CmdSnapshot(snapshot); }},
        {DefineAudio(app, audio), [&] { return CmdAudio(audio); }},
        {DefineLang(app, lang),
         [&] {
             // Both names must match DefineLang, since CLI11 throws for an unknown one. The count
             // tells an absent DEFAULT from one that is given but empty.
             lang.hasFallback = app.get_subcommand("lang")->get_option("DEFAULT")->count() > 0;
             return CmdLang(lang);
         }},
        {DefineExport(app, exporting), [&] { return CmdExport(exporting); }},
        {DefineGps(app, gps), [&] { return CmdGps(gps); }},
        {DefineCompletion(app, completion), [&] { return CmdCompletion(app, completion); }},
    };

    // Help and version arrive as exceptions derived from ParseError, so their handlers must come
    // first; behind it, --help would be reported as an error with code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        const std::string where = Where(app);
        // A misspelt option gives, for instance: vidorra-cli info: unknown option '--chanel' (see
        // vidorra-cli info --help).
        std::fprintf(stderr, "%s: %s (see %s --help)\n", where.c_str(), Problem(app, e).c_str(), where.c_str());
        return 2;
    }

    SetLibraryLogging(globals.verbose);
    SetProgressQuiet(globals.quiet);
    for (const Command& c : commands)
        if (c.app->parsed())
            return c.run();
    return 2;   // require_subcommand(1) makes this unreachable
}
