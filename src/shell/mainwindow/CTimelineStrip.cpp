/*
 * Paints one day of recordings as a strip of stacked bands and turns mouse input into zoom, pan
 * and seek. Positions in the day are seconds, and m_view converts between them and x, both for
 * painting and for finding what lies under the pointer, so the two agree. The setters store their
 * data and call update(), and paintEvent then draws from the stored state. A click does not move
 * the cursor here: it emits Seek, and the cursor changes when SetCursor is called. m_viewMoved
 * records that the user has taken over the view, which UpdateDay respects, and m_dragging keeps
 * SetCursor from scrolling during a pan.
 */
#include "CTimelineStrip.h"

#include "DiskVideo.h"
#include "LangTexts.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {
// Bands from the top: alarm marks, recording blocks, speed graph, time axis; the speed scale on
// the right.
constexpr int kAlarmTop = 2, kAlarmHeight = 9;
constexpr int kBlockTop = 13, kBlockHeight = 22;
constexpr int kGraphTop = 39, kGraphHeight = 40;
constexpr int kAxisTop = 81;
constexpr int kStripHeight = 98;
constexpr int kScaleWidth = 44;
constexpr int kDragStart = 4;          // pixels the pointer moves before a press is a drag
constexpr double kWheelStep = 1.25;    // zoom per wheel notch

const QColor kBackground(0x1c, 0x17, 0x14);
const QColor kGround(0x26, 0x1d, 0x17);     // the recorded day behind the blocks
const QColor kText(0xff, 0xff, 0xff);
const QColor kTick(0x8a, 0x78, 0x6a);
const QColor kAlarm(0xe8, 0x34, 0x22);
const QColor kCursor(0xff, 0xd8, 0x4a);
const QColor kSpeedLine(0x6f, 0xc8, 0xff);
const QColor kOverLimit(0xe8, 0x34, 0x22, 0x70);
const QColor kMarks(0x5a, 0x9b, 0xff);
const QColor kDamaged(0xb8, 0xb8, 0xb8);
const QColor kRepaired(0x5f, 0xd0, 0x7a);

// One recording channel to eight: from a dim to a bright amber.
QColor BlockColor(int channels)
{
    // One channel gives 0 and eight give 1; counts outside that range take the nearest end. Four
    // channels give 3/7, so red becomes 0x8a + 0.43 * 86, cut to 174.
    const double f = std::clamp((channels - 1) / 7.0, 0.0, 1.0);
    return QColor(int(0x8a + f * (0xe0 - 0x8a)), int(0x55 + f * (0x9a - 0x55)), int(0x2a + f * (0x48 - 0x2a)));
}

QString Clock(double t)
{
    return QString::fromStdString(CTimelineDay::ClockText(t));
}

QString TickText(double t, double step)
{
    const QString hms = Clock(t);
    // Relies on the clock text being laid out like the "00:00:00" that PaintAxis measures: with a
    // step of a minute or more, "08:30:00" is cut to "08:30".
    return step >= 60 ? hms.left(5) : hms;
}
} // namespace

CTimelineStrip::CTimelineStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timeline"));
    setFixedHeight(kStripHeight);
    // Without tracking, move events arrive only while a button is held, and the hover tip in
    // mouseMoveEvent would not appear.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // rectangle, even for an empty day.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A placeholder until the first resizeEvent; it must not be zero, because TipAt divides by the
    // view's width.
    m_view.SetWidth(1);
}

// The speed limit survives a change of day, while the samples, cursor and marks are dropped
// because their times belong to the old one. SetGps therefore has to come after this call, or its
// data is lost.
void CTimelineStrip::SetDay(CTimelineDay day)
{
    m_day = std::move(day);
    m_gps = {};
    m_fastest = 0;
    m_cursor.reset();
    m_in.reset();
    m_out.reset();
    m_viewMoved = false;
    m_view.SetRecorded(m_day.First(), m_day.Last());
    update();
}

