// Brightness, contrast and gamma of a shown picture, as one 256-entry table over the luma
// plane: the panes apply it before they upload a picture, and snapshots and exports apply the
// same table when the user asks for the adjusted picture. Colour planes stay untouched.
#pragma once

#include "Snapshot.h"

#include <array>
#include <cstdint>
#include <vector>

struct PictureAdjust {
    // Steps, each clamped to its range; 0 everywhere is the picture as recorded.
    int brightness = 0;   // -10 .. 10: a tenth of the full luma range per step, added
    int contrast = 0;     // -10 .. 10: the spread about mid-grey, x1.15 per step
    int gamma = 0;        // -10 .. 10: positive lifts the dark parts, x1.15 per step

    static constexpr int kMinStep = -10;
    static constexpr int kMaxStep = 10;

    bool IsNeutral() const { return brightness == 0 && contrast == 0 && gamma == 0; }
    bool operator==(const PictureAdjust& o) const
    {
        return brightness == o.brightness && contrast == o.contrast && gamma == o.gamma;
    }
    // Each step kept in its range.
    PictureAdjust Clamped() const;
};

using LumaTable = std::array<uint8_t, 256>;

// The table for `adjust`: out = clamp(((in/255)^(1/g) - 0.5) * c + 0.5 + b) * 255, rounded;
// the identity for a neutral adjustment.
LumaTable MakeLumaTable(const PictureAdjust& adjust);

// Every sample of a `width` x `height` plane through `table`, in place.
void ApplyLumaTable(const LumaTable& table, uint8_t* plane, int width, int height, int stride);

// A part of a picture in its own pixels; an empty one is the whole picture.
struct PictureCrop {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool IsWhole() const { return width <= 0 || height <= 0; }
};

// Packed copies of a picture's planes (Y width x height, U and V a quarter each).
struct PackedPicture {
    std::vector<uint8_t> y, u, v;
    int width = 0;
    int height = 0;
    YuvPlanes Planes() const { return PackedPlanes(y.data(), u.data(), v.data(), width, height); }
};

// Copies `crop` of `from` (kept inside the picture and to whole chroma samples) into `out`,
// its luma through `table` when one is given. False when nothing of the picture is left.
bool CopyPicturePart(const YuvPlanes& from, const PictureCrop& crop, const LumaTable* table, PackedPicture* out);
