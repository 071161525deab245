/*
 * Finds the text in a window's widgets and judges it in two independent ways. For contrast, a grab
 * of the window goes to MeasureTextContrast, which asks TextArea where each child widget draws its
 * text and lets MeasureArea reduce those pixels to two colours and a ratio. For fit, ClippedTexts
 * needs no picture: it compares font metrics and size hints with the widgets' geometry. Both walk
 * all descendants of the window and skip those hidden within it, so the layout must be settled
 * before either is called.
 */
#include "WindowLegibility.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <cmath>
#include <map>

namespace {

// Turns an 8-bit sRGB channel into linear light from 0 to 1. Values up to 10 take the straight
// branch (10 / 255 = 0.0392); from 11 on the power curve applies.
double Channel(int v)
{
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part.
double Luminance(const QColor& c)
{
    return 0.2126 * Channel(c.red()) + 0.7152 * Channel(c.green()) + 0.0722 * Channel(c.blue());
}

QString Describe(const QWidget* w)
{
    return w->objectName() + QLatin1Char('(') + QLatin1String(w->metaObject()->className()) + QLatin1Char(')');
}

// Where the widget draws its text, in its own coordinates.
QRect TextArea(QWidget* w, QString* text)
{
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w)) {
        *text = label->text();
        // The alignment flags used below contain no word wrap and would give the rectangle of
        // unwrapped text, so a wrapped label is measured over its whole contents.
        if (label->wordWrap())
            return label->contentsRect();
        return w->style()->itemTextRect(fm, label->contentsRect(), int(label->alignment()), true, *text);
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        *text = box->title();
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = box->title();
        opt.textAlignment = box->alignment();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        opt.lineWidth = 1;
        return w->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        *text = button->text();
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        // The contents rectangle leaves out the indicator, whose colours would otherwise compete
        // with the text's.
        if (qobject_cast<QCheckBox*>(w))
            return w->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, w);
        if (qobject_cast<QRadioButton*>(w))
            return w->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, w);
        const QRect inner = w->rect().adjusted(4, 4, -4, -4);
        return w->style()->itemTextRect(fm, inner, Qt::AlignCenter, true, button->text());
    }
    // Other widgets yield an invalid rectangle and leave the text empty; MeasureTextContrast skips
    // them on either sign.
    return QRect();
}

} // namespace

// The order of the colours does not matter. The 0.05 keeps black from dividing by zero: white on
// black is 1.05 / 0.05 = 21, equal colours give 1.
double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage GrabWindowPixels(QWidget* window)
{
    QScreen* screen = window->screen();
    return screen ? screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

TextContrast MeasureArea(const QImage& shot, const QRect& where, const QString& label)
{
    // Clipping keeps pixel() inside the image. If nothing remains, no colour is counted and the
    // result is black on black with ratio 1.
    const QRect area = where.intersected(shot.rect());
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y) & 0xFFFFFF];
    QRgb background = 0;
    int most = -1;
    // The map is ordered by colour and the comparison is strict, so on a tie the lowest RGB value
    // becomes the background.
    for (const auto& [rgb, n] : counts)
        if (n > most) {
            most = n;
            background = rgb;
        }
    TextContrast c;
    c.widget = label;
    c.text = label;
    c.background = QColor(background);
    c.textColour = c.background;
    c.ratio = 1;
    for (const auto& [rgb, n] : counts) {
        const double r = ContrastRatio(QColor(rgb), c.background);
        if (r > c.ratio) {
            c.ratio = r;
            c.textColour = QColor(rgb);
        }
    }
    return c;
}

std::vector<TextContrast> MeasureTextContrast(QWidget* window, const QImage& shot)
{
    std::vector<TextContrast> out;
    const qreal dpr = shot.devicePixelRatio();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        QString text;
        QRect area = TextArea(w, &text);
        text.remove(QLatin1Char('&'));
        if (text.trimmed().isEmpty() || !area.isValid())
            continue;
        // Widget coordinates are logical while the shot is in device pixels: at a ratio of 2, a
        // 50x16 area at (10, 20) becomes 100x32 at (20, 40).
        area = QRect(w->mapTo(window, area.topLeft()) * dpr, area.size() * dpr).intersected(shot.rect());
        if (area.isEmpty())
            continue;
        TextContrast c = MeasureArea(shot, area, text);
        c.widget = Describe(w);
        out.push_back(c);
    }
    return out;
}

QStringList ClippedTexts(QWidget* window)
{
    QStringList clipped;
    auto report = [&](const QWidget* w, const QString& text, int need, int have) {
        if (need > have)
            clipped << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(Describe(w), text).arg(need).arg(have);
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            const QRect room = label->contentsRect();
            // Wrapped text grows downwards, so the height it needs at the present width decides.
            if (label->wordWrap()) {
                report(w, label->text(), label->heightForWidth(label->width()), label->height());
            } else {
                // The huge rectangle keeps the measurement from being limited by the label's own
                // size.
                const QRect need = fm.boundingRect(QRect(0, 0, 100000, 100000), int(label->alignment()), label->text());
                report(w, label->text(), need.width(), room.width());
                report(w, label->text(), fm.height(), room.height());
            }
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            if (!box->title().isEmpty())
                report(w, box->title(), box->minimumSizeHint().width(), box->width());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            // The size hint includes the indicator and its spacing, which the bare text width
            // would miss.
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
                report(w, button->text(), button->sizeHint().width(), button->width());
            else
                report(w, button->text(), fm.horizontalAdvance(button->text()) + 4, button->width());
            report(w, button->text(), fm.height(), button->height());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            // Eight pixels of each tab are set aside as padding: a 60 px tab has room for 52 px of
            // text.
            for (int i = 0; i < tabs->count(); ++i)
                report(w, tabs->tabText(i), fm.horizontalAdvance(tabs->tabText(i)), tabs->tabRect(i).width() - 8);
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (!header->model() || header->orientation() != Qt::Horizontal)
                continue;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                report(w, text, fm.horizontalAdvance(text) + 6, header->sectionSize(i));
            }
        }
    }
    return clipped;
}
