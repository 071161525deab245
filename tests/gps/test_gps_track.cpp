// The vehicle's track read back from written recordings: the points equal the fixes the files
// hold (void fixes left out, south and west negative), the GPX validates against the schema,
// the KML and CSV parse back to the same points, and a folder's day is cut to the range asked.
#include "GpsTrack.h"
#include "TrackFormats.h"

#include "CommandRun.h"
#include "SampleRecordings.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::CommandRun;
using testsupport::Quote;
using testsupport::RunCommand;
using testsupport::Stderr;

namespace {

using testsupport::ReadText;

// The day is fixed because the folder test asks for this same date on the command line. The time
// of day is on the recorder's clock, not UTC.
sample::Spec TrackSpec(uint32_t version, int hour, int minute, int second, int seconds)
{
    return sample::GpsSpec(version, sample::Civil{2026, 12, 14, hour, minute, second}, seconds, 3);
}

// A fix as the file stores it: the degrees go through DDMM.MMMM text.
struct Expected {
    // time is in UTC seconds; ExpectPoints splits it with gmtime_r before comparing.
    double latitude, longitude, speed;
    std::time_t time;
};

// Writes the recording's files into dir; the second fix is made void and the third moved to
// the southern and western hemispheres. Returns the fixes a track must hold, in order.
std::vector<Expected> WriteTrackRecording(const sample::Spec& spec, const std::string& dir,
                                          std::vector<std::string>* paths)
{
    // The edits below index fixes[1] and fixes[2], so the track needs at least three fixes. The
    // tests ask for 6 and 10 seconds.
    std::vector<media::GpsFix> fixes = media::RoadTrack(sample::UtcStart(spec), spec.seconds, spec.trackSeed);
    fixes[1].valid = false;
    // Both values fit DDMM.MMMM exactly: 0.8688 * 60 = 52.128 gives 3352.1280 south, and 0.6693 *
    // 60 = 40.158 gives 07040.1580 west.
    fixes[2].latitude = -33.8688;
    fixes[2].longitude = -70.6693;
    std::vector<sample::File> files = sample::Build(spec);
    for (sample::File& f : files) {
        // Restarts for each file, so that where channels have files of their own, each file
        // carries the same fixes from the first one on.
        size_t k = 0;
        for (fixture::Record& r : f.recording.records)
            if (r.kind == kKindGps && k < fixes.size())
                r.payload = media::GpsPayload(fixes[k++]);
        const std::string path = dir + "/" + f.name;
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(fixture::Write(path, f.recording));
        // Paths are appended, never cleared. The folder test passes one vector to two calls, so
        // its last entry belongs to the second call.
        paths->push_back(path);
    }
    std::vector<Expected> want;
    // The void fix is dropped here, so the expected list is one shorter than the track.
    for (const media::GpsFix& f : fixes)
        if (f.valid)
            want.push_back({f.latitude, f.longitude, f.speed, f.time});
    return want;
}

// DDMM.MMMM keeps 1/10000 of a minute.
constexpr double kDegreeTolerance = 1.5e-6;

void ExpectPoints(const std::vector<TrackPoint>& got, const std::vector<Expected>& want, const std::string& what)
{
    // Stops before the loop can index past the shorter list. ASSERT leaves this helper alone; the
    // calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        // One step of the stored text is 1/600000 of a degree, about 1.67e-6, so rounding is off
        // by at most half of that, 0.83e-6. The tolerance lies above this and below a full step.
        EXPECT_NEAR(got[i].latitude, want[i].latitude, kDegreeTolerance) << what << " point " << i;
        EXPECT_NEAR(got[i].longitude, want[i].longitude, kDegreeTolerance) << what << " point " << i;
        EXPECT_NEAR(got[i].speed, want[i].speed, 0.01) << what << " point " << i;
        std::tm t{};
        // UTC, not local time, so the check gives the same result in any time zone of the test
        // machine and fails if a point keeps the recorder's own clock.
        gmtime_r(&want[i].time, &t);
        EXPECT_TRUE(got[i].hasTime);
        // Comparing the six parts as one vector makes a failure print the whole date and time. tm
        // counts years from 1900 and months from 0, hence the additions.
        EXPECT_EQ(std::vector<int>({got[i].year, got[i].month, got[i].day, got[i].hour, got[i].minute, got[i].second}),
                  std::vector<int>({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}))
            << what << " point " << i;
    }
}

