/*
 * Gives the window a working CMapView without a browser: operations go into the base class's call
 * log through Record, and the panel paints a fixed picture. The map kind from SetPage matters
 * later, when UpdateVehicle converts positions for it.
 */
#include "CMapStandIn.h"

#include "GpsConvert.h"
#include "GpsSnapshot.h"

#include <QPainter>

CMapStandIn::CMapStandIn(QWidget* parent) : QWidget(parent) {}

void CMapStandIn::SetPage(const QString& address, int mapKind)
{
    m_address = address;
    m_mapKind = mapKind;
}

void CMapStandIn::Navigate()
{
    update();
}

// Nothing is drawn, so no call is made: each is recorded and answers false.
bool CMapStandIn::InsertVehicle(const QString& id)
{
    Record({mapscript::kInsertVehicle, {id.toStdString()}});
    return false;
}

bool CMapStandIn::SetVehicleName(const QString& id, const QString& name)
{
    Record({mapscript::kSetVehicleName, {id.toStdString(), name.toStdString()}});
    return false;
}

bool CMapStandIn::DeleteVehicle(const QString& id)
{
    Record({mapscript::kDeleteVehicle, {id.toStdString()}});
    return false;
}

bool CMapStandIn::CenterMap()
{
    // Recorded at once, whereas the web map holds the request until a valid fix arrives.
    Record(CenterCall());
    return false;
}

bool CMapStandIn::UpdateVehicle(const QString& id, const GpsSnapshot& gps)
{
    MapPosition p;
    // A fix that gives no position leaves before Record, so the log shows neither a move nor a
    // selection for it.
    if (!MapPositionOf(gps, m_mapKind, &p))
        return false;
    Record(UpdateVehicleCall(id.toStdString(), p.longitude, p.latitude, gps.direction, gps.speed));
    Record(SelectVehicleCall(id.toStdString()));
    return false;
}

bool CMapStandIn::ShowDayRoute(const std::vector<std::vector<RouteLatLon>>& segments)
{
    // The log gets the segment count, not the points.
    Record({mapscript::kShowDayRoute, {std::to_string(segments.size())}});
    return false;
}

void CMapStandIn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x2b, 0x2b, 0x2b));
    p.setPen(QColor(0x91, 0xa7, 0xc0));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Map"));
}
