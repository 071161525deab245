// The burned-in facts and the mosaic at speed. Prints one line of numbers for bench/evidence.sh:
//   evidence_bench prepare DIR SECONDS CHANNELS -> DIR/H264_..._N0_00.264 (704x576, 25 fps, G.726
//                                               sound, a GPS fix a second) and DIR/raw1.h264, the
//                                               first channel's units
//   evidence_bench overlay DIR OUT SECONDS      -> seconds taken to export channel 1 as MP4 with
//                                               the facts burned in
//   evidence_bench mosaic DIR OUT SECONDS       -> seconds taken to tile every channel into one MP4
#include "Catalogue.h"
#include "DiskSearch.h"
#include "ExportJob.h"
#include "MediaSynth.h"
#include "MosaicExport.h"
#include "RecordingWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr int kFps = 25, kClip = 250, kStart = 9 * 3600;

int Prepare(const std::string& dir, int seconds, int channels)
{
    // A ten-second clip per channel, repeated (each repeat starts on a key frame).
    std::vector<std::vector<media::AccessUnit>> units(static_cast<size_t>(channels));
    fixture::Recording rec;
    rec.version = 0x600;
    rec.audioFormat = uint8_t(media::AudioFormatByte(media::AudioCoding::G726_16));
    rec.channels.clear();
    media::Mix mix;
    mix.startMs = uint64_t(kStart) * 1000;
    for (int c = 0; c < channels; ++c) {
        const auto& clip = media::EncodeVideo(media::VideoCodec::H264, 704, 576, kFps, kClip, c + 1, kFps);
        if (clip.empty()) {
            std::fprintf(stderr, "evidence_bench: %s\n", media::LastError().c_str());
            return 1;
        }
        for (int i = 0; i < seconds * kFps; ++i)
            units[size_t(c)].push_back(clip[size_t(i % kClip)]);
        fixture::Channel ch;
        ch.number = uint8_t(c + 1);
        ch.frameRate = kFps;
        ch.width = 704;
        ch.height = 576;
        ch.audio = c == 0;
        rec.channels.push_back(ch);
    }
    for (int c = 0; c < channels; ++c)
        mix.video.push_back(media::ChannelVideo{uint8_t(c + 1), &units[size_t(c)], kFps});
    std::ofstream raw(dir + "/raw1.h264", std::ios::binary);
    for (const auto& u : units[0])
        raw.write(reinterpret_cast<const char*>(u.bytes.data()), std::streamsize(u.bytes.size()));
    const auto sound = media::EncodeAudio(seconds, 440.0, media::AudioCoding::G726_16, 40);
    mix.audio = &sound;
    for (const media::GpsFix& fix : media::RoadTrack(1797210000, seconds))
        mix.gps.push_back(media::GpsPayload(fix));
    rec.records = media::Interleave(mix);
    return fixture::Write(dir + "/H264_20261214_090000_N0_00.264", rec) ? 0 : 1;
}

int Run(const std::string& dir, const std::string& out, int seconds, bool mosaic)
{
    SearchParams params;
    params.folder = dir;
    Catalogue catalogue;
    CDiskSearch(params, catalogue).Search(dir);
    CDayVideo* day = FindDay(catalogue, MakePackedDate(2026, 12, 14));
    if (!day)
        return 1;
    for (CDiskVideo* e : day->entries)
        e->LoadDetails();
    const std::vector<std::string> names = {mosaic ? MosaicFileName(day->date, kStart, ExportFormat::Mp4)
                                                   : ExportNameFor(ExportFileName(day->date, kStart, 0), ExportFormat::Mp4)};
    const auto t0 = std::chrono::steady_clock::now();
    CExportJob job;
    job.SetFormat(ExportFormat::Mp4, false);
    job.SetEvidence(true, mosaic);
    if (!job.Start(*day, kStart, kStart + seconds, out, names))
        return 1;
    job.Wait();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.6f\n", s);
    DeleteCatalogue(catalogue);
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
