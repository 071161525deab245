// The recording list view: one row per adapter row, 44 pixels high, the time column drawn as
// the row template lays it out (date left, channel count right, times below), hover and
// selection colours, a skinned vertical scroll bar and no horizontal one.
#pragma once

#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

class CVListExAdapter;

class CHeaderCtrlEx : public QHeaderView {
    Q_OBJECT
public:
    explicit CHeaderCtrlEx(QWidget* parent = nullptr);
};

// The lines a one-line cell text is drawn in within `width`: itself when it fits, else split
// after its first ": " ("index rebuilt:" over "length 0:01:31"); a line still too wide is elided.
QStringList CellTextLines(const QString& text, const QFontMetrics& metrics, int width);

class CListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CVListViewEx : public QTableView {
    Q_OBJECT
public:
    explicit CVListViewEx(QWidget* parent = nullptr);

    void SetAdapter(CVListExAdapter* adapter);
    CVListExAdapter* Adapter() const { return m_adapter; }
    // Header widths; `fixed`: the user cannot drag them.
    void SetColumnWidths(const std::vector<int>& widths, bool fixed);

    // The selected row, -1 when none.
    int SelectedRow() const;
    // Selects a row without reporting it to anyone.
    void SelectRow(int row);
    // A short hint drawn in the middle while the list has no rows (none when empty).
    void SetEmptyText(const QString& text);
    QString EmptyText() const { return m_emptyText; }

signals:
    void ContextMenuAt(const QPoint& globalPos);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CVListExAdapter* m_adapter = nullptr;
    QString m_emptyText;
};
