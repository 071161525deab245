// The folder of the running program, and the data folder found from it.
#include "AppSettings.h"

#include "LangLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString GetModuleDir()
{
    QString dir;
    if (QCoreApplication::instance()) {
        dir = QCoreApplication::applicationDirPath();
    } else {
        // Before (or without) an application object, e.g. in tests and the command-line tool.
        const QFileInfo self(QStringLiteral("/proc/self/exe"));
        if (self.isSymLink())
            dir = QFileInfo(self.symLinkTarget()).absolutePath();
        if (dir.isEmpty())
            dir = QDir::currentPath();
    }
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString DataDirFor(const QString& programDir, const QString& override)
{
    return QString::fromStdString(DataFolderFor(programDir.toStdString(), override.toStdString()));
}

QString GetDataDir()
{
    return DataDirFor(GetModuleDir(), qEnvironmentVariable("VIDORRA_DATA_DIR"));
}
