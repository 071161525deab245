// vidorra-cli scan FOLDER [--date YYYY-MM-DD --from HH:MM --to HH:MM] [--details]
// Runs the disk search into a fresh catalogue and prints it as one JSON object: days in the
// order the main window shows them, each day's recordings by start time.
#include "Commands.h"
#include "Json.h"

#include "Catalogue.h"
#include "DiskSearch.h"

#include <cstdio>

namespace {
bool ParseDate(const std::string& s, CxDateTime* d)
{
    int y, m, day;
    char tail;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &day, &tail) != 3 || s.size() != 10)
        return false;
    if (m < 1 || m > 12 || day < 1 || day > 31)
        return false;
    d->year = y;
    d->month = m;
    d->day = day;
    d->hour = d->minute = d->second = 0;
    return true;
}

bool ParseClock(const std::string& s, CxDateTime* t)
{
    int h, m;
    char tail;
    if (std::sscanf(s.c_str(), "%2d:%2d%c", &h, &m, &tail) != 2 || s.size() != 5)
        return false;
    if (h < 0 || h > 23 || m < 0 || m > 59)
        return false;
    *t = CxDateTime::Make(1899, 12, 30, h, m, 0);
    return true;
}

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

int CmdScan(const Args& args)
{
    const std::vector<std::string> pos = Positionals(args, {"--date", "--from", "--to"});
    if (pos.size() != 1 || pos[0].empty()) {
        std::fprintf(stderr, "usage: vidorra-cli scan FOLDER [--date YYYY-MM-DD --from HH:MM --to HH:MM] [--details]\n");
        return 2;
    }
    SearchParams params;
    params.folder = pos[0];
    std::string date, from, to;
    const bool hasDate = OptionValue(args, "--date", &date);
    const bool hasFrom = OptionValue(args, "--from", &from);
    const bool hasTo = OptionValue(args, "--to", &to);
    if ((hasFrom || hasTo) && !hasDate) {
        std::fprintf(stderr, "vidorra-cli scan: --from and --to need --date\n");
        return 2;
    }
    if (hasDate) {
        params.allTime = false;
        // The import dialog's defaults for the span: 00:00:00 to 23:59:59.
        params.filterStart = CxDateTime::Make(1899, 12, 30, 0, 0, 0);
        params.filterEnd = CxDateTime::Make(1899, 12, 30, 23, 59, 59);
        if (!ParseDate(date, &params.filterDate)) {
            std::fprintf(stderr, "vidorra-cli scan: bad --date '%s' (want YYYY-MM-DD)\n", date.c_str());
            return 2;
        }
        if (hasFrom && !ParseClock(from, &params.filterStart)) {
            std::fprintf(stderr, "vidorra-cli scan: bad --from '%s' (want HH:MM)\n", from.c_str());
            return 2;
        }
        if (hasTo && !ParseClock(to, &params.filterEnd)) {
            std::fprintf(stderr, "vidorra-cli scan: bad --to '%s' (want HH:MM)\n", to.c_str());
            return 2;
        }
    }

    Catalogue catalogue;
    {
        CDiskSearch search(params, catalogue);
        search.Search(params.folder);
    }
    SortDays(catalogue);
    const bool details = HasFlag(args, "--details");

    Json j;
    j.BeginObject().Key("days").BeginArray();
    for (CDayVideo* day : catalogue) {
        day->SortEntries();
        j.BeginObject();
        j.Field("date", day->DateText());
        j.Key("recordings").BeginArray();
        for (CDiskVideo* r : day->entries) {
            if (details)
                r->LoadDetails();
            WriteRecording(j, *r);
        }
        j.EndArray();
        j.EndObject();
    }
    j.EndArray().EndObject();
    std::printf("%s\n", j.Str().c_str());
    DeleteCatalogue(catalogue);
    return 0;
}
