// Locks shared by the readers, the playback, the catalogue workers and the export.
#pragma once

#include <cstdint>
#include <mutex>

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A holder of one wait handle.
class CxSyncObject {
public:
    CxSyncObject() = default;
    CxSyncObject(const CxSyncObject&) = delete;
    CxSyncObject& operator=(const CxSyncObject&) = delete;
    virtual ~CxSyncObject() = default;

    // True when the wait succeeds; false on time-out. kInfinite waits without a limit.
    virtual bool Lock(uint32_t timeoutMs = kInfinite) = 0;
    // Kept for the counted form of unlock; does nothing.
    virtual bool Unlock(long count, long* previousCount) { (void)count; (void)previousCount; return true; }
    virtual bool Unlock() = 0;
};

// An unnamed mutex, created not owned. Not recursive: a thread never takes it twice.
class CxMutex : public CxSyncObject {
public:
    bool Lock(uint32_t timeoutMs = kInfinite) override;
    using CxSyncObject::Unlock;
    bool Unlock() override;

private:
    std::timed_mutex m_mutex;
};

// RAII guard for a CxMutex waited on without a time limit.
class CxLockGuard {
public:
    explicit CxLockGuard(CxMutex& m) : m_mutex(m) { m_mutex.Lock(); }
    ~CxLockGuard() { m_mutex.Unlock(); }
    CxLockGuard(const CxLockGuard&) = delete;
    CxLockGuard& operator=(const CxLockGuard&) = delete;

private:
    CxMutex& m_mutex;
};
