// The burned-in facts and the mosaic at speed. Prints one line of numbers for bench/evidence.sh:
//   evidence_bench prepare DIR SECONDS CHANNELS -> DIR/H264_..._N0_00.264 (704x576, 25 fps, G.726
//                                               sound, a GPS fix a second) and DIR/raw1.h264, the
//                                               first channel's units
//   evidence_bench overlay DIR OUT SECONDS      -> seconds taken to export channel 1 as MP4 with
//                                               the facts burned in
//   evidence_bench mosaic DIR OUT SECONDS       -> seconds taken to tile every channel into one MP4
#include "BenchExport.h"
#include "BenchSupport.h"
#include "MosaicExport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Prepare(const std::string& dir, int seconds, int channels)
{
    BenchRecording recording;
    recording.seconds = seconds;
    recording.channels = channels;
    recording.gps = true;
    recording.rawChannels = 1;
    return WriteBenchRecording(dir, recording) ? 0 : 1;
}

int Run(const std::string& dir, const std::string& out, int seconds, bool mosaic)
{
    const OwnedCatalogue catalogue = SearchBenchFolder(dir, true);
    CDayVideo* day = catalogue.Find(kBenchDate);
    if (!day)
        return 1;
    const std::vector<std::string> names = {mosaic ? MosaicFileName(day->date, kBenchStart, ExportFormat::Mp4)
                                                   : ExportNameFor(ExportFileName(day->date, kBenchStart, 0), ExportFormat::Mp4)};
    CExportJob job;
    job.SetFormat(ExportFormat::Mp4, false);
    job.SetEvidence(true, mosaic);
    const double s = TimedExport(job, *day, kBenchStart, kBenchStart + seconds, out, names);
    if (s < 0)
        return 1;
    std::printf("%.6f\n", s);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "prepare" && argc > 4)
        return Prepare(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if ((mode == "overlay" || mode == "mosaic") && argc > 4)
        return Run(argv[2], argv[3], std::atoi(argv[4]), mode == "mosaic");
    std::fprintf(stderr, "usage: evidence_bench prepare DIR SECONDS CHANNELS | overlay|mosaic DIR OUT SECONDS\n");
    return 2;
}
