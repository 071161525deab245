// Versions 1.20, 3.00 and 4.00 to 4.02: a 100-byte header; 4.x put the index right after it,
// 1.20 and 3.00 behind the records (named by the 1.20 header, or by a trailer) or in a side file.
#include "RecordingWriter.h"

#include "Trailer.h"

#include <algorithm>
#include <cstring>

namespace fixture {

namespace {
constexpr size_t kOldHeader = 100;

template <typename T> void Put(std::vector<uint8_t>& out, size_t at, T v)
{
    std::memcpy(out.data() + at, &v, sizeof v);
}

bool IsKeyPicture(const Record& r) { return r.kind == kKindVideo && r.key == 1; }

const Channel& TheChannel(const Recording& rec)
{
    // Static, so the returned reference stays valid for a recording without channels.
    static const Channel kDefault;
    return rec.channels.empty() ? kDefault : rec.channels.front();
}

size_t KeyPictureCount(const Recording& rec)
{
    return size_t(std::count_if(rec.records.begin(), rec.records.end(), IsKeyPicture));
}

// The index as given, else one entry per key picture (time stamp, head position).
std::vector<IndexEntry> IndexFor(const Recording& rec, const std::vector<uint64_t>& positions)
{
    // An index that is given but empty is still used, and yields no entries.
    if (TheChannel(rec).index)
        return *TheChannel(rec).index;
    std::vector<IndexEntry> index;
    for (size_t i = 0; i < rec.records.size() && i < positions.size(); ++i)
        if (IsKeyPicture(rec.records[i]))
            index.push_back(IndexEntry{uint32_t(rec.records[i].time), uint32_t(positions[i])});
    return index;
}

// Counts key pictures of all channels, as these versions have a single index. The result is in
// whole seconds, and 0 unless the last key picture in record order is later than the first.
uint32_t KeyPictureSpan(const Recording& rec)
{
    bool any = false;
    uint64_t first = 0, last = 0;
    for (const Record& r : rec.records) {
        if (!IsKeyPicture(r))
            continue;
        if (!any)
            first = r.time;
        any = true;
        last = r.time;
    }
    return any && last > first ? uint32_t((last - first) / 1000) : 0;
}

void AppendEntries(std::vector<uint8_t>& out, const std::vector<IndexEntry>& entries)
{
    const auto* p = reinterpret_cast<const uint8_t*>(entries.data());
    out.insert(out.end(), p, p + entries.size() * sizeof(IndexEntry));
}

std::vector<uint8_t> Header(const Recording& rec)
{
    std::vector<uint8_t> h(kOldHeader, 0);
    const Channel& c = TheChannel(rec);
    Put<uint32_t>(h, 0, kFileMagic);
    Put<uint32_t>(h, 4, rec.version);
    std::memcpy(h.data() + 8, rec.vehicle.data(), std::min<size_t>(rec.vehicle.size(), 20));
    Put<uint32_t>(h, 28, rec.headerDuration ? *rec.headerDuration : KeyPictureSpan(rec));
    Put<uint32_t>(h, 32, rec.headerValue32);
    h[37] = c.frameRate;
    // 1.20 stores the picture size before the audio bytes, 3.00 and 4.x after them.
    if (rec.version < 0x300) {
        Put<uint16_t>(h, 38, c.width);
        Put<uint16_t>(h, 40, c.height);
        h[42] = rec.audioFormat;
        h[43] = c.audio;
    } else {
        h[38] = rec.audioFormat;
        h[39] = c.audio;
        Put<uint16_t>(h, 40, c.width);
        Put<uint16_t>(h, 42, c.height);
    }
    return h;
}

// 4.x: header, the C index entries, the records.
std::vector<uint8_t> BuildV4(const Recording& rec)
{
    // The records' offset depends on this count, so it must equal the number of entries IndexFor
    // returns, or the index would point beside the heads. Three key pictures of 8 bytes each put
    // the records at 100 + 24 = 124.
    const size_t entries = TheChannel(rec).index ? TheChannel(rec).index->size() : KeyPictureCount(rec);
    const uint64_t recordsAt = kOldHeader + entries * sizeof(IndexEntry);
    std::vector<uint8_t> records;
    std::vector<uint64_t> positions = AppendRecords(rec, recordsAt, records);

    std::vector<uint8_t> out = Header(rec);
    // indexCount replaces only the number stored in the header; the entries written and the place
    // of the records stay the same.
    Put<uint32_t>(out, 45, rec.indexCount ? *rec.indexCount : uint32_t(entries));
    AppendEntries(out, IndexFor(rec, positions));
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// 1.20 / 3.00: header, records, then the index named by the header and / or a trailer.
std::vector<uint8_t> BuildV1V3(const Recording& rec)
{
    std::vector<uint8_t> out = Header(rec);
    // `out` already holds the header, so with base 0 its size is the file offset and the first
    // head lands at 100 unless stray bytes precede it.
    std::vector<uint64_t> positions = AppendRecords(rec, 0, out);
    if (!rec.headerIndex && !rec.trailer)
        return out;
    std::vector<IndexEntry> index = IndexFor(rec, positions);
    // Taken after the records and any end marker, just before the entries are appended.
    const uint32_t indexAt = uint32_t(out.size());
    const uint32_t indexSize = uint32_t(index.size() * sizeof(IndexEntry));
    AppendEntries(out, index);
    // With both flags set, header and trailer name the same index, which is written once.
    if (rec.headerIndex) {
        Put<uint32_t>(out, 44, indexAt);
        Put<uint32_t>(out, 48, indexSize);
    }
    if (rec.trailer) {
        Trailer t{rec.trailerDuration ? *rec.trailerDuration : KeyPictureSpan(rec), indexAt, indexSize};
        uint8_t bytes[kTrailerSize];
        EncodeTrailer(t, bytes);
        out.insert(out.end(), bytes, bytes + sizeof bytes);
    }
    return out;
}
} // namespace

std::vector<uint8_t> BuildOld(const Recording& rec)
{
    return rec.version >= 0x400 ? BuildV4(rec) : BuildV1V3(rec);
}

std::vector<uint8_t> BuildSideFile(const Recording& rec)
{
    // Head positions as the file has them: the records start right after the header.
    std::vector<uint8_t> scratch;
    // The buffer starts empty here, so the header's size goes in as base; that gives the same
    // positions as BuildV1V3, which appends behind a real header. The record bytes themselves are
    // thrown away.
    std::vector<uint64_t> positions = AppendRecords(rec, kOldHeader, scratch);
    std::vector<uint8_t> out;
    AppendEntries(out, IndexFor(rec, positions));
    return out;
}

} // namespace fixture