void CTimelineStrip::UpdateDay(CTimelineDay day)
{
    // Read before SetRecorded, which sets the view up for the new extent. If the user has not
    // moved the view, that new setup is kept.
    const double start = m_view.Start(), seconds = m_view.Seconds();
    m_day = std::move(day);
    m_view.SetRecorded(m_day.First(), m_day.Last());
    // A view the user zoomed or panned stays where it was.
    if (m_viewMoved)
        m_view.Show(start, seconds);
    update();
}

void CTimelineStrip::SetGps(DayGps gps)
{
    m_gps = std::move(gps);
    // Kept so that SpeedTop, called for each plotted point through GraphY, need not search the
    // samples again.
    m_fastest = FastestOf(m_gps.speed);
    update();
}

void CTimelineStrip::SetSpeedLimit(double kmh)
{
    m_limit = kmh > 0 ? kmh : 0;
    update();
}

void CTimelineStrip::SetCursor(std::optional<double> t)
{
    if (t == m_cursor)
        return;
    m_cursor = t;
    // While the user drags, the cursor still moves but the view does not follow it; otherwise
    // playback would pull the strip away from under the pointer.
    if (t && !m_dragging)
        m_view.Reveal(*t);
    update();
}

void CTimelineStrip::SetMarks(std::optional<double> in, std::optional<double> out)
{
    m_in = in;
    m_out = out;
    update();
}

int CTimelineStrip::XOf(double t) const
{
    return int(std::lround(m_view.XOf(t)));
}

QRect CTimelineStrip::BlockBand() const
{
    return QRect(0, kBlockTop, m_view.Width(), kBlockHeight);
}

QRect CTimelineStrip::GraphBand() const
{
    return QRect(0, kGraphTop, m_view.Width(), kGraphHeight);
}

double CTimelineStrip::SpeedTop() const
{
    // Including the limit keeps its dashed line on the scale even when no sample comes near it.
    return SpeedScaleTop(std::max(m_fastest, m_limit));
}

int CTimelineStrip::GraphY(double kmh) const
{
    const double f = std::clamp(kmh / SpeedTop(), 0.0, 1.0);
    // The y axis points down. Speed 0 lands on the band's last row, 39 + 40 - 1 = 78, and the top
    // speed on row 78 - 38 = 40, leaving one row free above the curve.
    return kGraphTop + kGraphHeight - 1 - int(std::lround(f * (kGraphHeight - 2)));
}

// ---- painting ---------------------------------------------------------------------------------

void CTimelineStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    if (m_day.Empty())
        return;
    // Blocks, ticks and marks may reach past the time area; the clip keeps them off the speed
    // scale, which is drawn after it is lifted. PaintMarks runs last so that the shade and cursor
    // lie over the blocks and the graph.
    p.setClipRect(QRect(0, 0, m_view.Width(), height()));
    PaintBlocks(p);
    PaintGraph(p);
    PaintAxis(p);
    PaintMarks(p);
    p.setClipping(false);
    // The speed scale on the right.
    if (HasSpeedGraph()) {
        QFont f = font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(kText);
        // One rectangle serves all three texts, aligned to its top, middle and bottom. It reaches
        // two pixels beyond the graph at either end.
        const QRect scale(m_view.Width() + 4, kGraphTop - 2, kScaleWidth - 6, kGraphHeight + 4);
        p.drawText(scale, Qt::AlignLeft | Qt::AlignTop, QString::number(int(SpeedTop())));
        p.drawText(scale, Qt::AlignLeft | Qt::AlignVCenter, GetLangText(Lang::TimelineKmh));
        p.drawText(scale, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("0"));
    }
}

// The edge is exclusive: a recording that starts at x 100 and has no length returns 102, and
// pixels 100 and 101 are filled.
int CTimelineStrip::BlockRight(const TimelineSpan& s) const
{
    // A recording too short to see (a damaged one without a length) still gets a block.
    return std::max(XOf(s.start) + 2, XOf(s.end));
}

