// The record grid over the real dataset layer: options, check-box columns,
// keys, in-place editing, posting, selection and deletion, lookup cells,
// columns and their streams, painting.
#include "common/qtprint.h"
#include "common/sqlite_file.h"
#include "common/tabledataset.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "controls/mydbgrids.h"
#include "platform/codepage/codepage.h"
#include "platform/component/component.h"
#include "platform/db/sqldataset.h"
#include "platform/rtl/sysutils.h"
#include "tests/controls/controlfixture.h"

#include <QBuffer>
#include <QHeaderView>
#include <QListWidget>
#include <QMetaProperty>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace controls;
using ctltest::Host;
using ctltest::Recorder;
using db::DataSetState;
using qktest::MemTable;
using qktest::TableDataSet;
using Grid = TmyCustomDBGrid;

namespace {

// A grid over a table in memory, in a shown window beside an edit the focus
// can leave to.
struct GridHost {
    // Members are destroyed in reverse order, so the window in host goes before the recorder, the
    // source, the dataset and at last the table it reads. Keep this order when adding members. The
    // grid and other pointers are plain, and nothing in this struct deletes them.
    std::shared_ptr<MemTable> table;
    std::unique_ptr<TableDataSet> ds;
    db::DataSource src;
    Recorder rec;
    Host host;
    TmyDBGrid* grid;
    TDBEdit* other;
    // Counted only by the handler that enterAsTab installs. In tests without it this stays 0.
    int keyDowns = 0;

    // The spec names the fields in order, and rows are filled by field name, not by type. Record 3
    // becomes id 3, name "n3", done true (odd numbers are done) and qty 30. Rows are counted from
    // 0 in the grid and the dataset, so the record with id 1 is row 0.
    explicit GridHost(const QString& columns = "id:i*,name:s20,done:b,qty:i", int rows = 10) {
        table = MemTable::make(columns);
        for (int i = 1; i <= rows; ++i) {
            QVariantList values;
            // One value is appended for each field definition, so the list stays in step with the
            // spec. A field with an unknown name, such as code or tint, gets a null.
            for (const db::FieldDef& d : table->defs) {
                if (d.name == u"id") values << i;
                else if (d.name == u"name") values << QString("n%1").arg(i);
                else if (d.name == u"done") values << (i % 2 == 1);
                else if (d.name == u"qty") values << i * 10;
                else values << QVariant();
            }
            table->add(values);
        }
        // The dataset is opened before the source and the grid are joined to it, so the grid finds
        // live fields and builds its default columns at once.
        ds = std::make_unique<TableDataSet>(table);
        ds->open();
        src.setDataSet(ds.get());
        grid = rec.make<TmyDBGrid>(&host.window, "grid");
        grid->setGeometry(10, 10, 460, 260);
        other = rec.make<TDBEdit>(&host.window, "other");
        other->move(10, 300);
        grid->setDataSource(&src);
    }
    // True only when the window came up and the grid really has the focus. Tests wrap it in
    // ASSERT_TRUE because key() and type() send to the focused widget and would otherwise test
    // something else. The trace is cleared last, so it starts after the focus events.
    bool show() {
        if (!host.show())
            return false;
        grid->setFocus();
        QApplication::processEvents();
        rec.trace.clear();
        return grid->hasFocus();
    }
    // Keys go where the focus is, as a user's do.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The target is looked up on each call because an open in-place editor takes the focus
        // from the grid. A failed ASSERT in a helper leaves just the helper; the test that called
        // it runs on.
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, Qt::Key(k), mods);
        QApplication::processEvents();
    }
    void type(const QString& text) {
        // The focus is asked for again before each character. In type("ab") the "a" goes to the
        // grid and opens the editor, and the "b" has to land in that editor.
        for (QChar c : text) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            QTest::keyClicks(w, QString(c));
        }
        QApplication::processEvents();
    }
    // In viewport coordinates, which is why click() sends its events to the viewport and not to
    // the grid. The cell has to be scrolled into view for the point to hit it.
    QPoint cellCenter(int row, int col) {
        return grid->visualRect(grid->model()->index(row, col)).center();
    }
    void click(int row, int col, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cellCenter(row, col));
        QApplication::processEvents();
    }
    // Looked up by name on every call, since closing and opening the dataset makes new fields. A
    // pointer kept across a reopen would be stale.
    db::Field* field(const char* name) { return ds->fieldByName(name); }
    // The columns as the tag makes them: a check-box column among text ones.
    void columns(std::initializer_list<std::pair<const char*, TmyColumn::TmyColumnButtonStyle>> cs) {
        // Clearing brings the default columns back, one per field, and the first Add then replaces
        // them. The result therefore holds exactly the listed columns, in the listed order.
        grid->Columns()->Clear();
        for (const auto& [name, style] : cs) {
            TmyColumn* c = grid->Columns()->Add();
            c->setField(field(name));
            c->setButtonStyle(style);
        }
    }
};

// Used for failure messages. A null value prints as an empty text.
QString text(const QVariant& v) { return v.toString(); }

// ---------------------------------------------------------------- options

TEST(DBGridGui, OptionsDefaultAndMultiSelectAndKoreanSystems) {
    GridHost t;
    // 0x6CFD is 27901 in decimal. Multi-select adds the bit 4096, which gives 31997, so that bit
    // is not part of the default.
    EXPECT_EQ(t.grid->options(), 27901);
    EXPECT_EQ(Grid::kDefaultOptions, 0x6CFD);
    t.grid->setOptions(t.grid->options() | Grid::dgMultiSelect);
    EXPECT_EQ(t.grid->options(), 31997);

    // Published as a set, so that the property statements skip it.
    const int i = t.grid->metaObject()->indexOfProperty("Options");
    // indexOfProperty returns -1 for an unknown name, and property(-1) would give an invalid
    // property to the checks below.
    ASSERT_GE(i, 0);
    const QMetaProperty p = t.grid->metaObject()->property(i);
    EXPECT_TRUE(p.isFlagType());
    EXPECT_EQ(int(p.read(t.grid).value<Grid::TDBGridOptions>()), 31997);

    // The grid looks at the system code page while it is constructed. The page is reset before the
    // expectation, so the extra option must have been set by then, and the second grid, made after
    // the reset, has the plain default.
    ASSERT_TRUE(codepage::setSystemCodePage(949));
    TmyDBGrid korean;
    codepage::resetSystemCodePage();
    EXPECT_EQ(korean.options(), 27901 | Grid::dgAlwaysShowEditor);
    TmyDBGrid plain;
    EXPECT_EQ(plain.options(), 27901);
}

TEST(DBGridGui, ACheckBoxColumnSwitchesEditingOffWhileSelected) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"done", TmyColumn::cbsCheck}, {"qty", TmyColumn::cbsAuto}});
    ASSERT_TRUE(t.show());
    // A value other than the default, so that coming back to x shows the grid restores what was
    // set last and not its built-in options.
    const quint16 x = Grid::kDefaultOptions & ~Grid::dgTabs;   // set after creation
    t.grid->setOptions(x);
    EXPECT_EQ(t.grid->SelectedIndex(), 0);
    t.key(Qt::Key_Right);
    EXPECT_EQ(t.grid->SelectedIndex(), 1);
    // Entering the check column takes away just the editing bit. OriginalOptions keeps the full
    // value, from which the next move restores it.
    EXPECT_EQ(t.grid->options(), x & ~Grid::dgEditing);
    EXPECT_EQ(t.grid->OriginalOptions(), x);
    t.key(Qt::Key_Right);
    EXPECT_EQ(t.grid->options(), x);

    // Starting on the check column: leaving it leaves the options alone.
    GridHost s;
    // Here the check column is already selected when the options are set. No column was entered
    // since, so there is nothing to take away or put back, and x survives the move.
    s.columns({{"done", TmyColumn::cbsCheck}, {"name", TmyColumn::cbsAuto}});
    ASSERT_TRUE(s.show());
    EXPECT_EQ(s.grid->SelectedIndex(), 0);
    s.grid->setOptions(x);
    s.key(Qt::Key_Right);
    EXPECT_EQ(s.grid->SelectedIndex(), 1);
    EXPECT_EQ(s.grid->options(), x);
}

