// The hyperlink label: what a hover changes and puts back, and clicks.
#include "common/qtprint.h"
#include "controls/HyperLabel.h"
#include "tests/controls/controlfixture.h"

#include <QEnterEvent>
#include <gtest/gtest.h>

using namespace controls;
using ctltest::Host;

namespace {

void hover(QWidget* w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

TEST(HyperLabelGui, HoverUnderlinesAndColoursWithoutResizing) {
    Host host;
    auto* link = new THyperLabel(&host.window);
    link->setCaption("Tom & Jerry");
    link->resize(120, 20);
    FontObject* f = link->fontObject();
    f->setStyle(FontObject::fsBold);
    const TColor before = f->color();
    const QColor ink = link->palette().color(QPalette::WindowText);
    EXPECT_EQ(link->text(), "Tom & Jerry");
    EXPECT_EQ(link->textFormat(), Qt::PlainText);
    ASSERT_TRUE(host.show());

    hover(link);
    EXPECT_TRUE(link->font().bold());
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->size(), QSize(120, 20));

    leave(link);
    EXPECT_TRUE(link->font().bold());
    EXPECT_FALSE(link->font().underline());
    EXPECT_EQ(f->color(), before);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), ink);
    EXPECT_NE(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->size(), QSize(120, 20));

    link->setHyperColor(clRed);
    hover(link);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    leave(link);
}

TEST(HyperLabelGui, DefaultsAndClicks) {
    Host host;
    auto* link = new THyperLabel(&host.window);
    EXPECT_EQ(link->size(), QSize(65, 17));
    EXPECT_EQ(link->hyperColor(), clBlue);
    EXPECT_EQ(link->hyperStyle(), FontObject::TFontStyles(FontObject::fsUnderline));
    EXPECT_EQ(link->hyper, "");
    EXPECT_EQ(link->focusPolicy(), Qt::NoFocus);
    int clicks = 0;
    link->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, link);
        ++clicks;
    };
    ASSERT_TRUE(host.show());
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(link, Qt::RightButton);
    // pressed inside, released outside: no click
    QTest::mousePress(link, Qt::LeftButton);
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(clicks, 1);
}

} // namespace
