// The map pane: a local map page in an embedded browser, driven by calling the page's script
// functions by name with string arguments. A vehicle is inserted when a recording starts,
// moved every second to the recording's GPS fix and deleted when playback stops.
//
// Script calls are asynchronous in the browser. Rather than spinning a nested event loop for each
// call (which would let timers and posted messages run inside the caller), the control tracks the
// page's readiness and which functions it defines: after every load it asks the page once for its
// functions, and a call counts as made when the page is ready and defines the function. A function
// that throws is counted (ScriptFailures) but cannot change the answer already given.
//
// Vehicle calls made before the page is ready are kept and made, in order, once it is; so a
// recording that starts while the page still loads does get its vehicle.
#pragma once

#include "CMapView.h"
#include "GpsConvert.h"
#include "MapScript.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWebEngineView>

#include <memory>

struct GpsSnapshot;
class CMapPage;
class QWebEngineProfile;

class CMapIECtrl : public QWebEngineView, public CMapView {
    Q_OBJECT
public:
    explicit CMapIECtrl(QWidget* parent = nullptr);
    ~CMapIECtrl() override;

    // The page address ("file://" + full path) and the map kind (the setting MapName) it was chosen
    // by. Map kind 2 is our own page; a page file that does not exist is replaced by our own page,
    // and then positions go to it as recorded (MapKind() still answers the configured kind).
    QWidget* Widget() override { return this; }
    void SetPage(const QString& address, int mapKind) override;
    // Loads the page; dialogs of its script are never shown.
    void Navigate() override;
    int MapKind() const override { return m_mapKind; }
    QString Page() const { return m_address; }
    // The file actually loaded and the coordinate system positions are converted to.
    QString LoadedFile() const { return m_loadedFile; }
    int ConversionKind() const override { return m_convertKind; }
    bool IsPageReady() const { return m_ready; }

    // Calls the page's function `name` with the arguments in order. False when the page is not
    // ready, defines no such function or the name is not a plain script name.
    bool CallScript(const QString& name, const QStringList& arguments);

    // The vehicle calls: made at once when the page is ready, else kept for it (false then).
    bool InsertVehicle(const QString& id) override;
    bool SetVehicleName(const QString& id, const QString& name) override;
    bool DeleteVehicle(const QString& id) override;
    bool SelectVehicle(const QString& id);
    // Centres the map on the vehicle at its next valid fix (the caller asks once per run).
    bool CenterMap() override;
    // Moves the vehicle to the fix, then selects it. False, with no call, when the fix is not valid.
    bool UpdateVehicle(const QString& id, const GpsSnapshot& gps) override;

    // The whole day's track, one line per recording (our own page; other pages ignore it). Kept
    // and drawn again when the page loads anew; an empty list clears it.
    bool ShowDayRoute(const std::vector<std::vector<RouteLatLon>>& segments) override;

    int ScriptFailures() const { return m_failures; }
    int SuppressedDialogs() const;

signals:
    // A freshly loaded page is ready and the calls kept for it have been made.
    void PageReady();

protected:
    bool event(QEvent* e) override;

private:
    void PrimeSurface();
    bool Deliver(const ScriptCall& call);
    void OnLoadStarted();
    void OnLoadFinished(bool ok);
    void Probe(int attempt);
    void SyncOrbit();
    void SyncRoute();

    QWebEngineProfile* m_profile = nullptr;
    CMapPage* m_page = nullptr;
    std::shared_ptr<char> m_alive;  // callbacks of the page check it; gone once destruction starts

    QString m_address;
    QString m_loadedFile;
    int m_mapKind = 0;
    int m_convertKind = 0;

    bool m_primed = false;          // the blank first load made
    bool m_ready = false;
    unsigned m_generation = 0;      // which load the page's answers belong to
    QSet<QString> m_functions;      // the functions the ready page defines
    QStringList m_probeNames;       // the names asked about
    CxScriptQueue m_queue;
    bool m_centrePending = false;
    int m_orbitShown = -1;          // what the page was last told about the track
    ScriptCall m_route;             // the day route to draw (argument empty: none)
    bool m_routeShown = true;       // the page has it
    int m_failures = 0;
};
