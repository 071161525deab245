// The export job's speed. Prints one line of numbers for bench/export.sh:
//   export_bench prepare DIR   -> writes DIR/H264_..._N0_00.264 (one hour, 4 channels, 704x576,
//                                 25 fps, G.726 sound), DIR/rawN.h264, the same units per channel,
//                                 and DIR/sound.g726, the same sound as raw G.726 (RFC 3551 packing)
//   export_bench run DIR OUT   -> "seconds" of exporting the hour's four channels into OUT
#include "Catalogue.h"
#include "DiskSearch.h"
#include "ExportJob.h"
#include "MediaSynth.h"
#include "RecordingWriter.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr int kChannels = 4, kSeconds = 3600, kFps = 25, kClip = 250;

int Prepare(const std::string& dir)
{
    // A ten-second clip per channel, repeated over the hour (each repeat starts on a key frame).
    std::vector<media::AccessUnit> hour[kChannels];
    fixture::Recording rec;
    rec.version = 0x600;
    rec.audioFormat = uint8_t(media::AudioFormatByte(media::AudioCoding::G726_16));
    rec.channels.clear();
    media::Mix mix;
    mix.startMs = 9 * 3600 * 1000ull;
    for (int c = 0; c < kChannels; ++c) {
        const auto& clip = media::EncodeVideo(media::VideoCodec::H264, 704, 576, kFps, kClip, c + 1, kFps);
        if (clip.empty()) {
            std::fprintf(stderr, "export_bench: %s\n", media::LastError().c_str());
            return 1;
        }
        for (int i = 0; i < kSeconds * kFps + 1; ++i)
            hour[c].push_back(clip[size_t(i % kClip)]);
        fixture::Channel ch;
        ch.number = uint8_t(c + 1);
        ch.frameRate = kFps;
        ch.width = 704;
        ch.height = 576;
        ch.audio = c == 0;
        rec.channels.push_back(ch);
        mix.video.push_back(media::ChannelVideo{uint8_t(c + 1), &hour[c], kFps});
        std::ofstream raw(dir + "/raw" + std::to_string(c + 1) + ".h264", std::ios::binary);
        for (const auto& u : hour[c])
            raw.write(reinterpret_cast<const char*>(u.bytes.data()), std::streamsize(u.bytes.size()));
    }
    const auto sound = media::EncodeAudio(kSeconds, 440.0, media::AudioCoding::G726_16, 40);
    mix.audio = &sound;
    std::ofstream raw(dir + "/sound.g726", std::ios::binary);
    for (const auto& frame : sound)   // without the recorders' 4-byte frame head
        raw.write(reinterpret_cast<const char*>(frame.data() + 4), std::streamsize(frame.size() - 4));
    rec.records = media::Interleave(mix);
    return fixture::Write(dir + "/H264_20261214_090000_N0_00.264", rec) ? 0 : 1;
}

int Run(const std::string& dir, const std::string& out)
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
    std::vector<std::string> names;
    for (int r = 0; r < day->MaxChannelCount(); ++r)
        names.push_back(ExportFileName(day->date, 9 * 3600, r));
    const auto t0 = std::chrono::steady_clock::now();
    CExportJob job;
    if (!job.Start(*day, 9 * 3600, 10 * 3600, out, names))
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
    if (mode == "prepare")
        return Prepare(argv[2]);
    if (mode == "run" && argc > 3)
        return Run(argv[2], argv[3]);
    std::fprintf(stderr, "usage: export_bench prepare DIR | run DIR OUT\n");
    return 2;
}
