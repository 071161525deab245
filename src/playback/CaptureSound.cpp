/*
 * Plays the sound ring out against a clock thread and keeps a copy of what was taken. Write fills
 * the ring, ClockMain drains one chunk a tick while playing, and both set notifyEvent when the
 * ring asks for more. StartPlaying and Write do nothing until OpenOutput has succeeded.
 */
#include "CaptureSound.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
// The clock takes what a device with 256-sample buffers would: 512 bytes every 32 ms.
constexpr uint32_t kChunkBytes = 512;
constexpr auto kChunkTime = std::chrono::milliseconds(32);
} // namespace

CCaptureSound::CCaptureSound(bool openFails) : m_openFails(openFails) {}

CCaptureSound::~CCaptureSound()
{
    CloseOutput();
}

bool CCaptureSound::OpenOutput(uint32_t segmentBytes)
{
    // Ends an earlier clock first: assigning to a thread that is still joinable would terminate
    // the program.
    CloseOutput();
    if (m_openFails)
        return false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_ring = AudioRing(segmentBytes ? segmentBytes : 640);
        m_ring.SetLowWater(std::max(m_ring.SegmentBytes(), kChunkBytes));
    }
    notifyEvent.Reset();
    // Cleared before the thread starts, or its loop would end at once.
    m_clockStop = false;
    m_clock = std::thread(&CCaptureSound::ClockMain, this);
    m_open = true;
    return true;
}

void CCaptureSound::CloseOutput()
{
    m_playing = false;
    m_clockStop = true;
    // May wait for the rest of a tick, as the clock looks at the flag only between sleeps.
    if (m_clock.joinable())
        m_clock.join();
    m_open = false;
}

void CCaptureSound::StartPlaying()
{
    if (m_playing.load() || !m_open.load())
        return;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_ring.Restart();
    }
    // Set after the restart, so the clock cannot drain the ring before it.
    m_playing = true;
}

void CCaptureSound::StopPlaying()
{
    m_playing = false;
}

void CCaptureSound::Write(const uint8_t* samples, uint32_t m)
{
    if (!m_open.load() || m == 0)
        return;
    bool more;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_ring.Write(samples, m);
        more = m_ring.WantsMore();
    }
    if (more)
        notifyEvent.Set();
}

uint32_t CCaptureSound::QueuedBytes()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_ring.Queued();
}

std::vector<int16_t> CCaptureSound::Played()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_played;
}

void CCaptureSound::ClockMain()
{
    uint8_t chunk[kChunkBytes];
    auto next = std::chrono::steady_clock::now();
    while (!m_clockStop.load()) {
        // Deadlines are absolute, so lateness does not add up: a late tick is followed by shorter
        // waits.
        next += kChunkTime;
        std::this_thread::sleep_until(next);
        if (!m_playing.load())
            continue;
        bool notify;
        {
            std::lock_guard<std::mutex> g(m_lock);
            notify = m_ring.Consume(chunk, kChunkBytes);
            const size_t at = m_played.size();
            m_played.resize(at + kChunkBytes / 2);
            std::memcpy(m_played.data() + at, chunk, kChunkBytes);
        }
        m_playedBytes += kChunkBytes;
        if (notify)
            notifyEvent.Set();
    }
}
