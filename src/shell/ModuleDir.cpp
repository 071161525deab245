// The folder of the running program.
#include "AppSettings.h"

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
