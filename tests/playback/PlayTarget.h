// Finds the recording to play for a path: a folder's first recording (oldest day first), or
// the recording a file belongs to. The catalogue keeps the days and recordings.
#pragma once

#include "Catalogue.h"

#include <string>

struct PlayTarget {
    CDayVideo* day = nullptr;
    CDiskVideo* recording = nullptr;   // readers open; null when nothing playable was found
    std::string error;
};

PlayTarget FindPlayTarget(const std::string& path, Catalogue& catalogue);
