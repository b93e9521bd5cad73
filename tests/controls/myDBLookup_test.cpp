// The lookup combo and list over a lookup table with the keys ABC, ABD and B.
#include "common/qtprint.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "platform/rtl/sysutils.h"
#include "tests/controls/controlfixture.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace controls;
using ctltest::Host;
using ctltest::Recorder;
using ctltest::Tables;
using db::DataSetState;

namespace {

// Two orders, one holding the key B and one holding NULL, are looked up in three codes. Tests
// address the codes by row: ABC is 0, ABD is 1 and B is 2.
struct Lookup : Tables {
    db::Table *orders, *codes;
    db::DataSource *src, *codeSrc;
    Lookup() {
        exec("CREATE TABLE codes (code VARCHAR(10) PRIMARY KEY, name VARCHAR(20))");
        exec("INSERT INTO codes VALUES ('ABC', 'Alpha')");
        exec("INSERT INTO codes VALUES ('ABD', 'Beta')");
        exec("INSERT INTO codes VALUES ('B', 'Gamma')");
        exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, code VARCHAR(10), qty INTEGER)");
        exec("INSERT INTO orders VALUES (1, 'B', 5)");
        exec("INSERT INTO orders VALUES (2, NULL, 6)");
        orders = open("orders");
        codes = open("codes");
        // The order of these two calls matters: a later test frees the data source as
        // sources.front() and the lookup source as sources.back().
        src = source(orders);
        codeSrc = source(codes);
    }
    // Asks the database file with its own SQL and not the orders dataset, so a match shows that
    // the post was really stored.
    QString stored(int id) {
        return file.scalar(QString("SELECT code FROM orders WHERE id = %1").arg(id)).toString();
    }
};

// Members are destroyed in reverse order, so the window goes before the recorder, and both go
// before the tables the controls are bound to.
struct ComboHost {
    Lookup db;
    Recorder rec;
    Host host;
    TDBLookupCombo* combo;
    TDBEdit* next;
    int closeUps = 0;
    ComboHost() {
        combo = rec.make<TDBLookupCombo>(&host.window, "combo");
        combo->move(10, 10);
        combo->setDataSource(db.src);
        combo->setDataField("code");
        // The lookup source is set before the field names because the names are checked against
        // its dataset.
        combo->setLookupSource(db.codeSrc);
        combo->setLookupField("code");
        combo->setLookupDisplay("code");
        // The handler holds this object's address, so a ComboHost must stay where it was built. It
        // writes into the same trace as the enter and exit events, which lets tests compare their
        // order.
        combo->OnCloseUp = [this](QObject*) {
            ++closeUps;
            rec.trace << "closeup";
        };
        next = rec.make<TDBEdit>(&host.window, "next");
        next->move(10, 60);
    }
    bool show() {
        if (!host.show())
            return false;
        // Drops what the first activation recorded, so the trace starts with the test's own
        // actions. The result also demands that the combo has the focus, since the key tests rely
        // on it.
        rec.trace.clear();
        return combo->hasFocus();
    }
};

