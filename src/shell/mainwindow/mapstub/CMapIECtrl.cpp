/*
 * Paints a fixed panel and turns vehicle and route operations into lines of a call log. They all
 * pass through CallScript, which appends the text and answers false because no script runs.
 * SetPage only stores its values, and Navigate just asks for a repaint.
 */
#include "CMapIECtrl.h"

#include <QPainter>

CMapIECtrl::CMapIECtrl(QWidget* parent) : QWidget(parent) {}

void CMapIECtrl::SetPage(const QString& address, int mapKind)
{
    m_address = address;
    m_mapKind = mapKind;
}

void CMapIECtrl::Navigate()
{
    update();
}

bool CMapIECtrl::CallScript(const QString& name, const QStringList& arguments)
{
    m_calls << name + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
    // The 1001st entry pushes out the oldest, so an entry's index shifts once the log is full.
    if (m_calls.size() > 1000)
        m_calls.removeFirst();
    return false;
}

bool CMapIECtrl::InsertVehicle(const QString& id) { return CallScript(QStringLiteral("insertVehicle"), {id}); }
bool CMapIECtrl::SetVehicleName(const QString& id, const QString& name)
{
    return CallScript(QStringLiteral("setVehiName"), {id, name});
}
bool CMapIECtrl::DeleteVehicle(const QString& id) { return CallScript(QStringLiteral("deleteVehicle"), {id}); }
bool CMapIECtrl::SelectVehicle(const QString& id)
{
    return CallScript(QStringLiteral("selectVehicleEx"), {id, QStringLiteral("0")});
}
bool CMapIECtrl::CenterMap()
{
    return CallScript(QStringLiteral("setCenter"), {"1", "1", "16", "1"});
}
bool CMapIECtrl::UpdateVehicle(const QString& id, const GpsSnapshot& gps)
{
    // A direction of 90 is logged as "2.000000". The two empty arguments at the end still get
    // their commas, so the entry ends in ",,)".
    CallScript(QStringLiteral("updateVehicle"),
               {id, QString::number(gps.longitude, 'f', 4), QString::number(gps.latitude, 'f', 4),
                QString::number(gps.direction / 45.0, 'f', 6), QStringLiteral("0"), QString::number(gps.speed, 'f', 1),
                QString(), QString()});
    // One update therefore adds two entries, the move and then the selection.
    return SelectVehicle(id);
}

bool CMapIECtrl::ShowDayRoute(const std::vector<std::vector<RouteLatLon>>& segments)
{
    // Only the number of segments is logged: three give "showDayRoute(3)", an empty list
    // "showDayRoute(0)".
    return CallScript(QStringLiteral("showDayRoute"), {QString::number(segments.size())});
}

void CMapIECtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x2b, 0x2b, 0x2b));
    p.setPen(QColor(0x91, 0xa7, 0xc0));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Map"));
}