TEST(DBGridGui, ColExitSeesTheOldColumnAndColEnterTheNew) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"qty", TmyColumn::cbsAuto}});
    QStringList seen;
    // The index is read inside the handler, so the recorded text shows what SelectedIndex was at
    // that moment. The move from 0 to 1 must give "exit 0" and then "enter 1". Both handlers are
    // set before the window is shown, so the exact list also proves that showing and focusing
    // raise neither.
    t.grid->OnColExit = [&](QObject* s) { seen << QString("exit %1").arg(static_cast<Grid*>(s)->SelectedIndex()); };
    t.grid->OnColEnter = [&](QObject* s) { seen << QString("enter %1").arg(static_cast<Grid*>(s)->SelectedIndex()); };
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_Tab);
    t.key(Qt::Key_Left);
    EXPECT_EQ(seen, QStringList({"exit 0", "enter 1", "exit 1", "enter 0"}));
}

// ---------------------------------------------------------------- check boxes

TEST(DBGridGui, SpaceAndClicksToggleACheckBoxOnce) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"done", TmyColumn::cbsCheck}});
    // Stays 0 to the end: a click on a check cell toggles the box and is not reported as a cell
    // click.
    int cellClicks = 0;
    t.grid->OnCellClick = [&](TmyColumn*) { ++cellClicks; };
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_Right);
    ASSERT_TRUE(t.field("done")->asBoolean());   // row 1
    t.key(Qt::Key_Space);
    EXPECT_FALSE(t.field("done")->asBoolean());
    EXPECT_EQ(t.ds->state(), DataSetState::Edit);
    // Toggling puts the dataset in edit state without opening the in-place editor, so the second
    // Space toggles again instead of typing a blank.
    EXPECT_FALSE(t.grid->editorShowing());
    t.key(Qt::Key_Space);
    EXPECT_TRUE(t.field("done")->asBoolean());
    EXPECT_FALSE(t.grid->editorShowing());

    // A click on the check cell of row 2 posts row 1 and toggles row 2.
    t.click(1, 1);
    EXPECT_EQ(t.ds->currentRow(), 1);
    EXPECT_TRUE(t.field("done")->asBoolean());   // row 2 was false
    // The record is now current already, and the click toggles it once more. Row 2 goes from false
    // to true and back to false, one change per click.
    t.click(1, 1);
    EXPECT_FALSE(t.field("done")->asBoolean());
    EXPECT_EQ(cellClicks, 0);

    // Read-only grids and columns still toggle.
    t.grid->setReadOnly(true);
    t.key(Qt::Key_Space);
    EXPECT_TRUE(t.field("done")->asBoolean());
    t.grid->setReadOnly(false);
    t.grid->Columns()->Items(1)->setReadOnly(true);
    t.key(Qt::Key_Space);
    EXPECT_FALSE(t.field("done")->asBoolean());
}

TEST(DBGridGui, SpaceInATextColumnStartsEditingWithABlank) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"done", TmyColumn::cbsCheck}});
    ASSERT_TRUE(t.show());
    // On a text column Space is an ordinary typed character: it opens the editor and replaces the
    // old text "n1", so the editor holds one blank and not "n1 ".
    t.key(Qt::Key_Space);
    ASSERT_TRUE(t.grid->editorShowing());
    EXPECT_EQ(t.grid->InplaceEditor()->text(), " ");
    t.type("x");
    EXPECT_EQ(t.grid->InplaceEditor()->text(), " x");
    // Opening the editor and typing already puts the record in edit state, while the field keeps
    // its old value until the cell is left.
    EXPECT_EQ(t.ds->state(), DataSetState::Edit);
    EXPECT_EQ(t.field("name")->asString(), "n1");   // not written yet
}

// One single-field table per case: the column spec, the value stored in its one row, and whether
// the box is ticked for it.
struct CheckCase {
    const char* columns;
    QVariant value;
    bool checked;
};

TEST(DBGridRules, TheCheckRule) {
    // A number is ticked only when it equals 1, so 2 and 0.5 are not. A text is ticked for "1",
    // "t" or "true" without regard to case, and "yes" is not. Null is unticked in every type
    // tried, and so is a date holding 1.0, although its number would match.
    const CheckCase cases[] = {
        {"v:b", true, true},      {"v:b", false, false},   {"v:b", QVariant(), false},
        {"v:i", 1, true},         {"v:i", 2, false},       {"v:i", 0, false},
        {"v:f", 1.0, true},       {"v:f", 0.5, false},     {"v:i", QVariant(), false},
        {"v:s9", "1", true},      {"v:s9", "t", true},     {"v:s9", "True", true},
        {"v:s9", "TRUE", true},   {"v:s9", "0", false},    {"v:s9", "F", false},
        {"v:s9", "yes", false},   {"v:s9", "", false},     {"v:s9", QVariant(), false},
        {"v:d", 1.0, false},
    };
    for (const CheckCase& c : cases) {
        auto table = MemTable::make(c.columns);
        table->add({c.value});
        // Opening leaves the dataset on its first record, the one with the value under test.
        // isChecked is a static function and needs no grid.
        TableDataSet ds(table);
        ds.open();
        EXPECT_EQ(Grid::isChecked(ds.fields()[0]), c.checked) << c.columns << " " << text(c.value).toStdString();
    }
    // A column without a field hands over a null pointer, and this has to read as unticked instead
    // of failing.
    EXPECT_FALSE(Grid::isChecked(nullptr));
}

// The stored value before the toggle and the field's text after it. The text shows both the new
// state and the notation in which it was written.
struct ToggleCase {
    const char* columns;
    QVariant before;
    QString after;   // AsString of the field afterwards
};

TEST(DBGridGui, TheToggleRule) {
    // A text keeps its notation: "true" turns into "False", "t" into "F", "1" into "0". Any other
    // text, such as "no" or the empty one, counts as unticked and becomes "True". The integer 5 is
    // unticked under the check rule, so it becomes 1 and not 0.
    const ToggleCase cases[] = {
        {"v:s9", "true", "False"}, {"v:s9", "false", "True"}, {"v:s9", "no", "True"},
        {"v:s9", "t", "F"},        {"v:s9", "f", "T"},        {"v:s9", "1", "0"},
        {"v:s9", "0", "1"},        {"v:s9", "", "True"},      {"v:i", 5, "1"},
        {"v:i", 1, "0"},           {"v:i", QVariant(), "1"},  {"v:f", 1.0, "0"},
        {"v:b", true, "False"},    {"v:b", QVariant(), "True"},
    };
    for (const ToggleCase& c : cases) {
        auto table = MemTable::make(c.columns);
        table->add({c.before});
        TableDataSet ds(table);
        ds.open();
        db::DataSource src;
        src.setDataSet(&ds);
        TmyDBGrid grid;
        grid.setDataSource(&src);
        // Called directly on a grid that was never shown. toggleField brings the dataset into edit
        // state by itself, so the caller need not do so first.
        grid.toggleField(ds.fields()[0]);
        EXPECT_EQ(ds.state(), DataSetState::Edit) << c.columns;
        EXPECT_EQ(ds.fields()[0]->asString(), c.after) << c.columns << " " << text(c.before).toStdString();
    }
    // A float column takes 0 and 1 as numbers.
    auto table = MemTable::make("v:f");
    // 0.5 is not equal to 1 and so counts as unticked; the toggle goes up to 1.0. The stored data
    // is compared here, where the cases above compare the text.
    table->add({0.5});
    TableDataSet ds(table);
    ds.open();
    db::DataSource src;
    src.setDataSet(&ds);
    TmyDBGrid grid;
    grid.setDataSource(&src);
    grid.toggleField(ds.fields()[0]);
    EXPECT_EQ(ds.fields()[0]->data(), QVariant(1.0));
    // A date stays as it was; the dataset is in edit state all the same.
    auto dates = MemTable::make("v:d");
    dates->add({40000.0});
    TableDataSet dds(dates);
    dds.open();
    db::DataSource dsrc;
    dsrc.setDataSet(&dds);
    TmyDBGrid dgrid;
    dgrid.setDataSource(&dsrc);
    dgrid.toggleField(dds.fields()[0]);
    // The edit state is entered before the type of the field is looked at. No value is written, so
    // modified() stays false.
    EXPECT_EQ(dds.state(), DataSetState::Edit);
    EXPECT_EQ(dds.fields()[0]->asFloat(), 40000.0);
    EXPECT_FALSE(dds.modified());
}

// ---------------------------------------------------------------- editing and posting

