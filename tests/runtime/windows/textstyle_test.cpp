/*
 * Checks how colour text and font settings from a card end up on a control. HtmlColorToColor turns
 * text into a TColor, which keeps red in the lowest byte, and ColorToQColor turns that back into a
 * colour to paint with. CardFont builds the font, and SetControlFont puts it with its colour on a
 * control, where both font and palette are read back.
 */
#include "controls/mydbctrls.h"
#include "platform/rtl/sysutils.h"
#include "runtime/windows/textstyle.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

TEST(HtmlColor, PairsAreRedGreenBlue) {
    struct Case {
        const char* text;
        TColor want;
    };
    // Red lands in the low byte and blue in the high one: "#123456" becomes 0x12 + 0x34 * 256 +
    // 0x56 * 65536, that is 0x563412.
    const Case cases[] = {
        {"#FF0000", 255},
        {" 00ff00 ", 65280},
        {"#0000FF", 16711680},
        {"FF#0000", 255},         // the first "#" goes wherever it stands
        {"#123456", 0x563412},
        {"\t#80FF0A\r\n", 0x0AFF80},
        {"#FFFFFF99", 0xFFFFFF},  // characters after the sixth are ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlColorToColor(c.text), c.want) << c.text;
}

TEST(HtmlColor, TextsThatAreNotThreeHexPairsRaise) {
    // Only one "#" is dropped, so "##FF0000" still holds another, and a space after the "#" is not
    // trimmed. A sign within a pair, as in "-1", is no hex digit either.
    for (const char* text : {"red", "#FFF", "#FFFF0", "", "#", "##FF0000", "#GG0000", "# FF0000", "#FF-100"})
        EXPECT_THROW(HtmlColorToColor(text), rtl::EConvertError) << text;
}

TEST(CardFonts, DefaultNameAndSizeAreTheApplications) {
    const QFont app = QApplication::font();
    struct Case {
        const char* name;
        int size;
        QString wantFamily;
        int wantSize;
    };
    // The name "Default" in either case, or an empty one, selects the application's family; a size
    // of zero or less selects its size, independently of the name.
    const Case cases[] = {
        {"Default", 10, app.family(), 10},
        {"default", 0, app.family(), app.pointSize()},
        {"", -3, app.family(), app.pointSize()},
        {"DejaVu Serif", 14, "DejaVu Serif", 14},
    };
    for (const auto& c : cases) {
        const TFont f = CardFont(c.name, c.size);
        EXPECT_EQ(f.family(), c.wantFamily) << c.name;
        EXPECT_EQ(f.pointSize(), c.wantSize) << c.name;
        EXPECT_EQ(f.Color, clWindowText) << c.name;
    }
}

TEST(CardFontsGui, AControlTakesACardFontWithItsColour) {
    controls::TDBEdit edit;
    TFont f = CardFont("DejaVu Serif", 15);
    f.setBold(true);
    f.setUnderline(true);
    f.Color = HtmlColorToColor("#102030");
    SetControlFont(*edit.fontObject(), f);
    EXPECT_EQ(edit.font().family(), "DejaVu Serif");
    EXPECT_EQ(edit.font().pointSize(), 15);
    EXPECT_TRUE(edit.font().bold());
    EXPECT_TRUE(edit.font().underline());
    EXPECT_FALSE(edit.font().italic());
    EXPECT_EQ(edit.fontObject()->color(), f.Color);
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0x10, 0x20, 0x30));
    // The default colour paints as the palette's window text.
    SetControlFont(*edit.fontObject(), CardFont("Default", 10));
    // The second font must also undo the first one's bold, not merely add to it.
    EXPECT_EQ(edit.palette().color(QPalette::Text), QApplication::palette().color(QPalette::WindowText));
    EXPECT_FALSE(edit.font().bold());
}

TEST(CardFonts, ColoursPaintAsTheyRead) {
    EXPECT_EQ(ColorToQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(0x563412), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(ColorToQColor(clWindowText), QApplication::palette().color(QPalette::WindowText));
}

} // namespace
