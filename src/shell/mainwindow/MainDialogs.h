// The dialogs the main window's option menu opens (Convert, Option, About). They come from
// their own library; until it is linked these stand-ins say so.
#pragma once

class CDayVideo;
class QWidget;

// Exports the day's channels; returns when the dialog closes.
void RunConvertDialog(QWidget* parent, CDayVideo* day);
// True when the dialog ended with OK (settings may have changed).
bool RunOptionDialog(QWidget* parent);
void RunAboutDialog(QWidget* parent);
