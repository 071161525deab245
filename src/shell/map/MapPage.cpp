#include "MapPage.h"

#include "AppSettings.h"
#include "MapScript.h"

#include <QUrl>

QString MapPageFile(int mapKind)
{
    switch (mapKind) {
    case 1:
        return GetDataDir() + QStringLiteral("Map/Google/gmap_cn.html");
    case 2:
        return OsmPageFile();
    default:
        return GetDataDir() + QStringLiteral("Map/Baidu/baidu.html");
    }
}

QString OsmPageFile()
{
    return GetDataDir() + QStringLiteral("Map/OSM/osm.html");
}

CMapPage::CMapPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

void CMapPage::javaScriptAlert(const QUrl&, const QString&)
{
    ++m_dialogs;
}

bool CMapPage::javaScriptConfirm(const QUrl&, const QString&)
{
    ++m_dialogs;
    return false;
}

bool CMapPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    ++m_dialogs;
    return false;
}

void CMapPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                        const QString& source)
{
    if (level == ErrorMessageLevel)
        ++m_errors;
    // Only our own page (a local file) reports route clicks; the numbers are checked, and all they
    // can do is choose a moment of the day to play.
    double latitude = 0, longitude = 0;
    if (level == InfoMessageLevel && QUrl(source).isLocalFile() && QUrl(source) == url() &&
        ParseRouteClick(message.toStdString(), &latitude, &longitude))
        emit RouteClicked(latitude, longitude);
}

QStringList CMapPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    ++m_dialogs;
    return {};
}

QWebEnginePage* CMapPage::createWindow(WebWindowType)
{
    return nullptr;  // pop-ups stay closed
}
