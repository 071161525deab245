/*
 * Keeps the visible stretch as a start and a length in seconds and converts between time and
 * pixels by their ratio to the width. Zooming, panning and scrolling change these two values and
 * then pass through Clamp, which holds them within the limits set by SetRecorded. A new width
 * changes only the scale, not the stretch shown.
 */
#include "TimelineView.h"

#include <algorithm>
#include <cmath>

void CTimelineView::SetWidth(int pixels)
{
    m_width = std::max(1, pixels);
}

void CTimelineView::SetRecorded(double first, double last)
{
    m_first = first;
    m_last = std::max(first, last);
    // The limits cover at least the whole day and grow when a recording starts before midnight or
    // runs past the next one.
    m_lowest = std::min(0.0, m_first);
    m_highest = std::max(kDaySeconds, m_last);
    Fit();
}

void CTimelineView::Fit()
{
    // A margin of 2 % each side keeps the first and last blocks off the strip's edges.
    const double span = std::max(kMinSeconds, m_last - m_first);
    const double margin = span * 0.02;
    m_seconds = span + 2 * margin;
    m_start = (m_first + m_last) / 2 - m_seconds / 2;
    Clamp();
}

void CTimelineView::Show(double start, double seconds)
{
    m_start = start;
    m_seconds = seconds;
    Clamp();
}

double CTimelineView::XOf(double t) const
{
    return (t - m_start) * m_width / m_seconds;
}

double CTimelineView::TimeAt(double x) const
{
    return m_start + x * m_seconds / m_width;
}

void CTimelineView::ZoomAt(double x, double factor)
{
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    const double anchor = TimeAt(x);
    const double whole = m_highest - m_lowest;
    // The length is limited before the start is derived from it, so the anchor stays under x even
    // when the zoom hits its limit.
    m_seconds = std::clamp(m_seconds / factor, std::min(kMinSeconds, whole), whole);
    m_start = anchor - x * m_seconds / m_width;
    Clamp();
}

void CTimelineView::PanBy(double dx)
{
    m_start -= dx * m_seconds / m_width;
    Clamp();
}

void CTimelineView::Reveal(double t)
{
    if (t < m_start)
        m_start = t - m_seconds * 0.05;
    else if (t > End())
        m_start = t - m_seconds * 0.95;
    else
        return;
    Clamp();
}

void CTimelineView::Clamp()
{
    const double whole = m_highest - m_lowest;
    m_seconds = std::clamp(m_seconds, std::min(kMinSeconds, whole), whole);
    // Needs the limited length from above: with a longer one the upper bound would fall below
    // m_lowest.
    m_start = std::clamp(m_start, m_lowest, m_highest - m_seconds);
}

std::vector<double> CTimelineView::Ticks(double minSpacing, double* step) const
{
    static const double kSteps[] = {1,   2,    5,    10,   15,    30,    60,    120,   300,
                                    600, 900,  1800, 3600, 7200,  10800, 21600, 43200, 86400};
    const double perPixel = m_seconds / m_width;
    double chosen = kSteps[std::size(kSteps) - 1];
    // The first step wide enough wins: 3600 s on 600 pixels is 6 s per pixel, so a spacing of 80
    // rejects 300 (50 pixels) and takes 600 (100 pixels).
    for (double s : kSteps)
        if (s / perPixel >= minSpacing) {
            chosen = s;
            break;
        }
    if (step)
        *step = chosen;
    std::vector<double> ticks;
    // Starts at the first multiple of the step in view: from 1000 with step 600, that is 1200.
    for (double t = std::ceil(m_start / chosen) * chosen; t <= End(); t += chosen)
        ticks.push_back(t);
    return ticks;
}

int CTimelineView::LabelLeft(double tickX, int textWidth) const
{
    const int centred = int(std::lround(tickX)) - textWidth / 2;
    // The outer max wins when the text is wider than the strip, so its beginning stays visible.
    return std::max(0, std::min(centred, m_width - textWidth));
}
