// Which page the map pane loads, and the page object that keeps the map silent.
#pragma once

#include <QString>
#include <QWebEnginePage>

// The page of a map kind beside the program: 1 "Map/Google/gmap_cn.html", 2 "Map/OSM/osm.html",
// any other value "Map/Baidu/baidu.html" (a full path, without "file://").
QString MapPageFile(int mapKind);
// Our own page, which the program ships.
QString OsmPageFile();

// A web page that never opens a window of its own: alerts, confirmations, prompts, file
// choosers and console messages of the map's script are counted and dropped.
class CMapPage : public QWebEnginePage {
    Q_OBJECT
public:
    CMapPage(QWebEngineProfile* profile, QObject* parent);

    int SuppressedDialogs() const { return m_dialogs; }
    int ScriptErrors() const { return m_errors; }

signals:
    // Our page's report of a click on the day route (see ParseRouteClick).
    void RouteClicked(double latitude, double longitude);

protected:
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    int m_dialogs = 0;
    int m_errors = 0;
};
