/*
 * Turns recordings, instants, process status and key codes into the texts and commands the main
 * window uses, without touching a widget. Clock texts and dated snapshot names take one path:
 * StandardFieldsOf splits the instant and Format lays out the fields. Values that may be missing
 * travel as std::optional, so a failed parse ends as an empty text and not as zeros. Nothing is
 * remembered between calls except the constant key help table.
 */
#include "MainWindowRules.h"

#include "DiskVideo.h"
#include "GpsTrack.h"
#include "LocalTime.h"
#include "PictureFacts.h"

#include <Qt>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Cuts the result at 127 characters, so callers pass numbers only; texts of open length are joined
// as strings instead. The arguments must match the format's types.
std::string Format(const char* fmt, auto... args)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// The first line that begins with the name and its colon decides; if no number follows, the search
// ends without a value. "VmRSS: 2048 kB" gives 2097152 bytes.
std::optional<uint64_t> KiloBytesOf(const std::string& text, const char* name)
{
    std::istringstream in(text);
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        unsigned long long kb = 0;
        if (std::sscanf(line.c_str() + key.size(), "%llu", &kb) != 1)
            return std::nullopt;
        return uint64_t(kb) * 1024;
    }
    return std::nullopt;
}

// Pads the hour for the list rows ("09:00:20"), where ClockOfDayText leaves it bare ("9:00:20").
std::string HmsOfDay(int64_t instant)
{
    const LocalFields f = StandardFieldsOf(instant);
    return Format("%02d:%02d:%02d", f.hour, f.minute, f.second);
}

} // namespace

std::string VersionTitle(const std::string& title, const std::string& version)
{
    return title + " (VER: " + version + ")";
}

std::optional<MemoryUse> ParseProcStatus(const std::string& statusText)
{
    const auto rss = KiloBytesOf(statusText, "VmRSS");
    const auto hwm = KiloBytesOf(statusText, "VmHWM");
    if (!rss || !hwm)
        return std::nullopt;
    return MemoryUse{*rss, *hwm};
}

std::string MemoryText(const std::optional<MemoryUse>& use)
{
    if (!use)
        return std::string();
    // 1048576 is 1024 * 1024: 52428800 and 78643200 bytes read "50.0M / 75.0M".
    return Format("%.1fM / %.1fM", double(use->current) / 1048576.0, double(use->peak) / 1048576.0);
}

std::string CurrentMemoryText()
{
    std::ifstream in("/proc/self/status");
    if (!in)
        return std::string();
    std::stringstream text;
    // Copies to the end of the stream, since files under /proc report no useful size to read by.
    text << in.rdbuf();
    return MemoryText(ParseProcStatus(text.str()));
}

