/*
 * Turns a recording's title into its start time, reads details from its files, opens readers on
 * them and repairs them. A recording is either a channel set, with its files in channelFiles, or a
 * single file in filePath, and isChannelSet decides which path a method takes. endTime equals
 * startTime until ApplyDetails or OpenReaders adds durationSec, so anything that needs the end
 * wants the details loaded first. The readers list is owned here and freed by CloseReaders;
 * ReadDetails and Repair open readers of their own and leave that list alone.
 */
#include "DiskVideo.h"

#include "CatalogueText.h"
#include "CxFileReader.h"
#include "DayVideo.h"
#include "LocalTime.h"
#include "TextRules.h"

#include "FileAccess.h"
#include "PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <cstdio>

// Splits at '_' and takes token 1 as the date, token 2 as the time and token 4 as the name tag.
// "X_20240305_142530_C1_02" gives 5 March 2024, 14:25:30 and the tag "02".
std::optional<TitleFields> ParseTitle(const std::string& title)
{
    const std::vector<std::string> tokens = Tokenize(title, '_');
    if (tokens.size() < 5)
        return std::nullopt;
    const std::string& date = tokens[1];
    const std::string& time = tokens[2];
    LocalFields f;
    f.year = LeadingDecimal(Mid(date, 0, 4));
    f.month = LeadingDecimal(Mid(date, 4, 2));
    f.day = LeadingDecimal(Last(date, 2));
    f.hour = LeadingDecimal(Mid(time, 0, 2));
    f.minute = LeadingDecimal(Mid(time, 2, 2));
    f.second = LeadingDecimal(Last(time, 2));

    TitleFields out;
    out.nameTag = tokens[4];
    // A year up to 1970 still makes a valid title: the name tag is kept, startTime keeps its
    // default and the range checks are skipped.
    if (f.year <= 1970)
        return out;
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    if (!StandardTimeFrom(f, &out.startTime))
        return std::nullopt;
    return out;
}

// Hours do not wrap at 24: 90061 seconds give "25:01:01".
std::string HmsText(uint32_t seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

// Gives -1 when the fields cannot be converted; Covers and SeekReadersTo test for that value
// before they use the result.
int64_t InstantOf(PackedDate date, PackedTime time)
{
    LocalFields f{PackedYear(date), PackedMonth(date), PackedDay(date),
                  PackedHour(time), PackedMinute(time), PackedSecond(time)};
    int64_t t = -1;
    return StandardTimeFrom(f, &t) ? t : -1;
}

namespace {
std::string ClockText(int64_t t)
{
    const LocalFields f = StandardFieldsOf(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", f.hour, f.minute, f.second);
    return buf;
}

int SecondOfDay(int64_t t)
{
    const LocalFields f = StandardFieldsOf(t);
    return f.hour * 3600 + f.minute * 60 + f.second;
}
} // namespace

CDiskVideo::CDiskVideo(CDayVideo* day, bool channelSet, bool alarmable, const std::string& title)
    : isChannelSet(channelSet), canBeAlarm(alarmable), parentDay(day)
{
    // A title that does not parse leaves the validity flag, name tag and times at their defaults.
    if (auto fields = ParseTitle(title)) {
        m_valid = true;
        nameTag = fields->nameTag;
        startTime = endTime = fields->startTime;
    }
}

CDiskVideo::~CDiskVideo()
{
    CloseReaders();
}

int CDiskVideo::ChannelCount() const
{
    return isChannelSet ? int(channelFiles.size()) : int(infoChannelCount);
}

// Counts places, including empty ones, where ChannelCount counts files: a set with only cameras 1
// and 4 has 4 positions but 2 channels.
int CDiskVideo::PositionCount() const
{
    return isChannelSet ? int(PositionFiles().size()) : int(infoChannelCount);
}

std::vector<std::string> CDiskVideo::PositionFiles() const
{
    // Every file must name a camera of its own; otherwise the files stand in path order.
    std::vector<std::string> positions;
    for (const std::string& f : channelFiles) {
        const int n = CameraNumberOf(f);
        if (n < 1)
            return channelFiles;
        // Camera n goes to index n - 1, and the cameras skipped by the growth stay as empty
        // strings.
        if (size_t(n) > positions.size())
            positions.resize(size_t(n));
        // A second file for the same camera would push the first out, so the numbering is given up
        // and every file is kept.
        if (!positions[size_t(n - 1)].empty())
            return channelFiles;
        positions[size_t(n - 1)] = f;
    }
    return positions;
}

std::vector<std::string> CDiskVideo::DetailsPaths() const
{
    if (isChannelSet)
        return channelFiles;
    return filePath.empty() ? std::vector<std::string>{} : std::vector<std::string>{filePath};
}

// Changes nothing in the recording, so the slow reading can be done apart from ApplyDetails, which
// stores the result.
DiskDetails CDiskVideo::ReadDetails() const
{
    DiskDetails d;
    // The first file that opens tells: a damaged first camera file must not hide the others.
    CxFileReader* reader = nullptr;
    for (const std::string& path : DetailsPaths())
        if ((reader = CreateFileReader(0, path, 0)))
            break;
    if (!reader)
        return d;
    FileInfo info{};
    reader->GetFileInfo(&info);
    d.opened = true;
    d.durationSec = info.duration;
    d.infoChannelCount = info.presentChannels;
    if (reader->alarmTableLoaded && reader->alarmTable) {
        for (int i = 0; i < kAlarmTableEntries; ++i) {
            const AlarmEntry& e = reader->alarmTable[i];
            // The first record with a zero start or end closes the table; a full table has no such
            // mark, hence the limit in the loop. Records are copied because the reader is deleted
            // below.
            if (e.start == 0 || e.end == 0)
                break;
            d.alarms.push_back(e);
        }
    }
    delete reader;
    return d;
}

namespace {
bool SameAlarms(const std::vector<AlarmEntry>& a, const std::vector<AlarmEntry>& b)
{
    // Given both end iterators, std::equal also compares the lengths, so lists of different size
    // are unequal and neither is read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AlarmEntry& x, const AlarmEntry& y) {
        return x.start == y.start && x.end == y.end && x.seconds == y.seconds && x.reserved == y.reserved;
    });
}
} // namespace

