/*
 * Builds SubRip text one second at a time. Frame opens a cue when the second of the file changes
 * and closes the one before it, Fix just replaces the stored position, and CloseCue writes the cue
 * with the fix known at that moment. Text closes the last cue, so it belongs after the final
 * Frame.
 */
#include "Subtitles.h"

#include "LocalTime.h"
#include "PathRules.h"
#include "TrackFormats.h"

#include <cmath>
#include <cstdio>

namespace {
std::string CueTime(int64_t ms)
{
    char buf[32];
    // 3725042 ms gives 01:02:05,042.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld,%03lld", (long long)(ms / 3600000),
                  (long long)(ms / 60000 % 60), (long long)(ms / 1000 % 60), (long long)(ms % 1000));
    return buf;
}
} // namespace

std::string CueText(int64_t localSecond, const TrackPoint* fix)
{
    const LocalFields f = StandardFieldsOf(localSecond);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    std::string text = buf;
    if (fix) {
        text += "\n";
        if (fix->hasSpeed)
            text += FixedText(fix->speed, 1) + " km/h  ";
        text += FixedText(std::fabs(fix->latitude), 6) + (fix->latitude < 0 ? " S  " : " N  ");
        text += FixedText(std::fabs(fix->longitude), 6) + (fix->longitude < 0 ? " W" : " E");
    }
    return text;
}

void CSrtTrack::Frame(int64_t fileMs, int64_t localSecond)
{
    // Negative times count as second 0, which keeps -1 free to mean that no cue is open.
    const int64_t second = fileMs < 0 ? 0 : fileMs / 1000;
    if (second == m_second)
        return;
    CloseCue();
    m_second = second;
    m_local = localSecond;
}

void CSrtTrack::Fix(const TrackPoint& point)
{
    m_fix = point;
    m_hasFix = true;
}

void CSrtTrack::CloseCue()
{
    if (m_second < 0)
        return;
    // A cue lasts one whole second: second 5 runs from 00:00:05,000 to 00:00:06,000.
    m_text += std::to_string(++m_cues) + "\n" + CueTime(m_second * 1000) + " --> " + CueTime(m_second * 1000 + 1000) +
              "\n" + CueText(m_local, m_hasFix ? &m_fix : nullptr) + "\n\n";
    m_second = -1;
}

std::string CSrtTrack::Text()
{
    CloseCue();
    return m_text;
}

std::string SubtitlePath(const std::string& videoPath)
{
    const size_t dot = videoPath.find_last_of('.');
    const size_t slash = os::LastSeparator(videoPath);
    // A dot before the last separator belongs to a folder: a.b/clip becomes a.b/clip.srt, not
    // a.srt.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return videoPath + ".srt";
    return videoPath.substr(0, dot) + ".srt";
}
