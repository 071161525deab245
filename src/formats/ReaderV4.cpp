#include "ReaderV4.h"

#include <cstring>

namespace {
constexpr uint64_t kV4HeaderSize = 100;
constexpr uint32_t kV4MaxOffsetStep = 2000000;   // 4.02: a larger jump between entries ends the index
constexpr int kV4ZeroEntriesEndingIndex = 5;     // 4.00 / 4.01: the fifth (0,0) entry ends the index
constexpr int kV4ProbeHeads = 101;

template <typename T> T Le(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace

HeadForm CFileReaderV400::V4HeadForm() const
{
    switch (m_v4Version) {
    case 0x401: return HeadForm::Bytes22;
    case 0x402: return HeadForm::Bytes24;
    default: return HeadForm::Bytes20;
    }
}

bool CFileReaderV400::Open(const std::string& p, int writable)
{
    if (!OpenFile(p, FileAccess::Access::Read, LockFor(writable)))
        return false;
    uint8_t h[kV4HeaderSize] = {};
    if (file.Read(h, sizeof h) != sizeof h || Le<uint32_t>(h) != kFileMagic || Le<uint32_t>(h + 4) != m_v4Version) {
        Close();
        return false;
    }
    std::memcpy(m_v4Name, h + 8, sizeof m_v4Name);
    m_v4HeaderValue32 = Le<uint32_t>(h + 32);
    m_v4FrameRate = h[37];
    m_v4AudioFormat = h[38];
    m_v4AudioPresent = h[39];
    m_v4Width = Le<uint16_t>(h + 40);
    m_v4Height = Le<uint16_t>(h + 42);
    m_v4IndexCount = Le<uint32_t>(h + 45);

    // The records begin after the C entries, and the first picture is read there: a header
    // that promises more entries than the file can hold can never open, so it fails before
    // any entry is read (a count of 0xFFFFFFFF would otherwise walk the whole file).
    if (FirstRecordOffset() + HeadFormSize(V4HeadForm()) > fileSize || !V4ReadIndex() || !V4ProbeFirstPicture()) {
        Close();
        return false;
    }
    SeekToFirstFrame();
    path = p;
    return true;
}

bool CFileReaderV400::V4ReadIndex()
{
    file.Seek(int64_t(kV4HeaderSize), FileAccess::Origin::Begin);
    bool any = false;
    IndexEntry first{}, last{};
    uint32_t previousOffset = 0;
    int zeroEntries = 0;
    for (uint32_t i = 0; i < m_v4IndexCount; ++i) {
        IndexEntry e;
        if (file.Read(&e, sizeof e) != sizeof e)
            return false;
        if (m_v4Version == 0x402) {
            if (e.offset >= fileSize || uint32_t(e.offset - previousOffset) > kV4MaxOffsetStep ||
                (e.time == 0 && e.offset == 0))
                break;
            previousOffset = e.offset;
        } else if (e.time == 0 && e.offset == 0) {
            // Unused slots are passed over; only a run of them ends the table.
            if (++zeroEntries == kV4ZeroEntriesEndingIndex)
                break;
            continue;
        }
        index.Append(e);
        if (!any)
            first = e;
        last = e;
        any = true;
    }
    m_v4Duration = any ? uint32_t(last.time - first.time + 1000u) / 1000u : 1u;
    return true;
}

bool CFileReaderV400::V4ProbeFirstPicture()
{
    SeekToFirstFrame();
    const HeadForm form = V4HeadForm();
    FrameHead head;

    if (m_v4Version == 0x400) {
        // The first head after the index gives the start, whatever it holds.
        if (ReadHead(form, &head) == HeadRead::Short)
            return false;
        startTime = currentTime = head.timestamp;
        return true;
    }

    int counted = 0;
    while (counted < kV4ProbeHeads) {
        uint64_t at = file.Position();
        if (ReadHead(form, &head) == HeadRead::Short)
            return false;
        if (m_v4Version == 0x402 && !head.MagicsMatch()) {
            // Stray bytes: try again one byte further on; such retries are not counted.
            // Searching for the magic words directly ends where the byte-by-byte retries would.
            file.Seek(int64_t(at + 1), FileAccess::Origin::Begin);
            if (!FindNextHead())
                return false;
            continue;
        }
        if (head.keyFrame == 1) {
            startTime = currentTime = head.timestamp;
            return true;
        }
        ++counted;
        SkipPayload(head.length);
    }
    return false;
}

uint64_t CFileReaderV400::FirstRecordOffset()
{
    return kV4HeaderSize + 8ull * m_v4IndexCount;
}

void CFileReaderV400::SeekStep()
{
    const HeadForm form = V4HeadForm();
    FrameHead head;
    while (ReadHead(form, &head) == HeadRead::Ok) {
        if (head.Kind() == kKindVideo) {
            file.Seek(-int64_t(HeadFormSize(form)), FileAccess::Origin::Current);
            currentTime = head.timestamp;
            return;
        }
        SkipPayload(head.length);
    }
}

bool CFileReaderV400::ReadFrame(CxMemUnit** unit)
{
    *unit = nullptr;
    if (!file.IsOpen())
        return false;
    FrameHead head;
    if (ReadHead(V4HeadForm(), &head) != HeadRead::Ok)
        return false;
    if (head.Kind() == kKindVideo)
        currentTime = head.timestamp;
    return BuildUnit(head, m_v4Version == 0x402, unit);
}

void CFileReaderV400::GetFileInfo(FileInfo* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->name, m_v4Name, strnlen(m_v4Name, sizeof m_v4Name));
    info->duration = uint32_t(GetDuration());
    info->headerValue32 = m_v4HeaderValue32;
    info->frameRate = m_v4FrameRate;
    info->width = m_v4Width;
    info->height = m_v4Height;
    info->audioFormat = m_v4AudioFormat;
}

// The index lives in the header area and is never rebuilt; the repair only rewinds.
void CFileReaderV400::RepairIndex()
{
    if (file.IsOpen())
        file.Seek(int64_t(kV4HeaderSize), FileAccess::Origin::Begin);
}

void CFileReaderV402::RepairIndex() {}

int CFileReaderV400::GetAudioFormat() { return m_v4AudioFormat; }
int CFileReaderV400::GetDuration() { return int(m_v4Duration); }
bool CFileReaderV400::HasAudio() { return m_v4AudioPresent != 0; }
int CFileReaderV400::GetFrameRate() { return m_v4FrameRate; }
int CFileReaderV400::GetWidth() { return m_v4Width; }
int CFileReaderV400::GetHeight() { return m_v4Height; }
