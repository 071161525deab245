// The visible stretch of a day's time axis on a strip so many pixels wide: time <-> pixel, zoom
// about a point (the mouse wheel), pan by pixels (a drag), and the tick marks that label it.
// The view reaches from the whole day (or the recorded span when that is longer) down to one
// minute across, and never leaves the day.
#pragma once

#include <vector>

class CTimelineView {
public:
    static constexpr double kMinSeconds = 60;
    static constexpr double kDaySeconds = 86400;

    // The strip's width in pixels (at least 1).
    void SetWidth(int pixels);
    int Width() const { return m_width; }
    // The recorded span [first, last]: the view fits it (with a small margin) and may widen to
    // the whole day around it.
    void SetRecorded(double first, double last);
    // Shows the recorded span whole again.
    void Fit();
    // Shows [start, start + seconds] as far as the limits allow (a view kept across a change).
    void Show(double start, double seconds);

    double Start() const { return m_start; }
    double End() const { return m_start + m_seconds; }
    double Seconds() const { return m_seconds; }

    double XOf(double t) const;
    double TimeAt(double x) const;

    // factor > 1 zooms in; the time under x stays under x.
    void ZoomAt(double x, double factor);
    // Moves the view by dx pixels (a drag to the right shows earlier times).
    void PanBy(double dx);
    // Scrolls the least that puts t inside the view (the playing position follows it).
    void Reveal(double t);

    // Tick marks at a round step (seconds) that leaves at least minSpacing pixels between them.
    std::vector<double> Ticks(double minSpacing, double* step = nullptr) const;
    // The left edge of a tick's label `textWidth` pixels wide: centred on the tick, but moved
    // inwards at either end of the strip so that a label (00:00, 24:00) is never cut off.
    int LabelLeft(double tickX, int textWidth) const;

private:
    void Clamp();

    int m_width = 1;
    double m_first = 0, m_last = 0;            // recorded
    double m_lowest = 0, m_highest = kDaySeconds;   // where the view may go
    double m_start = 0, m_seconds = kDaySeconds;
};
