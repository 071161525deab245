// The day's speed samples and route: read by the same code as the track export, so they equal
// the points `vidorra-cli gps` writes for that day, placed at their recording's second; and the
// graph's maths (scale, stretches above a limit, one point per pixel column, broken at gaps).
#include "DayGps.h"

#include "CommandRun.h"
#include "DayVideo.h"
#include "DiskVideo.h"
#include "SampleRecordings.h"
#include "Scratch.h"
#include "TimelineDay.h"
#include "TimelineView.h"
#include "TestZones.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The date is fixed here and has to match the day built in the test and the --date given to the
// command in CliSpeeds; change all three together.
sample::Spec DaySpec(uint32_t version, int hour, int minute, int seconds, int seed)
{
    return sample::GpsSpec(version, sample::Civil{2026, 12, 14, hour, minute, 0}, seconds, seed);
}

// Builds the recording, writes its files into dir and adds it to the day. The result is null if
// nothing could be built or a file could not be written, and the day is then left untouched,
// though files written before the failure stay in dir.
CDiskVideo* Write(CDayVideo& day, const std::string& dir, const sample::Spec& s)
{
    std::vector<sample::File> files = sample::Build(s);
    if (files.empty())
        return nullptr;
    const bool single = sample::IsSingleFile(s.version);
    auto* r = new CDiskVideo(&day, !single, true, fs::path(files.front().name).stem().string());
    // A single-file recording keeps its one path in filePath; a per-channel set appends one path
    // per file to channelFiles, in the order Build returned them.
    for (sample::File& f : files) {
        const std::string path = dir + "/" + f.name;
        if (!fixture::Write(path, f.recording)) {
            delete r;
            return nullptr;
        }
        (single ? r->filePath : r->channelFiles.emplace_back()) = path;
    }
    // The details are loaded only now, when the files are on disk and the entry knows their paths.
    r->LoadDetails();
    day.AddEntry(r);
    return r;
}

// One CSV row. The recording is counted from 0 here, so that it compares directly with a sample's
// segment and indexes the timeline's spans.
struct CsvPoint {
    double speed;
    int recording;
};

// Runs the command over dir and reads back its CSV. A failed run is only an EXPECT, because ASSERT
// cannot be used in a function that returns a value; the caller stops on an empty result instead.
std::vector<CsvPoint> CliSpeeds(const std::string& dir)
{
    const std::string out = dir + "/track.csv";
    const auto run = testsupport::RunCommand(std::string(VIDORRA_CLI) + " gps " + testsupport::Quote(dir) +
                                             " --date 2026-12-14 --format csv --out " + testsupport::Quote(out));
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);   // header
    std::vector<CsvPoint> points;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string x; std::getline(ss, x, ',');)
            f.push_back(x);
        // Field 3 is the speed and field 5 the recording, counted from 1 in the file, so "2"
        // becomes 1. A row without a speed is skipped, and so is one with fewer or more than six
        // fields.
        if (f.size() == 6 && !f[3].empty())
            points.push_back({std::stod(f[3]), std::stoi(f[5]) - 1});
    }
    return points;
}

TEST(DayGps, SpeedSamplesEqualTheTrackPoints)
{
    UseZone(kZoneUtc);
    const testsupport::TempDir scratch("timeline-gps");
    const std::string dir = scratch.Path().string();
    CDayVideo day(MakePackedDate(2026, 12, 14));
    // A single file and a per-channel set, with a gap between them.
    ASSERT_TRUE(Write(day, dir, DaySpec(0x600, 10, 0, 8, 4)));
    ASSERT_TRUE(Write(day, dir, DaySpec(0x800, 10, 5, 6, 5)));
    const CTimelineDay timeline = CTimelineDay::FromDay(day);

    const DayGps gps = ReadDayGps(DayTrackSources(day), timeline.Midnight());
    const std::vector<CsvPoint> cli = CliSpeeds(dir);
    ASSERT_FALSE(cli.empty());
    // Equal counts come first, since the loop pairs samples and rows by index.
    ASSERT_EQ(gps.speed.size(), cli.size());
    for (size_t i = 0; i < cli.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(gps.speed[i].kmh, cli[i].speed, 0.005);
        EXPECT_EQ(gps.speed[i].segment, cli[i].recording);
        // On the axis inside its own recording.
        const TimelineSpan& span = timeline.Spans()[size_t(cli[i].recording)];
        EXPECT_GE(gps.speed[i].second, span.start);
        EXPECT_LE(gps.speed[i].second, span.end);
    }
    EXPECT_EQ(gps.route.size(), cli.size());

    // The same samples from the day as the track export reads it.
    GpsTrack track;
    // 86399 is the last second of a 24-hour day, 24 * 3600 - 1, so the range takes in the whole
    // day.
    CollectDayTrack(day, 0, 86399, &track);
    const DayGps same = DayGpsOf(track, timeline.Midnight());
    ASSERT_EQ(same.speed.size(), gps.speed.size());
    for (size_t i = 0; i < same.speed.size(); ++i)
        EXPECT_EQ(same.speed[i].second, gps.speed[i].second);

    // A stop asked for before reading reads nothing.
    std::atomic<bool> stop{true};
    EXPECT_TRUE(ReadDayGps(DayTrackSources(day), timeline.Midnight(), &stop).speed.empty());
}

