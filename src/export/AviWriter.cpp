#include "AviWriter.h"

#include "PlatformFile.h"

#include <cstdlib>
#include <cstring>
#include <string>

thread_local int AVI_last_error = AVI_ERR_NONE;

namespace {
thread_local std::string g_systemReason;
} // namespace

const char* AVI_system_reason() { return g_systemReason.c_str(); }

namespace {
constexpr uint32_t kIndexEntryBytes = 16;
constexpr int kIndexGrowth = 4096;
constexpr uint32_t kFlagKeyFrame = 0x10;
constexpr uint32_t kAvihHasIndex = 0x10;
constexpr uint32_t kAvihIsInterleaved = 0x10000;
constexpr int kMovieListOffset = kAviHeaderBytes - 12;   // "LIST" size "movi" just before the chunks
constexpr int kJunkEnd = kMovieListOffset - 8;           // the "JUNK" payload ends 8 bytes before

int Fail(int code)
{
    AVI_last_error = code;
    // Taken at once: the clean-up after a failure makes calls of its own.
    const bool system = code == AVI_ERR_OPEN || code == AVI_ERR_WRITE || code == AVI_ERR_CLOSE;
    g_systemReason = system ? os::LastErrorText() : std::string();
    return -1;
}

void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutCode(uint8_t* p, const char* code) { std::memcpy(p, code, 4); }

uint32_t MicrosecondsPerFrame(double fps)
{
    return fps < 0.001 ? 0 : uint32_t(1000000.0 / fps + 0.5);
}

// The header area as the finished file has it: main header, video stream list, the audio
// stream list when audio was written, and "JUNK" up to the movie list head.
void BuildHeader(const AVI_output* out, int movieEnd, bool indexWritten, uint8_t* h)
{
    std::memset(h, 0, kAviHeaderBytes);
    const bool audio = out->audio_channels != 0 && out->audio_bytes != 0;
    const int end = audio ? 328 : 220;   // end of the last stream list
    const uint32_t usPerFrame = MicrosecondsPerFrame(out->fps);

    PutCode(h + 0, "RIFF");
    Put32(h + 4, uint32_t(out->pos - 8));
    PutCode(h + 8, "AVI ");
    PutCode(h + 12, "LIST");
    Put32(h + 16, uint32_t(end - 20));
    PutCode(h + 20, "hdrl");
    PutCode(h + 24, "avih");
    Put32(h + 28, 56);
    Put32(h + 32, usPerFrame);
    Put32(h + 36, 10000000);
    Put32(h + 44, indexWritten ? (kAvihHasIndex | kAvihIsInterleaved) : kAvihIsInterleaved);
    Put32(h + 48, uint32_t(out->video_frames));
    Put32(h + 56, audio ? 2 : 1);
    Put32(h + 64, uint32_t(out->width));
    Put32(h + 68, uint32_t(out->height));

    PutCode(h + 88, "LIST");
    Put32(h + 92, 124);
    PutCode(h + 96, "strl");
    PutCode(h + 100, "strh");
    Put32(h + 104, 64);
    PutCode(h + 108, "vids");
    PutCode(h + 112, out->fourcc);
    Put32(h + 128, usPerFrame);
    Put32(h + 132, 1000000);
    Put32(h + 140, uint32_t(out->video_frames));
    Put32(h + 148, 0xFFFFFFFFu);
    PutCode(h + 172, "strf");
    Put32(h + 176, 40);
    Put32(h + 180, 40);
    Put32(h + 184, uint32_t(out->width));
    Put32(h + 188, uint32_t(out->height));
    Put16(h + 192, 1);
    Put16(h + 194, 24);
    PutCode(h + 196, out->fourcc);
    Put32(h + 200, uint32_t(out->width) * uint32_t(out->height));

    if (audio) {
        uint32_t sample = uint32_t((out->audio_bits + 7) / 8 * out->audio_channels);
        if (sample == 0)
            sample = 1;
        PutCode(h + 220, "LIST");
        Put32(h + 224, 100);
        PutCode(h + 228, "strl");
        PutCode(h + 232, "strh");
        Put32(h + 236, 64);
        PutCode(h + 240, "auds");
        Put32(h + 260, sample);
        Put32(h + 264, sample * uint32_t(out->audio_rate));
        Put32(h + 272, uint32_t(out->audio_bytes) / sample);
        Put32(h + 280, 0xFFFFFFFFu);
        Put32(h + 284, sample);
        PutCode(h + 304, "strf");
        Put32(h + 308, 16);
        Put16(h + 312, uint16_t(out->audio_format));
        Put16(h + 314, uint16_t(out->audio_channels));
        Put32(h + 316, uint32_t(out->audio_rate));
        Put32(h + 320, 2 * uint32_t(out->audio_rate));
        Put16(h + 324, 2);
        Put16(h + 326, 16);
    }

    PutCode(h + end, "JUNK");
    Put32(h + end + 4, uint32_t(kJunkEnd - end));
    PutCode(h + kMovieListOffset, "LIST");
    Put32(h + kMovieListOffset + 4, uint32_t(movieEnd - (kMovieListOffset + 8)));
    PutCode(h + kMovieListOffset + 8, "movi");
}

// Puts one media chunk: size check, index entry, chunk.
int PutChunk(AVI_output* out, const char* code, uint32_t flags, const uint8_t* data, uint32_t length)
{
    if (!out)
        return Fail(AVI_ERR_WRITE);
    // The file end after this chunk, the "idx1" head and one more index entry.
    const int64_t end = int64_t(out->pos) + int64_t(length) + int64_t(kIndexEntryBytes) * (out->index_count + 2);
    if (end > out->size_limit)
        return Fail(AVI_ERR_SIZELIMIT);
    if (AVI_append_index_entry(out, code, flags, uint32_t(out->pos), length) != 0)
        return -1;
    if (AVI_append_chunk(out, code, data, length) != 0) {
        // The chunk is not in the file: its entry must not be either, or the index would
        // point a player at whatever the next chunk writes there.
        --out->index_count;
        return -1;
    }
    return 0;
}
} // namespace

