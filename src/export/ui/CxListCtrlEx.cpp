/*
 * Draws a table of text, link, toggle and progress cells directly onto the viewport of a scroll
 * area. Each row in m_rows has one Cell per column and m_selected has one flag per row; inserting
 * and deleting keep these sizes in step, and the unchecked indexing elsewhere relies on that.
 * Positions are worked out afresh from widths, heights and scroll values, so painting and mouse
 * hits agree. Input changes focus, selection, widths or cell text, and most results go out through
 * the Notify signal. Changes of size or count must be followed by UpdateScrollRanges.
 */
#include "CxListCtrlEx.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace listmaths;

namespace {
const QColor kPressedHeader(130, 140, 180);
const QColor kFocusedCell(180, 190, 210);
const QColor kLinkText(0, 0, 200);
const QColor kBarTop(170, 240, 170);
const QColor kBarBottom(45, 210, 50);
// How often the timer looks whether a held column edge has left the view.
constexpr int kDragFollowMs = 20;
} // namespace

CxListCtrlEx::CxListCtrlEx(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    viewport()->setCursor(Qt::ArrowCursor);
    // Moves must arrive without a button held down, for the hovered link and the split cursor over
    // column edges.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole clip itself, so a fill by Qt beforehand would be wasted work.
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Measured from the font, so the font has to be set before this line. SetRowHeight later
    // changes the rows alone and leaves the header as it is here.
    rowHeight = fontMetrics().height() + 6;
    headerHeight = rowHeight;
    // Gives the type-ahead search the time of each key.
    m_clock.start();
    UpdateScrollRanges();
}

// ---- columns and rows ------------------------------------------------------------------------

int CxListCtrlEx::InsertColumn(const QString& title, int width, int kind, int format)
{
    Column c;
    c.title = title;
    c.width = std::max(0, width);
    c.kind = kind;
    c.format = format;
    c.id = int(m_columns.size());
    m_columns.push_back(c);
    // Rows that already exist get a cell for the new column too, because other methods index a row
    // by column without looking at its length.
    for (auto& row : m_rows) {
        Cell cell;
        cell.background = BackgroundColor();
        cell.textColor = palette().color(QPalette::Text);
        row.push_back(cell);
    }
    UpdateScrollRanges();
    viewport()->update();
    return c.id;
}

void CxListCtrlEx::SetColumnTitle(int index, const QString& text)
{
    if (index < 0 || index >= ColumnCount())
        return;
    m_columns[size_t(index)].title = text;
    // The title does not affect the width, so repainting the header band is enough.
    viewport()->update(0, 0, viewport()->width(), headerHeight);
}

void CxListCtrlEx::SetColumnWidth(int index, int width)
{
    if (index < 0 || index >= ColumnCount())
        return;
    m_columns[size_t(index)].width = std::max(0, width);
    UpdateScrollRanges();
    viewport()->update();
}

void CxListCtrlEx::SetColumnLocked(int index, bool locked)
{
    if (index >= 0 && index < ColumnCount())
        m_columns[size_t(index)].locked = locked;
}

// The text goes into column 0, and without columns it is dropped. Columns added later give this
// row empty cells. The returned index is the one the other calls take.
int CxListCtrlEx::InsertItem(const QString& text)
{
    std::vector<Cell> row(m_columns.size());
    for (auto& cell : row) {
        cell.background = BackgroundColor();
        cell.textColor = palette().color(QPalette::Text);
    }
    if (!row.empty())
        row[0].text = text;
    m_rows.push_back(std::move(row));
    m_selected.push_back(false);
    UpdateScrollRanges();
    RedrawCell(ItemCount() - 1, -1);
    return ItemCount() - 1;
}

void CxListCtrlEx::DeleteAllItems()
{
    m_rows.clear();
    m_selected.clear();
    // The old indexes would point at rows that are gone. No selection signal is sent here, so a
    // listener has to know about the clearing by itself.
    m_focusRow = m_anchorRow = m_hoverRow = -1;
    UpdateScrollRanges();
    viewport()->update();
}

// An index out of range is ignored, so callers may write without checking. The text is also the
// cell's state: a progress cell draws its bar from it and a toggle cell changes it.
void CxListCtrlEx::SetItemText(int row, int column, const QString& text)
{
    if (row < 0 || row >= ItemCount() || column < 0 || column >= ColumnCount())
        return;
    m_rows[size_t(row)][size_t(column)].text = text;
    RedrawCell(row, column);
}

