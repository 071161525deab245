// vidorra-cli frames FILE [--channel N] [--seek SECONDS] [--step 0|1|-1] [--shared] [--limit K]:
// the frame units a reader hands out, one JSON line each, then one closing line.
#include "Commands.h"
#include "Json.h"
#include "ReaderOpen.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

// A limit of 0 prints only the closing line, and a negative one reads on until a step fails or
// hands out no unit. Both endings return 0, so a caller tells the end of the file from the closing
// line's eof field and not from the exit code.
int CmdFrames(const FramesOptions& options)
{
    const long long limit = options.limit;
    const int step = options.step;
    OpenedReader o;
    if (int rc = OpenReader("frames", options.file, options.channel, &o))
        return rc;
    CxFileReader& r = *o.reader;
    if (options.seek >= 0)
        r.SeekToSecond(options.seek);
    const int shared = options.shared ? 1 : 0;

    for (long long printed = 0; limit < 0 || printed < limit; ++printed) {
        // Taken before the step, so it is where the reader stood ahead of this unit; the second
        // printed below is read after the step.
        uint32_t offset = r.GetOffset();
        CxMemUnit* raw = nullptr;
        bool ok = r.StepFrame(step, &raw, shared);
        // Owned before the checks, so a unit handed out along with a failed step is freed too.
        std::unique_ptr<CxMemUnit> unit(raw);
        if (!ok || !unit)
            break;
        const FrameHead* h = unit->Head();
        // The checksum covers the Held() bytes alone, which are printed beside the length the head
        // claims.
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
