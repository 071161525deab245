// The recordings of one calendar day.
#pragma once

#include "PackedDateTime.h"

#include <string>
#include <vector>

class CDiskVideo;

class CDayVideo {
public:
    explicit CDayVideo(PackedDate date);
    virtual ~CDayVideo();
    CDayVideo(const CDayVideo&) = delete;
    CDayVideo& operator=(const CDayVideo&) = delete;

    // Appends; the day owns the recording from now on.
    void AddEntry(CDiskVideo* entry);
    // Closes and deletes every recording.
    void Clear();

    // Opens every recording's readers and makes the first recording current.
    void OpenReaders();
    void CloseReaders();

    // The recording that covers the time of day (the current one first, then in list order),
    // seeked there; null when none does.
    CDiskVideo* SeekToTimeOfDay(int seconds);

    // The most channel positions of a recording of the day (the export's rows).
    int MaxChannelCount() const;
    std::string DateText() const;

    // Sorts entries by startTime, keeping the order of equal starts.
    void SortEntries();

    PackedDate date;
    std::vector<CDiskVideo*> entries;
    CDiskVideo* currentEntry = nullptr;
    int currentIndex = 0;
};
