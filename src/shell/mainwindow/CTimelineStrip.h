// The day's timeline under the panes: the recordings as blocks (shaded by channel count; damaged
// ones hatched, repaired ones edged), the gaps left empty, alarm events as red marks, the in and
// out marks, the speed graph with its scale and the stretches above the speed limit, and the
// playing position as a cursor. The wheel zooms about the pointer, a drag pans, a click asks to
// go to that time (Seek), hovering shows the time, the speed and the recording.
//
// Draws a CTimelineDay in a CTimelineView; all the maths lives there.
#pragma once

#include "DayGps.h"
#include "TimelineDay.h"
#include "TimelineView.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CTimelineStrip : public QWidget {
    Q_OBJECT
public:
    explicit CTimelineStrip(QWidget* parent = nullptr);

    // A new day: the view fits its recordings; the speed graph and marks are cleared.
    void SetDay(CTimelineDay day);
    // The same day with fresh details (lengths, alarms, repairs): the view stays.
    void UpdateDay(CTimelineDay day);
    const CTimelineDay& Day() const { return m_day; }
    void SetGps(DayGps gps);
    const DayGps& Gps() const { return m_gps; }
    bool HasSpeedGraph() const { return !m_gps.speed.empty(); }
    // km/h above which the graph is shaded; 0 = off.
    void SetSpeedLimit(double kmh);
    double SpeedLimit() const { return m_limit; }
    // The playing position (seconds after midnight), or none.
    void SetCursor(std::optional<double> t);
    std::optional<double> Cursor() const { return m_cursor; }
    void SetMarks(std::optional<double> in, std::optional<double> out);
    std::optional<double> MarkIn() const { return m_in; }
    std::optional<double> MarkOut() const { return m_out; }

    CTimelineView& View() { return m_view; }
    // The x of a time in this widget, and the rectangles of its bands (tests aim at them).
    int XOf(double t) const;
    // The right edge of a recording's block (at least 2 pixels wide).
    int BlockRight(const TimelineSpan& s) const;
    // The time a click at x goes to: on a block, within its recording.
    double ClickedTime(double x) const;
    QRect BlockBand() const;
    QRect GraphBand() const;
    // The tool tip of a point of the strip.
    QString TipAt(const QPoint& at) const;

signals:
    // A click (not a drag) at this time.
    void Seek(double t);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void PaintAxis(class QPainter& p);
    void PaintBlocks(class QPainter& p);
    void PaintGraph(class QPainter& p);
    void PaintMarks(class QPainter& p);
    double SpeedTop() const;
    int GraphY(double kmh) const;

    CTimelineDay m_day;
    CTimelineView m_view;
    DayGps m_gps;
    double m_fastest = 0;
    double m_limit = 0;
    std::optional<double> m_cursor, m_in, m_out;
    // Mouse: where the button went down, and whether the press became a drag.
    std::optional<QPointF> m_pressAt;
    double m_lastDragX = 0;
    bool m_dragging = false;
    bool m_viewMoved = false;   // zoomed or panned by the user since the day was set
};
