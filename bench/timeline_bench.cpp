// The day's speed samples as the timeline reads them: the folder searched as the window searches
// it, then every GPS fix of the day read into samples. Prints the sample count; the script times
// the whole run against `vidorra-cli gps` reading the same day.
//   timeline_bench FOLDER YYYY-MM-DD
#include "BenchSupport.h"
#include "DayGps.h"
#include "DayVideo.h"
#include "TimelineDay.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const PackedDate date = argc == 3 ? ParseBenchDay(argv[2]) : 0;
    if (!date) {
        std::fprintf(stderr, "usage: timeline_bench FOLDER YYYY-MM-DD\n");
        return 2;
    }
    const OwnedCatalogue catalogue = SearchBenchFolder(argv[1], false);
    CDayVideo* day = catalogue.Find(date);
    if (!day) {
        std::fprintf(stderr, "timeline_bench: no recordings of %s\n", argv[2]);
        return 1;
    }
    const CTimelineDay timeline = CTimelineDay::FromDay(*day);
    const DayGps gps = ReadDayGps(DayTrackSources(*day), timeline.Midnight());
    std::printf("%zu\n", gps.speed.size());
    return 0;
}
