// vidorra-cli snapshot FILE [--channel N] [--second S] --out PICTURE
// Decodes from the key frame of second S to the first picture and saves it in the format the
// picture's name asks for (.bmp, .png, .jpg).
#include "Commands.h"
#include "ImageEncode.h"
#include "OutputFile.h"
#include "ReaderOpen.h"
#include "VideoUnitDecoder.h"

#include <cstdio>
#include <limits>
#include <memory>

int CmdSnapshot(const Args& args)
{
    std::string out, secondText;
    if (!OptionValue(args, "--out", &out) || out.empty()) {
        std::fprintf(stderr, "vidorra-cli snapshot: --out PICTURE is needed\n");
        return 2;
    }
    const ImageKind kind = ImageKindForPath(out);
    if (kind == ImageKind::Unknown) {
        std::fprintf(stderr, "vidorra-cli snapshot: %s: the name must end in .bmp, .png or .jpg\n", out.c_str());
        return 2;
    }
    long long second = 0;
    if (OptionValue(args, "--second", &secondText) &&
        (!ParseInt(secondText, &second) || second < 0 || second > std::numeric_limits<int>::max())) {
        std::fprintf(stderr, "vidorra-cli snapshot: --second needs a whole number of seconds, not '%s'\n",
                     secondText.c_str());
        return 2;
    }
    OpenedReader opened;
    if (int rc = OpenReaderFromArgs("snapshot", args, {"--second", "--out"}, &opened))
        return rc;
    CxFileReader& reader = *opened.reader;

    CVideoUnitDecoder decoder;
    if (!decoder.Create(reader.GetVideoCodec(), reader.channel, reader.GetWidth(), reader.GetHeight(),
                        reader.GetFrameRate())) {
        std::fprintf(stderr, "vidorra-cli snapshot: the picture decoder cannot be made\n");
        return 1;
    }
    reader.SeekToSecond(int(second));

    std::vector<uint8_t> picture;
    bool decoded = false;
    while (!decoded) {
        CxMemUnit* raw = nullptr;
        if (!reader.StepFrame(0, &raw, 0))
            break;
        std::unique_ptr<CxMemUnit> unit(raw);
        if (unit->Head()->Kind() != kKindVideo || unit->Held() == 0)
            continue;
        decoder.Decode(unit->Payload(), unit->Held(), [&](const YuvPlanes& planes) {
            if (!decoded) {
                decoded = true;
                picture = EncodePicture(planes, kind);
            }
        });
    }
    if (!decoded) {
        std::fprintf(stderr, "vidorra-cli snapshot: %s: no picture from second %lld on\n", opened.path.c_str(), second);
        return 1;
    }
    if (picture.empty()) {
        std::fprintf(stderr, "vidorra-cli snapshot: the picture could not be coded\n");
        return 1;
    }
    std::string why;
    if (!WriteWholeFile(out, picture.data(), picture.size(), &why)) {
        std::fprintf(stderr, "vidorra-cli snapshot: %s: cannot be written: %s\n", out.c_str(), why.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
