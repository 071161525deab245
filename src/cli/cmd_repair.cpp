// vidorra-cli repair FILE...: rebuilds the index of each recording in place, as the repair
// worker does: a writable reader of channel 0, the stop flag cleared, RepairIndex, done.
#include "Commands.h"
#include "CxFileReader.h"
#include "Json.h"

#include <cstdio>
#include <memory>

int CmdRepair(const Args& args)
{
    std::vector<std::string> files = Positionals(args, {});
    if (files.empty()) {
        std::fprintf(stderr, "usage: vidorra-cli repair FILE...\n");
        return 2;
    }
    int failed = 0;
    for (const std::string& f : files) {
        std::unique_ptr<CxFileReader> reader(CreateFileReader(1, f, 0));
        const bool opened = reader != nullptr;
        if (opened) {
            repairStopFlag = 0;
            reader->RepairIndex();
            reader.reset();   // closes the file (and its lock) before the line is printed
        } else {
            ++failed;
        }
        Json j;
        j.BeginObject().Key("file").Utf8(f).Field("opened", opened);
        std::printf("%s\n", j.EndObject().Str().c_str());
    }
    std::fflush(stdout);
    // A file that would not open is not repaired: say so in the exit code too.
    return failed ? 1 : 0;
}
