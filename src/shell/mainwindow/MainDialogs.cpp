/*
 * Opens the main window's dialogs and does the little work around them. The convert and option
 * functions prepare a dialog on the stack and block until it closes. The GPS export first asks for
 * a path, then leaves collecting, formatting and writing to SaveGpsTrack, whose returned text is
 * the only error channel. The keys window alone is built on the heap and handed back unshown.
 */
#include "MainDialogs.h"

#include "CDlgAbout.h"
#include "CDlgConvert.h"
#include "CDlgOption.h"
#include "DayVideo.h"
#include "DiskVideo.h"
#include "GpsTrack.h"
#include "LangTexts.h"
#include "MainWindowRules.h"
#include "TrackFormats.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

namespace {
// A recording that runs past midnight counts to the end of its first day.
void RecordingSpan(const CDiskVideo& recording, int* start, int* end)
{
    *start = recording.StartSecondOfDay();
    // An end smaller than the start means midnight was passed: start 86370 (23:59:30) with end 20
    // gives 86399, the day's last second.
    const int e = recording.EndSecondOfDay();
    *end = e >= *start ? e : 86399;
}
} // namespace

void RunConvertDialog(QWidget* parent, CDayVideo* day, const CDiskVideo* recording,
                      const std::vector<PictureAdjust>& adjust)
{
    CDlgConvert dlg(day, parent);
    dlg.SetPictureAdjust(adjust);
    // Without a recording no range is set here, and the dialog keeps its own.
    if (recording) {
        int start, end;
        RecordingSpan(*recording, &start, &end);
        dlg.SetTimeRange(start, end);
        dlg.SetFirstRecording(recording->startTime, start);
    }
    dlg.DoModal();
}

void RunConvertDialogRange(QWidget* parent, CDayVideo* day, int startSecond, int endSecond,
                           const std::vector<PictureAdjust>& adjust)
{
    CDlgConvert dlg(day, parent);
    dlg.SetPictureAdjust(adjust);
    dlg.SetTimeRange(startSecond, endSecond);
    dlg.DoModal();
}

bool RunOptionDialog(QWidget* parent, int shownMapKind)
{
    CDlgOption dlg(parent);
    dlg.SetShownMapKind(shownMapKind);
    return dlg.DoModal() == 1;
}

void RunAboutDialog(QWidget* parent)
{
    CDlgAbout dlg(parent);
    dlg.DoModal();
}

QString SaveGpsTrack(const CDayVideo& day, const CDiskVideo& recording, const QString& path)
{
    int start, end;
    RecordingSpan(recording, &start, &end);
    GpsTrack track;
    CollectDayTrack(day, start, end, &track);
    // Checked before the file is opened, so a recording without points leaves an existing file at
    // that path untouched.
    if (track.points.empty())
        return GetLangText(Lang::MainGpsNoFix);
    // Gpx is set beforehand as the fallback, since the parse result is not checked. The ending is
    // lowered first, so "trip.KML" is looked up as "kml".
    TrackFormat format = TrackFormat::Gpx;
    ParseTrackFormat(QFileInfo(path).suffix().toLower().toStdString(), &format);
    const std::string text = TrackText(track, format);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write does not destroy an older track.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit())
        return GetLangText(Lang::MainGpsSaveFail);
    return QString();
}

void RunGpsExportDialog(QWidget* parent, CDayVideo* day, const CDiskVideo* recording)
{
    if (!day || !recording)
        return;
    int start, end;
    RecordingSpan(*recording, &start, &end);
    // Builds the name from the day and the recording's start: 5 March 2024 with start 45296
    // (12:34:56) gives "20240305_123456.gpx".
    const QString name = QString::asprintf("%d%02d%02d_%02d%02d%02d.gpx", PackedYear(day->date), PackedMonth(day->date),
                                           PackedDay(day->date), start / 3600, start / 60 % 60, start % 60);
    const QString proposed = QDir::home().filePath(name);
    // The chosen filter is not read back; the ending of the returned path alone decides the
    // format.
    const QString path = QFileDialog::getSaveFileName(parent, GetLangText(Lang::MainMenuExportGps), proposed,
                                                      "GPX (*.gpx);;KML (*.kml);;CSV (*.csv)");
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    const QString error = SaveGpsTrack(*day, *recording, path);
    if (!error.isEmpty())
        QMessageBox::warning(parent, "Vidorra", error);
}

// Closing the window only hides it, as it is not set to delete itself; it lives until its parent
// or the caller deletes it.
QDialog* MakeKeysWindow(QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("keyswindow"));
    dialog->setWindowTitle(GetLangText(Lang::KeysTitle));
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* grid = new QGridLayout(dialog);
    grid->setHorizontalSpacing(16);
    auto header = [&](const LangKey& text, int column) {
        auto* label = new QLabel(GetLangText(text), dialog);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        grid->addWidget(label, 0, column);
    };
    header(Lang::KeysHeaderKey, 0);
    header(Lang::KeysHeaderAction, 1);
    int row = 1;
    for (const KeyHelpRow& k : KeyHelpRows()) {
        // Key names that need translating come from the language texts, the others are used as
        // they stand.
        const QString keys = k.keysText ? GetLangText(*k.keysText) : QString::fromUtf8(k.keys);
        grid->addWidget(new QLabel(keys, dialog), row, 0);
        grid->addWidget(new QLabel(GetLangText(*k.action), dialog), row, 1);
        ++row;
    }
    auto* close = new QPushButton(GetLangText(Lang::ConvertClose), dialog);
    close->setObjectName(QStringLiteral("keys_close"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    // After the loop, row is the first free line of the grid, so the button sits below the last
    // key however many there are.
    grid->addWidget(close, row, 1, Qt::AlignRight);
    return dialog;
}
