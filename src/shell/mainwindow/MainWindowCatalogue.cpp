// The main window's catalogue: import through the "Local Video" and search dialogs, the days
// and the current day, and the details and repair workers with their messages.
#include "CMainWindow.h"

#include "CVListViewEx.h"
#include "CVideoGroup.h"
#include "CxFileReader.h"
#include "DlgImport.h"
#include "DlgWait.h"
#include "LangTexts.h"
#include "MainWindowRules.h"
#include "NameRecognition.h"
#include "PostMessage.h"
#include "Skins.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {
// A repair that found its file in use tries again after this pause.
constexpr int kRepairRetryMs = 2000;

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

void CMainWindow::OnImportLocal()
{
    CDlgImport dialog(this);
    if (dialog.DoModal() != 1)
        return;
    ImportFolder(dialog.Result());
}

void CMainWindow::ImportFolder(const SearchParams& params)
{
    if (m_closing)
        return;
    ResetCatalogue();
    {
        CDlgWait search(params, days.Fill(), this);
        m_searchDialog = &search;
        search.DoModal();
        m_searchDialog = nullptr;
    }
    // Closing the window stopped the search: nothing more is started.
    if (m_closing)
        return;
    OnSearchDone();
}

QString CMainWindow::OpenStartPath(const QString& argument)
{
    const QFileInfo info(argument);
    QString reason;
    if (!info.exists()) {
        reason = GetLangText(Lang::MainPathMissing);
    } else if (!info.isReadable() || (info.isDir() && !info.isExecutable())) {
        reason = GetLangText(Lang::MainPathUnreadable);
    } else if (info.isDir()) {
        SearchParams params;
        params.folder = info.absoluteFilePath().toStdString();
        params.allTime = true;
        ImportFolder(params);
        // Footage at once: the chosen row's first picture in every pane, paused.
        PlaySelected(true);
        return QString();
    } else {
        // Only a file that the search recognises by name and a reader opens is a recording:
        // anything else must not bring in the folder around it.
        const std::string path = info.absoluteFilePath().toStdString();
        std::unique_ptr<CxFileReader> probe;
        if (info.isFile() && RecogniseName(info.fileName().toStdString()))
            probe.reset(CreateFileReader(0, path, 0));
        const bool recording = probe != nullptr;
        probe.reset();
        if (recording && OpenRecordingFile(path))
            return QString();
        reason = GetLangText(Lang::MainPathNotRecording);
    }
    std::fprintf(stderr, "vidorra: %s: %s\n", qPrintable(argument), qPrintable(reason));
    QMessageBox::warning(this, QStringLiteral("Vidorra"), argument + QStringLiteral("\n\n") + reason);
    return reason;
}

bool CMainWindow::OpenRecordingFile(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(path, ec);
    if (ec || !fs::is_regular_file(file, ec))
        return false;
    SearchParams params;
    params.folder = file.parent_path().string();
    ImportFolder(params);
    auto isMine = [&](const CDiskVideo* v) {
        std::error_code e;
        if (!v->filePath.empty() && fs::equivalent(v->filePath, file, e))
            return true;
        return std::any_of(v->channelFiles.begin(), v->channelFiles.end(), [&](const std::string& f) {
            std::error_code e2;
            return fs::equivalent(f, file, e2);
        });
    };
    for (CDayVideo* day : days) {
        for (CDiskVideo* v : day->entries) {
            if (!isMine(v))
                continue;
            SelectDay(day);
            tab_filelist->setCurrentIndex(0);
            for (int i = 0; i < currentList->Adapter()->RowCount(); ++i) {
                if (currentList->Adapter()->RowAt(i).recording == v) {
                    currentList->SelectRow(i);
                    break;
                }
            }
            return PlaySelected();
        }
    }
    return false;
}

void CMainWindow::StopWorkers()
{
    // The worker's own request first, then the readers' flag: a repair that clears the flag as
    // it starts a file still sees the request (closing waits for one file at most).
    m_repairWorker.RequestStop();
    repairStopFlag = 1;
    {
        // A worker waiting for its turn wakes and gives up.
        std::lock_guard<std::mutex> g(m_turnMutex);
        m_turnCv.notify_all();
    }
    m_repairWorker.Stop();
    m_detailsWorker.Stop();
}

