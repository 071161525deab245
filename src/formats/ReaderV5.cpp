/*
 * Reads recordings that hold several channels in one file, for the version words 0x500 to 0x600.
 * The classes share this code and differ in their Family value, which sets the head form, header
 * layout, channel choice and alarm table. Open runs in a fixed order: layout, channel, that
 * channel's index table, alarms, first picture, audio probe, each step using what the earlier ones
 * stored. Afterwards ReadFrame and ReadSharedAudio filter the mixed records through NextRecord,
 * moving one common file position. RepairIndex rebuilds the index tables in place from the key
 * frames.
 */
#include "ReaderV5.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kHeaderSize = 48;
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kIndexEntries = 3600;
constexpr uint32_t kIndexTableSize = kIndexEntries * sizeof(IndexEntry); // 28800
constexpr uint32_t kAlarmTableSize = kAlarmTableEntries * sizeof(AlarmEntry); // 43200
constexpr uint32_t kMaxIndexStep = 10000000;
constexpr int kProbeHeads = 401;
constexpr int kAudioProbeReads = 50;
constexpr int kMaxListed = 8;


// Channel table entry fields.
uint8_t EntryNumber(const uint8_t* e) { return e[0]; }
uint8_t EntryRate(const uint8_t* e) { return e[1]; }
bool EntryPresent(const uint8_t* e) { return e[2] != 0; }
uint16_t EntryWidth(const uint8_t* e) { return LoadLe<uint16_t>(e + 4); }
uint16_t EntryHeight(const uint8_t* e) { return LoadLe<uint16_t>(e + 6); }
} // namespace

// The values are given by position, so they must stay in the order of Family's members; swapping
// two of the bools would still compile.
const CFileReaderV500::Family CFileReaderV500::kFamily{
    0x500, HeadForm::Bytes24, true, true, true, Alarms::None, true, true, false};
const CFileReaderV500::Family CFileReaderV501::kFamily{
    0x501, HeadForm::Bytes24, false, false, false, Alarms::None, false, true, true};
// This family and the next differ in the version word alone; both load the alarm table.
const CFileReaderV500::Family CFileReaderV502::kFamily{
    0x502, HeadForm::Bytes24, false, false, false, Alarms::Read, true, false, false};
const CFileReaderV500::Family CFileReaderV503::kFamily{
    0x503, HeadForm::Bytes24, false, false, false, Alarms::Read, true, false, false};
// The only family here with 18-byte heads; the other five use 24.
const CFileReaderV500::Family CFileReaderV510::kFamily{
    0x510, HeadForm::Bytes18, false, false, false, Alarms::None, true, false, false};
// An alarm table takes up room in these files but is not loaded. FirstRecordOffset must still
// count its 43200 bytes.
const CFileReaderV500::Family CFileReaderV600::kFamily{
    0x600, HeadForm::Bytes24, false, false, false, Alarms::PresentNotRead, true, false, false};

CFileReaderV500::CFileReaderV500(int ch) : CFileReaderV500(ch, kFamily) {}

// The base constructor sets up the version word 0x400, which plays no part here: ReadLayout
// compares the file with the family's word.
CFileReaderV500::CFileReaderV500(int ch, const Family& family) : CFileReaderV400(ch), m_family(family) {}

CFileReaderV500::~CFileReaderV500() = default;

// ---------------------------------------------------------------------------------------------
// Open

bool CFileReaderV500::Open(const std::string& p, int writable)
{
    auto access = writable ? FileAccess::Access::ReadWrite : FileAccess::Access::Read;
    if (!OpenFile(p, access, LockFor(writable)))
        return false;
    int position = 0;
    // The order matters: SelectChannel needs the table that ReadLayout filled, and LoadIndex needs
    // the position that SelectChannel chose.
    if (!ReadLayout() || !SelectChannel(&position) || !LoadIndex(position)) {
        file.Close();
        return false;
    }
    // Has no say in whether the file opens; alarmTableLoaded alone tells how it went.
    LoadAlarms();
    if (!ProbeFirstPicture()) {
        file.Close();
        return false;
    }
    SeekToFirstFrame();
    path = p;
    ProbeAudio();
    // The audio probe moved currentTime on; right after Open the current second is 0.
    currentTime = startTime;
    // Also gives back the records that the audio probe consumed, so that the first ReadFrame
    // starts at the beginning.
    SeekToFirstFrame();
    if (m_family.setsVehicleName)
        vehicleName.assign(reinterpret_cast<const char*>(m_name), strnlen(reinterpret_cast<const char*>(m_name), 20));
    return true;
}

