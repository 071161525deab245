// Thin file access for the readers: open an existing file in a reader's mode, read, write,
// move with 64-bit positions. Small reads are served from an internal buffer so that the
// head-by-head and byte-by-byte walks of the readers cost no system call each.
#pragma once

#include "PlatformFile.h"

#include <cstdint>
#include <string>
#include <vector>

class FileAccess {
public:
    enum class Access { Read, ReadWrite, ReadWriteElseRead };
    enum class Lock { Shared, Exclusive };
    enum class Origin { Begin, Current, End };

    FileAccess() = default;
    ~FileAccess();
    FileAccess(const FileAccess&) = delete;
    FileAccess& operator=(const FileAccess&) = delete;

    // Opens an existing file (never creates one). Shared: an advisory shared lock that other
    // readers may share; Exclusive: fails while anyone else holds a lock on the file.
    // ReadWriteElseRead opens for reading alone when writing is refused.
    bool Open(const std::string& path, Access access, Lock lock);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    bool IsWritable() const { return m_writable; }

    // Bytes actually read (0 at the end or on error).
    uint32_t Read(void* dst, uint32_t n);
    // Bytes actually written.
    uint32_t Write(const void* src, uint32_t n);
    // True once a write (or a flush) since Open has failed or come up short: the file on disk
    // may not hold what was written.
    bool WriteFailed() const { return m_writeFailed; }
    // Cuts the file to `size` bytes (writable files only).
    bool Truncate(uint64_t size);
    // New position, or 0 on error (a move before the start fails and keeps the position).
    uint64_t Seek(int64_t distance, Origin origin);
    uint64_t Position() const { return m_pos; }
    uint64_t Size() const;
    bool AtEnd() const { return m_pos >= Size(); }
    bool Flush();

private:
    bool Fill(uint64_t at);

    os::File m_file;
    bool m_writable = false;
    bool m_writeFailed = false;
    uint64_t m_pos = 0;
    mutable uint64_t m_size = 0;      // kept current by writes; files are not grown by others
    std::vector<uint8_t> m_buf;       // read-ahead window
    uint64_t m_bufStart = 0;
    uint32_t m_bufLen = 0;
    uint32_t m_window = 0;            // size of the last read-ahead
};
