// The data-aware edit, label, check box, radio group, memo and navigator
// over real SQLite tables.
#include "common/qtprint.h"
#include "common/tabledataset.h"
#include "controls/mydbctrls.h"
#include "platform/rtl/formatsettings.h"
#include "tests/controls/controlfixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMetaEnum>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace controls;
using ctltest::Host;
using ctltest::People;
using ctltest::Recorder;
using ctltest::Tables;
using db::DataSetState;

namespace {

struct Items : Tables {
    db::Table* items;
    db::DataSource* src;
    Items() {
        exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER, "
             "price REAL, flag VARCHAR(10), ok BOOLEAN, color VARCHAR(10), notes CLOB, born DATE)");
        exec("INSERT INTO items VALUES (1, 'Smith', 10, 1234.5, 'yes', 1, 'Red', 'line one', "
             "'2014-08-05')");
        exec("INSERT INTO items VALUES (2, 'Jones', 20, 2.25, 'NO', 0, 'G', NULL, NULL)");
        exec("INSERT INTO items VALUES (3, 'Brown', 30, NULL, 'maybe', NULL, 'g', 'x', NULL)");
        exec("INSERT INTO items VALUES (4, 'White', 40, NULL, NULL, NULL, NULL, NULL, NULL)");
        items = open("items");
        src = source(items);
    }
    QString stored(int id, const char* column) {
        return file.scalar(QString("SELECT %1 FROM items WHERE id = %2").arg(column).arg(id)).toString();
    }
};

template <class C>
C* bound(Recorder& rec, QWidget* parent, const QString& name, db::DataSource* src, const char* field) {
    C* c = rec.make<C>(parent, name);
    c->setDataSource(src);
    c->setDataField(field);
    return c;
}

// ---------------------------------------------------------------- edit

TEST(DBEditGui, TypingEditsAndExitWritesBeforeOnExit) {
    Items db;
    Recorder rec;
    Host host;
    auto* name = bound<TDBEdit>(rec, &host.window, "name", db.src, "name");
    auto* qty = bound<TDBEdit>(rec, &host.window, "qty", db.src, "qty");
    qty->move(10, 40);
    QString atExit;
    DataSetState stateAtExit = DataSetState::Inactive;
    name->OnExit = [&](QObject*) {
        atExit = db.items->fieldByName("name")->asString();
        stateAtExit = db.items->state();
    };
    ASSERT_TRUE(host.show());
    ASSERT_TRUE(name->hasFocus());
    EXPECT_EQ(name->selectedText(), "Smith");   // entered by the window: all selected
    QTest::keyClick(name, Qt::Key_End);
    EXPECT_EQ(db.items->state(), DataSetState::Browse);
    QTest::keyClicks(name, "X");
    EXPECT_EQ(db.items->state(), DataSetState::Edit);
    QTest::keyClicks(name, "yz");
    EXPECT_EQ(name->text(), "SmithXyz");
    EXPECT_EQ(db.items->fieldByName("name")->asString(), "Smith");   // not before exit
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_EQ(atExit, "SmithXyz");
    EXPECT_EQ(stateAtExit, DataSetState::Edit);
    EXPECT_EQ(db.items->state(), DataSetState::Edit);
    db.items->post();
    EXPECT_EQ(db.stored(1, "name"), "SmithXyz");
}

TEST(DBEditGui, EscapeRestoresAndSelectsAll) {
    Items db;
    Recorder rec;
    Host host;
    auto* name = bound<TDBEdit>(rec, &host.window, "name", db.src, "name");
    ASSERT_TRUE(host.show());
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "zz");
    EXPECT_EQ(name->text(), "Smithzz");
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(name->text(), "Smith");
    EXPECT_EQ(name->selectedText(), "Smith");
    EXPECT_FALSE(db.items->fieldByName("name")->asString() != "Smith");
}

TEST(DBEditGui, ReadOnlyNeverLeavesBrowse) {
    Items db;
    Recorder rec;
    Host host;
    auto* name = bound<TDBEdit>(rec, &host.window, "name", db.src, "name");
    name->setReadOnly(true);
    ASSERT_TRUE(host.show());
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "abc");
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(db.items->state(), DataSetState::Browse);
    EXPECT_EQ(name->text(), "Smith");
    EXPECT_TRUE(name->isReadOnly());
}

TEST(DBEditGui, NothingChangesWhileTheLinkRefusesToEdit) {
    Items db;
    Recorder rec;
    Host host;
    auto* name = bound<TDBEdit>(rec, &host.window, "name", db.src, "name");
    ASSERT_TRUE(host.show());
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "a");
    QTest::keyClick(name, Qt::Key_Left);   // a new undo step
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "b");
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);   // allowed while editing
    ASSERT_EQ(name->text(), "Smitha");
    db.items->post();
    ASSERT_EQ(db.items->state(), DataSetState::Browse);
    ASSERT_TRUE(name->isUndoAvailable() && name->isRedoAvailable());
    db.src->autoEdit = false;
    EXPECT_FALSE(name->isReadOnly());   // gated, not read-only: the caret stays

    QApplication::clipboard()->setText("PASTED");
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClicks(name, "q");
    EXPECT_EQ(name->text(), "Smitha");
    name->selectAll();
    std::unique_ptr<QMenu> menu(name->contextMenu());
    int triggered = 0;
    for (QAction* a : menu->actions()) {
        const QString t = a->text().section(u'\t', 0, 0).remove(u'&');
        if (t == "Paste" || t == "Undo" || t == "Redo" || t == "Cut" || t == "Delete") {
            a->setEnabled(true);
            a->trigger();
            ++triggered;
        }
    }
    EXPECT_EQ(triggered, 5);
    EXPECT_EQ(name->text(), "Smitha");
    EXPECT_EQ(db.items->state(), DataSetState::Browse);

    // The same menu paste goes in once editing is allowed.
    db.src->autoEdit = true;
    name->selectAll();
    std::unique_ptr<QMenu> again(name->contextMenu());
    for (QAction* a : again->actions())
        if (a->text().section(u'\t', 0, 0).remove(u'&') == "Paste")
            a->trigger();
    EXPECT_EQ(name->text(), "PASTED");
    EXPECT_EQ(db.items->state(), DataSetState::Edit);
}

TEST(DBEditGui, CharactersTheFieldRefusesBeepAndAreDropped) {
    Items db;
    Recorder rec;
    Host host;
    auto* qty = bound<TDBEdit>(rec, &host.window, "qty", db.src, "qty");
    ASSERT_TRUE(host.show());
    QTest::keyClick(qty, Qt::Key_End);
    QTest::keyClicks(qty, "5a-");
    EXPECT_EQ(qty->text(), "105-");
    EXPECT_EQ(rec.beeps, 1);
}

