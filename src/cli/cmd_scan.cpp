// vidorra-cli scan FOLDER [--date YYYY-MM-DD [--from HH:MM[:SS]] [--to HH:MM[:SS]]] [--details]
// Runs the disk search into a fresh catalogue and prints it as one JSON object: days in the
// order the main window shows them, each day's recordings by start time.
#include "Commands.h"
#include "DayRange.h"
#include "Json.h"
#include "SearchProgress.h"

#include "CatalogueLoad.h"

#include <cstdio>

namespace {
// Gives midnight of the day; on a bad text *d keeps its old value.
bool ParseDate(const std::string& s, CxDateTime* d)
{
    PackedDate day = 0;
    if (!ParseDay(s, &day))
        return false;
    *d = CxDateTime::Make(PackedYear(day), PackedMonth(day), PackedDay(day), 0, 0, 0);
    return true;
}

// HH:MM or HH:MM:SS as a time of the day (the search itself looks at hours and minutes).
bool ParseTimeOfDay(const std::string& s, CxDateTime* t)
{
    // The date part is a fixed placeholder, the zero day of OLE dates, so only the clock matters.
    // For example 01:02:03 arrives as 3723 seconds: 3723 / 3600 is 1, 3723 / 60 % 60 is 2 and 3723
    // % 60 is 3.
    int seconds = 0;
    if (!ParseClock(s, &seconds))
        return false;
    *t = CxDateTime::Make(1899, 12, 30, seconds / 3600, seconds / 60 % 60, seconds % 60);
    return true;
}

// Writes one complete object into the array the caller has open, so it must be called between
// BeginArray and EndArray.
void WriteRecording(Json& j, const CDiskVideo& r)
{
    j.BeginObject();
    j.Field("start", r.StartText());
    j.Field("end", r.EndText());
    j.Field("startTime", static_cast<long long>(r.startTime));
    j.Key("nameTag").Utf8(r.nameTag);
    j.Field("isChannelSet", r.isChannelSet);
    j.Field("canBeAlarm", r.canBeAlarm);
    j.Key("filePath").Utf8(r.filePath);
    j.Key("channelFiles").BeginArray();
    for (const std::string& f : r.channelFiles)
        j.Utf8(f);
    j.EndArray();
    j.Field("channelCount", r.ChannelCount());
    j.Field("duration", static_cast<unsigned>(r.durationSec));
    j.Field("isAlarm", r.IsAlarm());
    j.Key("alarms").BeginArray();
    for (const AlarmEntry& a : r.alarms) {
        j.BeginArray();
        j.Value(static_cast<unsigned>(a.start)).Value(static_cast<unsigned>(a.end)).Value(static_cast<unsigned>(a.seconds));
        j.EndArray();
    }
    j.EndArray();
    j.EndObject();
}
} // namespace

// Every option is checked before the search starts, and a bad one returns 2 with nothing on
// stdout. A search that finds no day still prints an object, with an empty days array, and returns
// 0.
int CmdScan(const ScanOptions& options)
{
    SearchParams params;
    params.folder = options.folder;
    const std::string &date = options.date, &from = options.from, &to = options.to;
    const bool hasDate = !date.empty(), hasFrom = !from.empty(), hasTo = !to.empty();
    // The two times are parsed only in the branch for a date, so without this check they would be
    // ignored silently.
    if ((hasFrom || hasTo) && !hasDate) {
        std::fprintf(stderr, "vidorra-cli scan: --from and --to need --date\n");
        return 2;
    }
    if (hasDate) {
        params.allTime = false;
        // The import dialog's defaults for the span: 00:00:00 to 23:59:59.
        params.filterStart = CxDateTime::Make(1899, 12, 30, 0, 0, 0);
        // The defaults go in before parsing, which overwrites them only on success: --from 08:00
        // alone searches 08:00:00 to 23:59:59.
        params.filterEnd = CxDateTime::Make(1899, 12, 30, 23, 59, 59);
        if (!ParseDate(date, &params.filterDate)) {
            std::fprintf(stderr, "vidorra-cli scan: bad --date '%s' (want YYYY-MM-DD)\n", date.c_str());
            return 2;
        }
        if (hasFrom && !ParseTimeOfDay(from, &params.filterStart)) {
            std::fprintf(stderr, "vidorra-cli scan: bad --from '%s' (want HH:MM or HH:MM:SS)\n", from.c_str());
            return 2;
        }
        if (hasTo && !ParseTimeOfDay(to, &params.filterEnd)) {
            std::fprintf(stderr, "vidorra-cli scan: bad --to '%s' (want HH:MM or HH:MM:SS)\n", to.c_str());
            return 2;
        }
    }

    CProgress progress("scan");
    CatalogueRequest request;
    // Taken over only now, when the filters are complete.
    request.search = params;
    request.details = options.details;
    // Holds progress by reference, so progress has to be declared before the request and outlive
    // the load.
    request.onDetails = [&progress](size_t done, size_t total) {
        progress.Update(double(done) / double(total), "scan: details");
    };
    OwnedCatalogue catalogue;
    {
        // The bar lives only inside this block, while request keeps a pointer to it; the request
        // must not be used for another load after the closing brace.
        CSearchBar bar(progress, "scan");
        request.progress = &bar;
        catalogue = LoadCatalogue(request);
    }

    Json j;
    j.BeginObject().Key("days").BeginArray();
    for (const CDayVideo* day : catalogue) {
        j.BeginObject();
        j.Field("date", day->DateText());
        j.Key("recordings").BeginArray();
        for (const CDiskVideo* r : day->entries)
            WriteRecording(j, *r);
        j.EndArray();
        j.EndObject();
    }
    j.EndArray().EndObject();
    // Cleared before the JSON is printed, so that the progress line and the result do not share a
    // line on a console.
    progress.Clear();
    std::printf("%s\n", j.Str().c_str());
    return 0;
}
