/*
 * Puts a snapshot's channel text, time and GPS fix into the coded bytes of a JPEG or PNG picture.
 * TagPictureFile reads the file, hands its bytes to TagPicture and swaps the result in through a
 * temporary file. TagPicture works on a copy: Exiv2 rewrites it with the Exif tags, then a PNG
 * also gets text chunks inserted after its header. The caller's bytes change only once all steps
 * have succeeded, so an error part way leaves them as they were.
 */
#include "ImageTags.h"

#include "LocalTime.h"
#include "PlatformFile.h"
#include "TrackFormats.h"

#include <exiv2/exiv2.hpp>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
std::string Rational(double value, int denominator)
{
    // 45.5 with denominator 100 gives "4550/100". The value must be finite, which the callers
    // check beforehand.
    return std::to_string(std::llround(value * denominator)) + "/" + std::to_string(denominator);
}

// Only the tags named here are set; others already in `exif` stay. Time and GPS tags are left out
// when the facts lack them, so a missing value does not show up as zero.
void SetExif(Exiv2::ExifData& exif, const PictureFacts& facts)
{
    const LocalFields f = StandardFieldsOf(facts.localSecond);
    char when[32];
    std::snprintf(when, sizeof when, "%04d:%02d:%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    exif["Exif.Image.ImageDescription"] = FactsChannelText(facts);
    exif["Exif.Image.Software"] = SoftwareText();
    if (facts.hasTime) {
        exif["Exif.Image.DateTime"] = std::string(when);
        exif["Exif.Photo.DateTimeOriginal"] = std::string(when);
        exif["Exif.Photo.OffsetTimeOriginal"] = FactsOffsetText(facts.offsetMinutes);
    }
    if (!facts.hasFix)
        return;
    const TrackPoint& p = facts.fix;
    exif["Exif.GPSInfo.GPSVersionID"] = std::string("2 3 0 0");
    // The sign lives in the Ref tags alone, since ExifDegrees writes the absolute value.
    exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string(p.latitude < 0 ? "S" : "N");
    exif["Exif.GPSInfo.GPSLatitude"] = ExifDegrees(p.latitude);
    exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string(p.longitude < 0 ? "W" : "E");
    exif["Exif.GPSInfo.GPSLongitude"] = ExifDegrees(p.longitude);
    exif["Exif.GPSInfo.GPSStatus"] = std::string("A");
    exif["Exif.GPSInfo.GPSMapDatum"] = std::string("WGS-84");
    if (p.hasSpeed && std::isfinite(p.speed) && p.speed >= 0) {
        // "K" declares kilometres per hour, so p.speed has to be in that unit.
        exif["Exif.GPSInfo.GPSSpeedRef"] = std::string("K");
        exif["Exif.GPSInfo.GPSSpeed"] = Rational(p.speed, 100);
    }
    if (p.hasHeading && std::isfinite(p.heading)) {
        // Two steps because fmod keeps the sign: -90 becomes 270, 360 becomes 0 and 725 becomes 5.
        const double heading = std::fmod(std::fmod(p.heading, 360.0) + 360.0, 360.0);
        exif["Exif.GPSInfo.GPSImgDirectionRef"] = std::string("T");
        exif["Exif.GPSInfo.GPSImgDirection"] = Rational(heading, 100);
    }
    if (p.hasTime) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d:%02d:%02d", p.year, p.month, p.day);
        exif["Exif.GPSInfo.GPSDateStamp"] = std::string(date);
        // Three rationals as Exif wants them: 7:05:09 is written "7/1 5/1 9/1".
        exif["Exif.GPSInfo.GPSTimeStamp"] =
            std::to_string(p.hour) + "/1 " + std::to_string(p.minute) + "/1 " + std::to_string(p.second) + "/1";
    }
}

// Exif through Exiv2, on a copy in memory.
bool WriteExif(std::vector<uint8_t>* bytes, const PictureFacts& facts, std::string* error)
{
    // Exiv2 reports damaged or unsupported data by throwing; the handler turns that into an error
    // text. The swap is the last step, so `bytes` is still the old picture then.
    try {
        auto image = Exiv2::ImageFactory::open(bytes->data(), long(bytes->size()));
        if (!image.get()) {
            *error = "the picture's format takes no metadata";
            return false;
        }
        // Reading first keeps the metadata the picture already has: writeMetadata stores what the
        // image object holds, not just the changed tags.
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        SetExif(exif, facts);
        image->setExifData(exif);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // Opening the memory file again puts its read position at the start, so the whole
        // rewritten picture is read.
        if (io.open() != 0) {
            *error = "the tagged picture cannot be read back";
            return false;
        }
        std::vector<uint8_t> out(size_t(io.size()));
        const long got = out.empty() ? 0 : io.read(out.data(), long(out.size()));
        io.close();
        // A short read or an empty result counts as failure, so a truncated picture cannot take
        // the old one's place.
        if (got != long(out.size()) || out.empty()) {
            *error = "the tagged picture cannot be read back";
            return false;
        }
        bytes->swap(out);
        return true;
    } catch (const std::exception& e) {
        *error = std::string("cannot write the picture's Exif: ") + e.what();
        return false;
    }
}

