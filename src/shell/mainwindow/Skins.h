// The window's look: the named skins (strip images in the program's resources), the style
// sheet, image buttons drawn from a skin's strip, and scroll bars drawn with a scroll-bar skin.
#pragma once

#include "ScrollbarSkin.h"

#include <QColor>
#include <QPushButton>
#include <QRect>
#include <QScrollBar>
#include <QString>

#include <memory>

struct SkinImage {
    QString resource;   // ":/skin/....png"
    int states = 1;     // cells side by side: normal, hover, pressed, disabled
};
// The image behind a skin name ("_skin.btn.play"); states 0 when the name is unknown.
SkinImage FindSkin(const QString& name);

// The cell of `state` (0 normal, 1 hover, 2 pressed, 3 disabled) in a strip of `states`
// cells side by side; a state the strip lacks falls back to normal.
QRect StripCell(int imageWidth, int imageHeight, int states, int state);

// The style sheet (colours, tabs, sliders, window background).
QString SkinStyleSheet();

// An image button: draws the cell of its skin's strip for its state, then its text.
// The skin comes from the "skin" property (set by the layout) or SetSkin.
class CImageButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString skin READ Skin WRITE SetSkin)
public:
    explicit CImageButton(QWidget* parent = nullptr);
    QString Skin() const { return m_skin; }
    void SetSkin(const QString& name);
    // The text colour ("colorText"), e.g. "#00ff00".
    void SetTextColor(const QString& color);
    QString TextColor() const { return m_textColor; }
    // A dark plate drawn under the text (a read-out, as on the speed button): texts in colours
    // that would not stand out from the skin's brown stay legible on it. Invalid: none.
    void SetTextPlate(const QColor& plate);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_skin;
    QString m_textColor = QStringLiteral("#ffffff");
    QColor m_plate;
    bool m_hover = false;
};

// A vertical scroll bar drawn with the "vscrollbar" skin: the rail from the lower half of the
// strip, the thumb from the upper half; no arrow buttons.
class CSkinScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CSkinScrollBar(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::unique_ptr<SSkinVScrollbar> m_skin;
    bool m_hover = false;
};

// Makes the skin images and the style sheet reachable (":/skin/..."); once, after the
// application object exists.
void InitSkinResources();

class QApplication;
// The whole look of the program: skin resources, the palette every window and dialog shares
// (SkinPalette.h) and the style sheet. Once, after the application object exists.
void ApplySkin(QApplication& app);
