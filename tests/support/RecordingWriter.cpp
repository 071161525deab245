// Versions 5.00 to 8.00, and what every version shares: the head forms, the damage applied
// to finished files, writing to disk.
#include "RecordingWriter.h"

#include "PlatformFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace fixture {

namespace {
constexpr size_t kIndexEntries = 3600;
constexpr size_t kIndexTable = kIndexEntries * sizeof(IndexEntry);      // 28800
constexpr size_t kAlarmTable = size_t(kAlarmTableEntries) * sizeof(AlarmEntry); // 43200
// 40 bytes more than the 3600 entries take; PutTable is given room for the entries alone, so the
// rest stays zero.
constexpr size_t kV7IndexRegion = 28840;

// Copies the value in the host's byte order to an offset that need not be aligned. Nothing is
// grown or checked: `out` must already reach past at + sizeof v.
template <typename T> void Put(std::vector<uint8_t>& out, size_t at, T v)
{
    std::memcpy(out.data() + at, &v, sizeof v);
}

bool OneFilePerChannel(uint32_t version) { return version >= 0x700; }
bool HasAlarmTable(uint32_t version) { return version == 0x502 || version == 0x503 || version == 0x600; }

bool IsKeyPicture(const Record& r) { return r.kind == kKindVideo && r.key == 1; }

// Whether a record belongs to the index table at 1-based position p.
bool InTable(const Recording& rec, const Record& r, size_t p)
{
    // One-channel files do not store the channel nibble, so all records count for table 1.
    // Elsewhere the record's channel is matched with the table's position, not with
    // Channel::number.
    return OneFilePerChannel(rec.version) ? p == 1 : r.channel == p;
}

// The index table at position p: as given, else one entry per key picture of that channel.
std::vector<IndexEntry> TableFor(const Recording& rec, size_t p, const std::vector<uint64_t>& positions)
{
    // A given table wins even when it is empty; only an absent one is built from the records.
    if (p - 1 < rec.channels.size() && rec.channels[p - 1].index)
        return *rec.channels[p - 1].index;
    std::vector<IndexEntry> table;
    for (size_t i = 0; i < rec.records.size(); ++i) {
        const Record& r = rec.records[i];
        if (IsKeyPicture(r) && InTable(rec, r, p))
            table.push_back(IndexEntry{uint32_t(r.time), uint32_t(positions[i])});
    }
    return table;
}

// Whole seconds from the first to the last key picture of table 1, in record order: key pictures
// at 1000, 2000 and 3500 ms give 2. With none, just one, or a last time before the first it is 0,
// which also keeps the unsigned subtraction from wrapping.
uint32_t DefaultDuration(const Recording& rec)
{
    bool any = false;
    uint64_t first = 0, last = 0;
    for (const Record& r : rec.records) {
        if (!IsKeyPicture(r) || !InTable(rec, r, 1))
            continue;
        if (!any)
            first = r.time;
        any = true;
        last = r.time;
    }
    return any && last > first ? uint32_t((last - first) / 1000) : 0;
}

// Entries that do not fit in `room` bytes are dropped, so a long table cannot run into the next
// one; a short table leaves zeros behind it.
void PutTable(std::vector<uint8_t>& out, size_t at, const std::vector<IndexEntry>& table, size_t room)
{
    size_t n = std::min(table.size(), room / sizeof(IndexEntry));
    if (n)
        std::memcpy(out.data() + at, table.data(), n * sizeof(IndexEntry));
}

void PutHeaderCommon(std::vector<uint8_t>& out, const Recording& rec)
{
    Put<uint32_t>(out, 0, kFileMagic);
    Put<uint32_t>(out, 4, rec.version);
    // A name of 20 bytes or more fills the field with no terminating zero; a shorter one is
    // followed by the zeros `out` was created with.
    std::memcpy(out.data() + 8, rec.vehicle.data(), std::min<size_t>(rec.vehicle.size(), 20));
    Put<uint32_t>(out, 28, rec.headerDuration ? *rec.headerDuration : DefaultDuration(rec));
    Put<uint32_t>(out, 32, rec.headerValue32);
}

void PutChannelEntry(std::vector<uint8_t>& out, size_t at, const Channel& c, uint8_t byte2, uint8_t byte3)
{
    out[at] = c.number;
    out[at + 1] = c.frameRate;
    out[at + 2] = byte2;
    out[at + 3] = byte3;
    Put<uint16_t>(out, at + 4, c.width);
    Put<uint16_t>(out, at + 6, c.height);
}

// All that precedes the records has a size known from the version and channel count, so the
// records are coded first and their final positions are ready for the index tables. With two
// channels in 6.00 the tables start at 48 + 16 = 64 and the records at 64 + 2 * 28800 + 43200 =
// 100864.
std::vector<uint8_t> BuildAllChannels(const Recording& rec)
{
    // The count is stored in a single byte; channels past 255 get neither an entry nor a table.
    size_t n = std::min<size_t>(rec.channels.size(), 255);
    size_t indexAt = 48 + 8 * n;
    size_t recordsAt = indexAt + n * kIndexTable + (HasAlarmTable(rec.version) ? kAlarmTable : 0);
    std::vector<uint8_t> records;
    std::vector<uint64_t> positions = AppendRecords(rec, recordsAt, records);

    std::vector<uint8_t> out(recordsAt, 0);
    PutHeaderCommon(out, rec);
    // 5.00 has the audio format and channel count at 42 and 44; the later versions have them at 41
    // and 42 and use 44 for the device type.
    if (rec.version == 0x500) {
        out[42] = rec.audioFormat;
        out[44] = uint8_t(n);
    } else {
        out[41] = rec.audioFormat;
        out[42] = uint8_t(n);
        Put<uint16_t>(out, 44, rec.deviceType);
    }
    for (size_t i = 0; i < n; ++i)
        PutChannelEntry(out, 48 + 8 * i, rec.channels[i], rec.channels[i].present, 0);
    for (size_t p = 1; p <= n; ++p)
        PutTable(out, indexAt + (p - 1) * kIndexTable, TableFor(rec, p, positions), kIndexTable);
    if (HasAlarmTable(rec.version)) {
        size_t m = std::min<size_t>(rec.alarms.size(), size_t(kAlarmTableEntries));
        if (m)
            std::memcpy(out.data() + indexAt + n * kIndexTable, rec.alarms.data(), m * sizeof(AlarmEntry));
    }
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// The 8.00 header is one byte longer, for the video codec, which shifts everything after it:
// without an extra block the index starts at 57 and the records at 28897, against 56 and 28896 in
// 7.00. An extra block lies between the channel description and the index and is left zero.
std::vector<uint8_t> BuildOneChannel(const Recording& rec)
{
    size_t headerSize = rec.version == 0x800 ? 49 : 48;
    size_t indexAt = headerSize + 8 + rec.extraSize;
    size_t recordsAt = indexAt + kV7IndexRegion;
    std::vector<uint8_t> records;
    std::vector<uint64_t> positions = AppendRecords(rec, recordsAt, records);

    std::vector<uint8_t> out(recordsAt, 0);
    PutHeaderCommon(out, rec);
    out[41] = rec.audioFormat;
    out[43] = rec.extraSize;
    if (headerSize > 48)
        out[48] = rec.videoCodec;
    // Only the first channel is described, yet AppendRecords writes the records of every channel
    // in the recording.
    Channel c = rec.channels.empty() ? Channel{} : rec.channels.front();
    PutChannelEntry(out, headerSize, c, c.present, c.audio);
    PutTable(out, indexAt, TableFor(rec, 1, positions), kIndexEntries * sizeof(IndexEntry));
    out.insert(out.end(), records.begin(), records.end());
    return out;
}
} // namespace

std::vector<uint64_t> AppendRecords(const Recording& rec, uint64_t base, std::vector<uint8_t>& out)
{
    HeadForm form = FormFor(rec.version);
    size_t headSize = HeadFormSize(form);
    // 1.20, 7.00 and 8.00 store the kind alone; the others kind and channel nibbles.
    const bool kindAlone = rec.version < 0x300 || OneFilePerChannel(rec.version);
    std::vector<uint64_t> positions;
    for (const Record& r : rec.records) {
        out.insert(out.end(), r.strayBefore.begin(), r.strayBefore.end());
        // Taken after the stray bytes, so an index built from it points at the head itself.
        positions.push_back(base + out.size());
        FrameHead h{};
        // Only the first magic word is spoiled; the second stays right.
        h.magic = r.badMagic ? 0x55667789u : kRecordMagic;
        h.magic2 = kRecordMagic2;
        // Kind 1 on channel 2 gives 0x12. A channel above 15 keeps its low four bits only.
        h.type = kindAlone ? r.kind : uint8_t((r.kind << 4) | (r.channel & 0x0F));
        h.keyFrame = r.key;
        // A given length changes the head alone; the payload is still written whole.
        h.length = r.lengthField ? *r.lengthField : uint32_t(r.payload.size());
        h.timestamp = r.time;
        uint8_t raw[24];
        UnmapHead(form, h, raw);
        out.insert(out.end(), raw, raw + headSize);
        out.insert(out.end(), r.payload.begin(), r.payload.end());
    }
    if (rec.endMarker) {
        std::vector<uint8_t> marker(headSize, 0);
        // The marker is as long as a record head of this version: eight bytes of 0x88, then zeros.
        std::memset(marker.data(), 0x88, 8);
        out.insert(out.end(), marker.begin(), marker.end());
    }
    return positions;
}

HeadForm FormFor(uint32_t version)
{
    switch (version) {
    case 0x101:
    case 0x102:
    case 0x300:
    case 0x400:
        return HeadForm::Bytes20;
    case 0x401:
        return HeadForm::Bytes22;
    case 0x510:
    case 0x700:
    case 0x800:
        return HeadForm::Bytes18;
    // Takes in 4.02, 5.00 to 5.03 and 6.00, along with any version not listed above.
    default:
        return HeadForm::Bytes24;
    }
}

std::vector<uint8_t> BuildNew(const Recording& rec)
{
    return OneFilePerChannel(rec.version) ? BuildOneChannel(rec) : BuildAllChannels(rec);
}

Recording WithChannels(uint32_t version, int channels)
{
    Recording rec;
    rec.version = version;
    // A new Recording already holds one default channel, which would otherwise come before channel
    // 1.
    rec.channels.clear();
    for (int c = 1; c <= channels; ++c) {
        Channel ch;
        ch.number = uint8_t(c);
        rec.channels.push_back(ch);
    }
    return rec;
}

std::vector<uint8_t> Build(const Recording& rec)
{
    std::vector<uint8_t> out = rec.version >= 0x500 ? BuildNew(rec) : BuildOld(rec);
    // The tail goes on before the cut, so truncateTo counts it too. A limit at or beyond the
    // file's size changes nothing; the file is never padded.
    out.insert(out.end(), rec.tail.begin(), rec.tail.end());
    if (rec.truncateTo && *rec.truncateTo < out.size())
        out.resize(size_t(*rec.truncateTo));
    return out;
}

namespace {
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // UTF-8 paths, as the readers take them (Windows reads a narrow name in its code page).
    std::ofstream f(os::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so a write that fails only then also shows in the
    // stream state returned.
    f.close();
    return bool(f);
}
} // namespace

bool Write(const std::string& path, const Recording& rec)
{
    if (!WriteBytes(path, Build(rec)))
        return false;
    // Tried only once the main file is written; if it fails, the main file stays on disk. The side
    // file is built from the whole recording, so truncateTo does not shorten it.
    return !rec.sideFile || WriteBytes(path + ".idx", BuildSideFile(rec));
}

} // namespace fixture
