/*
 * Shows the adapter's rows as a skinned table and turns mouse input into reports. The view sets up
 * header, scroll bar and selection rules once, then takes its rows from the adapter given to
 * SetAdapter. For each cell the delegate asks the model for the date role first, and what comes
 * back decides between the time layout and plain centred text. Double clicks go to the adapter,
 * context menu requests go out as a signal, and the empty hint is painted over the finished table.
 */
#include "CVListViewEx.h"

#include "CVListExAdapter.h"
#include "Skins.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kHoverColour(0xB7, 0x8C, 0x67);
const QColor kSelectedColour(0x65, 0x38, 0x12);
constexpr int kRowHeight = 44;
constexpr int kHeaderHeight = 20;
} // namespace

// Returns one line or two, and the delegate picks its layout by that count. For "index rebuilt:
// length 0:01:31" the colon is at 13, so left(14) keeps it and mid(15) skips the space after it.
QStringList CellTextLines(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    const int split = text.indexOf(QStringLiteral(": "));
    // With no place to split, the text stays on one line and loses its middle, so both its
    // beginning and its end can be read.
    if (split < 0)
        return {metrics.elidedText(text, Qt::ElideMiddle, width)};
    return {metrics.elidedText(text.left(split + 1), Qt::ElideRight, width),
            metrics.elidedText(text.mid(split + 2), Qt::ElideRight, width)};
}

CHeaderCtrlEx::CHeaderCtrlEx(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
    // Columns that cannot be moved keep their logical index equal to their place on screen, which
    // SetColumnWidths counts on.
    setSectionsMovable(false);
    setSortIndicatorShown(false);
    setFixedHeight(kHeaderHeight);
    setHighlightSections(false);
}

void CListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The painter is shared by the cells of one paint pass: without save and restore, the pen and
    // the small font would leak into the next cell.
    painter->save();
    // White on the dark selection; black on the light hover colour, where white would not
    // stand out enough to read.
    const bool hover = !(option.state & QStyle::State_Selected) && (option.state & QStyle::State_MouseOver);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, kSelectedColour);
    else if (hover)
        painter->fillRect(option.rect, kHoverColour);
    painter->setPen(hover ? Qt::black : Qt::white);
    painter->setFont(option.font);
    const QRect r = option.rect.adjusted(2, 0, -2, 0);
    const QString date = index.data(kRoleDate).toString();
    // Only a cell with a date gets the date, channels and times layout; the others fall through to
    // their display text.
    if (!date.isEmpty()) {
        const QRect top(r.left(), r.top(), r.width(), r.height() / 2);
        // The lower half takes the remainder, so an odd height loses no pixel: 45 gives 22 above
        // and 23 below.
        const QRect bottom(r.left(), r.top() + r.height() / 2, r.width(), r.height() - r.height() / 2);
        painter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, date);
        painter->drawText(top, Qt::AlignRight | Qt::AlignVCenter, index.data(kRoleChannels).toString());
        // The times line is the longest text of the template: a pixel smaller so it fits its column.
        QFont small = option.font;
        small.setPixelSize(11);
        painter->setFont(small);
        painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, index.data(kRoleTimes).toString());
    } else {
        // A repair's result that does not fit takes the row's two lines rather than lose its middle.
        const QStringList lines = CellTextLines(index.data(Qt::DisplayRole).toString(), option.fontMetrics, r.width());
        if (lines.size() == 2) {
            const QRect top(r.left(), r.top(), r.width(), r.height() / 2);
            const QRect bottom(r.left(), r.top() + r.height() / 2, r.width(), r.height() - r.height() / 2);
            painter->drawText(top, Qt::AlignHCenter | Qt::AlignVCenter, lines[0]);
            painter->drawText(bottom, Qt::AlignHCenter | Qt::AlignVCenter, lines[1]);
        } else {
            painter->drawText(r, Qt::AlignCenter, lines.value(0));
        }
    }
    painter->restore();
}

CVListViewEx::CVListViewEx(QWidget* parent) : QTableView(parent)
{
    setHorizontalHeader(new CHeaderCtrlEx(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setVerticalScrollBar(new CSkinScrollBar(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setMouseTracking(true);
    setWordWrap(false);
    setItemDelegate(new CListRowDelegate(this));
    // Clicking a row leaves the keyboard focus where it was, so key presses do not end up in the
    // list.
    setFocusPolicy(Qt::NoFocus);
}

// Setting a model gives the view a new selection model, so an earlier selection is gone. The view
// does not own the adapter, which must be kept alive elsewhere.
void CVListViewEx::SetAdapter(CVListExAdapter* adapter)
{
    m_adapter = adapter;
    setModel(adapter);
}

// Call this after SetAdapter: the header has no sections until a model supplies columns, and there
// must not be more widths than columns.
void CVListViewEx::SetColumnWidths(const std::vector<int>& widths, bool fixed)
{
    for (int i = 0; i < int(widths.size()); ++i) {
        horizontalHeader()->setSectionResizeMode(i, fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
        horizontalHeader()->resizeSection(i, widths[size_t(i)]);
    }
    // When the user may drag the columns, the last one fills the remaining room, whatever width it
    // was given above.
    horizontalHeader()->setStretchLastSection(!fixed);
}

int CVListViewEx::SelectedRow() const
{
    // There is no selection model before the first SetAdapter.
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CVListViewEx::SelectRow(int row)
{
    if (!m_adapter || row < 0 || row >= m_adapter->RowCount()) {
        clearSelection();
        return;
    }
    // Blocking these signals also keeps the view from hearing of the change, so it would not
    // redraw the rows itself; the update at the end does that.
    const QSignalBlocker block(selectionModel());
    selectRow(row);
    scrollTo(model()->index(row, 0));
    viewport()->update();
}

void CVListViewEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (m_adapter && at.isValid() && at.row() < m_adapter->RowCount()) {
        // The report carries no row, so the row must be selected before the owner is told.
        selectRow(at.row());
        m_adapter->OnRowDoubleClick();
    }
}

void CVListViewEx::SetEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

void CVListViewEx::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The hint also shows while no adapter is set.
    if (m_emptyText.isEmpty() || (m_adapter && m_adapter->RowCount() > 0))
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Text));
    p.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
}

void CVListViewEx::contextMenuEvent(QContextMenuEvent* event)
{
    emit ContextMenuAt(event->globalPos());
}
