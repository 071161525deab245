// Snapshots carry their facts: vidorra-cli snapshot writes JPEG and PNG pictures whose Exif,
// read back by the exiv2 tool, holds the recording time with its UTC offset, the camera and
// vehicle, and the position, speed and direction of the fix of the picture's second; no GPS
// tag without a valid fix. PNG pictures also carry the facts as text chunks.
#include "ExportDay.h"
#include "ImageTags.h"
#include "LocalTime.h"

#include "MediaSynth.h"

#include "CommandRun.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace exporttest;
namespace fs = std::filesystem;

using testsupport::OutputOf;
using testsupport::Quote;

namespace {

// The value of one tag as exiv2 prints it plainly; empty when the tag is missing.
std::string Tag(const std::string& picture, const std::string& key)
{
    // A missing tag and a picture that cannot be read both come back empty, because the error text
    // is discarded.
    std::string v = OutputOf("exiv2 -q -K " + key + " -Pv " + Quote(picture) + " 2>/dev/null");
    // The line end exiv2 prints must go, or no exact comparison below would match.
    while (!v.empty() && (v.back() == '\n' || v.back() == ' '))
        v.pop_back();
    return v;
}

// "a/b c/d e/f" -> a/b + c/d / 60 + e/f / 3600
double Degrees(const std::string& rationals)
{
    // "22/1 32/1 240000/10000" gives 22 + 32/60 + 24/3600 = 22.54. Each part needs its slash. An
    // empty string, as Tag gives for a missing tag, yields 0. The result carries no sign, so the
    // hemisphere has to be checked through the Ref tags.
    std::istringstream in(rationals);
    double total = 0, scale = 1;
    for (std::string r; in >> r; scale /= 60) {
        const size_t slash = r.find('/');
        total += std::stod(r.substr(0, slash)) / std::stod(r.substr(slash + 1)) * scale;
    }
    return total;
}

// Returns -1 when there is no slash, so a missing tag fails a comparison with any value from 0 up.
double Rational(const std::string& r)
{
    const size_t slash = r.find('/');
    return slash == std::string::npos ? -1 : std::stod(r.substr(0, slash)) / std::stod(r.substr(slash + 1));
}

// Binary mode keeps the bytes as they are on disk, so text chunks can be searched for in the whole
// picture.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Recording puts a synthetic recording into day and dir and returns its path; Snapshot runs the
// command line tool on that path, and the tests read the facts back from the written picture.
class SnapshotFactsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::FreshDir(std::string("facts-") +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Two channels from 09:00:00 for 4 seconds, so callers may ask for seconds 0 to 3 and channels
    // 1 and 2. voidFixes has an effect only together with gps, since it alters GPS records that
    // are already there. Returns an empty path when the recording could not be added.
    std::string Recording(bool gps, bool voidFixes = false)
    {
        sample::Spec spec = SpecAt(9, 0, 0, 4, 2, 5);
        spec.gps = gps;
        CDiskVideo* entry = AddRecording(*day, dir, spec, [&](fixture::Recording& r) {
            for (fixture::Record& rec : r.records)
                if (voidFixes && rec.kind == kKindGps && rec.payload.size() > 17)
                    rec.payload[17] = 'V';
        });
        return entry ? entry->filePath : std::string();
    }

    // The second counts from the recording's start. No format is passed, so the extension of name
    // is all that asks for JPEG or PNG. A failed run is reported but the path is still returned.
    std::string Snapshot(const std::string& file, int second, int channel, const std::string& name)
    {
        const std::string out = dir + "/" + name;
        const testsupport::CommandRun run =
            testsupport::RunCommand(std::string(VIDORRA_CLI) + " snapshot " + Quote(file) + " --second " +
                                        std::to_string(second) + " --channel " + std::to_string(channel) +
                                        " --out " + Quote(out),
                                    testsupport::Stderr::Shown);
        EXPECT_EQ(run.status, 0) << name;
        return out;
    }

    std::string dir;
    // Held by pointer so that a test can start again with an empty day.
    std::unique_ptr<CDayVideo> day = std::make_unique<CDayVideo>(kDay);
};

TEST_F(SnapshotFactsTest, TimePositionSpeedAndDirectionReadBack)
{
    const std::string file = Recording(true);
    ASSERT_FALSE(file.empty());
    // The fixture's track: one fix a second from 09:00:00 local (UTC+8).
    const std::vector<media::GpsFix> track = media::RoadTrack(1797210000 /* 2026-12-14 01:00:00 UTC */, 4, 0);
    struct Case {
        int second, channel;
        const char* name;
    };
    for (const Case& c : {Case{0, 1, "a.jpg"}, Case{2, 2, "b.jpg"}, Case{3, 1, "c.png"}}) {
        SCOPED_TRACE(c.name);
        const std::string pic = Snapshot(file, c.second, c.channel, c.name);
        // With one fix a second from the recording's start, the second is also the index; it must
        // stay below the track's 4 fixes.
        const media::GpsFix& fix = track[size_t(c.second)];
        // The "0" before the second is right for single digits only.
        EXPECT_EQ(Tag(pic, "Exif.Photo.DateTimeOriginal"), "2026:12:14 09:00:0" + std::to_string(c.second));
        EXPECT_EQ(Tag(pic, "Exif.Photo.OffsetTimeOriginal"), "+08:00");
        EXPECT_EQ(Tag(pic, "Exif.Image.ImageDescription"), "CH " + std::to_string(c.channel) + " \xC2\xB7 VIDORRA-01");
        EXPECT_EQ(Tag(pic, "Exif.Image.Software"), "Vidorra " VIDORRA_VERSION);
        EXPECT_EQ(Tag(pic, "Exif.GPSInfo.GPSLatitudeRef"), "N");
        EXPECT_EQ(Tag(pic, "Exif.GPSInfo.GPSLongitudeRef"), "E");
        // 1e-5 degrees is 0.036 seconds of arc, about a metre of latitude.
        EXPECT_NEAR(Degrees(Tag(pic, "Exif.GPSInfo.GPSLatitude")), fix.latitude, 1e-5);
        EXPECT_NEAR(Degrees(Tag(pic, "Exif.GPSInfo.GPSLongitude")), fix.longitude, 1e-5);
        // K stands for km/h, so the speed below is compared without conversion.
        EXPECT_EQ(Tag(pic, "Exif.GPSInfo.GPSSpeedRef"), "K");
        EXPECT_NEAR(Rational(Tag(pic, "Exif.GPSInfo.GPSSpeed")), fix.speed, 0.01);
        EXPECT_NEAR(Rational(Tag(pic, "Exif.GPSInfo.GPSImgDirection")), fix.direction, 0.01);
        EXPECT_EQ(Tag(pic, "Exif.GPSInfo.GPSAltitude"), "");   // the recorders give none
        if (std::string(c.name).ends_with(".png")) {
            const std::string bytes = Slurp(pic);
            // In a PNG the keyword directly follows the chunk type, so one search string proves
            // both.
            EXPECT_NE(bytes.find("iTXtCreation Time"), std::string::npos);
            // This time belongs to the PNG case's second 3 and must change with it.
            EXPECT_NE(bytes.find("2026-12-14T09:00:03+08:00"), std::string::npos);
            EXPECT_NE(bytes.find("iTXtGPS Position"), std::string::npos);
            EXPECT_NE(bytes.find("Vidorra " VIDORRA_VERSION), std::string::npos);
            // Still a picture every decoder reads.
            EXPECT_EQ(OutputOf("ffprobe -v error -show_entries stream=codec_name,width -of csv=p=0 " + Quote(pic)),
                      "png,64\n");
        }
    }
}

TEST_F(SnapshotFactsTest, NoGpsTagsWithoutAValidFix)
{
    for (const bool voidFixes : {false, true}) {
        SCOPED_TRACE(voidFixes ? "void fixes" : "no GPS records");
        // Each round needs its own directory and day, as both recordings cover the same time.
        dir = testsupport::FreshDir(voidFixes ? "facts-void" : "facts-nogps");
        day = std::make_unique<CDayVideo>(kDay);
        // One flag serves both arguments: false records no GPS at all, true records fixes and then
        // voids them.
        const std::string file = Recording(voidFixes, voidFixes);
        ASSERT_FALSE(file.empty());
        for (const char* name : {"n.jpg", "n.png"}) {
            const std::string pic = Snapshot(file, 1, 1, name);
            // Shows that the tags can be read, so the zero count below means absent GPS tags and
            // not an unreadable picture.
            EXPECT_EQ(Tag(pic, "Exif.Photo.DateTimeOriginal"), "2026:12:14 09:00:01");
            EXPECT_EQ(OutputOf("exiv2 -q -pa " + Quote(pic) + " 2>/dev/null | grep -c GPS"), "0\n") << name;
            EXPECT_EQ(Slurp(pic).find("GPS Position"), std::string::npos) << name;
        }
    }
}

TEST(PictureFacts, AFixIsTheFixOfThePicturesSecondWithinOneSecond)
{
    // 09:00:05 on the recorder's clock; the fixes' UTC times at UTC+8.
    LocalFields f;
    f.year = 2026, f.month = 12, f.day = 14, f.hour = 9, f.minute = 0, f.second = 5;
    int64_t local = 0;
    ASSERT_TRUE(StandardTimeFrom(f, &local));
    struct Case {
        int second;      // of 01:00:xx UTC
        bool timed;
        bool taken;
    };
    // Against a picture at second 5, fixes at 4, 5 and 6 are taken, while 2 and 9 are too far off.
    // The last case has the matching second but hasTime is false, so its time fields must not
    // count.
    for (const Case& c : {Case{5, true, true}, Case{4, true, true}, Case{6, true, true}, Case{2, true, false},
                          Case{9, true, false}, Case{5, false, false}}) {
        TrackPoint fix;
        fix.hasTime = c.timed;
        fix.year = 2026, fix.month = 12, fix.day = 14, fix.hour = 1, fix.minute = 0, fix.second = c.second;
        EXPECT_EQ(FixOfSecond(local, fix), c.taken) << c.second << (c.timed ? "" : " untimed");
    }
    TrackPoint fix;
    fix.hasTime = true;
    fix.year = 2026, fix.month = 12, fix.day = 14, fix.hour = 1, fix.minute = 0, fix.second = 5;
    // 09:00:05 local less 01:00:05 UTC is 480 minutes, hence +08:00.
    EXPECT_EQ(FactsOffsetText(UtcOffsetMinutes(local, &fix)), "+08:00");
    // The sign is dropped: 0.54 degrees is 32.4 minutes, and 0.4 minutes is 24 seconds, written in
    // ten-thousandths.
    EXPECT_EQ(ExifDegrees(-22.54), "22/1 32/1 240000/10000");
}

} // namespace
