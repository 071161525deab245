// Scratch folders for tests: a fresh named folder left for a look after the run, and a private
// folder removed with everything in it when the test is done; files read back whole.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

#ifdef _WIN32
// The tests hold paths as UTF-8 strings; a Windows path is wide and does not turn into one by
// itself. A scratch path does, so `std::string p = dir / "a.264"` reads the same on both systems.
class ScratchPath : public std::filesystem::path {
public:
    using std::filesystem::path::path;
    ScratchPath(std::filesystem::path p) : std::filesystem::path(std::move(p)) {}
    operator std::string() const
    {
        const std::u8string u = u8string();
        return std::string(u.begin(), u.end());
    }
};
#else
using ScratchPath = std::filesystem::path;
#endif

// <temp>/vidorra-<pid>/<name>, emptied and made anew on each call; it stays after the test
// so its files can be looked at (RemoveFreshDirs takes all of this program's away).
std::string FreshDir(const std::string& name);
void RemoveFreshDirs();

// /dev/shm when the system has it writable (for tests that write and flush many files), else
// the temporary folder.
std::filesystem::path MemoryBackedRoot();

// A folder of its own (<root>/vidorra-<tag>-XXXXXX), removed with its contents, even folders
// a test made unreadable, when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "test", const std::filesystem::path& root = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const ScratchPath& Path() const { return m_path; }
    ScratchPath operator/(const std::string& name) const { return m_path / name; }
    // The same path inside, as a (UTF-8) string.
    std::string File(const std::string& name) const { return ScratchPath(m_path / name); }

private:
    ScratchPath m_path;
};

// The whole file as text (empty when it cannot be read).
std::string ReadText(const std::filesystem::path& path);

} // namespace testsupport