QString CxListCtrlEx::GetItemText(int row, int column) const
{
    if (row < 0 || row >= ItemCount() || column < 0 || column >= ColumnCount())
        return QString();
    return m_rows[size_t(row)][size_t(column)].text;
}

void CxListCtrlEx::SetCellKind(int row, int column, int kind)
{
    if (row >= 0 && row < ItemCount() && column >= 0 && column < ColumnCount()) {
        m_rows[size_t(row)][size_t(column)].kind = kind;
        // The whole row is redrawn, not just the cell, because a cell of kind kKindStop hides
        // itself and all cells to its right.
        RedrawCell(row, -1);
    }
}

void CxListCtrlEx::SetCellColors(int row, int column, const QColor& background, const QColor& text)
{
    if (row >= 0 && row < ItemCount() && column >= 0 && column < ColumnCount()) {
        auto& cell = m_rows[size_t(row)][size_t(column)];
        cell.background = background;
        cell.textColor = text;
        RedrawCell(row, column);
    }
}

void CxListCtrlEx::SetCellFont(int row, int column, const QFont& font)
{
    if (row >= 0 && row < ItemCount() && column >= 0 && column < ColumnCount()) {
        // The cell gets its own copy of the font. A cell without one is drawn in the control's
        // font.
        m_rows[size_t(row)][size_t(column)].font = std::make_shared<QFont>(font);
        RedrawCell(row, column);
    }
}

// A negative column stands for the whole row. A row out of range is ignored, so the hover code can
// pass its -1 marker without a test.
void CxListCtrlEx::RedrawCell(int row, int column)
{
    if (row < 0 || row >= ItemCount())
        return;
    const QRect r = column < 0 ? Rows().RowRect(row, viewport()->width()) : CellRect(row, column);
    if (!r.isEmpty())
        viewport()->update(r);
}

void CxListCtrlEx::SetRowHeight(int height)
{
    // At least 1, since the height is used as a divisor when rows on the page are counted.
    rowHeight = std::max(1, height);
    UpdateScrollRanges();
    viewport()->update();
}

// ---- geometry --------------------------------------------------------------------------------

std::vector<int> CxListCtrlEx::Widths() const
{
    std::vector<int> w;
    for (const auto& c : m_columns)
        w.push_back(c.width);
    return w;
}

std::vector<bool> CxListCtrlEx::Locks() const
{
    std::vector<bool> l;
    for (const auto& c : m_columns)
        l.push_back(c.locked);
    return l;
}

RowGeometry CxListCtrlEx::Rows() const
{
    // Built anew at each call, so it follows the current scroll position. The vertical scroll bar
    // counts pixels, not rows.
    return RowGeometry{showHeader ? headerHeight : 0, std::max(1, rowHeight), verticalScrollBar()->value()};
}

// A column out of range gives an empty rectangle, which RedrawCell skips. The row is not checked
// here. A scrolled view can put the left edge below 0.
QRect CxListCtrlEx::CellRect(int row, int column) const
{
    if (column < 0 || column >= ColumnCount())
        return QRect();
    const auto spans = ColumnSpans(Widths(), horizontalScrollBar()->value());
    const auto& s = spans[size_t(column)];
    return QRect(s.left, Rows().RowTop(row), s.right - s.left, std::max(1, rowHeight));
}

// Needed after a change to the row count, the row height, a column width or the viewport's size.
// setRange also pulls the current position back into the new range, so the view does not stay
// beyond the end when content shrinks.
void CxListCtrlEx::UpdateScrollRanges()
{
    const int header = showHeader ? headerHeight : 0;
    const auto v = VerticalRange(ItemCount(), std::max(1, rowHeight), header, viewport()->height());
    verticalScrollBar()->setRange(0, v.MaxPosition());
    verticalScrollBar()->setPageStep(std::max(1, v.page));
    verticalScrollBar()->setSingleStep(v.line);
    const auto h = HorizontalRange(Widths(), viewport()->width());
    horizontalScrollBar()->setRange(0, h.MaxPosition());
    horizontalScrollBar()->setPageStep(std::max(1, h.page));
    horizontalScrollBar()->setSingleStep(h.line);
}