TEST(LookupGeometry, ListHeightAndPosition) {
    // The rows used are the smaller of items and rows, plus the titles. Grid lines add one pixel
    // to each row, and the border adds 2, or 4 when there are fewer rows than items. Eight items
    // and one title with lines give 19 * 9 + 2 = 173; three rows for eight items give 18 * 3 + 4 =
    // 58.
    struct Height {
        int rowHeight;
        bool rowLines;
        int items, titles, rows, want;
    } heights[] = {
        {18, false, 8, 0, 100, 18 * 8 + 2},
        {18, true, 8, 1, 100, 19 * 9 + 2},
        {18, false, 1, 0, 100, 20},          // DropDownCount 0 counts as 1
        {18, false, 8, 0, 3, 18 * 3 + 4},    // fewer rows than items
        {18, false, 8, 1, 0, 18 + 4},
    };
    for (const Height& h : heights)
        EXPECT_EQ(lookupListHeight(h.rowHeight, h.rowLines, h.items, h.titles, h.rows), h.want)
            << h.items << " " << h.rows;

    const QRect screen(0, 0, 800, 600);
    // The list goes below if it fits there, else above if it fits there, else below after all. A
    // combo at 560 ends at 585, and 585 + 146 passes 600, so the list starts at 560 - 146 = 414.
    // At 429 the list ends at 454 + 146 = 600, which still fits.
    struct Place {
        QRect combo;
        QSize list;
        QPoint want;
    } places[] = {
        {QRect(100, 100, 121, 25), QSize(123, 146), QPoint(100, 125)},    // below
        {QRect(100, 560, 121, 25), QSize(123, 146), QPoint(100, 414)},    // above
        {QRect(100, 100, 121, 25), QSize(123, 590), QPoint(100, 125)},    // neither fits: below
        {QRect(100, 429, 121, 25), QSize(123, 146), QPoint(100, 454)},    // exactly fits below
    };
    for (const Place& p : places)
        EXPECT_EQ(lookupListPosition(p.combo, p.list, screen), p.want) << p.combo.y();
}

TEST(LookupComboGui, TypingALetterEditsOpensTheListAndFindsTheFirstKey) {
    ComboHost t;
    t.db.orders->next();   // the row without a code
    ASSERT_TRUE(t.show());
    // The lower-case letter finds ABC, so the search ignores case, while the combo's text stays
    // exactly as typed.
    QTest::keyClicks(t.combo, "a");
    EXPECT_EQ(t.db.orders->state(), DataSetState::Edit);
    ASSERT_TRUE(t.combo->listVisible());
    EXPECT_EQ(t.combo->text(), "a");
    EXPECT_EQ(t.combo->grid()->DisplayValue(), "ABC");
    EXPECT_TRUE(t.combo->grid()->isHighlighted(0));
    EXPECT_FALSE(t.combo->grid()->isHighlighted(1));
    EXPECT_TRUE(t.combo->hasFocus());   // the combo keeps the keyboard
    // The search uses the whole text, now "abd", and not just the last letter, so the highlight
    // moves on from ABC to ABD.
    QTest::keyClicks(t.combo, "bd");
    EXPECT_EQ(t.combo->grid()->DisplayValue(), "ABD");
    EXPECT_TRUE(t.combo->grid()->isHighlighted(1));
}

TEST(LookupComboGui, ChoosingAndEscapeWritesTheKeyBeforeOnCloseUp) {
    ComboHost t;
    QString seenInHandler;
    // This replaces the fixture's handler, so it has to count by itself. Reading the field inside
    // the handler shows whether the key was written before the event or after it.
    t.combo->OnCloseUp = [&](QObject*) {
        ++t.closeUps;
        seenInHandler = t.db.orders->fieldByName("code")->asString();
    };
    ASSERT_TRUE(t.show());
    EXPECT_EQ(t.combo->text(), "B");
    QTest::keyClick(t.combo, Qt::Key_Down);   // opens, on B
    ASSERT_TRUE(t.combo->listVisible());
    QTest::keyClick(t.combo, Qt::Key_Up);     // ABD, chosen
    EXPECT_EQ(t.combo->text(), "ABD");
    // Choosing in the open list changes the combo's text at once, but the field keeps B until the
    // list closes.
    EXPECT_EQ(t.db.orders->fieldByName("code")->asString(), "B");
    // With the list open, Escape closes it and keeps the choice; it does not undo it. With the
    // list closed it restores the field's value instead, as a later test shows.
    QTest::keyClick(t.combo, Qt::Key_Escape);
    EXPECT_FALSE(t.combo->listVisible());
    EXPECT_EQ(t.closeUps, 1);
    EXPECT_EQ(seenInHandler, "ABD");
    t.db.orders->post();
    EXPECT_EQ(t.db.stored(1), "ABD");
}

