// Where a radio group puts its buttons.
#include "controls/radiogroup.h"

#include <QFontMetrics>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace controls;

namespace {

// Pins down how radioGroupArrangement turns a button count, a column count, a group size and a
// font height into one rectangle per button. A sweep checks general properties, one case checks
// exact numbers, and another test covers empty and very small groups. The last test works on a
// CustomRadioGroup, whose real buttons must sit where the function puts them for the group's own
// size and font.
TEST(RadioGroupArrangement, ButtonsInsideBelowTheTitleColumnMajorWithoutOverlap) {
    const int fontHeight = 15;
    const QSize size(185, 105);
    for (int columns = 1; columns <= 4; ++columns) {
        for (int count = 1; count <= 20; ++count) {
            const QList<QRect> r = radioGroupArrangement(count, columns, size, fontHeight);
            ASSERT_EQ(r.size(), count);
            // Rounds up, so trailing columns can stay empty: 5 buttons in 4 columns give (5 + 3) /
            // 4 = 2 per column and fill only three columns.
            const int perColumn = (count + columns - 1) / columns;
            for (int i = 0; i < count; ++i) {
                SCOPED_TRACE(testing::Message() << count << " in " << columns << ", button " << i);
                EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(r[i])) << r[i].x() << "," << r[i].y();
                EXPECT_GT(r[i].top(), fontHeight);
                for (int k = 0; k < i; ++k)
                    EXPECT_FALSE(r[i].intersects(r[k]));
                // column by column, top to bottom
                EXPECT_EQ(r[i].left(), (i / perColumn) * r[0].width() + 8);
                if (i % perColumn)
                    EXPECT_GT(r[i].top(), r[i - 1].top());
            }
        }
    }
}

TEST(RadioGroupArrangement, TheFormulaOnOneCase) {
    // 5 in 2 columns of 185 x 105 with a 15-pixel font: 3 per column,
    // 87 wide, I = 85, 28 high, top margin 16 + (85 mod 3) div 2 = 16.
    const QList<QRect> r = radioGroupArrangement(5, 2, QSize(185, 105), 15);
    // Button 3 opens the second column, so its top returns to 16 and its left is 8 + 87 = 95.
    const QList<QRect> want = {QRect(8, 16, 87, 28),  QRect(8, 44, 87, 28), QRect(8, 72, 87, 28),
                               QRect(95, 16, 87, 28), QRect(95, 44, 87, 28)};
    EXPECT_EQ(r, want);
}

TEST(RadioGroupArrangement, EmptyAndDegenerateGroups) {
    EXPECT_TRUE(radioGroupArrangement(0, 1, QSize(185, 105), 15).isEmpty());
    for (const QRect& r : radioGroupArrangement(3, 1, QSize(0, 0), 15))
        EXPECT_EQ(r.size(), QSize(0, 0));
    // Negative sizes must end as empty rectangles, not negative ones.
    for (const QRect& r : radioGroupArrangement(3, 2, QSize(-20, -5), 15))
        EXPECT_EQ(r.size(), QSize(0, 0));
    const QList<QRect> wide = radioGroupArrangement(20, 16, QSize(185, 105), 15);
    EXPECT_EQ(wide.size(), 20);
    // 20 in 16 columns is 2 per column, which puts button 19 in column 9, counted from 0: 9 * 10 +
    // 8 = 98.
    EXPECT_EQ(wide[19].left(), 9 * (175 / 16) + 8);
}

TEST(RadioGroupGui, ButtonsFollowItemsColumnsAndSizeAtOnce) {
    CustomRadioGroup g;   // never shown: sizes apply without resize events
    QStringList items;
    for (int i = 0; i < 20; ++i)
        items << QString("Item %1").arg(i);
    g.setItems(items);
    g.setColumns(40);
    EXPECT_EQ(g.columns(), 16);
    g.setColumns(0);
    EXPECT_EQ(g.columns(), 1);
    g.setColumns(4);
    g.setWidth(300);
    g.setHeight(200);
    const QList<QRect> want =
        radioGroupArrangement(20, 4, QSize(300, 200), QFontMetrics(g.font()).height());
    for (int i = 0; i < g.buttonCount(); ++i)
        EXPECT_EQ(g.button(i)->geometry(), want[i]) << i;
    g.setItemIndex(3);
    EXPECT_TRUE(g.button(3)->isChecked());
    // Qt refuses to uncheck the checked button of an exclusive set directly, so clearing the
    // selection is a case of its own.
    g.setItemIndex(-1);
    for (int i = 0; i < g.buttonCount(); ++i)
        EXPECT_FALSE(g.button(i)->isChecked());
    g.setItems({});
    EXPECT_EQ(g.buttonCount(), 0);
    EXPECT_EQ(g.itemIndex(), -1);
    // A group without any area must still create its buttons.
    g.setWidth(0);
    g.setHeight(0);
    g.setItems({"a", "b"});
    EXPECT_EQ(g.buttonCount(), 2);
}

} // namespace
