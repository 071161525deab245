// A directory enumerator with the file finder's pattern of use:
//     bool more = find.FindFile(folder + "/*.*");
//     while (more) { more = find.FindNextFile(); ... the current entry ... }
// FindFile fetches the first entry; FindNextFile makes the next one current and reports
// whether more follow.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class CFileFindEx {
public:
    // Patterns longer than this many characters fail with EINVAL.
    static constexpr size_t kMaxPattern = 259;

    CFileFindEx() = default;
    ~CFileFindEx() { Close(); }
    CFileFindEx(const CFileFindEx&) = delete;
    CFileFindEx& operator=(const CFileFindEx&) = delete;

    // Pattern: a folder, a separator, then a name pattern ('*' and '?'; "*.*" matches every
    // name). False when the folder cannot be listed or nothing matches; LastError says why.
    bool FindFile(const std::string& pattern);
    bool FindNextFile();
    void Close();

    bool IsDots() const;
    // Directories and links that lead to one.
    bool IsDirectory() const;
    std::string GetFileName() const;
    std::string GetFilePath() const;
    std::string GetFileTitle() const;
    // Size in bytes (following links); 0 when it cannot be read.
    uint64_t GetLength() const;
    // Seconds since 1970; false when the time cannot be read.
    bool GetCreationTime(int64_t* t) const;
    bool GetLastAccessTime(int64_t* t) const;
    bool GetLastWriteTime(int64_t* t) const;

    int LastError() const { return m_error; }

private:
    bool Advance();  // moves the iterator to the next matching entry into m_next

    std::filesystem::directory_iterator m_it;
    std::string m_folder;      // full path of the pattern's folder
    std::string m_namePattern;
    std::optional<std::filesystem::directory_entry> m_next;
    std::optional<std::filesystem::directory_entry> m_current;
    bool m_open = false;
    int m_error = 0;
};

// True when `name` matches the wildcard pattern (ASCII letters without case; "*.*" matches all).
bool WildcardMatch(const std::string& pattern, const std::string& name);