// Reads the fixed header and the channel table straight after it. A wrong magic or version word,
// or a short read of either part, makes Open fail.
bool CFileReaderV500::ReadLayout()
{
    uint8_t h[kHeaderSize];
    if (file.Read(h, kHeaderSize) != kHeaderSize)
        return false;
    if (LoadLe<uint32_t>(h) != kFileMagic || LoadLe<uint32_t>(h + 4) != m_family.versionWord)
        return false;
    std::memcpy(m_name, h + 8, sizeof m_name);
    m_headerDuration = LoadLe<uint32_t>(h + 28);
    m_value32 = LoadLe<uint32_t>(h + 32);
    m_value36 = LoadLe<uint32_t>(h + 36);
    // The two layouts keep audio format and channel count at different offsets, and the old one
    // has no device type, so 0 is reported for it.
    if (m_family.oldHeader) {
        m_audioFormat = h[42];
        m_channelCount = h[44];
        m_deviceType = 0;
    } else {
        m_audioFormat = h[41];
        m_channelCount = h[42];
        m_deviceType = LoadLe<uint16_t>(h + 44);
    }
    if (m_family.hidesFirstChannel)
        firstChannelHidden = (m_deviceType == 0xF003 || m_deviceType == 0xF007) ? 1 : 0;

    // The count is a single byte in the file, so the table cannot exceed 255 * 8 = 2040 bytes.
    uint32_t tableBytes = m_channelCount * kEntrySize;
    m_table.assign(tableBytes, 0);
    if (tableBytes && file.Read(m_table.data(), tableBytes) != tableBytes)
        return false;
    m_present.clear();
    // Collects the table positions of present entries, counted from 1, and stops at eight. Present
    // flags 1, 0, 1 give the list 1, 3.
    for (uint32_t i = 0; i < m_channelCount && int(m_present.size()) < kMaxListed; ++i)
        if (EntryPresent(&m_table[i * kEntrySize]))
            m_present.push_back(int(i) + 1);
    return true;
}

// Yields the position, counted from 1, of the index table to load, and may rewrite channel on the
// way. Channel 0 asks for the first present entry.
bool CFileReaderV500::SelectChannel(int* position)
{
    auto takeEntry = [this](int pos) {
        const uint8_t* e = &m_table[size_t(pos - 1) * kEntrySize];
        m_frameRate = EntryRate(e);
        m_width = EntryWidth(e);
        m_height = EntryHeight(e);
    };
    if (channel < 0)
        return false;
    if (channel == 0) {
        if (m_present.empty())
            return false;
        channel = m_present.front();
        takeEntry(channel);
        *position = channel;
        return true;
    }
    // A channel beyond the table would read the records (or the alarm table) as an index.
    if (uint32_t(channel) > m_channelCount)
        return false;
    if (m_family.selectByOrder) {
        // The n-th present entry in table order; with fewer present, position n without values.
        int seen = 0;
        for (uint32_t i = 0; i < m_channelCount; ++i) {
            // The counter moves only on present entries. With flags 0, 1, 1 a request for channel
            // 2 matches the third entry, so channel becomes 3.
            if (EntryPresent(&m_table[i * kEntrySize]) && ++seen == channel) {
                channel = int(i) + 1;
                takeEntry(channel);
                break;
            }
        }
        *position = channel;
        return true;
    }
    // Here the request is compared with the number stored in each entry. The match supplies only
    // rate and size; the index position stays the requested number, and without a match the file
    // still opens.
    for (uint32_t i = 0; i < m_channelCount; ++i) {
        const uint8_t* e = &m_table[i * kEntrySize];
        if (EntryPresent(e) && EntryNumber(e) == channel) {
            takeEntry(int(i) + 1);
            break;
        }
    }
    *position = channel;
    return true;
}

