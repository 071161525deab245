// Writes recording files of every version from a description: header, channel table or
// description, index (built from the key frames unless given), alarm table, records, and the
// damage a test asks for. Payloads are the caller's (real coded media from MediaSynth, or any bytes).
#pragma once

#include "FrameRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

struct Record {
    uint8_t kind = kKindVideo;      // 1 video, 2 audio, 4 GPS, anything else passes through
    uint8_t channel = 1;            // channel nibble (versions that store the kind alone ignore it)
    uint8_t key = 0;                // 1 = key frame
    uint64_t time = 0;              // ms
    std::vector<uint8_t> payload;
    std::optional<uint32_t> lengthField;  // a length field that differs from the payload (damage)
    std::vector<uint8_t> strayBefore;     // bytes written just before this record's head
    bool badMagic = false;                // write the head with a wrong magic word
};

struct Channel {
    uint8_t number = 1;        // channel number byte (versions 5.01 and later)
    uint8_t frameRate = 25;
    uint8_t present = 1;
    uint16_t width = 352;
    uint16_t height = 288;
    uint8_t audio = 1;         // audio present (versions 4, 7, 8; 1.20 and 3.00 headers)
    // The index table as written; when absent it is built from this channel's key-frame records
    // (time = the record's time stamp, offset = its head's position), at most one table's worth.
    std::optional<std::vector<IndexEntry>> index;
};

struct Recording {
    uint32_t version = 0x600;             // header version word: 0x101 0x102 0x300 0x400 0x401 0x402 0x500 ... 0x800
    std::string vehicle = "TEST-01";      // up to 20 bytes
    std::optional<uint32_t> headerDuration;  // default: span of the first channel's key frames in seconds
    uint32_t headerValue32 = 0;
    uint8_t audioFormat = 4;
    uint16_t deviceType = 0;              // 5.01 to 6.00
    uint8_t extraSize = 0;                // 7.00 / 8.00 extra block size
    uint8_t videoCodec = 0;               // 8.00: 0 H.264, 1 H.265
    std::vector<Channel> channels{Channel{}};  // versions 5/6: the channel table; others: channels[0]
    std::vector<AlarmEntry> alarms;       // 5.02, 5.03, 6.00 (the rest of the 3600 entries are zero)
    std::vector<Record> records;
    bool endMarker = false;               // versions 5/6: end-of-records marker after the records
    std::optional<uint32_t> indexCount;   // 4.x: the header's entry count C (default: entries written)
    // 1.20 / 3.00
    bool trailer = false;                 // append index + 20-byte trailer
    std::optional<uint32_t> trailerDuration;
    bool headerIndex = false;             // 1.20: index appended, named in the header
    bool sideFile = false;                // 3.00: write PATH.idx with the index
    std::vector<uint8_t> tail;            // bytes appended at the very end (after trailer)
    std::optional<uint64_t> truncateTo;   // cut the finished file to this many bytes
};

// A recording of the version with channels 1..n (default entries) and no records yet.
Recording WithChannels(uint32_t version, int channels);

// The file's bytes. Side files are not part of it.
std::vector<uint8_t> Build(const Recording& rec);
// Writes the file (and PATH.idx when sideFile); false when it cannot be written.
bool Write(const std::string& path, const Recording& rec);

// The head form a version uses.
HeadForm FormFor(uint32_t version);

// Versions 5 to 8 (RecordingWriter.cpp) and 1.20 to 4.02 (RecordingWriterOld.cpp).
// Both leave `tail` and `truncateTo` alone: Build applies them for every version.
std::vector<uint8_t> BuildNew(const Recording& rec);
std::vector<uint8_t> BuildOld(const Recording& rec);
// Appends the records in the version's head form (and the end-of-records marker when asked);
// `base` is the file offset of what `out` holds first. Returns each record's head position.
std::vector<uint64_t> AppendRecords(const Recording& rec, uint64_t base, std::vector<uint8_t>& out);
// The side-file bytes of a 3.00 recording (RecordingWriterOld.cpp).
std::vector<uint8_t> BuildSideFile(const Recording& rec);

} // namespace fixture