void CMainWindow::ResetCatalogue()
{
    if (m_initialised)
        StopPlayback();
    StopWorkers();
    if (currentDay) {
        currentDay->CloseReaders();
        currentDay = nullptr;
    }
    m_sliderRecording = nullptr;
    // Rows and queued messages point into the days: they go before the days do.
    m_detailsWorker.ClearQueue();
    m_repairWorker.ClearQueue();
    {
        CxLockGuard g(m_detailsLock);
        m_detailsResults.clear();
        m_repairResults.clear();
    }
    m_repairing = nullptr;
    m_repairAfterPlay.clear();
    {
        CxLockGuard g(m_detailsLock);
        m_awaitingRepair.clear();
    }
    // Retries still timed belong to the recordings going now.
    ++m_catalogueRun;
    QCoreApplication::removePostedEvents(this, PostedMessageType());
    ClearTimeline();
    for (CVListExAdapter* a : {m_allAdapter.get(), m_alarmAdapter.get(), m_fixAdapter.get()})
        if (a)
            a->Clear();
    days.Clear();
    if (m_initialised)
        UpdateEnabledControls();
}

void CMainWindow::OnSearchDone()
{
    if (days.empty())
        return;
    days.Sort();
    SelectDay(days.back());
    m_detailsWorker.Start();
    m_repairWorker.Start();
}

void CMainWindow::SelectDay(CDayVideo* day)
{
    if (!day)
        return;
    WaitCursor wait;
    userStopped = true;
    StopPlayback();
    m_allAdapter->Clear();
    m_alarmAdapter->Clear();
    m_detailsWorker.ClearQueue();
    if (day != currentDay) {
        if (currentDay)
            currentDay->CloseReaders();
        currentDay = day;
    }
    day->SortEntries();
    for (CDiskVideo* r : day->entries) {
        m_allAdapter->AddRow(r);
        if (NeedsDetails(r->durationSec))
            m_detailsWorker.Push(r);
        else
            // Details known from an earlier visit: their alarm rows come back at once.
            AddAlarmRows(r);
    }
    list_allfiles->SelectRow(0);
    btn_selectday->setText(QString::fromStdString(day->DateText()));
    UpdateEnabledControls();
    ShowDayOnTimeline();
}

bool CMainWindow::IsKnownRecording(const CDiskVideo* r) const
{
    for (const CDayVideo* d : days)
        if (std::find(d->entries.begin(), d->entries.end(), r) != d->entries.end())
            return true;
    return false;
}

void CMainWindow::AddAlarmRows(CDiskVideo* r)
{
    if (!r->IsAlarm())
        return;
    if (r->isChannelSet) {
        m_alarmAdapter->AddRow(r, -1);
        return;
    }
    for (int i = 0; i < int(r->alarms.size()); ++i)
        m_alarmAdapter->AddRow(r, i);
}

namespace {
// Takes the worker's result for `r` out of `results`; false when there is none.
template <typename T>
bool TakeResult(CxMutex& lock, std::map<CDiskVideo*, T>& results, CDiskVideo* r, T* out)
{
    CxLockGuard g(lock);
    auto it = results.find(r);
    if (it == results.end())
        return false;
    *out = std::move(it->second);
    results.erase(it);
    return true;
}
} // namespace

void CMainWindow::ApplyReadDetails(CDiskVideo* r, const DiskDetails& details)
{
    // Alarm rows of this recording are rebuilt from the new details, never doubled.
    if (m_alarmAdapter->HasRecording(r))
        m_alarmAdapter->RemoveAllOf(r);
    r->ApplyDetails(details);
    if (m_allAdapter->HasRecording(r))
        m_allAdapter->NotifyChanged();
    m_fixAdapter->NotifyChanged();
    // A result for a recording of another day (the user moved on) adds no rows here.
    if (r->parentDay == currentDay)
        AddAlarmRows(r);
    RefreshTimeline();
}

void CMainWindow::OnDetailsLoaded(CDiskVideo* r)
{
    DiskDetails details;
    if (TakeResult(m_detailsLock, m_detailsResults, r, &details) && IsKnownRecording(r))
        ApplyReadDetails(r, details);
}

void CMainWindow::OnNeedsRepair(CDiskVideo* r)
{
    if (!IsKnownRecording(r) || m_fixAdapter->HasRecording(r))
        return;
    {
        CxLockGuard g(m_detailsLock);
        m_awaitingRepair.insert(r);
    }
    m_repairWorker.Push(r);
    m_fixAdapter->AddRow(r);
    m_fixAdapter->SetStatus(r, GetLangText(Lang::MainRepairWaiting));
    RefreshTimeline();
}

bool CMainWindow::AwaitRepairTurn(CDiskVideo* r)
{
    std::unique_lock<std::mutex> lock(m_turnMutex);
    m_turn = RepairTurn::Asked;
    lock.unlock();
    PostMessageTo(this, WM_REPAIR_TURN, uintptr_t(r), 0);
    lock.lock();
    m_turnCv.wait(lock, [this] { return m_turn != RepairTurn::Asked || m_repairWorker.StopRequested(); });
    return m_turn == RepairTurn::Go && !m_repairWorker.StopRequested();
}

