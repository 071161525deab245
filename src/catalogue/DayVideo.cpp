/*
 * Owns one day's recordings and remembers a current one as the first candidate for seeking.
 * currentIndex has to match the place of currentEntry in the list, so a seek sets both, sorting
 * looks the index up again and clearing resets both.
 */
#include "DayVideo.h"

#include "DiskVideo.h"

#include <algorithm>
#include <cstdio>

CDayVideo::CDayVideo(PackedDate d) : date(d) {}

CDayVideo::~CDayVideo()
{
    Clear();
}

void CDayVideo::AddEntry(CDiskVideo* entry)
{
    entries.push_back(entry);
}

void CDayVideo::Clear()
{
    for (CDiskVideo* e : entries) {
        e->CloseReaders();
        delete e;
    }
    entries.clear();
    currentEntry = nullptr;
    currentIndex = 0;
}

void CDayVideo::OpenReaders()
{
    currentIndex = 0;
    for (CDiskVideo* e : entries)
        e->OpenReaders();
    if (!entries.empty())
        currentEntry = entries.front();
}

void CDayVideo::CloseReaders()
{
    for (CDiskVideo* e : entries)
        e->CloseReaders();
}

CDiskVideo* CDayVideo::SeekToTimeOfDay(int seconds)
{
    // For example, 3725 seconds become 1:02:05.
    const PackedTime time = MakePackedTime(seconds / 3600, seconds / 60 % 60, seconds % 60);
    // Both ends of a recording count as covered, so when one ends in the second another starts,
    // the current one is kept.
    if (currentEntry && currentEntry->Covers(date, time)) {
        currentEntry->SeekReadersTo(date, time);
        return currentEntry;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->Covers(date, time)) {
            entries[i]->SeekReadersTo(date, time);
            currentEntry = entries[i];
            currentIndex = int(i);
            return currentEntry;
        }
    }
    // Without a match, the current recording and the readers' positions stay as they were.
    return nullptr;
}

int CDayVideo::MaxChannelCount() const
{
    int most = 0;
    for (const CDiskVideo* e : entries)
        most = std::max(most, e->PositionCount());
    return most;
}

std::string CDayVideo::DateText() const
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", PackedYear(date), PackedMonth(date), PackedDay(date));
    return buf;
}

void CDayVideo::SortEntries()
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CDiskVideo* a, const CDiskVideo* b) { return a->startTime < b->startTime; });
    // Sorting moves the pointers, not the recordings, so currentEntry stays valid and only its
    // index needs finding.
    if (currentEntry) {
        auto it = std::find(entries.begin(), entries.end(), currentEntry);
        currentIndex = int(it - entries.begin());
    }
}
