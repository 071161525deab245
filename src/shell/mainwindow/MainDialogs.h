// The dialogs the main window's menus open (Convert, GPS track, Option, Keys, About).
#pragma once

#include "PictureAdjust.h"

#include <vector>

class CDayVideo;
class CDiskVideo;
class QDialog;
class QString;
class QWidget;

// Exports the day's channels; returns when the dialog closes. With a recording the range is
// that recording's start and end instead of the whole day. `adjust`: each channel's pane
// adjustment, offered as "Apply picture adjustment".
void RunConvertDialog(QWidget* parent, CDayVideo* day, const CDiskVideo* recording = nullptr,
                      const std::vector<PictureAdjust>& adjust = {});
// The same over a range of the day (seconds of the day, both ends included).
void RunConvertDialogRange(QWidget* parent, CDayVideo* day, int startSecond, int endSecond,
                           const std::vector<PictureAdjust>& adjust = {});
// Asks for a file name and saves the recording's GPS track there (its span of its day).
void RunGpsExportDialog(QWidget* parent, CDayVideo* day, const CDiskVideo* recording);
// Saves that track to `path` in the format its ending names (.kml, .csv; GPX otherwise).
// Empty on success, else the text to show.
QString SaveGpsTrack(const CDayVideo& day, const CDiskVideo& recording, const QString& path);
// True when the dialog ended with OK (settings may have changed). `shownMapKind`: the map kind
// whose page the map pane really draws.
bool RunOptionDialog(QWidget* parent, int shownMapKind);
void RunAboutDialog(QWidget* parent);
// The window listing every key of the main window (not shown; the caller shows it).
QDialog* MakeKeysWindow(QWidget* parent);