TEST(DBGridGui, EditingTwoCellsOfARowPostsOnceOnTheNextRow) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"qty", TmyColumn::cbsAuto}});
    int beforePosts = 0;
    // Counts the attempts to post, next to the table's own count of writes. Both must end at 1 for
    // two edited cells.
    t.ds->beforePost = [&](db::DataSet&) { ++beforePosts; };
    ASSERT_TRUE(t.show());
    t.type("ab");
    t.key(Qt::Key_Tab);
    EXPECT_EQ(t.field("name")->asString(), "ab");   // written when leaving the cell
    EXPECT_EQ(t.ds->state(), DataSetState::Edit);
    // F2 opens the editor on the old text "10". Two Backspaces empty it whether the text starts
    // out selected or the caret stands at its end.
    t.key(Qt::Key_F2);
    t.key(Qt::Key_Backspace);
    t.key(Qt::Key_Backspace);
    t.type("7");
    // Leaving the name cell wrote into the record held by the dataset, not into the table. The
    // table changes when the row is left.
    EXPECT_EQ(t.table->writes, 0);
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.ds->currentRow(), 1);
    EXPECT_EQ(t.table->writes, 1);
    EXPECT_EQ(beforePosts, 1);
    // Table rows keep the order of the spec and not of the grid's columns: index 1 is name and
    // index 3 is qty.
    EXPECT_EQ(t.table->rows[0][1].toString(), "ab");
    EXPECT_EQ(t.table->rows[0][3].toInt(), 7);
}

TEST(DBGridGui, EscapeDropsTheEditorTextThenCancelsTheRecord) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"qty", TmyColumn::cbsAuto}});
    ASSERT_TRUE(t.show());
    t.type("ab");
    t.key(Qt::Key_Tab);
    // Two layers are pending now: "ab" is in the record, and "9" is still only in the editor.
    t.type("9");
    t.key(Qt::Key_Escape);
    // The first Escape drops just the "9": qty reads 10 again, while the edit state and "ab" stay.
    // The second one cancels the record, which brings "n1" back, and nothing was ever written to
    // the table.
    EXPECT_EQ(t.ds->state(), DataSetState::Edit);
    EXPECT_EQ(t.field("qty")->asInteger(), 10);
    EXPECT_EQ(t.field("name")->asString(), "ab");
    t.key(Qt::Key_Escape);
    EXPECT_EQ(t.ds->state(), DataSetState::Browse);
    EXPECT_EQ(t.field("name")->asString(), "n1");
    EXPECT_EQ(t.table->writes, 0);
}

// The runtime's OnKeyDown: Enter posts a Tab to the grid.
void enterAsTab(GridHost& t) {
    // The handler keeps a reference to the host, so the host must outlive it. The key is left
    // unchanged, so the grid still handles Enter itself. The Tab is only queued and comes after
    // Enter is done, and the event has to be on the heap because postEvent takes ownership of it.
    t.grid->OnKeyDown = [&t](QObject*, int& key, Qt::KeyboardModifiers) {
        ++t.keyDowns;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            QCoreApplication::postEvent(t.grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    };
}

TEST(DBGridGui, EnterWritesAndMovesOnKeepingTheEditorMode) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"qty", TmyColumn::cbsAuto}, {"id", TmyColumn::cbsAuto}});
    enterAsTab(t);
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_Right);
    t.type("5");
    ASSERT_TRUE(t.grid->editorShowing());
    // Enter writes the 5 and closes the editor, then the queued Tab moves from qty to id. With the
    // editor closed by then, the new cell has none either.
    t.key(Qt::Key_Return);
    EXPECT_EQ(t.field("qty")->asInteger(), 5);
    EXPECT_EQ(t.grid->SelectedIndex(), 2);
    EXPECT_FALSE(t.grid->editorShowing());

    // On a cell without an editor Enter opens it, and the Tab carries it over.
    t.key(Qt::Key_Left);
    t.key(Qt::Key_Left);
    EXPECT_FALSE(t.grid->editorShowing());
    // The opposite case, on column 0: Enter opens the editor on name, and the Tab moves on to qty
    // while it is open. The editor stays and now shows the 5 written above.
    t.key(Qt::Key_Return);
    EXPECT_EQ(t.grid->SelectedIndex(), 1);
    ASSERT_TRUE(t.grid->editorShowing());
    EXPECT_EQ(t.grid->InplaceEditor()->text(), "5");
    EXPECT_GT(t.keyDowns, 0);   // keys typed into the editor reach OnKeyDown too
}

TEST(DBGridGui, KeyDownHandlersMayClearAKey) {
    GridHost t;
    // The key is passed by reference, and setting it to 0 tells the grid to ignore it. Down is
    // swallowed here, so the current record stays 0.
    t.grid->OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Down)
            key = 0;
    };
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.ds->currentRow(), 0);

    // Without columns the key still reaches OnKeyDown and nothing fails.
    GridHost n;
    // Clearing alone is not enough, since an empty list refills itself with one column per field.
    // Taking the data source away as well leaves no fields to build from.
    n.grid->Columns()->Clear();
    n.grid->setDataSource(nullptr);
    int seen = 0;
    n.grid->OnKeyDown = [&](QObject*, int&, Qt::KeyboardModifiers) { ++seen; };
    ASSERT_TRUE(n.show());
    n.key(Qt::Key_Down);
    n.key(Qt::Key_Space);
    EXPECT_EQ(n.grid->Columns()->Count(), 0);
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(n.rec.errors().isEmpty());
}

TEST(DBGridGui, DownOnTheLastRecordAppendsAndUpCancelsAnUntouchedAppend) {
    GridHost t("id:i*,name:s20", 3);
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(t.ds->currentRow(), 2);
    // The append adds a row to the grid at once, so the model has 4 rows while the table still
    // holds 3 records.
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.ds->state(), DataSetState::Insert);
    EXPECT_EQ(t.grid->model()->rowCount(), 4);
    t.key(Qt::Key_Down);   // an untouched append stays
    EXPECT_EQ(t.ds->state(), DataSetState::Insert);
    // Nothing was entered into the new record, so going up throws it away and returns to the last
    // real record, row 2.
    t.key(Qt::Key_Up);
    EXPECT_EQ(t.ds->state(), DataSetState::Browse);
    EXPECT_EQ(t.grid->model()->rowCount(), 3);
    EXPECT_EQ(t.ds->currentRow(), 2);
    t.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(t.ds->currentRow(), 0);

    // Tab past the last column of the last record appends as well.
    t.key(Qt::Key_End, Qt::ControlModifier);
    // There are two columns here: Right goes to name, the last one. Tab from there wraps to column
    // 0 of a new record.
    t.key(Qt::Key_Right);
    t.key(Qt::Key_Tab);
    EXPECT_EQ(t.ds->state(), DataSetState::Insert);
    EXPECT_EQ(t.grid->SelectedIndex(), 0);
    // Insert inserts at the current record; leaving the grid cancels it untouched.
    t.key(Qt::Key_Up);
    t.key(Qt::Key_Insert);
    EXPECT_EQ(t.ds->state(), DataSetState::Insert);
    t.other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(t.ds->state(), DataSetState::Browse);
    EXPECT_EQ(t.table->rows.size(), 3u);
}

TEST(DBGridGui, CtrlDeleteAsksFirst) {
    GridHost t;
    ASSERT_TRUE(t.show());
    // The answers are used up in order: the first question gets Cancel and keeps 10 records, the
    // second gets Ok and leaves 9.
    t.rec.dialogs.addChoice(dialogs::Choice::Cancel);
    t.rec.dialogs.addChoice(dialogs::Choice::Ok);
    t.key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(t.table->rows.size(), 10u);
    t.key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(t.table->rows.size(), 9u);
    ASSERT_EQ(t.rec.dialogs.transcript().size(), 2);
    EXPECT_EQ(t.rec.dialogs.transcript()[0].request.kind, dialogs::Kind::OkCancel);
    EXPECT_EQ(t.rec.errors(), QStringList({"Delete record?", "Delete record?"}));

    // With rows selected the question is about all of them.
    t.grid->setOptions(t.grid->options() | Grid::dgMultiSelect);
    // The plain click selects row 0 and the Ctrl click adds row 2. Deleting both brings the table
    // from 9 records to 7 and empties the selection.
    t.click(0, 0);
    t.click(2, 0, Qt::ControlModifier);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 2);
    // Cleared so that the next expectation sees just the new question and not the two from before.
    t.rec.dialogs.clearTranscript();
    t.key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(t.rec.errors(), QStringList({"Delete all selected records?"}));
    EXPECT_EQ(t.table->rows.size(), 7u);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 0);
}

