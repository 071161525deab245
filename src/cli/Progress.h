// Progress of a long command on stderr. On a terminal it is one line that keeps being redrawn
// (label, bar, percentage, time taken, time left); otherwise the command's own plain lines, as
// a log or a script wants them; with --quiet nothing. Results never go here (they go to stdout).
#pragma once

#include <chrono>
#include <mutex>
#include <string>

enum class ProgressMode { Quiet, Lines, Bar };

// --quiet: no progress at all. Else the bar when stderr is a terminal, plain lines when not.
void SetProgressQuiet(bool quiet);
ProgressMode CurrentProgressMode();

// "LABEL [#####     ]  42%  0:12 taken, 0:17 left" fitted into `columns`; a fraction below 0
// means the end is not known yet (no bar, no estimate).
std::string ProgressBarText(const std::string& label, double fraction, double elapsedSeconds, int columns);
// 75 → "1:15", 3725 → "1:02:05".
std::string ClockText(double seconds);

class CProgress {
public:
    explicit CProgress(std::string label);
    // Ends the bar's line.
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    ProgressMode Mode() const { return m_mode; }
    // Redraws the bar (only on a terminal, and not more often than the eye can follow).
    // `label` replaces the label when not empty; a fraction below 0 is "not known yet".
    void Update(double fraction, const std::string& label = {});
    // A plain progress line (printed above the bar on a terminal; nothing when quiet).
    void Line(const std::string& text);
    // A line that is shown even when quiet: what went wrong.
    void Error(const std::string& text);
    // Takes the bar off its line, before a result goes to a terminal that shows both; the
    // next Update draws it again.
    void Clear();
    // Draws the bar's final state and ends its line.
    void Finish();

private:
    void Draw(bool force);
    void Erase();

    ProgressMode m_mode;
    std::string m_label;
    double m_fraction = -1;
    int m_shownPercent = -2;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start, m_lastDraw;
    std::mutex m_mutex;
};