// A cell's own kind wins, and 0 means that the column's kind applies. Row and column must be
// valid, which the callers make sure of.
int CxListCtrlEx::EffectiveKind(int row, int column) const
{
    const int own = m_rows[size_t(row)][size_t(column)].kind;
    return own != 0 ? own : m_columns[size_t(column)].kind;
}

// Same rule as for the kind: 0 in the cell hands the choice to the column.
int CxListCtrlEx::EffectiveFormat(int row, int column) const
{
    const int own = m_rows[size_t(row)][size_t(column)].format;
    return own != 0 ? own : m_columns[size_t(column)].format;
}

bool CxListCtrlEx::CellActive(int column) const
{
    // Asks the column's format alone; a format set on a single cell does not make it inactive. A
    // negative column, meaning that no column was hit, gives false.
    return column >= 0 && column < ColumnCount() && !(m_columns[size_t(column)].format & kFormatInactive);
}

int CxListCtrlEx::TextFlags(int format) const
{
    // Centre wins when both centre and right are set, and left is what remains when neither is.
    int align = Qt::AlignLeft;
    if (format & kFormatCenter)
        align = Qt::AlignHCenter;
    else if (format & kFormatRight)
        align = Qt::AlignRight;
    return align | Qt::AlignVCenter | Qt::TextSingleLine;
}

QColor CxListCtrlEx::BackgroundColor() const
{
    return palette().color(QPalette::Base);
}

QColor CxListCtrlEx::StripeColor() const
{
    const QColor base = BackgroundColor();
    // The fixed pale grey suits a light ground, while a dark one gets a lighter shade of itself so
    // that light text stays legible on the stripe.
    return base.lightness() >= 128 ? QColor(230, 230, 230) : base.lighter(160);
}

