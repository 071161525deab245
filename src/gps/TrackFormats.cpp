/*
 * Builds each track file as one string, from its header to its last line. The writers walk the
 * points in the order the track holds them, and a time, speed or heading whose flag is off is left
 * out, or left blank in CSV. Positions and measures go through FixedText and the vehicle name
 * through XmlText, so the writers need no checks of their own for infinities or broken bytes. Both
 * text cleaners share one UTF-8 decoder that replaces an unreadable byte and carries on.
 */
#include "TrackFormats.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {
// Length of the well-formed UTF-8 sequence at s[i] (no overlong forms, surrogates or values
// above U+10FFFF), 0 when there is none; `cp` receives its code point.
size_t Utf8Sequence(const std::string& s, size_t i, uint32_t* cp)
{
    // Read as unsigned, since plain char may be signed and bytes from 0x80 up would then compare
    // as negative.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n;
    uint32_t v;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // 0xC0 and 0xC1 are left out above because they could only begin overlong forms of ASCII,
        // so a two-byte result needs no range check later.
        n = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C2 B0 starts with 0x02 and becomes 0x02 * 64 +
        // 0x30 = 0xB0, the degree sign.
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)))
        return 0;
    *cp = v;
    return n;
}

// Calls f(code point, bytes, count) for each scalar of text that may be any bytes; a byte that
// starts no well-formed sequence comes as U+FFFD.
template <typename F> void ForEachScalar(const std::string& bytes, F f)
{
    for (size_t i = 0; i < bytes.size();) {
        uint32_t cp = 0;
        const size_t n = Utf8Sequence(bytes, i, &cp);
        if (n == 0) {
            f(0xFFFDu, "\xEF\xBF\xBD", size_t(3));
            // Only one byte is skipped, so a valid character right after a broken one is still
            // found. A text ending in the cut-off sequence E2 82 yields two replacement
            // characters.
            ++i;
            continue;
        }
        f(cp, bytes.data() + i, n);
        i += n;
    }
}

// A field holding a comma, quote or line end is wrapped in quotes and its own quotes are doubled:
// a"b becomes "a""b".
std::string CsvField(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Brings a heading into [0, 360). fmod keeps the sign, so -90 stays -90 and becomes 270 by the
// addition; a tiny negative value can round up to exactly 360 there, which the last line turns
// into 0.
double Course(double heading)
{
    double c = std::fmod(heading, 360.0);
    if (c < 0)
        c += 360.0;
    return c >= 360.0 ? 0.0 : c;
}

// KML puts longitude before latitude, the reverse of the column order in TrackCsv. The third
// number is the altitude, for which a point has no value.
std::string Coordinates(const TrackPoint& p)
{
    return FixedText(p.longitude, 7) + "," + FixedText(p.latitude, 7) + ",0";
}
} // namespace

// NaN and infinity come out as "0", so the files never hold a word where a number belongs. With 7
// decimals, -0.00000001 would print as "-0.0000000" and loses its sign.
std::string FixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return "0";
    char buffer[400];  // the longest double in fixed notation has 309 digits before the point
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return "0";
    std::string s(buffer, r.ptr);
    // A value that rounds to zero is written without a sign.
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// Lowers ASCII letters by hand, so the result does not vary with the locale. `format` is left
// alone when the name is unknown.
bool ParseTrackFormat(const std::string& text, TrackFormat* format)
{
    std::string t;
    for (char c : text)
        t += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (t == "gpx")
        *format = TrackFormat::Gpx;
    else if (t == "kml")
        *format = TrackFormat::Kml;
    else if (t == "csv")
        *format = TrackFormat::Csv;
    else
        return false;
    return true;
}

