// The video unit decoder: the first byte picks the codec (bit 0: H.265) and the picture size
// the reader would report; then units follow, each as a length word and the unit's bytes.
// Every picture handed out must be readable over its whole size.
#include "FuzzSupport.h"
#include "VideoUnitDecoder.h"

#include <cstdlib>
#include <vector>

namespace {
unsigned TouchPicture(const YuvPlanes& p)
{
    unsigned sum = 0;
    for (int y = 0; y < p.height; ++y)
        sum += fuzz::Touch(p.y + size_t(y) * size_t(p.strideY), size_t(p.width));
    for (const uint8_t* c : {p.u, p.v})
        for (int y = 0; y < p.chromaHeight; ++y)
            sum += fuzz::Touch(c + size_t(y) * size_t(p.strideUV), size_t(p.chromaWidth));
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Bytes in(data, size);
    // Sizes a damaged header may report, the real ones among them.
    static const int kSizes[][2] = {{32, 32}, {352, 288}, {0, 0}, {31, 17}, {1, 1}, {-1, 65536}, {1920, 1080}, {16, 4096}};
    const uint8_t pick = in.Byte();
    const int* wh = kSizes[(pick >> 1) % 8];
    CVideoUnitDecoder decoder;
    if (!decoder.Create(pick & 1, 0, wh[0], wh[1], pick >> 4))
        return 0;
    unsigned sum = 0;
    for (int units = 0; in.Left() > 0 && units < 64; ++units) {
        size_t got = 0;
        const uint8_t* unit = in.Take(in.Word(), &got);
        std::vector<uint8_t> copy(unit, unit + got);
        if (copy.empty())
            continue;
        const int n = decoder.Decode(copy.data(), copy.size(), [&](const YuvPlanes& p) { sum += TouchPicture(p); });
        if (n > 16)
            std::abort();
    }
    // Keeps the reads of the pictures from being optimised away.
    static volatile unsigned sink;
    sink = sink + sum;
    return 0;
}
