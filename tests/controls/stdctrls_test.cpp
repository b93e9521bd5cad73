// The plain controls of unbound inputs: their published names, sizes and
// focus policies, that each is a kind of its own, and their events.
#include "controls/DBEditDateTimePicker.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "controls/stdctrls.h"
#include "platform/component/component.h"
#include "tests/controls/controlfixture.h"

#include <QRadioButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace controls;
using ctltest::Host;
using ctltest::Recorder;

namespace {

// Runs the unbound controls through their published properties, their state at creation and their
// events. The first two tests are tables whose make functions build a fresh control on each call,
// so no state leaks from one check to the next. The event tests create named controls through a
// Recorder, show them in a Host window, and then compare counters or the recorder's trace of enter
// and exit entries after real clicks, keys and focus moves.
TEST(PlainControlsGui, PublishedNamesRoundTripInAnyCase) {
    using ctltest::Prop;
    // Joined to each class's own list below, so every control in the table must publish all of
    // these names.
    const QList<Prop> common = {
        {"Left", 7},        {"Top", 9},         {"Width", 150},     {"Height", 40},
        {"Hint", "#next"},  {"ShowHint", true}, {"Enabled", false}, {"Visible", false},
        {"Color", int(clRed)},
    };
    struct Case {
        const char* cls;
        std::function<QWidget*()> make;
        QList<Prop> own;
    } cases[] = {
        {"TEdit", [] { return new TEdit; },
         {{"Text", "Ann"}, {"ReadOnly", true}, {"MaxLength", 4}, {"AutoSelect", false}, {"TabStop", false}}},
        {"TMaskEdit",
         [] {
             // The 1 in the mask's second part makes the slashes belong to Text, so the value
             // below is written with them. The mask with 0 further down leaves them out.
             auto* e = new TMaskEdit;
             e->setEditMask("!9999/99/99;1;");
             return e;
         },
         {{"Text", "2014/08/05"}, {"ReadOnly", true}, {"TabStop", false}}},
        {"TMemo", [] { return new TMemo; },
         {{"Text", "one\r\ntwo"}, {"ReadOnly", true}, {"ScrollBars", int(TMemo::ssVertical)}, {"TabStop", false}}},
        {"TCheckBox", [] { return new TCheckBox; },
         {{"Caption", "Paid & done"}, {"Checked", true}, {"AllowGrayed", true}, {"TabStop", false}}},
        {"TButton", [] { return new TButton; }, {{"Caption", "OK"}, {"TabStop", false}}},
        {"TSpeedButton", [] { return new TSpeedButton; }, {{"Caption", "S"}}},
        {"TRadioGroup",
         [] {
             // Two items from the start mean that ItemIndex 1 names a real button even before the
             // longer Items list is written.
             auto* g = new TRadioGroup;
             g->setItems({"Yes", "No"});
             return g;
         },
         {{"Items", QStringList{"Yes", "No", "Maybe"}}, {"ItemIndex", 1}, {"Columns", 3}, {"Caption", "Q"},
          {"TabStop", false}}},
    };
    for (const Case& c : cases) {
        ctltest::expectRoundTrips(c.cls, c.make, common + c.own);
        std::unique_ptr<QWidget> w(c.make());
        QVariant font;
        ASSERT_TRUE(component::readProperty(w.get(), u"font", &font)) << c.cls;
        // The font is published as an object, not as a plain value: the variant carries a QObject
        // pointer, and the cast checks its class.
        EXPECT_NE(qobject_cast<FontObject*>(font.value<QObject*>()), nullptr) << c.cls;
        // Hint is storage: no tool tip until ShowHint.
        ASSERT_TRUE(component::writeProperty(w.get(), u"Hint", QStringLiteral("1;0")));
        EXPECT_EQ(w->toolTip(), "") << c.cls;
    }
    // The memo's text breaks lines with CR LF both ways; the mask edit's text
    // is what a field would take.
    TMemo memo;
    // A lone CR counts as a line break too. Inside, the editor holds single LFs, and only Text()
    // turns them into CR LF.
    memo.setText("a\r\nb\rc");
    EXPECT_EQ(memo.toPlainText(), "a\nb\nc");
    EXPECT_EQ(memo.Text(), "a\r\nb\r\nc");
    TMaskEdit date;
    date.setEditMask("!9999/99/99;0;");
    date.setText("20140805");
    EXPECT_EQ(date.Text(), "20140805");
    EXPECT_EQ(date.editText(), "2014/08/05");
    // Clearing must give a truly empty string, with no blanks or slashes left over from the mask.
    date.setText("");
    EXPECT_EQ(date.Text(), "");
}

TEST(PlainControlsGui, SizesAndFocusPoliciesAtCreation) {
    struct Case {
        const char* cls;
        std::function<QWidget*()> make;
        QSize size;   // a height of 0: the style's
        // The policy at creation, then the one after the tab stop is turned off. A control without
        // a tab stop can still be clicked into, hence ClickFocus, while the speed button and the
        // group's frame take no focus in either state.
        Qt::FocusPolicy tabStop, noTabStop;
    } cases[] = {
        {"TEdit", [] { return new TEdit; }, {121, 0}, Qt::StrongFocus, Qt::ClickFocus},
        {"TMaskEdit", [] { return new TMaskEdit; }, {121, 0}, Qt::StrongFocus, Qt::ClickFocus},
        {"TMemo", [] { return new TMemo; }, {185, 89}, Qt::StrongFocus, Qt::ClickFocus},
        {"TCheckBox", [] { return new TCheckBox; }, {97, 0}, Qt::StrongFocus, Qt::ClickFocus},
        {"TButton", [] { return new TButton; }, {75, 25}, Qt::StrongFocus, Qt::ClickFocus},
        {"TSpeedButton", [] { return new TSpeedButton; }, {23, 22}, Qt::NoFocus, Qt::NoFocus},
        {"TRadioGroup", [] { return new TRadioGroup; }, {185, 105}, Qt::NoFocus, Qt::NoFocus},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> w(c.make());
        EXPECT_EQ(w->width(), c.size.width()) << c.cls;
        if (c.size.height())
            EXPECT_EQ(w->height(), c.size.height()) << c.cls;
        EXPECT_EQ(w->focusPolicy(), c.tabStop) << c.cls;
        // The table holds plain QWidget pointers, so the shared control interface has to be looked
        // up from the widget.
        ControlBase::of(w.get())->setTabStop(false);
        EXPECT_EQ(w->focusPolicy(), c.noTabStop) << c.cls;
    }
    TButton button;
    EXPECT_FALSE(button.autoDefault());
    EXPECT_FALSE(button.isDefault());
    // A group's buttons take the group's tab stop.
    TRadioGroup group;
    group.setItems({"a", "b"});
    EXPECT_EQ(group.button(1)->focusPolicy(), Qt::StrongFocus);
    group.setTabStop(false);
    EXPECT_EQ(group.button(0)->focusPolicy(), Qt::ClickFocus);
}

TEST(PlainControlsGui, EachClassIsAKindOfItsOwn) {
    // The handlers tell controls apart by exact class: no class of the
    // plain or the data family may pass for another.
    std::vector<std::unique_ptr<QWidget>> all;
    // The order here must match the casts in the list below, because the loop pairs the two by
    // index. A new class goes into both lists at the same position.
    all.emplace_back(new TEdit);
    all.emplace_back(new TMaskEdit);
    all.emplace_back(new TMemo);
    all.emplace_back(new TCheckBox);
    all.emplace_back(new TButton);
    all.emplace_back(new TSpeedButton);
    all.emplace_back(new TRadioGroup);
    all.emplace_back(new TDBEdit);
    all.emplace_back(new TDateTimePickerDBEdit);
    all.emplace_back(new TDBCheckBox);
    all.emplace_back(new TDBRadioGroup);
    all.emplace_back(new TDBMemo);
    all.emplace_back(new TDBLookupCombo);
    // qobject_cast also succeeds for derived classes, so if TDBEdit inherited from TEdit it would
    // pass the first cast and fail the test. With 13 objects and 13 casts, just the 13 pairs on
    // the diagonal may match.
    const std::vector<std::function<bool(QObject*)>> is = {
        [](QObject* o) { return qobject_cast<TEdit*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TMaskEdit*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TMemo*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TCheckBox*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TButton*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TSpeedButton*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TRadioGroup*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TDBEdit*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TDateTimePickerDBEdit*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TDBCheckBox*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TDBRadioGroup*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TDBMemo*>(o) != nullptr; },
        [](QObject* o) { return qobject_cast<TDBLookupCombo*>(o) != nullptr; },
    };
    for (size_t w = 0; w < all.size(); ++w)
        for (size_t k = 0; k < is.size(); ++k)
            EXPECT_EQ(is[k](all[w].get()), w == k) << all[w]->metaObject()->className() << " as " << k;
}

TEST(PlainControlsGui, CheckBoxClicksOnEveryChangeOfItsState) {
    // Declared before the host so that it outlives the window: locals are destroyed in reverse
    // order.
    Recorder rec;
    Host host;
    auto* box = rec.make<TCheckBox>(&host.window, "b");
    int clicks = 0;
    box->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, box);
        ++clicks;
    };
    ASSERT_TRUE(host.show());
    // Aims at the indicator near the left edge. The box has no caption here, and a click in the
    // middle of its width may fall outside the area that toggles it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 1);
    box->setChecked(false);  // by code, too
    EXPECT_EQ(clicks, 2);
    box->setChecked(false);  // no change, no click
    EXPECT_EQ(clicks, 2);
    // The box is unchecked at this point, so the space bar checks it and counts as the third
    // change.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(clicks, 3);
}