TEST(DBGridGui, SelectedRowsDeleteGoesFromTheLast) {
    GridHost t;
    t.grid->setOptions(t.grid->options() | Grid::dgMultiSelect);
    QList<int> deleted;
    // Notes the id of each record just before it goes, which gives the order of the deletions.
    t.ds->beforeDelete = [&](db::DataSet& ds) { deleted << ds.fieldByName("id")->asInteger(); };
    ASSERT_TRUE(t.show());
    t.grid->SelectedRows().Delete();   // none selected: nothing
    EXPECT_EQ(t.table->rows.size(), 10u);
    // This selection is replaced by the plain click on row 1. The two Ctrl clicks then add rows 6
    // and 4, so rows 1, 4 and 6 are selected, with the ids 2, 5 and 7.
    t.click(4, 0);                     // a plain click selects its row only
    t.click(1, 0);
    t.click(6, 0, Qt::ControlModifier);
    t.click(4, 0, Qt::ControlModifier);
    ASSERT_EQ(t.grid->SelectedRows().Count(), 3);
    // The report reads them through the dataset's tag, in the dataset's order.
    t.ds->tag = QVariant::fromValue(QPointer<QObject>(t.grid));
    // The tag holds a guarded pointer to the grid, and rowSelectionOf finds the selection behind
    // it. The rows come back sorted: entry 2 is row 6, although row 4 was clicked last.
    const db::RowSelection* sel = db::rowSelectionOf(t.ds->tag);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->selectedRowCount(), 3);
    EXPECT_EQ(sel->selectedRow(0).row, t.ds->rowIdAt(1));
    EXPECT_EQ(sel->selectedRow(2).row, t.ds->rowIdAt(6));
    // Three entries have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(t.grid->SelectedRows().Items(3), rtl::EListError);
    t.grid->SelectedRows().Delete();
    // Deleting from the end leaves the positions of the remaining selected rows as they were.
    // Going forward, removing row 1 would shift rows 4 and 6 up by one.
    EXPECT_EQ(deleted, QList<int>({7, 5, 2}));
    EXPECT_EQ(t.grid->SelectedRows().Count(), 0);
    EXPECT_EQ(t.table->rows.size(), 7u);
}

TEST(DBGridGui, ShiftExtendsTheSelectionAndAPlainMoveClearsIt) {
    GridHost t;
    t.grid->setOptions(t.grid->options() | Grid::dgMultiSelect);
    ASSERT_TRUE(t.show());
    // Row 2 becomes the anchor. The Shift click on row 5 selects rows 2 to 5, which makes 4, and
    // two Shift moves down reach row 7 and make 6. One move up gives row 7 back and leaves 5.
    t.click(2, 0);
    t.click(5, 0, Qt::ShiftModifier);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 4);
    t.key(Qt::Key_Down, Qt::ShiftModifier);
    t.key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 6);
    t.key(Qt::Key_Up, Qt::ShiftModifier);   // back towards the anchor
    EXPECT_EQ(t.grid->SelectedRows().Count(), 5);
    // A plain key move empties the selection. That differs from a plain click, which leaves the
    // clicked row selected.
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 0);
    // Closing the dataset empties the list.
    t.click(1, 0);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 1);
    t.ds->close();
    EXPECT_EQ(t.grid->SelectedRows().Count(), 0);
}

TEST(DBGridGui, ARefusedPostShowsOnceAndStaysOnTheRecord) {
    // The exclamation mark in the spec makes name a required field, so posting a record without it
    // is refused.
    GridHost t("id:i*,name:s20!,qty:i", 5);
    t.columns({{"name", TmyColumn::cbsAuto}, {"qty", TmyColumn::cbsAuto}});
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_Down);
    // Insert puts the new record in at the current position, so its index is 1, where the checks
    // below expect the grid to stay.
    t.key(Qt::Key_Insert);   // a record without the name it needs
    t.key(Qt::Key_Tab);
    t.type("5");
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.rec.errors(), QStringList({"Field 'name' must have a value"}));
    EXPECT_EQ(t.ds->state(), DataSetState::Insert);
    EXPECT_EQ(t.ds->currentRow(), 1);
    EXPECT_EQ(t.grid->currentIndex().row(), 1);
    // The refused post loses nothing: the 5 typed into the editor had been written to the field
    // before the post was tried.
    EXPECT_EQ(t.field("qty")->asInteger(), 5);
    // A click on another row runs into the same refusal, which makes the second message. Row and
    // column both stay: the selected column is still 1, although the click was in column 0.
    t.click(3, 0);
    EXPECT_EQ(t.rec.errors().size(), 2);
    EXPECT_EQ(t.ds->currentRow(), 1);
    EXPECT_EQ(t.grid->currentIndex().row(), 1);
    EXPECT_EQ(t.grid->SelectedIndex(), 1);
    EXPECT_EQ(t.table->rows.size(), 5u);
}

TEST(DBGridGui, TabOrderIsThePlaceAmongTheParentsControls) {
    Recorder rec;
    Host host;
    auto* before = rec.make<TDBEdit>(&host.window, "before");   // the window's chain goes on outside the panel
    // A stack object declared after the host, so it is destroyed before the window and takes
    // itself off its parent's child list. In the other order the window would try to delete it.
    QWidget panel(&host.window);
    auto* first = rec.make<TDBEdit>(&panel, "first");
    auto* grid = rec.make<TmyDBGrid>(&panel, "grid");
    auto* last = rec.make<TDBEdit>(&panel, "last");
    // Counting starts at 0 within the panel, so the second control has place 1. The edit that sits
    // directly in the window is not counted.
    EXPECT_EQ(grid->tabOrder(), 1);
    // Property names are matched without regard to case: it is written here as "taborder" and read
    // below as "TabOrder".
    ASSERT_TRUE(component::writeProperty(grid, u"taborder", 2));
    EXPECT_EQ(grid->tabOrder(), 2);
    QVariant v;
    ASSERT_TRUE(component::readProperty(grid, u"TabOrder", &v));
    EXPECT_EQ(v.toInt(), 2);
    grid->setTabOrder(0);
    EXPECT_EQ(grid->tabOrder(), 0);
    // Tab from the last edit goes to the grid's place in the chain.
    QList<QWidget*> order;
    // Qt's focus chain is a ring, so the walk ends when it is back at the panel. It also passes
    // widgets outside the panel and inner parts of the controls; the test on the parent leaves
    // those out.
    for (QWidget* w = panel.nextInFocusChain(); w != &panel && order.size() < 100; w = w->nextInFocusChain())
        if (w->parentWidget() == &panel)
            order << w;
    EXPECT_EQ(order, QList<QWidget*>({grid, first, last}));
    grid->setTabOrder(1);
    EXPECT_EQ(grid->tabOrder(), 1);
    (void)before;
}

TEST(DBGridGui, PublishedPropertiesByName) {
    GridHost t;
    struct Case {
        const char16_t* name;
        QVariant value;
    } cases[] = {
        {u"SHOWHINT", true},        {u"ParentFont", false},    {u"parentcolor", true},
        {u"color", int(clRed)},     {u"ReadOnly", true},       {u"FIXEDCOLOR", int(clYellow)},
        {u"DefaultDrawing", false}, {u"parentShowHint", true}, {u"BorderStyle", int(Grid::bsNone)},
    };
    // Each value is read back right after it was written, because a later case may undo an earlier
    // one: setting the colour, for example, clears the ParentColor switch. The values are compared
    // as integers, which covers booleans, colours and enumerations alike.
    for (const Case& c : cases) {
        const std::string name = QString::fromUtf16(c.name).toStdString();
        ASSERT_TRUE(component::writeProperty(t.grid, c.name, c.value)) << name;
        QVariant back;
        ASSERT_TRUE(component::readProperty(t.grid, c.name, &back)) << name;
        EXPECT_EQ(back.toInt(), c.value.toInt()) << name;
    }
    EXPECT_EQ(t.grid->palette().color(QPalette::Base), QColor(255, 0, 0));
    // Writing a value clears the Parent switch that stood for it.
    t.grid->setParentColor(true);
    EXPECT_EQ(t.grid->color(), clBtnFace);   // a plain window's face
    t.grid->setColor(clBlue);
    EXPECT_FALSE(t.grid->parentColor());
    t.grid->setParentFont(true);
    EXPECT_TRUE(t.grid->parentFont());
    // The change goes through the font object and not through a setter of the grid, and it has to
    // clear ParentFont all the same.
    t.grid->fontObject()->setSize(13);
    EXPECT_FALSE(t.grid->parentFont());
    t.grid->setShowHint(true);
    EXPECT_FALSE(t.grid->parentShowHint());
    QVariant none;
    // These names are not published by the grid. Reading them must report failure and not hand
    // back a made-up value.
    for (const char16_t* name : {u"Align", u"Ctl3D", u"Anchors", u"PopupMenu", u"BiDiMode"})
        EXPECT_FALSE(component::readProperty(t.grid, name, &none)) << QString::fromUtf16(name).toStdString();
    QVariant columns;
    ASSERT_TRUE(component::readProperty(t.grid, u"columns", &columns));
    EXPECT_EQ(columns.value<QObject*>(), t.grid->Columns());
    QVariant src;
    ASSERT_TRUE(component::readProperty(t.grid, u"DataSource", &src));
    EXPECT_EQ(src.value<QObject*>(), &t.src);
}

