/*
 * Converts a planar YUV picture to RGB pixels, either as a complete 24-bit BMP file or as bare RGB
 * rows. Both routes check the planes and the sizes, allocate the result, and then let ForEachPixel
 * visit each pixel and pass its converted colour to a small writer. The writers differ only in row
 * order, row padding and byte order, so the two results show the same colours.
 */
#include "Snapshot.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

uint8_t Clamp(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Stores the low byte first, as BMP headers require, whatever the byte order or alignment rules of
// the machine.
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

bool Usable(const YuvPlanes& p)
{
    return p.y && p.width > 0 && p.height > 0 && p.strideY >= p.width;
}

// Calls put(x, y, pixel) for every pixel. The chroma sample of (x, y) is (x/2, y/2), held to
// the samples the planes have, so an odd size never reads past them; without chroma the
// picture is grey.
template <typename Put> void ForEachPixel(const YuvPlanes& p, Put put)
{
    const bool chroma = p.u && p.v && p.chromaWidth > 0 && p.chromaHeight > 0 && p.strideUV >= p.chromaWidth;
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* rowY = p.y + size_t(y) * size_t(p.strideY);
        // Two luma rows share a chroma row: with a height of 5 and 2 chroma rows, y = 4 asks for
        // row 2 and is held to row 1.
        const size_t cy = chroma ? size_t(std::min(y / 2, p.chromaHeight - 1)) * size_t(p.strideUV) : 0;
        for (int x = 0; x < p.width; ++x) {
            int u = 128, v = 128;
            if (chroma) {
                const size_t c = cy + size_t(std::min(x / 2, p.chromaWidth - 1));
                u = p.u[c];
                v = p.v[c];
            }
            put(x, y, YuvToRgb(rowY[x], u, v));
        }
    }
}

} // namespace

YuvPlanes PackedPlanes(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height)
{
    YuvPlanes p;
    p.y = y;
    p.u = u;
    p.v = v;
    p.width = width;
    p.height = height;
    p.strideY = width;
    // Halves are rounded down, so a 5-pixel row is taken to have 2 chroma samples; the buffers
    // passed in must be packed that way.
    p.strideUV = width / 2;
    p.chromaWidth = width / 2;
    p.chromaHeight = height / 2;
    return p;
}

Rgb YuvToRgb(int y, int u, int v)
{
    // The conversion to int drops the fraction, and clamping follows because results can leave the
    // byte range. Y 200, U 128, V 228 gives red 340, held to 255, green 128 (from 128.586) and
    // blue 200.
    const int r = int(y + 1.402 * (v - 128));
    const int g = int(y - 0.34414 * (u - 128) - 0.71414 * (v - 128));
    const int b = int(y + 1.772 * (u - 128));
    return {Clamp(r), Clamp(g), Clamp(b)};
}

size_t BmpRowSize(int width)
{
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (120 + 31) / 32 *
    // 4 gives 16.
    return width > 0 ? (size_t(width) * 24 + 31) / 32 * 4 : 0;
}

std::vector<uint8_t> SnapshotBmp(const YuvPlanes& planes)
{
    if (!Usable(planes))
        return {};
    const size_t rowSize = BmpRowSize(planes.width);
    const size_t imageSize = rowSize * size_t(planes.height);
    // Dividing back detects a product that wrapped around. The second test keeps the whole file
    // size within the header's 32-bit field.
    if (imageSize / rowSize != size_t(planes.height) ||
        imageSize > std::numeric_limits<uint32_t>::max() - kPixelOffset)
        return {};
    std::vector<uint8_t> bmp;
    try {
        // Filling with zeros also settles the header fields not written below and the padding at
        // the end of each row.
        bmp.assign(kPixelOffset + imageSize, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    uint8_t* h = bmp.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, uint32_t(kPixelOffset + imageSize));
    Put32(h + 10, uint32_t(kPixelOffset));
    uint8_t* info = h + kFileHeaderSize;
    Put32(info + 0, uint32_t(kInfoHeaderSize));
    Put32(info + 4, uint32_t(planes.width));
    Put32(info + 8, uint32_t(planes.height));   // positive: rows bottom-up
    Put16(info + 12, 1);
    Put16(info + 14, 24);
    Put32(info + 20, uint32_t(imageSize));
    uint8_t* pixels = h + kPixelOffset;
    const int lastRow = planes.height - 1;
    ForEachPixel(planes, [&](int x, int y, Rgb c) {
        // Picture row 0 goes to the last row of the file, and the bytes are stored blue first, as
        // 24-bit BMP expects.
        uint8_t* p = pixels + size_t(lastRow - y) * rowSize + size_t(x) * 3;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    });
    return bmp;
}

std::vector<uint8_t> SnapshotRgb(const YuvPlanes& planes)
{
    if (!Usable(planes))
        return {};
    const size_t rowSize = size_t(planes.width) * 3;
    if (rowSize * size_t(planes.height) / rowSize != size_t(planes.height))
        return {};
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(rowSize * size_t(planes.height));
    } catch (const std::bad_alloc&) {
        return {};
    }
    ForEachPixel(planes, [&](int x, int y, Rgb c) {
        // Unlike the BMP, rows run top-down with no padding, so a reader can step by width * 3.
        uint8_t* p = rgb.data() + size_t(y) * rowSize + size_t(x) * 3;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    });
    return rgb;
}
