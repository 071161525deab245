/*
 * Enumerates one folder through a standard directory iterator, holding the next match ahead of the
 * current one so that each step can report whether more follow. FindFile splits the pattern, opens
 * the iterator and fetches the first match into m_next; FindNextFile moves that to m_current and
 * fetches the one after. The query methods read m_current, so they give empty, zero or false until
 * FindNextFile has run. A failed FindFile leaves its reason in m_error.
 */
#include "CFileFindEx.h"

#include "PathRules.h"
#include "PlatformFile.h"
#include "TextRules.h"

#include <cerrno>

namespace fs = std::filesystem;

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// On a mismatch the last '*' takes one more character and matching restarts just after it. With
// "a*bc" and "abbc", 'c' fails against the second 'b', so the star takes the first 'b' and "bc"
// matches the rest.
bool Match(const char* p, const char* n)
{
    // Iterative wildcard match with one back-tracking point.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && Lower(*p) == Lower(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == 0;
}

// Goes through the platform layer because directory_entry offers no creation or access time.
bool StatOf(const fs::directory_entry& e, os::FileFacts* facts)
{
    return os::FactsOf(os::Utf8FromPath(e.path()), facts);
}
} // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name)
{
    // Match alone would make "*.*" demand a dot and miss a name such as "README".
    if (pattern == "*.*" || pattern == "*")
        return true;
    return Match(pattern.c_str(), name.c_str());
}

bool CFileFindEx::FindFile(const std::string& pattern)
{
    Close();
    m_error = 0;
    // The limit counts UTF-16 units, not UTF-8 bytes.
    if (ToUtf16(pattern).size() > kMaxPattern) {
        m_error = EINVAL;
        return false;
    }
    const os::PatternParts parts = os::SplitPattern(pattern);
    m_namePattern = parts.name;

    std::error_code ec;
    fs::path full = fs::absolute(os::PathFromUtf8(parts.folder), ec);
    if (ec) {
        m_error = ec.value();
        return false;
    }
    m_folder = os::Utf8FromPath(full.lexically_normal());
    // Normalising keeps a trailing separator, so "/data/" becomes "/data" here; the length test
    // lets a bare root keep its own.
    if (m_folder.size() > os::RootLength(m_folder) && os::IsPathSeparator(m_folder.back()))
        m_folder.pop_back();
    m_it = fs::directory_iterator(full, fs::directory_options::none, ec);
    if (ec) {
        m_error = ec.value();
        return false;
    }
    m_open = true;
    if (!Advance()) {
        Close();
        m_error = ENOENT;
        return false;
    }
    return true;
}

bool CFileFindEx::Advance()
{
    m_next.reset();
    std::error_code ec;
    while (m_it != fs::directory_iterator()) {
        // Copied before the increment, which may change what the iterator refers to.
        const fs::directory_entry e = *m_it;
        m_it.increment(ec);
        if (ec)
            m_it = fs::directory_iterator();   // a folder that fails half-way ends there
        if (WildcardMatch(m_namePattern, os::Utf8FromPath(e.path().filename()))) {
            m_next = e;
            return true;
        }
    }
    return false;
}

// False can still come with a new current entry: the last match. The caller handles that entry
// before it leaves the loop.
bool CFileFindEx::FindNextFile()
{
    if (!m_open || !m_next)
        return false;
    // A moved-from optional still counts as filled, so Advance resets m_next before looking
    // further.
    m_current = std::move(m_next);
    return Advance();
}

void CFileFindEx::Close()
{
    m_it = fs::directory_iterator();
    m_next.reset();
    m_current.reset();
    m_open = false;
}

bool CFileFindEx::IsDots() const
{
    if (!m_current)
        return false;
    const std::string n = os::Utf8FromPath(m_current->path().filename());
    return n == "." || n == "..";
}

bool CFileFindEx::IsDirectory() const
{
    if (!m_current)
        return false;
    std::error_code ec;
    return m_current->is_directory(ec);
}

std::string CFileFindEx::GetFileName() const
{
    return m_current ? os::Utf8FromPath(m_current->path().filename()) : std::string();
}

std::string CFileFindEx::GetFilePath() const
{
    if (!m_current)
        return {};
    return os::JoinPath(m_folder, GetFileName());
}

std::string CFileFindEx::GetFileTitle() const
{
    // Only the last dot cuts: "a.b.avi" gives "a.b".
    const std::string n = GetFileName();
    const size_t dot = n.find_last_of('.');
    return dot == std::string::npos ? n : n.substr(0, dot);
}

uint64_t CFileFindEx::GetLength() const
{
    if (!m_current)
        return 0;
    std::error_code ec;
    const uintmax_t n = m_current->file_size(ec);
    return ec ? 0 : uint64_t(n);
}

bool CFileFindEx::GetCreationTime(int64_t* t) const
{
    os::FileFacts facts;
    if (!m_current || !StatOf(*m_current, &facts))
        return false;
    *t = facts.createdSeconds;
    return true;
}

bool CFileFindEx::GetLastAccessTime(int64_t* t) const
{
    os::FileFacts facts;
    if (!m_current || !StatOf(*m_current, &facts))
        return false;
    *t = facts.accessedSeconds;
    return true;
}

bool CFileFindEx::GetLastWriteTime(int64_t* t) const
{
    os::FileFacts facts;
    if (!m_current || !StatOf(*m_current, &facts))
        return false;
    *t = facts.modifiedSeconds;
    return true;
}
