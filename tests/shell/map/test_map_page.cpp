// The real map control in an embedded browser. A page that records every call stands in for a
// map page; the control is driven the way the main window drives it (insert and name at a start,
// a GPS snapshot every second, delete at the stop) with snapshots made from recorder GPS
// payloads, and the recorded calls are read back from the page. Our own map page is checked for
// the vehicle, its heading and its track.
#include "AppSettings.h"
#include "CMapIECtrl.h"
#include "FrameRecords.h"
#include "GpsSnapshot.h"
#include "MapPage.h"
#include "MediaSynth.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

const QString kRecorderPage = QStringLiteral("file://") + QStringLiteral(VIDORRA_MAP_RECORDER_PAGE);
constexpr std::time_t kT0 = 1765702800;  // 2025-12-14 09:00:00 UTC

bool RunUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QVariant Evaluate(CMapIECtrl& map, const QString& script)
{
    QVariant value;
    bool answered = false;
    map.page()->runJavaScript(script, [&](const QVariant& v) {
        value = v;
        answered = true;
    });
    RunUntil([&] { return answered; }, 20000);
    return value;
}

// The page's record, one "name(arg|arg)" per call and line.
std::string RecordedCalls(CMapIECtrl& map)
{
    QStringList out;
    const QJsonArray calls =
        QJsonDocument::fromJson(Evaluate(map, QStringLiteral("JSON.stringify(window.calls)")).toString().toUtf8())
            .array();
    for (const auto& c : calls) {
        const QJsonArray entry = c.toArray();
        QStringList args;
        for (int i = 1; i < entry.size(); ++i)
            args << entry[i].toString();
        out << entry[0].toString() + QLatin1Char('(') + args.join(QLatin1Char('|')) + QLatin1Char(')');
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

int CallCount(CMapIECtrl& map)
{
    return Evaluate(map, QStringLiteral("window.calls.length")).toInt();
}

GpsSnapshot Snapshot(const media::GpsFix& fix)
{
    // As a reader hands a GPS unit to playback: the recorder's text payload converted to a record.
    const auto payload = media::GpsPayload(fix);
    const GpsRecord record = ConvertGps(payload.data(), payload.size());
    return MakeGpsSnapshot(reinterpret_cast<const uint8_t*>(&record), sizeof record);
}

// What the main window does every second (timer 2): no unit seen yet means no call; the map is
// centred once, at the first snapshot that carries something.
struct WindowTimer {
    CMapIECtrl& map;
    QString carName;
    bool centred = false;
    void Tick(const GpsSnapshot& gps)
    {
        if (gps.status == 0)
            return;
        if (!centred) {
            map.CenterMap();
            centred = true;
        }
        map.UpdateVehicle(carName, gps);
    }
};

class MapPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings().GpsOrbit = 0;
        map = std::make_unique<CMapIECtrl>();
        map->resize(640, 480);
        map->show();
    }
    void TearDown() override { map.reset(); }
    bool WaitReady() { return RunUntil([&] { return map->IsPageReady(); }, 30000); }

    std::unique_ptr<CMapIECtrl> map;
};

TEST_F(MapPageTest, PlaybackCallsReachThePageInOrder)
{
    map->SetPage(kRecorderPage, kMapGoogle);
    map->Navigate();
    // A recording that starts while the page still loads.
    const QString car = QStringLiteral("粤B 12345");
    EXPECT_FALSE(map->InsertVehicle(car));
    EXPECT_FALSE(map->SetVehicleName(car, car));
    EXPECT_FALSE(map->IsPageReady());
    ASSERT_TRUE(WaitReady());

    // Seconds of a recording: no GPS unit yet, a void fix, three valid fixes (one in the south,
    // outside China), then void again; one snapshot a second from a timer.
    std::vector<GpsSnapshot> seconds;
    seconds.push_back(GpsSnapshot{});
    seconds.push_back(Snapshot({kT0 + 1, 22.541667, 114.05, 0, 0, false}));
    seconds.push_back(Snapshot({kT0 + 2, 22.541667, 114.05, 12.34, 90, true}));
    seconds.push_back(Snapshot({kT0 + 3, 22.541667, 114.05, 50, 180, true}));
    seconds.push_back(Snapshot({kT0 + 4, -33.8675, 151.207, 7, 45, true}));
    seconds.push_back(Snapshot({kT0 + 5, -33.8675, 151.207, 0, 0, false}));
    WindowTimer timer{*map, car};
    size_t next = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (next < seconds.size())
            timer.Tick(seconds[next++]);
    });
    tick.start(50);
    ASSERT_TRUE(RunUntil([&] { return next == seconds.size(); }, 10000));
    tick.stop();
    map->DeleteVehicle(car);

    const std::string expected = "insertVehicle(粤B 12345)\n"
                                 "setVehiName(粤B 12345|粤B 12345)\n"
                                 "setCenter(1|1|16|1)\n"
                                 "updateVehicle(粤B 12345|114.055103|22.538934|2.000000|0|12.3||)\n"
                                 "selectVehicleEx(粤B 12345|0)\n"
                                 "updateVehicle(粤B 12345|114.055103|22.538934|4.000000|0|50.0||)\n"
                                 "selectVehicleEx(粤B 12345|0)\n"
                                 "updateVehicle(粤B 12345|151.207000|-33.867500|1.000000|0|7.0||)\n"
                                 "selectVehicleEx(粤B 12345|0)\n"
                                 "deleteVehicle(粤B 12345)";
    ASSERT_TRUE(RunUntil([&] { return CallCount(*map) >= 10; }, 10000));
    EXPECT_EQ(RecordedCalls(*map), expected);
    EXPECT_EQ(map->ScriptFailures(), 0);
}

