// Coded sound frames for test recordings: a tone coded with libavcodec's G.726 or G.711
// encoders, cut into frames of a fixed duration, each behind the recorders' frame head.
#include "MediaSynth.h"
#include "SynthInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstring>
#include <memory>

namespace media {
namespace {

// Samples per second for the tones, the encoder and the frame arithmetic: a 20 ms frame is 20 *
// 8000 / 1000 = 160 samples.
constexpr int kRate = 8000;

// What one coding needs: the name libavcodec finds the encoder by, its bit rate, and the bits each
// sample takes in the stream. The bit rate has to equal kRate times bitsPerSample (8000 * 5 =
// 40000), because EncodeAudio works out where to cut from the bits alone.
struct Coding {
    const char* encoder;
    int bitRate;
    int bitsPerSample;
};

Coding CodingOf(AudioCoding c)
{
    switch (c) {
    case AudioCoding::G726_16: return {"g726le", 16000, 2};
    case AudioCoding::G726_40: return {"g726", 40000, 5};
    case AudioCoding::MuLaw: return {"pcm_mulaw", 64000, 8};
    case AudioCoding::ALaw: return {"pcm_alaw", 64000, 8};
    }
    return {"", 0, 0};
}

// The whole sample run coded as one continuous stream (the codecs keep state from sample to
// sample, so frames cut from it decode in sequence exactly as the encoder meant).
bool EncodeStream(const Coding& coding, std::vector<int16_t> samples, std::vector<uint8_t>& out)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(coding.encoder);
    if (!codec) {
        SetLastError(std::string("EncodeAudio: encoder ") + coding.encoder + " not available");
        return false;
    }
    CodecPtr ctx(avcodec_alloc_context3(codec));
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!ctx || !frame || !packet) {
        SetLastError("EncodeAudio: out of memory");
        return false;
    }
    ctx->sample_rate = kRate;
    ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    ctx->bit_rate = coding.bitRate;
    ctx->time_base = AVRational{1, kRate};
    av_channel_layout_default(&ctx->ch_layout, 1);
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        SetLastError(std::string("EncodeAudio: ") + coding.encoder + " refused the settings");
        return false;
    }
    // A frame_size of 0 means the encoder takes any length, as the PCM ones do; it then gets one
    // second at a time.
    const size_t chunk = ctx->frame_size > 0 ? size_t(ctx->frame_size) : size_t(kRate);
    // Every pass sends exactly one chunk, so the tail is filled with silence: 12000 samples with a
    // chunk of 8000 become 16000. The coded stream can therefore run longer than the caller's
    // samples.
    samples.resize((samples.size() + chunk - 1) / chunk * chunk, 0);
    // The <= gives one pass more than there are chunks. That last pass sends a null frame, which
    // makes the encoder hand over whatever it still holds.
    for (size_t at = 0; at <= samples.size(); at += chunk) {
        int r;
        if (at < samples.size()) {
            // Unref also resets the frame's fields, so format, length, rate and layout are set
            // again for each new buffer.
            av_frame_unref(frame.get());
            frame->format = AV_SAMPLE_FMT_S16;
            frame->nb_samples = int(chunk);
            frame->sample_rate = kRate;
            av_channel_layout_default(&frame->ch_layout, 1);
            if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
            std::memcpy(frame->data[0], samples.data() + at, chunk * sizeof(int16_t));
            frame->pts = int64_t(at);
            r = avcodec_send_frame(ctx.get(), frame.get());
        } else {
            r = avcodec_send_frame(ctx.get(), nullptr);
        }
        if (r < 0) {
            SetLastError(std::string("EncodeAudio: ") + coding.encoder + " failed");
            return false;
        }
        while (avcodec_receive_packet(ctx.get(), packet.get()) == 0) {
            out.insert(out.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet.get());
        }
    }
    return true;
}

} // namespace

int AudioFormatByte(AudioCoding coding)
{
    // Playback picks its decoder by this byte: 0 G.726 16 kbit/s, 5 mu-law, 6 G.726 40 kbit/s.
    switch (coding) {
    case AudioCoding::G726_16: return 0;
    case AudioCoding::MuLaw: return 5;
    case AudioCoding::G726_40: return 6;
    // A-law has no format byte here, and -1 says so.
    case AudioCoding::ALaw: return -1;
    }
    return -1;
}

// A sine at a quarter of the 16-bit range, 8192 of 32768. The count is rounded to the nearest
// sample, so 0.5 s gives 4000; zero or negative seconds give none.
std::vector<int16_t> ToneSamples(double seconds, double toneHz)
{
    const size_t n = seconds > 0 ? size_t(std::llround(seconds * kRate)) : 0;
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = int16_t(std::lround(8192.0 * std::sin(2.0 * M_PI * toneHz * double(i) / kRate)));
    return s;
}

// Makes the tone, codes it in one go and only then cuts it, so the codec's state runs on across
// frame borders. The result is empty on failure, and also when the duration holds no samples.
std::vector<std::vector<uint8_t>> EncodeAudio(double seconds, double toneHz, AudioCoding coding,
                                              int frameMs, bool frameHead)
{
    const Coding c = CodingOf(coding);
    // 10 ms is 80 samples, which fill whole bytes at each sample size used here: 20 at 2 bits, 50
    // at 5, 80 at 8. These are even too, so the word count in the head is exact.
    if (frameMs <= 0 || frameMs % 10 != 0 || frameMs > 1000) {
        SetLastError("EncodeAudio: frame duration must be a multiple of 10 ms up to 1000");
        return {};
    }
    const size_t frameSamples = size_t(frameMs) * kRate / 1000;
    const size_t frameBytes = frameSamples * size_t(c.bitsPerSample) / 8;
    if (frameHead && frameBytes / 2 > 0xFF) {
        SetLastError("EncodeAudio: a frame head counts at most 255 words; use shorter frames");
        return {};
    }
    std::vector<int16_t> samples = ToneSamples(seconds, toneHz);
    // Rounds up and pads the last frame with silence: 400 samples in frames of 320 make 2 frames,
    // 640 samples.
    const size_t frames = (samples.size() + frameSamples - 1) / frameSamples;
    samples.resize(frames * frameSamples, 0);

    std::vector<uint8_t> stream;
    if (!EncodeStream(c, samples, stream)) return {};
    // Only a shorter stream is an error; the surplus from EncodeStream's padding is left uncut.
    if (stream.size() < frames * frameBytes) {
        SetLastError(std::string("EncodeAudio: ") + c.encoder + " coded fewer bytes than expected");
        return {};
    }
    std::vector<std::vector<uint8_t>> out(frames);
    for (size_t f = 0; f < frames; ++f) {
        std::vector<uint8_t>& frame = out[f];
        if (frameHead) {
            // The head counts the payload in 16-bit words, without its own four bytes: 40 ms at 2
            // bits is 80 bytes, so 40.
            const size_t words = frameBytes / 2;
            frame = {0x00, 0x01, uint8_t(words), 0x00};
        }
        frame.insert(frame.end(), stream.begin() + long(f * frameBytes),
                     stream.begin() + long((f + 1) * frameBytes));
    }
    return out;
}

} // namespace media
