// The progress list: its drawing rules without a screen, then the widget as it paints and reacts.
#include "CxListCtrlEx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace listmaths;

namespace {

// Checks the list's rules for numbers and geometry as plain functions with hand-worked values,
// then the widget that follows them. The widget tests show the list and wait until it is exposed,
// because painting and layout are only settled then. They send mouse and wheel events to the
// viewport and keys to the list itself, and read back cells, selection, Notify signals or pixels
// of a grabbed image. Positions are taken from the list's own header height and cell rectangles,
// so they do not depend on the font.
TEST(ListMaths, ProgressValueReadsTheNumberAndClampsIt)
{
    // The number is read from the front: a leading blank and a sign are accepted, reading stops at
    // the first other character, and a text without digits gives 0. The result is held to 0 to
    // 100, including a number too large for a 32-bit int, which must not wrap round.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},     {"100", 100}, {"250", 100}, {"99999999999", 100}, {"-5", 0},
        {"abc", 0},   {"", 0},      {"37", 37},   {" 42", 42},          {"12%", 12},
        {"+7", 7},    {"-", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(ListMaths, ProgressBarCoversTheShareOfTheBarArea)
{
    const QRect cell(330, 24, 200, 24);   // the Convert dialog's progress column
    // The frame lies 3 pixels inside the cell at the sides and 2 at top and bottom: 330 + 3 is 333
    // and 200 - 6 is 194. The inner area is 1 pixel further in and the bar area another 3, which
    // leaves 186 by 12. At 37 percent the bar is 6882 / 100, cut to 68 pixels.
    const ProgressRects r = ProgressLayout(cell, 37);
    EXPECT_EQ(r.frame, QRect(333, 26, 194, 20));
    EXPECT_EQ(r.inner, QRect(334, 27, 192, 18));
    EXPECT_EQ(r.barArea, QRect(337, 30, 186, 12));
    EXPECT_EQ(r.bar, QRect(337, 30, 186 * 37 / 100, 12));

    EXPECT_TRUE(ProgressLayout(cell, 0).bar.isEmpty());
    EXPECT_EQ(ProgressLayout(cell, 100).bar, r.barArea);
    EXPECT_EQ(ProgressLayout(cell, ProgressValue("250")).bar, r.barArea);
    EXPECT_TRUE(ProgressLayout(cell, ProgressValue("-3")).bar.isEmpty());
    // A column too narrow for the frame draws no bar at all.
    EXPECT_TRUE(ProgressLayout(QRect(0, 0, 8, 24), 100).bar.isEmpty());
}

TEST(ListMaths, TextInsets)
{
    const QRect cell(80, 24, 250, 24);
    // A cell's text starts 7 pixels in and ends 4 before the right edge, 11 in all. With the flag
    // set, as for the column at x 0, it starts 8 in, so 12 are lost. Top and bottom lose 4 each.
    EXPECT_EQ(CellTextRect(cell, false), QRect(87, 28, 250 - 11, 16));
    EXPECT_EQ(CellTextRect(QRect(0, 24, 80, 24), true), QRect(8, 28, 80 - 12, 16));
    EXPECT_EQ(HeaderTextRect(QRect(0, 0, 80, 20), true, false), QRect(5, 0, 70, 20));
    EXPECT_EQ(HeaderTextRect(QRect(80, 0, 250, 20), false, false), QRect(84, 0, 241, 20));
    // The last flag moves the title 4 pixels to the right while its right edge stays at 325: 84 +
    // 241 and 88 + 237 are the same.
    EXPECT_EQ(HeaderTextRect(QRect(80, 0, 250, 20), false, true), QRect(88, 0, 237, 20));
}

TEST(ListMaths, RowsLieBelowTheHeaderOneRowHeightApart)
{
    // The three numbers are header height, row height and scroll position. A point inside the
    // header, such as y 20, belongs to no row and gives -1.
    const RowGeometry g{21, 24, 0};
    EXPECT_EQ(g.RowTop(0), 21);
    EXPECT_EQ(g.RowTop(1), 21 + 24);
    EXPECT_EQ(g.RowTop(2), 21 + 48);
    EXPECT_EQ(g.RowAt(20), -1);
    EXPECT_EQ(g.RowAt(21), 0);
    EXPECT_EQ(g.RowAt(21 + 24), 1);
    EXPECT_FALSE(IsStripedRow(0));
    EXPECT_TRUE(IsStripedRow(1));
    EXPECT_FALSE(IsStripedRow(2));
    // Scrolled by 50 pixels: drawing starts with row 2 right under the header.
    const RowGeometry scrolled{21, 24, 50};
    // 50 / 24 is 2, and the remaining 2 pixels are dropped: the list scrolls by whole rows, so row
    // 2 starts at 21 and not at 19.
    EXPECT_EQ(scrolled.TopRow(), 2);
    EXPECT_EQ(scrolled.RowTop(2), 21);
    EXPECT_EQ(scrolled.RowAt(21), 2);
}

TEST(ListMaths, ColumnEdgesAndScrollRanges)
{
    // These widths put the right edges at 80, 330 and 530. An edge can be gripped from 5 pixels
    // before it to 4 after it, so 75 and 84 hit the first one while 74 and 85 miss.
    const std::vector<int> widths{80, 250, 200};
    const std::vector<bool> unlocked(3, false);
    EXPECT_EQ(ColumnEdgeAt(widths, unlocked, 0, 75), 0);
    EXPECT_EQ(ColumnEdgeAt(widths, unlocked, 0, 84), 0);
    EXPECT_EQ(ColumnEdgeAt(widths, unlocked, 0, 74), -1);
    EXPECT_EQ(ColumnEdgeAt(widths, unlocked, 0, 85), -1);
    EXPECT_EQ(ColumnEdgeAt(widths, unlocked, 10, 323), 1);   // scrolled: edge at 330 - 10
    // The edge of a locked column cannot be gripped, even exactly on it.
    EXPECT_EQ(ColumnEdgeAt(widths, {true, false, false}, 0, 80), -1);
    // Columns 0 and 1 both end at 80 here. The later one wins, so a column of width zero can be
    // pulled open again.
    EXPECT_EQ(ColumnEdgeAt({80, 0, 200}, unlocked, 0, 80), 1);  // a column dragged to nothing
    EXPECT_EQ(listmaths::ColumnAt(widths, 0, 79), 0);
    // A column ends just before its edge: 79 is still column 0, 80 is already column 1, and 530
    // lies past the last one.
    EXPECT_EQ(listmaths::ColumnAt(widths, 0, 80), 1);
    EXPECT_EQ(listmaths::ColumnAt(widths, 0, 530), -1);

    // The range counts the header along with the four rows, 116 pixels, while the page is the
    // height below the header, 120 - 20.
    const ScrollRange v = VerticalRange(4, 24, 20, 120);
    EXPECT_EQ(v.range, 4 * 24 + 20);
    EXPECT_EQ(v.page, 100);
    EXPECT_EQ(v.line, 24);
    const ScrollRange h = HorizontalRange(widths, 400);
    EXPECT_EQ(h.range, 530);
    EXPECT_EQ(h.page, 400);
    EXPECT_EQ(h.line, 5);
    EXPECT_EQ(h.MaxPosition(), 130);
    // A view wider than the columns gives 0, not 530 - 600.
    EXPECT_EQ(HorizontalRange(widths, 600).MaxPosition(), 0);
}

TEST(ListMaths, WheelTogglesAndTypeAhead)
{
    // A full notch is 120 units and moves three rows, so a finer wheel's 40 units move one. The
    // sign carries the direction.
    EXPECT_EQ(WheelRows(120), 3);
    EXPECT_EQ(WheelRows(-240), -6);
    EXPECT_EQ(WheelRows(40), 1);

    // The first kind has two states: a positive number becomes 0, and zero or a negative one
    // becomes 1. The second kind goes round three states: -1, 0, 1 and back to -1.
    EXPECT_EQ(ToggleKind1("0"), "1");
    EXPECT_EQ(ToggleKind1("5"), "0");
    EXPECT_EQ(ToggleKind1("-1"), "1");
    EXPECT_EQ(ToggleKind2("-1"), "0");
    EXPECT_EQ(ToggleKind2("0"), "1");
    EXPECT_EQ(ToggleKind2("1"), "-1");

    // The time limit runs from the previous letter, not from the first. The gaps of 799 ms keep
    // extending the word, although "c" comes 1598 ms after "a".
    TypeAhead t;
    EXPECT_EQ(t.Add("a", 1000), "a");
    EXPECT_EQ(t.Add("b", 1799), "ab");
    EXPECT_EQ(t.Add("c", 2598), "abc");
    EXPECT_EQ(t.Add("d", 3398), "d");   // 800 ms after the last letter: a new search
}

// ---- the widget -----------------------------------------------------------------------------

struct ConvertLikeList {
    CxListCtrlEx list;
    ConvertLikeList()
    {
        // The columns take 530 of the 560 pixels, so a strip at the right shows nothing but row
        // background, and the stripe test reads its colours there.
        list.resize(560, 200);
        list.InsertColumn("Channel", 80, kKindText, kFormatCenter);
        list.InsertColumn("File", 250, kKindText, kFormatCenter);
        list.InsertColumn("Progress", 200, kKindProgress, kFormatCenter);
        list.SetRowHeight(24);
        for (int r = 0; r < 3; ++r) {
            const int row = list.InsertItem(QString::number(r + 1));
            list.SetItemText(row, 1, QString("20150601_083005_CH%1.AVI").arg(r + 1));
            list.SetItemText(row, 2, "0");
        }
    }
};

TEST(ListCtrl, RowsAndStripesAsPainted)
{
    ConvertLikeList f;
    auto& list = f.list;
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const int h = list.headerHeight;
    EXPECT_EQ(list.CellRect(0, 0).top(), h);
    EXPECT_EQ(list.CellRect(1, 0).top(), h + 24);
    EXPECT_EQ(list.CellRect(2, 0).top(), h + 48);
    // Column 2 starts where the first two end, at 80 + 250.
    EXPECT_EQ(list.CellRect(1, 2), QRect(330, h + 24, 200, 24));

    const QImage img = list.viewport()->grab().toImage();
    // Beside the cells (past the last column) only the row background shows.
    EXPECT_EQ(img.pixelColor(545, h + 12), list.BackgroundColor());
    EXPECT_EQ(img.pixelColor(545, h + 24 + 12), list.StripeColor());
    EXPECT_EQ(img.pixelColor(545, h + 48 + 12), list.BackgroundColor());
}

TEST(ListCtrl, ProgressBarIsDrawnToItsShare)
{
    ConvertLikeList f;
    auto& list = f.list;
    // Row 2 keeps the "0" it was built with and serves as the empty bar.
    list.SetItemText(0, 2, "37");
    list.SetItemText(1, 2, "100");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QImage img = list.viewport()->grab().toImage();
    // Accepts a span of light greens instead of one exact colour, so the bar may be shaded.
    auto isGreen = [](const QColor& c) { return c.green() > 200 && c.red() < 180 && c.blue() < 180; };
    auto greenColumns = [&](int row) {
        // Only the bar area is used, and it does not depend on the percentage, so 0 will do.
        const ProgressRects r = ProgressLayout(list.CellRect(row, 2), 0);
        const int y = r.barArea.bottom() - 1;   // below the text drawn over the bar
        int count = 0;
        for (int x = r.barArea.left(); x <= r.barArea.right(); ++x)
            count += isGreen(img.pixelColor(x, y)) ? 1 : 0;
        return std::make_pair(count, r.barArea.width());
    };
    const auto [part, width] = greenColumns(0);
    // The expected count is cut to a whole pixel as in ProgressLayout: 186 * 37 / 100 is 68.
    EXPECT_EQ(part, width * 37 / 100);
    EXPECT_EQ(greenColumns(1).first, width);
    EXPECT_EQ(greenColumns(2).first, 0);
}

TEST(ListCtrl, ItemTextOutOfRangeChangesNothing)
{
    ConvertLikeList f;
    auto& list = f.list;
    // The valid rows are 0 to 2 and the valid columns 0 to 2. An index outside them is ignored and
    // does not add a row or column, and reading there gives an empty text.
    list.SetItemText(3, 2, "50");
    list.SetItemText(-1, 2, "50");
    list.SetItemText(0, 3, "50");
    EXPECT_EQ(list.ItemCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(list.GetItemText(r, 2), "0");
    EXPECT_EQ(list.GetItemText(3, 0), "");
    EXPECT_EQ(list.GetItemText(0, 7), "");
    list.SetColumnTitle(5, "x");
    EXPECT_EQ(list.ColumnAt(2).title, "Progress");
}

TEST(ListCtrl, ClicksSelectAndNotify)
{
    ConvertLikeList f;
    auto& list = f.list;
    list.InsertColumn("Flag", 20, kKindToggle01, 0);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The spy is attached after the list is shown, so it counts the notifications of the clicks
    // alone.
    QSignalSpy spy(&list, &CxListCtrlEx::Notify);
    const QPoint inRow1 = list.CellRect(1, 1).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, inRow1);
    // The order matters to a receiver: the selection has already changed when the button release
    // is reported with its row and column.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toInt(), kNotifySelChanged);
    EXPECT_EQ(spy[1][0].toInt(), kNotifyLeftUp);
    EXPECT_EQ(spy[1][1].toInt(), 1);
    EXPECT_EQ(spy[1][2].toInt(), 1);
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{1});

    // Clicking the same row again changes no selection.
    spy.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, inRow1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), kNotifyLeftUp);

