/*
 * Records what it is shown instead of drawing it: each picture's time stamp joins a list and,
 * while checksums are on, its CRC joins a second list, both under one lock.
 */
#include "NullVideoSink.h"

#include <zlib.h>

bool CNullVideoSink::OpenSink(int, const ChannelFacts&)
{
    if (m_openFails.load())
        return false;
    m_open = true;
    return true;
}

void CNullVideoSink::CloseSink()
{
    m_open = false;
    ++m_closes;
}

void CNullVideoSink::ShowPicture(const YuvPlanes& picture, uint64_t timestamp)
{
    // The setting is read once, so a switch made meanwhile cannot store a CRC that was never
    // computed.
    const bool checksums = m_checksums.load();
    const uint32_t crc = checksums ? PlanesCrc(picture) : 0;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_timestamps.push_back(timestamp);
        if (checksums)
            m_crcs.push_back(crc);
    }
    m_last = timestamp;
    // Counted after the lists are filled: whoever reads a count of n finds at least n time stamps.
    ++m_count;
}

std::vector<uint64_t> CNullVideoSink::Timestamps()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_timestamps;
}

std::vector<uint32_t> CNullVideoSink::Checksums()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_crcs;
}

uint32_t CNullVideoSink::PlanesCrc(const YuvPlanes& p)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    if (!p.y || !p.u || !p.v || p.width <= 0 || p.height <= 0)
        return uint32_t(crc);
    for (int row = 0; row < p.height; ++row)
        crc = crc32(crc, p.y + size_t(row) * size_t(p.strideY), uInt(p.width));
    for (const uint8_t* plane : {p.u, p.v})
        for (int row = 0; row < p.height / 2; ++row)
            crc = crc32(crc, plane + size_t(row) * size_t(p.strideUV), uInt(p.width / 2));
    return uint32_t(crc);
}
