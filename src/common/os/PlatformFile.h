// The files of the operating system behind one small interface: every path is UTF-8 (Windows
// gets it as UTF-16 through the wide-character calls). os_posix.cpp and os_win32.cpp are the
// two halves; nothing else in src/ includes a system header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace os {

// A file opened by handle, read and written at explicit offsets.
class File {
public:
    enum class Mode { Read, ReadWrite };
    // Shared: readers never block each other. Exclusive: the holder has the file alone.
    enum class LockKind { Shared, Exclusive };

    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing regular file (never creates one); false for anything else.
    bool Open(const std::string& path, Mode mode);
    void Close();
    bool IsOpen() const { return m_handle != kNone; }

    // Takes the lock without waiting; false while another open of the file holds a conflicting
    // one. Close gives it back.
    bool TryLock(LockKind kind);

    // Bytes moved (0 at the end), or -1 on error. An interrupted call is repeated.
    int64_t ReadAt(void* dst, size_t n, uint64_t offset);
    int64_t WriteAt(const void* src, size_t n, uint64_t offset);
    // Makes what was written reach the disk.
    bool Sync();
    bool Truncate(uint64_t size);
    bool Size(uint64_t* size) const;

private:
    static constexpr intptr_t kNone = -1;
    intptr_t m_handle = kNone;   // a descriptor, or a HANDLE
};

// std::fopen by UTF-8 path.
std::FILE* OpenStream(const std::string& path, const char* mode);
// Position of a stream beyond 2 GB.
bool SeekStream(std::FILE* f, uint64_t offset);
// After a failed write: what the stream still buffers is dropped where the C library allows it
// and otherwise pushed out; the caller cuts the file to what it wants kept afterwards.
void DropBufferedOutput(std::FILE* f);
// Length of the file under a stream (what has reached it), and cutting it.
bool StreamFileSize(std::FILE* f, uint64_t* size);
bool TruncateStream(std::FILE* f, uint64_t size);

// Renames `from` to `to`, replacing a file already there.
bool ReplaceFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);

// Tells one file or folder from every other on the machine: (st_dev, st_ino) on POSIX, volume
// serial number and file index on Windows.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
    bool operator<(const FileIdentity& o) const { return volume != o.volume ? volume < o.volume : index < o.index; }
};

struct FileFacts {
    bool isRegular = false;
    bool isDirectory = false;
    uint64_t size = 0;
    // Seconds since 1970 and the nanoseconds within that second.
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t accessedSeconds = 0;
    // Windows: the creation time. POSIX keeps no birth time portably; the status change is nearest.
    int64_t createdSeconds = 0;
    FileIdentity identity;
};

// Facts about what `path` names, following links; false when it cannot be read.
bool FactsOf(const std::string& path, FileFacts* facts);

// std::filesystem paths to and from UTF-8 text (std::string paths are ANSI on Windows).
std::filesystem::path PathFromUtf8(const std::string& path);
std::string Utf8FromPath(const std::filesystem::path& path);

// Why the last call of this layer (or of the C library) failed, in UTF-8.
std::string LastErrorText();

} // namespace os
