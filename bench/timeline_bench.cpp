// The day's speed samples as the timeline reads them: the folder searched as the window searches
// it, then every GPS fix of the day read into samples. Prints the sample count; the script times
// the whole run against `vidorra-cli gps` reading the same day.
//   timeline_bench FOLDER YYYY-MM-DD
#include "CatalogueLoad.h"
#include "DayGps.h"
#include "DayVideo.h"
#include "TimelineDay.h"

#include <cstdio>

int main(int argc, char** argv)
{
    int y = 0, m = 0, d = 0;
    if (argc != 3 || std::sscanf(argv[2], "%d-%d-%d", &y, &m, &d) != 3) {
        std::fprintf(stderr, "usage: timeline_bench FOLDER YYYY-MM-DD\n");
        return 2;
    }
    CatalogueRequest request;
    request.search.folder = argv[1];
    request.search.allTime = true;
    const OwnedCatalogue catalogue = LoadCatalogue(request);
    CDayVideo* day = catalogue.Find(MakePackedDate(y, m, d));
    if (!day) {
        std::fprintf(stderr, "timeline_bench: no recordings of %s\n", argv[2]);
        return 1;
    }
    const CTimelineDay timeline = CTimelineDay::FromDay(*day);
    const DayGps gps = ReadDayGps(DayTrackSources(*day), timeline.Midnight());
    std::printf("%zu\n", gps.speed.size());
    return 0;
}
