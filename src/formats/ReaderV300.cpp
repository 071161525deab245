/*
 * Opens, plays and repairs recordings with the version word 0x300. Open takes duration and index
 * from the trailer if there is one, and otherwise turns to the side file and, for the duration
 * alone, to a scan of the records. ReadFrame and SeekStep then move the shared file position from
 * record to record and keep currentTime at the last video head. RepairIndex serves files with
 * neither trailer nor side file: it walks the records for key frames and appends an index and a
 * trailer, which the next Open will find.
 */
#include "ReaderV300.h"

#include "DurationScan.h"
#include "Trailer.h"

#include <cstring>

namespace {
constexpr uint64_t kV3HeaderSize = 100;
// At 8 bytes an entry this is 128000 entries, far more than the 12500 that the index budget below
// lets in, so the duration can reach beyond the loaded index.
constexpr size_t kSideFileReadLimit = 1024000;   // bytes of a side file that count for the duration
constexpr uint32_t kSideFileIndexBudget = 100000; // bytes of a side file loaded as the index

template <typename T> T Le(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool IsV3Video(uint8_t type) { return (type >> 4) == kKindVideo; }

// Relies on the entries being in time order. Times from 1000 to 61500 give 60500; an empty list or
// a single entry gives 0.
uint32_t SpanMs(const std::vector<IndexEntry>& e)
{
    return e.empty() ? 0u : uint32_t(e.back().time - e.front().time);
}
} // namespace

bool CFileReaderV300::Open(const std::string& p, int writable)
{
    if (!OpenFile(p, FileAccess::Access::ReadWriteElseRead, LockFor(writable)))
        return false;
    uint8_t h[kV3HeaderSize] = {};
    FrameHead firstHead;
    // The tests run in this order so that ReadHead finds the file positioned right behind the
    // header. Only a Short result rejects the file.
    if (file.Read(h, sizeof h) != sizeof h || Le<uint32_t>(h) != kFileMagic || Le<uint32_t>(h + 4) != 0x300 ||
        ReadHead(HeadForm::Bytes20, &firstHead) == HeadRead::Short) {
        Close();
        return false;
    }
    startTime = currentTime = firstHead.timestamp;
    // Kept because the file is opened for writing where possible whatever the caller asked;
    // IsWritable alone would not tell RepairIndex that the lock is exclusive.
    m_v3WriteAsked = writable != 0;

    std::memcpy(m_v3Name, h + 8, sizeof m_v3Name);
    m_v3HeaderValue32 = Le<uint32_t>(h + 32);
    m_v3FrameRate = h[37];
    m_v3AudioFormat = h[38];
    m_v3AudioPresent = h[39];
    m_v3Width = Le<uint16_t>(h + 40);
    m_v3Height = Le<uint16_t>(h + 42);

    Trailer t;
    bool indexFromTrailer = false;
    if (ReadTrailer(file, &t) == TrailerRead::Present) {
        m_v3Duration = t.duration;
        // A trailer can give the duration and still name no index; then the side file is tried for
        // the index further down.
        if (t.indexOffset != 0 && t.indexSize != 0) {
            index.LoadFromFile(file, t.indexOffset, t.indexSize);
            indexFromTrailer = true;
        }
    } else {
        std::vector<IndexEntry> side;
        if (V3ReadSideFile(p, kSideFileReadLimit, &side)) {
            // Rounded down to whole seconds, so 60500 ms give 60. A side file that opens but holds
            // no whole entry gives 0, and the scan is not tried.
            m_v3Duration = SpanMs(side) / 1000;
        } else {
            uint64_t first;
            uint32_t seconds;
            if (durationscan::FirstVideoTime(file, kV3HeaderSize, IsV3Video, &first) &&
                durationscan::LastVideoSpan(file, fileSize, first, IsV3Video, 0, false, &seconds))
                m_v3Duration = seconds;
        }
    }
    if (!indexFromTrailer)
        V3LoadSideIndex(p);

    SeekToFirstFrame();
    path = p;
    return true;
}

bool CFileReaderV300::V3ReadSideFile(const std::string& recording, size_t maxBytes, std::vector<IndexEntry>* entries)
{
    FileAccess side;
    if (!side.Open(V3SidePath(recording), FileAccess::Access::Read, FileAccess::Lock::Shared))
        return false;
    uint64_t size = side.Size();
    // Compared at 64 bits before narrowing, so a huge side file cannot wrap to a small size.
    size_t want = size < maxBytes ? size_t(size) : maxBytes;
    // Drops a partial entry at the end: 30 bytes make 3 entries and 24 bytes to read. The second
    // resize does the same for a read that came up short.
    entries->resize(want / sizeof(IndexEntry));
    uint32_t bytes = uint32_t(entries->size() * sizeof(IndexEntry));
    uint32_t got = side.Read(entries->data(), bytes);
    entries->resize(got / sizeof(IndexEntry));
    return true;
}

void CFileReaderV300::V3LoadSideIndex(const std::string& recording)
{
    FileAccess side;
    if (side.Open(V3SidePath(recording), FileAccess::Access::Read, FileAccess::Lock::Shared))
        index.LoadFromFile(side, 0, kSideFileIndexBudget);
}

uint64_t CFileReaderV300::FirstRecordOffset() { return kV3HeaderSize; }

void CFileReaderV300::SeekStep()
{
    FrameHead head;
    // Any result but Ok ends the search and leaves currentTime as it was.
    while (ReadHead(HeadForm::Bytes20, &head) == HeadRead::Ok) {
        if (head.Kind() == kKindVideo) {
            file.Seek(-20, FileAccess::Origin::Current);
            currentTime = head.timestamp;
            return;
        }
        SkipPayload(head.length);
    }
}

bool CFileReaderV300::ReadFrame(CxMemUnit** unit)
{
    *unit = nullptr;
    if (!file.IsOpen())
        return false;
    FrameHead head;
    if (ReadHead(HeadForm::Bytes20, &head) != HeadRead::Ok)
        return false;
    if (head.Kind() == kKindVideo)
        currentTime = head.timestamp;
    return BuildUnit(head, false, unit);
}

bool CFileReaderV300::V3ScanKeyFrames()
{
    // Starts empty, so that entries loaded by Open do not mix with those found now.
    index.Clear();
    file.Seek(int64_t(kV3HeaderSize), FileAccess::Origin::Begin);
    uint32_t ordinal = 0;
    while (!file.AtEnd()) {
        // Tested once per record, so a stop request takes effect before the next head is read.
        if (repairStopFlag.load() != 0)
            return false;
        const uint64_t at = file.Position();
        // Index entries hold 32-bit offsets; a head beyond them cannot be indexed.
        if (at > UINT32_MAX)
            break;
        uint8_t raw[20];
        // Fewer than 20 bytes left is the normal end of the walk, not a failure, so the result is
        // still true.
        if (file.Read(raw, sizeof raw) != sizeof raw)
            break;
        FrameHead head = MapHead(HeadForm::Bytes20, raw);
        if (!head.MagicsMatch()) {
            // Stray bytes: the lengths read from them would derail the walk, so find the next head.
            file.Seek(int64_t(at + 1), FileAccess::Origin::Begin);
            if (!FindNextHead())
                break;
            continue;
        }
        // The time field receives the ordinal, not a timestamp: the first three key frames get 1,
        // 2 and 3. RepairIndex therefore writes a duration of key frames less one, so 61 of them
        // give 60.
        if (head.Kind() == kKindVideo && head.keyFrame == 1)
            index.Append(IndexEntry{++ordinal, uint32_t(at)});
        SkipPayload(head.length);
    }
    return true;
}

void CFileReaderV300::RepairIndex()
{
    if (!file.IsOpen())
        return;
    Trailer t;
    // Goes on only when the trailer is plainly absent; any other result leaves the file untouched.
    if (ReadTrailer(file, &t) != TrailerRead::Absent)
        return;
    std::vector<IndexEntry> side;
    if (V3ReadSideFile(path, kSideFileReadLimit, &side)) {
        // Adds a second before dividing, unlike Open: 60500 ms give 61, and an empty side file
        // gives 1.
        m_v3Duration = (SpanMs(side) + 1000u) / 1000u;
        return;
    }
    // Writing needs a file we may change, held under the exclusive lock of a writable open.
    if (!m_v3WriteAsked || !file.IsWritable())
        return;
    if (!V3ScanKeyFrames())
        return;
    std::vector<IndexEntry> entries = index.Entries();
    // A trailer ends every later repair: never write one that holds nothing.
    if (entries.empty())
        return;
    // The old end of the file is both the index offset that goes into the trailer and the length
    // to return to if writing fails.
    const uint64_t e = file.Seek(0, FileAccess::Origin::End);
    index.WriteToFile(file);
    // For 61 entries the size field is 488 bytes. The trailer is written after the index because
    // it is looked for at the end of the file.
    Trailer written{entries.back().time - entries.front().time, uint32_t(e),
                    uint32_t(entries.size() * sizeof(IndexEntry))};
    uint8_t bytes[kTrailerSize];
    EncodeTrailer(written, bytes);
    file.Write(bytes, sizeof bytes);
    // A full disk part way: take the half-written index off again, so the file ends with its
    // records as before and a later repair starts from the same place.
    if (!file.Flush() || file.WriteFailed())
        file.Truncate(e);
}

void CFileReaderV300::GetFileInfo(FileInfo* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->name, m_v3Name, strnlen(m_v3Name, sizeof m_v3Name));
    info->duration = uint32_t(GetDuration());
    info->headerValue32 = m_v3HeaderValue32;
    info->frameRate = m_v3FrameRate;
    info->width = m_v3Width;
    info->height = m_v3Height;
    info->audioFormat = m_v3AudioFormat;
}

int CFileReaderV300::GetAudioFormat() { return m_v3AudioFormat; }
int CFileReaderV300::GetDuration() { return int(m_v3Duration); }
bool CFileReaderV300::HasAudio() { return m_v3AudioPresent != 0; }
int CFileReaderV300::GetFrameRate() { return m_v3FrameRate; }
int CFileReaderV300::GetWidth() { return m_v3Width; }
int CFileReaderV300::GetHeight() { return m_v3Height; }
