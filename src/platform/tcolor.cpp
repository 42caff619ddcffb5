#include "tcolor.h"

#include <QApplication>
#include <QPalette>

QColor ColorFromTColor(int value)
{
    const quint32 v = quint32(value);
    if ((v & 0xFF000000u) == 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (v & 0xFFu) {
        case 0x00: return pal.color(QPalette::Dark);            // scroll bar
        case 0x01: return pal.color(QPalette::Window);          // desktop
        case 0x04: return pal.color(QPalette::Window);          // menu
        case 0x05: return pal.color(QPalette::Base);            // window
        case 0x06: return pal.color(QPalette::Shadow);          // window frame
        case 0x07: return pal.color(QPalette::WindowText);      // menu text
        case 0x08: return pal.color(QPalette::Text);            // window text
        case 0x0D: return pal.color(QPalette::Highlight);
        case 0x0E: return pal.color(QPalette::HighlightedText);
        case 0x0F: return pal.color(QPalette::Button);          // button face
        case 0x10: return pal.color(QPalette::Dark);            // button shadow
        case 0x11: return pal.color(QPalette::Disabled, QPalette::Text); // gray text
        case 0x12: return pal.color(QPalette::ButtonText);
        case 0x14: return pal.color(QPalette::Light);           // button highlight
        case 0x15: return pal.color(QPalette::Shadow);          // 3-D dark shadow
        case 0x16: return pal.color(QPalette::Midlight);        // 3-D light
        case 0x17: return pal.color(QPalette::ToolTipText);     // info text
        case 0x18: return pal.color(QPalette::ToolTipBase);     // info background
        default: return pal.color(QPalette::Window);
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
