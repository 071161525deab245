// An auto-reset event: Set wakes one waiter (or the next one to wait), Wait consumes the signal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CxEvent {
public:
    void Set()
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_signalled = true;
        }
        m_cond.notify_one();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_signalled = false;
    }
    // True when signalled within timeoutMs (0xFFFFFFFF: no limit); the signal is consumed.
    bool Wait(uint32_t timeoutMs = 0xFFFFFFFFu)
    {
        std::unique_lock<std::mutex> l(m_mutex);
        if (timeoutMs == 0xFFFFFFFFu)
            m_cond.wait(l, [this] { return m_signalled; });
        else if (!m_cond.wait_for(l, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; }))
            return false;
        m_signalled = false;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled = false;
};