double CTimelineStrip::ClickedTime(double x) const
{
    const double t = m_view.TimeAt(x);
    // The exact time wins whenever a recording covers it. Only otherwise are the drawn blocks
    // tried, in the order of Spans(), and a click in a real gap returns the time of the gap
    // itself.
    if (m_day.SpanAt(t) >= 0)
        return t;
    // A block drawn wider than its recording (one without a length) goes to that recording.
    for (const TimelineSpan& s : m_day.Spans())
        if (x >= XOf(s.start) && x < BlockRight(s))
            return s.start;
    return t;
}

void CTimelineStrip::PaintBlocks(QPainter& p)
{
    // The recorded part of the day as a darker ground, the gaps as nothing on it.
    const QRect band = BlockBand();
    const int groundLeft = XOf(m_day.First()), groundRight = XOf(m_day.Last());
    // A QRect built from two corner points includes both, so this is a line two pixels high, rows
    // 23 and 24 of the strip.
    p.fillRect(QRect(QPoint(groundLeft, band.top() + band.height() / 2 - 1), QPoint(groundRight, band.top() + band.height() / 2)),
               kGround.lighter(130));
    for (const TimelineSpan& s : m_day.Spans()) {
        const int left = XOf(s.start);
        const int right = BlockRight(s);
        if (right < 0 || left > m_view.Width())
            continue;
        // The corner point is inclusive while BlockRight is exclusive, hence the - 1.
        const QRect r(QPoint(left, band.top()), QPoint(right - 1, band.bottom()));
        p.fillRect(r, BlockColor(s.channels));
        if (s.state == SpanState::Damaged)
            p.fillRect(r, QBrush(kDamaged, Qt::BDiagPattern));
        if (s.state == SpanState::Repaired)
            p.fillRect(QRect(r.left(), r.bottom() - 2, r.width(), 3), kRepaired);
    }
    // Drawn after the blocks so that the thin line at an alarm's start stays visible across them.
    // The mark above is at least 3 pixels wide, however short the alarm.
    for (const TimelineAlarm& a : m_day.Alarms()) {
        const int left = XOf(a.start);
        const int right = std::max(left + 3, XOf(a.end));
        p.fillRect(QRect(left, kAlarmTop, right - left, kAlarmHeight), kAlarm);
        p.fillRect(QRect(left, band.top(), 2, band.height()), kAlarm);
    }
}

void CTimelineStrip::PaintGraph(QPainter& p)
{
    if (!HasSpeedGraph())
        return;
    const QRect band = GraphBand();
    p.fillRect(band, kGround);
    if (m_limit > 0) {
        // The shading goes down before the limit line and the curve, so both stay readable on top.
        // A run narrower than a pixel still gets one.
        for (const TimeRun& r : RunsAbove(m_gps.speed, m_limit)) {
            const int left = XOf(r.start);
            const int right = std::max(left + 1, XOf(r.end));
            p.fillRect(QRect(left, band.top(), right - left, band.height()), kOverLimit);
        }
        QPen limitPen(kAlarm, 1, Qt::DashLine);
        p.setPen(limitPen);
        p.drawLine(0, GraphY(m_limit), band.right(), GraphY(m_limit));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kSpeedLine, 1.5));
    // The lines are stroked separately, so nothing joins the end of one to the start of the next.
    // A path holding a single point would have no segment to stroke, which is why that case uses
    // drawPoint.
    for (const std::vector<SpeedPoint>& line : SpeedLines(m_gps.speed, m_view)) {
        if (line.size() == 1) {
            p.drawPoint(QPointF(line.front().x, GraphY(line.front().kmh)));
            continue;
        }
        QPainterPath path;
        path.moveTo(line.front().x, GraphY(line.front().kmh));
        for (size_t i = 1; i < line.size(); ++i)
            path.lineTo(line[i].x, GraphY(line[i].kmh));
        p.drawPath(path);
    }
    // The same painter goes on to the axis and marks, whose upright lines should stay sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
}

