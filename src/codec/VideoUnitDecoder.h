// One channel's picture decoder driven the way the channel decoding drives it: the H.264
// loop (the unit, then drain calls until -1 or -2) or the HEVC loop (status 0 picture,
// 1 or 2 stop, an error ends the unit, anything else advance and call again). Playback, tools,
// tests and benchmarks all decode through it.
#pragma once

#include "H264Decoder.h"
#include "HevcDecoder.h"
#include "Snapshot.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class CVideoUnitDecoder {
public:
    CVideoUnitDecoder() = default;
    ~CVideoUnitDecoder();
    CVideoUnitDecoder(const CVideoUnitDecoder&) = delete;
    CVideoUnitDecoder& operator=(const CVideoUnitDecoder&) = delete;

    // videoCodec as the reader reports it (0 H.264, else H.265); the rest as the reader says.
    // `threads` above 1 decodes each picture's slices (H.265: its rows) on that many threads.
    bool Create(int videoCodec, int channel, int width, int height, int frameRate, int threads = 1);
    // Frees the decoder; Create may be called again.
    void Destroy();
    bool IsCreated() const { return h264 || hevc; }
    // Decodes one access unit; onPicture sees each picture it yields (planes valid during the
    // call). Returns the number of pictures.
    int Decode(const uint8_t* unit, size_t length, const std::function<void(const YuvPlanes&)>& onPicture);
    // Deblocking from the next unit on: 0 everywhere (as created), 1 left out on pictures nothing
    // refers to, 2 left out everywhere. Playback sheds it under load; nothing else sets it.
    void SetLoopFilter(int skip);
    int LoopFilter() const { return loopFilter; }

private:
    CxH264Handle* h264 = nullptr;
    CxHevcHandle* hevc = nullptr;
    int loopFilter = 0;
};
