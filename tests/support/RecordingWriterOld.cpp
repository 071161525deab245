// Versions 1.20, 3.00 and 4.00 to 4.02. (Being written.)
#include "RecordingWriter.h"

namespace fixture {
std::vector<uint8_t> BuildOld(const Recording&) { return {}; }
std::vector<uint8_t> BuildSideFile(const Recording&) { return {}; }
} // namespace fixture
