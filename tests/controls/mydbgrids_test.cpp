// The record grid over the real dataset layer: options, check-box columns,
// keys, in-place editing, posting, selection and deletion, lookup cells,
// columns and their streams, painting.
#include "common/qtprint.h"
#include "common/tabledataset.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "controls/mydbgrids.h"
#include "platform/codepage/codepage.h"
#include "platform/component/component.h"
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
    std::shared_ptr<MemTable> table;
    std::unique_ptr<TableDataSet> ds;
    db::DataSource src;
    Recorder rec;
    Host host;
    TmyDBGrid* grid;
    TDBEdit* other;
    int keyDowns = 0;

    explicit GridHost(const QString& columns = "id:i*,name:s20,done:b,qty:i", int rows = 10) {
        table = MemTable::make(columns);
        for (int i = 1; i <= rows; ++i) {
            QVariantList values;
            for (const db::FieldDef& d : table->defs) {
                if (d.name == u"id") values << i;
                else if (d.name == u"name") values << QString("n%1").arg(i);
                else if (d.name == u"done") values << (i % 2 == 1);
                else if (d.name == u"qty") values << i * 10;
                else values << QVariant();
            }
            table->add(values);
        }
        ds = std::make_unique<TableDataSet>(table);
        ds->open();
        src.setDataSet(ds.get());
        grid = rec.make<TmyDBGrid>(&host.window, "grid");
        grid->setGeometry(10, 10, 460, 260);
        other = rec.make<TDBEdit>(&host.window, "other");
        other->move(10, 300);
        grid->setDataSource(&src);
    }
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
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, Qt::Key(k), mods);
        QApplication::processEvents();
    }
    void type(const QString& text) {
        for (QChar c : text) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            QTest::keyClicks(w, QString(c));
        }
        QApplication::processEvents();
    }
    QPoint cellCenter(int row, int col) {
        return grid->visualRect(grid->model()->index(row, col)).center();
    }
    void click(int row, int col, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cellCenter(row, col));
        QApplication::processEvents();
    }
    db::Field* field(const char* name) { return ds->fieldByName(name); }
    // The columns as the tag makes them: a check-box column among text ones.
    void columns(std::initializer_list<std::pair<const char*, TmyColumn::TmyColumnButtonStyle>> cs) {
        grid->Columns()->Clear();
        for (const auto& [name, style] : cs) {
            TmyColumn* c = grid->Columns()->Add();
            c->setField(field(name));
            c->setButtonStyle(style);
        }
    }
};

QString text(const QVariant& v) { return v.toString(); }

// ---------------------------------------------------------------- options

TEST(DBGridGui, OptionsDefaultAndMultiSelectAndKoreanSystems) {
    GridHost t;
    EXPECT_EQ(t.grid->options(), 27901);
    EXPECT_EQ(Grid::kDefaultOptions, 0x6CFD);
    t.grid->setOptions(t.grid->options() | Grid::dgMultiSelect);
    EXPECT_EQ(t.grid->options(), 31997);

    // Published as a set, so that the property statements skip it.
    const int i = t.grid->metaObject()->indexOfProperty("Options");
    ASSERT_GE(i, 0);
    const QMetaProperty p = t.grid->metaObject()->property(i);
    EXPECT_TRUE(p.isFlagType());
    EXPECT_EQ(int(p.read(t.grid).value<Grid::TDBGridOptions>()), 31997);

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
    const quint16 x = Grid::kDefaultOptions & ~Grid::dgTabs;   // set after creation
    t.grid->setOptions(x);
    EXPECT_EQ(t.grid->SelectedIndex(), 0);
    t.key(Qt::Key_Right);
    EXPECT_EQ(t.grid->SelectedIndex(), 1);
    EXPECT_EQ(t.grid->options(), x & ~Grid::dgEditing);
    EXPECT_EQ(t.grid->OriginalOptions(), x);
    t.key(Qt::Key_Right);
    EXPECT_EQ(t.grid->options(), x);

    // Starting on the check column: leaving it leaves the options alone.
    GridHost s;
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
    int cellClicks = 0;
    t.grid->OnCellClick = [&](TmyColumn*) { ++cellClicks; };
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_Right);
    ASSERT_TRUE(t.field("done")->asBoolean());   // row 1
    t.key(Qt::Key_Space);
    EXPECT_FALSE(t.field("done")->asBoolean());
    EXPECT_EQ(t.ds->state(), DataSetState::Edit);
    EXPECT_FALSE(t.grid->editorShowing());
    t.key(Qt::Key_Space);
    EXPECT_TRUE(t.field("done")->asBoolean());
    EXPECT_FALSE(t.grid->editorShowing());

    // A click on the check cell of row 2 posts row 1 and toggles row 2.
    t.click(1, 1);
    EXPECT_EQ(t.ds->currentRow(), 1);
    EXPECT_TRUE(t.field("done")->asBoolean());   // row 2 was false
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
    t.key(Qt::Key_Space);
    ASSERT_TRUE(t.grid->editorShowing());
    EXPECT_EQ(t.grid->InplaceEditor()->text(), " ");
    t.type("x");
    EXPECT_EQ(t.grid->InplaceEditor()->text(), " x");
    EXPECT_EQ(t.ds->state(), DataSetState::Edit);
    EXPECT_EQ(t.field("name")->asString(), "n1");   // not written yet
}

