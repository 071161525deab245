/*
 * Works out the numbers behind a self-drawn grid: values read from cell text, rectangles for text
 * and bars, column and row hit tests, scroll ranges and type-ahead. Both column hit tests walk the
 * spans from ColumnSpans, so they share one idea of where a scrolled column lies. Progress values
 * and toggles all read their text through CellNumber. Only TypeAhead::Add changes state that
 * outlives the call.
 */
#include "ListCtrlMaths.h"

#include <algorithm>
#include <climits>

namespace listmaths {

// Parsing stops at the first non-digit, so " -12%" gives -12, while empty or wordy text gives 0.
int CellNumber(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Checked after each digit, so the long long itself cannot overflow however long the text
        // is.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -value : value);
}

int ProgressValue(const QString& text)
{
    return std::clamp(CellNumber(text), 0, 100);
}

ProgressRects ProgressLayout(const QRect& cell, int value)
{
    ProgressRects r;
    r.frame = cell.adjusted(3, 2, -3, -2);
    r.inner = r.frame.adjusted(1, 1, -1, -1);
    r.barArea = r.inner.adjusted(3, 3, -3, -3);
    const int width = std::max(0, r.barArea.width());
    // Rounds down: a 100-pixel-wide cell leaves 86 for the bar area, and 33 percent fills 28.
    const int filled = int(int64_t(width) * std::clamp(value, 0, 100) / 100);
    r.bar = QRect(r.barArea.left(), r.barArea.top(), filled, r.barArea.height());
    return r;
}

QRect CellTextRect(const QRect& cell, bool firstColumn)
{
    return cell.adjusted(firstColumn ? 4 : 3, 0, 0, 0).adjusted(4, 4, -4, -4);
}

QRect HeaderTextRect(const QRect& column, bool firstColumn, bool hasImage)
{
    const int left = hasImage ? 8 : (firstColumn ? 5 : 4);
    return column.adjusted(left, 0, -5, 0);
}

std::vector<ColumnSpan> ColumnSpans(const std::vector<int>& widths, int scrollX)
{
    std::vector<ColumnSpan> spans;
    spans.reserve(widths.size());
    int x = -scrollX;
    for (int w : widths) {
        spans.push_back({x, x + w});
        x += w;
    }
    return spans;
}

int ColumnEdgeAt(const std::vector<int>& widths, const std::vector<bool>& locked, int scrollX, int x)
{
    const auto spans = ColumnSpans(widths, scrollX);
    int found = -1;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (i < locked.size() && locked[i])
            continue;
        // The last match wins. With widths {50, 0} both edges lie at 50, so the zero-width column
        // is grabbed and can be widened again.
        if (x >= spans[i].right - 5 && x <= spans[i].right + 4)
            found = int(i);
    }
    return found;
}

int ColumnAt(const std::vector<int>& widths, int scrollX, int x)
{
    const auto spans = ColumnSpans(widths, scrollX);
    // Spans are half-open, so a shared edge belongs to the right-hand column and a zero-width
    // column is never hit.
    for (size_t i = 0; i < spans.size(); ++i)
        if (x >= spans[i].left && x < spans[i].right)
            return int(i);
    return -1;
}

int RowGeometry::RowAt(int y) const
{
    if (y < headerHeight || rowHeight <= 0)
        return -1;
    // The row count is not consulted, so below the last row the index may run past the end.
    return TopRow() + (y - headerHeight) / rowHeight;
}

ScrollRange VerticalRange(int rows, int rowHeight, int headerHeight, int clientHeight)
{
    return {rows * rowHeight + headerHeight, std::max(0, clientHeight - headerHeight), std::max(1, rowHeight)};
}

ScrollRange HorizontalRange(const std::vector<int>& widths, int clientWidth)
{
    int total = 0;
    for (int w : widths)
        total += w;
    return {total, std::max(0, clientWidth), 5};
}

int WheelRows(int angleDelta)
{
    // Multiplying first keeps small steps: 40 gives 1 row, but 30 gives 0.
    return angleDelta * 3 / 120;
}

QString ToggleKind1(const QString& text)
{
    return CellNumber(text) > 0 ? QStringLiteral("0") : QStringLiteral("1");
}

// Cycles 0, 1, -1 and back to 0.
QString ToggleKind2(const QString& text)
{
    const int n = CellNumber(text);
    if (n < 0)
        return QStringLiteral("0");
    return n > 0 ? QStringLiteral("-1") : QStringLiteral("1");
}

QString TypeAhead::Add(const QString& typed, qint64 nowMs)
{
    // The gap runs from the latest key, so steady typing keeps extending the text.
    if (m_lastMs < 0 || nowMs - m_lastMs >= kGapMs)
        m_text.clear();
    m_text += typed;
    m_lastMs = nowMs;
    return m_text;
}

} // namespace listmaths
