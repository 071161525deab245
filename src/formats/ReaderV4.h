// Version 4.00, 4.01 and 4.02 recordings: one channel per file, a 100-byte header, a key-frame
// index of C entries (C from the header) and the records. The three differ in the record head
// form (20, 22, 24 bytes), in where the index ends and in how the first picture is found.
#pragma once

#include "CxFileReader.h"

#include <cstdint>

class CFileReaderV400 : public CxFileReader {
public:
    explicit CFileReaderV400(int ch) : CFileReaderV400(ch, 0x400) {}

    bool Open(const std::string& path, int writable) override;
    void GetFileInfo(FileInfo* info) override;
    void RepairIndex() override;
    int GetAudioFormat() override;
    int GetDuration() override;
    bool HasAudio() override;
    int GetFrameRate() override;
    int GetWidth() override;
    int GetHeight() override;
    bool ReadFrame(CxMemUnit** unit) override;

protected:
    CFileReaderV400(int ch, uint32_t versionWord) : CxFileReader(ch), m_v4Version(versionWord) {}

    uint64_t FirstRecordOffset() override;
    void SeekStep() override;

    HeadForm V4HeadForm() const;
    // Reads the C header entries from offset 100 into the index; false on a short read.
    bool V4ReadIndex();
    // Finds the first picture after the index and sets startTime / currentTime from it.
    bool V4ProbeFirstPicture();

    uint32_t m_v4Version;          // the version word this class accepts
    char m_v4Name[20] = {};
    uint32_t m_v4HeaderValue32 = 0;
    uint8_t m_v4FrameRate = 0;
    uint8_t m_v4AudioFormat = 0;
    uint8_t m_v4AudioPresent = 0;
    uint16_t m_v4Width = 0;
    uint16_t m_v4Height = 0;
    uint32_t m_v4IndexCount = 0;   // C
    uint32_t m_v4Duration = 0;     // computed from the accepted index entries
};

class CFileReaderV401 : public CFileReaderV400 {
public:
    explicit CFileReaderV401(int ch) : CFileReaderV400(ch, 0x401) {}
};

class CFileReaderV402 : public CFileReaderV400 {
public:
    explicit CFileReaderV402(int ch) : CFileReaderV400(ch, 0x402) {}
    void RepairIndex() override;
};