bool CFileReaderV500::LoadIndex(int position)
{
    // Each channel owns a table of 28800 bytes, used or not, so position 3 begins 57600 bytes
    // after the first.
    uint64_t at = IndexTablesOffset() + uint64_t(position - 1) * kIndexTableSize;
    if (file.Seek(int64_t(at), FileAccess::Origin::Begin) != at)
        return false;
    std::vector<IndexEntry> table(kIndexEntries);
    uint32_t got = file.Read(table.data(), kIndexTableSize);
    uint32_t previous = 0;
    uint32_t first = 0, last = 0;
    int accepted = 0;
    for (uint32_t i = 0; i < kIndexEntries; ++i) {
        // A table cut short fails only if no end mark comes before the cut: with 800 bytes read,
        // entry 101 is the first that makes the open fail.
        if ((i + 1) * sizeof(IndexEntry) > got)
            return false;
        const IndexEntry& e = table[i];
        // The subtraction is unsigned, so an offset that goes backwards wraps to a huge step and
        // ends the table as well: 4000 after 5000 gives 4294966296. As previous starts at 0, the
        // first entry must lie within the first 10000000 bytes.
        if (e.offset >= fileSize || uint32_t(e.offset - previous) > kMaxIndexStep)
            break;
        // Unused slots are all zeros or all ones; RepairIndex fills them with ones.
        if ((e.time == 0 && e.offset == 0) || (e.time == 0xFFFFFFFFu && e.offset == 0xFFFFFFFFu))
            break;
        index.Append(e);
        if (accepted++ == 0)
            first = e.time;
        last = e.time;
        previous = e.offset;
    }
    // Times of 500 and 61400 give 60 seconds; no entries, or only one, give 0.
    m_duration = accepted ? (last - first) / 1000 : 0;
    return true;
}

void CFileReaderV500::LoadAlarms()
{
    alarmTableLoaded = 0;
    if (m_family.alarms != Alarms::Read || !alarmTable)
        return;
    // The alarm table follows the index tables of all channels, present or not. The buffer it goes
    // to must hold 43200 bytes.
    uint64_t at = IndexTablesOffset() + uint64_t(m_channelCount) * kIndexTableSize;
    file.Seek(int64_t(at), FileAccess::Origin::Begin);
    uint32_t got = file.Read(alarmTable, kAlarmTableSize);
    // A partly read table counts as not loaded.
    alarmTableLoaded = got == kAlarmTableSize ? 1 : 0;
}

bool CFileReaderV500::ProbeFirstPicture()
{
    SeekToFirstFrame();
    for (int i = 0; i < kProbeHeads; ++i) {
        FrameHead h;
        HeadRead r = ReadHead(m_family.form, &h);
        // Unlike SeekStep's callers, this probe gets no second try: a head without its magics
        // means the file does not open.
        if (r == HeadRead::Short || !h.MagicsMatch())
            return false;
        // Some families accept the first picture of any channel as the start time, others only one
        // of the selected channel.
        if (h.Kind() == kKindVideo && (!m_family.probeOwnChannel || h.Channel() == channel)) {
            startTime = currentTime = h.timestamp;
            return true;
        }
        SkipPayload(h.length);
    }
    return false;
}

