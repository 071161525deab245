/*
 * Writes an AVI file with one H.264 video stream and one audio stream. The calls go Open,
 * SetVideo, then video and audio chunks in any mix, then Finish. SetVideo writes a header with
 * provisional sizes; the chunks follow it while the video index grows in memory, and Finish
 * appends that index and writes the header again with the real numbers. m_dataEnd follows the end
 * of the chunks and feeds the index offsets, the size limit and the final sizes. The first error
 * is kept and makes later chunk writes and Finish return false.
 */
#include "AviFileWriter.h"

#include "PlatformFile.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kIndexGrowth = 1000;
constexpr uint32_t kFlagKeyFrame = 0x10;
constexpr uint32_t kUnknown = 0xFFFFFFFF;   // sizes of the provisional header

// Little-endian byte image of the header, appended field by field in file order.
class HeaderImage {
public:
    // Copies exactly four characters and no terminator, so t must point to at least four.
    void Tag(const char* t) { m_bytes.insert(m_bytes.end(), t, t + 4); }
    // Lowest byte first: 292 (0x124) is stored as 24 01 00 00.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void U16(uint16_t v)
    {
        m_bytes.push_back(uint8_t(v));
        m_bytes.push_back(uint8_t(v >> 8));
    }
    void Zero(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

std::FILE* OpenForWriting(const std::filesystem::path& path)
{
    return os::OpenStream(os::Utf8FromPath(path), "wb");
}

} // namespace

AviFileWriter::AviFileWriter() { Init(); }

AviFileWriter::~AviFileWriter()
{
    if (m_file)
        std::fclose(m_file);
}

// Leaves m_file and m_sizeLimit as they are.
void AviFileWriter::Init()
{
    m_started = false;
    m_audioPresent = false;
    m_failed = false;
    m_error = 0;
    m_full = false;
    m_index.clear();
    m_videoChunks = 0;
    m_audioChunks = 0;
    m_audioBytes = 0;
    m_audioFormat = AviAudioFormat();
    m_microSecPerFrame = 0;
    m_rate = 0;
    m_width = 0;
    m_height = 0;
    m_dataStart = m_dataEnd = m_indexStart = m_fileEnd = 0;
}

bool AviFileWriter::Open(const std::filesystem::path& path)
{
    // A file still open here is closed without Finish, so it keeps its provisional header and gets
    // no index.
    if (m_file)
        std::fclose(m_file);
    m_file = OpenForWriting(path);
    return m_file != nullptr;
}

// Takes its reason from errno, so it must be called directly after the failing call.
void AviFileWriter::Fail()
{
    // The first failure is the one worth reporting.
    if (!m_failed)
        m_error = errno;
    m_failed = true;
}

bool AviFileWriter::Put(const void* data, size_t size)
{
    // An empty write skips fwrite. The return value reflects earlier failures too, not just this
    // write.
    if (size && std::fwrite(data, 1, size, m_file) != size)
        Fail();
    return !m_failed;
}

bool AviFileWriter::Flush()
{
    if (std::fflush(m_file) != 0)
        Fail();
    return !m_failed;
}

bool AviFileWriter::SetVideo(uint32_t framesPerSecond, uint32_t width, uint32_t height)
{
    if (!m_file)
        return false;
    // A header that says 0 frames per second yields 0 rather than a division by zero.
    m_microSecPerFrame = framesPerSecond ? 1000000u / framesPerSecond : 0;
    // Paired with the scale of 1000 in the header: 25 frames per second are stored as 25000 /
    // 1000.
    m_rate = framesPerSecond * 1000u;
    m_width = width;
    m_height = height;
    // The audio list is in the header from the start, even if no sound ever arrives, because its
    // size cannot change once chunks follow it.
    m_audioPresent = true;
    m_started = true;
    if (!WriteHeader())
        return false;
    const long position = std::ftell(m_file);
    if (position < 0) {
        Fail();
        return false;
    }
    m_dataStart = m_dataEnd = uint64_t(position);
    return true;
}

bool AviFileWriter::FitsWith(uint64_t chunkBytes, uint32_t newEntries)
{
    const uint64_t entries = uint64_t(m_index.size()) + newEntries;
    // Room is kept for the index as well: 8 bytes of chunk head and 16 per entry. With m_dataEnd
    // 1000, a 110-byte chunk and 3 entries, 1000 + 110 + 8 + 48 = 1166 is held against the limit.
    // A refusal sets m_full but not m_failed, so Finish can still complete the file.
    if (m_dataEnd + chunkBytes + 8 + 16 * entries > m_sizeLimit) {
        m_full = true;
        return false;
    }
    return true;
}

// The length field holds the payload alone, while m_dataEnd also counts the head and pad byte: 101
// bytes with a pad advance it by 8 + 101 + 1 = 110.
bool AviFileWriter::WriteChunk(const char tag[4], const uint8_t* payload, uint32_t length, bool pad)
{
    uint8_t head[8];
    std::memcpy(head, tag, 4);
    for (int i = 0; i < 4; ++i)
        head[4 + i] = uint8_t(length >> (8 * i));
    const uint8_t zero = 0;
    Put(head, sizeof head);
    Put(payload, length);
    if (pad)
        Put(&zero, 1);
    // Flushing after each chunk brings a write error out at the chunk that caused it.
    Flush();
    m_dataEnd += 8 + uint64_t(length) + (pad ? 1 : 0);
    return !m_failed;
}

bool AviFileWriter::WriteVideoChunk(const uint8_t* payload, uint32_t length, bool key)
{
    if (!m_started || m_failed)
        return false;
    const bool pad = (length & 1) != 0;
    if (!FitsWith(8 + uint64_t(length) + (pad ? 1 : 0), 1))
        return false;
    try {
        // Growing here, inside the try, means the push_back below does not allocate. A shortage
        // becomes an ordinary failure, with errno set by hand because Fail reads it.
        if (m_index.size() == m_index.capacity())
            m_index.reserve(m_index.size() + kIndexGrowth);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        Fail();
        return false;
    }
    // The offset counts from the start of the file and names the chunk's head, so it must be taken
    // before WriteChunk moves m_dataEnd. It has 32 bits, so m_sizeLimit has to stay below 4 GiB.
    m_index.push_back({key ? kFlagKeyFrame : 0u, uint32_t(m_dataEnd), length});
    ++m_videoChunks;
    return WriteChunk("00dc", payload, length, pad);
}

bool AviFileWriter::WriteAudioChunk(const uint8_t* payload, uint32_t length)
{
    // Before SetVideo this is still false, so early sound is dropped and reported as success.
    if (!m_audioPresent)
        return true;
    if (!m_started || m_failed)
        return false;
    // Only video chunks are indexed, so no new entry is counted.
    if (!FitsWith(8 + uint64_t(length), 0))
        return false;
    ++m_audioChunks;
    m_audioBytes += length;
    return WriteChunk("01wb", payload, length, false);
}

bool AviFileWriter::WriteIndex()
{
    HeaderImage idx;
    idx.Tag("idx1");
    // The size of the entries without the 8-byte head; FitsWith and Finish count on the same 8 +
    // 16 * entries.
    idx.U32(uint32_t(16 * m_index.size()));
    for (const IndexEntry& e : m_index) {
        idx.Tag("00dc");
        idx.U32(e.flags);
        idx.U32(e.offset);
        idx.U32(e.length);
    }
    Put(idx.Bytes().data(), idx.Bytes().size());
    return Flush();
}

bool AviFileWriter::WriteHeader()
{
    // m_fileEnd is 0 until Finish sets it, which tells the two passes apart. Both must produce the
    // same number of bytes, or the second would overwrite the first chunk or leave a gap.
    const bool final = m_fileEnd != 0;
    const uint32_t area = m_width * m_height;
    HeaderImage h;
    h.Tag("RIFF");
    // A RIFF size leaves out its own tag and size field, 8 bytes.
    h.U32(final ? uint32_t(m_fileEnd - 8) : kUnknown);
    h.Tag("AVI ");
    h.Tag("LIST");
    // Contents of the list: "hdrl" 4, "avih" 8 + 56, the video list 8 + 116 and the audio list 8 +
    // 92 make 292, or 192 without audio. A field added below must be added here too.
    h.U32(m_audioPresent ? 292 : 192);
    h.Tag("hdrl");
    h.Tag("avih");
    h.U32(56);
    h.U32(m_microSecPerFrame);
    h.U32(0xFFFFFFFF);           // maximum bytes per second
    h.U32(0);                    // padding granularity
    h.U32(0x910);                // has index, interleaved, trust chunk types
    h.U32(uint32_t(m_index.size()));
    h.U32(0);                    // initial frames
    h.U32(m_audioPresent ? 2 : 1);
    h.U32(1000000);              // suggested buffer size
    h.U32(m_width);
    h.U32(m_height);
    h.Zero(16);

    h.Tag("LIST");
    // "strl" 4, "strh" 8 + 56 and "strf" 8 + 40.
    h.U32(116);
    h.Tag("strl");
    h.Tag("strh");
    h.U32(56);
    h.Tag("vids");
    h.Tag("h264");
    h.U32(0);                    // flags
    h.U16(0);                    // priority
    h.U16(0);                    // language
    h.U32(0);                    // initial frames
    h.U32(1000);                 // scale
    h.U32(m_rate);
    h.U32(0);                    // start
    h.U32(m_videoChunks);
    h.U32(area * 3);             // suggested buffer size
    h.U32(0xFFFFFFFF);           // quality
    h.U32(area);                 // sample size
    h.U16(0);
    h.U16(0);
    h.U16(uint16_t(m_width));
    h.U16(uint16_t(m_height));
    h.Tag("strf");
    h.U32(40);
    h.U32(40);                   // bitmap header size
    h.U32(m_width);
    h.U32(m_height);
    h.U16(1);                    // planes
    h.U16(24);                   // bits per pixel
    h.Tag("h264");
    h.U32(area);                 // image size
    h.Zero(16);

    if (m_audioPresent) {
        h.Tag("LIST");
        // "strl" 4, "strh" 8 + 56 and "strf" 8 + 16.
        h.U32(92);
        h.Tag("strl");
        h.Tag("strh");
        h.U32(56);
        h.Tag("auds");
        h.Tag(m_audioFormat.handler);
        h.U32(0);
        h.U16(0);
        h.U16(0);
        h.U32(0);                // initial frames
        // The stream counts in blocks at the coded byte rate, so players time the sound right.
        const uint32_t block = std::max<uint32_t>(m_audioFormat.blockAlign, 1);
        h.U32(block);            // scale
        h.U32(m_audioFormat.bytesPerSecond);   // rate
        h.U32(0);                // start
        // Whole blocks only: 1001 bytes in blocks of 2 count as 500. The total is kept in 64 bits
        // and capped to fit the field.
        h.U32(uint32_t(std::min<uint64_t>(m_audioBytes / block, 0xFFFFFFFFu)));   // length
        h.U32(409600);           // suggested buffer size
        h.U32(0xFFFFFFFF);       // quality
        h.U32(block);            // sample size
        h.Zero(8);               // frame rectangle
        h.Tag("strf");
        h.U32(16);
        h.U16(m_audioFormat.formatTag);
        h.U16(1);                // channels
        h.U32(8000);             // samples per second
        h.U32(m_audioFormat.bytesPerSecond);
        h.U16(m_audioFormat.blockAlign);
        h.U16(m_audioFormat.bitsPerSample);
    }

    h.Tag("LIST");
    // The movie list holds "movi" and every chunk, up to the index.
    h.U32(final ? uint32_t(m_indexStart - (h.Bytes().size() + 4)) : kUnknown);
    // With audio this tag sits at byte 320 and the first chunk at 324, so a movie without chunks
    // has a list size of 4.
    h.Tag("movi");
    Put(h.Bytes().data(), h.Bytes().size());
    return Flush();
}

bool AviFileWriter::Finish()
{
    if (!m_file)
        return false;
    if (m_started) {
        // The stream already stands at this position, since chunks are written one after another.
        m_indexStart = m_dataEnd;
        WriteIndex();
        // Has to be set before WriteHeader, which takes a nonzero value as the sign to write final
        // sizes.
        m_fileEnd = m_indexStart + 8 + 16 * uint64_t(m_index.size());
        if (std::fseek(m_file, 0, SEEK_SET) != 0)
            Fail();
        else
            WriteHeader();
    }
    // Closing can still fail to write data, so its result counts. The stream is gone even then,
    // and clearing m_file keeps the destructor from closing it again.
    if (std::fclose(m_file) != 0)
        Fail();
    m_file = nullptr;
    return !m_failed;
}