TEST(LookupComboGui, WithoutAFieldCloseUpOnlyFiresTheEvent) {
    Lookup db;
    Recorder rec;
    Host host;
    // No data source or data field is set, so closing up has nowhere to write.
    auto* combo = rec.make<TDBLookupCombo>(&host.window, "combo");
    combo->setLookupSource(db.codeSrc);
    combo->setLookupField("code");
    int closeUps = 0;
    combo->OnCloseUp = [&](QObject*) { ++closeUps; };
    ASSERT_TRUE(host.show());
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_TRUE(combo->listVisible());
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(closeUps, 1);
    // The orders dataset is unrelated to this combo and must not be drawn into editing.
    EXPECT_EQ(db.orders->state(), DataSetState::Browse);
}

TEST(LookupComboGui, LeavingRunsTheCloseUpBeforeOnExit) {
    ComboHost t;
    ASSERT_TRUE(t.show());
    // The list was never opened, yet leaving the combo closes up, and does so before the exit
    // event, so an exit handler finds the field already written.
    QTest::keyClick(t.combo, Qt::Key_Tab);
    EXPECT_EQ(t.rec.trace, QStringList({"closeup", "exit:combo", "enter:next"}));
    // Closing up puts the dataset into Edit even though the key is still B.
    EXPECT_EQ(t.db.orders->state(), DataSetState::Edit);
    EXPECT_EQ(t.db.orders->fieldByName("code")->asString(), "B");

    // Read-only on a browsing dataset: nothing written, the event still fires once.
    ComboHost r;
    // A read-only combo passes through the same events in the same order but leaves the dataset
    // browsing.
    r.combo->setReadOnly(true);
    ASSERT_TRUE(r.show());
    QTest::keyClick(r.combo, Qt::Key_Tab);
    EXPECT_EQ(r.rec.trace, QStringList({"closeup", "exit:combo", "enter:next"}));
    EXPECT_EQ(r.db.orders->state(), DataSetState::Browse);
}

TEST(LookupComboGui, ACloseUpBoxRunsOnceForOneEscape) {
    ComboHost t;
    Recorder real;
    controls::Services s = real.services();
    // Real message boxes are needed here: a box takes the activation away from the window, and
    // losing it is itself a reason to close up. A second, nested run of the handler would show in
    // the count.
    dialogs::QtService boxes(&t.host.window);
    s.dialogs = &boxes;
    t.combo->setServices(s);
    t.combo->OnCloseUp = [&](QObject*) {
        // The timer must be started before the message, which blocks until the box is closed. It
        // keeps ticking until a modal window exists, and it is freed with deleteLater because the
        // lambda runs from the timer's own signal.
        ++t.closeUps;
        // A real box, closed by a timer once it is up.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->close();
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start(20);
        s.dialogs->message("Closed up");
    };
    ASSERT_TRUE(t.show());
    QTest::keyClick(t.combo, Qt::Key_Down);
    ASSERT_TRUE(t.combo->listVisible());
    QTest::keyClick(t.combo, Qt::Key_Escape);
    // Gives late focus and activation events about 100 ms to arrive, so that a delayed second
    // close-up would be counted.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
    EXPECT_EQ(t.closeUps, 1);
    // The focus going to the box and back must not be taken for leaving the combo.
    EXPECT_TRUE(t.rec.trace.filter("exit").isEmpty()) << t.rec.trace.join(' ').toStdString();
    // Asks for the window's own focus widget, which stays meaningful even if the window is not the
    // active one at this moment.
    EXPECT_EQ(t.host.window.focusWidget(), t.combo);
}