void CMainWindow::AnswerRepairTurn(RepairTurn answer)
{
    std::lock_guard<std::mutex> g(m_turnMutex);
    m_turn = answer;
    m_turnCv.notify_all();
}

void CMainWindow::OnRepairTurn(CDiskVideo* r)
{
    if (!IsKnownRecording(r)) {
        AnswerRepairTurn(RepairTurn::Skip);
        return;
    }
    // The first picture a folder opened with gives way to the repair of its own recording.
    if (r == m_sliderRecording && m_video->state() == CVideoGroup::Paused && m_firstPictureOnly)
        StopPlayback();
    // A repair never rewrites a file being played: it waits until playback stops.
    if (r == m_sliderRecording && m_video->state() != CVideoGroup::Idle) {
        m_repairAfterPlay.push_back(r);
        AnswerRepairTurn(RepairTurn::Later);
        return;
    }
    // The export dialog's job reads the day's files: the repair waits until it is closed.
    if (m_holdRepairs) {
        m_repairAfterPlay.push_back(r);
        m_fixAdapter->SetStatus(r, GetLangText(Lang::MainRepairExportWait));
        AnswerRepairTurn(RepairTurn::Later);
        return;
    }
    // Readers left open by an earlier playback hold the files shared: the repair's exclusive
    // lock would be refused.
    r->CloseReaders();
    m_repairing = r;
    m_fixAdapter->SetStatus(r, GetLangText(Lang::MainRepairRunning));
    AnswerRepairTurn(RepairTurn::Go);
}

void CMainWindow::ResumeWaitingRepairs()
{
    for (CDiskVideo* r : m_repairAfterPlay)
        if (IsKnownRecording(r))
            m_repairWorker.Push(r);
    m_repairAfterPlay.clear();
}

bool CMainWindow::RefuseWhileRepairing(const CDiskVideo* r)
{
    if (!r || r != m_repairing)
        return false;
    QMessageBox::information(this, QStringLiteral("Vidorra"), GetLangText(Lang::MainRepairBusy));
    return true;
}

bool CMainWindow::AwaitingRepair(const CDiskVideo* r)
{
    CxLockGuard g(m_detailsLock);
    return m_awaitingRepair.count(r) > 0;
}

void CMainWindow::RetryRepairLater(CDiskVideo* r)
{
    m_fixAdapter->SetStatus(r, GetLangText(Lang::MainRepairInUse).arg(kRepairRetryMs / 1000));
    const unsigned run = m_catalogueRun;
    QTimer::singleShot(kRepairRetryMs, this, [this, r, run] {
        if (run == m_catalogueRun && IsKnownRecording(r) && AwaitingRepair(r))
            m_repairWorker.Push(r);
    });
}

void CMainWindow::HoldRepairsWhile(const std::function<void()>& run)
{
    m_holdRepairs = true;
    // A repair under way holds its file alone: the export would find it locked. It is let end.
    if (m_repairing) {
        WaitCursor wait;
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!m_repairing || m_closing || !m_repairWorker.Running())
                loop.quit();
        });
        poll.start(20);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    run();
    m_holdRepairs = false;
    ResumeWaitingRepairs();
}

void CMainWindow::OnRepairDone(CDiskVideo* r)
{
    RepairOutcome out;
    if (!TakeResult(m_detailsLock, m_repairResults, r, &out))
        return;
    if (r == m_repairing)
        m_repairing = nullptr;
    if (!IsKnownRecording(r))
        return;
    if (out.details.opened)
        ApplyReadDetails(r, out.details);
    // Another reader had the file: it is tried again, and meanwhile stays waiting.
    const bool retry = out.result == RepairResult::NotWritable && out.note.inUse;
    if (!retry) {
        CxLockGuard g(m_detailsLock);
        m_awaitingRepair.erase(r);
    }
    // The row stays for the session and tells what was done.
    switch (out.result) {
    case RepairResult::Repaired:
        m_fixAdapter->SetStatus(r, GetLangText(Lang::MainRepairRebuilt).arg(QString::fromStdString(r->LengthText())));
        m_repaired.insert(r);
        break;
    case RepairResult::NothingToRepair:
        m_fixAdapter->SetStatus(r, GetLangText(Lang::MainRepairNothing));
        break;
    case RepairResult::NotWritable:
        if (retry)
            RetryRepairLater(r);
        else
            m_fixAdapter->SetStatus(r, GetLangText(Lang::MainRepairRefused).arg(QString::fromStdString(out.note.reason)));
        break;
    case RepairResult::Stopped:
        m_fixAdapter->SetStatus(r, GetLangText(Lang::MainRepairStopped));
        break;
    }
    m_fixAdapter->NotifyChanged();
    m_allAdapter->NotifyChanged();
    m_alarmAdapter->NotifyChanged();
    RefreshTimeline();
}
