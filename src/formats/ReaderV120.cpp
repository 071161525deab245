/*
 * Opens and plays recordings with the version words 0x101 and 0x102. Open checks the header and
 * the first record head, copies the header fields, then settles duration and index before it
 * rewinds to the records. From there ReadFrame hands out one record per call, while SeekStep moves
 * on to the next video head; both work on the one shared file position and keep currentTime at the
 * video record they met last. The getters return what Open stored.
 */
#include "ReaderV120.h"

#include "DurationScan.h"
#include "Trailer.h"

#include <cstring>

namespace {
constexpr uint64_t kV1HeaderSize = 100;

template <typename T> T Le(const uint8_t* p)
{
    // Copied rather than cast, because header fields may lie at unaligned offsets; the bytes are
    // taken in host order, so this needs a little-endian machine.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool IsV1Video(uint8_t type) { return type == kKindVideo; }
} // namespace

bool CFileReaderV120::Open(const std::string& p, int writable)
{
    if (!OpenFile(p, FileAccess::Access::ReadWriteElseRead, LockFor(writable)))
        return false;
    uint8_t h[kV1HeaderSize] = {};
    uint32_t version = 0;
    // After a short read version stays 0, which the test below rejects.
    if (file.Read(h, sizeof h) == sizeof h)
        version = Le<uint32_t>(h + 4);
    FrameHead firstHead;
    // ReadHead stands last because it consumes the 20 bytes after a header already found good.
    // BadMagic does not reject the file.
    if (Le<uint32_t>(h) != kFileMagic || (version != 0x101 && version != 0x102) ||
        ReadHead(HeadForm::Bytes20, &firstHead) == HeadRead::Short) {
        Close();
        return false;
    }
    startTime = currentTime = firstHead.timestamp;

    std::memcpy(m_v1Name, h + 8, sizeof m_v1Name);
    m_v1Duration = Le<uint32_t>(h + 28);
    m_v1HeaderValue32 = Le<uint32_t>(h + 32);
    m_v1FrameRate = h[37];
    m_v1Width = Le<uint16_t>(h + 38);
    m_v1Height = Le<uint16_t>(h + 40);
    m_v1AudioFormat = h[42];
    m_v1AudioPresent = h[43];
    m_v1IndexOffset = Le<uint32_t>(h + 44);
    m_v1IndexSize = Le<uint32_t>(h + 48);

    if (version == 0x102) {
        Trailer t;
        // A present trailer replaces all three header values together; otherwise those of the
        // header stand.
        if (ReadTrailer(file, &t) == TrailerRead::Present) {
            m_v1Duration = t.duration;
            m_v1IndexOffset = t.indexOffset;
            m_v1IndexSize = t.indexSize;
        }
    }

    // Recorders often leave the written length stale; the records themselves are trusted more.
    uint64_t first;
    uint32_t seconds;
    // The second scan needs the time found by the first, hence the order. If either fails, the
    // duration from header or trailer stays.
    if (durationscan::FirstVideoTime(file, kV1HeaderSize, IsV1Video, &first) &&
        durationscan::LastVideoSpan(file, fileSize, first, IsV1Video, 2, true, &seconds))
        m_v1Duration = seconds;

    if (m_v1IndexOffset != 0 && m_v1IndexSize != 0)
        index.LoadFromFile(file, m_v1IndexOffset, m_v1IndexSize);

    // The trailer read and the scans moved the file position, so it is set back to the records.
    SeekToFirstFrame();
    path = p;
    return true;
}

uint64_t CFileReaderV120::FirstRecordOffset() { return kV1HeaderSize; }

void CFileReaderV120::SeekStep()
{
    FrameHead head;
    for (;;) {
        uint64_t at = file.Position();
        HeadRead r = ReadHead(HeadForm::Bytes20, &head);
        if (r == HeadRead::Short || r == HeadRead::AtEnd)
            return;
        if (r == HeadRead::BadMagic) {
            // Starting one byte further on keeps the search from meeting the same bad position
            // again.
            file.Seek(int64_t(at + 1), FileAccess::Origin::Begin);
            if (!FindNextHead())
                return;
            r = ReadHead(HeadForm::Bytes20, &head);
            if (r == HeadRead::Short || r == HeadRead::AtEnd)
                return;
        }
        if (head.type == kKindVideo) {
            // Steps back over the head just read, so that the next ReadFrame begins with it.
            file.Seek(-20, FileAccess::Origin::Current);
            currentTime = head.timestamp;
            return;
        }
        SkipPayload(head.length);
    }
}

bool CFileReaderV120::ReadFrame(CxMemUnit** unit)
{
    *unit = nullptr;
    if (!file.IsOpen())
        return false;
    FrameHead head;
    if (ReadHead(HeadForm::Bytes20, &head) != HeadRead::Ok)
        return false;
    // Compared before the shift below, while the type is still the bare kind.
    if (head.type == kKindVideo)
        currentTime = head.timestamp;
    // The kind is stored alone; units carry it in the high nibble.
    head.type = uint8_t(head.type << 4);
    return BuildUnit(head, false, unit);
}

void CFileReaderV120::GetFileInfo(FileInfo* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    // A name that fills all 20 bytes has no terminator; strnlen stops at the end of the array.
    std::memcpy(info->name, m_v1Name, strnlen(m_v1Name, sizeof m_v1Name));
    info->duration = uint32_t(GetDuration());
    info->headerValue32 = m_v1HeaderValue32;
    info->frameRate = m_v1FrameRate;
    info->width = m_v1Width;
    info->height = m_v1Height;
    info->audioFormat = m_v1AudioFormat;
}

int CFileReaderV120::GetAudioFormat() { return m_v1AudioFormat; }
int CFileReaderV120::GetDuration() { return int(m_v1Duration); }
bool CFileReaderV120::HasAudio() { return m_v1AudioPresent != 0; }
int CFileReaderV120::GetFrameRate() { return m_v1FrameRate; }
int CFileReaderV120::GetWidth() { return m_v1Width; }
int CFileReaderV120::GetHeight() { return m_v1Height; }
