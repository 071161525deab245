/*
 * Decides from a file name alone whether it is a recording and cuts its date and time out as text.
 * RecogniseName checks how the name begins and ends, then finds the fields by token or by fixed
 * position. PassesFilter compares those texts with the search's day and time span, while NameDate
 * and NameTime turn them into packed numbers.
 */
#include "NameRecognition.h"

#include "TextRules.h"

#include <cstdio>

namespace {
// Folds only A-Z by hand, so the locale has no influence and bytes outside ASCII must match
// exactly. A name shorter than the prefix does not match.
bool StartsNoCase(const std::string& n, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= n.size())
            return false;
        char a = n[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

bool EndsNoCase(const std::string& n, const char* suffix)
{
    const size_t len = std::char_traits<char>::length(suffix);
    if (n.size() < len)
        return false;
    for (size_t i = 0; i < len; ++i) {
        char a = n[n.size() - len + i], b = suffix[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

std::u16string Ascii16(const char* s)
{
    std::u16string out;
    // The cast to unsigned char keeps a byte above 127 from being sign-extended where char is
    // signed.
    while (*s)
        out += char16_t(static_cast<unsigned char>(*s++));
    return out;
}
} // namespace

std::optional<RecognisedName> RecogniseName(const std::string& n)
{
    // The family and extension marks are ASCII, so comparing bytes is comparing characters.
    const bool zebQor = StartsNoCase(n, "ZEB") || StartsNoCase(n, "QOR");
    const bool cam = StartsNoCase(n, "cam");
    if (!zebQor && !cam && !StartsNoCase(n, "H265") && !StartsNoCase(n, "H264"))
        return std::nullopt;
    const bool tac = EndsNoCase(n, "tac");
    if (!EndsNoCase(n, "264") && !tac && !EndsNoCase(n, "265") && !EndsNoCase(n, "h264"))
        return std::nullopt;

    const std::u16string name = ToUtf16(n);
    RecognisedName found;
    if (cam && tac) {
        const std::vector<std::u16string> tokens = Tokenize(name, u'_');
        // A fifth token too short for the date and time stands for no recording time: a name
        // taken with "2018" as its date would make a day no calendar has.
        if (tokens.size() < 5 || tokens[4].size() < 14)
            return std::nullopt;
        // A fifth token "20180131093000.tac" gives the date "20180131" and the time "093000"; what
        // follows the 14 characters is ignored.
        found.dateText = Mid(tokens[4], 0, 8);
        found.timeText = Mid(tokens[4], 8, 6);
        found.isChannelSet = false;
        found.canBeAlarm = true;
    } else {
        // The length is counted in UTF-16 units, not bytes. It also keeps the substr calls below
        // in range, as they reach no further than position 23.
        if (name.size() != 30)
            return std::nullopt;
        // With base 5 the date takes positions 5-12, the time 14-19 and the two-character mark
        // 21-22; with base 4 each lies one earlier. The characters between them are not checked.
        const size_t base = zebQor ? 4 : 5;
        found.dateText = name.substr(base, 8);
        found.timeText = name.substr(base + 9, 6);
        found.isChannelSet = !EqualsNoCase(name.substr(base + 16, 2), "N0");
        found.canBeAlarm = !zebQor;
    }
    // Compared as text, which for eight digits orders like the numbers, so 2100 and later are
    // refused. A date field starting with a letter is refused too, since letters sort above
    // digits.
    if (found.dateText == u"00000000" || !(found.dateText < u"21000000"))
        return std::nullopt;
    return found;
}

bool PassesFilter(const RecognisedName& found, const SearchParams& p)
{
    if (p.allTime)
        return true;
    char date[64], start[32], end[32];
    // A filter date with parts of -1 prints as "-1-1-1", which equals no eight-character date, so
    // nothing passes.
    std::snprintf(date, sizeof date, "%d%02d%02d", p.filterDate.year, p.filterDate.month, p.filterDate.day);
    std::snprintf(start, sizeof start, "%02d%02d", p.filterStart.hour, p.filterStart.minute);
    std::snprintf(end, sizeof end, "%02d%02d", p.filterEnd.hour, p.filterEnd.minute);
    // The four-digit bounds are compared with six-digit times, and a longer text sorts after its
    // own prefix. For a span of 09:00 to 10:30, "090000" passes as not below "0900", "102959"
    // passes, and "103000" does not: the end minute is excluded.
    return found.dateText == Ascii16(date) && !(found.timeText < Ascii16(start)) && found.timeText < Ascii16(end);
}

// Relies on the eight characters RecogniseName cuts: "20180131" is packed from 2018, 1 and 31.
// With another length, Last would no longer pick the day.
PackedDate NameDate(const RecognisedName& f)
{
    return MakePackedDate(LeadingDecimal(Mid(f.dateText, 0, 4)), LeadingDecimal(Mid(f.dateText, 4, 2)),
                          LeadingDecimal(Last(f.dateText, 2)));
}

// Works like NameDate on the six characters of the time: "093000" is packed from 9, 30 and 0.
PackedTime NameTime(const RecognisedName& f)
{
    return MakePackedTime(LeadingDecimal(Mid(f.timeText, 0, 2)), LeadingDecimal(Mid(f.timeText, 2, 2)),
                          LeadingDecimal(Last(f.timeText, 2)));
}
