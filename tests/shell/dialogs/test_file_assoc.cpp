// The .264 association files, written into temporary folders and judged by update-mime-database.
#include "FileAssoc264.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened reads as empty text and does not fail the test by itself, so a
// missing file shows up only in the comparison that uses the result.
QString Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The folder of the path must exist already. The assertion leaves only this helper, so a failed
// write is reported while the calling test runs on.
void WriteText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

TEST(FileAssoc, ExecArgumentQuoting)
{
    EXPECT_EQ(DesktopExecArgument("/usr/bin/vidorra"), "\"/usr/bin/vidorra\"");
    EXPECT_EQ(DesktopExecArgument("/opt/my apps/vidorra"), "\"/opt/my apps/vidorra\"");
    // A quote, a backtick and a dollar sign each gain one backslash inside the quoted argument.
    EXPECT_EQ(DesktopExecArgument("/a\"b`c$d"), "\"/a\\\"b\\`c\\$d\"");
    // One backslash in the path comes out as four: quoting the argument doubles it, and escaping
    // the value of the entry doubles it again.
    EXPECT_EQ(DesktopExecArgument("/a\\b"), "\"/a\\\\\\\\b\"");
    // A percent sign starts a field code in an Exec line, so a literal one is doubled.
    EXPECT_EQ(DesktopExecArgument("/100%/v"), "\"/100%%/v\"");
    // A line break in the path would end the Exec line and let the rest pass as a key of its own,
    // so no entry is produced at all.
    EXPECT_TRUE(DesktopEntryText("/bin/x\nExec=rm").isEmpty());
    // The %f stands outside the quotes, where the desktop replaces it with the chosen file.
    EXPECT_TRUE(DesktopEntryText("/usr/bin/vidorra").contains("\nExec=\"/usr/bin/vidorra\" %f\n"));
}

TEST(FileAssoc, UserPackageIsTheInstalledOne)
{
    // The package written for one user and the one installed for everyone define the type alike.
    EXPECT_EQ(MimePackageText(), Read(VIDORRA_MIME_PACKAGE));
}

TEST(FileAssoc, MimeAppsEditsTouchOnlyTheirLine)
{
    const QString mime = "video/x-vidorra-264", desk = "vidorra.desktop";
    // Empty text gains the group header as well as the line.
    EXPECT_EQ(MimeAppsWithDefault("", mime, desk), "[Default Applications]\nvideo/x-vidorra-264=vidorra.desktop;\n");
    const QString other = "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
                          "image/png=eog.desktop;\n\n[Removed Associations]\nx/y=z.desktop;\n";
    const QString with = MimeAppsWithDefault(other, mime, desk);
    // The new line goes after the last entry of the defaults group and before the blank line that
    // closes it; the groups on both sides keep their text.
    EXPECT_EQ(with, "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
                    "image/png=eog.desktop;\nvideo/x-vidorra-264=vidorra.desktop;\n\n[Removed Associations]\n"
                    "x/y=z.desktop;\n");
    // Setting the same default twice must not add a second line.
    EXPECT_EQ(MimeAppsWithDefault(with, mime, desk), with);
    // Removal is the exact inverse here, blank lines included.
    EXPECT_EQ(MimeAppsWithoutDefault(with, mime, desk), other);
    // Another application named for the type stays.
    EXPECT_EQ(MimeAppsWithoutDefault("[Default Applications]\nvideo/x-vidorra-264=a.desktop;vidorra.desktop;\n",
                                     mime, desk),
              "[Default Applications]\nvideo/x-vidorra-264=a.desktop;\n");
    // The same type outside the defaults is not ours to remove.
    const QString added = "[Added Associations]\nvideo/x-vidorra-264=vidorra.desktop;\n";
    EXPECT_EQ(MimeAppsWithoutDefault(added, mime, desk), added);
}

TEST(FileAssoc, RegisterAndUnregisterInUserFolders)
{
    QTemporaryDir dir;
    AssocPlaces places{dir.filePath("data"), dir.filePath("config"), "/opt/vidorra/bin/vidorra"};
    // WriteText creates no folders, so this one is made first. The data folder is left for
    // RegisterAssoc264 to create.
    QDir().mkpath(places.configHome);
    // A default for another type is in place beforehand, to show that it survives both registering
    // and unregistering.
    WriteText(places.MimeAppsPath(), "[Default Applications]\nimage/png=eog.desktop;\n");
    EXPECT_FALSE(IsAssoc264Registered(places));

    QString error;
    ASSERT_TRUE(RegisterAssoc264(places, &error)) << error.toStdString();
    EXPECT_TRUE(IsAssoc264Registered(places));
    EXPECT_TRUE(Read(places.DesktopEntryPath()).contains("MimeType=video/x-vidorra-264;"));
    EXPECT_TRUE(Read(places.DesktopEntryPath()).contains("Exec=\"/opt/vidorra/bin/vidorra\" %f"));
    EXPECT_EQ(Read(places.MimeAppsPath()),
              "[Default Applications]\nimage/png=eog.desktop;\nvideo/x-vidorra-264=vidorra.desktop;\n");
    // The globs2 file is generated by that tool, so it is checked only where the tool is
    // installed.
    if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        // The MIME database itself now maps the extension to the type.
        EXPECT_TRUE(Read(places.dataHome + "/mime/globs2").contains("video/x-vidorra-264:*.264"));
    }

    ASSERT_TRUE(UnregisterAssoc264(places, &error)) << error.toStdString();
    EXPECT_FALSE(IsAssoc264Registered(places));
    EXPECT_FALSE(QFile::exists(places.DesktopEntryPath()));
    // The list is back to its first content, not deleted.
    EXPECT_EQ(Read(places.MimeAppsPath()), "[Default Applications]\nimage/png=eog.desktop;\n");
    if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        EXPECT_FALSE(Read(places.dataHome + "/mime/globs2").contains("*.264"));
    }
}

TEST(FileAssoc, AnUnwritableFolderIsReported)
{
    // A plain file in the middle of a path stops folder creation even for root, which permission
    // bits would not.
    QTemporaryDir dir;
    WriteText(dir.filePath("file"), "x");
    // A data folder below a plain file cannot be created.
    AssocPlaces places{dir.filePath("file/data"), dir.filePath("config"), "/usr/bin/vidorra"};
    QString error;
    EXPECT_FALSE(RegisterAssoc264(places, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(IsAssoc264Registered(places));
}

TEST(FileAssoc, PlacesFollowTheEnvironment)
{
    qputenv("XDG_DATA_HOME", "/tmp/xdg-data");
    // A relative path in an XDG variable does not count, so the configuration folder falls back to
    // .config in the home folder.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    const AssocPlaces p = AssocPlaces::FromEnvironment();
    EXPECT_EQ(p.DesktopEntryPath(), "/tmp/xdg-data/applications/vidorra.desktop");
    EXPECT_EQ(p.MimePackagePath(), "/tmp/xdg-data/mime/packages/vidorra-264.xml");
    EXPECT_EQ(p.MimeAppsPath(), QDir::homePath() + "/.config/mimeapps.list");
    // The environment belongs to the whole process, so both variables are removed before other
    // tests run.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
