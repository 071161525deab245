// A grid that draws its header band and rows itself: per-cell text, colours and fonts, and cell
// kinds of which the progress cell draws its percentage as a bar. The Convert dialog shows its
// channels in one. Geometry and value rules live in ListCtrlMaths.h.
#pragma once

#include "ListCtrlMaths.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

class CxListCtrlEx : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Column {
        QString title;
        int width = 0;
        bool locked = false;   // width cannot be dragged
        int kind = listmaths::kKindText;
        int format = 0;        // listmaths::FormatBits
        int image = -1;
        int id = 0;            // position when created
    };
    struct Cell {
        QString text;
        int image = -1;
        int kind = 0;          // 0: the column's
        int format = 0;        // 0: the column's
        std::shared_ptr<QFont> font;   // null: the control's
        QColor background;
        QColor textColor;
    };

    explicit CxListCtrlEx(QWidget* parent = nullptr);

    int InsertColumn(const QString& title, int width, int kind, int format);
    void SetColumnTitle(int index, const QString& text);
    int ColumnCount() const { return int(m_columns.size()); }
    const Column& ColumnAt(int index) const { return m_columns.at(size_t(index)); }
    void SetColumnWidth(int index, int width);
    void SetColumnLocked(int index, bool locked);

    int InsertItem(const QString& text);
    void DeleteAllItems();
    int ItemCount() const { return int(m_rows.size()); }
    void SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    // Per-cell settings; ignored out of range.
    void SetCellKind(int row, int column, int kind);
    void SetCellColors(int row, int column, const QColor& background, const QColor& text);
    void SetCellFont(int row, int column, const QFont& font);

    // Invalidates one cell (column -1: the whole row).
    void RedrawCell(int row, int column);

    // Row height and header height in pixels; call UpdateScrollRanges after changing them.
    int rowHeight;
    int headerHeight;
    bool showHeader = true;
    void SetRowHeight(int height);
    void UpdateScrollRanges();

    bool multiSelect = false;
    bool cellFocus = false;

    int FocusRow() const { return m_focusRow; }
    int FocusColumn() const { return m_focusColumn; }
    bool IsSelected(int row) const;
    std::vector<int> SelectedRows() const;
    void SelectOnly(int row);

    // The rectangles the control paints, in client (viewport) coordinates.
    QRect CellRect(int row, int column) const;
    listmaths::RowGeometry Rows() const;
    // The header column drawn pressed, -1 when none.
    int PressedColumn() const { return m_pressedColumn; }

    // The colours by role.
    QColor BackgroundColor() const;
    // Odd rows: the design's light grey on a light ground; on a dark ground (the skin's) a step
    // lighter than the ground, so the palette's text stays legible on every row.
    QColor StripeColor() const;
    // What lies under a cell's text: the selection, the focused cell, the stripe or the ground.
    QColor RowGround(int row, int column, bool selected) const;
    // `text` as drawn on `background`: itself when it stands out at least 4.5:1, else moved
    // towards white (dark ground) or black (light ground) until it does, keeping its hue.
    static QColor ReadableOn(const QColor& text, const QColor& background);

    // Width that fits the column's widest text (title included) + 20 pixels.
    int FittingWidth(int column) const;

signals:
    // code: listmaths::Notification.
    void Notify(int code, int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    std::vector<int> Widths() const;
    std::vector<bool> Locks() const;
    int EffectiveKind(int row, int column) const;
    int EffectiveFormat(int row, int column) const;
    bool CellActive(int column) const;
    int TextFlags(int format) const;

    void PaintHeader(QPainter& p);
    void PaintRows(QPainter& p, const QRect& clip);
    void PaintCell(QPainter& p, int row, int column, const QRect& cell, bool selected);
    void PaintProgress(QPainter& p, int row, int column, const QRect& cell, bool selected);

    void ChangeSelection(std::vector<bool> selection);
    void MoveFocus(int row, Qt::KeyboardModifiers mods);
    void EnsureRowVisible(int row);
    void ToggleCell(int row, int column);
    void DragTo(int x);

    std::vector<Column> m_columns;
    std::vector<std::vector<Cell>> m_rows;
    std::vector<bool> m_selected;
    int m_focusRow = -1;
    int m_focusColumn = 0;
    int m_anchorRow = -1;

    int m_pressedColumn = -1;
    QPoint m_pressPoint;
    int m_dragColumn = -1;
    int m_dragX = 0;
    QBasicTimer m_dragTimer;   // the view follows a drag held beyond the right edge
    int m_hoverRow = -1;
    int m_hoverColumn = -1;

    listmaths::TypeAhead m_typeAhead;
    QElapsedTimer m_clock;
};
