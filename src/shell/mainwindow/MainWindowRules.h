// The main window's rules that need no screen: caption texts, the memory text, the capture
// name, the list row texts, the day menu ids and the key table.
#pragma once

#include "LangKeys.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

class CDiskVideo;
struct AlarmEntry;
struct TrackPoint;

// "%s (VER: %s)".
std::string VersionTitle(const std::string& title, const std::string& version);

// Resident and peak resident memory in bytes, read from the text of /proc/self/status
// (VmRSS and VmHWM lines, in kB). Empty when either line is missing.
struct MemoryUse {
    uint64_t current = 0;
    uint64_t peak = 0;
};
std::optional<MemoryUse> ParseProcStatus(const std::string& statusText);
// "%.1fM / %.1fM" of current and peak in MiB; empty without a value.
std::string MemoryText(const std::optional<MemoryUse>& use);
// The two above for this process.
std::string CurrentMemoryText();

// "%d_%02d_%02d_%02d" of year, month, day and the second of the minute.
std::string CaptureName(const std::tm& local);

// The suggested name of a snapshot: the picture's recording date and time and its camera,
// "20240307_102003_CH1" (channel from 1); "snapshot_CH1" when the picture's time is unknown.
std::string SnapshotName(bool hasTime, int64_t localSecond, int channel);

// The recorder's offset from UTC (minutes) read from a fix taken near the picture's second
// (within a few minutes: the fix the group holds may be a few seconds off the picture, above
// all after a paused seek); nothing when the fix carries no time or is further off.
std::optional<int> OffsetFromNearbyFix(int64_t localSecond, const TrackPoint& fix);

// "%d:%02d:%02d" of the local standard time of an instant (time_elapse).
std::string ClockOfDayText(int64_t instant);

// The texts of one list row (row template col1..col4).
struct ListRowTexts {
    std::string index;    // "%d" of row + 1
    std::string date;     // "%d-%02d-%02d"
    std::string chns;     // "CH:%d"
    std::string time;     // "HH:MM:SS -> HH:MM:SS"
    std::string lens;     // "%d:%02d:%02d"
    std::string info;     // kind text
};
// `event` is one of the recording's alarm entries or null for the whole recording.
ListRowTexts MakeRowTexts(int row, const CDiskVideo& recording, const AlarmEntry* event);

// Day menu: item i has id 9217 + i; ids above 11673 are ignored.
constexpr int kDayMenuFirstId = 9217;
constexpr int kDayMenuLastId = 11673;
// The position in the day list a chosen id stands for, or -1.
int DayIndexForMenuId(int id, int dayCount);

// Length above which (or 0) a recording's details are loaded and it may need a repair.
bool NeedsDetails(uint32_t durationSec);

// What a key does in the main window (the message filter's table).
enum class KeyAction {
    None, Faster, Slower, NormalSpeed, StepForward, StepBack, PlayPause, Prev, Next, MaximizePort,
    ActualView, AdjustPicture, NeutralPicture
};
struct KeyCommand {
    KeyAction action = KeyAction::None;
    int port = -1;          // MaximizePort: index in the group's panes; AdjustPicture: 0 brightness, 1 contrast, 2 gamma
    bool consumed = false;  // the key goes no further
    int delta = 0;          // AdjustPicture: one step up (1) or down (-1)
};
// `qtKey` is a Qt::Key; `keypad` tells the numeric pad's keys from the others, which act alike: + and - work on
// both (laptops have no numeric pad); = is normal speed, . and , a frame on and back.
KeyCommand KeyCommandFor(int qtKey, bool keypad);

// Every key of the main window as the Keys window (and the README) lists them: the keys as
// printed on a keyboard, or `keysText` where a key has a name that is translated (Space), and
// what they do.
struct KeyHelpRow {
    const char* keys;
    const LangKey* keysText;   // null: `keys` is shown as it is
    const LangKey* action;
};
const std::vector<KeyHelpRow>& KeyHelpRows();
