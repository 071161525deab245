// The subtitles of an exported video: one SubRip cue per second of the file showing the
// recorder's local date and time, the speed and the position at that second.
#pragma once

#include "GpsTrack.h"

#include <cstdint>
#include <string>

class CSrtTrack {
public:
    // A picture at `fileMs` in the video file, recorded at `localSecond` (seconds since 1970 of
    // the recorder's local clock, as the catalogue keeps recording starts).
    void Frame(int64_t fileMs, int64_t localSecond);
    // The latest fix; the cue of a second shows the last fix seen before the second ends.
    void Fix(const TrackPoint& point);
    // The finished text (the open cue closed).
    std::string Text();
    bool Empty() const { return m_cues == 0 && m_second < 0; }

private:
    void CloseCue();

    std::string m_text;
    int m_cues = 0;
    int64_t m_second = -1;     // second of the file the open cue stands for
    int64_t m_local = 0;
    bool m_hasFix = false;
    TrackPoint m_fix;
};

// "…/X_CH1.MP4" -> "…/X_CH1.srt".
std::string SubtitlePath(const std::string& videoPath);
// The text of one cue: "2026-12-14 09:00:05" and, with a fix, "36.0 km/h  22.540000 N  114.050000 E".
std::string CueText(int64_t localSecond, const TrackPoint* fix);