namespace {
// Undoes the sRGB curve, so that the three channels can be weighted and added as amounts of light.
// 0 stays 0 and 255 becomes 1.
double Linear(double c)
{
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

// The order of the two colours does not matter. Equal colours give 1, and black with white gives
// 1.05 / 0.05 = 21, the highest value.
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

// Keeps a colour that already stands out, and otherwise moves it towards black or white by tenths,
// taking the first mix that passes so that it stays as close to the wish as possible. White text
// on a white ground passes at step 6, as grey 102 with a contrast of about 5.7.
QColor CxListCtrlEx::ReadableOn(const QColor& text, const QColor& background)
{
    constexpr double kLegible = 4.5;
    if (Contrast(text, background) >= kLegible)
        return text;
    // At a luminance near 0.18 black and white stand out about equally: 1.05 / 0.23 is 4.57 and
    // 0.23 / 0.05 is 4.6. Both exceed 4.5, so choosing the better side gives a goal that passes.
    const QColor goal = Luminance(background) < 0.18 ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (int step = 1; step <= 10; ++step) {
        const double f = step / 10.0;
        const QColor mixed(int(text.red() + (goal.red() - text.red()) * f), int(text.green() + (goal.green() - text.green()) * f),
                           int(text.blue() + (goal.blue() - text.blue()) * f));
        if (Contrast(mixed, background) >= kLegible)
            return mixed;
    }
    return goal;
}

// Measures the title in the control's font and each cell in its own, then adds 20 pixels of room.
// It goes through all rows, so the cost grows with the list; a column out of range gives 0.
int CxListCtrlEx::FittingWidth(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return 0;
    int widest = fontMetrics().horizontalAdvance(m_columns[size_t(column)].title);
    for (const auto& row : m_rows) {
        const Cell& cell = row[size_t(column)];
        const QFontMetrics fm(cell.font ? *cell.font : font());
        widest = std::max(widest, fm.horizontalAdvance(cell.text));
    }
    return widest + 20;
}

// ---- selection -------------------------------------------------------------------------------

bool CxListCtrlEx::IsSelected(int row) const
{
    // A row out of range counts as not selected, so callers need no check of their own.
    return row >= 0 && row < int(m_selected.size()) && m_selected[size_t(row)];
}

std::vector<int> CxListCtrlEx::SelectedRows() const
{
    std::vector<int> rows;
    for (size_t i = 0; i < m_selected.size(); ++i)
        if (m_selected[i])
            rows.push_back(int(i));
    return rows;
}

void CxListCtrlEx::SelectOnly(int row)
{
    std::vector<bool> sel(m_rows.size(), false);
    if (row >= 0 && row < ItemCount())
        sel[size_t(row)] = true;
    // Set before ChangeSelection, because the signal sent from there carries the focused row. A
    // row out of range, such as -1, clears the selection.
    m_focusRow = m_anchorRow = row;
    ChangeSelection(std::move(sel));
}

// The one place that replaces the selection by user action and reports it. The new vector must
// have one flag per row. An unchanged selection causes neither repaint nor signal, so a caller
// that moved just the focus has to repaint for itself.
void CxListCtrlEx::ChangeSelection(std::vector<bool> selection)
{
    if (selection == m_selected)
        return;
    m_selected = std::move(selection);
    viewport()->update();
    emit Notify(kNotifySelChanged, m_focusRow, m_focusColumn);
}

// Moves the focus as the keys ask. Control leaves the selection alone, Shift selects from the
// anchor to the row, and otherwise the row becomes the sole selection and the new anchor.
void CxListCtrlEx::MoveFocus(int row, Qt::KeyboardModifiers mods)
{
    if (ItemCount() == 0)
        return;
    // Lets callers pass a row beyond the ends. With 10 rows, a page of 5 down from row 7 asks for
    // 12 and gets 9.
    row = std::clamp(row, 0, ItemCount() - 1);
    m_focusRow = row;
    if (mods & Qt::ControlModifier) {
        // The focus moves alone.
        viewport()->update();
    } else if (multiSelect && (mods & Qt::ShiftModifier) && m_anchorRow >= 0) {
        // The range is built afresh and the anchor stays where it is, so Shift with Down and then
        // Up shrinks the selection again.
        std::vector<bool> sel(m_rows.size(), false);
        for (int r = std::min(m_anchorRow, row); r <= std::max(m_anchorRow, row); ++r)
            sel[size_t(r)] = true;
        ChangeSelection(std::move(sel));
    } else {
        SelectOnly(row);
    }
    EnsureRowVisible(row);
}

// Scrolls as little as needed: a row above the view becomes the top one, and a row below it
// becomes the last that fits whole. With 5 rows visible from row 0, asking for row 7 puts row 3 on
// top, because 7 - 5 + 1 = 3.
void CxListCtrlEx::EnsureRowVisible(int row)
{
    const int h = std::max(1, rowHeight);
    const int visibleRows = std::max(1, (viewport()->height() - (showHeader ? headerHeight : 0)) / h);
    const int top = Rows().TopRow();
    if (row < top)
        verticalScrollBar()->setValue(row * h);
    else if (row >= top + visibleRows)
        verticalScrollBar()->setValue((row - visibleRows + 1) * h);
}

// Does nothing for a cell that is not a toggle or lies in an inactive column. The space key passes
// the focused cell unchecked, so a missing focus, row -1, is turned away here. The signal goes out
// after the change, so a listener reads the new text.
void CxListCtrlEx::ToggleCell(int row, int column)
{
    if (row < 0 || row >= ItemCount() || !CellActive(column))
        return;
    const int kind = EffectiveKind(row, column);
    if (kind != kKindToggle01 && kind != kKindToggle3)
        return;
    QString& text = m_rows[size_t(row)][size_t(column)].text;
    text = kind == kKindToggle01 ? ToggleKind1(text) : ToggleKind2(text);
    RedrawCell(row, column);
    emit Notify(kNotifyToggled, row, column);
}

// ---- painting --------------------------------------------------------------------------------

void CxListCtrlEx::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const QRect clip = event->rect();
    p.fillRect(clip, BackgroundColor());
    PaintRows(p, clip);
    // Painted last, so that it covers a row scrolled partly under it.
    if (showHeader)
        PaintHeader(p);
}

void CxListCtrlEx::PaintHeader(QPainter& p)
{
    const QPalette& pal = palette();
    const int width = viewport()->width();
    const QRect band(0, 0, width, headerHeight);
    p.fillRect(band, pal.color(QPalette::Button));
    // Uses the same horizontal position as the rows, so titles stay above their columns.
    const auto spans = ColumnSpans(Widths(), horizontalScrollBar()->value());
    p.setFont(font());
    for (size_t i = 0; i < spans.size(); ++i) {
        const Column& c = m_columns[i];
        const QRect col(spans[i].left, 0, spans[i].right - spans[i].left, headerHeight);
        if (int(i) == m_pressedColumn)
            p.fillRect(col, kPressedHeader);
        // A dark line next to a light one makes the divider look cut into the band.
        const int x = spans[i].right;
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(x - 1, 4, x - 1, headerHeight - 5);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(x, 4, x, headerHeight - 5);
        const QRect textRect = HeaderTextRect(col, i == 0, c.image >= 0);
        p.setPen(pal.color(QPalette::Text));
        p.drawText(textRect, TextFlags(c.format), p.fontMetrics().elidedText(c.title, Qt::ElideRight, textRect.width()));
    }
    // 3-D frame: light top and left, dark bottom and right.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, 0, width - 1, 0);
    p.drawLine(0, 0, 0, headerHeight - 1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, headerHeight - 1, width - 1, headerHeight - 1);
    p.drawLine(width - 1, 0, width - 1, headerHeight - 1);
}

// Starts at the first visible row and stops at the first one below the clip, so the cost depends
// on the view and not on the length of the list. The ground of a row is filled before its cells,
// which draw over it.
void CxListCtrlEx::PaintRows(QPainter& p, const QRect& clip)
{
    const RowGeometry g = Rows();
    const int width = viewport()->width();
    const auto spans = ColumnSpans(Widths(), horizontalScrollBar()->value());
    for (int row = g.TopRow(); row < ItemCount(); ++row) {
        const QRect rowRect = g.RowRect(row, width);
        if (rowRect.top() > clip.bottom())
            break;
        const bool selected = IsSelected(row);
        if (selected)
            p.fillRect(rowRect, palette().color(QPalette::Highlight));
        else if (IsStripedRow(row))
            p.fillRect(rowRect, StripeColor());
        for (size_t col = 0; col < spans.size(); ++col) {
            if (spans[col].right <= clip.left())
                continue;
            // The columns run from left to right, so nothing after this one can reach the clip.
            if (spans[col].left > clip.right())
                break;
            // This cell and those to its right are left out, and just the row's ground shows
            // there.
            if (EffectiveKind(row, int(col)) == kKindStop)
                break;
            const QRect cell(spans[col].left, rowRect.top(), spans[col].right - spans[col].left, rowRect.height());
            PaintCell(p, row, int(col), cell, selected);
        }
    }
}

// Names the colour lying under a cell's text, for the contrast test. It must follow the same
// choices as the fills in PaintRows and PaintCell; if they drift apart, text is tuned to a ground
// that is not there.
QColor CxListCtrlEx::RowGround(int row, int column, bool selected) const
{
    if (selected)
        return palette().color(QPalette::Highlight);
    if (cellFocus && row == m_focusRow && column == m_focusColumn)
        return kFocusedCell;
    return IsStripedRow(row) ? StripeColor() : BackgroundColor();
}

void CxListCtrlEx::PaintCell(QPainter& p, int row, int column, const QRect& cell, bool selected)
{
    const Cell& c = m_rows[size_t(row)][size_t(column)];
    // The selection's colour takes precedence, so the focused cell of a selected row has no mark
    // of its own.
    if (cellFocus && row == m_focusRow && column == m_focusColumn && !selected)
        p.fillRect(cell, kFocusedCell);
    const int kind = EffectiveKind(row, column);
    // A progress cell has its own frame, bar and text colours, so nothing of the plain text
    // drawing below applies to it.
    if (kind == kKindProgress) {
        PaintProgress(p, row, column, cell, selected);
        return;
    }
    QColor color = selected ? palette().color(QPalette::HighlightedText) : c.textColor;
    // A link looks like ordinary text until the pointer is over it, and keeps the highlight's text
    // colour in a selected row.
    if (kind == kKindLink && !selected && CellActive(column) && row == m_hoverRow && column == m_hoverColumn)
        color = kLinkText;
    // Comes after all choices of colour, so that colours set by a caller and those of the palette
    // are adjusted alike.
    color = ReadableOn(color, RowGround(row, column, selected));
    p.save();
    p.setFont(c.font ? *c.font : font());
    p.setPen(color);
    const QRect textRect = CellTextRect(cell, column == 0);
    p.drawText(textRect, TextFlags(EffectiveFormat(row, column)),
               p.fontMetrics().elidedText(c.text, Qt::ElideRight, textRect.width()));
    p.restore();
}

void CxListCtrlEx::PaintProgress(QPainter& p, int row, int column, const QRect& cell, bool selected)
{
    const Cell& c = m_rows[size_t(row)][size_t(column)];
    // The cell's text is both the source of the bar's length and the label drawn across it.
    const ProgressRects r = ProgressLayout(cell, ProgressValue(c.text));
    const QPalette& pal = palette();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pal.color(QPalette::Dark));
    p.setBrush(pal.color(QPalette::Base));
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle on the right and
    // bottom, hence the -1.
    p.drawRoundedRect(r.frame.adjusted(0, 0, -1, -1), 2.5, 2.5);
    p.setPen(pal.color(QPalette::Button));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.inner.adjusted(0, 0, -1, -1), 1, 1);
    if (!r.bar.isEmpty()) {
        QLinearGradient gradient(r.bar.topLeft(), r.bar.bottomLeft());
        gradient.setColorAt(0, kBarTop);
        gradient.setColorAt(1, kBarBottom);
        p.fillRect(r.bar, gradient);
    }
    p.setFont(c.font ? *c.font : font());
    const QColor text = selected ? pal.color(QPalette::HighlightedText) : c.textColor;
    const QRect textRect = CellTextRect(cell, column == 0);
    const QString shown = p.fontMetrics().elidedText(c.text, Qt::ElideRight, textRect.width());
    const int flags = TextFlags(m_columns[size_t(column)].format);
    // The text crosses the bar's light green and the frame's ground: each part of it is drawn
    // in a colour that stands out from what lies under it.
    const QRegion overBar = r.bar.isEmpty() ? QRegion() : QRegion(r.bar);
    // Both passes use the same rectangle, flags and text and differ just in clip and colour, so a
    // letter cut by the end of the bar still joins up.
    p.setClipRegion(QRegion(cell).subtracted(overBar));
    p.setPen(ReadableOn(text, pal.color(QPalette::Base)));
    p.drawText(textRect, flags, shown);
    if (!overBar.isEmpty()) {
        p.setClipRegion(overBar);
        // The contrast is measured against the darker end of the gradient.
        p.setPen(ReadableOn(text, kBarBottom));
        p.drawText(textRect, flags, shown);
    }
    p.restore();
}