struct CheckCase {
    const char* columns;
    QVariant value;
    bool checked;
};

TEST(DBGridRules, TheCheckRule) {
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
        TableDataSet ds(table);
        ds.open();
        EXPECT_EQ(Grid::isChecked(ds.fields()[0]), c.checked) << c.columns << " " << text(c.value).toStdString();
    }
    EXPECT_FALSE(Grid::isChecked(nullptr));
}

struct ToggleCase {
    const char* columns;
    QVariant before;
    QString after;   // AsString of the field afterwards
};

TEST(DBGridGui, TheToggleRule) {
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
        grid.toggleField(ds.fields()[0]);
        EXPECT_EQ(ds.state(), DataSetState::Edit) << c.columns;
        EXPECT_EQ(ds.fields()[0]->asString(), c.after) << c.columns << " " << text(c.before).toStdString();
    }
    // A float column takes 0 and 1 as numbers.
    auto table = MemTable::make("v:f");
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
    EXPECT_EQ(dds.state(), DataSetState::Edit);
    EXPECT_EQ(dds.fields()[0]->asFloat(), 40000.0);
    EXPECT_FALSE(dds.modified());
}

// ---------------------------------------------------------------- editing and posting

TEST(DBGridGui, EditingTwoCellsOfARowPostsOnceOnTheNextRow) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"qty", TmyColumn::cbsAuto}});
    int beforePosts = 0;
    t.ds->beforePost = [&](db::DataSet&) { ++beforePosts; };
    ASSERT_TRUE(t.show());
    t.type("ab");
    t.key(Qt::Key_Tab);
    EXPECT_EQ(t.field("name")->asString(), "ab");   // written when leaving the cell
    EXPECT_EQ(t.ds->state(), DataSetState::Edit);
    t.key(Qt::Key_F2);
    t.key(Qt::Key_Backspace);
    t.key(Qt::Key_Backspace);
    t.type("7");
    EXPECT_EQ(t.table->writes, 0);
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.ds->currentRow(), 1);
    EXPECT_EQ(t.table->writes, 1);
    EXPECT_EQ(beforePosts, 1);
    EXPECT_EQ(t.table->rows[0][1].toString(), "ab");
    EXPECT_EQ(t.table->rows[0][3].toInt(), 7);
}

TEST(DBGridGui, EscapeDropsTheEditorTextThenCancelsTheRecord) {
    GridHost t;
    t.columns({{"name", TmyColumn::cbsAuto}, {"qty", TmyColumn::cbsAuto}});
    ASSERT_TRUE(t.show());
    t.type("ab");
    t.key(Qt::Key_Tab);
    t.type("9");
    t.key(Qt::Key_Escape);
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
    t.key(Qt::Key_Return);
    EXPECT_EQ(t.field("qty")->asInteger(), 5);
    EXPECT_EQ(t.grid->SelectedIndex(), 2);
    EXPECT_FALSE(t.grid->editorShowing());

    // On a cell without an editor Enter opens it, and the Tab carries it over.
    t.key(Qt::Key_Left);
    t.key(Qt::Key_Left);
    EXPECT_FALSE(t.grid->editorShowing());
    t.key(Qt::Key_Return);
    EXPECT_EQ(t.grid->SelectedIndex(), 1);
    ASSERT_TRUE(t.grid->editorShowing());
    EXPECT_EQ(t.grid->InplaceEditor()->text(), "5");
    EXPECT_GT(t.keyDowns, 0);   // keys typed into the editor reach OnKeyDown too
}

