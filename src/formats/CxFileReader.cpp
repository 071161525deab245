/*
 * Supplies the behaviour shared by the version-specific reader classes: opening a file, seeking by
 * second, stepping through the index and turning a head with its payload into a unit. Derived
 * classes override the neutral defaults and build on the protected helpers. After ReadHead the
 * position stands at the payload, where SkipPayload or BuildUnit carries on. Seeking and stepping
 * share index.position besides the file position. OpenFile has to come first, because BuildUnit
 * and SeekToSecond measure against the fileSize it stores.
 */
#include "CxFileReader.h"

#include <cstring>
#include <new>

// One flag for the whole process, not one per reader; atomic so that another thread can set it
// while a repair runs.
std::atomic<int> repairStopFlag{0};

CxFileReader::CxFileReader(int ch) : channel(ch)
{
    // A failed allocation leaves alarmTable null instead of throwing, so code that uses the table
    // has to check it.
    alarmTable = new (std::nothrow) AlarmEntry[kAlarmTableEntries];
    if (alarmTable)
        std::memset(alarmTable, 0, sizeof(AlarmEntry) * kAlarmTableEntries);
}

CxFileReader::~CxFileReader()
{
    file.Close();
    index.Clear();
    delete[] alarmTable;
}

bool CxFileReader::Open(const std::string&, int) { return false; }

void CxFileReader::Close()
{
    file.Close();
    index.Clear();
}

void CxFileReader::GetFileInfo(FileInfo*) {}
int CxFileReader::GetVideoCodec() { return videoCodec; }
void CxFileReader::RepairIndex() {}

bool CxFileReader::IsEndOfFile()
{
    return !file.IsOpen() || file.Position() == file.Size();
}

void CxFileReader::Reserved7(int) {}
int CxFileReader::GetChannelCount() { return 1; }
int CxFileReader::GetChannelNumber(int) { return 0; }
int CxFileReader::GetDeviceType() { return 0; }
int CxFileReader::GetAudioFormat() { return 0; }

void CxFileReader::SeekToSecond(int k)
{
    if (!file.IsOpen())
        return;
    // A duration of 0, the base class default, ends the call without moving; it is also the
    // divisor of the estimate below.
    uint32_t duration = uint32_t(GetDuration());
    if (duration == 0)
        return;
    uint64_t o = index.OffsetAt(k);
    if (o != 0 && k >= 0)
        index.position = k;
    if (o == 0 || o > fileSize) {
        // When the index has entries but no usable offset for k, the reader goes to the end of the
        // file instead of estimating.
        if (index.HasEntries()) {
            file.Seek(0, FileAccess::Origin::End);
            return;
        }
        // No index: estimate from where the records begin, then find the next head.
        uint64_t r = FirstRecordOffset();
        uint64_t span = fileSize > r ? fileSize - r : 0;
        // Divides before multiplying: r = 1000, span = 1000000, duration = 300 and k = 60 give
        // 1000 + 3333 * 60 = 200980.
        o = r + (span / duration) * uint64_t(uint32_t(k));
        if (o > fileSize)
            o = fileSize;
        file.Seek(int64_t(o), FileAccess::Origin::Begin);
        if (!FindNextHead())
            return;
    } else {
        file.Seek(int64_t(o), FileAccess::Origin::Begin);
    }
    SeekStep();
}

int CxFileReader::GetCurrentSecond()
{
    // The times are unsigned; without this test an earlier currentTime would wrap to a huge
    // difference.
    if (currentTime < startTime)
        return 0;
    return int((currentTime - startTime) / 1000);
}

int CxFileReader::GetDuration() { return 0; }
bool CxFileReader::HasAudio() { return false; }

int CxFileReader::GetFrameInterval()
{
    int rate = GetFrameRate();
    // Whole milliseconds, so 30 frames per second give 33; an unknown rate falls back to 40.
    return rate > 0 ? 1000 / rate : 40;
}

int CxFileReader::GetFrameRate() { return 0; }
int CxFileReader::GetWidth() { return 0; }
int CxFileReader::GetHeight() { return 0; }

bool CxFileReader::StepFrame(int direction, CxMemUnit** unit, int shared)
{
    *unit = nullptr;
    if (!file.IsOpen() || IsEndOfFile())
        return false;
    if (shared)
        return ReadSharedAudio(unit);
    int k;
    if (direction == 1) {
        k = index.position + 1;
        if (k >= index.Count())
            return false;
    } else if (direction == -1) {
        if (index.position <= 0)
            return false;
        k = index.position - 1;
    } else {
        return ReadFrame(unit);
    }
    // Moved before the offset is checked, so an entry with offset 0 fails this call but the next
    // step goes on past it.
    index.position = k;
    uint32_t o = index.OffsetAt(k);
    if (o == 0)
        return false;
    file.Seek(int64_t(o), FileAccess::Origin::Begin);
    return ReadFrame(unit);
}