TEST(DBEditGui, MaxLengthAlignmentAndDisplayText) {
    Items db;
    Recorder rec;
    Host host;
    auto* name = bound<TDBEdit>(rec, &host.window, "name", db.src, "name");
    auto* price = bound<TDBEdit>(rec, &host.window, "price", db.src, "price");
    price->move(10, 40);
    db.items->fieldByName("price")->displayFormat = "#,##0.00";
    db.items->first();   // shows the format
    EXPECT_EQ(name->maxLengthSetting(), 20);
    EXPECT_EQ(name->maxLength(), 20);
    EXPECT_EQ(price->text(), "1,234.50");
    EXPECT_EQ(price->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(name->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    ASSERT_TRUE(host.show());
    price->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(price->text(), "1234.5");
    EXPECT_EQ(price->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    name->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(price->text(), "1,234.50");
    EXPECT_EQ(price->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // An explicit MaxLength is kept.
    auto* other = new TDBEdit(&host.window);
    other->setMaxLengthSetting(5);
    other->setDataSource(db.src);
    other->setDataField("name");
    EXPECT_EQ(other->maxLength(), 5);
}

TEST(DBEditGui, AFailingWriteKeepsTheFocusAndRunsNoExit) {
    Items db;
    Recorder rec;
    Host host;
    auto* name = bound<TDBEdit>(rec, &host.window, "name", db.src, "name");
    auto* qty = bound<TDBEdit>(rec, &host.window, "qty", db.src, "qty");
    qty->move(10, 40);
    db.items->fieldByName("name")->onValidate = [](db::Field& f) {
        if (f.asString().contains(u'!'))
            db::raise("No exclamations");
    };
    ASSERT_TRUE(host.show());
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "!");
    rec.trace.clear();
    QTest::keyClick(name, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(rec.errors(), QStringList({"No exclamations"}));
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->selectedText(), name->text());
    EXPECT_TRUE(rec.trace.isEmpty()) << rec.trace.join(' ').toStdString();
    EXPECT_EQ(db.items->fieldByName("name")->asString(), "Smith");
    // Mended and left again: written, then the exit and the next enter.
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_EQ(rec.trace, QStringList({"exit:name", "enter:qty"}));
    EXPECT_EQ(rec.errors().size(), 1);
}

TEST(DBEditGui, OnKeyPressSeesReturnAndAClearedCharacterInsertsNothing) {
    Items db;
    Recorder rec;
    Host host;
    auto* name = bound<TDBEdit>(rec, &host.window, "name", db.src, "name");
    QStringList seen;
    name->OnKeyPress = [&](QObject*, QChar& ch) {
        seen << (ch == u'\r' ? QStringLiteral("CR") : QString(ch));
        if (ch == u'q')
            ch = QChar();
    };
    ASSERT_TRUE(host.show());
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClicks(name, "qa");
    EXPECT_EQ(seen, QStringList({"CR", "CR", "q", "a"}));
    EXPECT_EQ(name->text(), "Smitha");
}

TEST(DBEditGui, IncompleteMaskedTextIsRefusedWithABeep) {
    Items db;
    Recorder rec;
    Host host;
    db.items->fieldByName("flag")->setEditMask("000-000;0;_");
    auto* flag = bound<TDBEdit>(rec, &host.window, "flag", db.src, "flag");
    auto* qty = bound<TDBEdit>(rec, &host.window, "qty", db.src, "qty");
    qty->move(10, 40);
    ASSERT_TRUE(host.show());
    flag->setCursorPosition(0);
    QTest::keyClicks(flag, "12");
    rec.trace.clear();
    QTest::keyClick(flag, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(flag->hasFocus());
    EXPECT_EQ(flag->cursorPosition(), 2);
    EXPECT_FALSE(flag->hasSelectedText());
    EXPECT_EQ(rec.beeps, 1);
    EXPECT_TRUE(rec.dialogs.transcript().isEmpty());
    EXPECT_TRUE(rec.logs.isEmpty());
    EXPECT_TRUE(rec.trace.isEmpty());
    // Escape puts the field's value back; the complete text is written.
    QTest::keyClick(flag, Qt::Key_Escape);
    EXPECT_EQ(flag->Text(), "");   // "yes" does not fit the mask's digits
    flag->setCursorPosition(0);
    QTest::keyClicks(flag, "123456");
    QTest::keyClick(flag, Qt::Key_Tab);
    EXPECT_EQ(db.items->fieldByName("flag")->asString(), "123456");
    EXPECT_EQ(rec.trace, QStringList({"exit:flag", "enter:qty"}));
}

// ---------------------------------------------------------------- check box

TEST(DBCheckBoxGui, ValueListsGiveTheStateAndClicksWriteTheFirstValue) {
    Items db;
    Recorder rec;
    Host host;
    auto* box = bound<TDBCheckBox>(rec, &host.window, "flag", db.src, "flag");
    box->setValueChecked("Y; Yes");
    box->setValueUnchecked("N;No");
    int clicks = 0;
    box->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, box);
        ++clicks;
    };
    const Qt::CheckState want[] = {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked,
                                   Qt::PartiallyChecked};
    QList<Qt::CheckState> seen;
    for (db.items->first(); !db.items->eof(); db.items->next())
        seen << box->State();
    EXPECT_EQ(seen, QList<Qt::CheckState>(std::begin(want), std::end(want)));
    // yes -> no -> maybe: each scroll that changes the state is a click
    EXPECT_EQ(clicks, 2);

    ASSERT_TRUE(host.show());
    db.items->first();
    db.items->moveBy(2);   // "maybe": grayed
    clicks = 0;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(box->State(), Qt::Checked);
    db.items->post();
    EXPECT_EQ(db.stored(3, "flag"), "Y");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(box->State(), Qt::Unchecked);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));   // AllowGrayed off: back to checked
    EXPECT_EQ(box->State(), Qt::Checked);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    db.items->post();
    EXPECT_EQ(db.stored(3, "flag"), "N");
    EXPECT_EQ(clicks, 4);
}

TEST(DBCheckBoxGui, BooleanFieldsAndReadOnlyDataSets) {
    Items db;
    Recorder rec;
    Host host;
    auto* box = bound<TDBCheckBox>(rec, &host.window, "ok", db.src, "ok");
    EXPECT_EQ(box->State(), Qt::Checked);
    db.items->next();
    EXPECT_EQ(box->State(), Qt::Unchecked);
    db.items->next();
    EXPECT_EQ(box->State(), Qt::PartiallyChecked);
    ASSERT_TRUE(host.show());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(box->State(), Qt::Checked);
    db.items->post();
    EXPECT_EQ(db.stored(3, "ok"), "1");

    db.items->readOnly = true;
    int clicks = 0;
    box->OnClick = [&](QObject*) { ++clicks; };
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(box->State(), Qt::Checked);
    EXPECT_EQ(db.items->state(), DataSetState::Browse);
    EXPECT_EQ(clicks, 0);
}

