/*
 * Keeps one status line on stderr and prints message lines around it. The mode is fixed when a
 * CProgress is constructed, so SetProgressQuiet has to be called before that. Update stores the
 * new state and lets Draw decide whether to repaint, while Error and Clear first wipe the line
 * through Erase. Draw and Erase take no lock themselves: their callers hold m_mutex, which is not
 * recursive.
 */
#include "Progress.h"

#include "Process.h"

#include <cmath>
#include <cstdio>

namespace {
bool g_quiet = false;

int TerminalColumns()
{
    const int columns = os::ConsoleColumns();
    // A width below 20, including zero, is replaced by 80 so the layout has something usable to
    // work with.
    return columns >= 20 ? columns : 80;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}
} // namespace

void SetProgressQuiet(bool quiet)
{
    g_quiet = quiet;
}

ProgressMode CurrentProgressMode()
{
    if (g_quiet)
        return ProgressMode::Quiet;
    return os::ErrorIsConsole() ? ProgressMode::Bar : ProgressMode::Lines;
}

std::string ClockText(double seconds)
{
    // Negative times count as 0; others are rounded to the nearest second, so 59.6 gives "1:00".
    const long s = seconds > 0 ? long(std::lround(seconds)) : 0;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string ProgressBarText(const std::string& label, double fraction, double elapsedSeconds, int columns)
{
    std::string times = "  " + ClockText(elapsedSeconds) + " taken";
    if (fraction < 0)
        return (label + times).substr(0, size_t(columns > 1 ? columns - 1 : 0));
    if (fraction > 1)
        fraction = 1;
    const int percent = int(fraction * 100);
    char percentText[8];
    std::snprintf(percentText, sizeof percentText, " %3d%%", percent);
    // Assumes the rest goes at the average speed so far: a quarter done after 10 seconds gives 10
    // * 0.75 / 0.25, so "0:30 left". At 0 this would divide by zero.
    if (fraction > 0 && fraction < 1)
        times += ", " + ClockText(elapsedSeconds * (1 - fraction) / fraction) + " left";
    // One column stays free so that the terminal never wraps the line.
    std::string head = label.substr(0, size_t(columns / 3));
    // The 3 is for " [" and "]", the 5 for the percentage. With 80 columns, the label "export" and
    // 23 characters of times, 42 remain for the bar; a quarter done fills 10 of them.
    const int barWidth = columns - 1 - int(head.size()) - 3 - 5 - int(times.size());
    if (barWidth < 5)
        return (head + percentText + times).substr(0, size_t(columns > 1 ? columns - 1 : 0));
    const int filled = int(fraction * barWidth);
    return head + " [" + std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), ' ') + "]" +
           percentText + times;
}

CProgress::CProgress(std::string label)
    : m_mode(CurrentProgressMode()), m_label(std::move(label)), m_start(std::chrono::steady_clock::now())
{
}

CProgress::~CProgress()
{
    Finish();
}

void CProgress::Update(double fraction, const std::string& label)
{
    if (m_mode != ProgressMode::Bar)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fraction = fraction;
    if (!label.empty())
        m_label = label;
    Draw(false);
}

void CProgress::Line(const std::string& text)
{
    if (m_mode == ProgressMode::Quiet)
        return;
    Error(text);
}

void CProgress::Error(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Erase();
    std::fprintf(stderr, "%s\n", text.c_str());
    // Erase leaves m_drawn set, so a bar that was showing comes back below the message.
    if (m_drawn)
        Draw(true);
    std::fflush(stderr);
}

void CProgress::Finish()
{
    if (m_mode != ProgressMode::Bar)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_drawn)
        return;
    // Forced, because the last Update may have been held back by the redraw limit.
    Draw(true);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // Makes a second Finish do nothing, such as the destructor's after an explicit call.
    m_drawn = false;
}

void CProgress::Draw(bool force)
{
    if (m_mode != ProgressMode::Bar)
        return;
    const auto now = std::chrono::steady_clock::now();
    const int percent = m_fraction < 0 ? -1 : int(m_fraction * 100);
    // A changed percentage is drawn at once; otherwise the times are refreshed a few times a second.
    if (!force && percent == m_shownPercent && Seconds(now - m_lastDraw) < 0.25)
        return;
    m_shownPercent = percent;
    m_lastDraw = now;
    const std::string text = ProgressBarText(m_label, m_fraction, Seconds(now - m_start), TerminalColumns());
    // The escape sequence clears what a longer earlier text left to the right.
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

void CProgress::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Erase();
    m_drawn = false;
    // No percentage equals -2 (unknown is -1), so the next Update draws without waiting for the
    // quarter second.
    m_shownPercent = -2;
}

void CProgress::Erase()
{
    if (m_mode == ProgressMode::Bar && m_drawn) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}
