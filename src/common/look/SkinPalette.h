// The one look of every window of both programs: the main window's dark brown with white text,
// carried over to dialogs, message boxes and the file and folder pickers through the Fusion
// style and this palette. Every text colour keeps a contrast of at least 4.5:1 against the
// backgrounds it is drawn on, disabled texts included.
//
// Header only, so that quillon (which links nothing of vidorra) looks the same.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyleFactory>

inline QPalette SkinPalette()
{
    const QColor window(0x2b, 0x1d, 0x13);     // the menus' and panels' brown
    const QColor base(0x1c, 0x17, 0x14);       // the lists' background
    const QColor button(0x4a, 0x33, 0x22);
    const QColor text(0xff, 0xff, 0xff);
    const QColor disabledText(0xa5, 0xb6, 0xcb); // the skin's disabled text, a shade lighter to stay legible on buttons
    const QColor highlight(0x65, 0x38, 0x12);  // the lists' selected row

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, text);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Link, QColor(0xe8, 0xb9, 0x8a));
    p.setColor(QPalette::LinkVisited, QColor(0xd0, 0xa0, 0x70));
    p.setColor(QPalette::Light, QColor(0x6b, 0x4a, 0x30));
    p.setColor(QPalette::Midlight, QColor(0x5a, 0x3e, 0x29));
    p.setColor(QPalette::Mid, QColor(0x3a, 0x28, 0x19));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x12, 0x0b));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::HighlightedText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x3a, 0x28, 0x19));
    return p;
}

// Fusion (drawn from the palette on every platform), the palette, and Qt's own file and folder
// pickers, which follow the palette where a platform's native picker would not.
inline void ApplySkinPalette(QApplication& app)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    app.setPalette(SkinPalette());
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
}