// ---------------------------------------------------------------- radio group

void clickButton(QRadioButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

struct ColorGroup {
    Items db;
    Recorder rec;
    Host host;
    TDBRadioGroup* group;
    QStringList changes;
    ColorGroup() {
        group = rec.make<TDBRadioGroup>(&host.window, "color");
        group->setItems({"Red", "Green"});
        group->setValues({"", "G"});
        group->setDataSource(db.src);
        group->setDataField("color");
        group->OnChange = [this](QObject*) { changes << group->Value(); };
    }
};

TEST(DBRadioGroupGui, ValuesSelectAndClicksWrite) {
    ColorGroup g;
    EXPECT_EQ(g.group->itemIndex(), 0);   // "Red"
    g.db.items->next();
    EXPECT_EQ(g.group->itemIndex(), 1);   // "G"
    g.db.items->next();
    EXPECT_EQ(g.group->itemIndex(), -1);  // "g": case counts
    EXPECT_FALSE(g.group->button(0)->isChecked() || g.group->button(1)->isChecked());
    EXPECT_EQ(g.changes, QStringList({"G", "g"}));

    ASSERT_TRUE(g.host.show());
    g.db.items->first();
    g.changes.clear();
    clickButton(g.group->button(1));
    EXPECT_EQ(g.db.items->state(), DataSetState::Edit);
    EXPECT_EQ(g.group->Value(), "G");
    g.db.items->post();
    EXPECT_EQ(g.db.stored(1, "color"), "G");
    clickButton(g.group->button(0));
    g.db.items->post();
    EXPECT_EQ(g.db.stored(1, "color"), "Red");
    EXPECT_EQ(g.changes, QStringList({"G", "Red"}));
}

TEST(DBRadioGroupGui, KeysEditAndEscapeResets) {
    ColorGroup g;
    ASSERT_TRUE(g.host.show());
    g.group->button(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(g.group->button(0), Qt::Key_Backspace);
    EXPECT_EQ(g.db.items->state(), DataSetState::Edit);
    g.db.items->cancel();
    QTest::keyClick(g.group->button(0), Qt::Key_Space);
    EXPECT_EQ(g.db.items->state(), DataSetState::Edit);
    clickButton(g.group->button(1));
    EXPECT_EQ(g.group->Value(), "G");
    g.changes.clear();
    QTest::keyClick(g.group->button(1), Qt::Key_Escape);
    EXPECT_EQ(g.group->Value(), "Red");
    EXPECT_EQ(g.group->itemIndex(), 0);
    EXPECT_EQ(g.changes, QStringList({"Red"}));
}

TEST(DBRadioGroupGui, AClickTheLinkRefusesKeepsTheOldButton) {
    ColorGroup g;
    ASSERT_TRUE(g.host.show());
    g.db.src->autoEdit = false;
    clickButton(g.group->button(1));
    EXPECT_TRUE(g.group->button(0)->isChecked());
    EXPECT_FALSE(g.group->button(1)->isChecked());
    EXPECT_EQ(g.group->Value(), "Red");
    EXPECT_TRUE(g.changes.isEmpty());
}

TEST(DBRadioGroupGui, ChangingValuesReselectsFromTheField) {
    ColorGroup g;
    g.db.items->moveBy(2);   // "g"
    EXPECT_EQ(g.group->itemIndex(), -1);
    g.group->setValues({"", "g"});
    EXPECT_EQ(g.group->itemIndex(), 1);
    g.group->setItems({"g", "Green"});
    g.group->setValues({});
    EXPECT_EQ(g.group->itemIndex(), 0);
}

// ---------------------------------------------------------------- memo

TEST(DBMemoGui, AutoDisplayOffShowsTheLabelUntilEnterOrDoubleClick) {
    Items db;
    Recorder rec;
    Host host;
    db.items->fieldByName("notes")->setDisplayLabel("Notes");
    auto* memo = rec.make<TDBMemo>(&host.window, "memo");
    memo->setAutoDisplay(false);
    memo->setDataSource(db.src);
    memo->setDataField("notes");
    EXPECT_EQ(memo->toPlainText(), "(Notes)");
    EXPECT_FALSE(memo->memoLoaded());
    ASSERT_TRUE(host.show());
    QTest::keyClicks(memo, "abc");
    EXPECT_EQ(memo->toPlainText(), "(Notes)");
    EXPECT_EQ(db.items->state(), DataSetState::Browse);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), "line one");
    db.items->next();
    db.items->next();
    EXPECT_EQ(memo->toPlainText(), "(Notes)");
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    EXPECT_EQ(memo->toPlainText(), "x");
}

TEST(DBMemoGui, TypingWaitsForTheLinkAndTheFirstCharacterLands) {
    Items db;
    Recorder rec;
    Host host;
    auto* memo = bound<TDBMemo>(rec, &host.window, "memo", db.src, "notes");
    auto* other = bound<TDBEdit>(rec, &host.window, "name", db.src, "name");
    other->move(250, 10);
    EXPECT_EQ(memo->toPlainText(), "line one");
    ASSERT_TRUE(host.show());
    memo->setFocus(Qt::TabFocusReason);
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(memo, "Z");
    EXPECT_EQ(db.items->state(), DataSetState::Edit);
    EXPECT_EQ(memo->toPlainText(), "Zline one");
    QTest::keyClick(memo, Qt::Key_Return);
    other->setFocus(Qt::TabFocusReason);
    db.items->post();
    EXPECT_EQ(db.stored(1, "notes"), "Z\r\nline one");

    db.src->autoEdit = false;
    memo->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(memo, "Q");
    QTest::keyClick(memo, Qt::Key_Delete);
    EXPECT_EQ(memo->toPlainText(), "Z\nline one");
    EXPECT_FALSE(memo->isReadOnly());
}

