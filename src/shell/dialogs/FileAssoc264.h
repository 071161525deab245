// Opening ".264" recordings with vidorra from the desktop, for the current user only: a desktop
// entry, a MIME package that names the type, and the user's default application for it. The
// Option dialog makes or removes the association; nothing about it is kept in the settings.
#pragma once

#include <QString>
#include <QStringList>

// Where the association lives. FromEnvironment() takes the folders from XDG_DATA_HOME and
// XDG_CONFIG_HOME (or $HOME/.local/share and $HOME/.config) and the program from the running
// process; tests point all three elsewhere.
struct AssocPlaces {
    QString dataHome;     // holds applications/ and mime/
    QString configHome;   // holds mimeapps.list
    QString program;      // the vidorra executable the entry starts

    static AssocPlaces FromEnvironment();
    QString DesktopEntryPath() const;
    QString MimePackagePath() const;
    QString MimeAppsPath() const;
};

inline constexpr const char* kAssocMimeType = "video/x-vidorra-264";
inline constexpr const char* kAssocDesktopName = "vidorra.desktop";

// True when both the desktop entry and the MIME package are in place.
bool IsAssoc264Registered(const AssocPlaces& places);
// Writes the entry and the package, refreshes the user's MIME database and makes vidorra the
// default for the type (xdg-mime when installed, else the user's mimeapps.list).
// False with a reason when something could not be written.
bool RegisterAssoc264(const AssocPlaces& places, QString* error = nullptr);
// Removes what RegisterAssoc264 made: the entry, the package and the default, and nothing else.
bool UnregisterAssoc264(const AssocPlaces& places, QString* error = nullptr);

// The texts written, as functions of their inputs.
// Empty when the program path cannot be put on an Exec line (a line break in it).
QString DesktopEntryText(const QString& program);
QString MimePackageText();
// One Exec argument quoted as desktop entries want it.
QString DesktopExecArgument(const QString& argument);
// mimeapps.list with `desktop` as the default of `mimeType` in [Default Applications], or with
// exactly that default removed (other applications and sections stay as they were).
QString MimeAppsWithDefault(const QString& text, const QString& mimeType, const QString& desktop);
QString MimeAppsWithoutDefault(const QString& text, const QString& mimeType, const QString& desktop);
