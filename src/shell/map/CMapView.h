// The map pane as the window sees it: a page chosen by the map kind, a vehicle inserted when a
// recording starts, moved to its fixes and deleted when playback stops, the day's route, and a
// click on that route reported back.
//
// Two panes offer it: the web map (CMapIECtrl) in a normal build, and CMapStandIn in a build
// without the browser. CreateMapView makes the build's pane.
#pragma once

#include "MapScript.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct GpsSnapshot;
class QWidget;

class CMapView {
public:
    virtual ~CMapView() = default;

    // The pane's widget (the window embeds it; it goes when the view is deleted).
    virtual QWidget* Widget() = 0;

    // The page address ("file://" + full path) and the map kind (the setting MapName) it was
    // chosen by; Navigate loads it.
    virtual void SetPage(const QString& address, int mapKind) = 0;
    virtual void Navigate() = 0;
    virtual int MapKind() const = 0;
    // The coordinate system positions are converted to (the loaded page's kind).
    virtual int ConversionKind() const = 0;

    virtual bool InsertVehicle(const QString& id) = 0;
    virtual bool SetVehicleName(const QString& id, const QString& name) = 0;
    virtual bool DeleteVehicle(const QString& id) = 0;
    // Centres the map on the vehicle at its next valid fix.
    virtual bool CenterMap() = 0;
    // Moves the vehicle to the fix and selects it; false, with no call, for a fix not valid.
    virtual bool UpdateVehicle(const QString& id, const GpsSnapshot& gps) = 0;
    // The whole day's track, one line per recording; an empty list clears it.
    virtual bool ShowDayRoute(const std::vector<std::vector<RouteLatLon>>& segments) = 0;

    // Every vehicle call asked for, "name(arg,arg)" each, the latest 1000.
    const QStringList& Calls() const { return m_calls; }

    // Who hears of a click on the day route; the pane reports one with RouteClickedAt (degrees).
    void SetRouteClickHandler(std::function<void(double latitude, double longitude)> handler)
    {
        m_routeClicked = std::move(handler);
    }
    void RouteClickedAt(double latitude, double longitude)
    {
        if (m_routeClicked)
            m_routeClicked(latitude, longitude);
    }

protected:
    void Record(const ScriptCall& call)
    {
        QStringList arguments;
        for (const auto& a : call.arguments)
            arguments << QString::fromStdString(a);
        m_calls << QString::fromStdString(call.name) + QLatin1Char('(') + arguments.join(QLatin1Char(',')) +
                       QLatin1Char(')');
        if (m_calls.size() > 1000)
            m_calls.removeFirst();
    }

private:
    QStringList m_calls;
    std::function<void(double, double)> m_routeClicked;
};

// The build's map pane, without a parent.
CMapView* CreateMapView();
