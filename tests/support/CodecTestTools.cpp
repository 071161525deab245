/*
 * Gives codec tests their input and the reference results to compare with. For video, a stream is
 * cut into the units a decoder is fed, and the hash of a decoded picture from PlanesMd5 has the
 * same form as an entry of FfmpegFrameMd5, so the two can be compared as text. For sound,
 * TestSound makes samples, EncodeAudio codes them and DecodeAudio turns packets back into samples,
 * both at 8000 Hz mono. The functions share no state: each opens and frees its own libavcodec
 * objects.
 */
#include "CodecTestTools.h"

#include "CommandRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/md5.h>
}

namespace codectest {

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. Binary mode keeps line-end translation away from the coded bytes.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::vector<std::vector<uint8_t>> SplitAccessUnits(const std::vector<uint8_t>& stream, bool hevc)
{
    std::vector<std::vector<uint8_t>> units;
    const AVCodecID id = hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    AVCodecParserContext* parser = av_parser_init(id);
    AVCodecContext* ctx = avcodec_alloc_context3(avcodec_find_decoder(id));
    std::vector<uint8_t> padded(stream);
    // libavcodec's parser may read past the end of its input, so zeroed padding follows the data.
    // The count in left excludes it, so the padding is never parsed as stream.
    padded.resize(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const uint8_t* p = padded.data();
    int left = int(stream.size());
    while (left > 0) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser, ctx, &out, &outSize, p, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        // Input used without a unit coming out is normal, since a unit ends only where the next
        // one is seen to begin. Neither input used nor output means no progress, and the loop
        // would spin.
        if (used <= 0 && outSize <= 0)
            break;
        p += used;
        left -= used;
        // The parser owns the memory behind out and may reuse it on the next call, so the unit is
        // copied at once.
        if (outSize > 0)
            units.emplace_back(out, out + outSize);
    }
    for (;;) {   // the last unit comes out when the parser is flushed
        uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser, ctx, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize <= 0)
            break;
        units.emplace_back(out, out + outSize);
    }
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return units;
}

std::vector<std::string> FfmpegFrameMd5(const std::string& path, bool hevc)
{
    // The raw format is named rather than probed, and yuv420p makes each hash cover the Y, U and V
    // planes that PlanesMd5 takes. Errors stay out of the output that is parsed below.
    const std::string cmd = std::string("ffmpeg -v error -threads 1 -f ") + (hevc ? "hevc" : "h264") + " -i '" + path +
                            "' -f framemd5 -pix_fmt yuv420p -";
    std::istringstream lines(testsupport::RunCommand(cmd, testsupport::Stderr::Shown).output);
    std::vector<std::string> md5s;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // The hash is the last comma-separated field of a framemd5 line; the blanks before it are
        // stripped next.
        md5s.push_back(line.substr(line.rfind(',') + 1));
        auto& s = md5s.back();
        s.erase(0, s.find_first_not_of(' '));
    }
    return md5s;
}

std::string PlanesMd5(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height, int strideY,
                      int strideUV)
{
    AVMD5* md5 = av_md5_alloc();
    av_md5_init(md5);
    // Hashes row by row, so the bytes between width and stride do not count and decoders with
    // different strides agree.
    for (int r = 0; r < height; ++r)
        av_md5_update(md5, y + size_t(r) * strideY, width);
    // Chroma sizes round up for odd pictures: a width of 5 has 3 chroma columns.
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (const uint8_t* plane : {u, v})
        for (int r = 0; r < ch; ++r)
            av_md5_update(md5, plane + size_t(r) * strideUV, cw);
    uint8_t sum[16];
    av_md5_final(md5, sum);
    av_free(md5);
    // 32 hex digits and the closing zero. Each snprintf writes two digits and a zero that the next
    // one overwrites.
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", sum[i]);
    return text;
}

// Returns the packets joined without borders, or nothing when the encoder refuses to open.
std::vector<uint8_t> EncodeAudio(const char* encoder, const std::vector<int16_t>& samples, int bitRate)
{
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 8000;
    ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    ctx->bit_rate = bitRate;
    av_channel_layout_default(&ctx->ch_layout, 1);
    if (avcodec_open2(ctx, codec, nullptr) != 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    // An encoder that sets no frame size gets 320 samples, 40 ms, at a time.
    const int frameSize = ctx->frame_size > 0 ? ctx->frame_size : 320;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            out.insert(out.end(), pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    };
    for (size_t pos = 0; pos < samples.size(); pos += size_t(frameSize)) {
        // The last frame may be short and is not padded: 1000 samples in frames of 320 end with
        // one of 40.
        const int n = int(std::min<size_t>(size_t(frameSize), samples.size() - pos));
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = 8000;
        frame->nb_samples = n;
        av_channel_layout_default(&frame->ch_layout, 1);
        av_frame_get_buffer(frame, 0);
        std::copy_n(samples.data() + pos, n, reinterpret_cast<int16_t*>(frame->data[0]));
        avcodec_send_frame(ctx, frame);
        drain();
    }
    // The null frame ends the stream, so the second drain collects packets the encoder was still
    // holding.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

// One context serves all packets, so their order matters for codecs that adapt from sample to
// sample. The output is read as 16-bit samples from the first plane, so the decoder must produce
// that format.
std::vector<int16_t> DecodeAudio(const char* decoder, const std::vector<std::vector<uint8_t>>& packets,
                                 int bitsPerCodedSample)
{
    std::vector<int16_t> out;
    const AVCodec* codec = avcodec_find_decoder_by_name(decoder);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 8000;
    av_channel_layout_default(&ctx->ch_layout, 1);
    // Must be set before opening: the G.726 decoder takes its code size from it, for example 2 for
    // 16 kbit/s.
    ctx->bits_per_coded_sample = bitsPerCodedSample;
    if (avcodec_open2(ctx, codec, nullptr) != 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    for (const auto& p : packets) {
        av_new_packet(pkt, int(p.size()));
        std::copy(p.begin(), p.end(), pkt->data);
        avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            const auto* s = reinterpret_cast<const int16_t*>(frame->data[0]);
            out.insert(out.end(), s, s + frame->nb_samples);
        }
    }
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

// The three amplitudes add up to at most 18000, so the sum fits 16 bits without clipping. Each
// sample depends only on its index, so a shorter sound is the start of a longer one.
std::vector<int16_t> TestSound(int samples)
{
    std::vector<int16_t> s(size_t(samples), 0);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < samples; ++i) {
        const double t = i / 8000.0;
        // The sweep's phase grows with t squared, so its pitch rises twice as fast as the 1500
        // suggests: from 200 Hz at the start to 3200 Hz after one second.
        const double v = 9000 * std::sin(2 * pi * 440 * t) + 5000 * std::sin(2 * pi * 1250 * t) +
                         4000 * std::sin(2 * pi * (200 + 1500 * t) * t);
        s[size_t(i)] = int16_t(v);
    }
    return s;
}

} // namespace codectest
