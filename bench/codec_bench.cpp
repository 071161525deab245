// Decoding speed of the codec layer. Prints one line of numbers for bench/codec.sh:
//   codec_bench video h264|hevc STREAM PASSES  ->  "frames seconds"
//   codec_bench voice CODING SECONDS           ->  "audio_seconds decode_seconds"
#include "CodecTestTools.h"
#include "VideoUnitDecoder.h"
#include "VoiceDecoder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Steady-clock seconds from an arbitrary start; only the difference between two calls means
// anything.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Decodes the whole stream once per pass and prints the last pass's frame count with the fastest
// pass's time. Reading and splitting the file stay outside the timing.
int Video(bool hevc, const char* path, int passes)
{
    const auto units = codectest::SplitAccessUnits(codectest::ReadFile(path), hevc);
    if (units.empty())
        return 1;
    long frames = 0;
    double best = 0;
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass gets a new decoder, created before the clock starts, so no pass inherits
        // decoding state or pays for set-up.
        CVideoUnitDecoder decoder;
        if (!decoder.Create(hevc ? 1 : 0, 0, 1280, 720, 25))
            return 1;
        long n = 0;
        const double t0 = Now();
        for (const auto& u : units)
            n += decoder.Decode(u.data(), u.size(), [](const YuvPlanes&) {});
        const double t = Now() - t0;
        // best starts at 0, which no time could beat, so the first pass has to set it.
        if (pass == 0 || t < best)
            best = t;
        frames = n;
    }
    std::printf("%ld %.6f\n", frames, best);
    return 0;
}

// Encodes test sound, cuts it into frames and times one run over them. The audio seconds come from
// the samples decoded, at 8000 a second, so a frame that fails costs time but adds no audio.
int Voice(int coding, double seconds)
{
    const auto sound = codectest::TestSound(8000);
    std::vector<int16_t> input;
    // Whole copies are appended, so the input may run past the seconds asked for.
    while (input.size() < size_t(seconds * 8000))
        input.insert(input.end(), sound.begin(), sound.end());
    // 40 ms frames behind the frame head, in the coding asked for.
    std::vector<std::vector<uint8_t>> frames;
    // Drops a remainder shorter than frameBytes. The head's third byte holds half the payload
    // size, 40 for 80 bytes.
    auto addFrames = [&](const std::vector<uint8_t>& payload, size_t frameBytes) {
        for (size_t pos = 0; pos + frameBytes <= payload.size(); pos += frameBytes) {
            std::vector<uint8_t> f{0x00, 0x01, uint8_t(frameBytes / 2), 0x00};
            f.insert(f.end(), payload.begin() + long(pos), payload.begin() + long(pos + frameBytes));
            frames.push_back(std::move(f));
        }
    };
    // Frame sizes are the bit rate over 40 ms: 16000 bit/s gives 80 bytes, 40000 gives 200 and
    // 64000 gives 320.
    if (coding == kVoiceG726_16)
        addFrames(codectest::EncodeAudio("g726le", input, 16000), 80);
    else if (coding == kVoiceG726_40)
        addFrames(codectest::EncodeAudio("g726", input, 40000), 200);
    else
        addFrames(codectest::EncodeAudio(coding == kVoiceMuLaw ? "pcm_mulaw" : "pcm_alaw", input, 64000), 320);
    if (frames.empty())
        return 1;
    std::vector<uint8_t> state(VoiceStateSize(coding));
    VoiceDecReset(state.data(), coding);
    std::vector<int16_t> out(kVoiceOutputSamples);
    long samples = 0;
    const double t0 = Now();
    for (const auto& f : frames) {
        // Goes in as the frame's bytes, head included, and comes back as the sample count, so it
        // is set again for each frame.
        uint16_t length = uint16_t(f.size());
        if (VoiceDecodeFrame(state.data(), f.data(), out.data(), &length) == kVoiceOk)
            samples += length;
    }
    const double t = Now() - t0;
    VoiceDecRelease(state.data());
    std::printf("%.3f %.6f\n", samples / 8000.0, t);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "video") == 0)
        return Video(std::strcmp(argv[2], "hevc") == 0, argv[3], std::atoi(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "voice") == 0)
        return Voice(std::atoi(argv[2]), std::atof(argv[3]));
    std::fprintf(stderr, "usage: codec_bench video h264|hevc STREAM PASSES | voice CODING SECONDS\n");
    return 2;
}
