#include "tcolor.h"

#include <QApplication>
#include <QPalette>
#include <iterator>

namespace {

// The palette colour that plays the part of each of the system's 25 colours
// (index nn of 0x800000nn): gray text is the text of a disabled control, and
// what belongs to an inactive window comes from the palette's inactive
// group. Where the palette has no such part, the nearest one stands in: the
// selection colours for a caption, the window colour for a border, the
// colour behind the windows of a multi-document area for the desktop.
struct SystemColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
constexpr QPalette::ColorGroup kActive = QPalette::Active;
const SystemColor kSystemColors[] = {
    {kActive, QPalette::Button},                     // 0x00 scroll bar
    {kActive, QPalette::Dark},                       // 0x01 desktop
    {kActive, QPalette::Highlight},                  // 0x02 active caption
    {QPalette::Inactive, QPalette::Highlight},       // 0x03 inactive caption
    {kActive, QPalette::Window},                     // 0x04 menu
    {kActive, QPalette::Base},                       // 0x05 window
    {kActive, QPalette::Shadow},                     // 0x06 window frame
    {kActive, QPalette::WindowText},                 // 0x07 menu text
    {kActive, QPalette::Text},                       // 0x08 window text
    {kActive, QPalette::HighlightedText},            // 0x09 caption text
    {kActive, QPalette::Window},                     // 0x0A active border
    {QPalette::Inactive, QPalette::Window},          // 0x0B inactive border
    {kActive, QPalette::Dark},                       // 0x0C application workspace
    {kActive, QPalette::Highlight},                  // 0x0D highlight
    {kActive, QPalette::HighlightedText},            // 0x0E highlight text
    {kActive, QPalette::Button},                     // 0x0F button face
    {kActive, QPalette::Dark},                       // 0x10 button shadow
    {QPalette::Disabled, QPalette::Text},            // 0x11 gray text
    {kActive, QPalette::ButtonText},                 // 0x12 button text
    {QPalette::Inactive, QPalette::HighlightedText}, // 0x13 inactive caption text
    {kActive, QPalette::Light},                      // 0x14 button highlight
    {kActive, QPalette::Shadow},                     // 0x15 3-D dark shadow
    {kActive, QPalette::Midlight},                   // 0x16 3-D light
    {kActive, QPalette::ToolTipText},                // 0x17 info text
    {kActive, QPalette::ToolTipBase},                // 0x18 info background
};

} // namespace

QColor ColorFromTColor(int value)
{
    const quint32 v = quint32(value);
    if ((v & 0xFF000000u) == 0x80000000u) {
        const QPalette pal = QApplication::palette();
        const quint32 index = v & 0xFFu;
        if (index >= std::size(kSystemColors))
            return pal.color(kActive, QPalette::Window);
        const SystemColor& c = kSystemColors[index];
        return pal.color(c.group, c.role);
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int TColorFromColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}