// ---------------------------------------------------------------- lookup cells

// Orders whose code comes from a lookup table with the keys ABC, ABD and B.
struct LookupHost : GridHost {
    std::shared_ptr<MemTable> codeTable;
    std::unique_ptr<TableDataSet> codes;
    TmyColumn* lookup = nullptr;
    int closeUps = 0;

    // The base constructor knows id and qty by name and leaves code and tint null. Each of the
    // three orders then gets the code "B", at index 1 of its row.
    LookupHost() : GridHost("id:i*,code:s10,tint:s10,qty:i", 3) {
        for (auto& r : table->rows)
            r[1] = QStringLiteral("B");
        // The rows were changed directly in the table, behind the dataset, so it is reopened to
        // read them. This makes new fields, which is why the columns are bound to fields
        // afterwards.
        ds->close();
        ds->open();
        codeTable = MemTable::make("code:s10,name:s20");
        codeTable->add({"ABC", "Alpha"});
        codeTable->add({"ABD", "Beta"});
        codeTable->add({"B", "Gamma"});
        codes = std::make_unique<TableDataSet>(codeTable);
        codes->open();
        grid->Columns()->Clear();
        // The qty column stands at 0, the lookup at 1 and the pick list at 2. editLookup and the
        // Tab presses in the tests count on these places.
        grid->Columns()->Add()->setField(field("qty"));
        lookup = grid->Columns()->Add();
        lookup->setField(field("code"));
        lookup->setButtonStyle(TmyColumn::cbsLookup);
        lookup->setLookupDataSet(codes.get());
        // LookupKeyFields names the key in the lookup table, while KeyFields below names the field
        // of the order that receives it. Both are called "code" here, but they belong to different
        // datasets.
        lookup->setLookupKeyFields("code");
        // Two names separated by a semicolon give the drop-down list two columns.
        lookup->setLookupResultField("code;name");
        lookup->setKeyFields("code");
        lookup->setDropDownWidth(200);
        TmyColumn* pick = grid->Columns()->Add();
        pick->setField(field("tint"));
        pick->setPickList({"red", "green", "blue"});
        grid->OnColCloseUp = [this](QObject*) { ++closeUps; };
    }
    TDBGridInplaceEdit* editor() { return grid->InplaceEditor(); }
    // The lookup cell with its editor open on a text.
    void editLookup(const QString& text) {
        // Expects the selection on column 0 and no editor open, since one Right has to land on the
        // lookup column.
        key(Qt::Key_Right);
        key(Qt::Key_F2);
        ASSERT_TRUE(grid->editorShowing());
        // The old "B" is selected so that typing replaces it. With an empty text nothing is typed,
        // and the editor keeps the "B".
        editor()->selectAll();
        type(text);
    }
};

TEST(DBGridLookupGui, DropDownHighlightsWhatLocateFinds) {
    LookupHost t;
    ASSERT_TRUE(t.show());
    t.editLookup("ab");
    EXPECT_EQ(t.editor()->editStyle(), Grid::esPickList);
    EXPECT_TRUE(t.editor()->usesDataList());
    t.key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(t.editor()->listVisible());
    TDBLookupList* list = t.editor()->dataList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // Both ABC and ABD begin with the typed "ab", which is matched without regard to case. The
    // first record that fits is taken.
    EXPECT_EQ(list->Value(), "ABC");
    EXPECT_TRUE(list->isHighlighted(0));
    EXPECT_FALSE(list->isHighlighted(1));
    // Highlighting moves the lookup dataset itself to the found record, while the grid's own
    // dataset stays where it was.
    EXPECT_EQ(t.codes->currentRow(), 0);
    EXPECT_EQ(t.codes->fieldByName("code")->asString(), "ABC");
    EXPECT_EQ(list->lookupModel().columnCount(), 2);
    // Below the cell, as wide as the column asks.
    const QPoint corner = t.editor()->mapToGlobal(QPoint(0, t.editor()->height()));
    EXPECT_EQ(list->geometry().topLeft(), corner);
    EXPECT_EQ(list->width(), 200);
    EXPECT_EQ(t.ds->currentRow(), 0);   // the row stays

    // Escape closes without taking ABC; the close-up is told once.
    t.key(Qt::Key_Escape);
    EXPECT_FALSE(t.editor()->listVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(t.field("code")->asString(), "B");
    EXPECT_EQ(t.closeUps, 1);
    // Once the list is closed its source lets go of the lookup dataset, so later moves in that
    // dataset no longer reach the hidden list.
    EXPECT_EQ(t.editor()->lookupSource()->dataSet(), nullptr);

    // Again, one row down to ABD, and Enter takes it.
    t.key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(t.editor()->listVisible());
    t.key(Qt::Key_Down);
    EXPECT_EQ(list->Value(), "ABD");
    t.key(Qt::Key_Return);
    EXPECT_FALSE(t.editor()->listVisible());
    // Enter writes the key to the field and to the editor together. If the editor still held the
    // typed text, leaving the cell would overwrite the key with it.
    EXPECT_EQ(t.field("code")->asString(), "ABD");
    EXPECT_EQ(t.editor()->text(), "ABD");
    EXPECT_EQ(t.closeUps, 2);
    t.key(Qt::Key_Tab);
    t.key(Qt::Key_Down);   // posts the key, not the typed text
    EXPECT_EQ(t.ds->currentRow(), 1);
    EXPECT_EQ(t.table->rows[0][1].toString(), "ABD");
}

TEST(DBGridLookupGui, DownWithTheEditorOpensTheListAndWithoutItMovesOn) {
    LookupHost t;
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_Right);
    t.key(Qt::Key_F2);
    ASSERT_TRUE(t.grid->editorShowing());
    // With the editor open, a plain Down on a lookup cell does what Alt+Down does and does not
    // change the record.
    t.key(Qt::Key_Down);
    EXPECT_TRUE(t.editor()->listVisible());
    EXPECT_EQ(t.ds->currentRow(), 0);
    EXPECT_EQ(t.editor()->dataList()->Value(), "B");   // the cell's own key
    // The first Escape closes the list and the second closes the editor, so the next Down is again
    // a move to the next record.
    t.key(Qt::Key_Escape);
    t.key(Qt::Key_Escape);   // the editor goes
    EXPECT_FALSE(t.grid->editorShowing());
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.ds->currentRow(), 1);
    EXPECT_FALSE(t.editor()->listVisible());
}

TEST(DBGridLookupGui, MissingKeyFieldsReportOnceAndTellNoCloseUp) {
    LookupHost t;
    t.lookup->setLookupKeyFields("nosuch");
    ASSERT_TRUE(t.show());
    t.editLookup("a");
    t.key(Qt::Key_Down, Qt::AltModifier);
    // The key field is looked for when the list is about to open. The error keeps it shut, so no
    // close-up is reported for a list that never opened.
    EXPECT_EQ(t.rec.errors(), QStringList({"Field 'nosuch' not found"}));
    EXPECT_FALSE(t.editor()->listVisible());
    // The list may not have been created yet, so the pointer is tested before it is used.
    EXPECT_FALSE(t.editor()->dataList() && t.editor()->dataList()->isVisible());
    EXPECT_EQ(t.closeUps, 0);

    // A KeyFields that goes missing while the list is open: the list is
    // closed already when the error comes.
    t.lookup->setLookupKeyFields("code");
    t.key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(t.editor()->listVisible());
    t.lookup->setKeyFields("nosuch");
    // Enter accepts the row and needs KeyFields to know where the key goes. The list closes, the
    // name is not found, and so neither the field is written nor OnColCloseUp called.
    t.key(Qt::Key_Return);
    EXPECT_EQ(t.rec.errors().size(), 2);
    EXPECT_EQ(t.rec.errors().last(), "Field 'nosuch' not found");
    EXPECT_FALSE(t.editor()->listVisible());
    EXPECT_EQ(t.closeUps, 0);
    EXPECT_EQ(t.field("code")->asString(), "B");
}

