#include "DialogFit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr int kMargin = 11;          // from the right-most widget to the edge of its box or dialog
constexpr int kButtonPadding = 12;   // beside a push button's text, both sides together

// The width the widget's text needs (its current width when it has no text of its own).
int NeededWidth(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap() || !label->pixmap().isNull() || label->text().isEmpty())
            return w->width();
        const QFontMetrics fm(label->font());
        const QMargins m = label->contentsMargins();
        const int frame = label->frameWidth() * 2;
        return fm.boundingRect(QRect(0, 0, 100000, 1000), int(label->alignment()), label->text()).width() + m.left() +
               m.right() + frame + 2 * label->margin() + 1;
    }
    if (const auto* push = qobject_cast<const QPushButton*>(w)) {
        // The text and a little room on each side (a style's minimum button width is not a need).
        if (push->text().isEmpty())
            return w->width();
        return std::max(w->width(), QFontMetrics(push->font()).horizontalAdvance(push->text()) + kButtonPadding);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text().isEmpty() ? w->width() : std::max(w->width(), button->sizeHint().width());
    if (const auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title().isEmpty() ? w->width() : std::max(w->width(), box->minimumSizeHint().width());
    return w->width();
}

bool SameRow(const QRect& a, const QRect& b)
{
    return a.top() < b.bottom() && b.top() < a.bottom();
}

// Widens `w` by `delta`; siblings that start at or past its old right edge on its row move along.
void Widen(QWidget* w, int delta, const std::vector<QWidget*>& siblings)
{
    const QRect old = w->geometry();
    for (QWidget* s : siblings) {
        if (s == w || qobject_cast<QGroupBox*>(s))
            continue;
        const QRect g = s->geometry();
        if (g.left() >= old.right() - 1 && SameRow(g, old))
            s->move(g.x() + delta, g.y());
    }
    w->resize(old.width() + delta, old.height());
}

} // namespace

void FitTextsToContent(QWidget* dialog)
{
    // Dialogs with layouts fit themselves.
    if (!dialog || dialog->layout())
        return;
    std::vector<QWidget*> children;
    for (QWidget* w : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            children.push_back(w);
    // Left to right, so a widget moved along is measured at its new place.
    std::sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    for (QWidget* w : children) {
        const int need = NeededWidth(w);
        if (need > w->width())
            Widen(w, need - w->width(), children);
        // A text taller than its label grows about its middle.
        const auto* label = qobject_cast<const QLabel*>(w);
        const int height = label && !label->text().isEmpty() ? QFontMetrics(label->font()).height() : 0;
        if (height > w->height())
            w->setGeometry(w->x(), w->y() - (height - w->height() + 1) / 2, w->width(), height);
    }
    // Group boxes hold what lies inside them (they are siblings drawn behind the controls).
    for (QWidget* box : children) {
        if (!qobject_cast<QGroupBox*>(box))
            continue;
        int right = box->geometry().right();
        for (QWidget* w : children)
            if (w != box && box->geometry().contains(w->geometry().center()))
                right = std::max(right, w->geometry().right() + kMargin);
        if (right > box->geometry().right())
            box->resize(right - box->x() + 1, box->height());
    }
    int right = 0, bottom = 0;
    for (QWidget* w : children) {
        right = std::max(right, w->geometry().right());
        bottom = std::max(bottom, w->geometry().bottom());
    }
    const QSize size(std::max(dialog->width(), right + kMargin + 1), std::max(dialog->height(), bottom + kMargin + 1));
    if (size == dialog->size())
        return;
    dialog->setMaximumSize(std::max(size.width(), dialog->maximumWidth()), std::max(size.height(), dialog->maximumHeight()));
    dialog->setMinimumSize(size);
    dialog->resize(size);
}
