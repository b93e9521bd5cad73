// A control's Font: each property written goes to the widget at once.
#include "common/qtprint.h"
#include "controls/fontobject.h"
#include "controls/mydbctrls.h"
#include "platform/component/component.h"

#include <gtest/gtest.h>

using namespace controls;

namespace {

TEST(FontObjectGui, WritingAPropertyChangesTheWidget) {
    TDBEdit edit;
    FontObject* f = edit.fontObject();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->color(), clWindowText);
    f->setSize(17);
    EXPECT_EQ(edit.font().pointSize(), 17);
    // The style is a set of flags written as a whole, so whatever is not named, such as bold, is
    // off.
    f->setStyle(FontObject::fsItalic | FontObject::fsStrikeOut);
    EXPECT_TRUE(edit.font().italic());
    EXPECT_TRUE(edit.font().strikeOut());
    EXPECT_FALSE(edit.font().bold());
    f->setColor(clRed);
    // The colour has to reach both palette roles, Text and WindowText.
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(edit.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    f->setName("DejaVu Serif");
    EXPECT_EQ(edit.font().family(), "DejaVu Serif");
    // Changing the family must keep the size of 17 set earlier.
    EXPECT_EQ(edit.font().pointSize(), 17);
    // The edit takes the height its new font needs.
    EXPECT_EQ(edit.height(), edit.sizeHint().height());

    // By name, as the property statements walk into it.
    QVariant font;
    // Property names are matched without regard to case: "font", "STYLE" and "Color" are all
    // accepted. The style and the colour travel as plain ints.
    ASSERT_TRUE(component::readProperty(&edit, u"font", &font));
    auto* obj = font.value<QObject*>();
    ASSERT_EQ(obj, f);
    EXPECT_TRUE(component::writeProperty(obj, u"size", 9));
    EXPECT_TRUE(component::writeProperty(obj, u"STYLE", int(FontObject::fsBold)));
    EXPECT_TRUE(component::writeProperty(obj, u"Color", int(clBlue)));
    EXPECT_EQ(edit.font().pointSize(), 9);
    EXPECT_TRUE(edit.font().bold());
    // Writing fsBold replaced the earlier italic and strike-out set and did not add to it.
    EXPECT_FALSE(edit.font().italic());
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0, 0, 255));
    QVariant v;
    ASSERT_TRUE(component::readProperty(obj, u"name", &v));
    EXPECT_EQ(v.toString(), "DejaVu Serif");
}

TEST(FontObjectGui, AFontOfItsOwnTellsEachWriteAndFollowsSilently) {
    // Declared before the font object, so it is destroyed after it.
    QObject owner;
    QFont start("DejaVu Sans", 10);
    FontObject f(&owner, start, clBlue);
    int changes = 0;
    f.onChange = [&] { ++changes; };
    EXPECT_EQ(f.size(), 10);
    EXPECT_EQ(f.color(), clBlue);
    f.setSize(14);
    f.setStyle(FontObject::fsBold);
    f.setColor(clRed);
    // One call for each of the three setters, none for the constructor's starting values.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(f.font().pointSize(), 14);
    EXPECT_TRUE(f.font().bold());
    EXPECT_EQ(f.color(), clRed);
    f.follow(QFont("DejaVu Serif", 8), clGreen);   // a default followed: no change told
    // follow() replaces font and colour together, yet the count stays at three.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(f.name(), "DejaVu Serif");
    EXPECT_EQ(f.size(), 8);
    EXPECT_EQ(f.color(), clGreen);
    // A write by name notifies just like a direct setter call, which makes the fourth change.
    ASSERT_TRUE(component::writeProperty(&f, u"size", 11));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(f.font().pointSize(), 11);
}

} // namespace