TEST(DBGridLookupGui, MouseReleaseInsideAcceptsAndAClickOutsideCloses) {
    LookupHost t;
    ASSERT_TRUE(t.show());
    t.editLookup("");
    t.key(Qt::Key_Down, Qt::AltModifier);
    TDBLookupList* list = t.editor()->dataList();
    ASSERT_TRUE(list->isVisible());
    // Row 1 of the list is the record ABD. Press and release are sent apart, as the release inside
    // the list is what accepts the row.
    const QRect row1 = list->visualRect(list->lookupModel().index(1, 0));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row1.center());
    QApplication::processEvents();
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row1.center());
    QApplication::processEvents();
    EXPECT_FALSE(t.editor()->listVisible());
    EXPECT_EQ(t.field("code")->asString(), "ABD");
    EXPECT_EQ(t.closeUps, 1);

    t.key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list->isVisible());
    // A press outside the pop-up: Qt hides it, nothing is taken.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(-20, -20));
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(t.editor()->listVisible());
    EXPECT_EQ(t.field("code")->asString(), "ABD");
    // A close without a choice is reported as well: one call for the accepted row and one for this
    // press outside.
    EXPECT_EQ(t.closeUps, 2);
}

TEST(DBGridLookupGui, APickListLeavesTheLookupListAlone) {
    LookupHost t;
    ASSERT_TRUE(t.show());
    t.editLookup("b");
    t.key(Qt::Key_Down, Qt::AltModifier);
    t.key(Qt::Key_Escape);
    TDBLookupList* list = t.editor()->dataList();
    // Kept for comparison: the pick list must not move, resize or show the lookup list while it is
    // in use.
    const QRect lookupAt = list->geometry();
    t.key(Qt::Key_Tab);   // the pick-list column
    ASSERT_EQ(t.grid->SelectedIndex(), 2);
    ASSERT_TRUE(t.grid->editorShowing());
    EXPECT_EQ(t.editor()->editStyle(), Grid::esPickList);
    EXPECT_FALSE(t.editor()->usesDataList());
    t.key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(t.editor()->listVisible());
    EXPECT_TRUE(t.editor()->pickList()->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->geometry(), lookupAt);
    // The tint is null, so no entry is current at first. The first Down goes to "red" and the
    // second to "green".
    t.key(Qt::Key_Down);
    t.key(Qt::Key_Down);
    t.key(Qt::Key_Return);
    EXPECT_EQ(t.field("tint")->asString(), "green");
    EXPECT_EQ(t.editor()->text(), "green");
    // One close-up from the Escape on the lookup list and one from the pick list.
    EXPECT_EQ(t.closeUps, 2);
}

TEST(DBGridLookupGui, TheEllipsisButtonAndCtrlEnterRaiseEditButtonClick) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsEllipsis}});
    int clicks = 0;
    // The button and Ctrl+Enter must both arrive here, with the grid and not the editor as the
    // sender. Raising the event does not change the field.
    t.grid->OnEditButtonClick = [&](QObject* s) {
        EXPECT_EQ(s, t.grid);
        ++clicks;
    };
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_F2);
    ASSERT_TRUE(t.grid->editorShowing());
    EXPECT_EQ(t.grid->InplaceEditor()->editStyle(), Grid::esEllipsis);
    QToolButton* b = t.grid->InplaceEditor()->button();
    ASSERT_TRUE(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
    t.key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(t.field("name")->asString(), "n1");
}

TEST(DBGridGui, TheEditorStyleTable) {
    GridHost t("id:i*,code:s10,name:s20,ro:s5,ref:i", 2);
    t.ds->fieldByName("ro")->readOnly = true;
    // The set function configures a fresh column bound to the field name. The flag dataList tells
    // apart the two lists that share the style esPickList: false for the column's own pick list,
    // true for the lookup list.
    struct Case {
        const char* name;
        std::function<void(TmyColumn*)> set;
        Grid::TEditStyle want;
        bool dataList;
    } cases[] = {
        {"check", [](TmyColumn* c) { c->setButtonStyle(TmyColumn::cbsCheck); }, Grid::esSimple, false},
        {"none", [](TmyColumn* c) { c->setButtonStyle(TmyColumn::cbsNone); c->setPickList({"a"}); }, Grid::esSimple,
         false},
        {"ellipsis", [](TmyColumn* c) { c->setButtonStyle(TmyColumn::cbsEllipsis); }, Grid::esEllipsis, false},
        {"auto, empty pick list", [](TmyColumn*) {}, Grid::esSimple, false},
        {"auto with a pick list", [](TmyColumn* c) { c->setPickList({"a", "b"}); }, Grid::esPickList, false},
        {"auto, pick list, read-only", [](TmyColumn* c) { c->setPickList({"a"}); c->setReadOnly(true); },
         Grid::esSimple, false},
        {"lookup", [](TmyColumn* c) { c->setButtonStyle(TmyColumn::cbsLookup); c->setKeyFields("code"); },
         Grid::esPickList, true},
        {"lookup, read-only key field",
         [](TmyColumn* c) { c->setButtonStyle(TmyColumn::cbsLookup); c->setKeyFields("ro"); }, Grid::esSimple, false},
        {"lookup, column read-only",
         [](TmyColumn* c) { c->setButtonStyle(TmyColumn::cbsLookup); c->setKeyFields("code"); c->setReadOnly(true); },
         Grid::esSimple, false},
        {"lookup, column read-only written false",
         [](TmyColumn* c) { c->setButtonStyle(TmyColumn::cbsLookup); c->setKeyFields("code"); c->setReadOnly(false); },
         Grid::esPickList, true},
    };
    ASSERT_TRUE(t.show());
    for (const Case& c : cases) {
        // Each case starts from a new column, so no setting of the case before is left over.
        t.grid->Columns()->Clear();
        TmyColumn* col = t.grid->Columns()->Add();
        col->setField(t.field("name"));
        c.set(col);
        t.key(Qt::Key_F2);   // the editor exists, so the lookup switch shows
        EXPECT_EQ(t.grid->editorStyle(), c.want) << c.name;
        ASSERT_NE(t.grid->InplaceEditor(), nullptr);
        EXPECT_EQ(t.grid->InplaceEditor()->usesDataList(), c.dataList) << c.name;
        // Closes the editor, so that the next case opens it anew and its style is worked out for
        // the new column.
        t.key(Qt::Key_Escape);
    }
    // A column without a field: no button.
    t.grid->Columns()->Clear();
    t.grid->Columns()->Add()->setButtonStyle(TmyColumn::cbsLookup);
    EXPECT_EQ(t.grid->editorStyle(), Grid::esSimple);
    // A key field the dataset lacks.
    t.grid->Columns()->Clear();
    TmyColumn* bad = t.grid->Columns()->Add();
    bad->setField(t.field("name"));
    bad->setButtonStyle(TmyColumn::cbsLookup);
    bad->setKeyFields("nosuch");
    try {
        // Called directly, the error reaches the caller as an exception. Through F2 below, the
        // same error ends up as one message to the user.
        t.grid->editorStyle();
        ADD_FAILURE() << "no error";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.message, "Field 'nosuch' not found");
    }
    // Opening the editor there reports it once.
    t.rec.dialogs.clearTranscript();
    t.key(Qt::Key_F2);
    EXPECT_EQ(t.rec.errors(), QStringList({"Field 'nosuch' not found"}));
}

// ---------------------------------------------------------------- columns