TEST(PlainControlsGui, ButtonsClickAndASpeedButtonLeavesTheFocusWhereItWas) {
    Recorder rec;
    Host host;
    auto* first = rec.make<TEdit>(&host.window, "first");
    auto* speed = rec.make<TSpeedButton>(&host.window, "speed");
    auto* button = rec.make<TButton>(&host.window, "button");
    auto* last = rec.make<TEdit>(&host.window, "last");
    // Nothing lays these out, so they are placed clear of each other by their default widths: the
    // edit ends at 121, the speed button at 130 + 23 = 153, the button at 160 + 75 = 235.
    speed->move(130, 0);
    button->move(160, 0);
    last->move(240, 0);
    // This takes the button out of the Tab order but leaves it focus by click, which is why the
    // trace ends with it being entered.
    button->setTabStop(false);
    QStringList clicked;
    speed->OnClick = [&](QObject*) { clicked << "speed"; };
    button->OnClick = [&](QObject*) { clicked << "button"; };
    ASSERT_TRUE(host.show());
    ASSERT_TRUE(first->hasFocus());
    // Tab passes both buttons by.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(last->hasFocus());
    QTest::mouseClick(speed, Qt::LeftButton);
    EXPECT_TRUE(last->hasFocus());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked, QStringList({"speed", "button"}));
    // The speed button has no entry at all, though its click was delivered.
    EXPECT_EQ(rec.trace, QStringList({"enter:first", "exit:first", "enter:last", "exit:last", "enter:button"}));
}

