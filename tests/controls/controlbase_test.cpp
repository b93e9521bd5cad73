// The rules every control shares: enter and exit following the window's
// focused control, the key events in their order, quiet reads for painting.
#include "common/qtprint.h"
#include "controls/DBEditDateTimePicker.h"
#include "controls/HyperLabel.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "platform/component/component.h"
#include "tests/controls/controlfixture.h"

#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace controls;
using ctltest::Host;
using ctltest::Recorder;

namespace {

// Three edits made in the order a, b, c on one window, all writing their enters and exits into the
// same trace. The recorder is declared before the host and so outlives it: the edits are children
// of the window, and their handlers hold a pointer to the recorder. Nothing is shown here; a test
// calls host.show() when its setup is done.
struct ThreeEdits {
    Recorder rec;
    Host host;
    TDBEdit *a, *b, *c;
    ThreeEdits() {
        a = rec.make<TDBEdit>(&host.window, "a");
        b = rec.make<TDBEdit>(&host.window, "b");
        c = rec.make<TDBEdit>(&host.window, "c");
        // Without the moves all three would lie at the window's origin, one over the other.
        a->move(10, 10);
        b->move(10, 50);
        c->move(10, 90);
    }
};

TEST(FocusRuleGui, FirstEnterOnShowThenTabAndOtherWindows) {
    ThreeEdits t;
    ASSERT_TRUE(t.host.show());
    // No setFocus comes before this: showing the window has to put the focus on a, and that counts
    // as an enter.
    EXPECT_EQ(t.rec.trace, QStringList({"enter:a"}));
    EXPECT_TRUE(t.a->hasFocus());

    // Another window and back: the window keeps its focused control.
    QWidget other;
    other.resize(100, 100);
    ASSERT_TRUE(ctltest::activate(&other));
    ASSERT_TRUE(ctltest::activate(&t.host.window));
    EXPECT_EQ(t.rec.trace, QStringList({"enter:a"}));

    // Tab follows the order of creation, from a to b. The old control's exit must stand before the
    // new one's enter.
    QTest::keyClick(t.a, Qt::Key_Tab);
    EXPECT_EQ(t.rec.trace, QStringList({"enter:a", "exit:a", "enter:b"}));

    // With another window active, a click on c moves the window's focus
    // there; the exit of b runs when the window is back.
    ASSERT_TRUE(ctltest::activate(&other));
    // Cleared only after the other window is active, so the last check sees just what the click
    // and the return cause.
    t.rec.trace.clear();
    QTest::mouseClick(t.c, Qt::LeftButton);
    ASSERT_TRUE(ctltest::activate(&t.host.window));
    EXPECT_TRUE(t.c->hasFocus());
    EXPECT_EQ(t.rec.trace, QStringList({"exit:b", "enter:c"}));
}

TEST(FocusRuleGui, FocusToAPlainWidgetExitsAndComingBackEnters) {
    ThreeEdits t;
    auto* button = new QPushButton("x", &t.host.window);
    button->move(200, 10);
    ASSERT_TRUE(t.host.show());
    // The button has no hooks and leaves nothing in the trace. The check comes after both moves,
    // so it fixes one exit of a, then one enter of b, with nothing in between.
    button->setFocus(Qt::MouseFocusReason);
    t.b->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(t.rec.trace, QStringList({"enter:a", "exit:a", "enter:b"}));
}

TEST(FocusRuleGui, MovingBetweenTheButtonsOfARadioGroupRaisesNothing) {
    Recorder rec;
    Host host;
    auto* group = rec.make<TDBRadioGroup>(&host.window, "g");
    group->setItems({"Red", "Green", "Blue"});
    auto* edit = rec.make<TDBEdit>(&host.window, "e");
    edit->move(250, 10);
    ASSERT_TRUE(host.show());
    // The focus sits on the child buttons, yet the trace names the group. Whether or not showing
    // the window already put the focus inside the group, one enter is all that may be recorded.
    group->button(0)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(rec.trace, QStringList({"enter:g"}));
    group->button(2)->setFocus(Qt::MouseFocusReason);
    group->button(1)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(rec.trace, QStringList({"enter:g"}));
    // Only leaving the group as a whole counts as its exit.
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(rec.trace, QStringList({"enter:g", "exit:g", "enter:e"}));
}

TEST(FocusRuleGui, SwitchingBetweenMdiSheetsRaisesNothing) {
    Recorder rec;
    Host host;
    auto* area = new QMdiArea(&host.window);
    area->resize(480, 380);
    // Both sheets start without a parent; addSubWindow hands them to the MDI area, which lives in
    // the host window and frees them with it.
    auto* one = new QWidget;
    auto* two = new QWidget;
    auto* e1 = rec.make<TDBEdit>(one, "e1");
    auto* e2 = rec.make<TDBEdit>(two, "e2");
    QMdiSubWindow* s1 = area->addSubWindow(one);
    QMdiSubWindow* s2 = area->addSubWindow(two);
    s1->show();
    s2->show();
    ASSERT_TRUE(host.show());
    area->setActiveSubWindow(s1);
    e1->setFocus();
    area->setActiveSubWindow(s2);
    e2->setFocus();
    // Pending activation and focus events must be delivered before the trace is copied, or they
    // would turn up later as a false difference.
    QApplication::processEvents();
    // The copy is what the later rounds are compared with. The checks on it count entries instead
    // of comparing a full list, so the order of the two enters is left open.
    const QStringList first = rec.trace;
    // Each sheet entered its control once; going back and forth adds nothing.
    EXPECT_EQ(first.count("enter:e1"), 1) << first.join(' ').toStdString();
    EXPECT_EQ(first.count("enter:e2"), 1) << first.join(' ').toStdString();
    EXPECT_FALSE(first.join(' ').contains("exit")) << first.join(' ').toStdString();
    // Each round ends on s2, the sheet that was active when the copy was taken.
    for (int i = 0; i < 3; ++i) {
        area->setActiveSubWindow(s1);
        QApplication::processEvents();
        area->setActiveSubWindow(s2);
        QApplication::processEvents();
    }
    EXPECT_EQ(rec.trace, first);
}

TEST(FocusRuleGui, AClosingWindowRaisesNothing) {
    ThreeEdits t;
    ASSERT_TRUE(t.host.show());
    QTest::keyClick(t.a, Qt::Key_Tab);
    // The enters and the exit from showing the window and pressing Tab are dropped here; b now has
    // the focus.
    t.rec.trace.clear();
    t.host.window.close();
    QApplication::processEvents();
    EXPECT_TRUE(t.rec.trace.isEmpty()) << t.rec.trace.join(' ').toStdString();
    // Deleting a child takes it out of its parent's list, so the window does not free b a second
    // time.
    delete t.b;   // a destroyed control with the window's focus raises nothing either
    EXPECT_TRUE(t.rec.trace.isEmpty());
}

TEST(KeyEventsGui, KeyDownBeforeTheControlAndKeysSetToZeroAreSwallowed) {
    Recorder rec;
    Host host;
    auto* e = rec.make<TDBEdit>(&host.window, "e");
    ASSERT_TRUE(host.show());
    QStringList seen;
    // Zero matches none of the keys sent, so nothing is swallowed until a test step sets this.
    int swallow = 0;
    // The key comes by reference: writing zero to it is how a handler swallows the key.
    e->OnKeyDown = [&](QObject* sender, int& key, Qt::KeyboardModifiers) {
        EXPECT_EQ(sender, e);
        // Noted in hexadecimal and before any change, so a swallowed key still leaves its line.
        // Qt::Key_Return, 0x01000004, becomes "down:1000004".
        seen << QString("down:%1").arg(key, 0, 16);
        if (key == swallow)
            key = 0;
    };
    e->OnKeyPress = [&](QObject*, QChar& ch) {
        // Also noted before the change: y is listed as 79 although the handler then turns it into
        // Y. Return gives character 13, hence "press:d"; F4 has no character and so no press line.
        seen << QString("press:%1").arg(int(ch.unicode()), 0, 16);
        if (ch == u'x')
            ch = QChar();
        if (ch == u'y')
            ch = u'Y';
    };
    struct Case {
        Qt::Key key;
        QStringList want;
    } cases[] = {
        {Qt::Key_Return, {"down:1000004", "press:d"}},
        {Qt::Key_Enter, {"down:1000005", "press:d"}},
        {Qt::Key_F4, {"down:1000033"}},
        {Qt::Key_Escape, {"down:1000000", "press:1b"}},
    };
    for (const Case& c : cases) {
        seen.clear();
        QTest::keyClick(e, c.key);
        EXPECT_EQ(seen, c.want) << int(c.key);
    }
    // A swallowed key-down runs nothing further: no character event.
    swallow = Qt::Key_Return;
    // The captured variable now holds Return, so the same handler zeroes the key after noting it.
    seen.clear();
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(seen, QStringList({"down:1000004"}));
    // The edit is unbound, so no character lands; the handler still sees them.
    seen.clear();
    // Letter key codes are those of the capitals, characters are as typed: x arrives as key 58 and
    // character 78.
    QTest::keyClicks(e, "xy");
    EXPECT_EQ(seen, QStringList({"down:58", "press:78", "down:59", "press:79"}));
}

TEST(KeyEventsGui, ClearedOrChangedCharactersReachTheWidgetAsChanged) {
    // A plain line edit under the shared rules: every change may go in.
    class Plain : public QLineEdit, public Control {
    public:
        // Base classes are built before members, so the line edit already exists when base_
        // receives it.
        explicit Plain(QWidget* p) : QLineEdit(p), base_(this, this) {}
        ControlBase& controlBase() override { return base_; }
        ControlBase base_;
    };
    Host host;
    auto* e = new Plain(&host.window);
    ASSERT_TRUE(host.show());
    e->OnKeyPress = [](QObject*, QChar& ch) {
        if (ch == u'x')
            ch = QChar();
        else if (ch == u'a')
            ch = u'b';
    };
    // Traced by character: a becomes b, x is cleared, c passes untouched, x is cleared again,
    // which leaves "bc".
    QTest::keyClicks(e, "axcx");
    EXPECT_EQ(e->text(), "bc");
}

TEST(QuietReadGui, FailuresGiveEmptyTextAndOneLogLineUntilARead) {
    Recorder rec;
    // Declared after the recorder, so the edit goes first and its services never point at a dead
    // object. It needs no window, as nothing here depends on focus or painting.
    TDBEdit e(nullptr);
    e.setServices(rec.services());
    ControlBase& b = e.controlBase();
    bool fail = true;
    // The flag is captured by reference, so changing it below makes the same reader fail or
    // succeed.
    auto read = [&] {
        if (fail)
            throw db::DatabaseError("no such row");
        return QStringLiteral("ok");
    };
    EXPECT_EQ(b.readQuietly(read), "");
    // A second failure in a row again gives empty text but adds no line to the log.
    EXPECT_EQ(b.readQuietly(read), "");
    EXPECT_EQ(rec.logs, QStringList({"no such row"}));
    fail = false;
    // A read that succeeds ends the silence: the next failure is logged again, although its text
    // is the same, which brings the log to two lines.
    EXPECT_EQ(b.readQuietly(read), "ok");
    fail = true;
    EXPECT_EQ(b.readQuietly(read), "");
    EXPECT_EQ(rec.logs.size(), 2);
    // A quiet read may run during painting, where a message box would be out of place, so failures
    // must stay out of the dialogs.
    EXPECT_TRUE(rec.dialogs.transcript().isEmpty());
}

// Each class's published names, written and read back by name in three
// cases; names that differ from Qt's only in case are ours.
TEST(PublishedPropertiesGui, RoundTripByNameInAnyCase) {
    using ctltest::Prop;
    const QList<Prop> common = {
        {"Left", 7},          {"Top", 9},         {"Width", 150},      {"Hint", "a hint"},
        {"ShowHint", true},   {"Enabled", false}, {"Visible", false},  {"TabStop", false},
        {"Color", int(clRed)},
    };
    // A factory is kept instead of a control, because each property and each spelling is tried on
    // a new one.
    struct Case {
        const char* cls;
        std::function<QWidget*()> make;
        QList<Prop> own;
    } cases[] = {
        {"TDBEdit", [] { return new TDBEdit; },
         {{"DataField", "name"}, {"ReadOnly", true}, {"MaxLength", 12}, {"AutoSelect", false}}},
        {"TDateTimePickerDBEdit", [] { return new TDateTimePickerDBEdit; },
         {{"DataField", "born"}, {"ReadOnly", true}, {"MaxLength", 10}}},
        {"TDBText", [] { return new TDBText; }, {{"DataField", "name"}, {"AutoSize", true}}},
        {"TDBCheckBox", [] { return new TDBCheckBox; },
         {{"DataField", "ok"}, {"ReadOnly", true}, {"ValueChecked", "Y;Yes"},
          {"ValueUnchecked", "N"}, {"AllowGrayed", true}, {"Caption", "Paid & done"}}},
        {"TDBRadioGroup", [] { return new TDBRadioGroup; },
         {{"DataField", "color"}, {"ReadOnly", true}, {"Items", QStringList{"Red", "Green"}},
          {"Values", QStringList{"", "G"}}, {"Columns", 3}, {"Caption", "Colour"}}},
        {"TDBMemo", [] { return new TDBMemo; },
         {{"DataField", "notes"}, {"ReadOnly", true}, {"AutoDisplay", false}}},
        {"TDBLookupCombo", [] { return new TDBLookupCombo; },
         {{"DataField", "code"}, {"ReadOnly", true}, {"LookupField", "code"},
          {"LookupDisplay", "code;name"}, {"DropDownCount", 3}, {"DropDownWidth", 200},
          {"Style", int(TDBLookupCombo::csDropDownList)}, {"Options", int(TDBLookupList::loTitles)},
          {"MaxLength", 4}, {"AutoSelect", false}}},
        {"TDBLookupList", [] { return new TDBLookupList; },
         {{"DataField", "code"}, {"ReadOnly", true}, {"LookupField", "code"},
          {"LookupDisplay", "name"}, {"Options", int(TDBLookupList::loRowLines)},
          {"BorderStyle", int(TDBLookupList::bsNone)}}},
        {"THyperLabel", [] { return new THyperLabel; },
         {{"Hyper", "#card2"}, {"HyperColor", int(clRed)},
          {"HyperStyle", int(FontObject::fsBold | FontObject::fsItalic)}, {"Caption", "Next"}}},
    };
    for (const Case& c : cases) {
        // A fresh control for each spelling means that a value written under one cannot make
        // another pass. For TDBEdit that is 9 common and 4 own properties in 3 spellings, 39
        // controls.
        ctltest::expectRoundTrips(c.cls, c.make, common + c.own);
        // Font is the font object, Qt's font property is not reached.
        std::unique_ptr<QWidget> w(c.make());
        // The lower-case spelling is the one that equals Qt's own property name. If the lookup
        // reached that one, the variant would hold a QFont and the cast below would give null.
        for (const char16_t* spelled : {u"Font", u"font", u"FONT"}) {
            QVariant font;
            ASSERT_TRUE(component::readProperty(w.get(), spelled, &font)) << c.cls;
            EXPECT_NE(qobject_cast<FontObject*>(font.value<QObject*>()), nullptr) << c.cls;
        }
    }
    // Hint is storage; the tool tip shows it only while ShowHint is on.
    TDBEdit hinted;
    // Setting the hint first shows that the text is kept while hidden and appears once ShowHint is
    // turned on, without being set again.
    hinted.setHint("go:next");
    EXPECT_EQ(hinted.toolTip(), "");
    hinted.setShowHint(true);
    EXPECT_EQ(hinted.toolTip(), "go:next");
    // Without the tab stop the control can still take the focus by a click.
    hinted.setTabStop(false);
    EXPECT_EQ(hinted.focusPolicy(), Qt::ClickFocus);
    hinted.setTabStop(true);
    EXPECT_EQ(hinted.focusPolicy(), Qt::StrongFocus);
    // ReadOnly is the link's: an unbound edit is read-only for Qt, not for its link.
    TDBEdit e;
    // The two answers differ on purpose: isReadOnly asks the Qt widget, while the published name
    // asks the link.
    EXPECT_TRUE(e.isReadOnly());
    QVariant ro;
    ASSERT_TRUE(component::readProperty(&e, u"readOnly", &ro));
    EXPECT_FALSE(ro.toBool());
}

// How many different colours a picture holds.
int colours(const QImage& img) {
    // The set holds each pixel value once, so a blank picture of one flat colour counts as 1.
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}

TEST(ControlPicturesGui, EveryControlPaintsAtItsSize) {
    // Declared before the host, so the controls are destroyed while their data sources and tables
    // still exist.
    ctltest::Tables db;
    db.exec("CREATE TABLE codes (code VARCHAR(10) PRIMARY KEY, name VARCHAR(20))");
    db.exec("INSERT INTO codes VALUES ('ABC', 'Alpha')");
    db.exec("INSERT INTO codes VALUES ('ABD', 'Beta')");
    db.exec("INSERT INTO codes VALUES ('B', 'Gamma')");
    db.exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20), ok BOOLEAN, color VARCHAR(5), "
            "notes CLOB, born DATE, code VARCHAR(10))");
    db.exec("INSERT INTO items VALUES (1, 'Smith', 1, 'G', 'first line', '2014-08-05', 'ABD')");
    // The table has a single row, so every bound control shows that one, and its code 'ABD' leads
    // to 'Beta' in the other table.
    db::DataSource* src = db.source(db.open("items"));
    db::DataSource* codes = db.source(db.open("codes"));
    Recorder rec;
    Host host;
    host.window.resize(420, 330);
    auto bind = [&](auto* c, const char* field, int x, int y) {
        // Services go in before the source and field, so whatever a control reports while it is
        // being bound reaches the recorder.
        c->setServices(rec.services());
        c->setDataSource(src);
        c->setDataField(field);
        c->move(x, y);
        return c;
    };
    auto* edit = bind(new TDBEdit(&host.window), "name", 10, 10);
    auto* text = bind(new TDBText(&host.window), "name", 140, 14);
    auto* box = bind(new TDBCheckBox(&host.window), "ok", 220, 10);
    box->setCaption("Paid");
    auto* group = new TDBRadioGroup(&host.window);
    group->setCaption("Colour");
    group->setItems({"Red", "Green", "Blue"});
    // Items and values pair up by position: the stored 'G' is second here, as "Green" is among the
    // items.
    group->setValues({"R", "G", "B"});
    // Bound last, so the choices are already in place when the field's value arrives.
    bind(group, "color", 10, 45);
    auto* memo = bind(new TDBMemo(&host.window), "notes", 210, 45);
    auto* date = bind(new TDateTimePickerDBEdit(&host.window), "born", 10, 160);
    auto* combo = bind(new TDBLookupCombo(&host.window), "code", 140, 160);
    combo->setLookupSource(codes);
    combo->setLookupField("code");
    auto* face = bind(new TDBLookupCombo(&host.window), "code", 140, 195);
    face->setLookupSource(codes);
    face->setLookupField("code");
    face->setLookupDisplay("name");   // cannot edit: its own face
    auto* list = bind(new TDBLookupList(&host.window), "code", 280, 160);
    list->setLookupSource(codes);
    list->setLookupField("code");
    list->setLookupDisplay("code;name");
    auto* link = new THyperLabel(&host.window);
    link->setCaption("Next card");
    link->move(10, 200);
    link->resize(120, 20);
    ASSERT_TRUE(host.show());
    // A made-up enter event gives the link its hovered look without moving the real pointer. The
    // text colour check at the end depends on it.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(link, &enter);
    combo->setFocus(Qt::TabFocusReason);
    // The list has to be open before the pictures are taken, as its grid is grabbed as well.
    combo->DropDown();
    ASSERT_TRUE(combo->listVisible());
    QApplication::processEvents();

    const QImage window = host.window.grab().toImage();
    // A grab is measured in device pixels: at a ratio of 2, the window of 420 by 330 gives a
    // picture of 840 by 660.
    EXPECT_EQ(window.size(), host.window.size() * window.devicePixelRatio());
    EXPECT_GT(colours(window), 10);
    // Saving does not create folders, so the path is made first. The saved files play no part in
    // the checks.
    QDir().mkpath(QStringLiteral(QK_BINARY_DIR "/screenshots"));
    window.save(QStringLiteral(QK_BINARY_DIR "/screenshots/controls.png"));
    combo->grid()->grab().save(QStringLiteral(QK_BINARY_DIR "/screenshots/controls-list.png"));
    EXPECT_EQ(face->text(), "Beta");
    const QList<QWidget*> all = {edit, text, box, group, memo, date, combo, face, list, link, combo->grid()};
    for (QWidget* w : all) {
        const QImage img = w->grab().toImage();
        EXPECT_EQ(img.size(), w->size()) << w->metaObject()->className();
        // More than a ground and a single ink must be there, so a control that fills itself with
        // one colour fails.
        EXPECT_GT(colours(img), 2) << w->metaObject()->className();
    }
    // The hovered link's text is blue: its inked pixels lean to pure blue.
    const QImage l = link->grab().toImage();
    int blue = 0, other = 0;
    // The bottom right corner stands for the background, so the caption must not reach it; pixels
    // of exactly this colour are skipped.
    const QColor background = l.pixelColor(l.width() - 1, l.height() - 1);
    for (int y = 0; y < l.height(); ++y)
        for (int x = 0; x < l.width(); ++x) {
            const QColor c = l.pixelColor(x, y);
            if (c == background)
                continue;
            // Blue must lead both other parts by more than 60. A softened edge such as (100, 100,
            // 255) counts as blue; a paler one such as (220, 220, 255) fails this test and is too
            // light for the next, so it counts as neither.
            if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60)
                ++blue;
            else if (c.red() + c.green() + c.blue() < 200)
                ++other;   // dark pixels that are not blue
        }
    EXPECT_GT(blue, 20);
    EXPECT_EQ(other, 0);
}

TEST(ControlBase, KeyCharactersAsThePlatformGivesThem) {
    // The text is what the event carries, and want is the character expected from it, with 0 for
    // none. The two can differ: Ctrl+V with empty text must still give 0x16, V being letter 22,
    // while Alt+A and Delete carry text but must give nothing.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        char16_t want;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "\r", u'\r'},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", u'\r'},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 0x1B},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 0x08},
        {Qt::Key_V, Qt::ControlModifier, "", 0x16},
        {Qt::Key_X, Qt::ControlModifier, "\x18", 0x18},
        {Qt::Key_A, Qt::NoModifier, "a", u'a'},
        {Qt::Key_A, Qt::AltModifier, "a", 0},
        {Qt::Key_F4, Qt::NoModifier, "", 0},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", 0},
    };
    for (const Case& c : cases) {
        // Building the event by hand needs no window and lets the text be set apart from the key,
        // as platforms differ in what they fill in.
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
        EXPECT_EQ(keyChar(e).unicode(), c.want) << int(c.key);
    }
}

} // namespace
