// Quillon's own AVI writer: one H.264 video stream and one "G726" audio stream, chunks in the
// order they arrive, an idx1 index of the video chunks, and a header written twice (provisional
// at the start, final once the counts are known). Plain C++ on C file streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

// How the audio stream describes its sound: the fields a decoder needs to play the chunks.
struct AviAudioFormat {
    char handler[4] = {'G', '7', '2', '6'};
    uint16_t formatTag = 0x45;        // WAVE format tag (0x45 G.726)
    uint32_t bytesPerSecond = 2000;   // the stream's rate: one byte is one unit of the stream
    uint16_t blockAlign = 1;
    uint16_t bitsPerSample = 2;       // G.726: bits per code (2 = 16 kbit/s, 5 = 40 kbit/s)
};

class AviFileWriter {
public:
    // Offsets are 32-bit in this layout, so no file may end beyond this.
    static constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

    AviFileWriter();
    ~AviFileWriter();
    AviFileWriter(const AviFileWriter&) = delete;
    AviFileWriter& operator=(const AviFileWriter&) = delete;

    // Back to the defaults: nothing started, no chunks, no index.
    void Init();
    // Creates or truncates the output file; false (errno set) when it cannot be opened.
    bool Open(const std::filesystem::path& path);
    // How the audio chunks are coded (G.726 16 kbit/s unless set); before SetVideo.
    void SetAudioFormat(const AviAudioFormat& format) { m_audioFormat = format; }
    // Completes the header values and writes the provisional header at the start of the file.
    bool SetVideo(uint32_t framesPerSecond, uint32_t width, uint32_t height);
    // false when the chunk was not written: a write failed or the file would outgrow its limit.
    bool WriteVideoChunk(const uint8_t* payload, uint32_t length, bool key);
    bool WriteAudioChunk(const uint8_t* payload, uint32_t length);
    bool WriteIndex();
    bool WriteHeader();
    // Writes the index and the final header when started, then closes the file. false when any
    // write since Open failed, so a damaged output is never taken for a good one.
    bool Finish();

    // A lower limit than kMaxFileSize (tests use it to reach the limit with small files).
    void SetSizeLimit(uint64_t bytes) { m_sizeLimit = bytes; }
    // Why the last chunk was refused: the file reached its limit (and not a write error).
    bool Full() const { return m_full; }
    bool Failed() const { return m_failed; }
    // errno of the first failed operation.
    int Error() const { return m_error; }
    uint32_t VideoChunks() const { return m_videoChunks; }
    uint32_t AudioChunks() const { return m_audioChunks; }

private:
    struct IndexEntry {
        uint32_t flags;
        uint32_t offset;
        uint32_t length;
    };

    void Fail();
    bool Put(const void* data, size_t size);
    bool Flush();
    bool FitsWith(uint64_t chunkBytes, uint32_t newEntries);
    bool WriteChunk(const char tag[4], const uint8_t* payload, uint32_t length, bool pad);

    std::FILE* m_file = nullptr;
    bool m_started = false;
    bool m_audioPresent = false;
    bool m_failed = false;
    bool m_full = false;
    int m_error = 0;
    std::vector<IndexEntry> m_index;
    uint32_t m_videoChunks = 0;
    uint32_t m_audioChunks = 0;
    uint64_t m_audioBytes = 0;
    AviAudioFormat m_audioFormat;
    uint64_t m_sizeLimit = kMaxFileSize;

    // Header image.
    uint32_t m_microSecPerFrame = 0;
    uint32_t m_rate = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;

    uint64_t m_dataStart = 0;   // just after the header
    uint64_t m_dataEnd = 0;     // after the last chunk written
    uint64_t m_indexStart = 0;
    uint64_t m_fileEnd = 0;
};
