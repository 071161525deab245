// The disk search's name recogniser: the input is a file name. A recognised name's date and
// time texts must be what the filter and the packed values read.
#include "FuzzSupport.h"
#include "NameRecognition.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const auto found = RecogniseName(name);
    if (!found)
        return 0;
    if (found->dateText.size() != 8 || found->timeText.size() != 6)
        std::abort();
    (void)NameDate(*found);
    (void)NameTime(*found);
    SearchParams params;
    (void)PassesFilter(*found, params);
    params.allTime = false;
    params.filterDate = CxDateTime::Make(2026, 12, 14, 0, 0, 0);
    params.filterStart = CxDateTime::Make(2026, 12, 14, 8, 30, 0);
    params.filterEnd = CxDateTime::Make(2026, 12, 14, 23, 59, 0);
    (void)PassesFilter(*found, params);
    params.filterDate = CxDateTime{};
    (void)PassesFilter(*found, params);
    return 0;
}