std::string CaptureName(const std::tm& local)
{
    // std::tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 03.
    return Format("%d_%02d_%02d_%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_sec);
}

std::string SnapshotName(bool hasTime, int64_t localSecond, int channel)
{
    // localSecond means nothing without a known time, so it stays out of the name.
    if (!hasTime)
        return Format("snapshot_CH%d", channel);
    const LocalFields f = StandardFieldsOf(localSecond);
    return Format("%04d%02d%02d_%02d%02d%02d_CH%d", f.year, f.month, f.day, f.hour, f.minute, f.second, channel);
}

std::optional<int> OffsetFromNearbyFix(int64_t localSecond, const TrackPoint& fix)
{
    // Half the quarter hour the offset is rounded to: nearer than that the rounding is exact.
    constexpr int64_t kNearSeconds = 7 * 60;
    if (!fix.hasTime)
        return std::nullopt;
    const LocalFields w = StandardFieldsOf(localSecond);
    // Both moments become seconds on one day count, so a midnight between them does no harm: 00:30
    // on the 8th less 22:30 on the 7th is 7200, not a negative number.
    const int64_t wall = DaysFromCivil(w.year, w.month, w.day) * 86400 + w.hour * 3600 + w.minute * 60 + w.second;
    const int64_t utc =
        DaysFromCivil(fix.year, fix.month, fix.day) * 86400 + fix.hour * 3600 + fix.minute * 60 + fix.second;
    const int offset = UtcOffsetMinutes(localSecond, &fix);
    // What remains after the offset is the gap between picture and fix. With a difference of 7205
    // s and an offset of 120 minutes, 5 s remain and the offset is accepted.
    if (std::llabs(wall - utc - int64_t(offset) * 60) > kNearSeconds)
        return std::nullopt;
    return offset;
}

std::string ClockOfDayText(int64_t instant)
{
    const LocalFields f = StandardFieldsOf(instant);
    return Format("%d:%02d:%02d", f.hour, f.minute, f.second);
}

ListRowTexts MakeRowTexts(int row, const CDiskVideo& recording, const AlarmEntry* event)
{
    ListRowTexts t;
    t.index = std::to_string(row + 1);
    t.date = recording.DateText();
    t.chns = Format("CH:%d", recording.ChannelCount());
    int64_t start = recording.startTime;
    int64_t end = recording.endTime;
    if (event) {
        // An event's start is in milliseconds from the recording's start, its length in seconds.
        // In a recording from 9:00:00, a start of 12500 and 20 seconds show as "09:00:12 ->
        // 09:00:32".
        start = recording.startTime + int64_t(event->start / 1000);
        end = start + int64_t(event->seconds);
        t.lens = HmsText(event->seconds);
    } else {
        t.lens = recording.LengthText();
    }
    t.time = HmsOfDay(start) + " -> " + HmsOfDay(end);
    t.info = recording.KindText();
    return t;
}

int DayIndexForMenuId(int id, int dayCount)
{
    if (id < kDayMenuFirstId || id > kDayMenuLastId)
        return -1;
    const int i = id - kDayMenuFirstId;
    // The id range is wider than the menu may be: with 3 days, 9219 gives 2 but 9220 gives -1.
    return i < dayCount ? i : -1;
}

bool NeedsDetails(uint32_t durationSec)
{
    // The test for a known length stays in CDiskVideo, so both use one rule.
    return !CDiskVideo::DurationKnown(durationSec);
}

KeyCommand KeyCommandFor(int qtKey, bool /*keypad*/)
{
    switch (qtKey) {
    case Qt::Key_Plus:
        return {KeyAction::Faster, -1, false};
    case Qt::Key_Minus:
        return {KeyAction::Slower, -1, false};
    case Qt::Key_Equal:
        return {KeyAction::NormalSpeed, -1, false};
    case Qt::Key_Period:
        return {KeyAction::StepForward, -1, false};
    case Qt::Key_Comma:
        return {KeyAction::StepBack, -1, false};
    case Qt::Key_Space:
        return {KeyAction::PlayPause, -1, false};
    case Qt::Key_Up:
        // Consumed, so that a focused list does not also move its selection on the same arrow key.
        return {KeyAction::Prev, -1, true};
    case Qt::Key_Down:
        return {KeyAction::Next, -1, true};
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        // Qt's digit codes are consecutive, so the subtraction gives 1 to 4; index 0 is reached by
        // key 5, because 0 is taken by the actual view.
        return {KeyAction::MaximizePort, qtKey - Qt::Key_0, false};
    case Qt::Key_5:
        return {KeyAction::MaximizePort, 0, false};
    case Qt::Key_0:
        return {KeyAction::ActualView, -1, false};
    case Qt::Key_B:
        // The adjusting keys come in pairs that share a port value and differ only in the sign of
        // delta.
        return {KeyAction::AdjustPicture, 0, false, 1};
    case Qt::Key_V:
        return {KeyAction::AdjustPicture, 0, false, -1};
    case Qt::Key_C:
        return {KeyAction::AdjustPicture, 1, false, 1};
    case Qt::Key_X:
        return {KeyAction::AdjustPicture, 1, false, -1};
    case Qt::Key_G:
        return {KeyAction::AdjustPicture, 2, false, 1};
    case Qt::Key_F:
        return {KeyAction::AdjustPicture, 2, false, -1};
    case Qt::Key_R:
        return {KeyAction::NeutralPicture, -1, false};
    default:
        // Action None and not consumed: an unknown key goes on to whoever else handles it.
        return {};
    }
}

const std::vector<KeyHelpRow>& KeyHelpRows()
{
    // Built on the first call and kept, so the returned reference stays valid. This table is
    // separate from KeyCommandFor: a key changed there must be changed here by hand, and some
    // rows, such as Home, End and Esc, have no case there. The rows point to language keys and
    // hold no translated text.
    static const std::vector<KeyHelpRow> rows = {
        {"Space", &Lang::KeysSpace, &Lang::KeysPlayPause},
        {"+ / \u2212", nullptr, &Lang::KeysSpeed},
        {"=", nullptr, &Lang::KeysNormal},
        {". / ,", nullptr, &Lang::KeysStep},
        {"\u2191 / \u2193", nullptr, &Lang::KeysRows},
        {"1 \u2026 4, 5", nullptr, &Lang::KeysPanes},
        {"Home", nullptr, &Lang::KeysDayStart},
        {"End", nullptr, &Lang::KeysDayEnd},
        {"PgUp / PgDn", nullptr, &Lang::KeysRecordings},
        {"Ctrl+\u2190 / Ctrl+\u2192", nullptr, &Lang::KeysAlarms},
        {"I / O", nullptr, &Lang::KeysMarks},
        {"Wheel", &Lang::KeysWheelKey, &Lang::KeysWheel},
        {"Drag", &Lang::KeysDragKey, &Lang::KeysDrag},
        {"0", nullptr, &Lang::KeysActualView},
        {"B / V, C / X, G / F", nullptr, &Lang::KeysAdjust},
        {"R", nullptr, &Lang::KeysNeutral},
        {"Esc", nullptr, &Lang::KeysFullScreen},
    };
    return rows;
}