const char* AVI_error_text(int code)
{
    switch (code) {
    case AVI_ERR_SIZELIMIT: return "AVI writer - AVI file size limit reached";
    case AVI_ERR_OPEN: return "AVI writer - Error opening AVI file";
    case AVI_ERR_WRITE: return "AVI writer - Error writing to AVI file";
    case AVI_ERR_WRITE_INDEX: return "AVI writer - Error writing index (file may still be useable)";
    case AVI_ERR_CLOSE: return "AVI writer - Error closing AVI file";
    case AVI_ERR_NO_MEM: return "AVI writer - Out of memory (malloc failed)";
    default: return "AVI writer - No Error";
    }
}

AVI_output* AVI_open_output(const char* path)
{
    auto* out = static_cast<AVI_output*>(std::calloc(1, sizeof(AVI_output)));
    if (!out) {
        Fail(AVI_ERR_NO_MEM);
        return nullptr;
    }
    out->file = path ? os::OpenStream(path, "wb") : nullptr;
    if (!out->file) {
        std::free(out);
        Fail(AVI_ERR_OPEN);
        return nullptr;
    }
    static const uint8_t zeros[kAviHeaderBytes] = {};
    if (std::fwrite(zeros, 1, sizeof zeros, out->file) != sizeof zeros) {
        Fail(AVI_ERR_WRITE);
        std::fclose(out->file);
        std::free(out);
        return nullptr;
    }
    out->pos = kAviHeaderBytes;
    out->size_limit = kAviSizeLimit;
    return out;
}

void AVI_describe_video(AVI_output* out, int width, int height, double fps, const char* fourcc)
{
    if (!out)
        return;
    out->width = width;
    out->height = height;
    out->fps = fps;
    std::memset(out->fourcc, 0, sizeof out->fourcc);
    if (fourcc)
        std::strncpy(out->fourcc, fourcc, 4);
}

void AVI_describe_audio(AVI_output* out, int format, int channels, int rate, int bits)
{
    if (!out)
        return;
    out->audio_format = format;
    out->audio_channels = channels;
    out->audio_rate = rate;
    out->audio_bits = bits;
}

int AVI_append_index_entry(AVI_output* out, const char* code, uint32_t flags, uint32_t offset, uint32_t length)
{
    if (out->index_count >= out->index_capacity) {
        const size_t capacity = size_t(out->index_capacity) + kIndexGrowth;
        auto* grown = static_cast<uint8_t*>(std::realloc(out->index, capacity * kIndexEntryBytes));
        if (!grown)
            return Fail(AVI_ERR_NO_MEM);
        out->index = grown;
        out->index_capacity = int(capacity);
    }
    uint8_t* e = out->index + size_t(out->index_count) * kIndexEntryBytes;
    PutCode(e, code);
    Put32(e + 4, flags);
    Put32(e + 8, offset);
    Put32(e + 12, length);
    ++out->index_count;
    return 0;
}

int AVI_append_chunk(AVI_output* out, const char* code, const uint8_t* data, uint32_t length)
{
    uint8_t head[8];
    PutCode(head, code);
    Put32(head + 4, length);
    static const uint8_t pad = 0;
    bool ok = std::fwrite(head, 1, 8, out->file) == 8;
    if (ok && length)
        ok = std::fwrite(data, 1, length, out->file) == length;
    if (ok && (length & 1))
        ok = std::fwrite(&pad, 1, 1, out->file) == 1;
    if (!ok) {
        // Back to where the chunk began, so that the next one overwrites what got out.
        std::clearerr(out->file);
        os::SeekStream(out->file, uint64_t(out->pos));
        return Fail(AVI_ERR_WRITE);
    }
    out->pos += 8 + int(length + (length & 1));
    return 0;
}

int AVI_put_video_frame(AVI_output* out, const uint8_t* data, uint32_t length, bool keyFrame)
{
    if (PutChunk(out, "00db", keyFrame ? kFlagKeyFrame : 0, data, length) != 0)
        return -1;
    ++out->video_frames;
    return 0;
}

