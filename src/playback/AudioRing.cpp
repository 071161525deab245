#include "AudioRing.h"

#include <algorithm>
#include <cstring>

AudioRing::AudioRing(uint32_t segmentBytes)
    : m_segment(segmentBytes ? segmentBytes : 640), m_data(4 * size_t(m_segment), 0), m_lowWater(m_segment)
{
}

void AudioRing::Restart()
{
    std::fill(m_data.begin(), m_data.end(), uint8_t(0));
    m_playPos = 0;
    m_writePos = 0;
    m_queued = 0;
}

void AudioRing::SetLowWater(uint32_t bytes)
{
    m_lowWater = std::clamp(bytes, m_segment, Size());
}

bool AudioRing::Write(const uint8_t* data, uint32_t m)
{
    const uint32_t size = Size();
    if (m > size)
        return false;
    if (m_queued < 0) {
        m_writePos = m_playPos;
        m_queued = 0;
    }
    const uint32_t first = std::min(m, size - m_writePos);
    std::memcpy(m_data.data() + m_writePos, data, first);
    if (m > first)
        std::memcpy(m_data.data(), data + first, m - first);
    m_writePos = (m_writePos + m) % size;
    // Writing more than the free room overwrites the oldest queued sound; the device then
    // plays from the write position onwards.
    m_queued = std::min<int64_t>(m_queued + m, size);
    if (m_queued == size)
        m_playPos = m_writePos;
    return true;
}

bool AudioRing::Consume(uint8_t* out, uint32_t len)
{
    const uint32_t size = Size();
    bool passedSegmentStart = false;
    uint32_t done = 0;
    while (done < len) {
        const uint32_t toEnd = size - m_playPos;
        const uint32_t chunk = std::min(len - done, toEnd);
        const int64_t audible = std::clamp<int64_t>(m_queued, 0, chunk);
        if (audible > 0)
            std::memcpy(out + done, m_data.data() + m_playPos, size_t(audible));
        if (uint32_t(audible) < chunk)
            std::memset(out + done + audible, 0, chunk - size_t(audible));
        std::memset(m_data.data() + m_playPos, 0, chunk);
        // A segment start inside [playPos, playPos + chunk) is passed, the one at playPos included.
        const uint32_t nextStart = (m_playPos + m_segment - 1) / m_segment * m_segment;
        if (nextStart < m_playPos + chunk)
            passedSegmentStart = true;
        m_playPos = (m_playPos + chunk) % size;
        m_queued -= chunk;
        done += chunk;
    }
    // The device may run far past the writer; keep the gap bounded so the arithmetic stays small.
    if (m_queued < -int64_t(size))
        m_queued = -int64_t(size);
    return passedSegmentStart && m_queued <= int64_t(m_lowWater);
}
