// vidorra-cli: the core of Vidorra from the command line.
#include "Commands.h"

#include <cstdio>
#include <cstring>

namespace {
struct Command {
    const char* name;
    int (*run)(const Args&);
    const char* usage;
};

const Command kCommands[] = {
    {"info", CmdInfo, "info FILE [--channel N]"},
    {"frames", CmdFrames, "frames FILE [--channel N] [--seek SECONDS] [--step 0|1|-1] [--shared] [--limit K]"},
    {"scan", CmdScan, "scan FOLDER [--date YYYY-MM-DD --from HH:MM --to HH:MM] [--details]"},
    {"repair", CmdRepair, "repair FILE..."},
    {"snapshot", CmdSnapshot, "snapshot FILE [--channel N] [--second S] --out PICTURE.bmp|.png|.jpg"},
    {"audio", CmdAudio, "audio FILE [--channel N] --out SOUND.wav"},
    {"lang", CmdLang, "lang FILE FORM KEY [DEFAULT]"},
    {"export", CmdExport, "export FOLDER --date YYYY-MM-DD --from HH:MM:SS --to HH:MM:SS --out DIR [--format avi|mp4|mkv] [--subtitles]"},
    {"gps", CmdGps, "gps FILE|FOLDER [--date YYYY-MM-DD [--from HH:MM:SS] [--to HH:MM:SS]] --format gpx|kml|csv --out F"},
};

void Usage()
{
    std::fprintf(stderr, "usage: vidorra-cli COMMAND ...\n");
    for (const Command& c : kCommands)
        std::fprintf(stderr, "  vidorra-cli %s\n", c.usage);
}
} // namespace

bool OptionValue(const Args& args, const std::string& name, std::string* value)
{
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) {
            *value = args[i + 1];
            return true;
        }
    }
    return false;
}

bool HasFlag(const Args& args, const std::string& name)
{
    for (const auto& a : args)
        if (a == name)
            return true;
    return false;
}

std::vector<std::string> Positionals(const Args& args, const std::vector<std::string>& valued)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            for (const auto& v : valued)
                if (a == v) {
                    ++i;
                    break;
                }
            continue;
        }
        out.push_back(a);
    }
    return out;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        Usage();
        return 2;
    }
    Args args(argv + 2, argv + argc);
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(args);
    std::fprintf(stderr, "vidorra-cli: unknown command '%s'\n", argv[1]);
    Usage();
    return 2;
}