// ---- scrolling and sizes ---------------------------------------------------------------------

void CxListCtrlEx::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport size changes how much fits on a page, and with it how far the bars may go.
    UpdateScrollRanges();
}

void CxListCtrlEx::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting the pixels, since the header has to stay in place
    // while the rows move under it.
    viewport()->update();
}

void CxListCtrlEx::wheelEvent(QWheelEvent* event)
{
    const int rows = WheelRows(event->angleDelta().y());
    // Subtracted, so a positive number of rows moves towards the top. The scroll bar keeps the
    // value within its range.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - rows * std::max(1, rowHeight));
    event->accept();
}

// ---- mouse -----------------------------------------------------------------------------------

bool CxListCtrlEx::viewportEvent(QEvent* event)
{
    // No mouse move arrives once the pointer has left, so the hover is cleared here; otherwise a
    // link would stay coloured.
    if (event->type() == QEvent::Leave && m_hoverRow >= 0) {
        const int row = m_hoverRow, col = m_hoverColumn;
        m_hoverRow = m_hoverColumn = -1;
        RedrawCell(row, col);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Tries the header's column edges first, then its columns, then the rows. On a row a press with
// either button changes the selection, so a right click has picked its row before the release
// reports it. A press below the last row changes nothing.
void CxListCtrlEx::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const int scrollX = horizontalScrollBar()->value();
    if (showHeader && pos.y() < headerHeight) {
        if (event->button() != Qt::LeftButton)
            return;
        // Tested before the column, because an edge also lies within or beside one. From here
        // until the release the moves belong to the drag.
        const int edge = ColumnEdgeAt(Widths(), Locks(), scrollX, pos.x());
        if (edge >= 0) {
            m_dragColumn = edge;
            // Needed because a pointer held still beyond the edge sends no moves, yet the column
            // has to go on growing.
            m_dragTimer.start(kDragFollowMs, this);
            return;
        }
        m_pressedColumn = listmaths::ColumnAt(Widths(), scrollX, pos.x());
        m_pressPoint = pos;
        viewport()->update(0, 0, viewport()->width(), headerHeight);
        return;
    }
    const int row = Rows().RowAt(pos.y());
    if (row < 0 || row >= ItemCount())
        return;
    const int column = listmaths::ColumnAt(Widths(), scrollX, pos.x());
    if (cellFocus && column >= 0)
        m_focusColumn = column;
    if (multiSelect && (event->modifiers() & Qt::ShiftModifier) && m_anchorRow >= 0) {
        m_focusRow = row;
        MoveFocus(row, Qt::ShiftModifier);
    } else if (multiSelect && (event->modifiers() & Qt::ControlModifier)) {
        // Control flips this one row, leaves the others as they are and makes it the anchor for a
        // later Shift.
        std::vector<bool> sel = m_selected;
        sel[size_t(row)] = !sel[size_t(row)];
        m_focusRow = m_anchorRow = row;
        ChangeSelection(std::move(sel));
    } else {
        SelectOnly(row);
    }
    // ChangeSelection does not repaint when the selection stays the same, but the focused cell may
    // have moved.
    viewport()->update();
    // Comes after the selection, so a listener to the toggle or link signal finds the clicked row
    // already selected.
    if (event->button() == Qt::LeftButton && column >= 0 && CellActive(column)) {
        const int kind = EffectiveKind(row, column);
        if (kind == kKindToggle01 || kind == kKindToggle3)
            ToggleCell(row, column);
        else if (kind == kKindLink)
            emit Notify(kNotifyLink, row, column);
    }
}

void CxListCtrlEx::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragColumn >= 0) {
        DragTo(pos.x());
        return;
    }
    // Moving more than 4 pixels away from the press gives up the pressed look of the header.
    if (m_pressedColumn >= 0 && (pos - m_pressPoint).manhattanLength() > 4) {
        m_pressedColumn = -1;
        viewport()->update(0, 0, viewport()->width(), headerHeight);
    }
    const int scrollX = horizontalScrollBar()->value();
    const bool onEdge = showHeader && pos.y() < headerHeight && ColumnEdgeAt(Widths(), Locks(), scrollX, pos.x()) >= 0;
    viewport()->setCursor(onEdge ? Qt::SplitHCursor : Qt::ArrowCursor);

    int row = Rows().RowAt(pos.y());
    int column = listmaths::ColumnAt(Widths(), scrollX, pos.x());
    if (row >= ItemCount())
        row = -1;
    // Row and column are either both valid or both -1, so the comparison below sees one single
    // state for no cell.
    if (row < 0 || column < 0)
        row = column = -1;
    if (row != m_hoverRow || column != m_hoverColumn) {
        const int oldRow = m_hoverRow, oldColumn = m_hoverColumn;
        m_hoverRow = row;
        m_hoverColumn = column;
        // The cell left behind loses its link colour and the new one gains it, so both need a
        // repaint.
        RedrawCell(oldRow, oldColumn);
        RedrawCell(row, column);
    }
}

