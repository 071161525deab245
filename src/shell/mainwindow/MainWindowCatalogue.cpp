// The main window's catalogue: import through the "Local Video" and search dialogs, the days
// and the current day, and the details and repair workers with their messages.
#include "CMainWindow.h"

#include "CVListViewEx.h"
#include "CVideoGroup.h"
#include "CxFileReader.h"
#include "DlgImport.h"
#include "DlgWait.h"
#include "MainWindowRules.h"
#include "PostMessage.h"
#include "Skins.h"

#include <QApplication>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>

namespace {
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
        CDlgWait search(params, days, this);
        m_searchDialog = &search;
        search.DoModal();
        m_searchDialog = nullptr;
    }
    // Closing the window stopped the search: nothing more is started.
    if (m_closing)
        return;
    OnSearchDone();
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
    // A repair in progress gives up at its next check; the worker then ends.
    repairStopFlag = 1;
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
    }
    QCoreApplication::removePostedEvents(this, PostedMessageType());
    for (CVListExAdapter* a : {m_allAdapter.get(), m_alarmAdapter.get(), m_fixAdapter.get()})
        if (a)
            a->Clear();
    DeleteCatalogue(days);
}

void CMainWindow::OnSearchDone()
{
    if (days.empty())
        return;
    SortDays(days);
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

void CMainWindow::OnDetailsLoaded(CDiskVideo* r)
{
    DiskDetails details;
    {
        CxLockGuard g(m_detailsLock);
        auto it = m_detailsResults.find(r);
        if (it == m_detailsResults.end())
            return;
        details = std::move(it->second);
        m_detailsResults.erase(it);
    }
    if (!IsKnownRecording(r))
        return;
    // Alarm rows of this recording are rebuilt from the new details, never doubled.
    if (m_alarmAdapter->HasRecording(r))
        m_alarmAdapter->RemoveAllOf(r);
    r->ApplyDetails(details);
    if (m_allAdapter->HasRecording(r))
        m_allAdapter->NotifyChanged();
    m_fixAdapter->NotifyChanged();
    // A result for a recording of another day (the user moved on) adds no rows here.
    if (r->parentDay != currentDay)
        return;
    AddAlarmRows(r);
}

void CMainWindow::OnNeedsRepair(CDiskVideo* r)
{
    if (!IsKnownRecording(r) || m_fixAdapter->HasRecording(r))
        return;
    m_repairWorker.Push(r);
    m_fixAdapter->AddRow(r);
}

void CMainWindow::OnRepairDone(CDiskVideo* r)
{
    m_fixAdapter->RemoveRecording(r);
    m_fixAdapter->NotifyChanged();
    m_allAdapter->NotifyChanged();
    m_alarmAdapter->NotifyChanged();
}
