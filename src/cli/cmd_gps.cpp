// vidorra-cli gps FILE|FOLDER [--date YYYY-MM-DD [--from HH:MM:SS] [--to HH:MM:SS]] --format gpx|kml|csv --out F
// The vehicle's track: every valid fix of one recording file, or of the recordings a folder holds
// (one day of it with --date, optionally within --from/--to), in time order, as WGS-84 degrees.
// The track file is written whole or not at all; one JSON line on stdout tells how many fixes
// (with --out - the track itself goes to stdout instead).
#include "Commands.h"
#include "DayRange.h"
#include "Json.h"
#include "OutputFile.h"
#include "PlatformFile.h"
#include "SearchProgress.h"

#include "CatalogueLoad.h"
#include "GpsTrack.h"
#include "TrackFormats.h"

#include <cstdio>
#include <filesystem>

namespace {
constexpr int kLastSecondOfDay = 24 * 3600 - 1;

// Fills the track from the recordings of a folder: the given day, or every day in date order.
// 1 (with a message) when the folder holds no recording of that day.
int CollectFolder(const std::string& folder, bool oneDay, PackedDate date, int from, int to, GpsTrack* track)
{
    CProgress progress("gps");
    CatalogueRequest request;
    request.search.folder = folder;
    request.search.allTime = true;
    OwnedCatalogue catalogue;
    {
        CSearchBar bar(progress, "gps");
        request.progress = &bar;
        catalogue = LoadCatalogue(request);
    }
    int days = 0;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        CDayVideo* day = catalogue[i];
        if (oneDay && day->date != date)
            continue;
        progress.Update(double(i) / double(catalogue.size()), "gps: " + day->DateText());
        CollectDayTrack(*day, from, to, track);
        ++days;
    }
    progress.Clear();
    if (days == 0) {
        std::fprintf(stderr, "vidorra-cli gps: no recordings%s in '%s'\n", oneDay ? " of that day" : "",
                     folder.c_str());
        return 1;
    }
    return 0;
}
bool WriteTrackFile(const std::string& out, const std::string& text)
{
    std::string why;
    if (!WriteWholeFile(out, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &why)) {
        std::fprintf(stderr, "vidorra-cli gps: cannot write '%s': %s (use --out - for standard output)\n",
                     out.c_str(), why.c_str());
        return false;
    }
    return true;
}
} // namespace

int CmdGps(const GpsOptions& options)
{
    const std::string &formatText = options.format, &out = options.out;
    const std::string &dateText = options.date, &fromText = options.from, &toText = options.to;
    TrackFormat format;
    if (!ParseTrackFormat(formatText, &format)) {
        std::fprintf(stderr, "vidorra-cli gps: bad --format '%s' (want gpx, kml or csv)\n", formatText.c_str());
        return 2;
    }
    const bool hasDate = !dateText.empty(), hasFrom = !fromText.empty(), hasTo = !toText.empty();
    PackedDate date = 0;
    int from = 0, to = kLastSecondOfDay;
    if (hasDate && !ParseDay(dateText, &date)) {
        std::fprintf(stderr, "vidorra-cli gps: bad --date '%s' (want YYYY-MM-DD)\n", dateText.c_str());
        return 2;
    }
    if ((hasFrom && !ParseSecondOfDay(fromText, &from)) || (hasTo && !ParseSecondOfDay(toText, &to))) {
        std::fprintf(stderr, "vidorra-cli gps: bad --from or --to (want HH:MM:SS)\n");
        return 2;
    }
    if ((hasFrom || hasTo) && !hasDate) {
        std::fprintf(stderr, "vidorra-cli gps: --from and --to need --date\n");
        return 2;
    }
    if (to < from) {
        std::fprintf(stderr, "vidorra-cli gps: --to %s is before --from %s\n", toText.c_str(), fromText.c_str());
        return 2;
    }

    const std::string& source = options.source;
    std::error_code ec;
    GpsTrack track;
    if (std::filesystem::is_directory(os::PathFromUtf8(source), ec)) {
        if (const int r = CollectFolder(source, hasDate, date, from, to, &track))
            return r;
    } else {
        if (hasDate) {
            std::fprintf(stderr, "vidorra-cli gps: --date, --from and --to apply to a FOLDER\n");
            return 2;
        }
        std::string error;
        if (!CollectFileTrack(source, &track, &error)) {
            std::fprintf(stderr, "vidorra-cli gps: %s\n", error.c_str());
            return 1;
        }
    }

    const std::string text = TrackText(track, format);
    if (out == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!WriteTrackFile(out, text))
        return 1;
    Json j;
    j.BeginObject();
    j.Key("file").Utf8(out);
    j.Field("format", formatText);
    j.Field("recordings", track.segments);
    j.Field("points", int(track.points.size()));
    j.EndObject();
    std::printf("%s\n", j.Str().c_str());
    return 0;
}
