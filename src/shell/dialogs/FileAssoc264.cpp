/*
 * Keeps a per-user file association as files on disk. AssocPlaces yields the paths, the text
 * functions build the contents without touching the disk, and WriteWhole puts them in place; then
 * the desktop's tools refresh their databases and the default application is set, by xdg-mime or
 * by editing mimeapps.list. Unregistering removes the two files and takes this program out of that
 * list. Failures return false with the reason in an optional string, and steps already done are
 * not undone.
 */
#include "FileAssoc264.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kDefaultSection = QStringLiteral("[Default Applications]");

// Callers append "/..." and RegisterAssoc264 compares folders as plain text, so both results go
// through cleanPath: "/home/u/.config/" becomes "/home/u/.config".
QString EnvFolder(const char* variable, const char* fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // Relative values are invalid by the XDG rules and are ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome));
}

bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    // QSaveFile writes a temporary file and renames it at commit(), so a failure leaves the old
    // file whole; mimeapps.list also holds the user's other defaults.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// A file already missing counts as removed, so unregistering twice succeeds.
bool RemoveIfThere(const QString& path, QString* error)
{
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return true;
    if (error)
        *error = QStringLiteral("cannot remove %1").arg(path);
    return false;
}

// Runs an installed tool with an argument list (no shell); false when it is missing or fails.
bool RunTool(const QString& name, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(name);
    if (exe.isEmpty())
        return false;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(exe, args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A missing or failing tool does not fail the association: the results are dropped. Call it after
// the files change, since the tools build their caches from these folders.
void RefreshMimeDatabase(const AssocPlaces& places)
{
    RunTool(QStringLiteral("update-mime-database"), {places.dataHome + QStringLiteral("/mime")});
    RunTool(QStringLiteral("update-desktop-database"), {places.dataHome + QStringLiteral("/applications")});
}

QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool IsSectionLine(const QString& line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

} // namespace

AssocPlaces AssocPlaces::FromEnvironment()
{
    AssocPlaces p;
    p.dataHome = EnvFolder("XDG_DATA_HOME", ".local/share");
    p.configHome = EnvFolder("XDG_CONFIG_HOME", ".config");
    p.program = QCoreApplication::applicationFilePath();
    return p;
}

QString AssocPlaces::DesktopEntryPath() const
{
    return dataHome + QStringLiteral("/applications/") + QLatin1String(kAssocDesktopName);
}

QString AssocPlaces::MimePackagePath() const
{
    return dataHome + QStringLiteral("/mime/packages/vidorra-264.xml");
}

QString AssocPlaces::MimeAppsPath() const
{
    return configHome + QStringLiteral("/mimeapps.list");
}

// The outer quotes keep spaces inside one argument, and % is doubled because it starts a field
// code: /opt/a b/50% becomes "/opt/a b/50%%". A backslash comes out as four, three added here and
// the character itself.
QString DesktopExecArgument(const QString& argument)
{
    QString quoted;
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$')
            quoted += QLatin1Char('\\');
        else if (c == u'\\')
            quoted += QStringLiteral("\\\\\\");   // quoting, then the string escape of both backslashes
        else if (c == u'%')
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString DesktopEntryText(const QString& program)
{
    // A line break would end the Exec line and turn the rest of the path into lines of its own.
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r')))
        return QString();
    // Both values go into one arg() call, which substitutes in a single pass; with chained calls a
    // "%2" inside the path would be replaced by the MIME type. %f is no marker and stays for the
    // desktop to fill in.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Vidorra\n"
                          "Comment=Play and export vehicle recorder footage\n"
                          "Exec=%1 %f\n"
                          "MimeType=%2;\n"
                          "Terminal=false\n"
                          "NoDisplay=false\n"
                          "Categories=AudioVideo;Video;Player;\n")
        .arg(DesktopExecArgument(program), QLatin1String(kAssocMimeType));
}

QString MimePackageText()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>Vehicle recorder footage</comment>\n"
                          "    <generic-icon name=\"video-x-generic\"/>\n"
                          "    <glob pattern=\"*.264\"/>\n"
                          "    <glob pattern=\"*.265\"/>\n"
                          "    <magic priority=\"60\">\n"
                          "      <match type=\"little32\" offset=\"0\" value=\"0x5afacada\"/>\n"
                          "    </magic>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(QLatin1String(kAssocMimeType));
}

QString MimeAppsWithDefault(const QString& text, const QString& mimeType, const QString& desktop)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // The final line break leaves an empty last item; kept, it would add a blank line at each
    // rewrite.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString entry = mimeType + QLatin1Char('=') + desktop + QLatin1Char(';');
    int section = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == kDefaultSection) {
            section = i;
            break;
        }
    if (section < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << kDefaultSection << entry;
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    int end = section + 1;
    while (end < lines.size() && !IsSectionLine(lines[end]))
        ++end;
    for (int i = section + 1; i < end; ++i)
        if (lines[i].section(QLatin1Char('='), 0, 0).trimmed() == mimeType) {
            // The whole line is replaced, including other applications listed for the type.
            lines[i] = entry;
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    // After the section's last entry, before any blank lines that separate it from the next.
    int at = end;
    // With the section line at 0, "a=b;" at 1, a blank line at 2 and the next section at 3, `at`
    // goes from 3 to 2 and the entry lands right under "a=b;". The lower bound keeps it below the
    // section's own line.
    while (at > section + 1 && lines[at - 1].trimmed().isEmpty())
        --at;
    lines.insert(at, entry);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString MimeAppsWithoutDefault(const QString& text, const QString& mimeType, const QString& desktop)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    bool inDefaults = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (IsSectionLine(lines[i])) {
            inDefaults = lines[i].trimmed() == kDefaultSection;
            continue;
        }
        if (!inDefaults || lines[i].section(QLatin1Char('='), 0, 0).trimmed() != mimeType)
            continue;
        // Only this program leaves the list: "t=vidorra.desktop;other.desktop;" becomes
        // "t=other.desktop;".
        QStringList apps = lines[i].section(QLatin1Char('='), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        apps.removeAll(desktop);
        // A line left without applications goes; stepping i back keeps the line that moves up from
        // being skipped.
        if (apps.isEmpty())
            lines.removeAt(i--);
        else
            lines[i] = mimeType + QLatin1Char('=') + apps.join(QLatin1Char(';')) + QLatin1Char(';');
    }
    // The split kept the empty item after a final line break, so a text without the type comes
    // back unchanged, which UnregisterAssoc264 tests before writing.
    return lines.join(QLatin1Char('\n'));
}

// Looks only at whether the two files exist, not at their contents or at which application is the
// default.
bool IsAssoc264Registered(const AssocPlaces& places)
{
    return QFileInfo::exists(places.DesktopEntryPath()) && QFileInfo::exists(places.MimePackagePath());
}

bool RegisterAssoc264(const AssocPlaces& places, QString* error)
{
    const QString entry = DesktopEntryText(places.program);
    // The empty path needs its own test: DesktopEntryText would quote it to "" and return a full
    // entry.
    if (places.program.isEmpty() || entry.isEmpty()) {
        if (error)
            *error = QStringLiteral("the program path cannot be used in a desktop entry");
        return false;
    }
    if (!WriteWhole(places.MimePackagePath(), MimePackageText().toUtf8(), error)
        || !WriteWhole(places.DesktopEntryPath(), entry.toUtf8(), error))
        return false;
    RefreshMimeDatabase(places);
    const QString mimeType = QLatin1String(kAssocMimeType);
    const QString desktop = QLatin1String(kAssocDesktopName);
    // xdg-mime writes the same list when it knows the desktop; it reads XDG_CONFIG_HOME itself,
    // so it is used only when that is where the list goes.
    if (places.configHome == AssocPlaces::FromEnvironment().configHome
        && RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), desktop, mimeType}))
        return true;
    // Reached when xdg-mime is missing, fails or would write elsewhere. With no list yet, the new
    // text is just the section line and the entry.
    const QString list = places.MimeAppsPath();
    return WriteWhole(list, MimeAppsWithDefault(ReadText(list), mimeType, desktop).toUtf8(), error);
}

bool UnregisterAssoc264(const AssocPlaces& places, QString* error)
{
    bool ok = RemoveIfThere(places.DesktopEntryPath(), error);
    // The call stands before "&& ok" so that it runs even after a failure; the reason reported is
    // that of the last step that failed.
    ok = RemoveIfThere(places.MimePackagePath(), error) && ok;
    const QString list = places.MimeAppsPath();
    if (QFileInfo::exists(list)) {
        const QString before = ReadText(list);
        const QString after =
            MimeAppsWithoutDefault(before, QLatin1String(kAssocMimeType), QLatin1String(kAssocDesktopName));
        if (after != before)
            ok = WriteWhole(list, after.toUtf8(), error) && ok;
    }
    RefreshMimeDatabase(places);
    return ok;
}
