#include "FileAccess.h"

#include <algorithm>
#include <cstring>

namespace {
// Read-ahead grows from kSmallWindow to kWindow while reads continue where the last window
// ended, and falls back to kSmallWindow after a jump: a reader that skips the other channels'
// records then copies a few KB per record instead of 64 KB. Requests of kDirectRead bytes or
// more (payloads) go straight to the caller's memory.
constexpr uint32_t kWindow = 64 * 1024;
constexpr uint32_t kSmallWindow = 4 * 1024;
constexpr uint32_t kDirectRead = 4 * 1024;
}

FileAccess::~FileAccess()
{
    Close();
}

bool FileAccess::Open(const std::string& path, Access access, Lock lock)
{
    Close();
    bool writable = false;
    if (access != Access::Read) {
        writable = m_file.Open(path, os::File::Mode::ReadWrite);
        if (!writable && access == Access::ReadWrite)
            return false;
    }
    if (!writable && !m_file.Open(path, os::File::Mode::Read))
        return false;
    uint64_t size = 0;
    if (!m_file.Size(&size) ||
        !m_file.TryLock(lock == Lock::Exclusive ? os::File::LockKind::Exclusive : os::File::LockKind::Shared)) {
        m_file.Close();
        return false;
    }
    m_writable = writable;
    m_writeFailed = false;
    m_pos = 0;
    m_size = size;
    m_bufLen = 0;
    return true;
}

void FileAccess::Close()
{
    m_file.Close();
    m_writable = false;
    m_pos = 0;
    m_size = 0;
    m_bufLen = 0;
}

uint64_t FileAccess::Size() const
{
    return m_file.IsOpen() ? m_size : 0;
}

bool FileAccess::Fill(uint64_t at)
{
    if (m_buf.size() < kWindow)
        m_buf.resize(kWindow);
    bool sequential = m_bufLen && at == m_bufStart + m_bufLen;
    m_window = sequential ? std::min(m_window * 2, kWindow) : kSmallWindow;
    const int64_t got = m_file.ReadAt(m_buf.data(), m_window, at);
    m_bufStart = at;
    m_bufLen = got > 0 ? uint32_t(got) : 0;
    return m_bufLen > 0;
}

uint32_t FileAccess::Read(void* dst, uint32_t n)
{
    if (!m_file.IsOpen() || n == 0)
        return 0;
    auto* out = static_cast<uint8_t*>(dst);
    uint32_t done = 0;
    while (done < n) {
        uint64_t p = m_pos;
        if (m_bufLen && p >= m_bufStart && p < m_bufStart + m_bufLen) {
            uint32_t off = uint32_t(p - m_bufStart);
            uint32_t take = std::min(n - done, m_bufLen - off);
            std::memcpy(out + done, m_buf.data() + off, take);
            done += take;
            m_pos += take;
            continue;
        }
        uint32_t want = n - done;
        if (want >= kDirectRead) {
            // Large payloads go straight to the caller's memory.
            const int64_t got = m_file.ReadAt(out + done, want, p);
            if (got <= 0)
                break;
            done += uint32_t(got);
            m_pos += uint64_t(got);
            continue;
        }
        if (!Fill(p))
            break;
    }
    return done;
}

uint32_t FileAccess::Write(const void* src, uint32_t n)
{
    if (!m_file.IsOpen() || !m_writable || n == 0)
        return 0;
    m_bufLen = 0;
    const auto* in = static_cast<const uint8_t*>(src);
    uint32_t done = 0;
    while (done < n) {
        const int64_t put = m_file.WriteAt(in + done, n - done, m_pos);
        if (put <= 0)
            break;
        done += uint32_t(put);
        m_pos += uint64_t(put);
    }
    m_size = std::max(m_size, m_pos);
    if (done < n)
        m_writeFailed = true;
    return done;
}

bool FileAccess::Truncate(uint64_t size)
{
    if (!m_file.IsOpen() || !m_writable || !m_file.Truncate(size))
        return false;
    m_bufLen = 0;
    m_size = size;
    m_pos = std::min(m_pos, size);
    return true;
}

uint64_t FileAccess::Seek(int64_t distance, Origin origin)
{
    if (!m_file.IsOpen())
        return 0;
    int64_t base = origin == Origin::Begin ? 0 : origin == Origin::Current ? int64_t(m_pos) : int64_t(m_size);
    int64_t target = base + distance;
    if (target < 0)
        return 0;
    m_pos = uint64_t(target);
    return m_pos;
}

bool FileAccess::Flush()
{
    if (!m_file.IsOpen())
        return false;
    if (m_file.Sync())
        return true;
    // A file opened for reading may refuse fsync; only a writable file has lost data.
    if (m_writable)
        m_writeFailed = true;
    return false;
}