TEST(DBGridGui, KeyDownHandlersMayClearAKey) {
    GridHost t;
    t.grid->OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Down)
            key = 0;
    };
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.ds->currentRow(), 0);

    // Without columns the key still reaches OnKeyDown and nothing fails.
    GridHost n;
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
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.ds->state(), DataSetState::Insert);
    EXPECT_EQ(t.grid->model()->rowCount(), 4);
    t.key(Qt::Key_Down);   // an untouched append stays
    EXPECT_EQ(t.ds->state(), DataSetState::Insert);
    t.key(Qt::Key_Up);
    EXPECT_EQ(t.ds->state(), DataSetState::Browse);
    EXPECT_EQ(t.grid->model()->rowCount(), 3);
    EXPECT_EQ(t.ds->currentRow(), 2);
    t.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(t.ds->currentRow(), 0);

    // Tab past the last column of the last record appends as well.
    t.key(Qt::Key_End, Qt::ControlModifier);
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
    t.click(0, 0);
    t.click(2, 0, Qt::ControlModifier);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 2);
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
    t.ds->beforeDelete = [&](db::DataSet& ds) { deleted << ds.fieldByName("id")->asInteger(); };
    ASSERT_TRUE(t.show());
    t.grid->SelectedRows().Delete();   // none selected: nothing
    EXPECT_EQ(t.table->rows.size(), 10u);
    t.click(4, 0);                     // a plain click selects its row only
    t.click(1, 0);
    t.click(6, 0, Qt::ControlModifier);
    t.click(4, 0, Qt::ControlModifier);
    ASSERT_EQ(t.grid->SelectedRows().Count(), 3);
    // The report reads them through the dataset's tag, in the dataset's order.
    t.ds->tag = QVariant::fromValue(QPointer<QObject>(t.grid));
    const db::RowSelection* sel = db::rowSelectionOf(t.ds->tag);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->selectedRowCount(), 3);
    EXPECT_EQ(sel->selectedRow(0).row, t.ds->rowIdAt(1));
    EXPECT_EQ(sel->selectedRow(2).row, t.ds->rowIdAt(6));
    EXPECT_THROW(t.grid->SelectedRows().Items(3), rtl::EListError);
    t.grid->SelectedRows().Delete();
    EXPECT_EQ(deleted, QList<int>({7, 5, 2}));
    EXPECT_EQ(t.grid->SelectedRows().Count(), 0);
    EXPECT_EQ(t.table->rows.size(), 7u);
}

TEST(DBGridGui, ShiftExtendsTheSelectionAndAPlainMoveClearsIt) {
    GridHost t;
    t.grid->setOptions(t.grid->options() | Grid::dgMultiSelect);
    ASSERT_TRUE(t.show());
    t.click(2, 0);
    t.click(5, 0, Qt::ShiftModifier);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 4);
    t.key(Qt::Key_Down, Qt::ShiftModifier);
    t.key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 6);
    t.key(Qt::Key_Up, Qt::ShiftModifier);   // back towards the anchor
    EXPECT_EQ(t.grid->SelectedRows().Count(), 5);
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 0);
    // Closing the dataset empties the list.
    t.click(1, 0);
    EXPECT_EQ(t.grid->SelectedRows().Count(), 1);
    t.ds->close();
    EXPECT_EQ(t.grid->SelectedRows().Count(), 0);
}

TEST(DBGridGui, ARefusedPostShowsOnceAndStaysOnTheRecord) {
    GridHost t("id:i*,name:s20!,qty:i", 5);
    t.columns({{"name", TmyColumn::cbsAuto}, {"qty", TmyColumn::cbsAuto}});
    ASSERT_TRUE(t.show());
    t.key(Qt::Key_Down);
    t.key(Qt::Key_Insert);   // a record without the name it needs
    t.key(Qt::Key_Tab);
    t.type("5");
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.rec.errors(), QStringList({"Field 'name' must have a value"}));
    EXPECT_EQ(t.ds->state(), DataSetState::Insert);
    EXPECT_EQ(t.ds->currentRow(), 1);
    EXPECT_EQ(t.grid->currentIndex().row(), 1);
    EXPECT_EQ(t.field("qty")->asInteger(), 5);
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
    QWidget panel(&host.window);
    auto* first = rec.make<TDBEdit>(&panel, "first");
    auto* grid = rec.make<TmyDBGrid>(&panel, "grid");
    auto* last = rec.make<TDBEdit>(&panel, "last");
    EXPECT_EQ(grid->tabOrder(), 1);
    ASSERT_TRUE(component::writeProperty(grid, u"taborder", 2));
    EXPECT_EQ(grid->tabOrder(), 2);
    QVariant v;
    ASSERT_TRUE(component::readProperty(grid, u"TabOrder", &v));
    EXPECT_EQ(v.toInt(), 2);
    grid->setTabOrder(0);
    EXPECT_EQ(grid->tabOrder(), 0);
    // Tab from the last edit goes to the grid's place in the chain.
    QList<QWidget*> order;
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
    t.grid->fontObject()->setSize(13);
    EXPECT_FALSE(t.grid->parentFont());
    t.grid->setShowHint(true);
    EXPECT_FALSE(t.grid->parentShowHint());
    QVariant none;
    for (const char16_t* name : {u"Align", u"Ctl3D", u"Anchors", u"PopupMenu", u"BiDiMode"})
        EXPECT_FALSE(component::readProperty(t.grid, name, &none)) << QString::fromUtf16(name).toStdString();
    QVariant columns;
    ASSERT_TRUE(component::readProperty(t.grid, u"columns", &columns));
    EXPECT_EQ(columns.value<QObject*>(), t.grid->Columns());
    QVariant src;
    ASSERT_TRUE(component::readProperty(t.grid, u"DataSource", &src));
    EXPECT_EQ(src.value<QObject*>(), &t.src);
}

} // namespace
