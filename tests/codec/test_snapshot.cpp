// Snapshot pictures: the BMP layout, the colour equations, and the files as other tools read them.
#include "CodecTestTools.h"
#include "CommandRun.h"
#include "ImageEncode.h"
#include "Snapshot.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace codectest;
using testsupport::CommandRun;
using testsupport::RunCommand;
using testsupport::Stderr;

namespace {

uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    // The lowest byte comes first: 36 00 00 00 in hex reads as 54. Each byte is widened before its
    // shift, because a plain uint8_t would become a signed int and a top byte of 128 or more would
    // run into the sign bit. The caller must make sure that at + 3 is inside the vector.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Tightly packed planes of a picture with gradients in every plane.
struct Picture {
    int width, height;
    // The order of these fields matters: v takes its size from u in the constructor, and members
    // are initialised in the order of declaration.
    std::vector<uint8_t> y, u, v;
    // Halves are rounded down, so a 5x3 picture has 2x1 chroma samples and a picture one pixel
    // wide has none.
    Picture(int w, int h) : width(w), height(h), y(size_t(w * h)), u(size_t((w / 2) * (h / 2))), v(u.size())
    {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                y[size_t(r * w + c)] = uint8_t((c * 7 + r * 3) & 0xFF);
        for (size_t i = 0; i < u.size(); ++i) {
            // U climbs in steps of 13 while V falls in steps of 5, so swapped chroma planes give
            // other colours.
            u[i] = uint8_t((i * 13) & 0xFF);
            v[i] = uint8_t(255 - ((i * 5) & 0xFF));
        }
    }
    // The pointers handed over lead into this object's vectors, so the Picture has to outlive
    // their use.
    YuvPlanes Planes() const { return PackedPlanes(y.data(), u.data(), v.data(), width, height); }
};

} // namespace

TEST(Snapshot, SizesAndHeaders)
{
    struct Size {
        int w, h;
        // Bytes of one row in the file: three per pixel, filled up to a multiple of four. Width
        // 350 gives 1050 and so 1052, width 5 gives 15 and so 16, and 704 gives 2112 with nothing
        // to fill.
        size_t row;
    };
    for (const Size& s : {Size{704, 576, 2112}, Size{350, 10, 1052}, Size{1, 1, 4}, Size{5, 3, 16}}) {
        const Picture p(s.w, s.h);
        const auto bmp = SnapshotBmp(p.Planes());
        EXPECT_EQ(BmpRowSize(s.w), s.row);
        // The 54 bytes are the 14-byte file header and the 40-byte picture header; 5x3 makes 54 +
        // 16 * 3 = 102. This stops the test on a wrong size, since the reads below index straight
        // into the vector.
        ASSERT_EQ(bmp.size(), 54 + s.row * size_t(s.h)) << s.w;
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(Word(bmp, 2), bmp.size());
        EXPECT_EQ(Word(bmp, 6), 0u);
        EXPECT_EQ(Word(bmp, 10), 54u);
        EXPECT_EQ(Word(bmp, 14), 40u);
        EXPECT_EQ(Word(bmp, 18), uint32_t(s.w));
        // A positive height tells BMP readers that the bottom row is stored first.
        EXPECT_EQ(Word(bmp, 22), uint32_t(s.h));
        // Two 16-bit fields are read as one word here, with the plane count in the lower half.
        EXPECT_EQ(Word(bmp, 26), 1u | 24u << 16);   // planes, bits per pixel
        EXPECT_EQ(Word(bmp, 30), 0u);
        EXPECT_EQ(Word(bmp, 34), s.row * size_t(s.h));
        for (size_t at = 38; at < 54; at += 4)
            EXPECT_EQ(Word(bmp, at), 0u);
        for (int r = 0; r < s.h; ++r)   // padding bytes are zero
            for (size_t c = size_t(s.w) * 3; c < s.row; ++c)
                EXPECT_EQ(bmp[54 + size_t(r) * s.row + c], 0);
    }
    // Missing planes or a zero width give an empty vector, not a header without pixels.
    EXPECT_TRUE(SnapshotBmp(PackedPlanes(nullptr, nullptr, nullptr, 4, 4)).empty());
    Picture p(4, 4);
    EXPECT_TRUE(SnapshotBmp(PackedPlanes(p.y.data(), p.u.data(), p.v.data(), 0, 4)).empty());
}

TEST(Snapshot, EquationsTruncateThenClamp)
{
    struct Px {
        int y, u, v;
        int r, g, b;
    };
    // The expected values fit R = y + 1.402 (v - 128), B = y + 1.772 (u - 128) and the matching G.
    // In the first case R is 100 + 1.402 * 22 = 130.8, cut to 130, and B is 100 - 1.772 * 28 =
    // 50.4, cut to 50. With u and v at 128 the luma passes through unchanged, as in the last case.
    for (const Px& c : {Px{100, 100, 150, 130, 93, 50},     // rounding would give 131, 94, 50
                        Px{128, 128, 255, 255, 37, 128},    // R clamps high
                        Px{0, 128, 0, 0, 91, 0},            // R clamps low
                        Px{20, 0, 128, 20, 64, 0},          // B = 20 - 226.8 clamps low
                        Px{235, 128, 128, 235, 235, 235}}) {
        const Rgb px = YuvToRgb(c.y, c.u, c.v);
        EXPECT_EQ(px.r, c.r) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(px.g, c.g) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(px.b, c.b) << c.y << "," << c.u << "," << c.v;
    }
}