// lat/lon pairs of a GPX file's track points and of a KML file's Point placemarks.
std::vector<std::pair<double, double>> Pairs(const std::string& text, const std::regex& re)
{
    // Returns the two captures in the order they stand in the text, so the caller must know which
    // is latitude. The pattern needs two numeric groups.
    std::vector<std::pair<double, double>> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return out;
}

// The parameter is the version as text; it also names the scratch folder and labels the failures.
class GpsTrackTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GpsTrackTest, FileTrackEqualsTheFixesAndEveryFormatReadsBack)
{
    const uint32_t version = sample::ParseVersion(GetParam());
    // A folder per version keeps the cases from overwriting each other's track files.
    const std::string dir = testsupport::FreshDir(std::string("gpstrack-") + GetParam());
    std::vector<std::string> paths;
    // Six seconds give six fixes, of which five are expected once the void one is left out.
    const std::vector<Expected> want = WriteTrackRecording(TrackSpec(version, 9, 0, 0, 6), dir, &paths);
    ASSERT_FALSE(paths.empty());

    GpsTrack track;
    std::string error;
    // One file is enough: WriteTrackRecording puts the same fixes into each file of the recording.
    ASSERT_TRUE(CollectFileTrack(paths.front(), &track, &error)) << error;
    // The void second fix leaves a gap, but must not split the track into two segments.
    EXPECT_EQ(track.segments, 1);
    ExpectPoints(track.points, want, GetParam());

    // Through the command line, each format read back.
    const std::string gpx = dir + "/track.gpx", kml = dir + "/track.kml", csv = dir + "/track.csv";
    // The first element spells out std::pair to fix the list's element type; the two bare braces
    // after it are converted to that type.
    for (const auto& [format, out] : {std::pair{"gpx", gpx}, {"kml", kml}, {"csv", csv}}) {
        const CommandRun run = RunCommand(std::string(VIDORRA_CLI) + " gps " + Quote(paths.front()) + " --format " +
                                              format + " --out " + Quote(out),
                                          Stderr::Shown);
        EXPECT_EQ(run.status, 0) << format;
        EXPECT_NE(run.output.find("\"points\": " + std::to_string(want.size())), std::string::npos) << run.output;
    }
    // The redirection brings xmllint's messages into the captured output, so that a failure shows
    // which rule was broken.
    const CommandRun valid =
        RunCommand("xmllint --noout --schema " + Quote(GPX_SCHEMA) + " " + Quote(gpx) + " 2>&1", Stderr::Shown);
    EXPECT_EQ(valid.status, 0) << valid.output;
    // The KML is checked for well-formedness alone, without a schema.
    EXPECT_EQ(RunCommand("xmllint --noout " + Quote(kml), Stderr::Shown).status, 0);