// Looks at up to 50 units as ReadFrame delivers them, so records of other channels do not use up
// the count. Each unit belongs to this method and is deleted, and currentTime moves along, which
// Open undoes.
void CFileReaderV500::ProbeAudio()
{
    m_hasAudio = false;
    for (int i = 0; i < kAudioProbeReads; ++i) {
        CxMemUnit* u = nullptr;
        bool ok = ReadFrame(&u);
        bool audio = ok && u && u->Head()->Kind() == kKindAudio;
        delete u;
        if (audio) {
            m_hasAudio = true;
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Records

bool CFileReaderV500::NextRecord(bool shared, CxMemUnit** unit)
{
    *unit = nullptr;
    if (!file.IsOpen())
        return false;
    for (;;) {
        FrameHead h;
        if (ReadHead(m_family.form, &h) != HeadRead::Ok)
            return false;
        int nibble = h.Channel();
        int kind = h.Kind();
        bool take;
        if (!shared) {
            // A record with channel nibble 0 belongs to no single channel, and of these only GPS
            // records are taken here.
            take = nibble != 0 ? nibble == channel : kind == kKindGps;
            if (take && nibble != 0 && kind == kKindVideo)
                currentTime = h.timestamp;
        } else if (nibble != 0) {
            take = false;
        } else if (m_family.sharedAudioIsAudio) {
            // Depending on the family, the shared stream is either the audio records or whatever
            // is neither video nor audio, GPS included.
            take = kind == kKindAudio;
        } else {
            take = kind != kKindVideo && kind != kKindAudio;
        }
        if (take)
            return BuildUnit(h, true, unit);
        SkipPayload(h.length);
    }
}

bool CFileReaderV500::ReadFrame(CxMemUnit** unit) { return NextRecord(false, unit); }
// Shares the file position with ReadFrame, so records that one of them skips are behind the other
// too.
bool CFileReaderV500::ReadSharedAudio(CxMemUnit** unit) { return NextRecord(true, unit); }

// Handles one record per call: it either stops on a picture of the selected channel or passes one
// record, so a single call may end on something else.
void CFileReaderV500::SeekStep()
{
    FrameHead h;
    if (ReadHead(m_family.form, &h) != HeadRead::Ok)
        return;
    if (h.Kind() == kKindVideo && h.Channel() == channel) {
        file.Seek(-int64_t(HeadFormSize(m_family.form)), FileAccess::Origin::Current);
        currentTime = h.timestamp;
    } else {
        SkipPayload(h.length);
    }
}

// With four channels the index tables take 115200 bytes, and a family with an alarm table adds
// 43200, which makes 158400 after the start of the tables.
uint64_t CFileReaderV500::FirstRecordOffset()
{
    return IndexTablesOffset() + uint64_t(m_channelCount) * kIndexTableSize +
           (m_family.alarms != Alarms::None ? kAlarmTableSize : 0);
}

// ---------------------------------------------------------------------------------------------
// Repair: rebuild every channel's index table from the key frames in the records.

void CFileReaderV500::RepairIndex()
{
    if (!file.IsOpen())
        return;
    // Filled with ones, which LoadIndex takes as the end of a table, so channels without key
    // frames end up with an empty index.
    std::vector<IndexEntry> tables(size_t(m_channelCount) * kIndexEntries, IndexEntry{0xFFFFFFFFu, 0xFFFFFFFFu});
    uint32_t count[kMaxListed] = {};
    uint64_t first[kMaxListed] = {};
    bool haveFirst[kMaxListed] = {};

    SeekToFirstFrame();
    while (repairStopFlag.load() == 0) {
        // Taken before the head is read, because an index entry must point at the head itself.
        uint64_t p = file.Position();
        FrameHead h;
        if (ReadHead(m_family.form, &h) != HeadRead::Ok)
            break;
        int c = h.Channel();
        // The range tests on c come before count[c - 1], which has only eight places. Once a
        // channel has 3600 entries, its further key frames are passed over.
        if (h.Kind() == kKindVideo && h.keyFrame == 1 && c >= 1 && uint32_t(c) <= m_channelCount &&
            c <= kMaxListed && count[c - 1] < kIndexEntries) {
            // A flag, not a zero test: a first key frame stamped 0 must not shift the others.
            if (!haveFirst[c - 1]) {
                haveFirst[c - 1] = true;
                first[c - 1] = h.timestamp;
            }
            // Times count from the channel's own first key frame: stamps 5000 and 7000 become 0
            // and 2000. The first entry has time 0, but its offset is not 0, so it is not mistaken
            // for an unused slot.
            tables[size_t(c - 1) * kIndexEntries + count[c - 1]] =
                IndexEntry{uint32_t(h.timestamp - first[c - 1]), uint32_t(p)};
            ++count[c - 1];
        }
        SkipPayload(h.length);
    }
    // A stopped repair writes nothing: half a table would hide the rest of the recording
    // from seeking, and the shorter length would keep it off the repair list.
    if (repairStopFlag.load() != 0)
        return;

    // The tables are overwritten at their old size, so no record moves. The index and duration in
    // memory stay as Open loaded them.
    file.Seek(int64_t(IndexTablesOffset()), FileAccess::Origin::Begin);
    file.Write(tables.data(), uint32_t(tables.size() * sizeof(IndexEntry)));
    // Offset 28 is the field that ReadLayout loads as m_headerDuration; it receives the key-frame
    // count of channel 1.
    file.Seek(28, FileAccess::Origin::Begin);
    uint32_t keyFrames = count[0];
    file.Write(&keyFrames, sizeof keyFrames);
    file.Flush();
}

// ---------------------------------------------------------------------------------------------
// Information

void CFileReaderV500::GetFileInfo(FileInfo* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->name, m_name, strnlen(reinterpret_cast<const char*>(m_name), sizeof info->name));
    info->duration = uint32_t(GetDuration());
    info->headerValue32 = m_value32;
    info->frameRate = m_frameRate;
    info->width = m_width;
    info->height = m_height;
    info->audioFormat = m_audioFormat;
    // This is the size of the channel table, gaps included, while the next field counts the
    // present entries listed, at most eight.
    info->channelCount = m_channelCount;
    info->presentChannels = uint32_t(m_present.size());
}

int CFileReaderV500::GetChannelCount() { return int(m_present.size()); }

int CFileReaderV500::GetChannelNumber(int i)
{
    // Listed positions start at 1, so 0 can stand for "no such entry".
    if (i < 0 || i >= kMaxListed || size_t(i) >= m_present.size())
        return 0;
    return m_present[size_t(i)];
}

int CFileReaderV500::GetDeviceType() { return m_deviceType; }
int CFileReaderV500::GetAudioFormat() { return m_audioFormat; }
int CFileReaderV500::GetDuration() { return int(m_duration); }
bool CFileReaderV500::HasAudio() { return m_hasAudio; }
int CFileReaderV500::GetFrameRate() { return m_frameRate; }
int CFileReaderV500::GetWidth() { return m_width; }
int CFileReaderV500::GetHeight() { return m_height; }

// The rest is the common reader's behaviour; named here so that nothing of the
// version 4 readers' own rules applies to this family.
void CFileReaderV500::Close() { CxFileReader::Close(); }
// The qualified calls are bound at compile time, so they go straight to CxFileReader and past any
// override in between.
int CFileReaderV500::GetVideoCodec() { return CxFileReader::GetVideoCodec(); }
bool CFileReaderV500::IsEndOfFile() { return CxFileReader::IsEndOfFile(); }
void CFileReaderV500::Reserved7(int v) { CxFileReader::Reserved7(v); }
void CFileReaderV500::SeekToSecond(int seconds) { CxFileReader::SeekToSecond(seconds); }
int CFileReaderV500::GetCurrentSecond() { return CxFileReader::GetCurrentSecond(); }
int CFileReaderV500::GetFrameInterval() { return CxFileReader::GetFrameInterval(); }
bool CFileReaderV500::StepFrame(int direction, CxMemUnit** unit, int shared)
{
    return CxFileReader::StepFrame(direction, unit, shared);
}
void CFileReaderV500::SeekToFirstFrame() { CxFileReader::SeekToFirstFrame(); }
void CFileReaderV500::Reserved24() { CxFileReader::Reserved24(); }
void CFileReaderV500::SeekToOffset(uint32_t offset) { CxFileReader::SeekToOffset(offset); }
uint32_t CFileReaderV500::GetOffset() { return CxFileReader::GetOffset(); }
