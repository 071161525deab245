// The libavcodec decoder behind both video layers: one access unit in, the pictures it
// completes out, each handed out as the decoder's own planes (no copy).
#pragma once

#include <cstddef>
#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CAvVideoDecoder {
public:
    enum class Codec { H264, Hevc };
    // What one step gave: a picture (planes valid until the next call), nothing more for now,
    // or a decoder that can take no more input.
    enum class Result { Picture, NeedInput, Ended };

    CAvVideoDecoder() = default;
    ~CAvVideoDecoder();
    CAvVideoDecoder(const CAvVideoDecoder&) = delete;
    CAvVideoDecoder& operator=(const CAvVideoDecoder&) = delete;

    // `sliceThreads` above 1 decodes the slices (or the wavefront rows) of a picture on that
    // many threads: each picture still comes out on the call that feeds it.
    bool Open(Codec codec, int sliceThreads = 1);

    // Whose deblocking the decoder leaves out, from the next unit on: work shed under load.
    enum class LoopFilter { Full, SkipNonReference, SkipAll };
    void SetLoopFilter(LoopFilter filter);

    // Feeds one access unit (bytes need no padding; they are copied). True when the decoder
    // took it; a unit refused as garbage is dropped and false is returned.
    bool Feed(const uint8_t* data, size_t length);
    // Takes the next finished picture, if any. Pictures that are not 8-bit 4:2:0 are dropped:
    // every caller shows and converts that layout alone.
    Result Take();

    // The picture of the last Take that returned Picture.
    const uint8_t* Plane(int i) const;
    int Stride(int i) const;
    int Width() const;
    int Height() const;

private:
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    bool hasPicture = false;
    bool pendingInput = false;   // `packet` still waits to be sent
};
