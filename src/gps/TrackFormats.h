// The track files: GPX 1.1 (one track, one segment per recording, speed and course in Garmin's
// TrackPointExtension that map tools read), KML 2.2 (the path as a LineString placemark and a
// placemark per fix) and CSV with a header row. Each writer returns the whole file's text, so the
// caller can write it in one piece. Numbers never depend on the locale.
#pragma once

#include "GpsTrack.h"

#include <string>

enum class TrackFormat { Gpx, Kml, Csv };

// "gpx", "kml", "csv" (any case); false for anything else.
bool ParseTrackFormat(const std::string& text, TrackFormat* format);

std::string TrackGpx(const GpsTrack& track);
std::string TrackKml(const GpsTrack& track);
std::string TrackCsv(const GpsTrack& track);
std::string TrackText(const GpsTrack& track, TrackFormat format);

// "YYYY-MM-DDTHH:MM:SSZ" of a point's fix time; empty when it has none.
std::string TrackTimeText(const TrackPoint& p);
// Text that may be any bytes made safe for XML: invalid UTF-8 becomes U+FFFD, control
// characters other than tab and line ends are dropped, and & < > " ' are escaped.
std::string XmlText(const std::string& bytes);
// Text that may be any bytes as plain UTF-8 for labels: invalid UTF-8 becomes U+FFFD and control
// characters are dropped.
std::string PlainText(const std::string& bytes);
// A number in fixed notation with `decimals` digits after a '.', as printf's "%.Nf" in the C
// locale (the map's scripts and the subtitles use it too).
std::string FixedText(double value, int decimals);
