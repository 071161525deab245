// The user's settings: one process-wide record, filled once at start-up before any window exists,
// read everywhere, changed by the Option dialog (and by playback switching sound off), written back
// by the Option dialog only. Stored per user with QSettings("Tavrel", "Vidorra").
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

class QLocale;

struct AppSettings {
    QString LangFile;      // full path of the language file; empty: every text uses its default
    int32_t GpsCalib = 1;  // "GPS calibration"
    int32_t GpsOrbit = 0;  // "Show orbit of GPS"
    int32_t MapName = 0;   // map page: 0 Baidu, 1 Google, 2 OpenStreetMap (first start; index in the Option dialog's map list)
    int32_t Assoc264 = 0;  // "File Association .264": kept in memory for the run, never stored
    int32_t ShowMap = 1;   // map pane shown
    std::atomic<int32_t> Audio{1}; // sound decoded and played; read live by the playback threads
    int32_t HardDraw = 1;  // stored and written back unchanged
    int32_t SpeedLimit = 0; // km/h above which the timeline's speed graph is shaded; 0 off
    int32_t KeepProportions = 0; // panes letter-box the picture instead of stretching it
    int32_t CaptureShown = 0;    // a snapshot saves only the enlarged part a pane shows
    int32_t CaptureAdjusted = 0; // a snapshot carries the pane's picture adjustment

    AppSettings() = default;
    AppSettings(const AppSettings& other) { *this = other; }
    AppSettings& operator=(const AppSettings& other);
};

// The process-wide record.
AppSettings& Settings();

// Fills Settings(). 1 when stored settings were found, 0 when the first-start defaults of the
// user's language (QLocale::system()) were applied.
int LoadSettings();
// The same into `settings`, choosing first-start defaults by `userLocale` (tests).
int LoadSettings(AppSettings& settings, const QLocale& userLocale);
// Writes every stored value (all but Assoc264). False when the store could not be written;
// callers may ignore it, as nothing is shown to the user.
bool SaveSettings(const AppSettings& settings);

// The defaults of a first start: the language file for the user's language and the matching map.
void ApplyLanguageDefaults(AppSettings& settings, const QLocale& userLocale);

// The folder of the running program (links to it followed), with a trailing "/".
QString GetModuleDir();
// The folder holding Language/ and Map/, with a trailing "/": $VIDORRA_DATA_DIR when set, else
// share/vidorra beside the program's folder (PREFIX/bin -> PREFIX/share/vidorra), which is where
// both the build folder and an installed tree keep them.
QString GetDataDir();
// The same rule for a given program folder and override (empty: none).
QString DataDirFor(const QString& programDir, const QString& override);
