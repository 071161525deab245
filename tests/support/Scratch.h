// Scratch folders for tests: a fresh named folder left for a look after the run, and a private
// folder removed with everything in it when the test is done; files read back whole.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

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

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    // The same path inside, as a string.
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// The whole file as text (empty when it cannot be read).
std::string ReadText(const std::filesystem::path& path);

} // namespace testsupport
