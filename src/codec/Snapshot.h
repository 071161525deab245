// A picture's 8-bit 4:2:0 planes turned into 24-bit pixels (full-range BT.601, as JFIF
// defines it) and into the bytes of a BMP file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct YuvPlanes {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int width = 0;
    int height = 0;
    int strideY = 0;
    int strideUV = 0;
    // Chroma samples each plane holds per row and rows; pixels beyond them use the last ones.
    int chromaWidth = 0;
    int chromaHeight = 0;
};

// Tightly packed copies: Y width x height, U and V (width/2) x (height/2).
YuvPlanes PackedPlanes(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height);

struct Rgb {
    uint8_t r, g, b;
};
// One pixel: each equation's result truncated toward zero, then clamped to 0..255.
Rgb YuvToRgb(int y, int u, int v);

// Bytes a BMP row of `width` pixels takes (padded to four bytes).
size_t BmpRowSize(int width);

// The whole BMP file (14-byte file header, 40-byte information header, B,G,R rows bottom-up,
// each padded with zeros). Empty when the size is not positive or does not fit a BMP.
std::vector<uint8_t> SnapshotBmp(const YuvPlanes& planes);

// Top-down R,G,B rows without padding (for encoders that take them). Empty as above.
std::vector<uint8_t> SnapshotRgb(const YuvPlanes& planes);