TEST(DBGridColumnsGui, NewColumnsRestoreDefaultsAndAssign) {
    GridHost t;
    TDBGridColumns* cols = t.grid->Columns();
    EXPECT_EQ(cols->State(), TDBGridColumns::csDefault);
    EXPECT_EQ(cols->Count(), 4);   // one per field
    // The first Add switches from the generated columns to customised ones and drops the four
    // generated ones, so the count falls to 1.
    TmyColumn* a = cols->Add();
    EXPECT_EQ(cols->State(), TDBGridColumns::csCustomized);
    EXPECT_EQ(cols->Count(), 1);   // the default columns made way
    EXPECT_EQ(a->buttonStyle(), TmyColumn::cbsAuto);
    EXPECT_EQ(a->dropDownRows(), 7);
    EXPECT_EQ(a->dropDownWidth(), 0);
    a->setField(t.field("name"));
    a->setButtonStyle(TmyColumn::cbsLookup);
    a->setLookupDataSet(t.ds.get());
    a->setLookupKeyFields("id");
    a->setLookupResultField("id;name");
    a->setKeyFields("name");
    a->setDropDownWidth(150);
    a->setDropDownRows(4);
    a->setPickList({"k"});
    a->setColor(clYellow);
    a->setWidth(90);
    a->title()->setCaption("Who");
    a->font()->setSize(15);
    EXPECT_EQ(a->title()->caption(), "Who");

    TmyColumn* b = cols->Add();
    b->setField(t.field("qty"));
    b->setButtonStyle(TmyColumn::cbsLookup);
    // The lookup settings of this column get values of their own, so that the checks after Assign
    // can tell a copied setting from one left alone.
    b->setLookupKeyFields("x");
    b->setLookupResultField("y");
    b->setKeyFields("z");
    b->setDropDownWidth(33);
    b->Assign(*a);
    EXPECT_EQ(b->fieldName(), "name");
    EXPECT_EQ(b->field(), t.field("name"));
    EXPECT_EQ(b->color(), clYellow);
    EXPECT_EQ(b->width(), 90);
    EXPECT_EQ(b->font()->size(), 15);
    EXPECT_EQ(b->title()->caption(), "Who");
    EXPECT_EQ(b->dropDownRows(), 4);
    EXPECT_EQ(b->buttonStyle(), TmyColumn::cbsLookup);
    EXPECT_EQ(b->pickList(), QStringList({"k"}));
    // Assign copies look, field, button style, pick list and row count, but none of the lookup
    // settings: the dataset stays null, as it was never set here, and x, y, z and 33 remain.
    EXPECT_EQ(b->lookupDataSet(), nullptr);
    EXPECT_EQ(b->lookupKeyFields(), "x");
    EXPECT_EQ(b->lookupResultField(), "y");
    EXPECT_EQ(b->keyFields(), "z");
    EXPECT_EQ(b->dropDownWidth(), 33);
    EXPECT_EQ(b->AssignedValues(), a->AssignedValues());

    // Goes back to defaults that are taken from the grid and the field: the colour and font size
    // of the grid, the name of the field as caption. The lookup settings and the drop-down sizes
    // are not part of this and stay.
    a->RestoreDefaults();
    EXPECT_EQ(a->buttonStyle(), TmyColumn::cbsAuto);
    EXPECT_TRUE(a->pickList().isEmpty());
    EXPECT_EQ(a->AssignedValues(), TmyColumn::TmyColumnValues());
    EXPECT_EQ(a->color(), t.grid->color());
    EXPECT_EQ(a->font()->size(), t.grid->font().pointSize());
    EXPECT_EQ(a->title()->caption(), "name");
    EXPECT_EQ(a->lookupDataSet(), t.ds.get());
    EXPECT_EQ(a->lookupKeyFields(), "id");
    EXPECT_EQ(a->lookupResultField(), "id;name");
    EXPECT_EQ(a->keyFields(), "name");
    EXPECT_EQ(a->dropDownWidth(), 150);
    EXPECT_EQ(a->dropDownRows(), 4);

    cols->Clear();
    EXPECT_EQ(cols->Count(), 4);   // empty is the default state: one column per field again
    EXPECT_EQ(cols->State(), TDBGridColumns::csDefault);
    // The four default columns have the indexes 0 to 3.
    EXPECT_THROW(cols->Items(4), rtl::EListError);
}

TEST(DBGridColumnsGui, DefaultsComeFromTheFieldAndFollowNewFields) {
    GridHost t;
    t.field("name")->setDisplayLabel("Customer");
    t.field("done")->visible = false;
    t.ds->close();
    t.ds->open();   // new fields: the default columns are made again
    TDBGridColumns* cols = t.grid->Columns();
    // Label and visibility belonged to the old fields and went with them, so the hidden column is
    // back and the count is 4.
    ASSERT_EQ(cols->Count(), 4);
    t.field("name")->setDisplayLabel("Customer");
    t.field("done")->visible = false;
    // Changing a field does not rebuild the default columns by itself; joining the source again
    // does. The hidden field then gets no column, and 3 remain.
    t.grid->setDataSource(nullptr);
    t.grid->setDataSource(&t.src);
    ASSERT_EQ(cols->Count(), 3);
    EXPECT_EQ(cols->Items(1)->title()->caption(), "Customer");
    EXPECT_EQ(cols->Items(0)->alignment(), db::taRightJustify);   // id is a number
    EXPECT_EQ(cols->Items(1)->alignment(), db::taLeftJustify);
    const int zero = QFontMetrics(t.grid->font()).horizontalAdvance(u'0');
    // The width follows the 20 characters of the field: 20 digits plus 4 pixels. With a digit 8
    // pixels wide this gives 164. The header section has to match it.
    EXPECT_EQ(cols->Items(1)->width(), 20 * zero + 4);
    EXPECT_EQ(t.grid->horizontalHeader()->sectionSize(1), 20 * zero + 4);
    // Customised columns keep their field names and bind again.
    cols->Clear();
    // Bound by name, the column survives the close: its field becomes null meanwhile and is found
    // again among the new fields on opening.
    cols->Add()->setFieldName("qty");
    t.ds->close();
    EXPECT_EQ(cols->Items(0)->field(), nullptr);
    t.ds->open();
    EXPECT_EQ(cols->Items(0)->field(), t.field("qty"));
    EXPECT_EQ(cols->Count(), 1);
}

TEST(DBGridColumnsGui, AStreamRoundTripRestoresTheButtonStyleByName) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"done", TmyColumn::cbsCheck}});
    TmyColumn* c = t.grid->Columns()->Items(1);
    c->title()->setCaption("Done?");
    c->setWidth(40);
    c->setDropDownWidth(77);
    c->setPickList({"x", "y"});
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    t.grid->Columns()->SaveToStream(buffer);
    const QByteArray json = buffer.data();
    // The style is stored under its name and not as a number, so the stored text does not depend
    // on the order of the enumeration.
    EXPECT_TRUE(json.contains("\"ButtonStyle\": \"cbsCheck\"")) << json.toStdString();
    EXPECT_FALSE(json.contains("\"Color\"")) << "a colour never written is not stored";

    GridHost u;
    QTemporaryDir dir;
    const QString path = dir.filePath("columns.json");
    t.grid->Columns()->SaveToFile(path);
    u.grid->Columns()->LoadFromFile(path);
    TDBGridColumns* back = u.grid->Columns();
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ(back->State(), TDBGridColumns::csCustomized);
    EXPECT_EQ(back->Items(1)->buttonStyle(), TmyColumn::cbsCheck);
    EXPECT_EQ(back->Items(1)->field(), u.field("done"));
    EXPECT_EQ(back->Items(1)->title()->caption(), "Done?");
    EXPECT_EQ(back->Items(1)->width(), 40);
    EXPECT_EQ(back->Items(1)->pickList(), QStringList({"x", "y"}));
    EXPECT_EQ(back->Items(1)->dropDownWidth(), 0);   // loading goes through Assign
    // The name column had nothing set by hand. It must come back with no assigned values, or
    // defaults would have been frozen into the stream.
    EXPECT_EQ(back->Items(0)->AssignedValues(), TmyColumn::TmyColumnValues());
    EXPECT_THROW(u.grid->Columns()->LoadFromFile(dir.filePath("none.json")), rtl::Exception);
}

// ---------------------------------------------------------------- painting

// Pixels of one colour inside a rectangle of a picture.
int countColor(const QImage& img, const QRect& r, const QColor& c, int tolerance = 40) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) <=
                tolerance)
                ++n;
        }
    return n;
}

// Counts pixels with a grey value below 100 on a scale of 0 to 255, as a measure of how much text
// or tick mark is drawn.
int darkPixels(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 100)
                ++n;
    return n;
}