TEST(LookupComboGui, ADeactivatedWindowClosesTheListAndClosesUp) {
    ComboHost t;
    ASSERT_TRUE(t.show());
    QTest::keyClick(t.combo, Qt::Key_Down);
    ASSERT_TRUE(t.combo->listVisible());
    EXPECT_EQ(t.closeUps, 0);
    QWidget other;
    other.resize(100, 100);
    // Activating another window has to close the list and close up, although the combo remains its
    // window's focus widget and gets no exit event.
    ASSERT_TRUE(ctltest::activate(&other));
    EXPECT_FALSE(t.combo->listVisible());
    EXPECT_EQ(t.closeUps, 1);
    EXPECT_TRUE(t.rec.trace.filter("exit").isEmpty());
    ASSERT_TRUE(ctltest::activate(&t.host.window));
    // Coming back must not close up a second time.
    EXPECT_EQ(t.closeUps, 1);
}

TEST(LookupComboGui, EscapeRestoresEnterIsDroppedAndDropDownListRefusesTyping) {
    ComboHost t;
    ASSERT_TRUE(t.show());
    // End removes the selection, so the typed letters are appended to "B" and do not replace it.
    QTest::keyClick(t.combo, Qt::Key_End);
    QTest::keyClicks(t.combo, "zz");
    // Letters open the list even when no key matches: the text is "Bzz" and no code begins that
    // way.
    ASSERT_TRUE(t.combo->listVisible());
    QTest::keyClick(t.combo, Qt::Key_Escape);   // closes the list
    QTest::keyClick(t.combo, Qt::Key_End);
    QTest::keyClicks(t.combo, "zz");
    // Closing up from code takes the place of Escape this time. The cancel that follows discards
    // the edit, and the combo must go back to the stored B.
    t.combo->CloseUp();
    t.db.orders->cancel();
    EXPECT_EQ(t.combo->text(), "B");
    QTest::keyClick(t.combo, Qt::Key_End);
    // Removing the single letter leaves an empty text with the list closed, which is the state the
    // next Escape needs.
    QTest::keyClick(t.combo, Qt::Key_Backspace);
    EXPECT_EQ(t.combo->text(), "");
    QTest::keyClick(t.combo, Qt::Key_Escape);   // list closed: back to the field's value
    EXPECT_EQ(t.combo->text(), "B");
    // The restored text is selected as well, so the next typed character would replace it.
    EXPECT_EQ(t.combo->selectedText(), "B");
    // Return neither changes the text nor opens the list.
    QTest::keyClick(t.combo, Qt::Key_Return);
    EXPECT_EQ(t.combo->text(), "B");
    EXPECT_FALSE(t.combo->listVisible());
    // Characters that open no list: typed, then Escape puts the field's value back.
    QTest::keyClick(t.combo, Qt::Key_End);
    QTest::keyClicks(t.combo, "--");
    EXPECT_FALSE(t.combo->listVisible());
    EXPECT_EQ(t.combo->text(), "B--");
    QTest::keyClick(t.combo, Qt::Key_Escape);
    EXPECT_EQ(t.combo->text(), "B");
    EXPECT_EQ(t.combo->selectedText(), "B");

    ComboHost list;
    list.combo->setComboStyle(TDBLookupCombo::csDropDownList);
    ASSERT_TRUE(list.show());
    EXPECT_FALSE(list.combo->canEdit());
    EXPECT_TRUE(list.combo->isReadOnly());
    // In this style neither a letter nor Backspace may change the text or put the dataset into
    // Edit.
    QTest::keyClicks(list.combo, "x");
    QTest::keyClick(list.combo, Qt::Key_Backspace);
    EXPECT_EQ(list.combo->text(), "B");
    EXPECT_EQ(list.db.orders->state(), DataSetState::Browse);
}

