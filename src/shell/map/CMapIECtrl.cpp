#include "CMapIECtrl.h"

#include "AppSettings.h"
#include "GpsSnapshot.h"
#include "MapPage.h"

#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {
// A page whose functions come later (its script loads more script) is asked again, for a while.
constexpr int kProbeRetryMs = 500;
constexpr int kProbeAttempts = 60;

const char* const kKnownFunctions[] = {
    mapscript::kInsertVehicle, mapscript::kSetVehicleName, mapscript::kSetCenter, mapscript::kUpdateVehicle,
    mapscript::kSelectVehicle, mapscript::kDeleteVehicle,  mapscript::kShowOrbit,     mapscript::kShowDayRoute,
};

ScriptCall ToCall(const QString& name, const QStringList& arguments)
{
    ScriptCall call{name.toStdString(), {}};
    for (const auto& a : arguments)
        call.arguments.push_back(a.toStdString());
    return call;
}

QString LocalFileOf(const QString& address)
{
    if (address.startsWith(QLatin1String("file://")))
        return address.mid(7);
    return {};
}
} // namespace

CMapIECtrl::CMapIECtrl(QWidget* parent)
    : QWebEngineView(parent), m_alive(std::make_shared<char>(0))
{
    for (const char* name : kKnownFunctions)
        m_probeNames << QString::fromLatin1(name);

    // A profile of our own: nothing written to disk, and tile servers see which program asks.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpUserAgent(QStringLiteral("Vidorra/%1 (vehicle recorder player; map pane)")
                                    .arg(QStringLiteral(VIDORRA_VERSION_STRING)));
    m_page = new CMapPage(m_profile, this);
    QWebEngineSettings* s = m_page->settings();
    // The page is a local file; its map tiles come from the network.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    setPage(m_page);
    setContextMenuPolicy(Qt::NoContextMenu);
    PrimeSurface();

    connect(m_page, &QWebEnginePage::loadStarted, this, &CMapIECtrl::OnLoadStarted);
    connect(m_page, &QWebEnginePage::loadFinished, this, &CMapIECtrl::OnLoadFinished);
    connect(m_page, &CMapPage::RouteClicked, this, [this](double latitude, double longitude) {
        RouteClickedAt(latitude, longitude);
    });
}

CMapIECtrl::~CMapIECtrl()
{
    // Answers still on their way are dropped; the page goes before the profile it lives in.
    m_alive.reset();
    delete m_page;
    m_page = nullptr;
    delete m_profile;
    m_profile = nullptr;
}

void CMapIECtrl::PrimeSurface()
{
    // The view makes its drawing surface at its first load, and in a window of its own that surface
    // must exist before the window shows, or the map stays blank. The main window takes this control
    // out of its parent to embed it as a window (a browser in the same window as the video panes
    // would blank those), so the first, blank load comes as soon as the control is a window.
    if (m_primed || !isWindow() || !m_page)
        return;
    m_primed = true;
    m_page->load(QUrl(QStringLiteral("about:blank")));
}

bool CMapIECtrl::event(QEvent* e)
{
    if (e->type() == QEvent::ParentChange)
        PrimeSurface();
    return QWebEngineView::event(e);
}

void CMapIECtrl::SetPage(const QString& address, int mapKind)
{
    m_address = address;
    m_mapKind = mapKind;
}

void CMapIECtrl::Navigate()
{
    if (!m_page)
        return;
    QString file = m_mapKind == kMapOsm ? OsmPageFile() : LocalFileOf(m_address);
    m_convertKind = m_mapKind;
    if (m_mapKind != kMapOsm && (file.isEmpty() ? m_address.isEmpty() : !QFileInfo(file).isFile())) {
        // The services' own pages need the user's keys and are not shipped; ours stands in.
        file = OsmPageFile();
        m_convertKind = kMapOsm;
    }
    m_ready = false;
    m_functions.clear();
    m_loadedFile = file;
    m_page->load(file.isEmpty() ? QUrl(m_address) : QUrl::fromLocalFile(file));
}

int CMapIECtrl::SuppressedDialogs() const
{
    return m_page ? m_page->SuppressedDialogs() : 0;
}

void CMapIECtrl::OnLoadStarted()
{
    ++m_generation;
    m_ready = false;
    m_functions.clear();
}

void CMapIECtrl::OnLoadFinished(bool ok)
{
    if (ok && m_page->url() != QUrl(QStringLiteral("about:blank")))
        Probe(0);
}

