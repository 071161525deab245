/*
 * Searches on the calling thread into a catalogue that owns its days, sorts it and reads details
 * on request. Moving hands the day pointers over and leaves the source empty, so no day is deleted
 * twice.
 */
#include "CatalogueLoad.h"

#include "DiskSearch.h"

#include <utility>

OwnedCatalogue::OwnedCatalogue(OwnedCatalogue&& other) noexcept : m_days(std::exchange(other.m_days, {})) {}

OwnedCatalogue& OwnedCatalogue::operator=(OwnedCatalogue&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_days = std::exchange(other.m_days, {});
    }
    return *this;
}

void OwnedCatalogue::Sort()
{
    SortDays(m_days);
    for (CDayVideo* day : m_days)
        day->SortEntries();
}

void OwnedCatalogue::Clear()
{
    DeleteCatalogue(m_days);
}

OwnedCatalogue LoadCatalogue(const CatalogueRequest& request)
{
    OwnedCatalogue result;
    {
        // The search fills result's own vector by reference and is gone before the sort rearranges
        // it.
        CDiskSearch search(request.search, result.Fill(), request.progress);
        search.Search(request.search.folder);
    }
    result.Sort();
    if (request.details) {
        // Counted beforehand so the callback gets a fixed total; three recordings report 0, 1 and
        // 2 of 3.
        size_t total = 0, done = 0;
        for (const CDayVideo* day : result)
            total += day->entries.size();
        for (CDayVideo* day : result) {
            for (CDiskVideo* recording : day->entries) {
                if (request.onDetails)
                    request.onDetails(done++, total);
                recording->LoadDetails();
            }
        }
    }
    return result;
}

void LoadDayDetails(CDayVideo& day)
{
    for (CDiskVideo* recording : day.entries)
        recording->LoadDetails();
}