void CDiskVideo::ApplyDetails(const DiskDetails& d)
{
    // When no file opened, the details from an earlier reading stay in force.
    if (!d.opened)
        return;
    durationSec = d.durationSec;
    infoChannelCount = d.infoChannelCount;
    // Alarm rows of the lists point at these records: keep them in place when nothing changed.
    if (!SameAlarms(alarms, d.alarms))
        alarms = d.alarms;
    endTime = startTime + int64_t(durationSec);
}

// A known duration is not read again. A failed reading changes nothing, so the next call tries
// once more.
void CDiskVideo::LoadDetails()
{
    if (DurationKnown(durationSec))
        return;
    ApplyDetails(ReadDetails());
}

// Looks at token 3 of the file name, which must be 'C' or 'c' and one hexadecimal digit: "C9"
// gives 9 and "cA" gives 10. "C0" and any other form give 0, which PositionFiles takes as no
// camera number.
int CameraNumberOf(const std::string& path, os::PathStyle style)
{
    const std::vector<std::string> tokens = Tokenize(os::FileNameOf(path, style), '_');
    if (tokens.size() < 4)
        return 0;
    const std::string& tag = tokens[3];
    if (tag.size() != 2 || (tag[0] != 'C' && tag[0] != 'c'))
        return 0;
    // Recorders write the tag as one hexadecimal digit.
    const char c = tag[1];
    if (c >= '1' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Returns 1 when at least one reader is open, else 0. Positions in the list are stable: a file or
// channel that fails leaves a null there, so users of the list must test each pointer.
int CDiskVideo::OpenReaders()
{
    // Nothing opened last time: try again (a repair may have mended the files since).
    if (std::none_of(readers.begin(), readers.end(), [](CxFileReader* r) { return r != nullptr; }))
        CloseReaders();
    if (!readers.empty()) {
        // Already open: nothing more is opened.
    } else if (isChannelSet) {
        // A file that does not open leaves its position empty, so that every other position
        // still holds its own camera.
        const std::vector<std::string> files = PositionFiles();
        m_readerErrors.assign(files.size(), std::string());
        for (size_t i = 0; i < files.size(); ++i) {
            CxFileReader* r = files[i].empty() ? nullptr : CreateFileReader(0, files[i], int(i));
            readers.push_back(r);
            if (!r)
                m_readerErrors[i] = files[i].empty()
                                        ? "no channel file of camera " + std::to_string(i + 1) + " was found"
                                        : "channel file " + os::FileNameOf(files[i]) + " could not be read";
        }
    } else if (!filePath.empty()) {
        // The probe on channel 0 tells which channels the file holds, and each positive number
        // then gets its own reader. Channel numbers 1, 0 and 3 give two positions, holding
        // channels 1 and 3.
        if (CxFileReader* probe = CreateFileReader(0, filePath, 0)) {
            const int count = probe->GetChannelCount();
            for (int i = 0; i < count; ++i) {
                const int c = probe->GetChannelNumber(i);
                if (c <= 0)
                    continue;
                CxFileReader* r = CreateFileReader(0, filePath, c);
                readers.push_back(r);
                // Grows in step with the readers, so that the new last text belongs to the reader
                // just added and stays empty if it opened.
                m_readerErrors.resize(readers.size());
                if (!r)
                    m_readerErrors.back() = "channel " + std::to_string(c) + " of " + os::FileNameOf(filePath) +
                                            " could not be read";
            }
            // A file without a channel table holds one channel, which the probe already serves.
            if (readers.empty() && count == 1 && probe->GetChannelNumber(0) == 0)
                readers.push_back(probe);
            else
                delete probe;
        }
    }
    // Leading positions may be null, so the vehicle name comes from the first reader that did
    // open.
    const auto open = std::find_if(readers.begin(), readers.end(), [](CxFileReader* r) { return r != nullptr; });
    if (open == readers.end())
        return 0;
    endTime = startTime + int64_t(durationSec);
    vehicleName = (*open)->GetVehicleName();
    return 1;
}

std::string CDiskVideo::ReaderError(int position) const
{
    // Also covers a reader without a text of its own, as when the probe is kept as the only
    // reader.
    if (position < 0 || size_t(position) >= m_readerErrors.size())
        return std::string();
    return m_readerErrors[size_t(position)];
}

void CDiskVideo::CloseReaders()
{
    // Deleting a null pointer does nothing, so empty positions need no test.
    for (CxFileReader* r : readers)
        delete r;
    readers.clear();
    m_readerErrors.clear();
}

namespace {
// Size and modification time: a repair that wrote anything changes at least the time.
struct FileStamp {
    // A size of -1 stands for a file whose facts could not be read. Two such stamps are equal, so
    // Repair counts that file as unchanged.
    int64_t size = -1;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    bool operator==(const FileStamp& o) const
    {
        return size == o.size && seconds == o.seconds && nanoseconds == o.nanoseconds;
    }
};
FileStamp StampOf(const std::string& path)
{
    os::FileFacts facts;
    if (!os::FactsOf(path, &facts))
        return FileStamp{};
    return FileStamp{int64_t(facts.size), facts.modifiedSeconds, facts.modifiedNanoseconds};
}
} // namespace

namespace {
// Tells apart why a file did not open for a repair: someone else holding it, a file that
// cannot be written, or one no reader accepts.
RepairNote WhyNotWritable(const std::string& path)
{
    // The attempts ask for less and less, so the first one that succeeds shows what stood in the
    // way. If even exclusive writing is granted, access was not the obstacle and the content must
    // be.
    RepairNote note;
    note.path = path;
    FileAccess probe;
    if (probe.Open(path, FileAccess::Access::ReadWrite, FileAccess::Lock::Exclusive)) {
        note.reason = "no reader accepts the file";
        return note;
    }
    if (probe.Open(path, FileAccess::Access::ReadWrite, FileAccess::Lock::Shared)) {
        // Writable, and shared by another reader: only the exclusive lock was refused.
        note.inUse = true;
        note.reason = "in use by another reader";
        return note;
    }
    if (std::FILE* f = os::OpenStream(path, "r+b")) {
        std::fclose(f);
        // Writable but locked exclusively: another repair has it.
        note.inUse = true;
        note.reason = "in use by another reader";
        return note;
    }
    // Fetched straight after the failed open, before another call can replace the error.
    note.reason = os::LastErrorText();
    return note;
}
} // namespace

// Repairs the files in order and returns at the first stop or failure; files finished before that
// keep their changes. Repaired means that the stamp of at least one file changed, not merely that
// RepairIndex ran.
RepairResult CDiskVideo::Repair(const std::function<bool()>& stopRequested, RepairNote* note) const
{
    // An empty function means that nobody can ask for a stop this way.
    const auto stopped = [&] { return stopRequested && stopRequested(); };
    std::vector<std::string> files;
    if (isChannelSet)
        files = channelFiles;
    else if (!filePath.empty())
        files.push_back(filePath);
    bool wrote = false;
    for (const std::string& path : files) {
        if (stopped())
            return RepairResult::Stopped;
        std::unique_ptr<CxFileReader> reader(CreateFileReader(1, path, 0));
        // A channel set stops at the first file that cannot be opened.
        if (!reader) {
            if (note)
                *note = WhyNotWritable(path);
            return RepairResult::NotWritable;
        }
        repairStopFlag = 0;
        // Asked after clearing the flag: a stop that came while the reader opened is not lost
        // (the one asking sets its own request before the flag).
        if (stopped())
            return RepairResult::Stopped;
        const FileStamp before = StampOf(path);
        reader->RepairIndex();
        // The flag can be raised while RepairIndex is at work, so it is read again before the
        // outcome is judged.
        if (repairStopFlag.load() != 0)
            return RepairResult::Stopped;
        if (reader->file.WriteFailed()) {
            if (note) {
                note->path = path;
                note->reason = "a write failed";
            }
            return RepairResult::NotWritable;
        }
        // Closes the file before the second stamp is taken, so that a write held back until
        // closing still counts as a change.
        reader.reset();
        wrote = wrote || !(StampOf(path) == before);
    }
    return wrote ? RepairResult::Repaired : RepairResult::NothingToRepair;
}

// A channel set is judged by its name tag, which needs a leading '0' and a value from 1 to 13:
// "05" and "013" are alarms, "5", "00" and "014" are not. A single file is judged by its alarm
// ranges, so it counts as normal until its details have been loaded.
bool CDiskVideo::IsAlarm() const
{
    if (!canBeAlarm)
        return false;
    if (isChannelSet) {
        if (nameTag.empty() || nameTag[0] != '0')
            return false;
        const int v = LeadingDecimal(nameTag);
        return v >= 1 && v <= 13;
    }
    return !alarms.empty();
}

std::string CDiskVideo::KindText() const
{
    return IsAlarm() ? CatalogueLangText("FORM_MAIN", "TYPE_ALARM", "Alarm")
                     : CatalogueLangText("FORM_MAIN", "TYPE_NORMAL", "Normal");
}

std::string CDiskVideo::DateText() const
{
    const LocalFields f = StandardFieldsOf(startTime);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", f.year, f.month, f.day);
    return buf;
}

std::string CDiskVideo::StartText() const { return ClockText(startTime); }
std::string CDiskVideo::EndText() const { return ClockText(endTime); }
std::string CDiskVideo::LengthText() const { return HmsText(durationSec); }
int CDiskVideo::StartSecondOfDay() const { return SecondOfDay(startTime); }
// Only the time of day is kept, so a recording that runs past midnight has an end smaller than its
// start.
int CDiskVideo::EndSecondOfDay() const { return SecondOfDay(endTime); }

// Compares to the second, field by field; this is how the channel files of one recording find each
// other in the catalogue.
bool CDiskVideo::HasStartAt(PackedDate date, PackedTime time) const
{
    const LocalFields f = StandardFieldsOf(startTime);
    return f.year == PackedYear(date) && f.month == PackedMonth(date) && f.day == PackedDay(date) &&
           f.hour == PackedHour(time) && f.minute == PackedMinute(time) && f.second == PackedSecond(time);
}

// Both ends are included. While the duration is unknown, the end equals the start and just that
// one second is covered.
bool CDiskVideo::Covers(PackedDate date, PackedTime time) const
{
    const int64_t t = InstantOf(date, time);
    return t != -1 && startTime <= t && t <= endTime;
}

// Turns the clock time into seconds from the start, capped to fit an int. With a start at
// 10:00:00, 10:01:30 seeks to 90 and 09:59:00 to 0. An end is not checked here, so callers ask
// Covers first if it matters.
void CDiskVideo::SeekReadersTo(PackedDate date, PackedTime time)
{
    const int64_t t = InstantOf(date, time);
    if (t == -1)
        return;
    // A time before the start seeks to the start rather than to a negative second.
    const int64_t k = std::clamp<int64_t>(t - startTime, 0, 0x7FFFFFFF);
    for (CxFileReader* r : readers)
        if (r)
            r->SeekToSecond(int(k));
}
