// Playback as the main window drives it: play, pause, stop, previous and next row, speed,
// seek, the time display, capture and full screen.
#include "CMainWindow.h"

#include "AppSettings.h"
#include "CMapView.h"
#include "CVListViewEx.h"
#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "CxFileReader.h"
#include "GpsTrack.h"
#include "ImageEncode.h"
#include "ImageTags.h"
#include "LangTexts.h"
#include "MainWindowRules.h"
#include "MprisService.h"
#include "PlaybackMaths.h"
#include "Skins.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QSaveFile>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryFile>

#include <ctime>
#include <optional>

namespace {
constexpr int kPositionPeriodMs = 100;   // the position display follows the picture

// Leading and trailing white space off a vehicle name (bytes above 0x7f are never white space,
// so multibyte characters stay whole).
std::string Trimmed(const std::string& s)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b]))
        ++b;
    while (e > b && space(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

bool CMainWindow::PlaySelected(bool startPaused)
{
    CVListExAdapter* adapter = currentList ? currentList->Adapter() : nullptr;
    if (!adapter)
        return false;
    const int index = currentList->SelectedRow();
    if (index < 0 || index >= adapter->RowCount())
        return false;
    const CVListExAdapter::Row row = adapter->RowAt(index);
    CDiskVideo* recording = row.recording;
    // Its files are being rewritten; it plays once the repair is done.
    if (!recording || recording == m_repairing)
        return false;
    // A row played before the details worker reached it: its channel count and length are
    // read now, or the group would open no pane at all.
    if (recording->NeedsDetails() && recording->ChannelCount() == 0)
        recording->LoadDetails();
    if (!recording->OpenReaders())
        return false;
    const int channels = recording->PositionCount();
    m_video->SetLayout(LayoutForChannels(channels));
    m_video->Relayout();
    if (!m_video->OpenAndPlay(currentDay, recording, adapter->EventOf(row), this, startPaused))
        return false;

    m_playingRow = index;
    SetupTimeDisplay(recording);
    m_video->SetVolume(unsigned(slider_sound->value()));
    ShowPlaying(!startPaused);
    slider_main->setEnabled(true);
    if (startPaused)
        ShowPosition();
    else
        StartPositionTimer();
    m_firstPictureOnly = startPaused;
    userStopped = false;
    btn_capture->setEnabled(true);
    btn_stop->setEnabled(true);

    carName = Trimmed(m_video->GetVehicleName());
    const QString id = QString::fromStdString(carName);
    m_map->InsertVehicle(id);
    m_map->SetVehicleName(id, id);
    if (!m_gpsTimer)
        m_gpsTimer = startTimer(1000);
    ShowSpeed();
    return true;
}

void CMainWindow::StopPlayback()
{
    KillPositionTimer();
    if (m_gpsTimer) {
        killTimer(m_gpsTimer);
        m_gpsTimer = 0;
    }
    if (m_video->openDay() && m_video->state() != CVideoGroup::Idle)
        m_video->Stop();
    ShowPlaying(false);
    btn_capture->setEnabled(false);
    btn_stop->setEnabled(false);
    ResetTimeDisplay();
    ShowSpeed();
    m_map->DeleteVehicle(QString::fromStdString(carName));
    // Learnt again from the fixes of the next recording played (this one may go with the catalogue).
    m_fixOffset = {nullptr, 0};
    ResumeWaitingRepairs();
}

void CMainWindow::ShowPlaying(bool playing)
{
    btn_pause->setVisible(playing);
    btn_play->setVisible(!playing);
}

void CMainWindow::OnPlay()
{
    switch (m_video->state()) {
    case CVideoGroup::Idle:
        PlaySelected();
        break;
    case CVideoGroup::Paused:
        m_firstPictureOnly = false;
        m_video->Resume();
        ShowPlaying(true);
        slider_main->setEnabled(true);
        StartPositionTimer();
        break;
    default:
        break;
    }
}

void CMainWindow::OnPause()
{
    if (m_video->state() != CVideoGroup::Playing)
        return;
    m_video->Pause();
    ShowPlaying(false);
    // The slider stays: a seek while paused shows the new moment at once. The position goes
    // on following the picture (seeks, frame steps), and now says where the picture stopped.
    ShowPosition();
}

int CMainWindow::RowToStepFrom() const
{
    const int selected = currentList ? currentList->SelectedRow() : -1;
    CVListExAdapter* adapter = currentList ? currentList->Adapter() : nullptr;
    if (selected >= 0 || !adapter || m_video->state() == CVideoGroup::Idle)
        return selected;
    const CDiskVideo* playing = m_video->openRecording();
    if (m_playingRow >= 0 && m_playingRow < adapter->RowCount() && adapter->RowAt(m_playingRow).recording == playing)
        return m_playingRow;
    // Another list is shown than the one it was played from: its row of the same recording.
    for (int i = 0; i < adapter->RowCount(); ++i)
        if (adapter->RowAt(i).recording == playing)
            return i;
    return -1;
}

void CMainWindow::OnPrev()
{
    const int index = RowToStepFrom();
    if (index <= 0)
        return;
    userStopped = true;
    StopPlayback();
    currentList->SelectRow(index - 1);
    PlaySelected();
}

void CMainWindow::OnNext()
{
    const int index = RowToStepFrom();
    userStopped = true;
    StopPlayback();
    const int count = currentList->Adapter() ? currentList->Adapter()->RowCount() : 0;
    if (index < count - 1) {
        currentList->SelectRow(index + 1);
        PlaySelected();
    }
}

void CMainWindow::OnBackPastStart()
{
    // Read before the stop, which forgets a backward speed.
    const int speed = m_video->speed();
    const int index = RowToStepFrom();
    userStopped = true;
    StopPlayback();
    if (index <= 0) {
        // Nothing earlier: the first picture, paused, rather than an empty screen.
        if (index == 0)
            currentList->SelectRow(0);
        PlaySelected(true);
        ShowSpeed();
        return;
    }
    currentList->SelectRow(index - 1);
    if (!PlaySelected(true))
        return;
    // As a user would: to the end, then the speed, which takes the picture shown as its start.
    m_video->SeekToEnd();
    m_video->SetSpeed(speed);
    OnPlay();
    ShowSpeed();
}

void CMainWindow::OnListItemDblClick()
{
    if (!currentList->Adapter() || currentList->Adapter()->RowCount() == 0)
        return;
    if (RefuseWhileRepairing(currentList->Adapter()->RowAt(currentList->SelectedRow()).recording))
        return;
    WaitCursor wait;
    userStopped = true;
    StopPlayback();
    OnPlay();
}

// ---- time display -----------------------------------------------------------------------------

void CMainWindow::SetupTimeDisplay(CDiskVideo* recording)
{
    const QSignalBlocker block(slider_main);
    slider_main->setRange(0, recording->durationSec == 0 ? 1 : int(std::min<uint32_t>(recording->durationSec, INT32_MAX)));
    slider_main->setValue(m_video->GetPosition());
    m_sliderRecording = recording;
    time_start->setText(QString::fromStdString(recording->StartText()));
    time_total->setText(QString::fromStdString(recording->EndText()));
}

void CMainWindow::ResetTimeDisplay()
{
    const QSignalBlocker block(slider_main);
    slider_main->setValue(0);
    slider_main->setEnabled(false);
    m_sliderRecording = nullptr;
    for (QLabel* t : {time_start, time_elapse, time_total})
        t->setText(QStringLiteral("00:00:00"));
}

void CMainWindow::ShowElapsed(int position)
{
    if (!m_sliderRecording)
        return;
    time_elapse->setText(QString::fromStdString(ClockOfDayText(m_sliderRecording->startTime + position)));
}

void CMainWindow::ShowPosition()
{
    if (!m_sliderRecording || m_video->state() == CVideoGroup::Idle)
        return;
    const int64_t ms = m_video->PositionMs();
    if (!slider_main->isSliderDown()) {
        const QSignalBlocker block(slider_main);
        slider_main->setValue(int(ms / 1000));
    }
    std::string text = ClockOfDayText(m_sliderRecording->startTime + ms / 1000);
    // Paused, the picture is one moment: tenths say which, where the label has room for them.
    if (m_video->state() == CVideoGroup::Paused) {
        const std::string tenths = text + "." + std::to_string(int(ms % 1000) / 100);
        if (time_elapse->fontMetrics().horizontalAdvance(QString::fromStdString(tenths)) <= time_elapse->width())
            text = tenths;
    }
    time_elapse->setText(QString::fromStdString(text));
    if (m_timeline)
        FollowPlayback();
}

void CMainWindow::OnSliderMoved(int position)
{
    if (!m_sliderRecording || m_video->state() == CVideoGroup::Idle)
        return;
    KillPositionTimer();
    m_video->SeekTo(position);
    StartPositionTimer();
    ShowPosition();
    if (m_mpris)
        m_mpris->NotifySeeked();
}

void CMainWindow::StartPositionTimer()
{
    // Often enough that the time shown changes with the picture at every speed; the tick
    // reads atomics only, never waiting for the read thread.
    if (!m_positionTimer)
        m_positionTimer = startTimer(kPositionPeriodMs);
}

void CMainWindow::KillPositionTimer()
{
    if (m_positionTimer) {
        killTimer(m_positionTimer);
        m_positionTimer = 0;
    }
}

// ---- speed ------------------------------------------------------------------------------------

int CMainWindow::ShownSpeed() const
{
    // The speed in force: while idle, the one the next row starts at (a fast speed outlives Stop).
    return m_video->speed();
}

void CMainWindow::OnFaster()
{
    m_video->SetSpeed(m_video->FasterSpeed(ShownSpeed()));
    ShowSpeed();
}

void CMainWindow::OnSlower()
{
    m_video->SetSpeed(m_video->SlowerSpeed(ShownSpeed()));
    ShowSpeed();
}

void CMainWindow::OnNormalSpeed()
{
    m_video->SetSpeed(0);
    ShowSpeed();
}

void CMainWindow::OnStepFrame(int direction)
{
    if (m_video->state() == CVideoGroup::Idle)
        return;
    OnPause();
    if (!m_video->StepFrame(direction))
        return;
    ShowPosition();
}

void CMainWindow::ShowSpeed()
{
    const SpeedLabel label = SpeedLabelFor(ShownSpeed());
    btn_normal->SetTextColor(QStringLiteral("#%1").arg(label.rgb, 6, 16, QLatin1Char('0')));
    btn_normal->setText(QString::fromStdString(label.text));
}

// ---- capture ----------------------------------------------------------------------------------

void CMainWindow::OnCapture()
{
    CVideoPort* port = m_video->currentPort();
    // Nothing decoded yet: a capture would be a black picture.
    if (port && !m_video->CurrentHasPicture()) {
        QMessageBox::information(this, QStringLiteral("Vidorra"), GetLangText(Lang::MainCaptureNoPicture));
        return;
    }
    // The moment of the click: the picture, its own time stamp and the fix the group holds are
    // taken together now, before any dialog lets playback move on.
    const GpsSnapshot gps = m_video->GetGpsSnapshot();
    CVideoDraw::Snapshot snap;
    if (!port || !port->draw || !port->draw->TakeSnapshot(&snap) || snap.Encode(ImageKind::Bmp, false, false).empty()) {
        QMessageBox::critical(this, QStringLiteral("Vidorra"), GetLangText(Lang::MainCaptureFail));
        return;
    }
    const uint64_t stamp = snap.stamp;
    const PictureFacts facts = CaptureFacts(*port, stamp, gps);
    const QString proposed =
        QString::fromStdString(SnapshotName(facts.hasTime, facts.localSecond, facts.channel)) + QStringLiteral(".jpg");

    QString path = m_capturePathForTest;
    if (m_captureChooserForTest) {
        path = m_captureChooserForTest(proposed);
    } else if (path.isEmpty()) {
        QFileDialog dialog(this);
        // Our own dialog: it carries the choices of what the picture shows.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("jpg"));
        dialog.setNameFilters({QStringLiteral("JPEG Files (*.jpg)"), QStringLiteral("PNG Files (*.png)"),
                               QStringLiteral("BMP Files (*.bmp)")});
        dialog.selectFile(proposed);
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(filter.section(QLatin1String("*."), 1).chopped(1));
        });
        auto* shownBox = new QCheckBox(GetLangText(Lang::MainCaptureShown), &dialog);
        auto* adjustBox = new QCheckBox(GetLangText(Lang::MainCaptureAdjusted), &dialog);
        shownBox->setChecked(Settings().CaptureShown != 0);
        adjustBox->setChecked(Settings().CaptureAdjusted != 0);
        shownBox->setEnabled(!snap.shown.IsWhole());
        adjustBox->setEnabled(snap.adjusted);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            const int row = grid->rowCount();
            grid->addWidget(shownBox, row, 0, 1, -1);
            grid->addWidget(adjustBox, row + 1, 0, 1, -1);
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            path = dialog.selectedFiles().first();
            AppSettings& s = Settings();
            s.CaptureShown = shownBox->isChecked() ? 1 : 0;
            s.CaptureAdjusted = adjustBox->isChecked() ? 1 : 0;
            SaveSettings(s);
        }
    }
    if (path.isEmpty())
        return;
    // The picture of the moment of the capture, written in the format its new name says; the
    // whole picture as recorded unless the user chose the shown part or the adjustment.
    bool saved = false;
    ImageKind kind = ImageKindForPath(path.toStdString());
    if (kind == ImageKind::Unknown)
        kind = ImageKind::Bmp;
    const std::vector<uint8_t> bytes =
        snap.Encode(kind, Settings().CaptureShown != 0, Settings().CaptureAdjusted != 0);
    if (!bytes.empty()) {
        QSaveFile out(path);
        saved = out.open(QIODevice::WriteOnly) &&
                out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size()) &&
                out.commit();
    }
    if (!saved) {
        QMessageBox::critical(this, QStringLiteral("Vidorra"), GetLangText(Lang::MainCaptureFail));
        return;
    }
    // JPEG and PNG pictures say when, where and by which camera they were taken.
    std::string why;
    if (!TagPictureFile(QFile::encodeName(path).toStdString(), facts, &why))
        QMessageBox::critical(this, QStringLiteral("Vidorra"), GetLangText(Lang::MainCaptureFail));
}

