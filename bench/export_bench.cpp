// The export job's speed. Prints one line of numbers for bench/export.sh:
//   export_bench prepare DIR   -> writes DIR/H264_..._N0_00.264 (one hour, 4 channels, 704x576,
//                                 25 fps, G.726 sound), DIR/rawN.h264, the same units per channel,
//                                 and DIR/sound.g726, the same sound as raw G.726 (RFC 3551 packing)
//   export_bench run DIR OUT   -> "seconds" of exporting the hour's four channels into OUT
#include "BenchExport.h"
#include "BenchSupport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr int kChannels = 4, kSeconds = 3600;

int Prepare(const std::string& dir)
{
    BenchRecording recording;
    recording.seconds = kSeconds;
    recording.channels = kChannels;
    recording.rawChannels = kChannels;
    recording.rawSound = true;
    return WriteBenchRecording(dir, recording) ? 0 : 1;
}

int Run(const std::string& dir, const std::string& out)
{
    const OwnedCatalogue catalogue = SearchBenchFolder(dir, true);
    CDayVideo* day = catalogue.Find(kBenchDate);
    if (!day)
        return 1;
    std::vector<std::string> names;
    for (int r = 0; r < day->MaxChannelCount(); ++r)
        names.push_back(ExportFileName(day->date, kBenchStart, r));
    CExportJob job;
    const double s = TimedExport(job, *day, kBenchStart, kBenchStart + kSeconds, out, names);
    if (s < 0)
        return 1;
    std::printf("%.6f\n", s);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "prepare")
        return Prepare(argv[2]);
    if (mode == "run" && argc > 3)
        return Run(argv[2], argv[3]);
    std::fprintf(stderr, "usage: export_bench prepare DIR | run DIR OUT\n");
    return 2;
}
