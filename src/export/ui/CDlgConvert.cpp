/*
 * Lets the user choose a range, format and folder, and runs the export job for them. UpdateData
 * keeps controls and members in step: handlers read the controls, work on the members and write
 * them back. FillRows builds the rows, RefreshOutputNames names their files, and OnStart passes
 * those names to the job. The job's callbacks just post messages, which event turns into row
 * updates on the dialog's thread. m_stop is 0 from OnStart until OnStop, which also ends a run
 * that finished by itself.
 */
#include "CDlgConvert.h"

#include "CxListCtrlEx.h"
#include "DayVideo.h"
#include "DialogFit.h"
#include "DiskVideo.h"
#include "LangTexts.h"
#include "MosaicExport.h"
#include "PostMessage.h"
#include "ui_dlgconvert.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {
// The date-time type's zero date, on which the two times of day are kept.
const QDate kZeroDate(1899, 12, 30);
const QColor kErrorText(200, 0, 0);

enum Columns { kColChannel = 0, kColFile = 1, kColProgress = 2 };

QDateTime OnDayZero(int secondOfDay)
{
    // Clamped because QTime wraps at midnight: an end of 86400 would otherwise turn into 00:00:00
    // and lie before the start.
    return QDateTime(kZeroDate, QTime(0, 0).addSecs(std::clamp(secondOfDay, 0, 86399)));
}

int SecondOfDay(const QDateTime& t)
{
    return t.time().hour() * 3600 + t.time().minute() * 60 + t.time().second();
}
} // namespace