    const auto gpxPoints = Pairs(ReadText(gpx), std::regex("<trkpt lat=\"([-0-9.]+)\" lon=\"([-0-9.]+)\""));
    // The pattern starts at the Point element, so coordinates listed under another element, such
    // as a line, are not counted as points.
    const auto kmlPoints = Pairs(ReadText(kml), std::regex("<Point><coordinates>([-0-9.]+),([-0-9.]+),0<"));
    std::vector<std::pair<double, double>> csvPoints;
    std::istringstream lines(ReadText(csv));
    std::string line;
    // Takes the header off first, so that the loop below sees data rows alone.
    std::getline(lines, line);
    EXPECT_EQ(line, "time,latitude,longitude,speed_kmh,heading_deg,recording");
    while (std::getline(lines, line)) {
        // A blank field between commas is kept as an empty string, but getline yields nothing
        // after a trailing comma. The last column must therefore be filled for the count to reach
        // six.
        std::vector<std::string> f;
        std::stringstream ls(line);
        for (std::string x; std::getline(ls, x, ',');)
            f.push_back(x);
        // Guards the reads of f[1] and f[2] below.
        ASSERT_EQ(f.size(), 6u) << line;
        csvPoints.emplace_back(std::stod(f[1]), std::stod(f[2]));
    }
    // The three counts are asserted first because the loop below indexes all three lists by want's
    // size.
    ASSERT_EQ(gpxPoints.size(), want.size());
    ASSERT_EQ(kmlPoints.size(), want.size());
    ASSERT_EQ(csvPoints.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(gpxPoints[i].first, want[i].latitude, kDegreeTolerance);
        EXPECT_NEAR(gpxPoints[i].second, want[i].longitude, kDegreeTolerance);
        EXPECT_NEAR(kmlPoints[i].second, want[i].latitude, kDegreeTolerance);   // KML: lon,lat
        EXPECT_NEAR(kmlPoints[i].first, want[i].longitude, kDegreeTolerance);
        EXPECT_NEAR(csvPoints[i].first, want[i].latitude, kDegreeTolerance);
        EXPECT_NEAR(csvPoints[i].second, want[i].longitude, kDegreeTolerance);
    }
}

// Raw fixes (1.20, 4.01) and converted ones (6.00, 8.00), one file per channel and all in one.
INSTANTIATE_TEST_SUITE_P(Versions, GpsTrackTest, ::testing::Values("1.20", "4.01", "6.00", "8.00"));