std::vector<SpeedSample> Samples(std::initializer_list<std::tuple<double, double, int>> list)
{
    std::vector<SpeedSample> v;
    for (const auto& [second, kmh, segment] : list)
        v.push_back(SpeedSample{second, kmh, segment});
    return v;
}

TEST(DayGps, ScaleAndRunsAboveALimit)
{
    // A fastest speed of 0 still gets a top of 20, so the scale never has zero height. A speed
    // exactly on a step keeps it (20 gives 20), and one just above goes to the next (20.5 gives
    // 40).
    const struct { double fastest, top; } scales[] = {{0, 20}, {20, 20}, {20.5, 40}, {97, 100}, {130, 160}, {1200, 1500}};
    for (const auto& c : scales)
        EXPECT_EQ(SpeedScaleTop(c.fastest), c.top) << c.fastest;

    const auto s = Samples({{100, 40, 0}, {101, 60, 0}, {102, 70, 0}, {103, 45, 0}, {104, 80, 0},
                            {120, 90, 0},   // after a break: a run of its own
                            {121, 90, 1}}); // another recording: too
    // A run ends at the sample that drops to the limit or below: 101 and 102 are above 50, 103 is
    // not, so it is 101 to 103. The sample at 104 has no neighbour before 120, so its run lasts
    // one second, to 105.
    const std::vector<TimeRun> runs = RunsAbove(s, 50);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].start, 101);
    EXPECT_EQ(runs[0].end, 103);
    EXPECT_EQ(runs[1].start, 104);
    EXPECT_EQ(runs[1].end, 105);
    EXPECT_EQ(runs[2].start, 120);
    EXPECT_EQ(runs[3].start, 121);
    EXPECT_EQ(FastestOf(s), 90);
    // 103.4 is 0.4 s from the sample at index 3. 112 lies 8 s from both 104 and 120, too far from
    // either, so there is no nearest one.
    EXPECT_EQ(NearestSample(s, 103.4), 3);
    EXPECT_EQ(NearestSample(s, 112), -1);
}

TEST(DayGps, LinesBreakAtGapsAndKeepOnePointPerColumn)
{
    CTimelineView view;
    view.SetWidth(100);
    view.SetRecorded(0, 1000);
    // Dividing by the current length cancels the margin of the fitted view and leaves 1000 s over
    // 100 pixels.
    view.ZoomAt(0, view.Seconds() / 1000);   // 10 s per pixel
    std::vector<SpeedSample> s;
    // Any ten seconds in a row hold exactly one 99 (at 3, 13, 23 and so on), so a column that kept
    // another sample or an average would show up. 300 s fill 30 columns, give or take one at the
    // edges.
    for (int t = 0; t < 300; ++t)
        s.push_back(SpeedSample{double(t), double(t % 10 == 3 ? 99 : 10), 0});
    for (int t = 600; t < 700; ++t)
        s.push_back(SpeedSample{double(t), 20, 1});
    const auto lines = SpeedLines(s, view);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LE(lines[0].size(), 31u);
    EXPECT_GE(lines[0].size(), 29u);
    for (const SpeedPoint& p : lines[0])
        EXPECT_EQ(p.kmh, 99);   // the highest of the column
    EXPECT_NEAR(lines[1].front().x, view.XOf(600), 1e-9);
}

TEST(DayGps, NearestRoutePointAcrossTheDateLine)
{
    // From -179.99 to 179.9 is 0.11 degrees across the date line but 359.89 by plain subtraction.
    // Without the wrap the first query would pick index 2 and the second index 0. An empty route
    // gives -1.
    const std::vector<RoutePoint> route = {{0, 10, 179.9, 0}, {1, 10, 0, 0}, {2, 50, -179.95, 0}};
    EXPECT_EQ(NearestRoutePoint(route, 10, -179.99), 0);
    EXPECT_EQ(NearestRoutePoint(route, 49, 179.99), 2);
    EXPECT_EQ(NearestRoutePoint({}, 0, 0), -1);
}

} // namespace
