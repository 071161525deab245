// GPS fix to map position, the call arguments and script texts, and the queue of calls that wait
// for the page: no browser needed.
#include "GpsConvert.h"
#include "GpsSnapshot.h"
#include "MapScript.h"
#include "TrackFormats.h"

#include "CommandRun.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sets the five fields the conversion tests vary and leaves the rest of the snapshot at its
// defaults. Latitude and longitude are in the recorder's degrees-and-minutes form, 2232.5 for 22
// degrees 32.5 minutes, and the hemisphere bytes may be a letter or the number 1.
GpsSnapshot Fix(uint8_t status, double lat, uint8_t ns, double lon, uint8_t ew)
{
    GpsSnapshot s;
    s.status = status;
    s.latitude = lat;
    s.northSouth = ns;
    s.longitude = lon;
    s.eastWest = ew;
    return s;
}

// Positions are compared as text with six decimals, about a tenth of a metre on the ground, so the
// last bits of a double do not matter.
std::string Lon(const MapPosition& p) { return FixedText(p.longitude, 6); }
std::string Lat(const MapPosition& p) { return FixedText(p.latitude, 6); }

TEST(GpsConvert, DegreesFromDegreesAndMinutes)
{
    // The last two digits before the point belong to the minutes: 2232.5 is 22 + 32.5 / 60 =
    // 22.541667.
    EXPECT_EQ(FixedText(DegreesFromDegMin(2232.5000), 6), "22.541667");
    EXPECT_EQ(FixedText(DegreesFromDegMin(11403.0000), 6), "114.050000");
    // Below 100 there are no whole degrees, only minutes: 5.25 / 60 = 0.0875.
    EXPECT_EQ(FixedText(DegreesFromDegMin(5.25), 6), "0.087500");
    EXPECT_DOUBLE_EQ(DegreesFromDegMin(0), 0);
}

// Expected values worked out separately from the published formulas (Python, double precision).
struct PositionCase {
    const char* what;
    GpsSnapshot gps;
    // A plain int, so that a row can also pass a kind that has no constant, such as 7.
    int mapKind;
    const char* longitude;
    const char* latitude;
};

TEST(GpsConvert, PositionPerMapKind)
{
    // The first three rows take one fix through the kinds: unchanged for our page, shifted for
    // Google, and shifted once more for Baidu (114.050000, 114.055103, 114.061651). The sign is
    // applied before the China box is tested, so a southern fix falls outside it and Google's
    // shift is skipped, while Baidu's own step still moves it.
    const PositionCase cases[] = {
        {"Shenzhen, our page", Fix('A', 2232.5, 'N', 11403.0, 'E'), kMapOsm, "114.050000", "22.541667"},
        {"Shenzhen, Google page", Fix('A', 2232.5, 'N', 11403.0, 'E'), kMapGoogle, "114.055103", "22.538934"},
        {"Shenzhen, Baidu page", Fix('A', 2232.5, 'N', 11403.0, 'E'), kMapBaidu, "114.061651", "22.544600"},
        {"any other kind is Baidu", Fix(1, 2232.5, 'N', 11403.0, 'E'), 7, "114.061651", "22.544600"},
        {"south as 'S', outside the box", Fix('A', 2232.5, 'S', 11403.0, 'E'), kMapGoogle, "114.050000", "-22.541667"},
        {"south as 1", Fix('A', 2232.5, 1, 11403.0, 'E'), kMapGoogle, "114.050000", "-22.541667"},
        {"south still shifted for Baidu", Fix('A', 2232.5, 'S', 11403.0, 'E'), kMapBaidu, "114.056458", "-22.535966"},
        {"west as 'W'", Fix('A', 2232.5, 'N', 11403.0, 'W'), kMapGoogle, "-114.050000", "22.541667"},
        {"west as 1", Fix('A', 2232.5, 'N', 11403.0, 1), kMapOsm, "-114.050000", "22.541667"},
        {"Beijing, Google page", Fix('A', 3954.3666, 'N', 11623.466, 'E'), kMapGoogle, "116.397341", "39.907511"},
    };
    for (const auto& c : cases) {
        MapPosition p;
        // Fatal, since without a position the two comparisons below would only read an unfilled p.
        ASSERT_TRUE(MapPositionOf(c.gps, c.mapKind, &p)) << c.what;
        EXPECT_EQ(Lon(p), c.longitude) << c.what;
        EXPECT_EQ(Lat(p), c.latitude) << c.what;
    }
}

