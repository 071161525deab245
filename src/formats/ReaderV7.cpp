/*
 * Opens recordings that hold one channel per file, reads their records and can rebuild their
 * index. Open reads the header and channel description, loads the key-frame index and then looks
 * for a first key frame; if one of these stages fails, the file is closed again. The extra-block
 * size from the header decides where the index and the records start, so ReadLayout has to run
 * before anything seeks to them. Normal reading goes through ReadRecordHead, which adds the
 * reader's channel to the type byte, while the probe and the repair work on heads as stored.
 */
#include "ReaderV7.h"

#include <cstring>
#include <vector>

namespace {
constexpr uint32_t kDescriptionSize = 8;
// One entry per second, so the table covers one hour.
constexpr uint32_t kIndexEntries = 3600;
constexpr uint32_t kIndexRegionSize = 28840;   // 3605 entries; the reader uses the first 3600
// 28840 / 8 = 3605, so a repair overwrites the whole region, including the entries LoadIndex does
// not use.
constexpr uint32_t kRepairEntries = kIndexRegionSize / sizeof(IndexEntry);
// Largest accepted distance in bytes between the offsets of neighbouring entries.
constexpr uint32_t kMaxIndexStep = 2000000;
constexpr int kProbeHeads = 101;
constexpr size_t kHeadSize = 18;
} // namespace

CFileReaderV700::CFileReaderV700(int ch) : CFileReaderV700(ch, 0x700, 48) {}

// The header size decides both whether a codec byte is read and where everything behind the header
// lies.
CFileReaderV700::CFileReaderV700(int ch, uint32_t versionWord, uint32_t headerSize)
    : CFileReaderV402(ch), m_versionWord(versionWord), m_headerSize(headerSize)
{
}

CFileReaderV700::~CFileReaderV700() = default;

// ---------------------------------------------------------------------------------------------
// Open

bool CFileReaderV700::Open(const std::string& p, int writable)
{
    auto access = writable ? FileAccess::Access::ReadWrite : FileAccess::Access::Read;
    if (!OpenFile(p, access, LockFor(writable)))
        return false;
    if (!ReadLayout()) {
        file.Close();
        return false;
    }
    if (!LoadIndex() || !ProbeFirstPicture()) {
        file.Close();
        return false;
    }
    // The probe stops just behind the head of a key frame, so the position has to go back before
    // the first ReadFrame.
    SeekToFirstFrame();
    path = p;
    // A name that fills all 20 bytes has no terminator, hence the bounded length.
    vehicleName.assign(reinterpret_cast<const char*>(m_name), strnlen(reinterpret_cast<const char*>(m_name), 20));
    videoCodec = m_codec;
    return true;
}

bool CFileReaderV700::ReadLayout()
{
    // Sized for the longer 8.00 header; m_headerSize must not exceed 49.
    uint8_t h[49] = {};
    if (file.Read(h, m_headerSize) != m_headerSize)
        return false;
    if (LoadLe<uint32_t>(h) != kFileMagic || LoadLe<uint32_t>(h + 4) != m_versionWord)
        return false;
    std::memcpy(m_name, h + 8, sizeof m_name);
    m_duration = LoadLe<uint32_t>(h + 28);
    m_value32 = LoadLe<uint32_t>(h + 32);
    m_audioFormat = h[41];
    m_extraSize = h[43];
    // Byte 48 exists only in the 49-byte header; a 7.00 file gets 0, which means H.264.
    m_codec = m_headerSize > 48 ? h[48] : 0;

    // The description directly follows the header, so the read simply continues without a seek.
    uint8_t d[kDescriptionSize];
    if (file.Read(d, kDescriptionSize) != kDescriptionSize)
        return false;
    m_frameRate = d[1];
    m_audioPresent = d[3];
    m_width = LoadLe<uint16_t>(d + 4);
    m_height = LoadLe<uint16_t>(d + 6);
    return true;
}

