// The Win32 half of the platform layer: UTF-8 paths become UTF-16 for the wide-character calls.
#include "PlatformFile.h"
#include "Process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
// windows.h maps ReplaceFile to ReplaceFileA/W: the layer's own function keeps its name.
#undef ReplaceFile

#include <cerrno>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace os {

namespace {
HANDLE Handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The first conversion call measures and the second fills. The length is passed explicitly, so no
// terminator is counted in n. Malformed UTF-8 is replaced rather than refused, and an empty text
// returns early because the call treats a length of 0 as an error.
std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

// The reverse of Wide, by the same measure-then-fill pair. The length counts UTF-16 units, not
// characters or bytes.
std::string Narrow(const wchar_t* text, size_t length)
{
    if (length == 0)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), out.data(), n, nullptr, nullptr);
    return out;
}

// FILETIME counts 100 ns steps since 1601.
constexpr int64_t kEpochDifference = 116444736000000000LL;

// Moves the zero point to 1970 but keeps the 100 ns unit. Earlier times come out negative, which
// is why callers divide with FloorDiv.
int64_t Ticks(const FILETIME& t)
{
    return int64_t((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) - kEpochDifference;
}

// Rounds down where C++ division rounds toward zero. For 5 ticks before 1970, -5 / 10000000 is 0
// with a remainder, so the result is -1; FactsOf then gets (-5 + 10000000) * 100 = 999999500 ns
// within that second, never a negative part.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// flock's meaning by a byte-range lock: Windows locks are mandatory, so the locked byte lies far
// beyond any recording's end where no read or write of ours ever goes.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFEu;
// Together the halves give offset 0x7FFFFFFFFFFFFFFE, close to the top of the signed 64-bit range.
// TryLock and Close must name the same single byte, since an unlock has to match the locked range
// exactly.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFFu;
} // namespace

bool File::Open(const std::string& path, Mode mode)
{
    Close();
    const DWORD access = GENERIC_READ | (mode == Mode::ReadWrite ? GENERIC_WRITE : 0);
    // Others may open, write and rename the file as on POSIX; the lock is what keeps a repair alone.
    HANDLE h = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    // The disk check refuses pipes, consoles and other devices that CreateFileW opens by name,
    // matching the regular-file rule of the POSIX half.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return false;
    }
    m_handle = reinterpret_cast<intptr_t>(h);
    return true;
}

void File::Close()
{
    if (m_handle == kNone)
        return;
    OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    // Without a lock this call merely fails; its result is ignored so that the handle is closed
    // either way.
    UnlockFileEx(Handle(m_handle), 0, 1, 0, &at);
    CloseHandle(Handle(m_handle));
    m_handle = kNone;
}

bool File::TryLock(LockKind kind)
{
    if (m_handle == kNone)
        return false;
    OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    // Without LOCKFILE_FAIL_IMMEDIATELY the call would wait for the other holder.
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(Handle(m_handle), flags, 0, 1, 0, &at) != 0;
}