TEST(GpsConvert, ChinaBoxEdges)
{
    // Longitude comes first in a MapPosition. The corner values themselves count as inside; the
    // refused ones lie 0.0001 beyond the west and north edges, or in the south.
    EXPECT_TRUE(InChinaBox({72.004, 0.8293}));
    EXPECT_TRUE(InChinaBox({137.8347, 55.8271}));
    EXPECT_FALSE(InChinaBox({72.0039, 30}));
    EXPECT_FALSE(InChinaBox({100, 55.8272}));
    EXPECT_FALSE(InChinaBox({114.05, -22.541667}));
    const MapPosition outside{2.35, 48.85};
    // Compared exactly, not nearly: outside the box the position must come back untouched.
    EXPECT_EQ(Wgs84ToGcj02(outside).longitude, outside.longitude);
    EXPECT_EQ(Wgs84ToGcj02(outside).latitude, outside.latitude);
}

TEST(GpsConvert, VoidOrMissingFixGivesNoPosition)
{
    for (const uint8_t status : {uint8_t(0), uint8_t('V')}) {
        // Filled with 1 and 2 beforehand, to show that a refused fix leaves the caller's position
        // as it was.
        MapPosition p{1, 2};
        EXPECT_FALSE(MapPositionOf(Fix(status, 2232.5, 'N', 11403.0, 'E'), kMapOsm, &p)) << int(status);
        EXPECT_EQ(p.longitude, 1);
        EXPECT_EQ(p.latitude, 2);
    }
    for (const uint8_t status : {uint8_t(1), uint8_t('A')})
        EXPECT_TRUE(GpsHasFix(status)) << int(status);
}

TEST(MapScript, UpdateVehicleArguments)
{
    // The heading goes out in steps of 45 degrees, 90 / 45 = 2, and the speed with one decimal.
    // Longitude stands before latitude.
    const ScriptCall c = UpdateVehicleCall("Car", 114.05, 22.541667, 90.0f, 12.34f);
    EXPECT_EQ(c.name, "updateVehicle");
    const std::vector<std::string> expected{"Car", "114.050000", "22.541667", "2.000000", "0", "12.3", "", ""};
    EXPECT_EQ(c.arguments, expected);
    // The heading is not rounded to a whole step: 359 / 45 = 7.977778.
    EXPECT_EQ(UpdateVehicleCall("Car", -0.5, 0, 359.0f, 0.05f).arguments[3], "7.977778");
    EXPECT_EQ(UpdateVehicleCall("Car", -0.5, 0, 0, 0).arguments[1], "-0.500000");
}

// A locale whose decimal mark is a comma: an installed one, else one compiled into a scratch folder.
bool UseCommaLocale()
{
    // A failed setlocale returns null and changes nothing, so the next name can be tried. The
    // first that succeeds stays in force for the whole process, and the caller has to put "C"
    // back.
    for (const char* l : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, l))
            return true;
    const testsupport::TempDir dir("map-locale");
    const std::string make =
        "localedef -i de_DE -f UTF-8 " + testsupport::Quote(dir / "de_DE.UTF-8") + " >/dev/null 2>&1";
    if (testsupport::RunCommand(make, testsupport::Stderr::Shown).status != 0)
        return false;
    // glibc looks for locales under LOCPATH, so it must be set before the setlocale call. The
    // compiled folder bears the very name asked for.
    setenv("LOCPATH", dir.Path().c_str(), 1);
    const bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return ok;
}

