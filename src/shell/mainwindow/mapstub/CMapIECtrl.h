// Stand-in for the map pane until the web map lands: it keeps the page and the map kind and
// remembers the vehicle calls, so that the window can be driven and checked without a browser.
// The real control offers the same operations.
#pragma once

#include "GpsSnapshot.h"
#include "MapScript.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class CMapIECtrl : public QWidget {
    Q_OBJECT
public:
    explicit CMapIECtrl(QWidget* parent = nullptr);

    void SetPage(const QString& address, int mapKind);
    void Navigate();
    int MapKind() const { return m_mapKind; }
    // The kind whose page is drawn (the stand-in draws whatever it is given).
    int ConversionKind() const { return m_mapKind; }
    QString Page() const { return m_address; }

    bool CallScript(const QString& name, const QStringList& arguments);
    bool InsertVehicle(const QString& id);
    bool SetVehicleName(const QString& id, const QString& name);
    bool DeleteVehicle(const QString& id);
    bool SelectVehicle(const QString& id);
    bool CenterMap();
    bool UpdateVehicle(const QString& id, const GpsSnapshot& gps);
    bool ShowDayRoute(const std::vector<std::vector<RouteLatLon>>& segments);

signals:
    void RouteClicked(double latitude, double longitude);

public:

    // The calls made so far, "name(arg,arg)" each (tests read them).
    const QStringList& Calls() const { return m_calls; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_address;
    int m_mapKind = 0;
    QStringList m_calls;
};
