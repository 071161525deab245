/*
 * Implements CxMutex on a std::timed_mutex, with kInfinite taking the plain lock instead of a
 * timed one.
 */
#include "CxMutex.h"

#include <chrono>

bool CxMutex::Lock(uint32_t timeoutMs)
{
    if (timeoutMs == kInfinite) {
        m_mutex.lock();
        return true;
    }
    return m_mutex.try_lock_for(std::chrono::milliseconds(timeoutMs));
}

bool CxMutex::Unlock()
{
    m_mutex.unlock();
    return true;
}
