// Text styles (b, big, em, i, s, small, strong, u, n) and font: the label
// font of native windows, the current cell's font in spreadsheets, echoed
// markup otherwise.
#include "runtime/document/mywap.h"

#include "platform/rtl/sysutils.h"
#include "platform/sheet/workbook.h"

namespace {

enum class Style { None, Bold, Italic, Underline, StrikeOut, Bigger, Smaller };

Style styleOf(std::string_view tag) {
    if (tag == "b" || tag == "strong" || tag == "em")
        return Style::Bold;
    if (tag == "i")
        return Style::Italic;
    if (tag == "u")
        return Style::Underline;
    if (tag == "s")
        return Style::StrikeOut;
    if (tag == "big")
        return Style::Bigger;
    if (tag == "small")
        return Style::Smaller;
    return Style::None;  // n
}

void addSize(QFont& font, int delta) {
    // The font keeps a size of at least 1 point.
    font.setPointSize(std::max(1, font.pointSize() + delta));
}

// On: the style is added; off: it is removed, whether or not it was there
// before the tag.
void apply(QFont& font, Style style, bool on) {
    switch (style) {
    case Style::Bold: font.setBold(on); break;
    case Style::Italic: font.setItalic(on); break;
    case Style::Underline: font.setUnderline(on); break;
    case Style::StrikeOut: font.setStrikeOut(on); break;
    case Style::Bigger: addSize(font, on ? 1 : -1); break;
    case Style::Smaller: addSize(font, on ? -1 : 1); break;
    case Style::None: break;
    }
}

} // namespace

void TCard::_text(xml::Node Node) {
    const Style style = styleOf(Node.nameUtf8());
    auto children = [this, Node] {
        for (xml::Node c : Node.children()) {
            if (IsExit)
                break;
            ParseStatement(c);
        }
    };
    if (IsNative()) {
        apply(FLabelFont, style, true);
        children();
        apply(FLabelFont, style, false);
        return;
    }
    if (!IsSheet()) {
        ParseHTML(Node);
        return;
    }
    const bool sized = style == Style::Bigger || style == Style::Smaller;
    if (FWap->Excelid) {
        sheet::Worksheet& ws = FWap->Excelid->activeSheet();
        const sheet::Area cell = sheet::Area::cell(Row + 1, Col + 1);
        if (Node.nameUtf8() == "b")
            ws.setBold(cell, true);
        if (sized) {
            apply(FLabelFont, style, true);
            ws.setFontSize(cell, FLabelFont.pointSize());
        }
    } else if (sized) {
        apply(FLabelFont, style, true);
    }
    children();
    if (sized)
        apply(FLabelFont, style, false);
}

void TCard::_font(xml::Node Node) {
    if (IsNative()) {
        ReadAttributes(Node, 0, [this](std::string_view a, const QString& v) {
            if (a == "name")
                SetFontName(FLabelFont, v);
            else if (a == "size")
                SetFontSize(FLabelFont, rtl::StrToInt(v));
            else if (a == "color")
                FLabelFont.Color = HtmlColorToColor(v);
        });
    } else if (IsSheet()) {
        TakeLine(Node);
    } else {
        ParseHTML(Node);
        return;
    }
    for (xml::Node c : Node.children()) {
        if (IsExit)
            break;
        ParseStatement(c);
    }
    if (IsNative())
        FLabelFont = FFont;  // the card's control font, not the one before the tag
}
