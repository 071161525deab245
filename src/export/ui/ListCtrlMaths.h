// The geometry and value rules of the progress list, apart from the widget so that they can be
// checked without a screen. Rectangles follow the widget's client coordinates; the horizontal
// and vertical scroll positions are in pixels.
#pragma once

#include <QRect>
#include <QString>

#include <vector>

namespace listmaths {

// Cell kinds.
enum CellKind { kKindText = 0, kKindToggle01 = 1, kKindToggle3 = 2, kKindLink = 3, kKindProgress = 4, kKindStop = 5 };
// Format bits of a column or cell.
enum FormatBits { kFormatRight = 2, kFormatCenter = 4, kFormatInactive = 8 };

// Notification codes sent to the owner with the row and column.
enum Notification {
    kNotifySelChanged = -1501,
    kNotifyLeftUp = -1502,
    kNotifyRightUp = -1503,
    kNotifyDoubleClick = -1504,
    kNotifyToggled = -1506,
    kNotifyLink = -1507,
};

// The number a cell holds, read like atoi: leading blanks, a sign, then digits up to the first
// other character; 0 when there are none. Saturates instead of overflowing.
int CellNumber(const QString& text);
// The percentage a progress cell shows: its number clamped to 0..100.
int ProgressValue(const QString& text);

// The three rectangles of a progress cell, from the outside in.
struct ProgressRects {
    QRect frame;    // rounded frame, dark pen, window-colour fill
    QRect inner;    // rounded frame, button-face pen
    QRect barArea;  // where the bar grows
    QRect bar;      // the filled part: the left barArea.width() * value / 100 pixels
};
ProgressRects ProgressLayout(const QRect& cell, int value);

// The rectangle a cell's text is drawn into (cell inset 3 on the left, 4 in the first column,
// then 4 on every side).
QRect CellTextRect(const QRect& cell, bool firstColumn);
// The rectangle of a header title (column inset 4 on the left, 5 in the first column, 8 with an
// image; 5 on the right).
QRect HeaderTextRect(const QRect& column, bool firstColumn, bool hasImage);

// Horizontal placement of the columns.
struct ColumnSpan {
    int left;
    int right;
};
// Left and right edges of every column with the view scrolled by `scrollX`.
std::vector<ColumnSpan> ColumnSpans(const std::vector<int>& widths, int scrollX);
// The column whose right edge is grabbed at `x` (from 5 pixels left to 4 pixels right of the
// edge); locked columns are skipped; where edges crowd together the rightmost wins, so that a
// column dragged down to nothing can still be widened again. -1 when none.
int ColumnEdgeAt(const std::vector<int>& widths, const std::vector<bool>& locked, int scrollX, int x);
// The column under `x`, -1 when none.
int ColumnAt(const std::vector<int>& widths, int scrollX, int x);

// Vertical placement of the rows below the header band.
struct RowGeometry {
    int headerHeight;
    int rowHeight;
    int scrollY;   // pixels; the first row drawn is scrollY / rowHeight

    int TopRow() const { return rowHeight > 0 ? scrollY / rowHeight : 0; }
    // The top of `row` (rows above the first drawn one lie above the header).
    int RowTop(int row) const { return headerHeight + (row - TopRow()) * rowHeight; }
    QRect RowRect(int row, int width) const { return QRect(0, RowTop(row), width, rowHeight); }
    // The row under `y` (not checked against the row count), -1 on the header band.
    int RowAt(int y) const;
};

// Odd rows (1, 3, 5, ...) are striped grey when not selected.
inline bool IsStripedRow(int row) { return row % 2 == 1; }

// Scroll bar ranges: the whole extent and one page, as the control reports them.
struct ScrollRange {
    int range;
    int page;
    int line;
    // The largest position the bar can take.
    int MaxPosition() const { return range > page ? range - page : 0; }
};
ScrollRange VerticalRange(int rows, int rowHeight, int headerHeight, int clientHeight);
ScrollRange HorizontalRange(const std::vector<int>& widths, int clientWidth);

// The rows one wheel turn scrolls by (3 per notch of 120; negative = down).
int WheelRows(int angleDelta);

// Toggling of the cells of kind 1 and 2 (click or space).
QString ToggleKind1(const QString& text);
QString ToggleKind2(const QString& text);

// Type-ahead: letters typed less than 800 ms apart form one search text.
class TypeAhead {
public:
    static constexpr qint64 kGapMs = 800;
    // Adds a typed text at `nowMs` and returns the search text so far.
    QString Add(const QString& typed, qint64 nowMs);

private:
    QString m_text;
    qint64 m_lastMs = -1;
};

} // namespace listmaths
