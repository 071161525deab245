// Re-encoding of burned-in and mosaic pictures: libx264, CRF 20, preset veryfast, 4:2:0, a key
// frame every second and no B-frames, so each packet leaves in the order its picture came in
// and keeps that picture's place. Packets are Annex B with the parameter sets in every key
// packet, as the recorders' own units are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CPictureEncoder {
public:
    // data, length, key, the index of the picture it codes (0, 1, … in the order given)
    using Sink = std::function<bool(const uint8_t*, size_t, bool, int64_t)>;

    CPictureEncoder() = default;
    ~CPictureEncoder();
    CPictureEncoder(const CPictureEncoder&) = delete;
    CPictureEncoder& operator=(const CPictureEncoder&) = delete;

    bool Open(int width, int height, double fps, std::string* error);
    // One yuv420p picture of the opened size; packets ready go to `sink`.
    bool Put(AVFrame* frame, const Sink& sink, std::string* error);
    // The pictures still held by the encoder.
    bool Flush(const Sink& sink, std::string* error);
    int64_t Pictures() const { return m_next; }

private:
    bool Drain(const Sink& sink, std::string* error);

    AVCodecContext* m_ctx = nullptr;
    AVPacket* m_packet = nullptr;
    int64_t m_next = 0;
};
