// The map pane of a build without the browser: the window's calls are recorded as the web map
// records them, a fix-less update makes none, and a route click reaches whoever listens.
#include "CMapStandIn.h"
#include "GpsSnapshot.h"

#include <gtest/gtest.h>

TEST(MapStandIn, RecordsTheWindowsCallsLikeTheWebMap)
{
    CMapStandIn map;
    CMapView& view = map;
    EXPECT_EQ(view.Widget(), &map);
    view.SetPage(QStringLiteral("file:///nowhere/map.html"), 2);
    view.Navigate();
    EXPECT_EQ(view.MapKind(), 2);
    EXPECT_EQ(view.ConversionKind(), 2);

    view.InsertVehicle(QStringLiteral("car"));
    view.SetVehicleName(QStringLiteral("car"), QStringLiteral("car"));
    GpsSnapshot none;
    EXPECT_FALSE(view.UpdateVehicle(QStringLiteral("car"), none));
    GpsSnapshot fix;
    fix.status = 'A';
    fix.latitude = 2232.5;
    fix.northSouth = 'N';
    fix.longitude = 11403.0;
    fix.eastWest = 'E';
    fix.speed = 42.5f;
    fix.direction = 90;
    view.UpdateVehicle(QStringLiteral("car"), fix);
    view.ShowDayRoute({{{22.5, 114.0}}, {{22.6, 114.1}}});
    view.DeleteVehicle(QStringLiteral("car"));
    EXPECT_EQ(view.Calls().join(QLatin1Char('|')).toStdString(),
              "insertVehicle(car)|setVehiName(car,car)|"
              "updateVehicle(car,114.050000,22.541667,2.000000,0,42.5,,)|selectVehicleEx(car,0)|"
              "showDayRoute(2)|deleteVehicle(car)");

    double latitude = 0, longitude = 0;
    view.SetRouteClickHandler([&](double a, double b) {
        latitude = a;
        longitude = b;
    });
    view.RouteClickedAt(22.5, 114.0);
    EXPECT_EQ(latitude, 22.5);
    EXPECT_EQ(longitude, 114.0);
}
