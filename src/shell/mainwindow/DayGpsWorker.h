// Reads a day's speed samples and route away from the user-interface thread: one read at a time,
// started when a day is chosen, stopped (and waited for) when another day is chosen or the window
// closes. The result is handed back by a posted message carrying the read's number; the window
// takes it with Take, and a result of an older read is never taken.
#pragma once

#include "DayGps.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

class CDayGpsWorker {
public:
    ~CDayGpsWorker();

    // Stops a running read, then starts reading `sources`; `receiver` gets message `msg` with
    // wParam = the read's number (also returned) when it is done.
    unsigned Start(std::vector<TrackSource> sources, int64_t midnight, QObject* receiver, unsigned msg);
    void Stop();
    // The result of read `number`, once (nothing for an older read or one not done).
    std::optional<DayGps> Take(unsigned number);
    bool Running() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    unsigned m_number = 0;
    std::mutex m_mutex;
    std::optional<DayGps> m_result;
    unsigned m_resultNumber = 0;
};
