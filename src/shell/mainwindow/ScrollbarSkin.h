// The two scroll-bar skins ("vscrollbar" and "newScrollbar"): which cell of a strip image each
// part of a scroll bar is drawn from, and the drawing itself.
#pragma once

#include <QPixmap>
#include <QRect>

class QPainter;

// Scroll-bar parts as the skins number them.
enum ScrollbarPart {
    kSbLineUp = 0,
    kSbLineDown = 1,
    kSbPageUp = 2,     // rail above the thumb
    kSbPageDown = 3,   // rail below the thumb
    kSbThumb = 5,
    kSbCorner = 10,
    kSbGripper = 11,
};
// States: 0 normal, 1 hover, 2 pressed, 4 disabled.
constexpr int kSbStateDisabled = 4;

struct SkinStrip {
    int width = 0;        // image size in pixels
    int height = 0;
    int states = 3;       // cells side by side (vertical) or stacked (horizontal image)
    bool hasDisabled = false;
};

// "vscrollbar": vertical parts only; thumb from the upper half, rails from the lower half.
QRect VScrollbarPartRect(const SkinStrip& image, int part, int state, bool vertical);
// "newScrollbar": vertical parts as above from `vert`; horizontal parts from `horz`, whose
// states are stacked, thumb in the left half and rails in the right half.
QRect NewScrollbarPartRect(const SkinStrip& vert, const SkinStrip& horz, int part, int state, bool vertical);

// "vscrollbar" on one image.
class SSkinVScrollbar {
public:
    SSkinVScrollbar(const QPixmap& image, int states, int margin, bool hasDisabled = false);
    QRect PartRect(int part, int state, bool vertical) const;
    // The bar's thickness: a cell's width.
    int IdealSize() const;
    // Draws a part stretched over `target`, keeping `margin` pixels at both ends.
    void Draw(QPainter& painter, const QRect& target, int part, int state, bool vertical) const;

private:
    QPixmap m_image;
    SkinStrip m_strip;
    int m_margin;
};

// "newScrollbar" with its vertical and horizontal images.
class SSkinNewScrollbar {
public:
    SSkinNewScrollbar(int states, int margin, bool tile = false, bool hasDisabled = false);
    // False (the old image kept) when the file does not load.
    bool SetSrcVert(const QString& path);
    bool SetSrcHorz(const QString& path);
    QRect PartRect(int part, int state, bool vertical) const;
    int IdealSize() const;
    // `packed`: part in bits 0-15, state in 16-23, vertical flag in 24-31.
    void Draw(QPainter& painter, const QRect& target, uint32_t packed, qreal alpha) const;

private:
    QPixmap m_vert, m_horz;
    int m_states;
    int m_margin;
    bool m_tile;
    bool m_hasDisabled;
};