TEST(DBMemoGui, AFieldThatIsNoBlobShowsEditTextOnlyWhileFocused) {
    Items db;
    Recorder rec;
    Host host;
    db.items->fieldByName("price")->displayFormat = "#,##0.00";
    auto* memo = bound<TDBMemo>(rec, &host.window, "memo", db.src, "price");
    auto* other = bound<TDBEdit>(rec, &host.window, "name", db.src, "name");
    other->move(250, 10);
    db.items->first();
    EXPECT_EQ(memo->toPlainText(), "1,234.50");
    ASSERT_TRUE(host.show());
    memo->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(memo->toPlainText(), "1234.5");
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(memo->toPlainText(), "1,234.50");
    db.items->readOnly = true;
    db.items->first();
    memo->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(memo->toPlainText(), "1,234.50");   // cannot modify: display text
}

// ---------------------------------------------------------------- label

TEST(DBTextGui, PlainDisplayTextAndAutoSize) {
    Items db;
    Recorder rec;
    Host host;
    db.exec("UPDATE items SET name = '<b>x</b> &amp;' WHERE id = 2");
    db.items->refresh();
    auto* label = bound<TDBText>(rec, &host.window, "label", db.src, "name");
    EXPECT_EQ(label->size(), QSize(65, 17));
    EXPECT_EQ(label->text(), "Smith");
    db.items->next();
    EXPECT_EQ(label->text(), "<b>x</b> &amp;");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->size(), QSize(65, 17));
    label->setAutoSize(true);
    const QFontMetrics fm(label->font());
    EXPECT_EQ(label->size(), QSize(fm.horizontalAdvance("<b>x</b> &amp;"), fm.height()));
    db.items->next();
    EXPECT_EQ(label->width(), fm.horizontalAdvance("Brown"));
    label->setDataSource(nullptr);
    EXPECT_EQ(label->text(), "");
}

TEST(DBTextGui, AFailingCalculatedFieldShowsEmptyTextAndLogsOnce) {
    Tables t;
    t.exec("CREATE TABLE n (id INTEGER PRIMARY KEY, qty INTEGER)");
    t.exec("INSERT INTO n VALUES (1, 5)");
    t.exec("INSERT INTO n VALUES (2, 6)");
    auto ds = std::make_unique<db::Table>();
    ds->connection = t.file.conn.get();
    ds->tableName = "n";
    ds->fieldDefs().update();
    for (int i = 0; i < ds->fieldDefs().count(); ++i)
        ds->fieldDefs().createField(i, ds.get());
    auto* doubled = new db::Field(db::FieldType::Integer, ds.get());
    doubled->setFieldName("doubled");
    doubled->kind = db::FieldKind::Calculated;
    doubled->setDataSet(ds.get());
    bool fail = false;
    ds->onCalcFields = [&](db::DataSet& d) {
        if (fail)
            db::raise("calc failed");
        d.fieldByName("doubled")->setValue(d.fieldByName("qty")->asInteger() * 2);
    };
    ds->open();
    db::DataSource src;
    src.setDataSet(ds.get());
    Recorder rec;
    Host host;
    auto* label = bound<TDBText>(rec, &host.window, "label", &src, "doubled");
    EXPECT_EQ(label->text(), "10");
    ASSERT_TRUE(host.show());
    fail = true;
    for (int i = 0; i < 3; ++i) {
        ds->invalidateCalcFields();
        ds->dataEvent(db::DataEvent::DataSetChange);
        label->repaint();
        QApplication::processEvents();
    }
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(rec.logs, QStringList({"calc failed"}));
    EXPECT_TRUE(rec.dialogs.transcript().isEmpty());
    fail = false;
    ds->invalidateCalcFields();
    ds->dataEvent(db::DataEvent::DataSetChange);
    EXPECT_EQ(label->text(), "10");
}

// ---------------------------------------------------------------- navigator

using Nav = TDBNavigator;

Nav::TNavButtonSet buttonSet(int bits) { return Nav::TNavButtonSet::fromInt(bits); }

