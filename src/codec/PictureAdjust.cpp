/*
 * Builds a 256-entry luma table from the brightness, contrast and gamma steps, and cuts packed
 * 4:2:0 copies out of a picture. The power and rounding work is done once per table, leaving one
 * lookup per sample. CopyPicturePart copies first and then runs the table over its own luma, so
 * the source picture is not changed.
 */
#include "PictureAdjust.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kStepFactor = 1.15;
}

PictureAdjust PictureAdjust::Clamped() const
{
    PictureAdjust a;
    a.brightness = std::clamp(brightness, kMinStep, kMaxStep);
    a.contrast = std::clamp(contrast, kMinStep, kMaxStep);
    a.gamma = std::clamp(gamma, kMinStep, kMaxStep);
    return a;
}

LumaTable MakeLumaTable(const PictureAdjust& adjust)
{
    const PictureAdjust a = adjust.Clamped();
    LumaTable table{};
    const double offset = a.brightness / 10.0;
    // Steps multiply, so opposite steps cancel: contrast 2 gives 1.3225 and -2 gives its
    // reciprocal, about 0.756.
    const double spread = std::pow(kStepFactor, a.contrast);
    const double gamma = std::pow(kStepFactor, a.gamma);
    for (int i = 0; i < 256; ++i) {
        // Gamma comes first, on the 0 to 1 scale, where it leaves black and white in place.
        // Contrast then spreads about 0.5 and brightness shifts. With brightness 2 alone, entry
        // 100 becomes 151, and entry 230 would be 281 and is held to 255.
        double v = std::pow(i / 255.0, 1.0 / gamma);
        v = (v - 0.5) * spread + 0.5 + offset;
        table[size_t(i)] = uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    }
    return table;
}

void ApplyLumaTable(const LumaTable& table, uint8_t* plane, int width, int height, int stride)
{
    if (!plane || width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = plane + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x)
            row[x] = table[row[x]];
    }
}

bool CopyPicturePart(const YuvPlanes& from, const PictureCrop& crop, const LumaTable* table, PackedPicture* out)
{
    if (!out || !from.y || !from.u || !from.v || from.width < 2 || from.height < 2)
        return false;
    int left = 0, top = 0, width = from.width, height = from.height;
    if (!crop.IsWhole()) {
        // An even left and top start on a whole chroma sample: left 5 becomes 4, chroma column 2.
        // The limit of width - 2 leaves at least two columns to the right, so a crop outside the
        // picture moves to its edge.
        left = std::clamp(crop.left, 0, from.width - 2) & ~1;
        top = std::clamp(crop.top, 0, from.height - 2) & ~1;
        width = std::min(crop.width, from.width - left);
        height = std::min(crop.height, from.height - top);
    }
    width &= ~1;
    height &= ~1;
    if (width < 2 || height < 2)
        return false;
    const int cw = width / 2, ch = height / 2;
    // Chroma the source does not hold (odd sizes) repeats its last sample, as the snapshot does.
    const int haveCw = from.chromaWidth > 0 ? from.chromaWidth : from.width / 2;
    const int haveCh = from.chromaHeight > 0 ? from.chromaHeight : from.height / 2;
    out->width = width;
    out->height = height;
    // Nothing in `out` is touched before this point, so a refused crop leaves it as it was.
    // Resizing lets a reused record keep its storage.
    out->y.resize(size_t(width) * size_t(height));
    out->u.resize(size_t(cw) * size_t(ch));
    out->v.resize(out->u.size());
    for (int r = 0; r < height; ++r) {
        const uint8_t* src = from.y + size_t(top + r) * size_t(from.strideY) + size_t(left);
        std::copy(src, src + width, out->y.data() + size_t(r) * size_t(width));
    }
    for (int r = 0; r < ch; ++r) {
        const int sr = std::min(top / 2 + r, haveCh - 1);
        for (int c = 0; c < cw; ++c) {
            const int sc = std::min(left / 2 + c, haveCw - 1);
            const size_t at = size_t(sr) * size_t(from.strideUV) + size_t(sc);
            out->u[size_t(r) * size_t(cw) + size_t(c)] = from.u[at];
            out->v[size_t(r) * size_t(cw) + size_t(c)] = from.v[at];
        }
    }
    if (table)
        ApplyLumaTable(*table, out->y.data(), width, height, width);
    return true;
}