TEST(LookupComboGui, DropDownSizesAndPlaces) {
    ComboHost t;
    ASSERT_TRUE(t.show());
    // A count of 0 is treated as 1, so the list is one row high plus 2 for the border.
    t.combo->setDropDownCount(0);
    t.combo->DropDown();
    ASSERT_TRUE(t.combo->listVisible());
    const int rowHeight = t.combo->grid()->defaultRowHeight();
    EXPECT_EQ(t.combo->grid()->height(), rowHeight + 2);
    // With no width of its own the list is 2 pixels wider than the combo.
    EXPECT_EQ(t.combo->grid()->width(), t.combo->width() + 2);
    const QPoint comboOnScreen = t.combo->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(t.combo->grid()->pos(), comboOnScreen + QPoint(0, t.combo->height()));
    t.combo->CloseUp();

    // At the bottom of the screen (the offscreen screen is 800 x 800 here).
    const QRect screen = t.combo->screen()->geometry();
    t.combo->setDropDownWidth(200);
    t.combo->setDropDownCount(8);
    // QRect::bottom() is the last pixel inside the rectangle, hence the + 1 that puts the window's
    // lower edge exactly on the screen's. The combo then sits 2 pixels above that edge, leaving no
    // room below it.
    t.host.window.move(0, screen.bottom() + 1 - t.host.window.height());
    t.combo->move(10, t.host.window.height() - t.combo->height() - 2);
    // Lets the move take effect before screen positions are computed from it.
    QApplication::processEvents();
    t.combo->DropDown();
    ASSERT_TRUE(t.combo->listVisible());
    EXPECT_EQ(t.combo->grid()->width(), 200);
    // The lookup table has three rows for a count of 8, which is the case with 4 extra pixels
    // instead of 2.
    EXPECT_EQ(t.combo->grid()->height(), rowHeight * 3 + 4);   // three lookup rows
    // The list stands above the combo with its lower edge touching the combo's top; the + 1 again
    // makes up for bottom() being inside.
    EXPECT_EQ(t.combo->grid()->geometry().bottom() + 1, t.combo->mapToGlobal(QPoint(0, 0)).y());
    t.combo->CloseUp();

    // A combo only 20 pixels wide does not open its list, although the list has a width of its own
    // set.
    t.combo->setWidth(20);
    t.combo->DropDown();
    EXPECT_FALSE(t.combo->listVisible());
}

TEST(LookupComboGui, SizesOnAHiddenHost) {
    // The host is not shown, so the sizes below come from the constructor and the setters and not
    // from a layout at show time.
    QWidget hidden;
    TDBLookupCombo combo(&hidden);
    EXPECT_EQ(combo.size(), QSize(121, 25));
    const QFontMetrics fm(combo.font());
    // A quarter of the smaller of the two font heights, in whole pixels: 16 gives 4.
    const int margin = std::min(QFontMetrics(QApplication::font()).height(), fm.height()) / 4;
    EXPECT_EQ(combo.textMargin(), margin);
    // 6 is too low for the text, so the height is raised to the font height plus margin plus 5. A
    // font 16 high gives 16 + 4 + 5 = 25.
    combo.setHeight(6);
    EXPECT_EQ(combo.height(), fm.height() + margin + 5);
    // The button is 17 wide and kept 2 pixels from the top, right and bottom edges, so at width
    // 121 it starts at 102. It has to move when the width changes: at 200 it starts at 181.
    EXPECT_EQ(combo.buttonHolder()->geometry(), QRect(121 - 2 - 17, 2, 17, combo.height() - 4));
    combo.setWidth(200);
    EXPECT_EQ(combo.buttonHolder()->x(), 200 - 2 - 17);
    combo.setEnabled(false);
    EXPECT_FALSE(combo.button()->isEnabled());
}