int64_t File::ReadAt(void* dst, size_t n, uint64_t offset)
{
    // On a handle opened for synchronous use, OVERLAPPED only carries the offset, in two halves:
    // 0x123456789 becomes OffsetHigh 1 and Offset 0x23456789.
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    // The call counts in 32 bits. A request of 0x100000000 bytes would be cut to 0 and look like
    // the end of the file, so one call moves at most 1 GiB and the caller continues from the short
    // count.
    const DWORD want = n > 0x40000000u ? 0x40000000u : DWORD(n);
    // With an explicit offset, a read starting at or past the end fails with ERROR_HANDLE_EOF; it
    // is turned into the 0 that pread returns there.
    if (!ReadFile(Handle(m_handle), dst, want, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return int64_t(got);
}

int64_t File::WriteAt(const void* src, size_t n, uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD put = 0;
    // Capped like ReadAt, so a large write also comes back short and has to be continued.
    const DWORD want = n > 0x40000000u ? 0x40000000u : DWORD(n);
    if (!WriteFile(Handle(m_handle), src, want, &put, &at))
        return -1;
    return int64_t(put);
}

bool File::Sync()
{
    return m_handle != kNone && FlushFileBuffers(Handle(m_handle)) != 0;
}

bool File::Truncate(uint64_t size)
{
    if (m_handle == kNone)
        return false;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = LONGLONG(size);
    // Sets the end directly, without moving a file pointer first. The handle needs write access,
    // so the file must have been opened with Mode::ReadWrite.
    return SetFileInformationByHandle(Handle(m_handle), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool File::Size(uint64_t* size) const
{
    LARGE_INTEGER n{};
    if (m_handle == kNone || !GetFileSizeEx(Handle(m_handle), &n))
        return false;
    *size = uint64_t(n.QuadPart);
    return true;
}

std::FILE* OpenStream(const std::string& path, const char* mode)
{
    return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

bool SeekStream(std::FILE* f, uint64_t offset)
{
    return _fseeki64(f, int64_t(offset), SEEK_SET) == 0;
}

void DropBufferedOutput(std::FILE* f)
{
    // The C runtime cannot drop a buffer; what it pushes out lies past the cut the caller makes.
    std::fflush(f);
    // The flush can fail just as the earlier write did; the error mark is cleared so that later
    // checks of the stream do not see the old failure.
    std::clearerr(f);
}

bool StreamFileSize(std::FILE* f, uint64_t* size)
{
    const int64_t n = _filelengthi64(_fileno(f));
    if (n < 0)
        return false;
    *size = uint64_t(n);
    return true;
}

bool TruncateStream(std::FILE* f, uint64_t size)
{
    return _chsize_s(_fileno(f), int64_t(size)) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to)
{
    // Without the flag an existing target would make the move fail. Copying is not allowed for, so
    // a move to another volume fails.
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& path)
{
    return DeleteFileW(Wide(path).c_str()) != 0;
}

bool FactsOf(const std::string& path, FileFacts* facts)
{
    // No access asked: only the file's facts are read. FILE_FLAG_BACKUP_SEMANTICS opens folders.
    HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok)
        return false;
    facts->isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts->isRegular = !facts->isDirectory && !(info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
    facts->size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const int64_t modified = Ticks(info.ftLastWriteTime);
    facts->modifiedSeconds = FloorDiv(modified, 10000000);
    // The ticks left over after the whole seconds, times 100: 15000000 ticks give 1 second and
    // 500000000 ns. As the seconds were rounded down, the result lies between 0 and 999999900.
    facts->modifiedNanoseconds = (modified - facts->modifiedSeconds * 10000000) * 100;
    facts->accessedSeconds = FloorDiv(Ticks(info.ftLastAccessTime), 10000000);
    facts->createdSeconds = FloorDiv(Ticks(info.ftCreationTime), 10000000);
    facts->identity = FileIdentity{info.dwVolumeSerialNumber,
                                   (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

std::filesystem::path PathFromUtf8(const std::string& path)
{
    return std::filesystem::path(Wide(path));
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    const std::wstring& w = path.native();
    return Narrow(w.data(), w.size());
}

std::string LastErrorText()
{
    // Read before anything else can replace it. Zero means that Win32 has no error to tell, and
    // the C runtime's errno is used instead.
    const DWORD code = GetLastError();
    if (code == 0)
        return std::strerror(errno);
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the buffer argument, hence the cast and the LocalFree below. No arguments are
    // supplied, so placeholders in a message must be left alone.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = text ? Narrow(text, n) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    // System messages end in a full stop and a line break; "Access is denied.\r\n" becomes "Access
    // is denied", ready to stand inside a longer line.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    int n = 0;
    // argv serves only when the split fails. The array and its strings are one block, released by
    // a single LocalFree.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back(Narrow(wide[i], std::wcslen(wide[i])));
    LocalFree(wide);
    return out;
}

bool ErrorIsConsole()
{
    return _isatty(2) != 0;
}

int ConsoleColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Fails when standard error is redirected to a file or pipe.
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return 0;
    // srWindow is the visible part, not the whole buffer, and both edges are inclusive: Left 0 and
    // Right 119 make 120 columns.
    return int(info.srWindow.Right - info.srWindow.Left + 1);
}

int ProcessId()
{
    return int(GetCurrentProcessId());
}

std::string ProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is cut and the buffer size returned, so only n below the size
        // proves the path whole. Otherwise the buffer doubles and the call is repeated.
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return {};
        if (n < path.size())
            return Narrow(path.data(), n);
        path.resize(path.size() * 2);
    }
}

std::string EnvironmentText(const char* name)
{
    const wchar_t* value = _wgetenv(Wide(name).c_str());
    return value ? Narrow(value, std::wcslen(value)) : std::string();
}

std::string UserLocaleName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int n = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    // The count includes the terminator: "zh-Hant-TW" returns 11 and 10 units are kept. Failure
    // (0) and an empty name (1) both give an empty string.
    return n > 1 ? Narrow(name, size_t(n - 1)) : std::string();
}

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

void EnableConsoleEscapes()
{
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a redirected stream, which is then left alone. The flag is added to
    // the current mode so that the other settings survive.
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode))
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void LowerCurrentThreadPriority()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

void UseBinaryStandardStreams()
{
    // Line ends are translated when the buffer is written out, so earlier text is flushed under
    // the old mode before the switch.
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

namespace {
// Held while g_onStop runs, so the function must not call CallOnStopRequest itself.
std::mutex g_stopLock;
std::function<void()> g_onStop;

// The system calls this on a thread of its own.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    std::lock_guard<std::mutex> g(g_stopLock);
    // FALSE passes the event on to the next handler, so without a function Ctrl+C ends the program
    // in the usual way.
    if (!g_onStop)
        return FALSE;
    g_onStop();
    return TRUE;
}
} // namespace

bool CallOnStopRequest(std::function<void()> onStop)
{
    // The static registers the handler on the first call only and keeps the outcome for later
    // ones; a second registration would run the handler twice for one event. An event arriving
    // before the function is stored finds none and is passed on.
    static const bool watching = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
    std::lock_guard<std::mutex> g(g_stopLock);
    g_onStop = std::move(onStop);
    return watching;
}

} // namespace os
