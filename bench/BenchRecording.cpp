/*
 * Builds a synthetic recording in memory and writes it out as one file, so that the benchmarks
 * work on known input. Each channel's encoded clip is repeated to the wanted length, then
 * pictures, sound and any GPS fixes are gathered in one mix and interleaved into the file's
 * records. The mix only points at the pictures and the sound, so both must live until the
 * interleaving is done.
 */
#include "BenchSupport.h"

#include "MediaSynth.h"
#include "RecordingWriter.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {
constexpr int kFps = 25, kClip = 250, kWidth = 704, kHeight = 576;

void WriteUnits(const std::string& path, const std::vector<media::AccessUnit>& units)
{
    std::ofstream raw(path, std::ios::binary);
    for (const auto& u : units)
        raw.write(reinterpret_cast<const char*>(u.bytes.data()), std::streamsize(u.bytes.size()));
}
} // namespace

bool WriteBenchRecording(const std::string& dir, const BenchRecording& wanted)
{
    // One picture past the end, so the last second is whole.
    const int pictures = wanted.seconds * kFps + 1;
    // Sized once and not grown later, because the mix keeps pointers to these elements.
    std::vector<std::vector<media::AccessUnit>> units(size_t(wanted.channels));
    fixture::Recording rec;
    rec.version = 0x600;
    rec.audioFormat = uint8_t(media::AudioFormatByte(media::AudioCoding::G726_16));
    rec.channels.clear();
    media::Mix mix;
    // Milliseconds since midnight with no date in them: 32400 s becomes 32400000.
    mix.startMs = uint64_t(kBenchStart) * 1000;
    for (int c = 0; c < wanted.channels; ++c) {
        const auto& clip = media::EncodeVideo(media::VideoCodec::H264, kWidth, kHeight, kFps, kClip, c + 1, kFps);
        if (clip.empty()) {
            std::fprintf(stderr, "bench: %s\n", media::LastError().c_str());
            return false;
        }
        // The index wraps, so picture 250, ten seconds in, is clip[0] again.
        for (int i = 0; i < pictures; ++i)
            units[size_t(c)].push_back(clip[size_t(i % kClip)]);
        fixture::Channel ch;
        ch.number = uint8_t(c + 1);
        ch.frameRate = kFps;
        ch.width = kWidth;
        ch.height = kHeight;
        ch.audio = c == 0;
        rec.channels.push_back(ch);
        if (c < wanted.rawChannels)
            WriteUnits(dir + "/raw" + std::to_string(c + 1) + ".h264", units[size_t(c)]);
    }
    for (int c = 0; c < wanted.channels; ++c)
        mix.video.push_back(media::ChannelVideo{uint8_t(c + 1), &units[size_t(c)], kFps});
    const auto sound = media::EncodeAudio(wanted.seconds, 440.0, media::AudioCoding::G726_16, 40);
    mix.audio = &sound;
    if (wanted.rawSound) {
        std::ofstream raw(dir + "/sound.g726", std::ios::binary);
        for (const auto& frame : sound)   // without the recorders' 4-byte frame head
            raw.write(reinterpret_cast<const char*>(frame.data() + 4), std::streamsize(frame.size() - 4));
    }
    if (wanted.gps)
        for (const media::GpsFix& fix : media::RoadTrack(1797210000, wanted.seconds))
            mix.gps.push_back(media::GpsPayload(fix));
    rec.records = media::Interleave(mix);
    // The date and time in the name must stay in step with kBenchDate and kBenchStart, by which
    // the benchmarks find the day and choose the range.
    if (!fixture::Write(dir + "/H264_20261214_090000_N0_00.264", rec)) {
        std::fprintf(stderr, "bench: cannot write the recording into %s\n", dir.c_str());
        return false;
    }
    return true;
}
