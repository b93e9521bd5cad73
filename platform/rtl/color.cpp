/*
 * Turns a TColor into a QColor. The two special values give an invalid QColor, a negative value
 * names a system colour that is looked up in the application's current palette, and any other
 * value is read as plain red, green and blue bytes. The palette is asked on each call, so the
 * result follows a change of theme, but a QColor kept by the caller does not.
 */
#include "platform/rtl/color.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// The palette role that stands for a system colour, by its index.
QPalette::ColorRole systemRole(int index, QPalette::ColorGroup* group) {
    *group = QPalette::Active;
    // The group is already Active here, so only the inactive and disabled colours set another, and
    // the caller's variable is filled on every path. An index above 0x18 falls back to the window
    // text colour.
    switch (index) {
    case 0x00: return QPalette::Button;          // clScrollBar
    case 0x01: return QPalette::Dark;            // clBackground (the desktop)
    case 0x02: return QPalette::Highlight;       // clActiveCaption
    case 0x03: *group = QPalette::Inactive; return QPalette::Highlight; // clInactiveCaption
    case 0x04: return QPalette::Window;          // clMenu
    case 0x05: return QPalette::Base;            // clWindow
    case 0x06: return QPalette::Shadow;          // clWindowFrame
    case 0x07: return QPalette::WindowText;      // clMenuText
    case 0x08: return QPalette::WindowText;      // clWindowText
    case 0x09: return QPalette::HighlightedText; // clCaptionText
    case 0x0A: case 0x0B: return QPalette::Button; // borders
    case 0x0C: return QPalette::Mid;             // clAppWorkSpace
    case 0x0D: return QPalette::Highlight;       // clHighlight
    case 0x0E: return QPalette::HighlightedText; // clHighlightText
    case 0x0F: return QPalette::Button;          // clBtnFace
    case 0x10: return QPalette::Dark;            // clBtnShadow
    case 0x11: *group = QPalette::Disabled; return QPalette::Text; // clGrayText
    case 0x12: return QPalette::ButtonText;      // clBtnText
    case 0x13: *group = QPalette::Inactive; return QPalette::HighlightedText;
    case 0x14: return QPalette::Light;           // clBtnHighlight
    case 0x15: return QPalette::Shadow;          // cl3DDkShadow
    case 0x16: return QPalette::Midlight;        // cl3DLight
    case 0x17: return QPalette::ToolTipText;     // clInfoText
    case 0x18: return QPalette::ToolTipBase;     // clInfoBk
    default: return QPalette::WindowText;
    }
}

} // namespace

QColor ColorToQColor(TColor color) {
    // Tested first, as either value would otherwise be taken for a colour by the code below.
    if (color == clNone || color == clDefault)
        return {};
    // The sign bit marks a system colour and the low byte is its index: 0x80000005 gives index 5,
    // the Base role.
    if (color < 0) {
        QPalette::ColorGroup group;
        const QPalette::ColorRole role = systemRole(color & 0xFF, &group);
        return QGuiApplication::palette().color(group, role);
    }
    // Red is the lowest byte, the reverse of the usual RRGGBB order: 0xFF8000 gives red 0, green
    // 128 and blue 255.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