// ImageMagick reads the BMP back as the pixels the conversion made: rows, order and padding.
TEST(Snapshot, ImageMagickReadsTheSamePixels)
{
    const std::string dir = testsupport::FreshDir("bmp");
    // Both widths need padding: 350 leaves two bytes at the end of each row and 33 leaves one. The
    // second size is also odd both ways.
    for (const auto& size : {std::pair{350, 20}, std::pair{33, 17}}) {
        const Picture p(size.first, size.second);
        const std::string path = dir + "/x.bmp";
        ASSERT_TRUE(WriteFile(path, SnapshotBmp(p.Planes())));
        // This writes bare RGB bytes to the output, top row first and without a header, which is
        // the layout SnapshotRgb is compared in.
        const CommandRun convert = RunCommand("convert '" + path + "' -depth 8 rgb:-", Stderr::Shown);
        ASSERT_EQ(convert.status, 0);
        const std::string& rgb = convert.output;
        const auto expected = SnapshotRgb(p.Planes());
        // std::equal below reads as many bytes from the output as expected holds, so the sizes
        // have to agree first.
        ASSERT_EQ(rgb.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const uint8_t*>(rgb.data())));
        // The top-left pixel is the first chroma sample's colour.
        const Rgb c = YuvToRgb(p.y[0], p.u[0], p.v[0]);
        // The output is held as char, which may be signed; without the cast a byte above 127 would
        // compare as a negative number.
        EXPECT_EQ(uint8_t(rgb[0]), c.r);
        EXPECT_EQ(uint8_t(rgb[1]), c.g);
        EXPECT_EQ(uint8_t(rgb[2]), c.b);
    }
}

// Odd sizes hold the chroma lookups to the samples the planes have (the vectors are exact,
// so a read past them shows under the sanitizers); a picture one pixel wide has no chroma.
TEST(Snapshot, OddSizesStayInsideThePlanes)
{
    const Picture p(5, 3);
    const auto rgb = SnapshotRgb(p.Planes());
    ASSERT_EQ(rgb.size(), 5u * 3 * 3);
    // Column 4 / 2 = 2 and row 2 / 2 = 1 both lie past the 2x1 chroma plane, so each is held to
    // its last sample. The pixel is number 2 * 5 + 4 = 14, and its bytes start at 14 * 3 = 42.
    const Rgb last = YuvToRgb(p.y[14], p.u[1], p.v[1]);   // (4, 2) uses chroma (1, 0)
    EXPECT_EQ(rgb[42], last.r);
    EXPECT_EQ(rgb[43], last.g);
    EXPECT_EQ(rgb[44], last.b);
    const Picture thin(1, 7);
    const auto grey = SnapshotRgb(thin.Planes());
    ASSERT_EQ(grey.size(), 21u);
    // Byte 3 starts the second row. Without chroma the luma of that row, 3, is expected unchanged
    // in the colour bytes.
    EXPECT_EQ(grey[3], thin.y[1]);
    EXPECT_EQ(grey[4], thin.y[1]);
}

TEST(Snapshot, PngAndJpegAsTheNameSays)
{
    // The ending counts whatever its case, and it needs its dot: plain "png" is a name without an
    // ending.
    EXPECT_EQ(ImageKindForPath("a/b.BMP"), ImageKind::Bmp);
    EXPECT_EQ(ImageKindForPath("x.png"), ImageKind::Png);
    EXPECT_EQ(ImageKindForPath("x.Jpg"), ImageKind::Jpeg);
    EXPECT_EQ(ImageKindForPath("x.jpeg"), ImageKind::Jpeg);
    EXPECT_EQ(ImageKindForPath("x.gif"), ImageKind::Unknown);
    EXPECT_EQ(ImageKindForPath("png"), ImageKind::Unknown);

    const std::string dir = testsupport::FreshDir("img");
    const Picture p(64, 48);
    const auto expected = SnapshotRgb(p.Planes());
    for (ImageKind kind : {ImageKind::Png, ImageKind::Jpeg}) {
        const std::string path = dir + (kind == ImageKind::Png ? "/x.png" : "/x.jpg");
        const auto bytes = EncodePicture(p.Planes(), kind);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(WriteFile(path, bytes));
        const CommandRun probe = RunCommand(
            "ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + path + "'", Stderr::Shown);
        ASSERT_EQ(probe.status, 0);
        // ffprobe reports a JPEG still as mjpeg. Comparing the whole line checks codec, width and
        // height at once.
        EXPECT_EQ(probe.output, kind == ImageKind::Png ? "png,64,48\n" : "mjpeg,64,48\n");
        const CommandRun decode =
            RunCommand("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 -", Stderr::Shown);
        ASSERT_EQ(decode.status, 0);
        const std::string& rgb = decode.output;
        ASSERT_EQ(rgb.size(), expected.size());
        long worst = 0;
        // Keeps the largest difference of any colour byte. The step through uint8_t comes before
        // the widening to long, or bytes above 127 would count as negative.
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::labs(long(uint8_t(rgb[i])) - long(expected[i])));
        if (kind == ImageKind::Png)
            EXPECT_EQ(worst, 0);
        else
            EXPECT_LE(worst, 48);   // lossy, but the same picture
    }
}