TEST(LookupComboGui, DuplicateSourcesAndMissingFieldsAreRefused) {
    Lookup db;
    TDBLookupCombo combo;
    combo.setDataSource(db.src);
    // Returns the text of whatever is raised, or an empty string when nothing is. Two handlers are
    // needed because one exception type offers a method and the other a field. The return type is
    // spelled out since it could not be deduced from the empty braces.
    auto message = [](auto&& f) -> QString {
        try {
            f();
        } catch (const rtl::Exception& e) {
            return e.message();
        } catch (const db::DatabaseError& e) {
            return e.message;
        }
        return {};
    };
    EXPECT_EQ(message([&] { combo.setLookupSource(db.src); }),
              "Unable to use duplicate DataSource and LookupSource");
    // A different source over the same dataset is refused too, so the comparison reaches the
    // datasets behind the sources.
    db::DataSource sameSet;
    sameSet.setDataSet(db.orders);
    EXPECT_EQ(message([&] { combo.setLookupSource(&sameSet); }),
              "Unable to use duplicate DataSource and LookupSource");
    combo.setLookupSource(db.codeSrc);
    // The check works from the other side as well: the data source may not become the one already
    // used for lookup.
    EXPECT_EQ(message([&] { combo.setDataSource(db.codeSrc); }),
              "Unable to use duplicate DataSource and LookupSource");
    EXPECT_EQ(message([&] { combo.setLookupField("nope"); }), "Field 'nope' not found");
    combo.setLookupField("code");
    // Display fields are separated by semicolons. An unknown name in second place is accepted,
    // while an unknown first name raises.
    EXPECT_EQ(message([&] { combo.setLookupDisplay("name;missing"); }), "");
    EXPECT_EQ(message([&] { combo.setLookupDisplay("gone;name"); }), "Field 'gone' not found");
}

TEST(LookupComboGui, ADisplayFieldOtherThanTheKeyShowsTheKeysText) {
    ComboHost t;
    // Once the text comes from a field other than the key, typing is switched off. text() then
    // gives the name, "Gamma", and Value() still gives the key, "B".
    t.combo->setLookupDisplay("name");
    EXPECT_FALSE(t.combo->canEdit());
    EXPECT_EQ(t.combo->text(), "Gamma");
    EXPECT_EQ(t.combo->Value(), "B");
    EXPECT_EQ(t.db.codes->recNo(), 1);   // found without moving the lookup records
    ASSERT_TRUE(t.show());
    QTest::keyClick(t.combo, Qt::Key_Down);
    QTest::keyClick(t.combo, Qt::Key_Home);
    QTest::keyClick(t.combo, Qt::Key_Down);   // the first record is chosen
    QTest::keyClick(t.combo, Qt::Key_Escape);
    EXPECT_EQ(t.combo->text(), "Alpha");
    // The field receives the key ABC and not the displayed "Alpha".
    EXPECT_EQ(t.db.orders->fieldByName("code")->asString(), "ABC");
}

TEST(LookupComboGui, FreedSourcesLeaveNullPropertiesAndAClosedList) {
    ComboHost t;
    // A second control on the same data source, to check that freeing the source clears the
    // property of both controls.
    auto* edit = new TDBEdit(&t.host.window);
    edit->setDataSource(t.db.src);
    edit->setDataField("qty");
    ASSERT_TRUE(t.show());
    QTest::keyClick(t.combo, Qt::Key_Down);
    ASSERT_TRUE(t.combo->listVisible());
    // Taken before the source is freed, because the list closing for that reason must not fire the
    // event.
    const int closeUps = t.closeUps;
    // Destroys the source itself, so codeSrc in the fixture dangles from here on and must not be
    // used.
    t.db.sources.back().reset();   // the lookup source
    EXPECT_EQ(t.combo->lookupSource(), nullptr);
    EXPECT_FALSE(t.combo->listVisible());
    EXPECT_EQ(t.closeUps, closeUps);
    // Typing stays harmless: an empty list at most, the text as typed.
    QTest::keyClick(t.combo, Qt::Key_End);
    QTest::keyClicks(t.combo, "zq");
    QTest::keyClick(t.combo, Qt::Key_Down);
    QTest::keyClick(t.combo, Qt::Key_Escape);
    EXPECT_FALSE(t.combo->listVisible());
    // With no lookup source left, closing up writes the text just as it was typed after the "B".
    EXPECT_EQ(t.db.orders->fieldByName("code")->asString(), "Bzq");
    t.db.sources.front().reset();   // the data source
    EXPECT_EQ(t.combo->dataSource(), nullptr);
    EXPECT_EQ(edit->dataSource(), nullptr);
    // Qt's property system must report null as well and not a pointer to the freed source.
    EXPECT_EQ(t.combo->property("DataSource").value<QObject*>(), nullptr);
    // Leaving the combo closes up once more, now with both sources gone. No check follows; getting
    // through it is the test.
    QTest::keyClick(t.combo, Qt::Key_Tab);
}

