// The data-aware edit, label, check box, radio group and memo over real
// SQLite tables.
#include "common/qtprint.h"
#include "common/tabledataset.h"
#include "controls/mydbctrls.h"
#include "platform/rtl/formatsettings.h"
#include "tests/controls/controlfixture.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace controls;
using ctltest::Host;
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

} // namespace
