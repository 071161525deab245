/*
 * Runs one numbered read on its own thread and keeps its result under a mutex until the posted
 * number is used to fetch it.
 */
#include "DayGpsWorker.h"

#include "PostMessage.h"

CDayGpsWorker::~CDayGpsWorker()
{
    Stop();
}

unsigned CDayGpsWorker::Start(std::vector<TrackSource> sources, int64_t midnight, QObject* receiver, unsigned msg)
{
    Stop();
    const unsigned number = ++m_number;
    m_stop = false;
    m_thread = std::thread([this, sources = std::move(sources), midnight, receiver, msg, number] {
        DayGps gps = ReadDayGps(sources, midnight, &m_stop);
        if (m_stop)
            return;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_result = std::move(gps);
            m_resultNumber = number;
        }
        PostMessageTo(receiver, msg, number, 0);
    });
    return number;
}

void CDayGpsWorker::Stop()
{
    m_stop = true;
    // Joining before the reset matters: a read just finishing could otherwise store its result
    // after the clearing.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> g(m_mutex);
    m_result.reset();
}

std::optional<DayGps> CDayGpsWorker::Take(unsigned number)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // If read 2 has started, a late message for read 1 gets nothing.
    if (!m_result || m_resultNumber != number || number != m_number)
        return std::nullopt;
    std::optional<DayGps> out = std::move(m_result);
    m_result.reset();
    return out;
}
