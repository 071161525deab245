// Reading a window as a person would: the contrast of each text against its background,
// measured from the window's pixels as the X server shows them, and the texts that do not fit
// the place their widget gives them.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

// The WCAG contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);

struct TextContrast {
    QString widget;       // object name and class
    QString text;
    QColor textColour;    // the pixel of the text area that stands out most from the background
    QColor background;    // the most common colour of the text area
    double ratio = 0;
};

// The window's pixels as the X server holds them (the window must be shown and exposed).
QImage GrabWindowPixels(QWidget* window);

// Every visible label, check box, radio button, push button and group box title of `window`
// with a text, measured on `shot` (a grab of that window).
std::vector<TextContrast> MeasureTextContrast(QWidget* window, const QImage& shot);

// The contrast of whatever text lies in `area` of `shot` (pixels of the shot): its most common
// colour is the background, the pixel that stands out most from it the text. For what a widget
// paints itself (list cells); `label` names it in the result.
TextContrast MeasureArea(const QImage& shot, const QRect& area, const QString& label);

// The texts of `window` that are wider or taller than their widget lets them be: labels (one
// line), buttons, check boxes, radio buttons, group box titles, tab titles and list headers.
QStringList ClippedTexts(QWidget* window);