// Collects the recordings that lack details first, so a complete day returns without a thread or a
// wait cursor. The worker and this thread share just the details vector, sized beforehand, in
// which slot i belongs to missing[i].
void ReadMissingDetails(CDayVideo& day)
{
    std::vector<CDiskVideo*> missing;
    for (CDiskVideo* e : day.entries)
        if (e->NeedsDetails())
            missing.push_back(e);
    if (missing.empty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The worker reads the files only (ReadDetails touches no field that changes); the
    // results are stored here, on the thread that owns the catalogue. Meanwhile the windows
    // repaint, but take no input that could change the day.
    std::vector<DiskDetails> details(missing.size());
    QEventLoop loop;
    std::thread worker([&] {
        for (size_t i = 0; i < missing.size(); ++i)
            details[i] = missing[i]->ReadDetails();
        // Queued, so that the quit is carried out by the thread that owns the loop. If the worker
        // is done before exec begins, the event waits in the queue and still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The join comes before the results are read, and a std::thread that is still joinable when
    // destroyed would end the program.
    worker.join();
    for (size_t i = 0; i < missing.size(); ++i)
        missing[i]->ApplyDetails(details[i]);
    QApplication::restoreOverrideCursor();
}

QString SpanText(int seconds)
{
    // The sign is taken off first and written once, since dividing a negative number would put a
    // minus into each part. -3661 gives -1:01:01.
    const int s = std::abs(seconds);
    return QString::asprintf("%s%d:%02d:%02d", seconds < 0 ? "-" : "", s / 3600, s / 60 % 60, s % 60);
}

// The order of the steps matters. The columns must exist before FillRows adds rows, and the range
// must be in the members by then because it decides how many rows there are. UpdateData(false)
// then fills the controls before RefreshOutputNames, which begins by reading them back.
CDlgConvert::CDlgConvert(CDayVideo* day, QWidget* parent)
    : QDialog(parent), m_day(day), m_ui(new Ui::CDlgConvert), m_job(this)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_list = m_ui->id_1012;
    connect(m_ui->id_1026, &QPushButton::clicked, this, &CDlgConvert::OnStart);
    connect(m_ui->id_1024, &QPushButton::clicked, this, &CDlgConvert::OnStop);
    connect(m_ui->id_2, &QPushButton::clicked, this, &CDlgConvert::reject);
    connect(m_ui->id_1036, &QPushButton::clicked, this, &CDlgConvert::OnBrowseFolder);
    connect(m_ui->id_1013, &QTimeEdit::timeChanged, this, &CDlgConvert::RefreshOutputNames);
    connect(m_ui->id_1014, &QTimeEdit::timeChanged, this, &CDlgConvert::RefreshOutputNames);
    connect(m_ui->cmb_format, &QComboBox::currentIndexChanged, this, &CDlgConvert::RefreshOutputNames);
    // Tiling changes how many rows there are, so the list is rebuilt before the names are filled
    // in.
    connect(m_ui->chk_mosaic, &QCheckBox::toggled, this, [this] {
        UpdateData(true);
        FillRows();
        RefreshOutputNames();
    });

    m_list->InsertColumn(QString(), 80, listmaths::kKindText, listmaths::kFormatCenter);
    m_list->InsertColumn(QString(), 250, listmaths::kKindText, listmaths::kFormatCenter);
    m_list->InsertColumn(QString(), 200, listmaths::kKindProgress, listmaths::kFormatCenter);
    m_list->SetRowHeight(24);

    // The user's own folder stands where a Windows program would offer the system drive.
    m_folder = QDir::toNativeSeparators(QDir::homePath());
    int first = 0, last = 0;
    // The details have to be complete before the range below is taken from the recordings' start
    // and end times.
    if (m_day)
        ReadMissingDetails(*m_day);
    if (m_day && !m_day->entries.empty()) {
        // The range is taken from the two ends of the list, so it relies on the entries being in
        // order of time.
        first = m_day->entries.front()->StartSecondOfDay();
        last = m_day->entries.back()->EndSecondOfDay();
    }
    m_startTime = OnDayZero(first);
    m_endTime = OnDayZero(last);
    m_duration = SpanText(SecondOfDay(m_endTime) - SecondOfDay(m_startTime));

    FillRows();
    UpdateData(false);
    RefreshOutputNames();
    ApplyLanguageTexts();
    FitTextsToContent(this);
}

// Works from the members, not from the pickers, so UpdateData(true) has to run first after the
// user changes a time. Without a day the answer is 0 and the list stays empty.
int CDlgConvert::RowChannels() const
{
    return m_day ? RangeChannelCount(*m_day, SecondOfDay(m_startTime), SecondOfDay(m_endTime)) : 0;
}

// Rebuilds the list from m_mosaic, m_format and the range. Four channels give the rows 1 to 4, or
// one row labelled 1-4 when they are tiled; no channels give no row in either case. The file names
// are left blank for RefreshOutputNames to fill in.
void CDlgConvert::FillRows()
{
    m_list->DeleteAllItems();
    const int channels = RowChannels();
    const bool mosaic = m_mosaic && Format() != ExportFormat::Avi;
    const int rows = mosaic ? std::min(channels, 1) : channels;
    // Remembered so that RefreshOutputNames can tell when the list was built for the other layout.
    m_mosaicRows = mosaic;
    for (int r = 0; r < rows; ++r) {
        const QString label = mosaic && channels > 1 ? QStringLiteral("1-%1").arg(channels) : QString::number(r + 1);
        const int row = m_list->InsertItem(label);
        m_list->SetItemText(row, kColProgress, QStringLiteral("0"));
    }
}

CDlgConvert::~CDlgConvert()
{
    // The thread posts to this object: it ends before anything here goes.
    m_stop = 1;
    m_job.Stop();
    delete m_ui;
}

// The list columns must already exist, since SetColumnTitle ignores an index that is out of range.
void CDlgConvert::ApplyLanguageTexts()
{
    setWindowTitle(GetLangText(Lang::ConvertTitle));
    m_ui->id_1019->setTitle(GetLangText(Lang::ConvertChannel));
    m_ui->id_1020->setTitle(GetLangText(Lang::ConvertCondition));
    m_ui->id_1021->setText(GetLangText(Lang::ConvertTime));
    m_ui->id_1025->setText(GetLangText(Lang::ConvertTo));
    m_ui->id_1022->setTitle(GetLangText(Lang::ConvertOutput));
    m_ui->id_1023->setText(GetLangText(Lang::ConvertFolder));
    m_ui->id_1026->setText(GetLangText(Lang::ConvertStart));
    m_ui->id_1024->setText(GetLangText(Lang::ConvertStop));
    m_ui->id_2->setText(GetLangText(Lang::ConvertClose));
    m_ui->lbl_format->setText(GetLangText(Lang::ConvertFormat));
    m_ui->chk_subtitles->setText(GetLangText(Lang::ConvertSubtitles));
    m_ui->chk_overlay->setText(GetLangText(Lang::ConvertOverlay));
    m_ui->chk_mosaic->setText(GetLangText(Lang::ConvertMosaic));
    m_ui->chk_adjust->setText(GetLangText(Lang::ConvertAdjust));
    m_list->SetColumnTitle(kColChannel, GetLangText(Lang::ConvertHeaderChannel));
    m_list->SetColumnTitle(kColFile, GetLangText(Lang::ConvertHeaderFile));
    m_list->SetColumnTitle(kColProgress, GetLangText(Lang::ConvertHeaderProgress));
}

// Both branches cover the same values, and a new bound member needs a line in each. If it were
// missing from the reading side, the next write would put the old value back over the user's
// choice.
void CDlgConvert::UpdateData(bool save)
{
    if (save) {
        m_startTime = QDateTime(kZeroDate, m_ui->id_1013->time());
        m_endTime = QDateTime(kZeroDate, m_ui->id_1014->time());
        m_folder = m_ui->id_1011->text();
        m_duration = m_ui->id_1034->text();
        m_format = m_ui->cmb_format->currentIndex();
        m_subtitles = m_ui->chk_subtitles->isChecked();
        m_overlay = m_ui->chk_overlay->isChecked();
        m_mosaic = m_ui->chk_mosaic->isChecked();
        m_applyAdjust = m_ui->chk_adjust->isChecked();
    } else {
        // Setting the pickers must not come back here through their change signals half-way.
        const QSignalBlocker blockStart(m_ui->id_1013);
        const QSignalBlocker blockEnd(m_ui->id_1014);
        const QSignalBlocker blockFormat(m_ui->cmb_format);
        m_ui->id_1013->setTime(m_startTime.time());
        m_ui->id_1014->setTime(m_endTime.time());
        m_ui->id_1011->setText(m_folder);
        m_ui->id_1034->setText(m_duration);
        m_ui->cmb_format->setCurrentIndex(m_format);
        m_ui->chk_subtitles->setChecked(m_subtitles);
        // Without this blocker, setting the box could run its toggled handler, which reads all
        // controls back. chk_adjust is not set yet at that point, so its old state would overwrite
        // m_applyAdjust.
        const QSignalBlocker blockMosaic(m_ui->chk_mosaic);
        m_ui->chk_overlay->setChecked(m_overlay);
        m_ui->chk_mosaic->setChecked(m_mosaic);
        m_ui->chk_adjust->setChecked(m_applyAdjust);
        // Pictures are drawn on and tiled only in the files that are coded again.
        const bool coded = Format() != ExportFormat::Avi;
        // The test of m_stop keeps the three boxes locked during a run, even when a refresh comes
        // through here. The adjustment box also needs at least one pane that is not neutral.
        m_ui->chk_overlay->setEnabled(coded && m_stop != 0);
        m_ui->chk_mosaic->setEnabled(coded && m_stop != 0);
        m_ui->chk_adjust->setEnabled(coded && m_stop != 0 && !m_paneAdjust.empty());
    }
}

// The change signals of the pickers are blocked while they are set, so the names have to be
// refreshed here by hand. The controls are written first because the refresh begins by reading
// them.
void CDlgConvert::SetTimeRange(int startSecond, int endSecond)
{
    m_startTime = OnDayZero(startSecond);
    m_endTime = OnDayZero(endSecond);
    UpdateData(false);
    RefreshOutputNames();
}

// Runs at each change of time or format and brings rows, names and duration up to date. During a
// run the rows are not rebuilt, because the job's reports find their row by its number.
void CDlgConvert::RefreshOutputNames()
{
    UpdateData(true);
    const int start = SecondOfDay(m_startTime);
    const bool mosaic = m_mosaic && Format() != ExportFormat::Avi;
    // A change of format to or from AVI changes whether the mosaic's single row applies; a
    // change of range may take in recordings of more or fewer cameras.
    if (m_stop != 0 && (mosaic != m_mosaicRows || (!mosaic && m_list->ItemCount() != RowChannels())))
        FillRows();
    for (int r = 0; m_day && r < m_list->ItemCount(); ++r) {
        // A mosaic is named from the day and the start second alone. Otherwise the row number,
        // counted from 0, goes in as well and is the one input that differs between rows.
        const std::string name = mosaic ? MosaicFileName(m_day->date, start, Format())
                                        : ExportNameFor(ExportFileName(m_day->date, start, r), Format());
        m_list->SetItemText(r, kColFile, QString::fromStdString(name));
    }
    m_duration = SpanText(SecondOfDay(m_endTime) - start);
    UpdateData(false);
}

// Takes the settings from the controls, resets the rows and starts the job with one name per row.
// It returns at once when there is no day or when a run is already active.
void CDlgConvert::OnStart()
{
    UpdateData(true);
    if (!m_day || m_stop == 0)
        return;
    // Both times lie on the same date, so a range across midnight counts as reversed and is
    // refused. Equal times pass.
    if (m_endTime < m_startTime) {
        ShowRefusal(GetLangText(Lang::ConvertEndBeforeStart));
        return;
    }
    // Refreshed so that the names collected below fit the range and format given to the job.
    RefreshOutputNames();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> names;
    for (int r = 0; r < m_list->ItemCount(); ++r) {
        names.push_back(m_list->GetItemText(r, kColFile).toStdString());
        // A new run starts every row afresh, including a row that failed last time.
        m_list->SetItemText(r, kColProgress, QStringLiteral("0"));
        m_list->SetCellColors(r, kColProgress, m_list->BackgroundColor(), m_list->palette().color(QPalette::Text));
    }
    // The dialog shows the platform's separators, while the job gets forward slashes and the bytes
    // Qt uses for file names.
    const std::string folder = QFile::encodeName(QDir::fromNativeSeparators(m_folder)).toStdString();
    // Set before Start, so that the run already counts as active when the first report arrives.
    m_stop = 0;
    m_job.SetFormat(Format(), m_subtitles);
    m_job.SetEvidence(m_overlay, m_mosaic);
    m_job.SetPictureAdjust(m_applyAdjust ? m_paneAdjust : std::vector<PictureAdjust>());
    // The chosen recording counts just as long as the range still starts on its second; once the
    // user moves the start, 0 is passed. The initial m_firstRecordingSecond of -1 matches no time
    // of day.
    m_job.SetFirstRecording(SecondOfDay(m_startTime) == m_firstRecordingSecond ? m_firstRecording : 0);
    m_ui->chk_overlay->setEnabled(false);
    m_ui->chk_mosaic->setEnabled(false);
    m_ui->chk_adjust->setEnabled(false);
    const bool started =
        m_job.Start(*m_day, SecondOfDay(m_startTime), SecondOfDay(m_endTime), folder, names);
    QApplication::restoreOverrideCursor();
    if (!started) {
        m_stop = 1;
        return;
    }
    m_ui->id_1026->setEnabled(false);
    m_ui->id_1024->setEnabled(true);
}

// An index other than 1 or 2 counts as AVI, including the -1 of a combo box with nothing selected.
ExportFormat CDlgConvert::Format() const
{
    switch (m_format) {
    case 1: return ExportFormat::Mp4;
    case 2: return ExportFormat::Mkv;
    default: return ExportFormat::Avi;
    }
}

// Serves the Stop button, the closing of the dialog and the normal end of a run, so it is also
// called when nothing is running. It unlocks the controls that OnStart locked, under the same
// conditions as UpdateData.
void CDlgConvert::OnStop()
{
    m_stop = 1;
    m_job.Stop();
    m_ui->id_1026->setEnabled(true);
    m_ui->id_1024->setEnabled(false);
    const bool coded = Format() != ExportFormat::Avi;
    m_ui->chk_overlay->setEnabled(coded);
    m_ui->chk_mosaic->setEnabled(coded);
    m_ui->chk_adjust->setEnabled(coded && !m_paneAdjust.empty());
}

void CDlgConvert::reject()
{
    OnStop();
    QDialog::reject();
}

QString CDlgConvert::BrowseForFolder(const QString& initial)
{
    return QFileDialog::getExistingDirectory(this, QString(), initial, QFileDialog::ShowDirsOnly);
}

void CDlgConvert::ShowRefusal(const QString& text)
{
    QMessageBox::warning(this, windowTitle(), text);
}

void CDlgConvert::OnBrowseFolder()
{
    // Takes in what the user typed, both as the starting folder and because the write-back at the
    // end would otherwise undo changes not yet read.
    UpdateData(true);
    const QString initial = m_folder.isEmpty() ? QDir::currentPath() : m_folder;
    const QString chosen = BrowseForFolder(initial);
    if (chosen.isEmpty())
        return;
    m_folder = QDir::toNativeSeparators(chosen);
    UpdateData(false);
}

// ---- the job's reports -----------------------------------------------------------------------

void CDlgConvert::Progress(int row, int percent)
{
    // wParam carries the row and lParam the percentage; event turns both back into int.
    PostMessageTo(this, kMsgExportProgress, uintptr_t(row), percent);
}

// Builds the event itself in order to attach the reason as text. Qt owns a posted event and
// deletes it after delivery, so it is made with new and not deleted here.
void CDlgConvert::ChannelDone(int row, bool ok, const std::string& error)
{
    // lParam 100 marks a complete channel; a failed one carries its reason as the text.
    QCoreApplication::postEvent(
        this, new CxPostedMessage(kMsgExportChannelDone, uintptr_t(row), ok ? 100 : -1,
                                  ok ? QString() : QString::fromStdString(error)));
}

void CDlgConvert::Finished()
{
    PostMessageTo(this, kMsgExportFinished);
}

bool CDlgConvert::event(QEvent* e)
{
    // This test has to come before the cast below, which is valid just for events of the posted
    // type. Everything else goes to QDialog, or the dialog would stop reacting.
    if (e->type() != PostedMessageType())
        return QDialog::event(e);
    const auto* m = static_cast<CxPostedMessage*>(e);
    switch (m->msg) {
    case kMsgExportProgress:
        OnExportProgress(int(m->wParam), int(m->lParam));
        break;
    case kMsgExportChannelDone:
        OnExportChannelDone(int(m->wParam), m->lParam == 100, m->text);
        break;
    case kMsgExportFinished:
        OnExportFinished();
        break;
    default:
        break;
    }
    return true;
}

// Reports arrive through the event queue, so the list may have fewer rows by the time one is
// handled; such a row is ignored.
void CDlgConvert::OnExportProgress(int row, int percent)
{
    if (row < 0 || row >= m_list->ItemCount())
        return;
    m_list->SetItemText(row, kColProgress, QString::asprintf("%d", percent));
}

void CDlgConvert::OnExportChannelDone(int row, bool ok, const QString& error)
{
    if (row < 0 || row >= m_list->ItemCount())
        return;
    if (ok) {
        m_list->SetItemText(row, kColProgress, QStringLiteral("100"));
        return;
    }
    // The bar keeps the share written; the reason is drawn over it.
    const int reached = listmaths::ProgressValue(m_list->GetItemText(row, kColProgress));
    m_list->SetCellColors(row, kColProgress, m_list->BackgroundColor(), kErrorText);
    m_list->SetItemText(row, kColProgress, QStringLiteral("%1% %2").arg(reached).arg(error));
}

void CDlgConvert::OnExportFinished()
{
    OnStop();
}

// One pane that is not neutral is enough to keep the whole list, neutral entries included, so that
// each index still matches its channel. When all are neutral the list stays empty, which disables
// the box in UpdateData.
void CDlgConvert::SetPictureAdjust(const std::vector<PictureAdjust>& perChannel)
{
    m_paneAdjust.clear();
    for (const PictureAdjust& a : perChannel)
        if (!a.IsNeutral())
            m_paneAdjust = perChannel;
    UpdateData(false);
}