// Loading ends at the first implausible entry and still succeeds, even with no entry accepted. A
// short read is a failure only if the loop reaches an entry that was not read completely.
bool CFileReaderV700::LoadIndex()
{
    std::vector<IndexEntry> table(kIndexEntries);
    file.Seek(int64_t(IndexOffset()), FileAccess::Origin::Begin);
    uint32_t got = file.Read(table.data(), uint32_t(table.size() * sizeof(IndexEntry)));
    uint32_t previous = 0;
    for (uint32_t i = 0; i < kIndexEntries; ++i) {
        if ((i + 1) * sizeof(IndexEntry) > got)
            return false;
        const IndexEntry& e = table[i];
        // The unsigned difference wraps when offsets run backwards: 5000 after 6000 gives
        // 4294966296, so one comparison rejects both reversals and big jumps. Time and offset must
        // both be zero to end the table, because a valid first entry may have time 0.
        if (e.offset >= fileSize || uint32_t(e.offset - previous) > kMaxIndexStep || (e.time == 0 && e.offset == 0))
            break;
        index.Append(e);
        previous = e.offset;
    }
    return true;
}

// Fails if a head is short, has wrong magics, or no key frame turns up within 101 heads. The key
// frame's timestamp becomes the start time of the recording.
bool CFileReaderV700::ProbeFirstPicture()
{
    SeekToFirstFrame();
    for (int i = 0; i < kProbeHeads; ++i) {
        FrameHead h;
        HeadRead r = ReadHead(HeadForm::Bytes18, &h);
        if (r == HeadRead::Short || !h.MagicsMatch())
            return false;
        if (h.keyFrame == 1) {
            startTime = currentTime = h.timestamp;
            return true;
        }
        SkipPayload(h.length);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Records

CxFileReader::HeadRead CFileReaderV700::ReadRecordHead(FrameHead* head, uint8_t* kind)
{
    HeadRead r = ReadHead(HeadForm::Bytes18, head);
    *kind = head->type;
    // Kind 2 on channel 3 becomes 0x23. The caller's kind was copied beforehand, since the head no
    // longer holds the bare value.
    if (r != HeadRead::Short)
        head->type = uint8_t((head->type << 4) | (channel & 0x0F));
    return r;
}

bool CFileReaderV700::ReadFrame(CxMemUnit** unit)
{
    *unit = nullptr;
    if (!file.IsOpen())
        return false;
    FrameHead h;
    uint8_t kind;
    if (ReadRecordHead(&h, &kind) != HeadRead::Ok)
        return false;
    // Only pictures move the clock; other records leave currentTime as it was.
    if (kind == kKindVideo)
        currentTime = h.timestamp;
    return BuildUnit(h, true, unit);
}

// Passes over video and audio records and returns the first record of some other kind, or false
// once a head cannot be read.
bool CFileReaderV700::ReadSharedAudio(CxMemUnit** unit)
{
    *unit = nullptr;
    if (!file.IsOpen())
        return false;
    for (;;) {
        FrameHead h;
        uint8_t kind;
        if (ReadRecordHead(&h, &kind) != HeadRead::Ok)
            return false;
        if (kind != kKindVideo && kind != kKindAudio)
            return BuildUnit(h, true, unit);
        SkipPayload(h.length);
    }
}

// Advances by at most one record. At a picture it steps back over the 18-byte head, so the next
// read returns that picture; repeated calls then stay there.
void CFileReaderV700::SeekStep()
{
    FrameHead h;
    uint8_t kind;
    if (ReadRecordHead(&h, &kind) != HeadRead::Ok)
        return;
    if (kind == kKindVideo) {
        file.Seek(-int64_t(kHeadSize), FileAccess::Origin::Current);
        currentTime = h.timestamp;
    } else {
        SkipPayload(h.length);
    }
}

// With no extra block, 7.00 records start at 48 + 8 + 28840 = 28896, and 8.00 records one byte
// later.
uint64_t CFileReaderV700::FirstRecordOffset() { return IndexOffset() + kIndexRegionSize; }

// ---------------------------------------------------------------------------------------------
// Repair: rebuild the index region from the key frames in the records.

void CFileReaderV700::RepairIndex()
{
    if (!file.IsOpen())
        return;
    // Entries left unfilled keep 0xFFFFFFFF in both fields.
    std::vector<IndexEntry> table(kRepairEntries, IndexEntry{0xFFFFFFFFu, 0xFFFFFFFFu});
    uint32_t count = 0;
    uint64_t first = 0;
    bool haveFirst = false;

    // The scan moves the file position and does not restore it, so a caller that goes on reading
    // must seek again.
    SeekToFirstFrame();
    while (repairStopFlag.load() == 0) {
        // Taken before the head is read, because an index entry points at the head and not at the
        // payload.
        uint64_t p = file.Position();
        FrameHead h;
        // The end of the file and a damaged head both end the scan; the key frames found so far
        // are still written.
        if (ReadHead(HeadForm::Bytes18, &h) != HeadRead::Ok)
            break;
        // The on-disk type byte is the kind alone.
        if (h.type == kKindVideo && h.keyFrame == 1 && count < kRepairEntries) {
            // A flag, not a zero test: a first key frame stamped 0 must not shift the others.
            if (!haveFirst) {
                haveFirst = true;
                first = h.timestamp;
            }
            // Times are relative to the first key frame: stamps 5000 and 6000 are stored as 0 and
            // 1000.
            table[count++] = IndexEntry{uint32_t(h.timestamp - first), uint32_t(p)};
        }
        SkipPayload(h.length);
    }
    // A stopped repair writes nothing: half a table would hide the rest of the recording
    // from seeking, and the shorter length would keep it off the repair list.
    if (repairStopFlag.load() != 0)
        return;

    file.Seek(int64_t(IndexOffset()), FileAccess::Origin::Begin);
    file.Write(table.data(), kIndexRegionSize);
    // Byte 28 is the header's duration field. With one key frame per second, the number of entries
    // is the length in seconds.
    file.Seek(28, FileAccess::Origin::Begin);
    file.Write(&count, sizeof count);
    file.Flush();
}

// ---------------------------------------------------------------------------------------------
// Information

void CFileReaderV700::GetFileInfo(FileInfo* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    // The cleared structure supplies the zero bytes behind a shorter name.
    std::memcpy(info->name, m_name, strnlen(reinterpret_cast<const char*>(m_name), sizeof info->name));
    info->duration = m_duration;
    info->headerValue32 = m_value32;
    info->frameRate = m_frameRate;
    info->width = m_width;
    info->height = m_height;
    info->audioFormat = m_audioFormat;
    info->largeAudioFrames = 1;
    info->videoCodec = m_codec;
}

int CFileReaderV700::GetVideoCodec() { return m_codec; }
int CFileReaderV700::GetAudioFormat() { return m_audioFormat; }
int CFileReaderV700::GetDuration() { return int(m_duration); }
bool CFileReaderV700::HasAudio() { return m_audioPresent != 0; }
int CFileReaderV700::GetFrameRate() { return m_frameRate; }
int CFileReaderV700::GetWidth() { return m_width; }
int CFileReaderV700::GetHeight() { return m_height; }

// The rest is the common reader's behaviour; named here so that nothing of the
// version 4 readers' own rules applies to this family.
void CFileReaderV700::Close() { CxFileReader::Close(); }
bool CFileReaderV700::IsEndOfFile() { return CxFileReader::IsEndOfFile(); }
void CFileReaderV700::Reserved7(int v) { CxFileReader::Reserved7(v); }
int CFileReaderV700::GetChannelCount() { return CxFileReader::GetChannelCount(); }
int CFileReaderV700::GetChannelNumber(int i) { return CxFileReader::GetChannelNumber(i); }
int CFileReaderV700::GetDeviceType() { return CxFileReader::GetDeviceType(); }
void CFileReaderV700::SeekToSecond(int seconds) { CxFileReader::SeekToSecond(seconds); }
int CFileReaderV700::GetCurrentSecond() { return CxFileReader::GetCurrentSecond(); }
int CFileReaderV700::GetFrameInterval() { return CxFileReader::GetFrameInterval(); }
bool CFileReaderV700::StepFrame(int direction, CxMemUnit** unit, int shared)
{
    return CxFileReader::StepFrame(direction, unit, shared);
}
void CFileReaderV700::SeekToFirstFrame() { CxFileReader::SeekToFirstFrame(); }
void CFileReaderV700::Reserved24() { CxFileReader::Reserved24(); }
void CFileReaderV700::SeekToOffset(uint32_t offset) { CxFileReader::SeekToOffset(offset); }
uint32_t CFileReaderV700::GetOffset() { return CxFileReader::GetOffset(); }
