// Version 1.20 recordings (revisions 0x101 and 0x102): one channel per file, a 100-byte header,
// 20-byte record heads whose type byte holds the kind alone. The index is named by the header,
// or from 0x102 on by a trailer; the duration comes from a scan of the first and last video records.
#pragma once

#include "CxFileReader.h"

#include <cstdint>

class CFileReaderV120 : public CxFileReader {
public:
    explicit CFileReaderV120(int ch) : CxFileReader(ch) {}

    bool Open(const std::string& path, int writable) override;
    void GetFileInfo(FileInfo* info) override;
    int GetAudioFormat() override;
    int GetDuration() override;
    bool HasAudio() override;
    int GetFrameRate() override;
    int GetWidth() override;
    int GetHeight() override;
    bool ReadFrame(CxMemUnit** unit) override;

protected:
    uint64_t FirstRecordOffset() override;
    // Resynchronises byte by byte on the record magics when the sought position is not a head.
    void SeekStep() override;

    char m_v1Name[20] = {};
    uint32_t m_v1HeaderValue32 = 0;
    uint8_t m_v1FrameRate = 0;
    uint16_t m_v1Width = 0;
    uint16_t m_v1Height = 0;
    uint8_t m_v1AudioFormat = 0;
    uint8_t m_v1AudioPresent = 0;
    uint32_t m_v1Duration = 0;       // as Open settled it
    uint32_t m_v1IndexOffset = 0;
    uint32_t m_v1IndexSize = 0;
};