std::string TrackTimeText(const TrackPoint& p)
{
    if (!p.hasTime)
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

// Unlike XmlText this drops tabs and line ends too, so a label stays on one line, and it escapes
// nothing: the result must not go into XML as it is.
std::string PlainText(const std::string& bytes)
{
    std::string out;
    ForEachScalar(bytes, [&](uint32_t cp, const char* seq, size_t n) {
        if (cp >= 0x20 && cp != 0x7F && cp != 0xFFFE && cp != 0xFFFF)
            out.append(seq, n);
    });
    return out;
}

std::string XmlText(const std::string& bytes)
{
    std::string out;
    ForEachScalar(bytes, [&](uint32_t cp, const char* seq, size_t n) {
        // Characters that XML 1.0 forbids cannot be written even as escapes, so they are dropped
        // by matching no branch.
        if (cp == '&')
            out += "&amp;";
        else if (cp == '<')
            out += "&lt;";
        else if (cp == '>')
            out += "&gt;";
        else if (cp == '"')
            out += "&quot;";
        else if (cp == '\'')
            out += "&apos;";
        else if ((cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF) || cp == '\t' || cp == '\n' || cp == '\r')
            out.append(seq, n);
    });
    return out;
}

std::string TrackGpx(const GpsTrack& track)
{
    const std::string name = XmlText(track.name);
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"Vidorra\" xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
                    "     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                    "     xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\"\n"
                    "     xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
                    "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
    if (!name.empty())
        x += "  <metadata><name>" + name + "</name></metadata>\n";
    x += "  <trk>\n";
    if (!name.empty())
        x += "    <name>" + name + "</name>\n";
    // -1 means no segment is open yet. A change of number closes one trkseg and opens the next, so
    // points of one recording must stand together; points numbered 0, 0, 2 give two segments, and
    // a recording without points gives none.
    int open = -1;
    for (const TrackPoint& p : track.points) {
        if (p.segment != open) {
            if (open >= 0)
                x += "    </trkseg>\n";
            x += "    <trkseg>\n";
            open = p.segment;
        }
        x += "      <trkpt lat=\"" + FixedText(p.latitude, 7) + "\" lon=\"" + FixedText(p.longitude, 7) + "\">";
        // The GPX schema fixes the order of child elements: time has to come before extensions.
        if (p.hasTime)
            x += "<time>" + TrackTimeText(p) + "</time>";
        if (p.hasSpeed || p.hasHeading) {
            // Garmin's extension carries speed in m/s and the course in [0, 360).
            x += "<extensions><gpxtpx:TrackPointExtension>";
            // 36 km/h is written as 10.000.
            if (p.hasSpeed)
                x += "<gpxtpx:speed>" + FixedText(p.speed / 3.6, 3) + "</gpxtpx:speed>";
            if (p.hasHeading)
                x += "<gpxtpx:course>" + FixedText(Course(p.heading), 1) + "</gpxtpx:course>";
            x += "</gpxtpx:TrackPointExtension></extensions>";
        }
        x += "</trkpt>\n";
    }
    if (open >= 0)
        x += "    </trkseg>\n";
    x += "  </trk>\n</gpx>\n";
    return x;
}

std::string TrackKml(const GpsTrack& track)
{
    const std::string name = XmlText(track.name);
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    x += "  <name>" + (name.empty() ? std::string("Track") : name) + "</name>\n";
    x += "  <Style id=\"path\"><LineStyle><color>ff0000ff</color><width>3</width></LineStyle></Style>\n";
    x += "  <Style id=\"fix\"><IconStyle><scale>0.5</scale></IconStyle></Style>\n";
    // A line needs two places; a single fix is shown as its point alone.
    if (track.points.size() >= 2) {
        x += "  <Placemark>\n    <name>Track</name>\n    <styleUrl>#path</styleUrl>\n"
             "    <LineString><tessellate>1</tessellate><coordinates>\n";
        for (const TrackPoint& p : track.points)
            x += "      " + Coordinates(p) + "\n";
        x += "    </coordinates></LineString>\n  </Placemark>\n";
    }
    x += "  <Folder>\n    <name>Fixes</name>\n";
    for (const TrackPoint& p : track.points) {
        x += "    <Placemark>";
        // The readable balloon text, such as "36.0 km/h, 270.0°"; the comma appears only when a
        // speed precedes the heading.
        std::string description;
        if (p.hasSpeed)
            description += FixedText(p.speed, 1) + " km/h";
        if (p.hasHeading)
            description += (description.empty() ? "" : ", ") + FixedText(Course(p.heading), 1) + "\xC2\xB0";
        if (!description.empty())
            x += "<description>" + description + "</description>";
        if (p.hasTime)
            x += "<TimeStamp><when>" + TrackTimeText(p) + "</when></TimeStamp>";
        x += "<styleUrl>#fix</styleUrl>";
        // The values as recorded: a heading of -90 is -90.00 here but 270.0 in the description.
        if (p.hasSpeed || p.hasHeading) {
            x += "<ExtendedData>";
            if (p.hasSpeed)
                x += "<Data name=\"speed\"><value>" + FixedText(p.speed, 2) + "</value></Data>";
            if (p.hasHeading)
                x += "<Data name=\"heading\"><value>" + FixedText(p.heading, 2) + "</value></Data>";
            x += "</ExtendedData>";
        }
        x += "<Point><coordinates>" + Coordinates(p) + "</coordinates></Point></Placemark>\n";
    }
    x += "  </Folder>\n</Document>\n</kml>\n";
    return x;
}

std::string TrackCsv(const GpsTrack& track)
{
    std::string x = "time,latitude,longitude,speed_kmh,heading_deg,recording\n";
    for (const TrackPoint& p : track.points) {
        x += CsvField(TrackTimeText(p)) + "," + FixedText(p.latitude, 7) + "," + FixedText(p.longitude, 7) + ",";
        // A missing value leaves its field empty but keeps the comma, so each row has the six
        // columns of the header.
        x += (p.hasSpeed ? FixedText(p.speed, 2) : std::string()) + ",";
        x += (p.hasHeading ? FixedText(p.heading, 2) : std::string()) + ",";
        // Segments count from 0, the recording column from 1.
        x += std::to_string(p.segment + 1) + "\n";
    }
    return x;
}

std::string TrackText(const GpsTrack& track, TrackFormat format)
{
    switch (format) {
    case TrackFormat::Gpx: return TrackGpx(track);
    case TrackFormat::Kml: return TrackKml(track);
    case TrackFormat::Csv: return TrackCsv(track);
    }
    // Reached only by a value outside the enumeration.
    return {};
}