TEST(DBGridLooksGui, CheckBoxesTitlesAndColours) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"done", TmyColumn::cbsCheck}});
    t.grid->Columns()->Items(0)->setColor(clYellow);
    ASSERT_TRUE(t.show());
    auto cellRect = [&](int row, int col) {
        // visualRect answers in viewport coordinates, but the picture is of the whole grid with
        // its titles, so the rectangle is shifted. It is then shrunk at each side to keep the grid
        // lines out of the count.
        QRect r = t.grid->visualRect(t.grid->model()->index(row, col));
        r.translate(t.grid->viewport()->mapTo(t.grid, QPoint(0, 0)));
        return r.adjusted(1, 1, -2, -2);
    };
    // Row 1 is done, row 2 not, row 3 done: each box shows its own row,
    // wherever the selection is.
    for (int at : {0, 1}) {
        t.key(at ? Qt::Key_Right : Qt::Key_Left);
        const QImage img = t.grid->grab().toImage();
        // Cell rows count from 0: row 2 is the third record, which is done, and row 1 the second,
        // which is not. Row 0 is left out because it is the selected one. A tick must add more
        // than 5 dark pixels, and equal states must give equal counts.
        const int on1 = darkPixels(img, cellRect(2, 1)), off = darkPixels(img, cellRect(1, 1));
        EXPECT_GT(on1, off + 5) << at;
        EXPECT_EQ(darkPixels(img, cellRect(4, 1)), on1) << at;
        EXPECT_EQ(darkPixels(img, cellRect(3, 1)), off) << at;
    }
    const QImage img = t.grid->grab().toImage();
    // The yellow column, away from the selected row.
    const QRect yellowCell = cellRect(5, 0);
    EXPECT_GT(countColor(img, yellowCell, Qt::yellow), yellowCell.width() * yellowCell.height() / 2);
    // The titles: a row in the button face above the cells, with text.
    QHeaderView* h = t.grid->horizontalHeader();
    ASSERT_TRUE(h->isVisible());
    const QRect title(h->mapTo(t.grid, QPoint(0, 0)), QSize(h->sectionSize(0), h->height()));
    EXPECT_GT(darkPixels(img, title.adjusted(2, 2, -2, -2)), 5);
    // The cells begin at the top of the viewport, and the viewport itself begins below the titles.
    EXPECT_EQ(t.grid->visualRect(t.grid->model()->index(0, 0)).top(), 0);
    EXPECT_GT(t.grid->viewport()->y(), 10);
}

TEST(DBGridLooksGui, DrawColumnCellPaintsPerRowAndReadsOnlyVisibleCells) {
    GridHost t("id:i*,name:s20,qty:i", 2000);
    // Changes qty of the first record in the table itself; the refresh makes the dataset read it.
    // It is the one negative value among 2000 records.
    t.table->rows[0][2] = -1;
    t.ds->refresh();
    // While a row is painted the dataset's fields give that row's values, although the current
    // record is another. The colour set on the canvas is picked up by the default drawing that
    // follows.
    t.grid->OnDrawColumnCell = [&](QObject*, const QRect& r, int col, TmyColumn* c, Grid::TGridDrawState s) {
        // The painted row is the one fields read.
        if (t.field("qty")->asInteger() < 0)
            t.grid->Canvas()->FontColor = Qt::red;
        t.grid->DefaultDrawColumnCell(r, col, c, s);
    };
    ASSERT_TRUE(t.show());
    // The selected row is drawn in other colours, which would spoil the count of red pixels in the
    // first row.
    t.key(Qt::Key_Down);   // the selection away from row 1
    const qint64 before = t.grid->cellReads();
    const QImage img = t.grid->grab().toImage();
    const qint64 reads = t.grid->cellReads() - before;
    auto cellRect = [&](int row, int col) {
        QRect r = t.grid->visualRect(t.grid->model()->index(row, col));
        r.translate(t.grid->viewport()->mapTo(t.grid, QPoint(0, 0)));
        return r;
    };
    // The wide tolerance of 120 takes in the softened edges of the letters. The third row must
    // show no red at all, so the font colour may not carry over from one row to the next.
    EXPECT_GT(countColor(img, cellRect(0, 1), Qt::red, 120), 3);
    EXPECT_EQ(countColor(img, cellRect(2, 1), Qt::red, 120), 0);
    // One more row is added for one cut off at the bottom. A viewport 230 high with rows of 20
    // gives 12 rows, so with three columns and two reads a cell at most 72 reads are allowed,
    // against 6000 cells in the whole table.
    const int visibleRows = t.grid->viewport()->height() / t.grid->rowHeight(0) + 1;
    EXPECT_GT(reads, 0);
    EXPECT_LE(reads, 2 * visibleRows * 3);
}

TEST(DBGridLooksGui, AFailingReadPaintsEmptyAndLogsOnce) {
    auto table = MemTable::make("id:i*,qty:i");
    for (int i = 1; i <= 30; ++i)
        table->add({i, i});
    TableDataSet ds(table);
    // The fields are made by hand before opening, since the calculated one has no counterpart in
    // the table and has to be added next to the stored ones.
    ds.fieldDefs().update();
    ds.fieldDefs().createField(0, &ds);
    ds.fieldDefs().createField(1, &ds);
    auto* calc = new db::Field(db::FieldType::Integer, &ds);
    calc->setFieldName("twice");
    calc->kind = db::FieldKind::Calculated;
    calc->setDataSet(&ds);
    ds.onCalcFields = [](db::DataSet& d) {
        // Every even qty fails, which is 15 of the 30 records. Painting meets the error for
        // several rows and in both pictures, yet it must be logged once and never shown as a
        // message.
        if (d.fieldByName("qty")->asInteger() % 2 == 0)
            db::raise("no twice");
        d.fieldByName("twice")->setAsInteger(2 * d.fieldByName("qty")->asInteger());
    };
    ds.open();
    db::DataSource src;
    src.setDataSet(&ds);
    Recorder rec;
    Host host;
    auto* grid = rec.make<TmyDBGrid>(&host.window, "grid");
    grid->resize(400, 300);
    grid->setDataSource(&src);
    ASSERT_TRUE(host.show());
    grid->grab();
    grid->grab();
    EXPECT_TRUE(rec.errors().isEmpty());
    EXPECT_EQ(rec.logs, QStringList({"no twice"}));
}

// ---------------------------------------------------------------- a real table

TEST(DBGridSqliteGui, ATypedTextAndAToggledIntegerPostExactly) {
    qktest::SqliteFile file;
    file.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), flag INTEGER)");
    file.exec("INSERT INTO t VALUES (1, 'a', 0)");
    file.exec("INSERT INTO t VALUES (2, 'b', 1)");
    db::Table table;
    table.connection = file.conn.get();
    table.tableName = "t";
    table.open();
    db::DataSource src;
    src.setDataSet(&table);
    Recorder rec;
    Host host;
    auto* grid = rec.make<TmyDBGrid>(&host.window, "grid");
    grid->setGeometry(10, 10, 460, 260);
    grid->setDataSource(&src);
    grid->Columns()->Clear();
    for (const char* name : {"name", "flag"}) {
        TmyColumn* c = grid->Columns()->Add();
        c->setField(table.fieldByName(name));
        // Comparing with a string_view compares the characters. Two plain char pointers would
        // compare addresses.
        if (name == std::string_view("flag"))
            c->setButtonStyle(TmyColumn::cbsCheck);
    }
    ASSERT_TRUE(host.show());
    grid->setFocus();
    grid->setSelectedIndex(0);
    QApplication::processEvents();
    // Select the old text, type over it, write it, toggle the next cell.
    QTest::keyClick(grid, Qt::Key_F2);
    // The keys go to the widget that has the focus, which is now the editor. If F2 had not opened
    // one, the check below ends the test here.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    // The apostrophe would end a quoted text early if the value were pasted into the SQL statement
    // as it is.
    QTest::keyClicks(editor, "O'Brien");
    QTest::keyClick(editor, Qt::Key_Return);
    // No handler turns Enter into Tab here, so Enter leaves the selection on name and the Tab has
    // to be sent. The focus is asked for anew, as Enter may have closed the editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(grid->SelectedIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(file.rows("SELECT name, flag FROM t ORDER BY id"), QStringList({"a|0", "b|1"})) << "nothing posted yet";
    // Leaving the row posts both changes: the new name and the flag toggled from 0 to 1. The
    // second record must come out untouched.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(table.state(), DataSetState::Browse);
    EXPECT_EQ(file.rows("SELECT name, flag FROM t ORDER BY id"), QStringList({"O'Brien|1", "b|1"}));
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join('\n').toStdString();
}

} // namespace