TEST_F(MapPageTest, CallScriptAnswers)
{
    map->SetPage(kRecorderPage, kMapGoogle);
    map->Navigate();
    EXPECT_FALSE(map->CallScript(QStringLiteral("insertVehicle"), {QStringLiteral("early")}));
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(map->CallScript(QStringLiteral("insertVehicle"), {QStringLiteral("a\"b\\c\n</script>'); x('")}));
    EXPECT_FALSE(map->CallScript(QStringLiteral("noSuchFunction"), {}));
    EXPECT_FALSE(map->CallScript(QStringLiteral("insertVehicle(1);insertVehicle"), {}));
    // Dialogs of the page's script never show, and the page goes on answering.
    EXPECT_TRUE(map->CallScript(QStringLiteral("askUser"), {}));
    EXPECT_TRUE(map->CallScript(QStringLiteral("fails"), {}));
    EXPECT_TRUE(map->CallScript(QStringLiteral("deleteVehicle"), {QStringLiteral("b")}));
    ASSERT_TRUE(RunUntil([&] { return CallCount(*map) >= 3; }, 10000));
    EXPECT_EQ(RecordedCalls(*map), "insertVehicle(a\"b\\c\n</script>'); x(')\naskUser(false)\ndeleteVehicle(b)");
    EXPECT_EQ(map->SuppressedDialogs(), 3);
    EXPECT_TRUE(RunUntil([&] { return map->ScriptFailures() == 1; }, 10000));
}

TEST_F(MapPageTest, ReloadDropsTheVehicleUntilTheNextStart)
{
    map->SetPage(kRecorderPage, kMapGoogle);
    map->Navigate();
    ASSERT_TRUE(WaitReady());
    map->InsertVehicle(QStringLiteral("Car"));
    map->Navigate();
    ASSERT_TRUE(WaitReady());
    map->UpdateVehicle(QStringLiteral("Car"), Snapshot({kT0, 22.5, 114.0, 0, 0, true}));
    ASSERT_TRUE(RunUntil([&] { return CallCount(*map) >= 2; }, 10000));
    const std::string calls = RecordedCalls(*map);
    EXPECT_EQ(calls.rfind("updateVehicle(Car|", 0), 0u) << calls;
    EXPECT_EQ(CallCount(*map), 2);
}

TEST_F(MapPageTest, MissingPageFallsBackToOurOwnPage)
{
    map->SetPage(QStringLiteral("file:///nonexistent/Map/Baidu/baidu.html"), kMapBaidu);
    map->Navigate();
    EXPECT_EQ(map->MapKind(), kMapBaidu);
    EXPECT_EQ(map->ConversionKind(), kMapOsm);
    EXPECT_EQ(map->LoadedFile(), OsmPageFile());
    ASSERT_TRUE(QFileInfo(OsmPageFile()).isFile());
    // The pane may be hidden (setting ShowMap 0): the page loads and is driven all the same.
    map->hide();
    ASSERT_TRUE(WaitReady());
    map->InsertVehicle(QStringLiteral("Car"));
    map->UpdateVehicle(QStringLiteral("Car"), Snapshot({kT0, 22.5, 114.0, 0, 0, true}));
    // Our page takes the position as recorded, without the offset of Chinese maps.
    EXPECT_TRUE(RunUntil(
        [&] { return Evaluate(*map, QStringLiteral("vehicles.Car && vehicles.Car.position ? vehicles.Car.position.lat : 0"))
                         .toDouble() == 22.5; },
        10000));
}