void CMapIECtrl::Probe(int attempt)
{
    if (!m_page)
        return;
    std::vector<std::string> names;
    for (const auto& n : m_probeNames)
        names.push_back(n.toStdString());
    const unsigned generation = m_generation;
    std::weak_ptr<char> alive = m_alive;
    m_page->runJavaScript(
        QString::fromStdString(ProbeScriptText(names)), [this, alive, generation, attempt](const QVariant& result) {
            if (alive.expired() || generation != m_generation)
                return;
            QSet<QString> found;
            for (const auto& v : result.toList())
                found.insert(v.toString());
            m_functions = found;
            if (m_ready)
                return;
            bool any = false;
            for (const char* name : kKnownFunctions)
                any = any || found.contains(QString::fromLatin1(name));
            if (!any) {
                if (attempt + 1 < kProbeAttempts)
                    QTimer::singleShot(kProbeRetryMs, this, [this, alive, generation, attempt] {
                        if (!alive.expired() && generation == m_generation)
                            Probe(attempt + 1);
                    });
                return;
            }
            m_ready = true;
            SyncOrbit();
            m_routeShown = false;
            SyncRoute();
            for (const auto& call : m_queue.TakeAll()) {
                QStringList arguments;
                for (const auto& a : call.arguments)
                    arguments << QString::fromStdString(a);
                CallScript(QString::fromStdString(call.name), arguments);
            }
            emit PageReady();
        });
}

bool CMapIECtrl::CallScript(const QString& name, const QStringList& arguments)
{
    const ScriptCall call = ToCall(name, arguments);
    const std::string script = CallScriptText(call);
    if (script.empty() || !m_page || !m_ready)
        return false;
    if (!m_functions.contains(name)) {
        // The page may define it later; ask about it from now on.
        if (!m_probeNames.contains(name)) {
            m_probeNames << name;
            Probe(kProbeAttempts);
        }
        return false;
    }
    const unsigned generation = m_generation;
    std::weak_ptr<char> alive = m_alive;
    m_page->runJavaScript(QString::fromStdString(script), [this, alive, generation, name](const QVariant& result) {
        if (alive.expired() || generation != m_generation)
            return;
        const int outcome = result.isValid() ? result.toInt() : -1;
        if (outcome == 0)
            m_functions.remove(name);
        if (outcome != 1)
            ++m_failures;
    });
    return true;
}

bool CMapIECtrl::Deliver(const ScriptCall& call)
{
    Record(call);
    if (!m_ready) {
        m_queue.Push(call);
        return false;
    }
    QStringList arguments;
    for (const auto& a : call.arguments)
        arguments << QString::fromStdString(a);
    return CallScript(QString::fromStdString(call.name), arguments);
}

void CMapIECtrl::SyncOrbit()
{
    const int wanted = Settings().GpsOrbit ? 1 : 0;
    if (!m_ready || wanted == m_orbitShown || !m_functions.contains(QString::fromLatin1(mapscript::kShowOrbit)))
        return;
    if (CallScript(QString::fromLatin1(mapscript::kShowOrbit), {QString::number(wanted)}))
        m_orbitShown = wanted;
}

bool CMapIECtrl::ShowDayRoute(const std::vector<std::vector<RouteLatLon>>& segments)
{
    m_route = DayRouteCall(segments);
    m_routeShown = false;
    SyncRoute();
    return m_routeShown;
}

void CMapIECtrl::SyncRoute()
{
    if (m_routeShown || !m_ready || !m_functions.contains(QString::fromLatin1(mapscript::kShowDayRoute)))
        return;
    QStringList arguments;
    for (const auto& a : m_route.arguments)
        arguments << QString::fromStdString(a);
    m_routeShown = CallScript(QString::fromLatin1(mapscript::kShowDayRoute), arguments);
}

bool CMapIECtrl::InsertVehicle(const QString& id)
{
    return Deliver({mapscript::kInsertVehicle, {id.toStdString()}});
}

bool CMapIECtrl::SetVehicleName(const QString& id, const QString& name)
{
    return Deliver({mapscript::kSetVehicleName, {id.toStdString(), name.toStdString()}});
}

bool CMapIECtrl::DeleteVehicle(const QString& id)
{
    return Deliver({mapscript::kDeleteVehicle, {id.toStdString()}});
}

bool CMapIECtrl::SelectVehicle(const QString& id)
{
    return Deliver(SelectVehicleCall(id.toStdString()));
}

bool CMapIECtrl::CenterMap()
{
    // The page centres on the vehicle, so the call waits for a position worth centring on.
    m_centrePending = true;
    return true;
}

bool CMapIECtrl::UpdateVehicle(const QString& id, const GpsSnapshot& gps)
{
    MapPosition p;
    if (!MapPositionOf(gps, m_convertKind, &p))
        return false;
    SyncOrbit();
    if (m_centrePending) {
        m_centrePending = false;
        Deliver(CenterCall());
    }
    const std::string vehicle = id.toStdString();
    const bool moved = Deliver(UpdateVehicleCall(vehicle, p.longitude, p.latitude, gps.direction, gps.speed));
    const bool selected = Deliver(SelectVehicleCall(vehicle));
    return moved && selected;
}
