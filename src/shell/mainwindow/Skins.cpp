/*
 * Ties skin names to strip images in the Qt resources and paints the buttons and the vertical
 * scroll bar from them. Both widgets note hover in their enter and leave events and ask for a
 * repaint; the paint event then picks the cell for the current state. A button looks its skin up
 * by name at each paint, while the scroll bar loads its image once, when it is built. The
 * resources therefore have to be registered before either is used, which ApplySkin does first.
 */
#include "Skins.h"

#include "SkinPalette.h"

#include <QEnterEvent>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QStyleOptionSlider>
#include <qdrawutil.h>

SkinImage FindSkin(const QString& name)
{
    static const QHash<QString, SkinImage> table = {
        {QStringLiteral("_skin.sysbtn.close"), {QStringLiteral(":/skin/sysbtn_close.png"), 3}},
        {QStringLiteral("_skin.sysbtn.min"), {QStringLiteral(":/skin/sysbtn_min.png"), 3}},
        {QStringLiteral("_skin.btn.normal"), {QStringLiteral(":/skin/btn_normal.png"), 4}},
        {QStringLiteral("_skin.btn.mini"), {QStringLiteral(":/skin/btn_mini.png"), 4}},
        {QStringLiteral("_skin.btn.menu"), {QStringLiteral(":/skin/btn_menu.png"), 3}},
        {QStringLiteral("_skin.btn.prev"), {QStringLiteral(":/skin/btn_prev.png"), 4}},
        {QStringLiteral("_skin.btn.play"), {QStringLiteral(":/skin/btn_play.png"), 4}},
        {QStringLiteral("_skin.btn.pause"), {QStringLiteral(":/skin/btn_pause.png"), 4}},
        {QStringLiteral("_skin.btn.next"), {QStringLiteral(":/skin/btn_next.png"), 4}},
        {QStringLiteral("_skin.btn.stop"), {QStringLiteral(":/skin/btn_stop.png"), 4}},
        {QStringLiteral("_skin.btn.fullscr"), {QStringLiteral(":/skin/btn_fullscr.png"), 4}},
        {QStringLiteral("_skin.btn.capture"), {QStringLiteral(":/skin/btn_capture.png"), 4}},
        {QStringLiteral("_skin.btn.option"), {QStringLiteral(":/skin/btn_option.png"), 4}},
        {QStringLiteral("_skin.vscrollbar"), {QStringLiteral(":/skin/vscrollbar.png"), 3}},
    };
    // An unknown name gives an empty path and 0 states. The pixmap made from it is null, so a
    // button with such a skin paints just its plate and text.
    return table.value(name, SkinImage{QString(), 0});
}

// A 256x24 strip with 4 states has cells 64 wide, so state 2 starts at x = 128. A state the strip
// does not have falls back to cell 0, the normal look.
QRect StripCell(int imageWidth, int imageHeight, int states, int state)
{
    if (states <= 0 || imageWidth <= 0 || imageHeight <= 0)
        return QRect();
    if (state < 0 || state >= states)
        state = 0;
    const int w = imageWidth / states;
    return QRect(state * w, 0, w, imageHeight);
}

QString SkinStyleSheet()
{
    QFile f(QStringLiteral(":/skin/vidorra.qss"));
    // Without the style sheet the application gets an empty one and keeps its palette and the
    // painted widgets.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// ---- image buttons ----------------------------------------------------------------------------

CImageButton::CImageButton(QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void CImageButton::SetSkin(const QString& name)
{
    m_skin = name;
    update();
}

void CImageButton::SetTextColor(const QString& color)
{
    m_textColor = color;
    update();
}

// An invalid colour, such as a default QColor, turns the plate off.
void CImageButton::SetTextPlate(const QColor& plate)
{
    m_plate = plate;
    update();
}

void CImageButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void CImageButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void CImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const SkinImage skin = FindSkin(m_skin);
    // Disabled wins over pressed, and pressed over hover. Strips with 3 states, such as the menu
    // button's, have no cell 3, so StripCell shows them in the normal look when disabled.
    const int state = !isEnabled() ? 3 : isDown() ? 2 : m_hover ? 1 : 0;
    QPixmap image(skin.resource);
    if (!image.isNull()) {
        const QRect cell = StripCell(image.width(), image.height(), skin.states, state);
        // Keep the corners of wide text buttons: three pixels at each end are not stretched.
        const int m = std::min(3, cell.width() / 4);
        qDrawBorderPixmap(&painter, rect(), QMargins(m, m, m, m), image, cell, QMargins(m, m, m, m));
    }
    // The plate is painted after the image and before the text, so it dims the picture but not the
    // letters.
    if (!text().isEmpty() && m_plate.isValid()) {
        // Around the text with a little room, inside the button's rounded corners.
        const QRect around = fontMetrics().boundingRect(rect(), Qt::AlignCenter, text()).adjusted(-5, -2, 5, 2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_plate);
        painter.drawRoundedRect(around.intersected(rect().adjusted(2, 2, -2, -2)), 3, 3);
        painter.restore();
    }
    if (!text().isEmpty()) {
        painter.setPen(QColor(isEnabled() ? m_textColor : QStringLiteral("#a5b6cb")));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
}

// ---- scroll bars ------------------------------------------------------------------------------

CSkinScrollBar::CSkinScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    const SkinImage skin = FindSkin(QStringLiteral("_skin.vscrollbar"));
    // The disabled flag is left at its default of false, so a disabled bar is drawn with the
    // normal cells. The 4 is the margin kept unstretched at the top and bottom of a part.
    m_skin = std::make_unique<SSkinVScrollbar>(QPixmap(skin.resource), skin.states, 4);
    setMouseTracking(true);
}

QSize CSkinScrollBar::sizeHint() const
{
    const int w = m_skin->IdealSize();
    // A missing image gives an ideal size of 0, which would make the bar vanish, so 12 pixels are
    // used instead.
    return QSize(w > 0 ? w : 12, QScrollBar::sizeHint().height());
}

void CSkinScrollBar::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QScrollBar::enterEvent(event);
}

void CSkinScrollBar::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QScrollBar::leaveEvent(event);
}

void CSkinScrollBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // The style works out where the thumb lies from the range, page step and value, so the painted
    // thumb matches the one the mouse drags.
    const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, this);
    const QRect thumb = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    const int railState = isEnabled() ? 0 : kSbStateDisabled;
    // The rail covers the whole bar; the arrow parts are not drawn by this skin.
    m_skin->Draw(painter, rect(), kSbPageUp, railState, true);
    // With nothing to scroll (maximum equal to minimum) the rail is painted alone.
    if (maximum() > minimum() && thumb.isValid() && groove.isValid()) {
        const int state = !isEnabled() ? kSbStateDisabled : isSliderDown() ? 2 : m_hover ? 1 : 0;
        // Only the top and height come from the style; the thumb is painted across the bar's full
        // width.
        m_skin->Draw(painter, QRect(0, thumb.top(), width(), thumb.height()), kSbThumb, state, true);
    }
}

// Q_INIT_RESOURCE declares a function of its own and must be used outside any namespace, hence
// this plain function at file level.
static void InitSkinQrc()
{
    Q_INIT_RESOURCE(skin);
}

void InitSkinResources()
{
    InitSkinQrc();
}

void ApplySkin(QApplication& app)
{
    // The style sheet is itself a resource, so registration has to come before it is read.
    InitSkinResources();
    ApplySkinPalette(app);
    app.setStyleSheet(SkinStyleSheet());
}
