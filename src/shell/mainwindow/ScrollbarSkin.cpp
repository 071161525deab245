/*
 * Maps a scroll-bar part and state to a cell of a strip image and paints that cell over a target
 * rectangle. The free functions do the arithmetic on image sizes alone, and the two classes hold
 * the pixmaps and pass their cell on to one shared drawing routine. An empty rectangle means
 * "nothing to draw" all the way through: it is the answer for arrows, corner and gripper, and the
 * drawing routine returns on it.
 */
#include "ScrollbarSkin.h"

#include <QPainter>
#include <qdrawutil.h>

namespace {

bool NotDrawn(int part)
{
    return part == kSbLineUp || part == kSbLineDown || part == kSbCorner || part == kSbGripper;
}

bool IsRail(int part)
{
    return part == kSbPageUp || part == kSbPageDown;
}

// Turns a state number into a cell index. Disabled is state 4 but cell 3, so a strip with a
// disabled cell needs at least four states; without one the normal cell 0 stands in. Other states
// pass through unchecked.
int EffectiveState(int state, bool hasDisabled)
{
    if (state == kSbStateDisabled)
        // The disabled cell comes fourth in a strip, after normal, hover and pressed.
        return hasDisabled ? 3 : 0;
    return state;
}

// A 36x40 image with 3 states has cells of 12x20: the hovered thumb is at (12, 0), the hovered
// rail at (12, 20).
QRect VerticalCell(const SkinStrip& s, int part, int state)
{
    if (s.states <= 0)
        return QRect();
    const int w = s.width / s.states;
    const int h = s.height / 2;
    QRect r(0, 0, w, h);
    r.translate(EffectiveState(state, s.hasDisabled) * w, IsRail(part) ? h : 0);
    return r;
}

void DrawStretched(QPainter& painter, const QRect& target, const QPixmap& image, const QRect& source, int margin,
                   bool vertical, bool tile)
{
    if (source.isEmpty() || image.isNull())
        return;
    // At most half the cell goes to each end, so the two ends cannot overlap: a cell 6 pixels long
    // with margin 4 keeps 3 and 3.
    const int m = std::min(margin, (vertical ? source.height() : source.width()) / 2);
    const QMargins margins = vertical ? QMargins(0, m, 0, m) : QMargins(m, 0, m, 0);
    const QTileRules rules(tile ? Qt::RepeatTile : Qt::StretchTile);
    qDrawBorderPixmap(&painter, target, margins, image, source, margins, rules);
}

SkinStrip StripOf(const QPixmap& image, int states, bool hasDisabled)
{
    return SkinStrip{image.width(), image.height(), states, hasDisabled};
}

} // namespace

QRect VScrollbarPartRect(const SkinStrip& image, int part, int state, bool vertical)
{
    if (NotDrawn(part) || !vertical)
        return QRect();
    return VerticalCell(image, part, state);
}

QRect NewScrollbarPartRect(const SkinStrip& vert, const SkinStrip& horz, int part, int state, bool vertical)
{
    if (NotDrawn(part))
        return QRect();
    if (vertical)
        return VerticalCell(vert, part, state);
    if (horz.states <= 0)
        return QRect();
    // Here the states divide the height and the two halves the width. A 40x36 image with 3 states
    // has cells of 20x12, and the pressed rail is at (20, 24).
    const int h = horz.height / horz.states;
    const int w = horz.width / 2;
    QRect r(0, 0, w, h);
    r.translate(IsRail(part) ? w : 0, EffectiveState(state, horz.hasDisabled) * h);
    return r;
}

SSkinVScrollbar::SSkinVScrollbar(const QPixmap& image, int states, int margin, bool hasDisabled)
    : m_image(image), m_strip(StripOf(image, states, hasDisabled)), m_margin(margin)
{
}

QRect SSkinVScrollbar::PartRect(int part, int state, bool vertical) const
{
    return VScrollbarPartRect(m_strip, part, state, vertical);
}

int SSkinVScrollbar::IdealSize() const
{
    if (m_image.isNull() || m_strip.states <= 0)
        return 0;
    return m_strip.width / m_strip.states;
}

void SSkinVScrollbar::Draw(QPainter& painter, const QRect& target, int part, int state, bool vertical) const
{
    DrawStretched(painter, target, m_image, PartRect(part, state, vertical), m_margin, vertical, false);
}

SSkinNewScrollbar::SSkinNewScrollbar(int states, int margin, bool tile, bool hasDisabled)
    : m_states(states), m_margin(margin), m_tile(tile), m_hasDisabled(hasDisabled)
{
}

bool SSkinNewScrollbar::SetSrcVert(const QString& path)
{
    QPixmap p(path);
    if (p.isNull())
        return false;
    m_vert = p;
    return true;
}

bool SSkinNewScrollbar::SetSrcHorz(const QString& path)
{
    QPixmap p(path);
    if (p.isNull())
        return false;
    m_horz = p;
    return true;
}

QRect SSkinNewScrollbar::PartRect(int part, int state, bool vertical) const
{
    return NewScrollbarPartRect(StripOf(m_vert, m_states, m_hasDisabled), StripOf(m_horz, m_states, m_hasDisabled),
                                part, state, vertical);
}

// The thickness comes from the vertical image alone; 0 means there is no usable image yet.
int SSkinNewScrollbar::IdealSize() const
{
    if (m_vert.isNull() || m_states <= 0)
        return 0;
    return m_vert.width() / m_states;
}

void SSkinNewScrollbar::Draw(QPainter& painter, const QRect& target, uint32_t packed, qreal alpha) const
{
    // Both images must be loaded, even though one call draws from just one of them.
    if (m_vert.isNull() || m_horz.isNull())
        return;
    // For example, 0x01010005 is part 5 (the thumb), state 1 (hover), vertical.
    const int part = int(packed & 0xFFFF);
    const int state = int((packed >> 16) & 0xFF);
    const bool vertical = ((packed >> 24) & 0xFF) != 0;
    painter.save();
    painter.setOpacity(alpha);
    DrawStretched(painter, target, vertical ? m_vert : m_horz, PartRect(part, state, vertical), m_margin, vertical,
                  m_tile);
    painter.restore();
}