TEST(MapScript, NumbersIgnoreTheUserLocale)
{
    // Qt programs take the user's locale, where the decimal mark may be a comma.
    if (!UseCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma available";
    char printed[32];
    // snprintf follows LC_NUMERIC. Without this proof the checks below could pass merely because
    // the decimal mark was still a point.
    std::snprintf(printed, sizeof printed, "%.1f", 12.5);
    EXPECT_STREQ(printed, "12,5");  // the locale is in effect
    EXPECT_EQ(FixedText(12.34f, 1), "12.3");
    EXPECT_EQ(UpdateVehicleCall("Car", 114.05, 22.541667, 90.0f, 12.34f).arguments[1], "114.050000");
    // Later tests in this process would otherwise run with the comma. The checks above are
    // EXPECTs, which do not return early, so this line is reached even when one fails.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(MapScript, CentreAndSelect)
{
    EXPECT_EQ(CenterCall().name, "setCenter");
    EXPECT_EQ(CenterCall().arguments, (std::vector<std::string>{"1", "1", "16", "1"}));
    // The name is passed on as it is, space included; quoting belongs to ScriptLiteral.
    EXPECT_EQ(SelectVehicleCall("V 1").arguments, (std::vector<std::string>{"V 1", "0"}));
}

TEST(MapScript, OnlyPlainNamesAreCalled)
{
    for (const char* ok : {"insertVehicle", "_f", "$", "a1"})
        EXPECT_TRUE(IsScriptName(ok)) << ok;
    // A digit may not come first, and letters outside ASCII are refused although JavaScript itself
    // would allow them. For a refused name CallScriptText gives empty text rather than a partial
    // call.
    for (const char* bad : {"", "1a", "alert(1)", "a.b", "a b", "a;b", "a\"", "\xe4\xb8\xad"}) {
        EXPECT_FALSE(IsScriptName(bad)) << bad;
        EXPECT_TRUE(CallScriptText({bad, {}}).empty()) << bad;
    }
}

TEST(MapScript, LiteralsKeepTextInside)
{
    EXPECT_EQ(ScriptLiteral("Car"), "\"Car\"");
    EXPECT_EQ(ScriptLiteral("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // Angle brackets become hex escapes, so a closing script tag cannot appear in the text, and a
    // line break cannot end the literal.
    EXPECT_EQ(ScriptLiteral("x\n</script>"), "\"x\\x0a\\x3c/script\\x3e\"");
    EXPECT_EQ(ScriptLiteral("\xe2\x80\xa8\xe2\x80\xa9"), "\"\\u2028\\u2029\"");
    // The C++ literal is split before B because a hex escape takes in every hex digit that
    // follows, and B is one.
    EXPECT_EQ(ScriptLiteral("\xe7\xb2\xa4" "B"), "\"\xe7\xb2\xa4" "B\"");  // other UTF-8 passes as it is
}

TEST(ScriptQueue, PositionUpdatesReplaceEachOther)
{
    CxScriptQueue q;
    q.Push({"insertVehicle", {"A"}});
    q.Push({"setVehiName", {"A", "A"}});
    // Ten calls go in and two remain: the update from the last round, i = 4, and one selection.
    // With the two calls before the loop and the two after it, that makes six.
    for (int i = 0; i < 5; ++i) {
        q.Push(UpdateVehicleCall("A", i, i, 0, 0));
        q.Push(SelectVehicleCall("A"));
    }
    q.Push({"deleteVehicle", {"A"}});
    q.Push(UpdateVehicleCall("B", 9, 9, 0, 0));
    const auto calls = q.TakeAll();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].name, "insertVehicle");
    EXPECT_EQ(calls[1].name, "setVehiName");
    EXPECT_EQ(calls[2].name, "updateVehicle");
    EXPECT_EQ(calls[2].arguments[1], "4.000000");
    EXPECT_EQ(calls[3].name, "selectVehicleEx");
    EXPECT_EQ(calls[4].name, "deleteVehicle");
    EXPECT_EQ(calls[5].arguments[0], "B");
    EXPECT_EQ(q.Size(), 0u);
}

TEST(ScriptQueue, BoundedKeepingInsertsAndDeletes)
{
    // With room for four, the fifth push has to cost one entry. The oldest position update goes,
    // as a lost insert or delete would leave the page with the wrong vehicles.
    CxScriptQueue q(4);
    q.Push({"insertVehicle", {"A"}});
    q.Push(UpdateVehicleCall("A", 1, 1, 0, 0));
    q.Push({"deleteVehicle", {"A"}});
    q.Push({"insertVehicle", {"B"}});
    q.Push(UpdateVehicleCall("B", 2, 2, 0, 0));  // over the limit: A's update goes
    const auto calls = q.TakeAll();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "insertVehicle");
    EXPECT_EQ(calls[1].name, "deleteVehicle");
    EXPECT_EQ(calls[2].name, "insertVehicle");
    EXPECT_EQ(calls[3].arguments[0], "B");
    // The count of dropped calls is still there after TakeAll has emptied the queue.
    EXPECT_EQ(q.Dropped(), 1u);
}

TEST(MapScript, DayRouteKeepsRecordingsApartAndStaysSmall)
{
    const ScriptCall none = DayRouteCall({});
    EXPECT_EQ(none.name, "showDayRoute");
    ASSERT_EQ(none.arguments.size(), 1u);
    EXPECT_EQ(none.arguments[0], "[]");
    // Here latitude comes first, unlike in updateVehicle. The empty recording in the middle leaves
    // no empty pair of brackets behind.
    const ScriptCall two = DayRouteCall({{{22.5, 114.05}, {22.51, -114.0}}, {}, {{-33.8688, -70.6693}}});
    EXPECT_EQ(two.arguments[0], "[[[22.500000,114.050000],[22.510000,-114.000000]],[[-33.868800,-70.669300]]]");
    // A long day is thinned to the limit, each recording's first and last fix kept.
    std::vector<RouteLatLon> day(1000);
    // The latitude is just the index, so each fix that survives the thinning can be told by its
    // number.
    for (size_t i = 0; i < day.size(); ++i)
        day[i] = RouteLatLon{double(i), 0};
    const std::string thin = DayRouteCall({day}, 100).arguments[0];
    size_t points = 0;
    // Counts the separators between fixes, one fewer than the fixes, hence the + 1 below. The
    // bound of 101 leaves room for one fix above the limit of 100.
    for (size_t at = thin.find("],["); at != std::string::npos; at = thin.find("],[", at + 1))
        ++points;
    EXPECT_LE(points + 1, 101u);
    EXPECT_NE(thin.find("[999.000000,0.000000]"), std::string::npos);
    // Three brackets open the route, the recording and the fix, so this matches only at the very
    // start.
    EXPECT_NE(thin.find("[[[0.000000,0.000000]"), std::string::npos);
}

TEST(MapScript, RouteClicksAreParsedStrictly)
{
    // A longitude from a repeated world is brought back, 474.05 - 360 = 114.05, but a latitude
    // beyond 90 is refused. So are a missing or third number, trailing text, nan and a wrong
    // prefix. The numbers in refused rows are not compared.
    const struct { const char* message; bool ok; double lat, lon; } cases[] = {
        {"vidorra:route-click 22.54 114.05", true, 22.54, 114.05},
        {"vidorra:route-click -33.5 474.05", true, -33.5, 114.05},   // a world copy east
        {"vidorra:route-click 1e-3 -2", true, 0.001, -2},
        {"vidorra:route-click 95 10", false, 0, 0},
        {"vidorra:route-click 10", false, 0, 0},
        {"vidorra:route-click 10 20 30", false, 0, 0},
        {"vidorra:route-click nan 20", false, 0, 0},
        {"vidorra:route-click 10 20x", false, 0, 0},
        {"route-click 10 20", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        double lat = 0, lon = 0;
        EXPECT_EQ(ParseRouteClick(c.message, &lat, &lon), c.ok);
        if (c.ok) {
            EXPECT_NEAR(lat, c.lat, 1e-9);
            EXPECT_NEAR(lon, c.lon, 1e-9);
        }
    }
}

} // namespace