TEST(PlainControlsGui, ARadioGroupClicksWhenItsSelectionMovesAndExitsAsOneControl) {
    Recorder rec;
    Host host;
    auto* group = rec.make<TRadioGroup>(&host.window, "g");
    group->setItems({"Yes", "No"});
    auto* edit = rec.make<TEdit>(&host.window, "e");
    edit->move(250, 10);
    int clicks = 0;
    group->OnClick = [&](QObject*) { ++clicks; };
    ASSERT_TRUE(host.show());
    // Adding items selects none of them.
    EXPECT_EQ(group->itemIndex(), -1);
    group->button(1)->click();
    EXPECT_EQ(group->itemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    // Two buttons change state here, the old one going off and the new one on, yet the group must
    // report a single click. Setting the same index again reports none.
    group->setItemIndex(0);
    EXPECT_EQ(clicks, 2);
    group->setItemIndex(0);
    EXPECT_EQ(clicks, 2);
    group->setColumns(40);
    EXPECT_EQ(group->columns(), 16);
    group->setColumns(0);
    EXPECT_EQ(group->columns(), 1);
    edit->setFocus(Qt::TabFocusReason);
    // Drops the entries made while showing the window and reaching the edit, so that the trace
    // begins with leaving it.
    rec.trace.clear();
    group->button(0)->setFocus(Qt::TabFocusReason);
    // Moving between two buttons of the same group must add nothing to the trace. If each button
    // reported its own focus changes, an extra exit and enter would appear here.
    group->button(1)->setFocus(Qt::TabFocusReason);
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(rec.trace, QStringList({"exit:e", "enter:g", "exit:g", "enter:e"}));
}

TEST(PlainControlsGui, ACharacterSetToNothingIsSwallowed) {
    Recorder rec;
    Host host;
    auto* edit = rec.make<TEdit>(&host.window, "e");
    auto* memo = rec.make<TMemo>(&host.window, "m");
    memo->move(0, 40);
    // The handler gets the character by reference, and what it leaves there decides the key's
    // fate: a null QChar drops it, any other character passes. So "axb" arrives as "ab".
    const auto dropX = [](QObject*, QChar& ch) {
        if (ch == u'x')
            ch = QChar();
    };
    edit->OnKeyPress = dropX;
    memo->OnKeyPress = dropX;
    ASSERT_TRUE(host.show());
    QTest::keyClicks(edit, "axb");
    EXPECT_EQ(edit->text(), "ab");
    memo->setFocus();
    // The dropped character comes first and last, so a swallowed key must neither leave a trace
    // nor stop the next one.
    QTest::keyClicks(memo, "xcx");
    EXPECT_EQ(memo->Text(), "c");
}

} // namespace
