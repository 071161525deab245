/*
 * Gathers when, where and by which camera a picture was taken, and turns that into text.
 * MakePictureFacts fills the struct, working out the UTC offset from the fix where it can, and the
 * Facts…Text functions each format one part. FactsBandText joins those parts into two lines. Clock
 * comparisons go through WallSeconds, which puts local time on the same scale as a fix's UTC
 * fields.
 */
#include "PictureFacts.h"

#include "LocalTime.h"
#include "TrackFormats.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// Seconds since 1970 of the fields read as UTC.
int64_t FieldSeconds(int year, int month, int day, int hour, int minute, int second)
{
    return DaysFromCivil(year, month, day) * 86400 + int64_t(hour) * 3600 + minute * 60 + second;
}

// Reads the local clock's digits as if they were UTC. Subtracting a true UTC time from the result
// therefore gives the offset.
int64_t WallSeconds(int64_t localSecond)
{
    const LocalFields f = StandardFieldsOf(localSecond);
    return FieldSeconds(f.year, f.month, f.day, f.hour, f.minute, f.second);
}
} // namespace

int UtcOffsetMinutes(int64_t localSecond, const TrackPoint* fix)
{
    const int64_t wall = WallSeconds(localSecond);
    if (fix && fix->hasTime) {
        const int64_t utc = FieldSeconds(fix->year, fix->month, fix->day, fix->hour, fix->minute, fix->second);
        // Rounding to quarter hours absorbs small clock errors: a wall clock of 09:00:05 and a fix
        // at 01:00:03 differ by 28802 s, which gives 32 quarters or 480 minutes.
        const int64_t quarters = std::llround(double(wall - utc) / 900.0);
        // 56 quarters are 14 hours. A greater difference cannot be a time zone, so the fix is
        // ignored and the standard offset used.
        if (std::llabs(quarters) <= 14 * 4)
            return int(quarters * 15);
    }
    return int((wall - localSecond) / 60);
}

bool FixOfSecond(int64_t localSecond, const TrackPoint& fix)
{
    if (!fix.hasTime)
        return false;
    const int64_t utc = FieldSeconds(fix.year, fix.month, fix.day, fix.hour, fix.minute, fix.second);
    // The offset is rounded, so what remains is the real disagreement between the clocks. For a
    // picture at 09:00:05 and an offset of 480, a fix at 01:00:04 becomes 09:00:04 and passes; one
    // at 01:00:03 is 2 s off and fails.
    const int64_t shifted = utc + int64_t(UtcOffsetMinutes(localSecond, &fix)) * 60;
    return std::llabs(WallSeconds(localSecond) - shifted) <= 1;
}

PictureFacts MakePictureFacts(int64_t localSecond, const TrackPoint* fix, const std::string& vehicle, int channel)
{
    PictureFacts f;
    f.localSecond = localSecond;
    f.offsetMinutes = UtcOffsetMinutes(localSecond, fix);
    if (fix) {
        f.hasFix = true;
        f.fix = *fix;
    }
    f.vehicle = vehicle;
    f.channel = channel;
    return f;
}

std::string FactsTimeText(int64_t localSecond)
{
    const LocalFields f = StandardFieldsOf(localSecond);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    return buf;
}

std::string FactsOffsetText(int offsetMinutes)
{
    // The sign is printed apart, as division and remainder of a negative number would each bring
    // their own: -210 gives "-", 3 and 30.
    const int m = std::abs(offsetMinutes);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', m / 60 % 100, m % 60);
    return buf;
}

std::string FactsChannelText(const PictureFacts& facts)
{
    // Channel 0 is every camera at once (the mosaic's band; each tile has its own caption).
    std::string text = facts.channel > 0 ? "CH " + std::to_string(facts.channel) : std::string();
    const std::string name = PlainText(facts.vehicle);
    // A name made up of spaces counts as no name, and the dot is added only when a channel number
    // stands before it.
    if (name.find_first_not_of(' ') != std::string::npos)
        text += (text.empty() ? "" : " \xC2\xB7 ") + name;
    return text;
}

std::string FactsSpeedText(const PictureFacts& facts)
{
    if (!facts.hasFix || !facts.fix.hasSpeed)
        return {};
    return FixedText(facts.fix.speed, 1) + " km/h";
}

std::string FactsPositionText(const PictureFacts& facts)
{
    if (!facts.hasFix)
        return {};
    const TrackPoint& p = facts.fix;
    // The sign becomes the letter, so -22.54 reads "22.540000 S"; zero counts as north and east.
    return FixedText(std::fabs(p.latitude), 6) + (p.latitude < 0 ? " S  " : " N  ") +
           FixedText(std::fabs(p.longitude), 6) + (p.longitude < 0 ? " W" : " E");
}

// The text has two lines with or without a fix; a missing speed or position is left out together
// with its spacing.
std::string FactsBandText(const PictureFacts& facts)
{
    std::string first = FactsTimeText(facts.localSecond);
    const std::string speed = FactsSpeedText(facts);
    if (!speed.empty())
        first += "   " + speed;
    if (!facts.hasFix)
        return first + "\n" + FactsChannelText(facts);
    return first + "\n" + FactsPositionText(facts) + "   " + FactsChannelText(facts);
}

std::string SoftwareText()
{
    return std::string("Vidorra ") + VIDORRA_VERSION_STRING;
}