TEST(NavigatorLayout, BarSizeButtonsAndParking) {
    struct Case {
        const char* what;
        QSize asked;
        int visible;
        Nav::TDBNavigatorKind kind;
        bool aligned;
        QSize bar;
        int buttonWidth, buttonHeight;
        std::vector<int> lengths;   // of the visible buttons along the bar, in order
    };
    const auto H = Nav::dbnHorizontal, V = Nav::dbnVertical;
    const Case cases[] = {
        {"241 wide, ten buttons, not aligned: cut to 240", {241, 25}, 0x3FF, H, false, {240, 25}, 24, 25,
         {24, 24, 24, 24, 24, 24, 24, 24, 24, 24}},
        {"aligned keeps 241; the sixth button takes the pixel", {241, 25}, 0x3FF, H, true, {241, 25}, 24, 25,
         {24, 24, 24, 24, 24, 25, 24, 24, 24, 24}},
        {"three pixels over go to the second, sixth and ninth", {243, 25}, 0x3FF, H, true, {243, 25}, 24, 25,
         {24, 25, 24, 24, 24, 25, 24, 24, 25, 24}},
        {"one button fills 100", {100, 25}, 0x004, H, false, {100, 25}, 100, 25, {100}},
        {"none visible counts as one", {100, 25}, 0x000, H, false, {100, 25}, 100, 25, {}},
        {"560 with eleven", {560, 40}, 0xBFF, H, false, {550, 40}, 50, 40,
         {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}},
        {"560 with twelve", {560, 40}, 0xFFF, H, false, {552, 40}, 46, 40,
         {46, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46, 46}},
        {"too small: raised to 20 by 18 a button", {50, 10}, 0x00F, H, false, {80, 18}, 20, 18, {20, 20, 20, 20}},
        {"vertical: 18 a button down, 20 across", {10, 100}, 0x3FF, V, false, {20, 180}, 20, 18,
         {18, 18, 18, 18, 18, 18, 18, 18, 18, 18}},
        {"vertical: the height is cut", {25, 241}, 0x007, V, false, {25, 240}, 25, 80, {80, 80, 80}},
        {"vertical aligned: the middle button takes the pixel", {25, 241}, 0x007, V, true, {25, 241}, 25, 80,
         {80, 81, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NavigatorLayout l = navigatorLayout(c.asked, buttonSet(c.visible), c.kind, c.aligned);
        EXPECT_EQ(l.size, c.bar);
        EXPECT_EQ(l.buttonWidth, c.buttonWidth);
        EXPECT_EQ(l.buttonHeight, c.buttonHeight);
        size_t shown = 0;
        int pos = 0;
        for (int i = 0; i < Nav::ButtonCount; ++i) {
            const QRect r = l.buttons[size_t(i)];
            if (c.visible & (1 << i)) {
                ASSERT_LT(shown, c.lengths.size());
                const int len = c.lengths[shown++];
                EXPECT_EQ(r, c.kind == H ? QRect(pos, 0, len, c.bar.height()) : QRect(0, pos, c.bar.width(), len))
                    << "button " << i;
                pos += len;
            } else {
                // Parked just outside the bar at the normal size.
                EXPECT_EQ(r, c.kind == H ? QRect(c.bar.width() + 1, 0, c.buttonWidth, c.buttonHeight)
                                         : QRect(0, c.bar.height() + 1, c.buttonWidth, c.buttonHeight))
                    << "button " << i;
            }
        }
        EXPECT_EQ(shown, c.lengths.size());
    }
}

TEST(NavigatorGui, ANewBarAndWhatItPublishes) {
    Nav nav;
    EXPECT_EQ(nav.size(), QSize(241, 25));
    EXPECT_EQ(nav.FocusedButton(), Nav::nbFirst);
    EXPECT_EQ(nav.buttonHint(Nav::nbFirst), "First record");
    EXPECT_EQ(nav.buttonHint(Nav::nbCancelUpdates), "Locate data");
    EXPECT_EQ(nav.property("VisibleButtons").value<Nav::TNavButtonSet>(), buttonSet(0x3FF));
    EXPECT_EQ(nav.property("MaxErrors").toInt(), -1);
    EXPECT_FALSE(nav.property("Flat").toBool());
    EXPECT_EQ(nav.property("Kind").value<Nav::TDBNavigatorKind>(), Nav::dbnHorizontal);
    EXPECT_TRUE(nav.property("ConfirmDelete").toBool());
    EXPECT_FALSE(nav.property("TabStop").toBool());
    EXPECT_EQ(nav.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(nav.property("Align").value<Nav::TAlign>(), Nav::alNone);
    EXPECT_EQ(nav.property("DataSource").value<db::DataSource*>(), nullptr);
    EXPECT_TRUE(nav.property("Hints").toStringList().isEmpty());
    FindDialog* find = nav.findDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->parent(), &nav);
    EXPECT_EQ(find->FindMode, FindDialog::fmAnyPart);
    EXPECT_EQ(find->FindScore, FindDialog::fsFromFirst);
    EXPECT_EQ(find->FindOption, unsigned(db::loCaseInsensitive));
    for (int i = 0; i < Nav::ButtonCount; ++i) {
        TNavButton* b = nav.button(Nav::TNavigateBtn(i));
        EXPECT_EQ(b->Index(), i);
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(b->parent(), &nav);
        EXPECT_TRUE(b->objectName().isEmpty());
        EXPECT_EQ(b->autoRepeat(), i == Nav::nbPrior || i == Nav::nbNext) << i;
        EXPECT_EQ(b->isHidden(), i >= Nav::nbApplyUpdates) << i;
    }
    EXPECT_EQ(nav.button(Nav::nbNext)->autoRepeatDelay(), 400);
    EXPECT_EQ(nav.button(Nav::nbNext)->autoRepeatInterval(), 100);
}

TEST(NavigatorGui, SizesSetAreCutAtOnceAlsoOnAHiddenWindow) {
    QWidget window;   // never shown
    auto* nav = new Nav(&window);
    nav->setWidth(241);
    EXPECT_EQ(nav->size(), QSize(240, 25));
    EXPECT_EQ(nav->ButtonWidth(), 24);
    EXPECT_EQ(nav->button(Nav::nbRefresh)->geometry(), QRect(216, 0, 24, 25));
    EXPECT_EQ(nav->button(Nav::nbApplyUpdates)->geometry(), QRect(241, 0, 24, 25));

    // One more button: the bar takes the size the new layout gives.
    nav->setVisibleButtons(buttonSet(0xBFF));
    EXPECT_EQ(nav->size(), QSize(231, 25));
    nav->SetBounds(0, 0, 560, 40);
    EXPECT_EQ(nav->geometry(), QRect(0, 0, 550, 40));
    EXPECT_EQ(nav->ButtonWidth(), 50);
    EXPECT_EQ(nav->ButtonHeight(), 40);
    EXPECT_EQ(nav->button(Nav::nbCancelUpdates)->geometry(), QRect(500, 0, 50, 40));
    EXPECT_EQ(nav->property("Width").toInt(), 550);

    // Aligned: no cut.
    nav->setAlign(Nav::alTop);
    nav->setWidth(560);
    EXPECT_EQ(nav->width(), 560);
    nav->setAlign(Nav::alNone);
    EXPECT_EQ(nav->width(), 550);

    // A change of kind swaps width and height, then lays out down the bar.
    nav->setVisibleButtons(buttonSet(0x3FF));
    nav->SetBounds(0, 0, 240, 25);
    nav->setKind(Nav::dbnVertical);
    EXPECT_EQ(nav->size(), QSize(25, 240));
    EXPECT_EQ(nav->ButtonWidth(), 25);
    EXPECT_EQ(nav->ButtonHeight(), 24);
    EXPECT_EQ(nav->button(Nav::nbPrior)->geometry(), QRect(0, 24, 25, 24));
    EXPECT_EQ(nav->button(Nav::nbApplyUpdates)->geometry(), QRect(0, 241, 25, 24));
    nav->setKind(Nav::dbnHorizontal);
    EXPECT_EQ(nav->size(), QSize(240, 25));
}

TEST(NavigatorGui, ASizeFromOutsideIsRaisedToTheButtonsNeed) {
    Host host;
    auto* nav = new Nav(&host.window);
    ASSERT_TRUE(host.show());
    EXPECT_EQ(nav->size(), QSize(240, 25));   // cut once the bar is shown
    nav->resize(95, 10);
    EXPECT_EQ(nav->size(), QSize(200, 18));
    EXPECT_EQ(nav->button(Nav::nbRefresh)->geometry(), QRect(180, 0, 20, 18));
    nav->resize(305, 30);
    EXPECT_EQ(nav->size(), QSize(300, 30));
    EXPECT_EQ(nav->ButtonWidth(), 30);
}

// The enabled buttons by name, in button order.
QString enabledButtons(const Nav& nav) {
    const QMetaEnum names = QMetaEnum::fromType<Nav::TNavigateBtn>();
    QStringList out;
    for (int i = 0; i < Nav::ButtonCount; ++i)
        if (nav.button(Nav::TNavigateBtn(i))->isEnabled())
            out << names.valueToKey(i);
    return out.join(u' ');
}


TEST(NavigatorGui, ButtonStates) {
    People db;
    db.exec("CREATE TABLE nobody (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    auto empty = std::make_unique<db::Table>();
    empty->connection = db.file.conn.get();
    empty->tableName = "nobody";
    empty->readOnly = true;
    empty->open();
    db::DataSource emptySrc;
    emptySrc.setDataSet(empty.get());
    auto closed = std::make_unique<db::Table>();
    db::DataSource closedSrc;
    closedSrc.setDataSet(closed.get());

    struct Case {
        const char* what;
        db::DataSource* src;
        std::function<void(Nav&)> before;
        const char* enabled;
    };
    const Case cases[] = {
        {"no source", nullptr, nullptr, ""},
        {"closed dataset", &closedSrc, nullptr, ""},
        {"empty read-only table", &emptySrc, nullptr, "nbApplyUpdates nbCancelUpdates"},
        {"first record", db.src, [&](Nav&) { db.people->first(); },
         "nbNext nbLast nbInsert nbDelete nbEdit nbRefresh nbApplyUpdates nbCancelUpdates"},
        {"middle record", db.src, [&](Nav&) { db.people->moveBy(2); },
         "nbFirst nbPrior nbNext nbLast nbInsert nbDelete nbEdit nbRefresh nbApplyUpdates nbCancelUpdates"},
        {"last record", db.src, [&](Nav&) { db.people->last(); },
         "nbFirst nbPrior nbInsert nbDelete nbEdit nbRefresh nbApplyUpdates nbCancelUpdates"},
        {"editing the middle record", db.src, [&](Nav&) { db.people->moveBy(2); db.people->edit(); },
         "nbFirst nbPrior nbNext nbLast nbInsert nbDelete nbPost nbCancel nbRefresh nbApplyUpdates nbCancelUpdates"},
        {"a disabled navigator", db.src, [&](Nav& nav) { db.people->moveBy(2); nav.setEnabled(false); }, ""},
        {"a disabled navigator that scrolls", db.src,
         [&](Nav& nav) { nav.setEnabled(false); db.people->moveBy(2); }, ""},
        {"enabled again", db.src, [&](Nav& nav) { db.people->moveBy(2); nav.setEnabled(false); nav.setEnabled(true); },
         "nbFirst nbPrior nbNext nbLast nbInsert nbDelete nbEdit nbRefresh nbApplyUpdates nbCancelUpdates"},
        {"closed while editing", db.src, [&](Nav&) { db.people->edit(); db.people->close(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!db.people->active())
            db.people->open();
        db.people->first();
        Nav nav;
        nav.setVisibleButtons(buttonSet(0xFFF));
        nav.setDataSource(c.src);
        if (c.before)
            c.before(nav);
        EXPECT_EQ(enabledButtons(nav), c.enabled);
        if (db.people->state() != DataSetState::Inactive)
            db.people->cancel();
    }
}

TEST(NavigatorGui, AFreedSourceLeavesNoSourceAndEveryButtonDisabled) {
    People db;
    Nav nav;
    auto src = std::make_unique<db::DataSource>();
    src->setDataSet(db.people);
    nav.setDataSource(src.get());
    ASSERT_NE(enabledButtons(nav), "");
    src.reset();
    EXPECT_EQ(nav.dataSource(), nullptr);
    EXPECT_EQ(nav.findDialog()->dataSource(), nullptr);
    EXPECT_EQ(enabledButtons(nav), "");
    db.people->next();   // nothing left listens
}

// A navigator of every button on a shown window, over the people.
struct NavWindow {
    People db;
    Recorder rec;
    Host host;
    Nav* nav = new Nav(&host.window);
    NavWindow() {
        nav->setServices(rec.services());
        nav->setVisibleButtons(buttonSet(0xFFF));
        nav->setDataSource(db.src);
        nav->move(10, 10);
    }
    void click(Nav::TNavigateBtn b) { QTest::mouseClick(nav->button(b), Qt::LeftButton); }
};

TEST(NavigatorGui, EveryButtonActsOnTheDataset) {
    NavWindow w;
    ASSERT_TRUE(w.host.show());
    db::Table* t = w.db.people;
    w.click(Nav::nbLast);
    EXPECT_EQ(w.db.name(), "Dave");
    w.click(Nav::nbPrior);
    EXPECT_EQ(w.db.name(), "Carol");
    w.click(Nav::nbFirst);
    EXPECT_EQ(w.db.name(), "Ann");
    w.click(Nav::nbNext);
    EXPECT_EQ(w.db.name(), "Bob");

    w.click(Nav::nbEdit);
    EXPECT_EQ(t->state(), DataSetState::Edit);
    t->fieldByName("name")->setAsString("Bobby");
    w.click(Nav::nbPost);
    EXPECT_EQ(t->state(), DataSetState::Browse);
    EXPECT_EQ(w.db.file.scalar("SELECT name FROM people WHERE id = 2").toString(), "Bobby");

    w.click(Nav::nbEdit);
    t->fieldByName("name")->setAsString("Robert");
    w.click(Nav::nbCancel);
    EXPECT_EQ(t->state(), DataSetState::Browse);
    EXPECT_EQ(w.db.name(), "Bobby");
    EXPECT_EQ(w.db.file.scalar("SELECT name FROM people WHERE id = 2").toString(), "Bobby");

    w.click(Nav::nbInsert);
    EXPECT_EQ(t->state(), DataSetState::Insert);
    t->fieldByName("id")->setAsInteger(9);
    t->fieldByName("name")->setAsString("Eve");
    w.click(Nav::nbPost);
    EXPECT_EQ(w.db.stored(), QStringList({"1|Ann", "2|Bobby", "3|Carol", "4|Dave", "9|Eve"}));

    // Another connection adds a row; refresh shows it.
    {
        std::unique_ptr<db::Connection> other = w.db.file.conn->openSibling();
        other->execute({"INSERT INTO people VALUES (10, 'Fay', 'Baku')", {}});
    }
    EXPECT_EQ(t->recordCount(), 5);
    w.click(Nav::nbRefresh);
    EXPECT_EQ(t->recordCount(), 6);
    EXPECT_TRUE(t->locate("name", "Fay"));
    EXPECT_TRUE(w.rec.dialogs.transcript().isEmpty());
}

TEST(NavigatorGui, DeleteAsksWhileConfirmDeleteAndKeepsTheRowOnCancel) {
    NavWindow w;
    ASSERT_TRUE(w.host.show());
    w.click(Nav::nbNext);
    w.rec.dialogs.addChoice(dialogs::Choice::Cancel);
    w.rec.dialogs.addChoice(dialogs::Choice::Ok);
    w.click(Nav::nbDelete);
    EXPECT_EQ(w.db.stored().size(), 4);
    EXPECT_EQ(w.db.name(), "Bob");
    w.click(Nav::nbDelete);
    EXPECT_EQ(w.db.stored(), QStringList({"1|Ann", "3|Carol", "4|Dave"}));
    QStringList asked;
    for (const auto& e : w.rec.dialogs.transcript())
        asked << dialogs::kindName(e.request.kind) + ": " + e.request.shownText();
    EXPECT_EQ(asked, QStringList({"okcancel: Delete record?", "okcancel: Delete record?"}));

    w.rec.dialogs.clearTranscript();
    w.nav->ConfirmDelete = false;
    w.click(Nav::nbDelete);
    EXPECT_EQ(w.db.stored(), QStringList({"1|Ann", "4|Dave"}));
    EXPECT_TRUE(w.rec.dialogs.transcript().isEmpty());
}

TEST(NavigatorGui, BeforeActionOnlyWithAnActiveSourceOnClickAlways) {
    People db;
    Nav nav;
    QStringList trace;
    nav.BeforeAction = [&](QObject* sender, Nav::TNavigateBtn b) {
        EXPECT_EQ(sender, &nav);
        trace << QString("before %1 at %2").arg(b).arg(db.name());
    };
    nav.OnClick = [&](QObject* sender, Nav::TNavigateBtn b) {
        EXPECT_EQ(sender, &nav);
        trace << QString("click %1 at %2").arg(b).arg(db.people->active() ? db.name() : "closed");
    };
    nav.BtnClick(Nav::nbNext);   // no source
    nav.setDataSource(db.src);
    nav.BtnClick(Nav::nbNext);
    const quint64 version = db.people->contentVersion();
    nav.BtnClick(Nav::nbApplyUpdates);
    EXPECT_EQ(db.people->contentVersion(), version);
    EXPECT_EQ(db.people->state(), DataSetState::Browse);
    db.people->close();
    nav.BtnClick(Nav::nbFirst);   // an inactive source
    EXPECT_EQ(trace, QStringList({"click 2 at Ann", "before 2 at Ann", "click 2 at Bob", "before 10 at Bob",
                                  "click 10 at Bob", "click 0 at closed"}));
}

TEST(NavigatorGui, AFailingPostShowsOneErrorAndStaysInEdit) {
    NavWindow w;
    ASSERT_TRUE(w.host.show());
    w.db.people->edit();
    w.db.people->fieldByName("name")->clear();
    w.click(Nav::nbPost);   // nothing leaves the click
    EXPECT_EQ(w.rec.errors(), QStringList({"Field 'name' must have a value"}));
    EXPECT_EQ(w.db.people->state(), DataSetState::Edit);
    EXPECT_TRUE(w.nav->button(Nav::nbPost)->isEnabled());
}

TEST(NavigatorGui, HoldingNextRepeatsAndAnErrorReleasesTheButton) {
    NavWindow w;
    for (int id = 5; id <= 30; ++id)
        w.db.exec(QString("INSERT INTO people VALUES (%1, 'P%1', NULL)").arg(id));
    w.db.people->refresh();
    ASSERT_TRUE(w.host.show());
    TNavButton* next = w.nav->button(Nav::nbNext);
    QTest::mousePress(next, Qt::LeftButton);
    QTest::qWait(700);
    QTest::mouseRelease(next, Qt::LeftButton);
    EXPECT_GT(w.db.people->recNo(), 2);
    EXPECT_TRUE(w.rec.errors().isEmpty());

    // Every move would post a record that cannot be posted.
    w.db.people->edit();
    w.db.people->fieldByName("name")->clear();
    const int at = w.db.people->recNo();
    QTest::mousePress(next, Qt::LeftButton);
    QTest::qWait(700);
    EXPECT_FALSE(next->isDown());
    QTest::mouseMove(next, QPoint(5, 5));   // still held over the button: stays up
    QTest::qWait(550);
    EXPECT_FALSE(next->isDown());
    QTest::mouseRelease(next, Qt::LeftButton);
    EXPECT_EQ(w.rec.errors(), QStringList({"Field 'name' must have a value"}));
    EXPECT_EQ(w.db.people->recNo(), at);
    EXPECT_EQ(w.db.people->state(), DataSetState::Edit);
}

TEST(NavigatorGui, LeftAndRightMoveTheMarkOverVisibleButtons) {
    struct Case {
        const char* what;
        int visible;
        std::vector<std::pair<Qt::Key, Nav::TNavigateBtn>> steps;
    };
    const Case cases[] = {
        {"skipping hidden buttons to the end and back to the start",
         Nav::nbsFirst | Nav::nbsNext | Nav::nbsPost | Nav::nbsCancelUpdates,
         {{Qt::Key_Right, Nav::nbNext}, {Qt::Key_Right, Nav::nbPost}, {Qt::Key_Right, Nav::nbCancelUpdates},
          {Qt::Key_Right, Nav::nbCancelUpdates}, {Qt::Key_Left, Nav::nbPost}, {Qt::Key_Left, Nav::nbNext},
          {Qt::Key_Left, Nav::nbFirst}, {Qt::Key_Left, Nav::nbFirst}}},
        {"the first visible button is an end too", Nav::nbsPrior | Nav::nbsLast,
         {{Qt::Key_Right, Nav::nbPrior}, {Qt::Key_Left, Nav::nbPrior}, {Qt::Key_Right, Nav::nbLast},
          {Qt::Key_Right, Nav::nbLast}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavWindow w;
        w.nav->setVisibleButtons(buttonSet(c.visible));
        ASSERT_TRUE(w.host.show());
        w.nav->setFocus();
        ASSERT_TRUE(w.nav->hasFocus());
        for (const auto& [key, want] : c.steps) {
            QTest::keyClick(w.nav, key);
            EXPECT_EQ(w.nav->FocusedButton(), want);
        }
        EXPECT_EQ(w.db.name(), "Ann");   // moving the mark does nothing else
    }
}

TEST(NavigatorGui, SpaceClicksOnlyAnEnabledFocusedButton) {
    NavWindow w;
    int clicks = 0;
    w.nav->OnClick = [&](QObject*, Nav::TNavigateBtn) { ++clicks; };
    ASSERT_TRUE(w.host.show());
    w.nav->setFocus();
    ASSERT_FALSE(w.nav->button(Nav::nbFirst)->isEnabled());
    QTest::keyClick(w.nav, Qt::Key_Space);
    EXPECT_EQ(clicks, 0);
    QTest::keyClick(w.nav, Qt::Key_Right);
    QTest::keyClick(w.nav, Qt::Key_Right);
    ASSERT_EQ(w.nav->FocusedButton(), Nav::nbNext);
    QTest::keyClick(w.nav, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(w.db.name(), "Bob");
}

TEST(NavigatorGui, F3RepeatsTheLastSearchAsAnExactLocate) {
    NavWindow w;
    ASSERT_TRUE(w.host.show());
    w.nav->setFocus();
    QTest::keyClick(w.nav, Qt::Key_PageDown);   // not one of the bar's keys
    w.db.people->last();
    QTest::keyClick(w.nav, Qt::Key_F3);   // no search yet
    EXPECT_EQ(w.db.name(), "Dave");

    FindDialog* find = w.nav->findDialog();
    ASSERT_TRUE(find->Search("name", "BOB", true));
    EXPECT_EQ(w.db.name(), "Bob");
    w.db.people->last();
    QTest::keyClick(w.nav, Qt::Key_F3);
    EXPECT_EQ(w.db.name(), "Bob");

    // The dialog finds a part; F3 looks for the whole value only.
    ASSERT_TRUE(find->Search("name", "aro", true));
    EXPECT_EQ(w.db.name(), "Carol");
    w.db.people->first();
    QTest::keyClick(w.nav, Qt::Key_F3);
    EXPECT_EQ(w.db.name(), "Ann");

    w.nav->setDataSource(nullptr);
    QTest::keyClick(w.nav, Qt::Key_F3);
    EXPECT_TRUE(w.rec.dialogs.transcript().isEmpty());
}

TEST(NavigatorGui, APressMovesTheMarkAndTabStopDecidesWhetherClicksFocus) {
    NavWindow w;
    auto* first = new QLineEdit(&w.host.window);
    first->move(10, 60);
    w.nav->setParent(nullptr);
    w.nav->setParent(&w.host.window);   // in the tab order after the first edit
    auto* second = new QLineEdit(&w.host.window);
    second->move(10, 100);
    ASSERT_TRUE(w.host.show());
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(w.nav->hasFocus());

    QTest::mouseClick(w.nav->button(Nav::nbLast), Qt::LeftButton);
    EXPECT_EQ(w.nav->FocusedButton(), Nav::nbLast);
    EXPECT_EQ(w.db.name(), "Dave");
    EXPECT_TRUE(second->hasFocus());

    w.nav->setFocus();
    EXPECT_TRUE(w.nav->hasFocus());
    second->setFocus();

    w.nav->setTabStop(true);
    EXPECT_EQ(w.nav->focusPolicy(), Qt::StrongFocus);
    QTest::mouseClick(w.nav->button(Nav::nbFirst), Qt::LeftButton);
    EXPECT_TRUE(w.nav->hasFocus());
    EXPECT_EQ(w.nav->FocusedButton(), Nav::nbFirst);
    EXPECT_EQ(w.db.name(), "Ann");
}

TEST(NavigatorGui, Hints) {
    Nav nav;
    const QStringList defaults = {"First record", "Prior record", "Next record", "Last record",
                                  "Insert record", "Delete record", "Edit record", "Post edit",
                                  "Cancel edit", "Refresh data", "Apply updates", "Locate data"};
    QStringList shown;
    for (int i = 0; i < Nav::ButtonCount; ++i)
        shown << nav.buttonHint(Nav::TNavigateBtn(i));
    EXPECT_EQ(shown, defaults);
    EXPECT_EQ(nav.button(Nav::nbFirst)->toolTip(), "");   // ShowHint is off

    nav.setHints({"Start", "", "", "End", "Add"});
    EXPECT_EQ(nav.buttonHint(Nav::nbFirst), "Start");
    EXPECT_EQ(nav.buttonHint(Nav::nbPrior), "Prior record");
    EXPECT_EQ(nav.buttonHint(Nav::nbNext), "Next record");
    EXPECT_EQ(nav.buttonHint(Nav::nbLast), "End");
    EXPECT_EQ(nav.buttonHint(Nav::nbInsert), "Add");
    EXPECT_EQ(nav.buttonHint(Nav::nbDelete), "Delete record");
    EXPECT_EQ(nav.property("Hints").toStringList(), QStringList({"Start", "", "", "End", "Add"}));

    nav.setShowHint(true);
    EXPECT_EQ(nav.button(Nav::nbFirst)->toolTip(), "Start");
    EXPECT_EQ(nav.button(Nav::nbNext)->toolTip(), "Next record");
    nav.setShowHint(false);
    EXPECT_EQ(nav.button(Nav::nbFirst)->toolTip(), "");
    EXPECT_EQ(nav.toolTip(), "");

    nav.setProperty("Hints", defaults);
    EXPECT_TRUE(nav.hints().isEmpty());
    EXPECT_EQ(nav.buttonHint(Nav::nbFirst), "First record");
}

TEST(NavigatorGui, LocateRunsTheFindDialog) {
    NavWindow w;
    ASSERT_TRUE(w.host.show());
    bool answered = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer.stop();
        answered = true;
        auto* fields = dialog->findChild<QComboBox*>();
        fields->setCurrentIndex(fields->findText("name"));
        dialog->findChild<QLineEdit*>()->setText("ob");
        dialog->accept();
    });
    timer.start();
    w.click(Nav::nbCancelUpdates);
    EXPECT_TRUE(answered);
    EXPECT_EQ(w.db.name(), "Bob");
}

TEST(NavigatorGui, FocusMarkAndGlyphs) {
    NavWindow w;
    w.nav->SetBounds(10, 10, 240, 25);
    ASSERT_TRUE(w.host.show());
    const QImage plain = w.nav->grab().toImage();
    w.nav->setFocus();
    QTest::keyClick(w.nav, Qt::Key_Right);
    ASSERT_EQ(w.nav->FocusedButton(), Nav::nbPrior);
    const QImage marked = w.nav->grab().toImage();
    ASSERT_EQ(plain.size(), marked.size());
    // Only the focused button changed, inside the rectangle inset 3 pixels,
    // whose outline is drawn.
    const QRect mark = w.nav->button(Nav::nbPrior)->geometry().adjusted(3, 3, -3, -3);
    const QRect inner = mark.adjusted(1, 1, -1, -1);
    int outline = 0, outside = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == marked.pixel(x, y))
                continue;
            if (!mark.contains(x, y))
                ++outside;
            else if (!inner.contains(x, y))
                ++outline;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(outline, (2 * (mark.width() + mark.height()) - 4) * 3 / 4);

    // Every glyph is its own, and its disabled image differs.
    QList<QImage> seen;
    for (int i = 0; i < Nav::ButtonCount; ++i) {
        const QIcon icon = w.nav->button(Nav::TNavigateBtn(i))->icon();
        const QImage normal = icon.pixmap(16, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(16, QIcon::Disabled).toImage();
        EXPECT_FALSE(normal.isNull()) << i;
        EXPECT_NE(normal, disabled) << i;
        EXPECT_FALSE(seen.contains(normal)) << i;
        seen << normal;
    }
}

} // namespace