void CTimelineStrip::PaintAxis(QPainter& p)
{
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    const QFontMetrics fm(f);
    double step = 0;
    // The spacing asked for is the width of a full clock text plus 16 pixels, so that neighbouring
    // labels do not touch. The call also fills in step, which decides whether the labels show
    // seconds.
    const std::vector<double> ticks = m_view.Ticks(fm.horizontalAdvance(QStringLiteral("00:00:00")) + 16, &step);
    for (double t : ticks) {
        const int x = XOf(t);
        p.setPen(kTick);
        p.drawLine(x, kAxisTop, x, kAxisTop + 3);
        p.setPen(kText);
        const QString text = TickText(t, step);
        const int w = fm.horizontalAdvance(text) + 4;
        p.drawText(QRect(m_view.LabelLeft(x, w), kAxisTop + 3, w, height() - kAxisTop - 3), Qt::AlignHCenter | Qt::AlignTop, text);
    }
}

void CTimelineStrip::PaintMarks(QPainter& p)
{
    if (m_in || m_out) {
        // A missing mark stands for that end of the recorded day: with only an out mark, the shade
        // runs from the first recording to it. Marks set in reverse order are swapped for the
        // shade, and each line is still drawn at its own time.
        const double from = m_in.value_or(m_day.First()), to = m_out.value_or(m_day.Last());
        const int left = XOf(std::min(from, to)), right = XOf(std::max(from, to));
        QColor shade = kMarks;
        shade.setAlpha(0x50);
        p.fillRect(QRect(left, kAlarmTop, std::max(1, right - left), kAxisTop - kAlarmTop), shade);
        p.setPen(QPen(kMarks, 2));
        for (const std::optional<double>& m : {m_in, m_out})
            if (m)
                p.drawLine(XOf(*m), kAlarmTop, XOf(*m), kAxisTop);
    }
    if (m_cursor) {
        const int x = XOf(*m_cursor);
        p.setPen(QPen(kCursor, 2));
        p.drawLine(x, 0, x, kAxisTop);
    }
}

// ---- mouse ------------------------------------------------------------------------------------

void CTimelineStrip::resizeEvent(QResizeEvent* e)
{
    // The same stretch of time across the new width.
    const double start = m_view.Start(), seconds = m_view.Seconds();
    // A widget 800 pixels wide leaves 756 for the time area. One narrower than the scale still
    // gets 1, which keeps the width usable as a divisor.
    m_view.SetWidth(std::max(1, width() - kScaleWidth));
    m_view.Show(start, seconds);
    QWidget::resizeEvent(e);
}

void CTimelineStrip::wheelEvent(QWheelEvent* e)
{
    // Qt reports 120 units for a standard wheel notch, and finer devices send fractions of that.
    // Two notches forward zoom by 1.25 * 1.25 = 1.5625, one notch back by 0.8.
    const double notches = e->angleDelta().y() / 120.0;
    if (notches != 0 && !m_day.Empty()) {
        m_view.ZoomAt(e->position().x(), std::pow(kWheelStep, notches));
        m_viewMoved = true;
        update();
    }
    e->accept();
}

void CTimelineStrip::mousePressEvent(QMouseEvent* e)
{
    // Nothing is sought yet, since the press may still become a drag; mouseReleaseEvent decides.
    // m_pressAt holds a value only from here until the left button is released.
    if (e->button() == Qt::LeftButton) {
        m_pressAt = e->position();
        m_lastDragX = e->position().x();
        m_dragging = false;
    }
    e->accept();
}