TEST(GpsTrack, FolderDayIsCutToTheRangeInRecordingOrder)
{
    const std::string dir = testsupport::FreshDir("gpstrack-day");
    // Written later-first, so that the order comes from the start times, not the walk.
    std::vector<std::string> paths;
    // The two recordings cover 09:00:20-29 and 09:00:00-09, with a ten-second gap between them.
    // The expected fixes returned here are not used; the rows are checked against literal times.
    const std::vector<Expected> second = WriteTrackRecording(TrackSpec(0x600, 9, 0, 20, 10), dir, &paths);
    const std::vector<Expected> first = WriteTrackRecording(TrackSpec(0x600, 9, 0, 0, 10), dir, &paths);

    const std::string out = dir + "/range.csv";
    // The range is given on the recorder's clock and includes both ends: 09:00:05 and 09:00:24
    // come back as the first and last rows, in UTC.
    ASSERT_EQ(RunCommand(std::string(VIDORRA_CLI) + " gps " + Quote(dir) +
                             " --date 2026-12-14 --from 09:00:05 --to 09:00:24 --format csv --out " + Quote(out),
                         Stderr::Shown)
                  .status,
              0);
    std::istringstream lines(ReadText(out));
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> times, recordings;
    while (std::getline(lines, line)) {
        // The time is the first column and the recording number the last, so the row need not be
        // split in full.
        times.push_back(line.substr(0, line.find(',')));
        recordings.push_back(line.substr(line.rfind(',') + 1));
    }
    // Seconds 5-9 of the first recording (its second fix is void but lies outside), 0-4 of the
    // second less its void second fix; the recorder's clock is 8 hours ahead of UTC.
    const std::vector<std::string> wantTimes = {
        "2026-12-14T01:00:05Z", "2026-12-14T01:00:06Z", "2026-12-14T01:00:07Z", "2026-12-14T01:00:08Z",
        "2026-12-14T01:00:09Z", "2026-12-14T01:00:20Z", "2026-12-14T01:00:22Z", "2026-12-14T01:00:23Z",
        "2026-12-14T01:00:24Z"};
    EXPECT_EQ(times, wantTimes);
    // Recordings are numbered from 1 by start time, so the one written last is number 1.
    EXPECT_EQ(recordings, std::vector<std::string>({"1", "1", "1", "1", "1", "2", "2", "2", "2"}));

    // Bad requests write nothing.
    const std::string never = dir + "/never.gpx";
    // In turn: a range that ends before it starts, a time without a date, an unknown format, and
    // month 13.
    for (const char* args : {" --date 2026-12-14 --from 10:00:00 --to 09:00:00 --format gpx",
                                    " --from 09:00:00 --format gpx", " --format shp", " --date 2026-13-01 --format gpx"}) {
        // Refused with an exit status, not a crash.
        EXPECT_GT(RunCommand(std::string(VIDORRA_CLI) + " gps " + Quote(dir) + std::string(args) + " --out " +
                                 Quote(never) + " 2>/dev/null",
                             Stderr::Shown)
                      .status,
                  0)
            << args;
    }
    // An input file that does not exist must be refused as well.
    EXPECT_GT(RunCommand(std::string(VIDORRA_CLI) + " gps " + Quote(dir + "/none.264") + " --format gpx --out " +
                             Quote(never) + " 2>/dev/null",
                         Stderr::Shown)
                  .status,
              0);
    // One check serves all five refused requests, since they share this output path.
    EXPECT_FALSE(fs::exists(never));
    // A device is never replaced by the track file.
    EXPECT_GT(RunCommand(std::string(VIDORRA_CLI) + " gps " + Quote(paths.back()) +
                             " --format csv --out /dev/null 2>/dev/null",
                         Stderr::Shown)
                  .status,
              0);
    // Fails if a regular file was moved into the device's place, even when the command itself
    // reported an error.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(GpsTrack, PointsFromDamagedOrOddFixes)
{
    // Builds a 53-byte raw fix: date (DDMMYY) at 0, time at 7, status at 17, latitude at 18, N/S
    // at 28, longitude at 29, E/W at 40, speed at 41 and heading at 47. Bytes not written stay
    // zero, which leaves a zero after each text.
    const auto raw = [](const std::string& lat, char ns, const std::string& lon, char ew, char status) {
        std::vector<uint8_t> p(53, 0);
        std::memcpy(p.data(), "140326", 6);
        std::memcpy(p.data() + 7, "235959.00", 9);
        p[17] = uint8_t(status);
        // The cap of 9 keeps a longer text from running into the hemisphere byte at 28; an empty
        // text leaves the field all zero.
        std::memcpy(p.data() + 18, lat.data(), std::min<size_t>(lat.size(), 9));
        p[28] = uint8_t(ns);
        std::memcpy(p.data() + 29, lon.data(), std::min<size_t>(lon.size(), 10));
        p[40] = uint8_t(ew);
        std::memcpy(p.data() + 41, "12.5", 4);
        std::memcpy(p.data() + 47, "90", 2);
        return p;
    };
    // Worked values: 2232.5000 is 22 + 32.5 / 60 = 22.541667 and 11403.0000 is 114 + 3 / 60 =
    // 114.05. A byte of 1 counts as south, west or valid, while 0 as status means void. Exactly
    // 180 degrees is still accepted.
    const struct {
        std::vector<uint8_t> payload;
        bool kept;
        double latitude, longitude;
    } cases[] = {
        {raw("2232.5000", 'N', "11403.0000", 'E', 'A'), true, 22.541667, 114.05},
        {raw("2232.5000", 'S', "11403.0000", 'W', 'A'), true, -22.541667, -114.05},
        {raw("2232.5000", 1, "11403.0000", 1, 1), true, -22.541667, -114.05},
        {raw("2232.5000", 'N', "11403.0000", 'E', 'V'), false, 0, 0},
        {raw("2232.5000", 'N', "11403.0000", 'E', 0), false, 0, 0},
        {raw("", 'N', "11403.0000", 'E', 'A'), false, 0, 0},           // empty latitude
        {raw("9932.0000", 'N', "11403.0000", 'E', 'A'), false, 0, 0},  // beyond the pole
        {raw("2232.5000", 'N', "18000.0000", 'W', 'A'), true, 22.541667, -180},
        {std::vector<uint8_t>(10, 0xFF), false, 0, 0},                  // cut short
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        TrackPoint p;
        const bool kept = TrackPointOf(cases[i].payload.data(), cases[i].payload.size(), true, &p);
        EXPECT_EQ(kept, cases[i].kept) << "case " << i;
        // The point is examined when it was both kept and expected; a mismatch is already reported
        // above, and p would hold nothing to compare.
        if (kept && cases[i].kept) {
            EXPECT_NEAR(p.latitude, cases[i].latitude, 1e-6) << "case " << i;
            EXPECT_NEAR(p.longitude, cases[i].longitude, 1e-6) << "case " << i;
            EXPECT_EQ(TrackTimeText(p), "2026-03-14T23:59:59Z");
            EXPECT_NEAR(p.speed, 12.5, 1e-6);
        }
    }
    // A date that is no date leaves the time out rather than writing an invalid one.
    std::vector<uint8_t> badDate = cases[0].payload;
    // 31 February 2026: each number is in range for some month, but the day does not exist.
    std::memcpy(badDate.data(), "310226", 6);
    TrackPoint p;
    // The position must survive a bad date, so the point is kept and loses its time alone.
    ASSERT_TRUE(TrackPointOf(badDate.data(), badDate.size(), true, &p));
    EXPECT_FALSE(p.hasTime);
    EXPECT_EQ(TrackTimeText(p), "");
}

TEST(GpsTrack, NamesOfAnyBytesMakeValidFiles)
{
    // B5 by itself is not UTF-8 and becomes U+FFFD (EF BF BD). The control byte 01 is not allowed
    // in XML 1.0 and is dropped, and the five markup characters become entities.
    EXPECT_EQ(XmlText("A&B<\xB5>\x01\"'"), "A&amp;B&lt;\xEF\xBF\xBD&gt;&quot;&apos;");
    EXPECT_EQ(XmlText("\xE4\xB8\xAD"), "\xE4\xB8\xAD");            // kept: well-formed UTF-8
    // The replacement works byte by byte, so the three bytes of the surrogate give three U+FFFD.
    EXPECT_EQ(XmlText("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");   // a surrogate is not
    // Rounded to seven places the value is zero, and the minus sign must go with it.
    EXPECT_EQ(FixedText(-0.00000001, 7), "0.0000000");

    GpsTrack track;
    // The name mixes markup characters, bytes that are not UTF-8 and a control byte; written
    // unescaped, it would make both XML formats unreadable.
    track.name = "CAR<&>\xC1\xB5\x02";
    TrackPoint p;
    p.latitude = 22.5;
    p.longitude = 114;
    p.hasHeading = true;
    p.heading = -90;   // kept within [0, 360) for the extension
    track.points.push_back(p);
    const std::string dir = testsupport::FreshDir("gpstrack-names");
    for (TrackFormat f : {TrackFormat::Gpx, TrackFormat::Kml}) {
        const std::string path = dir + (f == TrackFormat::Gpx ? "/n.gpx" : "/n.kml");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // xmllint opens it.
        std::ofstream(path, std::ios::binary) << TrackText(track, f);
        const std::string schema = f == TrackFormat::Gpx ? " --schema " + Quote(GPX_SCHEMA) : "";
        EXPECT_EQ(RunCommand("xmllint --noout" + schema + " " + Quote(path) + " 2>/dev/null", Stderr::Shown).status, 0)
            << path;
    }
    // -90 + 360 = 270, written with one decimal.
    EXPECT_NE(TrackGpx(track).find("<gpxtpx:course>270.0</gpxtpx:course>"), std::string::npos);
    GpsTrack empty;
    // A track without points still gives the header row, so a reader finds the columns.
    EXPECT_EQ(TrackCsv(empty), "time,latitude,longitude,speed_kmh,heading_deg,recording\n");
}

} // namespace
