// The map pane of a build without the browser: a plain panel that keeps the page and the map
// kind and records the vehicle calls it is asked for, so the window works the same without a map.
#pragma once

#include "CMapView.h"

#include <QWidget>

class CMapStandIn : public QWidget, public CMapView {
public:
    explicit CMapStandIn(QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    void SetPage(const QString& address, int mapKind) override;
    void Navigate() override;
    int MapKind() const override { return m_mapKind; }
    // The stand-in draws whatever it is given.
    int ConversionKind() const override { return m_mapKind; }

    bool InsertVehicle(const QString& id) override;
    bool SetVehicleName(const QString& id, const QString& name) override;
    bool DeleteVehicle(const QString& id) override;
    bool CenterMap() override;
    bool UpdateVehicle(const QString& id, const GpsSnapshot& gps) override;
    bool ShowDayRoute(const std::vector<std::vector<RouteLatLon>>& segments) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_address;
    int m_mapKind = 0;
};
