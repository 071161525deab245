// Version 3.00 recordings: one channel per file, a 100-byte header, 20-byte record heads with
// kind and channel nibbles. The index sits behind a trailer at the end of the file or in the
// side file "<path>.idx"; the duration comes from the trailer, the side file or a scan.
#pragma once

#include "CxFileReader.h"

#include <cstdint>
#include <vector>

class CFileReaderV300 : public CxFileReader {
public:
    explicit CFileReaderV300(int ch) : CxFileReader(ch) {}

    bool Open(const std::string& path, int writable) override;
    void GetFileInfo(FileInfo* info) override;
    // Appends an index of the key frames and a trailer, unless the file has one or a side file.
    void RepairIndex() override;
    int GetAudioFormat() override;
    int GetDuration() override;
    bool HasAudio() override;
    int GetFrameRate() override;
    int GetWidth() override;
    int GetHeight() override;
    bool ReadFrame(CxMemUnit** unit) override;

protected:
    uint64_t FirstRecordOffset() override;
    void SeekStep() override;

    std::string V3SidePath(const std::string& recording) const { return recording + ".idx"; }
    // The whole entries among the side file's first `maxBytes` bytes; false when it does not open.
    bool V3ReadSideFile(const std::string& recording, size_t maxBytes, std::vector<IndexEntry>* entries);
    // Loads the index from the side file (its first 12500 entries) when it opens.
    void V3LoadSideIndex(const std::string& recording);
    // Walks the records from offset 100 and appends (ordinal, head offset) per key frame.
    // False when the stop flag ended the walk.
    bool V3ScanKeyFrames();

    char m_v3Name[20] = {};
    uint32_t m_v3HeaderValue32 = 0;
    uint8_t m_v3FrameRate = 0;
    uint8_t m_v3AudioFormat = 0;
    uint8_t m_v3AudioPresent = 0;
    uint16_t m_v3Width = 0;
    uint16_t m_v3Height = 0;
    uint32_t m_v3Duration = 0;      // as Open (or a repair that found a side file) settled it
    bool m_v3WriteAsked = false;    // opened with writable 1: the exclusive lock a repair needs
};
