// The dialogs the main window's menus open (Convert, Option, About).
#pragma once

class CDayVideo;
class CDiskVideo;
class QWidget;

// Exports the day's channels; returns when the dialog closes. With a recording the range is
// that recording's start and end instead of the whole day.
void RunConvertDialog(QWidget* parent, CDayVideo* day, const CDiskVideo* recording = nullptr);
// True when the dialog ended with OK (settings may have changed).
bool RunOptionDialog(QWidget* parent);
void RunAboutDialog(QWidget* parent);
