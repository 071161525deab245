// Version 7.00 and 8.00 recordings: one file per channel.
//
//   header H (48; 8.00: 49) | channel description 8 | extra block X | index 28840 | records
//
// Records use the 18-byte head whose type byte holds the kind alone; the units carry the
// reader's channel in their low nibble. 8.00 adds the video codec byte to the header.
#pragma once

#include "ReaderV4.h"

#include <cstdint>

class CFileReaderV700 : public CFileReaderV402 {
public:
    explicit CFileReaderV700(int ch);
    ~CFileReaderV700() override;

    bool Open(const std::string& path, int writable) override;
    void Close() override;
    void GetFileInfo(FileInfo* info) override;
    int GetVideoCodec() override;
    void RepairIndex() override;
    bool IsEndOfFile() override;
    void Reserved7(int) override;
    int GetChannelCount() override;
    int GetChannelNumber(int i) override;
    int GetDeviceType() override;
    int GetAudioFormat() override;
    void SeekToSecond(int seconds) override;
    int GetCurrentSecond() override;
    int GetDuration() override;
    bool HasAudio() override;
    int GetFrameInterval() override;
    int GetFrameRate() override;
    int GetWidth() override;
    int GetHeight() override;
    bool StepFrame(int direction, CxMemUnit** unit, int shared) override;
    bool ReadFrame(CxMemUnit** unit) override;
    bool ReadSharedAudio(CxMemUnit** unit) override;
    void SeekToFirstFrame() override;
    void Reserved24() override;
    void SeekToOffset(uint32_t offset) override;
    uint32_t GetOffset() override;

protected:
    CFileReaderV700(int ch, uint32_t versionWord, uint32_t headerSize);

    uint64_t FirstRecordOffset() override;
    void SeekStep() override;

private:
    bool ReadLayout();
    bool LoadIndex();
    bool ProbeFirstPicture();
    // Reads one head; `kind` receives the on-disk type byte, the head's type becomes the
    // kind in the high nibble and the reader's channel in the low one.
    HeadRead ReadRecordHead(FrameHead* head, uint8_t* kind);
    uint64_t IndexOffset() const { return m_headerSize + 8ull + m_extraSize; }

    uint32_t m_versionWord;
    uint32_t m_headerSize;
    uint8_t m_name[20] = {};
    uint32_t m_duration = 0;
    uint32_t m_value32 = 0;
    uint8_t m_audioFormat = 0;
    uint8_t m_extraSize = 0;
    uint8_t m_codec = 0;        // 8.00: 0 = H.264, non-zero = H.265
    uint8_t m_frameRate = 0;
    uint8_t m_audioPresent = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
};

class CFileReaderV800 : public CFileReaderV700 {
public:
    explicit CFileReaderV800(int ch) : CFileReaderV700(ch, 0x800, 49) {}
};