int AVI_put_audio_data(AVI_output* out, const uint8_t* data, uint32_t length)
{
    if (PutChunk(out, "01wb", 0, data, length) != 0)
        return -1;
    out->audio_bytes += int(length);
    return 0;
}

namespace {
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Keeps the first `count` chunks of the index and cuts the file after the last of them; what
// the stream still holds unwritten goes.
void KeepChunks(AVI_output* out, int count)
{
    os::DropBufferedOutput(out->file);
    std::clearerr(out->file);
    int frames = 0, audioBytes = 0;
    int64_t end = kAviHeaderBytes;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = out->index + size_t(i) * kIndexEntryBytes;
        const uint32_t length = Get32(e + 12);
        end = int64_t(Get32(e + 8)) + 8 + length + (length & 1);
        if (std::memcmp(e, "00db", 4) == 0)
            ++frames;
        else
            audioBytes += int(length);
    }
    out->index_count = count;
    out->video_frames = frames;
    out->audio_bytes = audioBytes;
    out->pos = int(end);
    // Nothing may follow the last chunk: the index goes there.
    if (!os::TruncateStream(out->file, uint64_t(end)))
        std::clearerr(out->file);
    os::SeekStream(out->file, uint64_t(end));
}

// After a failed write, bytes that the stream still holds never reached the file: they are
// dropped, and so is every chunk that is not in the file whole, so that the header and the
// index describe exactly what the file holds.
void KeepWhatTheFileHolds(AVI_output* out)
{
    os::DropBufferedOutput(out->file);
    std::clearerr(out->file);
    uint64_t fileSize = 0;
    const int64_t size = os::StreamFileSize(out->file, &fileSize) ? int64_t(fileSize) : kAviHeaderBytes;
    int whole = 0;
    while (whole < out->index_count) {
        const uint8_t* e = out->index + size_t(whole) * kIndexEntryBytes;
        const uint32_t length = Get32(e + 12);
        if (int64_t(Get32(e + 8)) + 8 + length + (length & 1) > size)
            break;
        ++whole;
    }
    KeepChunks(out, whole);
}

// Appends "idx1" and makes sure it reached the file.
bool WriteIndex(AVI_output* out)
{
    return AVI_append_chunk(out, "idx1", out->index, uint32_t(out->index_count) * kIndexEntryBytes) == 0 &&
           std::fflush(out->file) == 0;
}
} // namespace

int AVI_close_output_file(AVI_output* out)
{
    if (!out || !out->file)
        return Fail(AVI_ERR_CLOSE);
    // Chunks given up to make the file whole still make the close a failure: the file lacks them.
    const int chunksGiven = out->index_count;
    // What the file holds must be in it before the index points at it.
    if (std::fflush(out->file) != 0)
        KeepWhatTheFileHolds(out);
    int movieEnd = out->pos;
    bool indexWritten = WriteIndex(out);
    // A full disk (or a file size limit): the last chunks make room for the index, so that the
    // file is closed as a whole, indexed file of what it keeps.
    for (int attempt = 0; !indexWritten && attempt < 4 && out->index_count > 0; ++attempt) {
        // Room for the index, and from the second try on some slack (a disk counts in blocks).
        const int64_t slack = attempt == 0 ? 0 : int64_t(1) << (10 + 3 * attempt);
        const int64_t room = int64_t(out->index_count) * kIndexEntryBytes + 8 + slack;
        // Bytes freed when only the first k chunks stay.
        auto freed = [&](int k) {
            return k >= out->index_count ? 0 : movieEnd - int64_t(Get32(out->index + size_t(k) * kIndexEntryBytes + 8));
        };
        int keep = out->index_count;
        while (keep > 0 && freed(keep) < room)
            --keep;
        KeepChunks(out, keep);
        movieEnd = out->pos;
        indexWritten = WriteIndex(out);
    }
    if (!indexWritten) {
        KeepChunks(out, out->index_count);
        movieEnd = out->pos;
        AVI_last_error = AVI_ERR_WRITE_INDEX;
    }
    uint8_t header[kAviHeaderBytes];
    BuildHeader(out, movieEnd, indexWritten, header);
    // The header overwrites the area reserved at the start: it needs no new room on the disk.
    if (!os::SeekStream(out->file, 0) || std::fwrite(header, 1, sizeof header, out->file) != sizeof header ||
        std::fflush(out->file) != 0)
        return Fail(AVI_ERR_CLOSE);
    if (indexWritten && out->index_count < chunksGiven)
        return Fail(AVI_ERR_WRITE);
    return indexWritten ? 0 : -1;
}

int AVI_release_output(AVI_output* out, int* videoFrames)
{
    if (!out)
        return -1;
    int result = AVI_close_output_file(out);
    if (videoFrames)
        *videoFrames = out->video_frames;
    if (out->file && std::fclose(out->file) != 0 && result == 0)
        result = Fail(AVI_ERR_CLOSE);
    std::free(out->index);
    std::free(out);
    return result;
}
