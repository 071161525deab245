// The key-frame index of one reader: entry k is the key frame of second k.
#pragma once

#include "CxMutex.h"
#include "FrameRecords.h"

#include <cstdint>
#include <vector>

class FileAccess;

class TimeIndex {
public:
    void Append(const IndexEntry& e);
    void Clear();
    // Offset of entry k; 0 when k is out of range.
    uint32_t OffsetAt(int k);
    bool HasEntries();
    int Count();
    // A copy of the entries (for diagnostics and tests).
    std::vector<IndexEntry> Entries();
    // From `start`, appends 8-byte entries until the end of the file, a short read, or
    // `budget` bytes of entries have been read.
    void LoadFromFile(FileAccess& file, uint64_t start, uint32_t budget);
    // Writes every entry at the file's current position.
    void WriteToFile(FileAccess& file);

    CxMutex lock;
    int position = 0;  // entry last used by SeekToSecond / StepFrame

private:
    std::vector<IndexEntry> m_entries;
};