// ---------------------------------------------------------------- list

struct ListHost {
    Lookup db;
    Recorder rec;
    Host host;
    TDBLookupList* list;
    int clicks = 0;
    ListHost() {
        list = rec.make<TDBLookupList>(&host.window, "list");
        list->setDataSource(db.src);
        list->setDataField("code");
        list->setLookupSource(db.codeSrc);
        list->setLookupField("code");
        // Two display fields give the model two columns, the key in column 0 and the name in
        // column 1.
        list->setLookupDisplay("code;name");
        list->OnClick = [this](QObject*) { ++clicks; };
    }
};

TEST(LookupListGui, CreationState) {
    TDBLookupList list;
    EXPECT_EQ(list.size(), QSize(121, 97));
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    // Asked relative to the list, because the list itself is not shown and a plain isVisible()
    // would be false for any header.
    EXPECT_FALSE(list.verticalHeader()->isVisibleTo(&list));
    EXPECT_FALSE(list.horizontalHeader()->isVisibleTo(&list));
    // -1 stands for no highlighted row.
    EXPECT_EQ(list.hiliteRow(), -1);
    EXPECT_EQ(list.Value(), "");
    EXPECT_EQ(list.options(), TDBLookupList::TDBLookupListOptions());
    EXPECT_EQ(list.borderStyle(), TDBLookupList::bsSingle);
    list.setOptions(TDBLookupList::loTitles);
    // The title row takes one place, so the offset goes to 1.
    EXPECT_EQ(list.titleOffset(), 1);
}