PictureFacts CMainWindow::CaptureFacts(const CVideoPort& port, uint64_t stamp, const GpsSnapshot& gps)
{
    const CxFileReader* reader = port.Channel().Reader();
    const CDiskVideo* recording = port.Channel().entry;
    int64_t local = recording ? recording->startTime : 0;
    if (reader && stamp > reader->startTime)
        local += int64_t((stamp - reader->startTime) / 1000);
    TrackPoint fix;
    const bool haveFix = TrackPointOfSnapshot(gps, &fix);
    const bool ofSecond = haveFix && FixOfSecond(local, fix);
    PictureFacts facts = MakePictureFacts(local, ofSecond ? &fix : nullptr,
                                          recording ? recording->vehicleName : std::string(), port.channel + 1);
    facts.hasTime = recording && recording->startTime != 0;
    // The offset is the recorder's, the same for every picture of the recording: from a fix
    // near the picture, else from the last fix seen while it played, else the local zone's.
    if (!ofSecond) {
        if (const std::optional<int> near = haveFix ? OffsetFromNearbyFix(local, fix) : std::nullopt)
            facts.offsetMinutes = *near;
        else if (recording && m_fixOffset.first == recording)
            facts.offsetMinutes = m_fixOffset.second;
    }
    return facts;
}

// ---- full screen ------------------------------------------------------------------------------

void CMainWindow::SetFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    // Everything but the video group steps aside; the group keeps its native windows.
    for (QWidget* w : {ui->caption, ui->toolrow, ui->controlbar, static_cast<QWidget*>(tab_filelist), m_timelineBar})
        w->setVisible(!on);
    m_mapPane->setVisible(!on && Settings().ShowMap != 0);
    layout()->setContentsMargins(on ? QMargins() : QMargins(2, 2, 2, 2));
    if (on)
        showFullScreen();
    else
        showNormal();
}
