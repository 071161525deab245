/*
 * Runs the job on queued recordings in one background thread, in the order they were pushed.
 * Callers fill the queue under a lock and the loop takes one entry per pass, sleeping between
 * passes on a timed event. The raw pointers are not owned here, so a recording must outlive its
 * place in the queue and its job.
 */
#include "RecordingWorker.h"

CRecordingWorker::CRecordingWorker(Job job, uint32_t idleWaitMs, uint32_t passWaitMs)
    : m_job(std::move(job)), m_idleWaitMs(idleWaitMs), m_passWaitMs(passWaitMs)
{
}

CRecordingWorker::~CRecordingWorker()
{
    Stop();
}

void CRecordingWorker::Start()
{
    // The thread stays joinable after RequestStop until Stop has joined it, so a restart needs
    // Stop first.
    if (Running())
        return;
    m_stopFlag = false;
    m_wake.Reset();
    m_thread = std::thread([this] { Loop(); });
}

void CRecordingWorker::RequestStop()
{
    m_stopFlag = true;
    m_wake.Set();
}

void CRecordingWorker::Stop()
{
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
    m_wake.Reset();
}

void CRecordingWorker::Push(CDiskVideo* recording)
{
    {
        CxLockGuard g(m_queueLock);
        m_queue.push_back(recording);
    }
    // A worker waiting on an empty queue starts at once.
    m_wake.Set();
}

void CRecordingWorker::ClearQueue()
{
    CxLockGuard g(m_queueLock);
    m_queue.clear();
}

size_t CRecordingWorker::QueueSize()
{
    CxLockGuard g(m_queueLock);
    return m_queue.size();
}

// The entry leaves the queue before its job runs, so ClearQueue and QueueSize do not cover the
// recording in progress.
CDiskVideo* CRecordingWorker::TakeFirst()
{
    CxLockGuard g(m_queueLock);
    if (m_queue.empty())
        return nullptr;
    CDiskVideo* r = m_queue.front();
    m_queue.pop_front();
    return r;
}

void CRecordingWorker::Loop()
{
    while (!m_stopFlag.load()) {
        CDiskVideo* r = TakeFirst();
        if (r)
            m_job(r);
        else if (m_idleWaitMs && !m_stopFlag.load())
            m_wake.Wait(m_idleWaitMs);
        // The waits end early on Stop, so closing never waits out a pause.
        if (m_passWaitMs && !m_stopFlag.load())
            m_wake.Wait(m_passWaitMs);
    }
    m_stopFlag = true;
}
