// The one way a front end gets a catalogue: walk a folder, sort the days (oldest first) and each
// day's recordings (by start), and read the recordings' details when asked. The result owns its
// days, so no caller deletes them by hand.
#pragma once

#include "Catalogue.h"
#include "SearchParams.h"

#include <cstddef>
#include <functional>

class ISearchProgress;

struct CatalogueRequest {
    SearchParams search;
    // Every recording's details (duration, channels, alarm ranges) read before the return.
    bool details = false;
    // Told of each folder the walk enters; may be null.
    ISearchProgress* progress = nullptr;
    // With `details`: called before each recording's details are read (done so far, of total).
    std::function<void(size_t done, size_t total)> onDetails;
};

// Days found by a search, owned: they (and their recordings and readers) go with it.
class OwnedCatalogue {
public:
    OwnedCatalogue() = default;
    ~OwnedCatalogue() { Clear(); }
    OwnedCatalogue(OwnedCatalogue&& other) noexcept;
    OwnedCatalogue& operator=(OwnedCatalogue&& other) noexcept;
    OwnedCatalogue(const OwnedCatalogue&) = delete;
    OwnedCatalogue& operator=(const OwnedCatalogue&) = delete;

    const Catalogue& Days() const { return m_days; }
    operator const Catalogue&() const { return m_days; }
    Catalogue::const_iterator begin() const { return m_days.begin(); }
    Catalogue::const_iterator end() const { return m_days.end(); }
    bool empty() const { return m_days.empty(); }
    size_t size() const { return m_days.size(); }
    CDayVideo* operator[](size_t i) const { return m_days[i]; }
    CDayVideo* back() const { return m_days.back(); }   // the newest day; only when not empty
    CDayVideo* Find(PackedDate date) const { return FindDay(m_days, date); }

    // The days for a search that fills them on its own thread (the search dialog); Sort() after.
    Catalogue& Fill() { return m_days; }
    // Days by date, the newest last, and each day's recordings by start.
    void Sort();
    // Deletes every day.
    void Clear();

private:
    Catalogue m_days;
};

OwnedCatalogue LoadCatalogue(const CatalogueRequest& request);

// Reads the details of every recording of `day` (a day of a catalogue loaded without them).
void LoadDayDetails(CDayVideo& day);
