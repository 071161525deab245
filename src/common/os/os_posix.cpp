// The POSIX half of the platform layer.
#include "PlatformFile.h"
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#endif

namespace os {

namespace {
int Fd(intptr_t h) { return int(h); }
} // namespace

// The new file is stored in m_handle once it has passed the checks, so a failed Open leaves the
// object closed. O_CLOEXEC keeps the descriptor, and the lock bound to it, from living on in a
// program started by exec.
bool File::Open(const std::string& path, Mode mode)
{
    // Whatever was open before is given up first, its lock included, even if the new path then
    // cannot be opened.
    Close();
    const int fd = ::open(path.c_str(), (mode == Mode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // The descriptor is examined rather than the path, so a rename in between cannot change which
    // file is judged. A folder opens without error for reading, and this test is what turns it
    // away.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

void File::Close()
{
    if (m_handle == kNone)
        return;
    // Closing the descriptor gives back its lock too; the explicit unlock keeps the order plain.
    ::flock(Fd(m_handle), LOCK_UN);
    ::close(Fd(m_handle));
    m_handle = kNone;
}

bool File::TryLock(LockKind kind)
{
    // A flock lock belongs to the open, not to the process, so two File objects on one file
    // conflict even within one program. LOCK_NB makes a conflict fail at once instead of waiting.
    return m_handle != kNone &&
           ::flock(Fd(m_handle), (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

int64_t File::ReadAt(void* dst, size_t n, uint64_t offset)
{
    ssize_t got;
    // pread takes its offset as an argument and leaves the descriptor's own position alone. A
    // short count is passed on as it is, so a caller that needs all n bytes must continue from
    // offset plus the result.
    do {
        got = ::pread(Fd(m_handle), dst, n, off_t(offset));
    } while (got < 0 && errno == EINTR);
    return int64_t(got);
}

int64_t File::WriteAt(const void* src, size_t n, uint64_t offset)
{
    ssize_t put;
    do {
        put = ::pwrite(Fd(m_handle), src, n, off_t(offset));
    } while (put < 0 && errno == EINTR);
    return int64_t(put);
}

bool File::Sync()
{
    return m_handle != kNone && ::fsync(Fd(m_handle)) == 0;
}

bool File::Truncate(uint64_t size)
{
    return m_handle != kNone && ::ftruncate(Fd(m_handle), off_t(size)) == 0;
}

bool File::Size(uint64_t* size) const
{
    struct stat st {};
    if (m_handle == kNone || ::fstat(Fd(m_handle), &st) != 0)
        return false;
    *size = uint64_t(st.st_size);
    return true;
}

std::FILE* OpenStream(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

bool SeekStream(std::FILE* f, uint64_t offset)
{
    return fseeko(f, off_t(offset), SEEK_SET) == 0;
}

void DropBufferedOutput(std::FILE* f)
{
    __fpurge(f);
}

bool StreamFileSize(std::FILE* f, uint64_t* size)
{
    struct stat st {};
    if (fstat(fileno(f), &st) != 0)
        return false;
    *size = uint64_t(st.st_size);
    return true;
}

bool TruncateStream(std::FILE* f, uint64_t size)
{
    return ftruncate(fileno(f), off_t(size)) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to)
{
    // rename swaps the name in one step, so others see the old file or the new one. It fails when
    // the two paths lie on different file systems.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

bool FactsOf(const std::string& path, FileFacts* facts)
{
    struct stat st {};
    // On failure the caller's facts stay untouched.
    if (::stat(path.c_str(), &st) != 0)
        return false;
    facts->isRegular = S_ISREG(st.st_mode);
    facts->isDirectory = S_ISDIR(st.st_mode);
    facts->size = uint64_t(st.st_size);
    facts->modifiedSeconds = int64_t(st.st_mtim.tv_sec);
    facts->modifiedNanoseconds = int64_t(st.st_mtim.tv_nsec);
    facts->accessedSeconds = int64_t(st.st_atime);
    facts->createdSeconds = int64_t(st.st_ctime);
    facts->identity = FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

std::filesystem::path PathFromUtf8(const std::string& path)
{
    return std::filesystem::path(path);
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    return path.string();
}

std::string LastErrorText()
{
    // errno is overwritten by later calls, so this has to be asked for directly after the failure.
    return std::strerror(errno);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool ErrorIsConsole()
{
    return ::isatty(2) == 1;
}

int ConsoleColumns()
{
    // A terminal that does not know its size reports 0 columns, which callers see the same way as
    // no console.
    winsize ws{};
    return ::ioctl(2, TIOCGWINSZ, &ws) == 0 ? int(ws.ws_col) : 0;
}

int ProcessId()
{
    return int(::getpid());
}

std::string ProgramPath()
{
    std::error_code ec;
    // The error_code overload does not throw, so a system without /proc gives the empty result.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

std::string EnvironmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string UserLocaleName()
{
    // The order is the C library's precedence. The first variable that is not empty decides: with
    // LC_ALL=C and LANG=ru_RU.UTF-8 the result is empty, not "ru_RU".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = EnvironmentText(name);
        if (value.empty())
            continue;
        // "ru_RU.UTF-8@euro": the codeset and modifier say nothing of the language.
        value = value.substr(0, value.find_first_of(".@"));
        return value == "C" || value == "POSIX" ? std::string() : value;
    }
    return {};
}

void EnableConsoleEscapes() {}

void LowerCurrentThreadPriority()
{
#ifdef __linux__
    // On Linux the nice value is per thread when addressed by thread id.
    const pid_t tid = pid_t(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, id_t(tid), 10);
#endif
}

void UseBinaryStandardStreams()
{
    // POSIX streams never translate line ends.
}

namespace {
// A signal handler may only write to a descriptor; a watcher thread reads it and calls on.
int g_stopPipe[2] = {-1, -1};
// Guards g_onStop and stays held while it runs. Once CallOnStopRequest has replaced the function,
// the old one is neither running nor called again; the function itself must not call
// CallOnStopRequest, or it would wait for its own lock.
std::mutex g_stopLock;
std::function<void()> g_onStop;

void OnStopSignal(int)
{
    // The signal may land between a failed call and the check of its errno in the interrupted
    // code, so the value is put back.
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &c, 1);
    errno = saved;
}

void WatchStopPipe()
{
    // Each byte read is one request, so two signals lead to two calls. An interrupted read is
    // repeated; end of file or another error ends the thread.
    for (;;) {
        char c;
        const ssize_t n = ::read(g_stopPipe[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        std::lock_guard<std::mutex> g(g_stopLock);
        if (g_onStop)
            g_onStop();
    }
}
} // namespace

bool CallOnStopRequest(std::function<void()> onStop)
{
    {
        std::lock_guard<std::mutex> g(g_stopLock);
        g_onStop = std::move(onStop);
    }
    // The pipe and its watcher are made once; later calls only exchange the function above.
    if (g_stopPipe[0] >= 0)
        return true;
    if (::pipe2(g_stopPipe, O_CLOEXEC) != 0)
        return false;
    try {
        // The watcher starts before the handlers are installed, so a signal never writes to a pipe
        // without a reader. It is detached because it spends its life blocked in read.
        std::thread(WatchStopPipe).detach();
    } catch (...) {
        // Nobody would read the pipe: the next call tries again from the start.
        ::close(g_stopPipe[0]);
        ::close(g_stopPipe[1]);
        g_stopPipe[0] = g_stopPipe[1] = -1;
        return false;
    }
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets blocking calls elsewhere resume after the signal where the system supports
    // it, instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &sa, nullptr) == 0 && sigaction(SIGINT, &sa, nullptr) == 0;
}

} // namespace os
