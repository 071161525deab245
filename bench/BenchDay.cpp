/*
 * Turns a day given as text into a packed date and runs the benchmarks' folder search.
 */
#include "BenchSupport.h"

#include <cstdio>

PackedDate ParseBenchDay(const char* text)
{
    int y = 0, m = 0, d = 0;
    char end = 0;
    // The %c catches trailing text: 2026-12-14x converts four fields, not three, and gives 0.
    if (!text || std::sscanf(text, "%d-%d-%d%c", &y, &m, &d, &end) != 3 || m < 1 || m > 12 || d < 1 || d > 31)
        return 0;
    return MakePackedDate(y, m, d);
}

OwnedCatalogue SearchBenchFolder(const std::string& folder, bool details)
{
    CatalogueRequest request;
    request.search.folder = folder;
    request.search.allTime = true;
    request.details = details;
    return LoadCatalogue(request);
}
