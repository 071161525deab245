#include "G711.h"

int16_t ALawToLinear(uint8_t code)
{
    // Even bits are sent inverted; then sign, 3-bit segment, 4-bit step. The sample sits in the
    // middle of its step: +8 in the first two segments, +0x108 before the shift in the others.
    const int a = code ^ 0x55;
    const int segment = (a & 0x70) >> 4;
    int magnitude = (a & 0x0F) << 4;
    magnitude = segment ? (magnitude + 0x108) << (segment - 1) : magnitude + 8;
    return int16_t((a & 0x80) ? magnitude : -magnitude);
}

int16_t MuLawToLinear(uint8_t code)
{
    // All bits are sent inverted; the segments are biased by 0x84 so that each doubles the last.
    constexpr int kBias = 0x84;
    const int u = uint8_t(~code);
    const int t = (((u & 0x0F) << 3) + kBias) << ((u & 0x70) >> 4);
    return int16_t((u & 0x80) ? kBias - t : t - kBias);
}