TEST_F(MapPageTest, OurPageShowsTheVehicleHeadingAndTrack)
{
    Settings().GpsOrbit = 1;
    map->SetPage(QString(), kMapOsm);
    map->Navigate();
    map->InsertVehicle(QStringLiteral("Car"));
    map->SetVehicleName(QStringLiteral("Car"), QStringLiteral("<b>VIDORRA-01</b>"));
    ASSERT_TRUE(WaitReady());
    map->CenterMap();
    const auto track = media::RoadTrack(kT0, 90, 3);
    for (const auto& fix : track)
        map->UpdateVehicle(QStringLiteral("Car"), Snapshot(fix));
    const auto& last = track.back();
    const QString state = QStringLiteral(
        "(function(){var v=vehicles['Car'];var el=v.marker.getElement();"
        "return JSON.stringify({lat:v.position.lat,lng:v.position.lng,points:v.line.getLatLngs().length,"
        "drawn:map.hasLayer(v.line),label:v.marker.getTooltip().getElement().textContent,"
        "rotate:el.querySelector('svg').style.transform,selected:el.classList.contains('selected'),"
        "zoom:map.getZoom()});})()");
    QJsonObject o;
    ASSERT_TRUE(RunUntil(
        [&] {
            o = QJsonDocument::fromJson(Evaluate(*map, state).toString().toUtf8()).object();
            return o.value("points").toInt() == int(track.size());
        },
        10000));
    EXPECT_NEAR(o.value("lat").toDouble(), last.latitude, 1e-6);
    EXPECT_NEAR(o.value("lng").toDouble(), last.longitude, 1e-6);
    EXPECT_TRUE(o.value("drawn").toBool());
    EXPECT_TRUE(o.value("label").toString().startsWith(QLatin1String("<b>VIDORRA-01</b>")));
    EXPECT_TRUE(o.value("selected").toBool());
    EXPECT_EQ(o.value("zoom").toInt(), 16);
    const double heading = std::round(float(last.direction) * 10) / 10;  // as the record stores it
    EXPECT_TRUE(o.value("rotate").toString().startsWith(QStringLiteral("rotate(%1").arg(heading)))
        << o.value("rotate").toString().toStdString() << " " << heading;
    // A moment to look at (or photograph) the page by hand.
    if (const char* shot = std::getenv("VIDORRA_MAP_SCREENSHOT_HOLD_MS"))
        RunUntil([] { return false; }, std::atoi(shot));

    // The track is hidden with the setting off, and the vehicle goes at the stop.
    Settings().GpsOrbit = 0;
    map->UpdateVehicle(QStringLiteral("Car"), Snapshot(last));
    map->DeleteVehicle(QStringLiteral("Car"));
    EXPECT_TRUE(RunUntil(
        [&] { return Evaluate(*map, QStringLiteral("Object.keys(vehicles).length")).toInt() == 0; }, 10000));
}

TEST_F(MapPageTest, OurPageDrawsTheDayRouteApartAndReportsAClickOnIt)
{
    map->SetPage(QString(), kMapOsm);
    map->Navigate();
    // Asked for before the page is ready: drawn once it is.
    map->ShowDayRoute({{{22.54, 114.05}, {22.55, 114.06}, {22.56, 114.06}}, {{22.60, 114.10}, {22.61, 114.12}}});
    ASSERT_TRUE(WaitReady());
    const QString lines = QStringLiteral(
        "(function(){if(!dayRoute)return '';var n=[];dayRoute.eachLayer(function(l){if(l.options.opacity>0)"
        "n.push(l.getLatLngs().length);});return n.join(',');})()");
    ASSERT_TRUE(RunUntil([&] { return Evaluate(*map, lines).toString() == QStringLiteral("3,2"); }, 10000))
        << Evaluate(*map, lines).toString().toStdString();

    double lat = 0, lon = 0;
    int clicks = 0;
    map->SetRouteClickHandler([&](double a, double b) {
        lat = a;
        lon = b;
        ++clicks;
    });
    Evaluate(*map, QStringLiteral("dayRoute.getLayers()[1].fire('click',{latlng:L.latLng(22.551,114.061)});1"));
    ASSERT_TRUE(RunUntil([&] { return clicks == 1; }, 10000));
    EXPECT_NEAR(lat, 22.551, 1e-9);
    EXPECT_NEAR(lon, 114.061, 1e-9);
    // Any other console text is no click.
    Evaluate(*map, QStringLiteral("console.info('vidorra:route-click 1 2 3');console.info('hello');1"));
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(clicks, 1);

    map->ShowDayRoute({});
    EXPECT_TRUE(RunUntil([&] { return Evaluate(*map, lines).toString().isEmpty(); }, 10000));
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Xvfb has no GPU; software compositing starts faster and quieter.
    if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"))
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