TEST(LookupListGui, HighlightFollowsTheValueAndChoosingWrites) {
    ListHost t;
    EXPECT_EQ(t.list->Value(), "B");
    EXPECT_EQ(t.list->lookupModel().columnCount(), 2);
    EXPECT_FALSE(t.list->isHighlighted(0));
    // B is the third code, hence row 2.
    EXPECT_TRUE(t.list->isHighlighted(2));
    EXPECT_EQ(t.list->lookupModel().data(t.list->lookupModel().index(1, 1)).toString(), "Beta");
    ASSERT_TRUE(t.host.show());
    // Click a row: edits, chooses, fires OnClick; the record's write takes the key.
    const QRect r = t.list->visualRect(t.list->lookupModel().index(1, 0));
    // An item view takes mouse events on its viewport, and visualRect() is given in the viewport's
    // coordinates.
    QTest::mouseClick(t.list->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(t.db.orders->state(), DataSetState::Edit);
    EXPECT_EQ(t.list->Value(), "ABD");
    EXPECT_EQ(t.list->DisplayValue(), "ABD");
    EXPECT_EQ(t.clicks, 1);
    // Choosing also moves the lookup dataset. Record numbers start at 1, so row 1 is record 2.
    EXPECT_EQ(t.db.codes->recNo(), 2);
    t.db.orders->post();
    EXPECT_EQ(t.db.stored(1), "ABD");
}

TEST(LookupListGui, KeysEscapeInsertAndNavigation) {
    ListHost t;
    t.db.orders->next();   // no code: nothing highlighted
    ASSERT_TRUE(t.host.show());
    t.list->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(t.list->highlightedRow(), -1);
    QTest::keyClick(t.list, Qt::Key_PageDown);   // no row highlighted: the first is chosen
    EXPECT_EQ(t.db.orders->state(), DataSetState::Edit);
    EXPECT_EQ(t.list->Value(), "ABC");
    QTest::keyClick(t.list, Qt::Key_Down);
    EXPECT_EQ(t.list->Value(), "ABD");
    QTest::keyClick(t.list, Qt::Key_End);
    EXPECT_EQ(t.list->Value(), "B");
    // One click event for each row chosen by PageDown, Down and End.
    EXPECT_EQ(t.clicks, 3);
    // Insert is swallowed: it neither changes the choice nor adds a record.
    QTest::keyClick(t.list, Qt::Key_Insert);
    EXPECT_EQ(t.list->Value(), "B");
    QTest::keyClick(t.list, Qt::Key_Escape);   // the field's value again
    // This order's code is NULL, so going back to the field's value leaves the list empty.
    EXPECT_EQ(t.list->Value(), "");
    QTest::keyClicks(t.list, "q");   // a character only puts the link into edit
    EXPECT_EQ(t.db.orders->state(), DataSetState::Edit);
}

TEST(LookupListGui, AFailingCalculatedFieldPaintsEmptyAndLogsOnce) {
    Tables t;
    t.exec("CREATE TABLE codes (code VARCHAR(10) PRIMARY KEY)");
    // Thirty keys, K00 to K29, padded to two digits. Many rows are then painted with a failing
    // field, and the log must still hold one line.
    for (int i = 0; i < 30; ++i)
        t.exec(QString("INSERT INTO codes VALUES ('K%1')").arg(i, 2, 10, QChar('0')));
    auto ds = std::make_unique<db::Table>();
    ds->connection = t.file.conn.get();
    ds->tableName = "codes";
    // The fields are made by hand: the definitions are read from the table, the code field is
    // created from the first of them, and the calculated label is added before the dataset is
    // opened.
    ds->fieldDefs().update();
    ds->fieldDefs().createField(0, ds.get());
    auto* label = new db::Field(db::FieldType::String, ds.get());
    label->setFieldName("label");
    label->size = 20;
    label->kind = db::FieldKind::Calculated;
    label->setDataSet(ds.get());
    // Off while the dataset opens, so the handler works at first; the failure is switched on
    // before the first paint.
    bool fail = false;
    ds->onCalcFields = [&](db::DataSet& d) {
        if (fail)
            db::raise("no label");
        d.fieldByName("label")->setAsString("L" + d.fieldByName("code")->asString());
    };
    ds->open();
    // The source, the recorder and the host are declared after the dataset, so they are destroyed
    // before it.
    db::DataSource src;
    src.setDataSet(ds.get());
    Recorder rec;
    Host host;
    auto* list = rec.make<TDBLookupList>(&host.window, "list");
    list->setLookupSource(&src);
    list->setLookupField("code");
    list->setLookupDisplay("code;label");
    list->resize(300, 200);
    fail = true;
    // Discards the labels calculated so far; otherwise painting could use them and never reach the
    // failing handler.
    ds->invalidateCalcFields();
    ASSERT_TRUE(host.show());
    for (int i = 0; i < 3; ++i) {
        // repaint() paints at once, whereas several update() calls could be merged into one paint.
        list->viewport()->repaint();
        QApplication::processEvents();
    }
    EXPECT_EQ(list->lookupModel().data(list->lookupModel().index(0, 1)).toString(), "");
    // The failure is confined to its own column; the key in the same row is still shown.
    EXPECT_EQ(list->lookupModel().data(list->lookupModel().index(0, 0)).toString(), "K00");
    EXPECT_EQ(rec.logs, QStringList({"no label"}));
    // The error goes to the log and not to a message box, which would open in the middle of
    // painting.
    EXPECT_TRUE(rec.dialogs.transcript().isEmpty());
    EXPECT_EQ(ds->recNo(), 1);   // painting moved nothing
}

} // namespace
