// The duration scan of the oldest recordings (1.20 and 3.00), whose headers often carry no
// usable length: the first video record among the first 100, then the last video records
// found walking backwards over the file's last 5 MiB.
#pragma once

#include "FileAccess.h"

#include <cstdint>

namespace durationscan {

// Which on-disk `type` bytes are video records.
using VideoTest = bool (*)(uint8_t type);

// Time stamp of the first video record among the first 100 record heads from `start`
// (20-byte heads, payloads skipped). False when none is found.
bool FirstVideoTime(FileAccess& file, uint64_t start, VideoTest isVideo, uint64_t* first);

// Walks back from the end of the file over at most its last 5 MiB, looking at every byte
// position for a video head. A candidate is taken when its time is after `first` and less
// than 4000 s after it; the duration is that difference in whole seconds.
// `passOver` candidates nearest the end are not tested, and a failed test makes the next
// candidate be passed over too (1.20); 3.00 tests every candidate (`passOver` 0, no skip).
// The tail is read once and searched in memory. False when no candidate passes.
bool LastVideoSpan(FileAccess& file, uint64_t fileSize, uint64_t first, VideoTest isVideo, int passOver,
                   bool skipAfterFailure, uint32_t* seconds);

} // namespace durationscan