bool CxFileReader::ReadFrame(CxMemUnit** unit)
{
    *unit = nullptr;
    return false;
}

bool CxFileReader::ReadSharedAudio(CxMemUnit** unit)
{
    *unit = nullptr;
    return false;
}

void CxFileReader::SeekToFirstFrame()
{
    if (file.IsOpen())
        file.Seek(int64_t(FirstRecordOffset()), FileAccess::Origin::Begin);
}

void CxFileReader::Reserved24() {}

void CxFileReader::SeekToOffset(uint32_t offset)
{
    if (file.IsOpen())
        file.Seek(int64_t(offset), FileAccess::Origin::Begin);
}

uint32_t CxFileReader::GetOffset()
{
    return file.IsOpen() ? uint32_t(file.Position()) : 0;
}

uint64_t CxFileReader::FirstRecordOffset() { return 0; }
void CxFileReader::SeekStep() {}

bool CxFileReader::OpenFile(const std::string& p, FileAccess::Access access, FileAccess::Lock lock)
{
    if (p.empty() || p.size() > kMaxPathChars)
        return false;
    if (!file.Open(p, access, lock))
        return false;
    fileSize = file.Size();
    return true;
}

CxFileReader::HeadRead CxFileReader::ReadHead(HeadForm form, FrameHead* head)
{
    uint8_t raw[24];
    size_t n = HeadFormSize(form);
    if (file.Read(raw, uint32_t(n)) != n)
        return HeadRead::Short;
    *head = MapHead(form, raw);
    // Tested before the magics: a head ending exactly at the end of the file is AtEnd whatever its
    // magic words hold.
    if (file.AtEnd())
        return HeadRead::AtEnd;
    if (!head->MagicsMatch())
        return HeadRead::BadMagic;
    return HeadRead::Ok;
}

void CxFileReader::SkipPayload(uint32_t length)
{
    file.Seek(int64_t(length), FileAccess::Origin::Current);
}

bool CxFileReader::BuildUnit(const FrameHead& head, bool convertGps, CxMemUnit** unit)
{
    *unit = nullptr;
    uint64_t end = file.Position() + head.length;
    // The payload must be present whole and must not end at the end of the file.
    if (end >= fileSize) {
        file.Seek(0, FileAccess::Origin::End);
        return false;
    }
    CxMemUnit* u = CxMemUnit::Create();
    if (!u)
        return false;
    std::memcpy(u->buffer, &head, sizeof head);
    u->length = uint32_t(kFrameHeadSize);
    // The head keeps the recorded length while u->length stays 22, so Held() returns 0 for such a
    // unit.
    if (head.length > kMaxPayload) {
        // Passed over; the unit carries its head alone.
        file.Seek(int64_t(end), FileAccess::Origin::Begin);
        *unit = u;
        return true;
    }
    if (file.Read(u->Payload(), head.length) != head.length) {
        delete u;
        return false;
    }
    uint32_t held = head.length;
    if (convertGps && head.Kind() == kKindGps) {
        // The result is a separate copy, so it can overwrite the raw bytes. u->length becomes 22 +
        // 40 = 62, but the length inside the head stays as recorded.
        GpsRecord g = ConvertGps(u->Payload(), held);
        std::memcpy(u->Payload(), &g, sizeof g);
        held = sizeof g;
    }
    u->length = uint32_t(kFrameHeadSize) + held;
    *unit = u;
    return true;
}

bool CxFileReader::FindNextHead()
{
    static const uint8_t pattern[8] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    uint8_t buf[4096 + 7];
    uint32_t carry = 0;
    uint64_t base = file.Position();
    for (;;) {
        uint32_t got = file.Read(buf + carry, 4096);
        uint32_t have = carry + got;
        for (uint32_t i = 0; i + 8 <= have; ++i) {
            if (std::memcmp(buf + i, pattern, 8) == 0) {
                file.Seek(int64_t(base + i), FileAccess::Origin::Begin);
                return true;
            }
        }
        if (got == 0) {
            file.Seek(0, FileAccess::Origin::End);
            return false;
        }
        // Up to 7 bytes are carried over in case a pattern straddles two blocks. After a first
        // full block, starts 0 to 4088 are done and base grows by 4089, keeping it the file offset
        // of buf[0].
        uint32_t keep = have < 7 ? have : 7;
        std::memmove(buf, buf + have - keep, keep);
        base += have - keep;
        carry = keep;
    }
}
