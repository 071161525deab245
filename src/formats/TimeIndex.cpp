/*
 * Keeps the key-frame entries of one reader in memory and moves them from and to a file. Each
 * method holds the lock for its whole run, file access included.
 */
#include "TimeIndex.h"

#include "FileAccess.h"

void TimeIndex::Append(const IndexEntry& e)
{
    CxLockGuard g(lock);
    m_entries.push_back(e);
}

void TimeIndex::Clear()
{
    CxLockGuard g(lock);
    m_entries.clear();
    // clear() alone would keep the capacity; this asks for the memory back.
    m_entries.shrink_to_fit();
}

uint32_t TimeIndex::OffsetAt(int k)
{
    CxLockGuard g(lock);
    if (k < 0 || size_t(k) >= m_entries.size())
        return 0;
    return m_entries[size_t(k)].offset;
}

bool TimeIndex::HasEntries()
{
    CxLockGuard g(lock);
    return !m_entries.empty();
}

int TimeIndex::Count()
{
    CxLockGuard g(lock);
    return int(m_entries.size());
}

std::vector<IndexEntry> TimeIndex::Entries()
{
    CxLockGuard g(lock);
    return m_entries;
}

// Adds to the entries already present, so call Clear first for a fresh load.
void TimeIndex::LoadFromFile(FileAccess& file, uint64_t start, uint32_t budget)
{
    CxLockGuard g(lock);
    if (!file.IsOpen())
        return;
    file.Seek(int64_t(start), FileAccess::Origin::Begin);
    // Only whole entries count: a budget of 20 bytes reads two.
    for (uint64_t used = 0; used + sizeof(IndexEntry) <= budget && !file.AtEnd(); used += sizeof(IndexEntry)) {
        IndexEntry e;
        if (file.Read(&e, sizeof e) != sizeof e)
            break;
        m_entries.push_back(e);
    }
}

void TimeIndex::WriteToFile(FileAccess& file)
{
    CxLockGuard g(lock);
    if (!m_entries.empty())
        file.Write(m_entries.data(), uint32_t(m_entries.size() * sizeof(IndexEntry)));
}
