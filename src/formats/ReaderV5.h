// Version 5.00 to 6.00 recordings: one file holds every channel of a recording period.
//
//   header 48 | channel table N x 8 | N index tables of 3600 entries | [alarm table 43200] | records
//
// The family shares one reader; each class fixes its version's differences (head form,
// header layout, how a channel is chosen, the alarm table, ...) in a Family description.
#pragma once

#include "ReaderV4.h"

#include <cstdint>
#include <vector>

class CFileReaderV500 : public CFileReaderV400 {
public:
    explicit CFileReaderV500(int ch);
    ~CFileReaderV500() override;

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
    enum class Alarms { None, Read, PresentNotRead };
    struct Family {
        uint32_t versionWord;
        HeadForm form;
        bool oldHeader;          // 5.00: audio format at byte 42, channel count at 44, no device type
        bool selectByOrder;      // 5.00: channel n is the n-th present entry
        bool probeOwnChannel;    // 5.00: the first picture must be of the selected channel
        Alarms alarms;
        bool setsVehicleName;
        bool sharedAudioIsAudio; // 5.00 / 5.01: the shared stream carries kind-2 records
        bool hidesFirstChannel;  // 5.01: device types 0xF003 / 0xF007
    };
    CFileReaderV500(int ch, const Family& family);

    uint64_t FirstRecordOffset() override;
    void SeekStep() override;

private:
    static const Family kFamily;

    // Reads the header and channel table, chooses the channel and its index table.
    bool ReadLayout();
    bool SelectChannel(int* position);
    bool LoadIndex(int position);
    void LoadAlarms();
    bool ProbeFirstPicture();
    void ProbeAudio();
    // Next record with a non-zero channel nibble equal to `channel` (or a channel-0 GPS record).
    bool NextRecord(bool shared, CxMemUnit** unit);
    uint64_t IndexTablesOffset() const { return 48 + 8ull * m_channelCount; }

    const Family& m_family;
    uint8_t m_name[20] = {};
    uint32_t m_headerDuration = 0;
    uint32_t m_value32 = 0;
    uint32_t m_value36 = 0;
    uint8_t m_audioFormat = 0;
    uint32_t m_channelCount = 0;        // N
    uint16_t m_deviceType = 0;
    std::vector<uint8_t> m_table;       // N channel entries of 8 bytes
    std::vector<int> m_present;         // 1-based positions of up to 8 present entries
    uint8_t m_frameRate = 0;            // of the selected entry; 0 when none was found
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint32_t m_duration = 0;
    bool m_hasAudio = false;
};

class CFileReaderV501 : public CFileReaderV500 {
public:
    explicit CFileReaderV501(int ch) : CFileReaderV500(ch, kFamily) {}

protected:
    CFileReaderV501(int ch, const Family& family) : CFileReaderV500(ch, family) {}

private:
    static const Family kFamily;
};

class CFileReaderV502 : public CFileReaderV501 {
public:
    explicit CFileReaderV502(int ch) : CFileReaderV501(ch, kFamily) {}

protected:
    CFileReaderV502(int ch, const Family& family) : CFileReaderV501(ch, family) {}

private:
    static const Family kFamily;
};

class CFileReaderV503 : public CFileReaderV502 {
public:
    explicit CFileReaderV503(int ch) : CFileReaderV502(ch, kFamily) {}

private:
    static const Family kFamily;
};

class CFileReaderV510 : public CFileReaderV502 {
public:
    explicit CFileReaderV510(int ch) : CFileReaderV502(ch, kFamily) {}

private:
    static const Family kFamily;
};

class CFileReaderV600 : public CFileReaderV502 {
public:
    explicit CFileReaderV600(int ch) : CFileReaderV502(ch, kFamily) {}

private:
    static const Family kFamily;
};