    // A kind-1 cell toggles on a click.
    spy.clear();
    // Row 1 is already selected, so the toggle is the first notification. The cell was never given
    // a text, which counts as off and becomes "1".
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.CellRect(1, 3).center());
    EXPECT_EQ(list.GetItemText(1, 3), "1");
    EXPECT_EQ(spy[0][0].toInt(), kNotifyToggled);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.CellRect(1, 3).center());
    EXPECT_EQ(list.GetItemText(1, 3), "0");
}

TEST(ListCtrl, KeyboardMovesTheSelection)
{
    ConvertLikeList f;
    auto& list = f.list;
    // The two added rows have the indexes 3 and 4, after the numbered ones.
    list.InsertItem("Alpha");
    list.InsertItem("Beta");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    // No row has the focus yet, so the first Down goes to row 0 instead of skipping it.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{0});
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{4});
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{0});
    QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);   // focus moves alone
    EXPECT_EQ(list.FocusRow(), 1);
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{0});
    // Both letters arrive well within the type-ahead limit and form one prefix, which finds
    // "Alpha" in row 3 without regard to case.
    QTest::keyClicks(&list, "al");
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{3});
}

TEST(ListCtrl, HeaderEdgeDragAndDoubleClick)
{
    ConvertLikeList f;
    auto& list = f.list;
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const int y = list.headerHeight / 2;
    // The press grips the right edge of column 0 at 80, and moving 40 pixels widens it to 120. The
    // columns then need 570 pixels, more than the view has, so the horizontal bar gets a range.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(80, y));
    QTest::mouseMove(list.viewport(), QPoint(120, y));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(120, y));
    EXPECT_EQ(list.ColumnAt(0).width, 120);
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 120 + 250 + 200 - list.viewport()->width());

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(120, y));
    EXPECT_EQ(list.ColumnAt(0).width, list.FittingWidth(0));
    // The title "Channel" is wider than the digits below it, so it decides the fitted width, with
    // 20 pixels added for the margins.
    EXPECT_EQ(list.FittingWidth(0), list.fontMetrics().horizontalAdvance("Channel") + 20);

    // Pressing on a title shows it pressed until release.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(200, y));
    EXPECT_EQ(list.PressedColumn(), 1);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(200, y));
    EXPECT_EQ(list.PressedColumn(), -1);
}

TEST(ListCtrl, WheelScrollsThreeRowsANotch)
{
    CxListCtrlEx list;
    list.resize(300, 150);
    list.InsertColumn("A", 100, 0, 0);
    list.SetRowHeight(24);
    // Forty rows of 24 pixels are 960, far more than the view shows, so the end of the range does
    // not cut the scroll short.
    for (int i = 0; i < 40; ++i)
        list.InsertItem(QString::number(i));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QPoint at = list.viewport()->rect().center();
    // The pixel delta is left empty and the angle is one notch of -120, which scrolls down.
    QWheelEvent down(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &down);
    // Three rows of 24 pixels are 72, and 72 / 24 makes row 3 the first one shown.
    EXPECT_EQ(list.verticalScrollBar()->value(), 3 * 24);
    EXPECT_EQ(list.Rows().TopRow(), 3);
}

} // namespace
