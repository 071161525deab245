// vidorra-cli snapshot FILE [--channel N] [--second S] --out PICTURE
// Decodes from the key frame of second S to the first picture and saves it in the format the
// picture's name asks for (.bmp, .png, .jpg). JPEG and PNG pictures carry the recording time,
// the camera and vehicle, and a valid GPS fix of the picture's second.
#include "Commands.h"
#include "DiskVideo.h"
#include "GpsTrack.h"
#include "ImageEncode.h"
#include "ImageTags.h"
#include "OutputFile.h"
#include "PlatformFile.h"
#include "ReaderOpen.h"
#include "VideoUnitDecoder.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {
// Fixes come once a second, just before or just after the second's first picture: after the
// picture, reading goes on to the end of its second (a bounded number of units) for one.
constexpr int kUnitsToFindFix = 1000;

struct SecondFix {
    int second = -1;
    TrackPoint point;
};

void NoteFix(CxFileReader& reader, CxMemUnit& unit, SecondFix* fix)
{
    TrackPoint p;
    if (unit.Head()->Kind() == kKindGps && TrackPointOfUnit(unit.Payload(), unit.Held(), &p)) {
        fix->second = reader.GetCurrentSecond();
        fix->point = p;
    }
}

// The recording's start from the file's name; false when the name carries none.
bool NameStart(const std::string& path, int64_t* start)
{
    const std::optional<TitleFields> title = ParseTitle(os::Utf8FromPath(os::PathFromUtf8(path).stem()));
    if (!title || title->startTime == 0)
        return false;
    *start = title->startTime;
    return true;
}
} // namespace

int CmdSnapshot(const SnapshotOptions& options)
{
    const std::string& out = options.out;
    const ImageKind kind = ImageKindForPath(out);
    if (kind == ImageKind::Unknown) {
        std::fprintf(stderr, "vidorra-cli snapshot: %s: the name must end in .bmp, .png or .jpg\n", out.c_str());
        return 2;
    }
    const int second = options.second;
    OpenedReader opened;
    if (int rc = OpenReader("snapshot", options.file, options.channel, &opened))
        return rc;
    CxFileReader& reader = *opened.reader;

    CVideoUnitDecoder decoder;
    if (!decoder.Create(reader.GetVideoCodec(), reader.channel, reader.GetWidth(), reader.GetHeight(),
                        reader.GetFrameRate())) {
        std::fprintf(stderr, "vidorra-cli snapshot: the picture decoder cannot be made\n");
        return 1;
    }
    reader.SeekToSecond(second);

    std::vector<uint8_t> picture;
    bool decoded = false;
    int pictureSecond = 0;
    SecondFix fix;
    while (!decoded) {
        CxMemUnit* raw = nullptr;
        if (!reader.StepFrame(0, &raw, 0))
            break;
        std::unique_ptr<CxMemUnit> unit(raw);
        NoteFix(reader, *unit, &fix);
        if (unit->Head()->Kind() != kKindVideo || unit->Held() == 0)
            continue;
        decoder.Decode(unit->Payload(), unit->Held(), [&](const YuvPlanes& planes) {
            if (!decoded) {
                decoded = true;
                pictureSecond = reader.GetCurrentSecond();
                picture = EncodePicture(planes, kind);
            }
        });
    }
    for (int n = 0; decoded && fix.second != pictureSecond && n < kUnitsToFindFix; ++n) {
        CxMemUnit* raw = nullptr;
        if (!reader.StepFrame(0, &raw, 0))
            break;
        std::unique_ptr<CxMemUnit> unit(raw);
        NoteFix(reader, *unit, &fix);
        if (reader.GetCurrentSecond() > pictureSecond)
            break;
    }
    if (!decoded) {
        std::fprintf(stderr, "vidorra-cli snapshot: %s: no picture from second %d on\n", opened.path.c_str(), second);
        return 1;
    }
    if (picture.empty()) {
        std::fprintf(stderr, "vidorra-cli snapshot: the picture could not be coded\n");
        return 1;
    }
    std::string why;
    if (kind != ImageKind::Bmp) {
        int64_t start = 0;
        const bool timed = NameStart(opened.path, &start);
        const long long channel = reader.channel > 0 ? reader.channel : 1;
        PictureFacts facts = MakePictureFacts(start + pictureSecond, fix.second == pictureSecond ? &fix.point : nullptr,
                                              reader.GetVehicleName(), int(channel));
        facts.hasTime = timed;
        if (!timed)
            std::fprintf(stderr, "vidorra-cli snapshot: %s: the name gives no recording time; the picture claims none\n",
                         opened.path.c_str());
        if (!TagPicture(&picture, kind, facts, &why)) {
            std::fprintf(stderr, "vidorra-cli snapshot: %s\n", why.c_str());
            return 1;
        }
    }
    if (!WriteWholeFile(out, picture.data(), picture.size(), &why)) {
        std::fprintf(stderr, "vidorra-cli snapshot: %s: cannot be written: %s\n", out.c_str(), why.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
