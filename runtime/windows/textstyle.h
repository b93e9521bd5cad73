#pragma once
// Colours and fonts of card windows: the colour value of the platform, a font
// that carries its colour, the font a card makes from the document's font
// name and size, and HTML colour texts.
#include "platform/rtl/color.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QtGlobal>

namespace controls {
class FontObject;
}

// A font with its colour, as a card's control and label fonts are.
class TFont : public QFont {
public:
    TFont() = default;
    TFont(const QFont& font) : QFont(font) {}
    TColor Color = clWindowText;
};

// A control's font := a card font: family, size, styles and colour at once.
void SetControlFont(controls::FontObject& Font, const TFont& Source);

// The font of a card window from a font name and a size in points: the name
// "Default" (in any case) or an empty one is the application's font family,
// a size of 0 or less the application's size.
TFont CardFont(const QString& name, int pointSize);
// Sets a font's family by the same rule.
void SetFontName(QFont& font, const QString& name);
// Sets a font's size by the same rule.
void SetFontSize(QFont& font, int pointSize);

// "#RRGGBB" to a colour: blanks and control characters around the text and
// the first "#" (wherever it stands) are removed, then the first six
// characters are read as three pairs of hexadecimal digits; characters after
// them are ignored. Raises rtl::EConvertError when a pair is not two
// hexadecimal digits ("red", "#FFF").
TColor HtmlColorToColor(const QString& text);
