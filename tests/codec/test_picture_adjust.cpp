// The luma table behind the pane's picture adjustment (and the adjusted snapshots and exports).
#include "PictureAdjust.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TableCase {
    const char* name;
    // The braces give steps of brightness, contrast and gamma in that order, as the case names
    // show: {0, 5, 0} is five steps of contrast alone.
    PictureAdjust adjust;
    int in;
    int out;
};

// Values worked out by hand from out = clamp(((in/255)^(1/g) - 0.5) * c + 0.5 + b) * 255.
const TableCase kCases[] = {
    {"neutral keeps black", {0, 0, 0}, 0, 0},
    {"neutral keeps mid grey", {0, 0, 0}, 128, 128},
    {"neutral keeps white", {0, 0, 0}, 255, 255},
    {"one step brighter adds a tenth", {1, 0, 0}, 100, 126},   // 100 + 25.5
    {"one step darker takes a tenth", {-1, 0, 0}, 100, 74},    // 100 - 25.5
    {"brightness clamps at white", {10, 0, 0}, 200, 255},
    {"brightness clamps at black", {-10, 0, 0}, 200, 0},
    {"out-of-range steps are clamped", {99, 0, 0}, 0, 255},
    {"contrast spreads about mid grey", {0, 5, 0}, 64, 0},      // (0.251-0.5)*2.0114+0.5 < 0
    {"contrast keeps mid grey", {0, 5, 0}, 128, 128},
    {"less contrast pulls towards grey", {0, -5, 0}, 0, 64},    // -0.5/2.0114+0.5 = 0.2514
    {"gamma lifts the dark parts", {0, 0, 5}, 32, 91},          // (0.1255)^(1/2.0114) = 0.3560
    {"gamma keeps black and white", {0, 0, 5}, 255, 255},
    {"negative gamma darkens", {0, 0, -5}, 128, 64},            // (0.502)^2.0114 = 0.2498
};

class LumaTableCases : public ::testing::TestWithParam<TableCase> {};

TEST_P(LumaTableCases, GivesTheWorkedOutValue)
{
    const TableCase& c = GetParam();
    const LumaTable t = MakeLumaTable(c.adjust);
    // A difference of one is allowed because the worked values are rounded: 100 + 25.5 = 125.5 may
    // come out as 125 or 126. The case's text is printed on failure, since the generated test name
    // holds only an index.
    EXPECT_NEAR(int(t[size_t(c.in)]), c.out, 1) << c.name;
}

// GoogleTest accepts only letters, digits and underscores in these names, so the spaced texts of
// kCases cannot serve and the index is used: case0, case1 and so on.
INSTANTIATE_TEST_SUITE_P(Table, LumaTableCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return "case" + std::to_string(info.index); });

TEST(LumaTable, NeutralIsTheIdentityAndEveryTableIsMonotonic)
{
    const LumaTable neutral = MakeLumaTable(PictureAdjust{});
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(neutral[size_t(i)], i);
    // Each setting takes -10, -5, 0, 5 and 10, which makes 125 tables.
    for (int b = -10; b <= 10; b += 5)
        for (int c = -10; c <= 10; c += 5)
            for (int g = -10; g <= 10; g += 5) {
                const LumaTable t = MakeLumaTable({b, c, g});
                // Equal neighbours are allowed, because clamping leaves flat stretches at the
                // black and white ends. Counting starts at 1 so that i - 1 stays inside the table.
                for (int i = 1; i < 256; ++i)
                    ASSERT_GE(t[size_t(i)], t[size_t(i - 1)]) << b << " " << c << " " << g << " at " << i;
            }
}

TEST(LumaTable, AppliesToThePictureOnlyAndHonoursTheStride)
{
    // 3x2 picture in rows of 5: the two bytes past each row are not the picture's.
    std::vector<uint8_t> plane = {10, 20, 30, 7, 7, 40, 50, 60, 7, 7};
    // One step of brightness moves 7 to about 32, so a padding byte that went through the table
    // would no longer match the 7 in the expected plane.
    const LumaTable t = MakeLumaTable({1, 0, 0});
    ApplyLumaTable(t, plane.data(), 3, 2, 5);
    const std::vector<uint8_t> expected = {t[10], t[20], t[30], 7, 7, t[40], t[50], t[60], 7, 7};
    EXPECT_EQ(plane, expected);
    ApplyLumaTable(t, nullptr, 3, 2, 5);   // nothing to do, no crash
}

} // namespace

namespace {

TEST(PicturePart, CopiesTheCutAtItsOwnPixelsAndThroughTheTable)
{
    const int w = 8, h = 6;
    std::vector<uint8_t> y(size_t(w * h)), u(size_t(w / 2 * h / 2)), v(u.size());
    // Luma runs from 0 to 47, U from 100 to 111 and V from 200 to 211. No value occurs twice, so a
    // sample taken from a wrong place or plane shows up.
    for (int i = 0; i < w * h; ++i)
        y[size_t(i)] = uint8_t(i);
    for (size_t i = 0; i < u.size(); ++i) {
        u[i] = uint8_t(100 + i);
        v[i] = uint8_t(200 + i);
    }
    const YuvPlanes from = PackedPlanes(y.data(), u.data(), v.data(), w, h);

    struct Case {
        // The order is left, top, width, height, and an empty crop stands for the whole picture.
        PictureCrop crop;
        int left, top, width, height;   // what is copied
    };
    const Case cases[] = {
        {{}, 0, 0, 8, 6},                 // whole picture
        {{2, 2, 4, 2}, 2, 2, 4, 2},        // an inner part
        {{3, 1, 4, 4}, 2, 0, 4, 4},        // odd corner: to whole chroma samples
        {{6, 4, 10, 10}, 6, 4, 2, 2},      // past the edge: cut at the picture
    };
    for (const Case& c : cases) {
        PackedPicture out;
        ASSERT_TRUE(CopyPicturePart(from, c.crop, nullptr, &out));
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, c.height);
        // The copy is packed at its own width while the source keeps rows of w. With the corner at
        // (2, 2), out.y[0] must be y[2 * 8 + 2] = 18.
        for (int r = 0; r < c.height; ++r)
            for (int col = 0; col < c.width; ++col)
                ASSERT_EQ(out.y[size_t(r * c.width + col)], y[size_t((c.top + r) * w + c.left + col)]);
        // Chroma is halved both ways, so the corner (2, 2) maps to u[1 * 4 + 1] = 105. For the odd
        // corner, rounded to (2, 0), it is u[1] = 101.
        EXPECT_EQ(out.u[0], u[size_t(c.top / 2 * (w / 2) + c.left / 2)]);
        EXPECT_EQ(out.v[0], v[size_t(c.top / 2 * (w / 2) + c.left / 2)]);
    }
    const LumaTable t = MakeLumaTable({2, 0, 0});
    PackedPicture adjusted;
    ASSERT_TRUE(CopyPicturePart(from, {}, &t, &adjusted));
    // Two steps add 51, so the 5 becomes about 56 and a copy that ignored the table would fail
    // here.
    EXPECT_EQ(adjusted.y[5], t[5]);
    EXPECT_EQ(y[5], 5);   // the source stays as it was
    PackedPicture none;
    // Planes without a picture are refused by the return value.
    EXPECT_FALSE(CopyPicturePart(YuvPlanes{}, {}, nullptr, &none));
}

} // namespace
