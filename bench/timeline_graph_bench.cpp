// The time from choosing a day until its speed graph is on screen: the day laid out, the GPS
// records read, and the strip drawn at full width with the graph, as the window does it (without
// the window's message round trip). The folder is searched first, outside the timing, as the
// window has searched it before a day is chosen.
//   timeline_graph_bench FOLDER YYYY-MM-DD  ->  "MS SAMPLES"
#include "BenchSupport.h"
#include "CTimelineStrip.h"
#include "DayVideo.h"

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const PackedDate date = argc == 3 ? ParseBenchDay(argv[2]) : 0;
    if (!date) {
        std::fprintf(stderr, "usage: timeline_graph_bench FOLDER YYYY-MM-DD\n");
        return 2;
    }
    const OwnedCatalogue catalogue = SearchBenchFolder(argv[1], true);
    CDayVideo* day = catalogue.Find(date);
    if (!day)
        return 1;

    CTimelineStrip strip;
    strip.resize(1600, strip.height());
    const auto t0 = std::chrono::steady_clock::now();
    strip.SetDay(CTimelineDay::FromDay(*day));
    strip.SetGps(ReadDayGps(DayTrackSources(*day), strip.Day().Midnight()));
    const QImage shot = strip.grab().toImage();
    const auto t1 = std::chrono::steady_clock::now();
    if (shot.isNull() || !strip.HasSpeedGraph())
        return 1;
    std::printf("%.1f %zu\n", std::chrono::duration<double, std::milli>(t1 - t0).count(), strip.Gps().speed.size());
    return 0;
}