void CxListCtrlEx::DragTo(int x)
{
    if (m_dragColumn < 0 || m_dragColumn >= ColumnCount())
        return;
    const auto spans = ColumnSpans(Widths(), horizontalScrollBar()->value());
    // The new width is the distance from the column's left edge to the pointer: left 80 and
    // pointer 230 give 150. To the left of the edge the width stops at 0.
    SetColumnWidth(m_dragColumn, std::max(0, x - spans[size_t(m_dragColumn)].left));
}

void CxListCtrlEx::timerEvent(QTimerEvent* event)
{
    // The base class runs timers of its own, which must still reach it.
    if (event->timerId() != m_dragTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    if (m_dragColumn < 0) {
        m_dragTimer.stop();
        return;
    }
    // Held beyond the right edge: the column grows and the view follows the pointer.
    const int x = viewport()->mapFromGlobal(QCursor::pos()).x();
    const int beyond = x - viewport()->width();
    if (beyond > 0) {
        // The column grows first, because that raises the scroll bar's maximum; in the other order
        // the bar could refuse to move further.
        DragTo(x);
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + beyond);
    }
}

void CxListCtrlEx::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The release that ends a drag or a press on the header is used up here, so it is not reported
    // as a click on a row.
    if (m_dragColumn >= 0) {
        m_dragColumn = -1;
        m_dragTimer.stop();
        return;
    }
    if (m_pressedColumn >= 0) {
        m_pressedColumn = -1;
        viewport()->update(0, 0, viewport()->width(), headerHeight);
        return;
    }
    const int row = Rows().RowAt(pos.y());
    if (row < 0 || row >= ItemCount())
        return;
    // May find no column when the pointer is right of the last one; the signal still goes out, so
    // a listener has to check the column.
    const int column = listmaths::ColumnAt(Widths(), horizontalScrollBar()->value(), pos.x());
    if (event->button() == Qt::LeftButton)
        emit Notify(kNotifyLeftUp, row, column);
    else if (event->button() == Qt::RightButton)
        emit Notify(kNotifyRightUp, row, column);
}

void CxListCtrlEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (showHeader && pos.y() < headerHeight) {
        const int edge = ColumnEdgeAt(Widths(), Locks(), horizontalScrollBar()->value(), pos.x());
        // A double click on an edge fits the column to its widest text. Elsewhere on the header it
        // does nothing.
        if (edge >= 0)
            SetColumnWidth(edge, FittingWidth(edge));
        return;
    }
    const int row = Rows().RowAt(pos.y());
    if (row < 0 || row >= ItemCount())
        return;
    emit Notify(kNotifyDoubleClick, row, listmaths::ColumnAt(Widths(), horizontalScrollBar()->value(), pos.x()));
}

// ---- keyboard --------------------------------------------------------------------------------

bool CxListCtrlEx::focusNextPrevChild(bool next)
{
    // Tab moves between cells while cells take the focus.
    return cellFocus ? false : QAbstractScrollArea::focusNextPrevChild(next);
}

void CxListCtrlEx::keyPressEvent(QKeyEvent* event)
{
    const auto mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    // Whole rows that fit below the header, and at least 1 so that the page keys still move in a
    // very small window.
    const int pageRows = std::max(1, (viewport()->height() - (showHeader ? headerHeight : 0)) / std::max(1, rowHeight));
    // -1 when no row has the focus. MoveFocus clamps the result, so Up and Down both begin at row
    // 0 then.
    const int focus = m_focusRow;
    auto moveColumn = [this](int step) {
        if (ColumnCount() == 0)
            return;
        // Stops at the first and last column instead of going round.
        m_focusColumn = std::clamp(m_focusColumn + step, 0, ColumnCount() - 1);
        viewport()->update();
    };
    switch (event->key()) {
    case Qt::Key_Up: MoveFocus(focus - 1, mods); return;
    case Qt::Key_Down: MoveFocus(focus + 1, mods); return;
    case Qt::Key_Home: MoveFocus(0, mods); return;
    case Qt::Key_End: MoveFocus(ItemCount() - 1, mods); return;
    case Qt::Key_PageUp: MoveFocus(focus - pageRows, mods); return;
    case Qt::Key_PageDown: MoveFocus(focus + pageRows, mods); return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int dir = event->key() == Qt::Key_Left ? -1 : 1;
        if (cellFocus)
            moveColumn(dir);
        else
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dir * (ctrl ? 50 : 5));
        return;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // While cells take the focus, focusNextPrevChild refuses to leave the control, so Tab
        // arrives here as an ordinary key.
        if (cellFocus) {
            const bool back = event->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
            moveColumn(back ? -1 : 1);
            return;
        }
        break;
    case Qt::Key_Space:
        if (cellFocus) {
            ToggleCell(m_focusRow, m_focusColumn);
            return;
        }
        break;
    case Qt::Key_A:
        if (ctrl && multiSelect) {
            // Focus and anchor stay where they were, so a later Shift still extends from the old
            // anchor.
            ChangeSelection(std::vector<bool>(m_rows.size(), true));
            return;
        }
        break;
    default:
        break;
    }
    // Keys the switch did not use come here, such as a plain letter A. Spaces, control characters
    // and combinations with Control do not take part in the search and go on to the base class.
    const QString typed = event->text();
    if (!ctrl && !typed.isEmpty() && typed[0].isPrint() && !typed[0].isSpace() && ItemCount() > 0) {
        const QString search = m_typeAhead.Add(typed, m_clock.elapsed());
        // A single letter moves on to the next match; a longer text may stay on the current row.
        const int start = std::max(0, search.size() == 1 ? focus + 1 : focus);
        // Looks at each row once and goes round at the end. In 5 rows with the focus on row 4, a
        // single letter starts at 5, which the remainder turns into row 0. Just column 0 is
        // compared, without regard to case.
        for (int i = 0; i < ItemCount(); ++i) {
            const int row = (start + i) % ItemCount();
            if (GetItemText(row, 0).startsWith(search, Qt::CaseInsensitive)) {
                MoveFocus(row, Qt::NoModifier);
                break;
            }
        }
        // The key counts as used even when no row matches, so it does not go on to the base class.
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}
