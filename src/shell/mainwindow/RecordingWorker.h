// A background worker with a first-in first-out queue of recordings: its thread takes one
// recording at a time and runs the job on it. The details worker and the repair worker are two
// of these. Queue changes are made under the queue's own lock; stopping sets the stop flag,
// wakes the thread and waits for it.
#pragma once

#include "CxEvent.h"
#include "CxMutex.h"

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

class CDiskVideo;

class CRecordingWorker {
public:
    using Job = std::function<void(CDiskVideo*)>;

    // `idleWaitMs`: the pause when the queue is empty; `passWaitMs`: the pause after every
    // pass, with or without work (0 for none).
    CRecordingWorker(Job job, uint32_t idleWaitMs, uint32_t passWaitMs);
    ~CRecordingWorker();
    CRecordingWorker(const CRecordingWorker&) = delete;
    CRecordingWorker& operator=(const CRecordingWorker&) = delete;

    void Start();
    // Stop flag, wake-up, wait for the thread without a limit. No-op when none runs.
    void Stop();
    // The stop flag and the wake-up alone, without waiting (Stop still joins).
    void RequestStop();
    bool Running() const { return m_thread.joinable(); }
    // Set by Stop and while no thread runs; the job may poll it to end early.
    bool StopRequested() const { return m_stopFlag.load(); }

    void Push(CDiskVideo* recording);
    void ClearQueue();
    size_t QueueSize();

private:
    void Loop();
    CDiskVideo* TakeFirst();

    Job m_job;
    uint32_t m_idleWaitMs;
    uint32_t m_passWaitMs;
    CxMutex m_queueLock;
    std::deque<CDiskVideo*> m_queue;
    std::atomic<bool> m_stopFlag{true};
    CxEvent m_wake;
    std::thread m_thread;
};
