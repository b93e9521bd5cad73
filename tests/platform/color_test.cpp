// Colour values: plain colours by their bytes, system colours from the
// palette role that stands for them.
#include "platform/rtl/color.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

TEST(ColorGui, PlainAndSystemColours) {
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(clBlue), QColor(0, 0, 255));
    EXPECT_EQ(ColorToQColor(0x563412), QColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(ColorToQColor(clNone).isValid());

    const QPalette p = QApplication::palette();
    struct Case {
        TColor color;
        QColor want;
        const char* name;
    } cases[] = {
        {clWindow, p.color(QPalette::Active, QPalette::Base), "clWindow"},
        {clBtnFace, p.color(QPalette::Active, QPalette::Button), "clBtnFace"},
        {clWindowText, p.color(QPalette::Active, QPalette::WindowText), "clWindowText"},
        {clHighlight, p.color(QPalette::Active, QPalette::Highlight), "clHighlight"},
        {clHighlightText, p.color(QPalette::Active, QPalette::HighlightedText), "clHighlightText"},
        {clGrayText, p.color(QPalette::Disabled, QPalette::Text), "clGrayText"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorToQColor(c.color), c.want) << c.name;
    // The roles differ, so a system colour is no longer always window text.
    ASSERT_NE(p.color(QPalette::Base), p.color(QPalette::WindowText));
    EXPECT_NE(ColorToQColor(clWindow), ColorToQColor(clWindowText));
}
