// The reader interface: every recording file version has one reader class derived from
// CxFileReader. A reader serves one channel of one file; the factory CreateFileReader picks
// the class by probing. Readers are used by one thread at a time.
#pragma once

#include "FileAccess.h"
#include "FrameRecords.h"
#include "TimeIndex.h"

#include <atomic>
#include <cstdint>
#include <string>

constexpr size_t kMaxPathChars = 1025;

// Set to 0 before RepairIndex; a running repair stops as soon as it reads non-zero.
extern std::atomic<int> repairStopFlag;

class CxFileReader {
public:
    explicit CxFileReader(int channel);
    virtual ~CxFileReader();
    CxFileReader(const CxFileReader&) = delete;
    CxFileReader& operator=(const CxFileReader&) = delete;

    // The 27 operations, in slot order.
    virtual bool Open(const std::string& path, int writable);
    virtual void Close();
    virtual void GetFileInfo(FileInfo* info);
    virtual int GetVideoCodec();
    virtual void RepairIndex();
    virtual bool IsEndOfFile();
    virtual void Reserved7(int);
    virtual int GetChannelCount();
    virtual int GetChannelNumber(int i);
    virtual int GetDeviceType();
    virtual int GetAudioFormat();
    virtual void SeekToSecond(int seconds);
    virtual int GetCurrentSecond();
    virtual int GetDuration();
    virtual bool HasAudio();
    virtual int GetFrameInterval();
    virtual int GetFrameRate();
    virtual int GetWidth();
    virtual int GetHeight();
    virtual bool StepFrame(int direction, CxMemUnit** unit, int shared);
    virtual bool ReadFrame(CxMemUnit** unit);
    virtual bool ReadSharedAudio(CxMemUnit** unit);
    virtual void SeekToFirstFrame();
    virtual void Reserved24();
    virtual void SeekToOffset(uint32_t offset);
    virtual uint32_t GetOffset();

    std::string GetVehicleName() const { return vehicleName; }

    // State every reader keeps.
    FileAccess file;
    std::string path;
    uint64_t fileSize = 0;
    std::string vehicleName;
    int videoCodec = 0;
    int channel = 0;
    int firstChannelHidden = 0;
    TimeIndex index;
    uint64_t startTime = 0;
    uint64_t currentTime = 0;
    AlarmEntry* alarmTable = nullptr;   // kAlarmTableEntries entries
    int alarmTableLoaded = 0;

protected:
    // Offset of the first record head (where SeekToFirstFrame moves).
    virtual uint64_t FirstRecordOffset();
    // The version's own step 5 of SeekToSecond, from the current position.
    virtual void SeekStep();

    // Opens `p` (refusing paths over kMaxPathChars) and stores fileSize.
    bool OpenFile(const std::string& p, FileAccess::Access access, FileAccess::Lock lock);
    // Lock that follows the writable argument: shared for readers, exclusive for repair.
    static FileAccess::Lock LockFor(int writable)
    {
        return writable ? FileAccess::Lock::Exclusive : FileAccess::Lock::Shared;
    }

    enum class HeadRead { Ok, Short, AtEnd, BadMagic };
    // Reads one head in `form`: Short when fewer bytes arrive, AtEnd when the position is then
    // at the end of the file, BadMagic when the magic words differ. `head` is filled unless Short.
    HeadRead ReadHead(HeadForm form, FrameHead* head);
    // Moves past a payload of `length` bytes.
    void SkipPayload(uint32_t length);
    // Builds a unit from an accepted head whose payload follows at the current position
    // (payload read, GPS conversion when `convertGps`, over-long payloads passed over).
    bool BuildUnit(const FrameHead& head, bool convertGps, CxMemUnit** unit);
    // Searches forward from the current position for the two record magics and stops on them.
    // False (position at the end) when none follow.
    bool FindNextHead();
};

// Tries every reader class in probing order; null when none opens the file.
// `className`, when given, receives the accepting class's short name ("V502").
CxFileReader* CreateFileReader(int writable, const std::string& path, int channel, const char** className = nullptr);