void Put32Be(std::vector<uint8_t>& out, uint32_t v)
{
    // Highest byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D.
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// An uncompressed iTXt chunk (UTF-8 text, no language).
void AppendText(std::vector<uint8_t>& out, const std::string& keyword, const std::string& text)
{
    // Type and body share one buffer because the CRC covers both. The first zero below ends the
    // keyword.
    std::string data = "iTXt" + keyword;
    data.push_back('\0');
    data.push_back('\0');   // not compressed
    data.push_back('\0');   // method
    data.push_back('\0');   // no language
    data.push_back('\0');   // no translated keyword
    data += text;
    // The length field leaves out the four type bytes. "Software" with a three-letter text gives 8
    // + 5 + 3 = 16.
    Put32Be(out, uint32_t(data.size() - 4));
    out.insert(out.end(), data.begin(), data.end());
    Put32Be(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()))));
}

// The same facts as PNG text chunks, placed right after the header chunk.
bool WritePngText(std::vector<uint8_t>* bytes, const PictureFacts& facts, std::string* error)
{
    constexpr size_t kAfterHeader = 8 + 8 + 13 + 4;   // signature, IHDR
    // The chunk type sits at offset 12, after the 8-byte signature and the 4-byte length.
    if (bytes->size() < kAfterHeader || std::memcmp(bytes->data() + 12, "IHDR", 4) != 0) {
        *error = "not a PNG picture";
        return false;
    }
    std::string when = FactsTimeText(facts.localSecond);
    // Replaces the character after a ten-character date, so FactsTimeText must return at least
    // eleven characters.
    when[10] = 'T';
    std::vector<uint8_t> chunks;
    if (facts.hasTime)
        AppendText(chunks, "Creation Time", when + FactsOffsetText(facts.offsetMinutes));
    AppendText(chunks, "Description", FactsChannelText(facts));
    AppendText(chunks, "Software", SoftwareText());
    if (facts.hasFix) {
        AppendText(chunks, "GPS Position", FactsPositionText(facts));
        if (facts.fix.hasSpeed)
            AppendText(chunks, "GPS Speed", FactsSpeedText(facts));
        if (facts.fix.hasHeading)
            AppendText(chunks, "GPS Direction", FixedText(facts.fix.heading, 1));
    }
    // IHDR has to stay the first chunk, hence the insertion at byte 33, just past its CRC. One
    // insertion keeps the chunks in the order built.
    bytes->insert(bytes->begin() + std::ptrdiff_t(kAfterHeader), chunks.begin(), chunks.end());
    return true;
}
} // namespace

// Splits by truncation and rounds only the seconds, to 1/10000: 12.51 gives "12/1 30/1
// 360000/10000".
std::string ExifDegrees(double degrees)
{
    const double a = std::fabs(degrees);
    int d = int(a);
    int m = int((a - d) * 60.0);
    long long s = std::llround(((a - d) * 60.0 - m) * 60.0 * 10000.0);
    // Rounding can reach a full 60 seconds, which must carry. 9.99999999999 first splits into 9,
    // 59 and 600000; the carry makes it "10/1 0/1 0/10000".
    if (s >= 60LL * 10000) {
        s -= 60LL * 10000;
        if (++m == 60) {
            m = 0;
            ++d;
        }
    }
    return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s) + "/10000";
}

bool TagPicture(std::vector<uint8_t>* bytes, ImageKind kind, const PictureFacts& facts, std::string* error)
{
    // BMP counts as success with nothing written, so callers need no special case.
    if (kind == ImageKind::Bmp)
        return true;
    if (kind != ImageKind::Jpeg && kind != ImageKind::Png) {
        *error = "unknown picture format";
        return false;
    }
    // Both writers change this copy, so a PNG whose text step fails does not come back with Exif
    // alone.
    std::vector<uint8_t> tagged = *bytes;
    if (!WriteExif(&tagged, facts, error))
        return false;
    if (kind == ImageKind::Png && !WritePngText(&tagged, facts, error))
        return false;
    bytes->swap(tagged);
    return true;
}

bool TagPictureFile(const std::string& path, const PictureFacts& facts, std::string* error)
{
    const ImageKind kind = ImageKindForPath(path);
    // Decided from the path alone, before any file access: a BMP path succeeds even if the file
    // does not exist.
    if (kind == ImageKind::Bmp)
        return true;
    std::vector<uint8_t> bytes;
    {
        // The inner scope closes the input before the file is replaced, which matters on systems
        // that refuse to replace an open file.
        std::ifstream in(os::PathFromUtf8(path), std::ios::binary);
        if (!in) {
            *error = "cannot read " + path;
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!TagPicture(&bytes, kind, facts, error))
        return false;
    // Beside the picture, so that the replacement stays within one directory.
    const std::string temp = path + ".tagging";
    {
        std::ofstream out(os::PathFromUtf8(temp), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        // Tested after close, because buffered data may fail only when flushed. A failed open ends
        // here too, as the stream then stays in its failed state.
        if (!out) {
            os::RemoveFile(temp);
            *error = "cannot write " + temp;
            return false;
        }
    }
    if (!os::ReplaceFile(temp, path)) {
        // The original is still in place at this point; only the temporary file is cleared away.
        os::RemoveFile(temp);
        *error = "cannot replace " + path;
        return false;
    }
    return true;
}
