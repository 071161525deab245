// vidorra-cli frames FILE [--channel N] [--seek SECONDS] [--step 0|1|-1] [--shared] [--limit K]:
// the frame units a reader hands out, one JSON line each, then one closing line.
#include "Commands.h"
#include "Json.h"
#include "ReaderOpen.h"

#include <zlib.h>

#include <cstdio>
#include <limits>
#include <memory>

namespace {
bool IntOption(const Args& args, const char* name, long long lo, long long hi, long long* value)
{
    std::string text;
    if (!OptionValue(args, name, &text))
        return true;
    if (ParseInt(text, value) && *value >= lo && *value <= hi)
        return true;
    std::fprintf(stderr, "vidorra-cli frames: %s needs a whole number, not '%s'\n", name, text.c_str());
    return false;
}
} // namespace

int CmdFrames(const Args& args)
{
    constexpr long long kIntMax = std::numeric_limits<int>::max();
    long long seek = -1, step = 0, limit = -1;
    bool seekGiven = HasFlag(args, "--seek");
    if (!IntOption(args, "--seek", 0, kIntMax, &seek) || !IntOption(args, "--step", -1, 1, &step) ||
        !IntOption(args, "--limit", 0, std::numeric_limits<long long>::max(), &limit))
        return 2;

    OpenedReader o;
    if (int rc = OpenReaderFromArgs("frames", args, {"--seek", "--step", "--limit"}, &o))
        return rc;
    CxFileReader& r = *o.reader;
    if (seekGiven)
        r.SeekToSecond(int(seek));
    int shared = HasFlag(args, "--shared") ? 1 : 0;

    for (long long printed = 0; limit < 0 || printed < limit; ++printed) {
        uint32_t offset = r.GetOffset();
        CxMemUnit* raw = nullptr;
        bool ok = r.StepFrame(int(step), &raw, shared);
        std::unique_ptr<CxMemUnit> unit(raw);
        if (!ok || !unit)
            break;
        const FrameHead* h = unit->Head();
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32(crc, unit->Payload(), uInt(unit->Held()));
        Json j;
        j.BeginObject();
        j.Field("type", unsigned(h->type));
        j.Field("key", unsigned(h->keyFrame));
        j.Field("length", uint32_t(h->length));
        j.Field("held", unit->Held());
        j.Field("timestamp", static_cast<unsigned long long>(h->timestamp));
        j.Field("offset", offset);
        j.Field("crc32", static_cast<unsigned long>(crc));
        j.Field("second", r.GetCurrentSecond());
        j.EndObject();
        std::printf("%s\n", j.Str().c_str());
    }
    Json end;
    end.BeginObject();
    end.Field("end", true);
    end.Field("second", r.GetCurrentSecond());
    end.Field("offset", r.GetOffset());
    end.Field("eof", r.IsEndOfFile());
    end.EndObject();
    std::printf("%s\n", end.Str().c_str());
    return 0;
}