void CTimelineStrip::mouseMoveEvent(QMouseEvent* e)
{
    if (m_pressAt && (e->buttons() & Qt::LeftButton)) {
        // Only sideways movement counts. m_lastDragX stays at the press point until the threshold
        // is passed, so no distance is lost: from 100 by way of 102 to 105, the first pan is 5
        // pixels.
        if (!m_dragging && std::fabs(e->position().x() - m_pressAt->x()) >= kDragStart)
            m_dragging = true;
        if (m_dragging) {
            m_view.PanBy(e->position().x() - m_lastDragX);
            m_viewMoved = true;
            m_lastDragX = e->position().x();
            update();
        }
    } else if (!m_day.Empty()) {
        // An empty text, which TipAt returns over the speed scale, makes Qt hide the tip.
        QToolTip::showText(e->globalPosition().toPoint(), TipAt(e->position().toPoint()), this);
    }
    e->accept();
}

void CTimelineStrip::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_pressAt) {
        const bool click = !m_dragging && e->position().x() < m_view.Width();
        // Cleared before Seek goes out, so that a directly connected slot calling SetCursor finds
        // m_dragging false and the view can follow the new position.
        m_pressAt.reset();
        m_dragging = false;
        if (click && !m_day.Empty())
            emit Seek(ClickedTime(e->position().x()));
    }
    e->accept();
}

bool CTimelineStrip::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = m_day.Empty() ? QString() : TipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // Marks the event as handled, so QWidget does not go on to show its own tool tip.
        return true;
    }
    return QWidget::event(e);
}

QString CTimelineStrip::TipAt(const QPoint& at) const
{
    if (at.x() >= m_view.Width())
        return {};
    const double t = m_view.TimeAt(at.x());
    QStringList lines;
    lines << Clock(t);
    // The reach of the search is the time under one pixel, but at least 2 seconds: a whole day
    // over 800 pixels gives 108 seconds, a single hour 4.5. A negative result adds no speed line.
    const int sample = NearestSample(m_gps.speed, t, std::max(2.0, m_view.Seconds() / m_view.Width()));
    if (sample >= 0)
        lines << QStringLiteral("%1 %2").arg(m_gps.speed[size_t(sample)].kmh, 0, 'f', 0).arg(GetLangText(Lang::TimelineKmh));
    // Alarms under the pointer (a few pixels either side: the marks are thin).
    const double slack = 3 * m_view.Seconds() / m_view.Width();
    // The loop does not stop at the first hit, so overlapping alarms get a line each.
    for (const TimelineAlarm& a : m_day.Alarms())
        if (t >= a.start - slack && t <= a.end + slack) {
            QString text = GetLangText(Lang::MainTypeAlarm);
            if (a.typeCode > 0)
                text += QStringLiteral(" (%1 %2)").arg(GetLangText(Lang::TimelineAlarmType)).arg(a.typeCode);
            lines << text + QStringLiteral("  ") + Clock(a.start) + QStringLiteral(" \u2013 ") + Clock(a.end);
        }
    const int span = m_day.SpanAt(t);
    if (span >= 0) {
        const TimelineSpan& s = m_day.Spans()[size_t(span)];
        QString text = GetLangText(Lang::TimelineRecording) + QStringLiteral(" ") + Clock(s.start) +
                       QStringLiteral(" \u2013 ") + Clock(s.end) +
                       QStringLiteral(", %1 %2").arg(s.channels).arg(GetLangText(Lang::TimelineChannels));
        if (s.state == SpanState::Damaged)
            text += QStringLiteral(" \u2013 ") + GetLangText(Lang::TimelineDamaged);
        else if (s.state == SpanState::Repaired)
            text += QStringLiteral(" \u2013 ") + GetLangText(Lang::TimelineRepaired);
        lines << text;
    } else {
        lines << GetLangText(Lang::TimelineNoRecording);
    }
    // The keys that move along the day, where a user looks for them.
    lines << GetLangText(Lang::KeysTimelineTip);
    return lines.join(QLatin1Char('\n'));
}
