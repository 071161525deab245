// One recording of the catalogue: a single file holding every channel, or a set of files
// holding one channel each. Owns its readers while open and its alarm records.
#pragma once

#include "PackedDateTime.h"

#include "FrameRecords.h"
#include "PathRules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CDayVideo;
class CxFileReader;

// What a repair did with a recording.
enum class RepairResult {
    Repaired,          // an index (and length) was written back
    NothingToRepair,   // every file opened for writing, none was changed by its reader
    NotWritable,       // a file could not be opened for writing (locked, read-only, not a recording)
    Stopped,           // a stop request ended it; what was not finished was not written
};

// Why a repair ended NotWritable: `inUse` when another reader holds the file (a later try may
// succeed), and the reason in words ("read-only file system", "no reader accepts the file").
struct RepairNote {
    bool inUse = false;
    std::string reason;
    std::string path;   // the file that refused
};

// What a file title yields: the start fields (token 2 and 3) and the name tag (token 5).
struct TitleFields {
    std::string nameTag;
    int64_t startTime = 0;   // 0 when the year is 1970 or earlier
};
// Null when the title makes no recording (fewer than five tokens, or a year after 1970 with
// another field out of range).
std::optional<TitleFields> ParseTitle(const std::string& title);

// Details read from a recording's first file, computed away from the recording so that a
// worker thread can read them while the window shows the recording; ApplyDetails stores them
// on the thread that owns the catalogue.
struct DiskDetails {
    bool opened = false;                  // false: no file opened, nothing to apply
    uint32_t durationSec = 0;
    uint32_t infoChannelCount = 0;
    std::vector<AlarmEntry> alarms;
};

class CDiskVideo {
public:
    CDiskVideo(CDayVideo* day, bool isChannelSet, bool canBeAlarm, const std::string& title);
    virtual ~CDiskVideo();
    CDiskVideo(const CDiskVideo&) = delete;
    CDiskVideo& operator=(const CDiskVideo&) = delete;

    // False when the title made no recording (PlaceFile drops such files).
    bool IsValid() const { return m_valid; }

    int ChannelCount() const;
    // Channel positions: camera n of a channel set (the Cn tag of its file's name) stands at
    // n - 1 whether another camera's file is missing or damaged; a single file's channels in
    // its own order. Panes and export rows are positions.
    int PositionCount() const;
    // The file of each position of a channel set, empty where no file of that camera was found.
    std::vector<std::string> PositionFiles() const;

    // Length 1..5000 s counts as known; 0 or longer needs loading (and maybe repair).
    static bool DurationKnown(uint32_t seconds) { return seconds >= 1 && seconds <= 5000; }
    bool NeedsDetails() const { return !DurationKnown(durationSec); }

    // Reads the details without touching this object's mutable fields: safe on a worker thread
    // while the owning thread reads the recording (only the paths are read, fixed once found).
    DiskDetails ReadDetails() const;
    // Stores a result of ReadDetails; on the owning thread.
    void ApplyDetails(const DiskDetails& details);
    // ReadDetails + ApplyDetails when the length is not known yet.
    void LoadDetails();

    // 1 when at least one reader is open. `readers` holds one slot per position; a position
    // whose file is missing or does not open holds null.
    int OpenReaders();
    // Why a position holds no reader after OpenReaders ("channel file … could not be read");
    // empty when it holds one or lies beyond the recording's positions.
    std::string ReaderError(int position) const;
    void CloseReaders();
    // Rebuilds the index of every file in place (writable readers). Touches no field of this
    // object, so it may run on a worker thread. `stopRequested`, when given, is asked before
    // each file and once its reader has opened, so a stop asked for between the files of a
    // channel set or while a reader opens ends the repair there.
    // `note`, when given, says why a file refused (NotWritable).
    RepairResult Repair(const std::function<bool()>& stopRequested = {}, RepairNote* note = nullptr) const;

    bool IsAlarm() const;
    std::string KindText() const;

    std::string DateText() const;
    std::string StartText() const;
    std::string EndText() const;
    std::string LengthText() const;
    int StartSecondOfDay() const;
    int EndSecondOfDay() const;

    bool HasStartAt(PackedDate date, PackedTime time) const;
    bool Covers(PackedDate date, PackedTime time) const;
    void SeekReadersTo(PackedDate date, PackedTime time);

    int64_t startTime = 0;
    int64_t endTime = 0;
    std::string nameTag;
    std::string filePath;
    std::vector<std::string> channelFiles;   // kept in UTF-16 code-unit order
    bool isChannelSet = false;
    bool canBeAlarm = true;
    CDayVideo* parentDay = nullptr;
    uint32_t durationSec = 0;
    uint32_t infoChannelCount = 0;
    std::string vehicleName;
    std::vector<AlarmEntry> alarms;
    std::vector<CxFileReader*> readers;

private:
    // The files whose first that opens gives the details (channel files, else the single file).
    std::vector<std::string> DetailsPaths() const;

    bool m_valid = false;
    std::vector<std::string> m_readerErrors;   // per position, filled by OpenReaders
};

// The camera number of a channel file: n of the name's "Cn" tag (the fourth "_" field); 0 when
// the name carries none. The path may be written with the system's separators.
int CameraNumberOf(const std::string& path, os::PathStyle style = os::PathStyle::Native);

// "%d:%02d:%02d" of seconds split into hours, minutes and seconds.
std::string HmsText(uint32_t seconds);
// Seconds since 1970 of a packed date and time read as local standard time (-1 when not convertible).
int64_t InstantOf(PackedDate date, PackedTime time);
