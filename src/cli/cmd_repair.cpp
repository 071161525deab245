// vidorra-cli repair FILE...: rebuilds the index of each recording in place, as the repair
// worker does: a writable reader of channel 0, the stop flag cleared, RepairIndex, done.
#include "Commands.h"
#include "CxFileReader.h"
#include "Json.h"
#include "Progress.h"

#include <cstdio>
#include <memory>

int CmdRepair(const RepairOptions& options)
{
    const std::vector<std::string>& files = options.files;
    CProgress progress("repair");
    int failed = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& f = files[i];
        progress.Update(double(i) / double(files.size()),
                        "repair " + std::to_string(i + 1) + "/" + std::to_string(files.size()));
        std::unique_ptr<CxFileReader> reader(CreateFileReader(1, f, 0));
        const bool opened = reader != nullptr;
        bool writeFailed = false;
        if (opened) {
            repairStopFlag = 0;
            reader->RepairIndex();
            writeFailed = reader->file.WriteFailed();
            reader.reset();   // closes the file (and its lock) before the line is printed
        }
        progress.Clear();
        if (!opened || writeFailed)
            ++failed;
        if (writeFailed)
            std::fprintf(stderr, "vidorra-cli repair: %s: writing the index failed (disk full?)\n", f.c_str());
        Json j;
        j.BeginObject().Key("file").Utf8(f).Field("opened", opened);
        if (writeFailed)
            j.Field("written", false);
        std::printf("%s\n", j.EndObject().Str().c_str());
    }
    std::fflush(stdout);
    // A file that would not open, or whose index could not be written, is not repaired: say so
    // in the exit code too.
    return failed ? 1 : 0;
}
