#include "DiskVideo.h"

#include "CatalogueText.h"
#include "CxFileReader.h"
#include "DayVideo.h"
#include "LocalTime.h"
#include "TextRules.h"

#include <algorithm>
#include <cstdio>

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
    if (f.year <= 1970)
        return out;
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    if (!StandardTimeFrom(f, &out.startTime))
        return std::nullopt;
    return out;
}

std::string HmsText(uint32_t seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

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

const std::string& CDiskVideo::DetailsPath() const
{
    static const std::string kNone;
    if (isChannelSet)
        return channelFiles.empty() ? kNone : channelFiles.front();
    return filePath;
}

DiskDetails CDiskVideo::ReadDetails() const
{
    DiskDetails d;
    const std::string& path = DetailsPath();
    if (path.empty())
        return d;
    CxFileReader* reader = CreateFileReader(0, path, 0);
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
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AlarmEntry& x, const AlarmEntry& y) {
        return x.start == y.start && x.end == y.end && x.seconds == y.seconds && x.reserved == y.reserved;
    });
}
} // namespace

void CDiskVideo::ApplyDetails(const DiskDetails& d)
{
    if (!d.opened)
        return;
    durationSec = d.durationSec;
    infoChannelCount = d.infoChannelCount;
    // Alarm rows of the lists point at these records: keep them in place when nothing changed.
    if (!SameAlarms(alarms, d.alarms))
        alarms = d.alarms;
    endTime = startTime + int64_t(durationSec);
}

void CDiskVideo::LoadDetails()
{
    if (DurationKnown(durationSec))
        return;
    ApplyDetails(ReadDetails());
}

int CDiskVideo::OpenReaders()
{
    if (!readers.empty()) {
        // Already open: nothing more is opened.
    } else if (isChannelSet) {
        for (size_t i = 0; i < channelFiles.size(); ++i)
            if (CxFileReader* r = CreateFileReader(0, channelFiles[i], int(i)))
                readers.push_back(r);
    } else if (!filePath.empty()) {
        if (CxFileReader* probe = CreateFileReader(0, filePath, 0)) {
            const int count = probe->GetChannelCount();
            for (int i = 0; i < count; ++i) {
                const int c = probe->GetChannelNumber(i);
                if (c > 0)
                    if (CxFileReader* r = CreateFileReader(0, filePath, c))
                        readers.push_back(r);
            }
            // A file without a channel table holds one channel, which the probe already serves.
            if (readers.empty() && count == 1 && probe->GetChannelNumber(0) == 0)
                readers.push_back(probe);
            else
                delete probe;
        }
    }
    if (readers.empty())
        return 0;
    endTime = startTime + int64_t(durationSec);
    vehicleName = readers.front()->GetVehicleName();
    return 1;
}

void CDiskVideo::CloseReaders()
{
    for (CxFileReader* r : readers)
        delete r;
    readers.clear();
}

void CDiskVideo::Repair() const
{
    auto repairOne = [](const std::string& path) {
        CxFileReader* r = CreateFileReader(1, path, 0);
        if (!r)
            return false;
        repairStopFlag = 0;
        r->RepairIndex();
        delete r;
        return true;
    };
    if (isChannelSet) {
        for (const std::string& p : channelFiles)
            if (!repairOne(p))
                break;
    } else if (!filePath.empty()) {
        repairOne(filePath);
    }
}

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
int CDiskVideo::EndSecondOfDay() const { return SecondOfDay(endTime); }

bool CDiskVideo::HasStartAt(PackedDate date, PackedTime time) const
{
    const LocalFields f = StandardFieldsOf(startTime);
    return f.year == PackedYear(date) && f.month == PackedMonth(date) && f.day == PackedDay(date) &&
           f.hour == PackedHour(time) && f.minute == PackedMinute(time) && f.second == PackedSecond(time);
}

bool CDiskVideo::Covers(PackedDate date, PackedTime time) const
{
    const int64_t t = InstantOf(date, time);
    return t != -1 && startTime <= t && t <= endTime;
}

void CDiskVideo::SeekReadersTo(PackedDate date, PackedTime time)
{
    const int64_t t = InstantOf(date, time);
    if (t == -1)
        return;
    // A time before the start seeks to the start rather than to a negative second.
    const int64_t k = std::clamp<int64_t>(t - startTime, 0, 0x7FFFFFFF);
    for (CxFileReader* r : readers)
        r->SeekToSecond(int(k));
}
