// Event order of the dataset state machine, recorded as traces.
#include "common/qtprint.h"
#include "common/tabledataset.h"
#include "platform/db/datasource.h"

#include <gtest/gtest.h>

using namespace db;
using qktest::TableDataSet;
using qktest::MemTable;

namespace {

struct Traced {
    std::shared_ptr<MemTable> table;
    std::unique_ptr<TableDataSet> ds;
    QStringList trace;

    explicit Traced(int rows = 3) {
        table = MemTable::make("id:i*,name:s20,qty:i");
        for (int i = 1; i <= rows; ++i) table->add({i, QString("n%1").arg(i), i * 10});
        ds = std::make_unique<TableDataSet>(table);
        auto rec = [this](const char* name) { return [this, name](DataSet&) { trace << name; }; };
        ds->beforeOpen = rec("beforeOpen");
        ds->afterOpen = rec("afterOpen");
        ds->beforeClose = rec("beforeClose");
        ds->afterClose = rec("afterClose");
        ds->beforeInsert = rec("beforeInsert");
        ds->afterInsert = rec("afterInsert");
        ds->onNewRecord = rec("onNewRecord");
        ds->beforeEdit = rec("beforeEdit");
        ds->afterEdit = rec("afterEdit");
        ds->beforeDelete = rec("beforeDelete");
        ds->afterDelete = rec("afterDelete");
        ds->beforePost = rec("beforePost");
        ds->afterPost = rec("afterPost");
        ds->beforeCancel = rec("beforeCancel");
        ds->afterCancel = rec("afterCancel");
        ds->beforeScroll = rec("beforeScroll");
        ds->afterScroll = rec("afterScroll");
        ds->onPostError = [this](DataSet&, const DatabaseError& e, DataAction&) {
            trace << "onPostError:" + e.message;
        };
    }
    QStringList take() {
        QStringList t = trace;
        trace.clear();
        return t;
    }
    QStringList rowsInTable() const {
        QStringList out;
        for (const auto& r : table->rows) out << r[1].toString();
        return out;
    }
};

struct TraceCase {
    const char* name;
    int rows;
    std::function<void(Traced&)> setup;   // runs before the trace starts
    std::function<void(Traced&)> action;
    QStringList expected;
};

class DataSetTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(DataSetTrace, EventsComeInPlatformOrder) {
    const TraceCase& c = GetParam();
    Traced t(c.rows);
    if (c.setup) c.setup(t);
    t.take();
    c.action(t);
    EXPECT_EQ(t.take(), c.expected) << c.name;
}

void openDs(Traced& t) { t.ds->open(); }

const TraceCase kTraceCases[] = {
    {"open fires AfterScroll without BeforeScroll", 3, nullptr, openDs,
     {"beforeOpen", "afterOpen", "afterScroll"}},
    {"open of an empty dataset fires no scroll", 0, nullptr, openDs, {"beforeOpen", "afterOpen"}},
    {"next", 3, openDs, [](Traced& t) { t.ds->next(); }, {"beforeScroll", "afterScroll"}},
    {"next on the last record reaches EOF with both events", 1, openDs,
     [](Traced& t) { t.ds->next(); }, {"beforeScroll", "afterScroll"}},
    {"next at EOF fires BeforeScroll only", 1, [](Traced& t) { t.ds->open(); t.ds->next(); },
     [](Traced& t) { t.ds->next(); }, {"beforeScroll"}},
    {"prior at BOF fires BeforeScroll only", 2, openDs, [](Traced& t) { t.ds->prior(); },
     {"beforeScroll"}},
    {"first and last always scroll", 2, openDs, [](Traced& t) { t.ds->first(); t.ds->last(); },
     {"beforeScroll", "afterScroll", "beforeScroll", "afterScroll"}},
    {"insert", 3, openDs, [](Traced& t) { t.ds->insert(); },
     {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}},
    {"append", 3, openDs, [](Traced& t) { t.ds->append(); },
     {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}},
    {"edit", 3, openDs, [](Traced& t) { t.ds->edit(); }, {"beforeEdit", "afterEdit"}},
    {"edit on an empty dataset inserts", 0, openDs, [](Traced& t) { t.ds->edit(); },
     {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}},
    {"post of an edit", 3,
     [](Traced& t) { t.ds->open(); t.ds->edit(); t.ds->fieldByName("name")->setValue("x"); },
     [](Traced& t) { t.ds->post(); }, {"beforePost", "afterPost"}},
    {"cancel of an edit", 3, [](Traced& t) { t.ds->open(); t.ds->edit(); },
     [](Traced& t) { t.ds->cancel(); }, {"beforeCancel", "afterCancel"}},
    {"cancel of an insert scrolls around the cancel", 3, [](Traced& t) { t.ds->open(); t.ds->insert(); },
     [](Traced& t) { t.ds->cancel(); }, {"beforeCancel", "beforeScroll", "afterScroll", "afterCancel"}},
    {"cancel in browse does nothing", 3, openDs, [](Traced& t) { t.ds->cancel(); }, {}},
    {"delete", 3, openDs, [](Traced& t) { t.ds->remove(); },
     {"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}},
    {"delete while inserting only cancels", 3, [](Traced& t) { t.ds->open(); t.ds->append(); },
     [](Traced& t) { t.ds->remove(); }, {"beforeCancel", "beforeScroll", "afterScroll", "afterCancel"}},
    {"a move posts a modified record first", 3,
     [](Traced& t) { t.ds->open(); t.ds->edit(); t.ds->fieldByName("qty")->setValue(5); },
     [](Traced& t) { t.ds->next(); }, {"beforePost", "afterPost", "beforeScroll", "afterScroll"}},
    {"a move cancels an unmodified record first", 3, [](Traced& t) { t.ds->open(); t.ds->edit(); },
     [](Traced& t) { t.ds->next(); }, {"beforeCancel", "afterCancel", "beforeScroll", "afterScroll"}},
    {"locate posts first and scrolls even when nothing is found", 3,
     [](Traced& t) { t.ds->open(); t.ds->edit(); t.ds->fieldByName("qty")->setValue(5); },
     [](Traced& t) { t.ds->locate("name", "none"); }, {"beforePost", "afterPost", "beforeScroll"}},
    {"insert checks browse mode before BeforeInsert", 3,
     [](Traced& t) { t.ds->open(); t.ds->edit(); t.ds->fieldByName("qty")->setValue(5); },
     [](Traced& t) { t.ds->append(); },
     {"beforePost", "afterPost", "beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}},
    {"failing post runs OnPostError inside the post", 3,
     [](Traced& t) {
         t.ds->open();
         t.ds->append();
         t.ds->fieldByName("id")->setValue(1);   // duplicate key
     },
     [](Traced& t) { EXPECT_THROW(t.ds->post(), DatabaseError); },
     {"beforePost", "onPostError:Key violation"}},
    {"the required check runs inside the guarded post, with the display name", 3,
     [](Traced& t) {
         t.table->defs[1].required = true;
         t.ds->open();
         t.ds->fieldByName("name")->setDisplayLabel("Customer");
         t.ds->append();
         t.ds->fieldByName("qty")->setValue(1);
     },
     [](Traced& t) { EXPECT_THROW(t.ds->post(), DatabaseError); },
     {"beforePost", "onPostError:Field 'Customer' must have a value"}},
    {"close discards a pending edit without posting", 3,
     [](Traced& t) { t.ds->open(); t.ds->edit(); t.ds->fieldByName("name")->setValue("lost"); },
     [](Traced& t) { t.ds->close(); }, {"beforeClose", "afterClose"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DataSetTrace, ::testing::ValuesIn(kTraceCases));

TEST(DataSetStates, MoveToTheCurrentRowKeepsThePendingEdit) {
    struct Case {
        const char* name;
        std::function<void(Traced&)> begin;   // after open, on row 1 (0-based)
        DataSetState state;
    } cases[] = {
        {"edit", [](Traced& t) { t.ds->edit(); }, DataSetState::Edit},
        {"insert", [](Traced& t) { t.ds->insert(); }, DataSetState::Insert},
    };
    for (const Case& c : cases) {
        Traced t(3);
        t.ds->open();
        t.ds->next();
        c.begin(t);
        t.ds->fieldByName("qty")->setValue(77);
        const int row = t.ds->currentRow();
        t.take();
        t.ds->moveTo(row);
        EXPECT_EQ(t.take(), QStringList()) << c.name;
        EXPECT_EQ(t.ds->state(), c.state) << c.name;
        EXPECT_TRUE(t.ds->modified()) << c.name;
        EXPECT_EQ(t.ds->fieldByName("qty")->asInteger(), 77) << c.name;
        EXPECT_EQ(t.table->writes, 0) << c.name;
    }
    // Another row posts first, then scrolls.
    Traced t(3);
    t.ds->open();
    t.ds->edit();
    t.ds->fieldByName("qty")->setValue(77);
    t.take();
    t.ds->moveTo(2);
    EXPECT_EQ(t.take(), QStringList({"beforePost", "afterPost", "beforeScroll", "afterScroll"}));
    EXPECT_EQ(t.ds->currentRow(), 2);
    EXPECT_EQ(t.table->rows[0][2].toInt(), 77);
}

TEST(DataSetStates, CloseDiscardsAndAnUnfilledAppendIsDropped) {
    Traced t;
    t.ds->open();
    t.ds->edit();
    t.ds->fieldByName("name")->setValue("lost");
    t.ds->close();
    EXPECT_EQ(t.rowsInTable(), QStringList({"n1", "n2", "n3"}));

    t.ds->open();
    t.ds->append();
    t.ds->first();   // nothing was written: the record is dropped
    EXPECT_EQ(t.ds->recordCount(), 3);
    EXPECT_EQ(t.table->rows.size(), 3u);
    EXPECT_EQ(t.ds->state(), DataSetState::Browse);
}

TEST(DataSetStates, EofAndBofFollowThePlatform) {
    Traced t(2);
    t.ds->open();
    EXPECT_TRUE(t.ds->bof());
    EXPECT_FALSE(t.ds->eof());
    t.ds->next();
    EXPECT_FALSE(t.ds->eof());   // on the last record, not past it
    t.ds->next();
    EXPECT_TRUE(t.ds->eof());
    EXPECT_EQ(t.ds->fieldByName("id")->asInteger(), 2);   // stays on the last record
    t.ds->last();
    EXPECT_TRUE(t.ds->eof());
    EXPECT_FALSE(t.ds->bof());
    t.ds->append();
    EXPECT_TRUE(t.ds->eof());
    t.ds->cancel();

    Traced e(0);
    e.ds->open();
    EXPECT_TRUE(e.ds->bof());
    EXPECT_TRUE(e.ds->eof());
    EXPECT_TRUE(e.ds->isEmpty());
}

TEST(DataSetStates, FieldAssignmentOrderAndChecks) {
    Traced t;
    t.ds->open();
    Field* qty = t.ds->fieldByName("qty");
    QStringList order;
    qty->onValidate = [&](Field& f) {
        order << "validate:" + f.asString();
        if (f.asInteger() < 0) throw DatabaseError("negative");
    };
    qty->onChange = [&](Field& f) { order << "change:" + f.asString() + (t.ds->modified() ? "+m" : "-m"); };

    try {
        qty->setValue(5);
        FAIL() << "assignment in browse state must raise";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message, "Dataset not in edit or insert mode");
    }
    t.ds->edit();
    qty->setValue(7);
    EXPECT_THROW(qty->setValue(-1), DatabaseError);
    EXPECT_EQ(qty->asInteger(), 7);   // the refused value is not kept
    EXPECT_EQ(order, QStringList({"validate:7", "change:7+m", "validate:-1"}));

    t.ds->fieldByName("name")->readOnly = true;
    t.ds->fieldByName("name")->setDisplayLabel("Name");
    try {
        t.ds->fieldByName("name")->setValue("x");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message, "Field 'Name' cannot be modified");
    }
    t.ds->post();
    try {
        t.ds->post();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message, "Dataset not in edit or insert mode");
    }
    EXPECT_EQ(t.table->rows[0][2].toInt(), 7);
}

TEST(DataSetStates, PostErrorActions) {
    struct Case {
        DataAction action;
        bool expectAbort;
        bool expectError;
        int writes;
    };
    for (const Case c : {Case{DataAction::Fail, false, true, 0}, Case{DataAction::Abort, true, false, 0},
                         Case{DataAction::Retry, false, false, 1}}) {
        Traced t;
        t.ds->open();
        int failures = 1;
        t.table->beforeWrite = [&](const QString&) {
            if (failures-- > 0) throw DatabaseError("busy");
        };
        int calls = 0;
        t.ds->onPostError = [&](DataSet&, const DatabaseError&, DataAction& a) {
            ++calls;
            EXPECT_EQ(a, DataAction::Fail);   // starts as fail
            a = c.action;
        };
        t.ds->edit();
        t.ds->fieldByName("qty")->setValue(99);
        bool aborted = false, errored = false;
        try {
            t.ds->post();
        } catch (const AbortSignal&) {
            aborted = true;
        } catch (const DatabaseError&) {
            errored = true;
        }
        EXPECT_EQ(aborted, c.expectAbort);
        EXPECT_EQ(errored, c.expectError);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(t.table->writes, c.writes);
        EXPECT_EQ(t.ds->state(), c.writes ? DataSetState::Browse : DataSetState::Edit);
    }
}

TEST(DataSetStates, CancelInPostErrorLeavesBrowseAndStillRaises) {
    // The runtime's post-error handler cancels; the error still reaches the caller.
    Traced t;
    t.ds->open();
    t.ds->onPostError = [](DataSet& d, const DatabaseError&, DataAction&) { d.cancel(); };
    t.ds->append();
    t.ds->fieldByName("id")->setValue(2);
    EXPECT_THROW(t.ds->post(), DatabaseError);
    EXPECT_EQ(t.ds->state(), DataSetState::Browse);
    EXPECT_EQ(t.ds->recordCount(), 3);
}

TEST(DataSetStates, DeleteAbortedSilentlyKeepsTheRecord) {
    Traced t;
    t.ds->open();
    t.ds->beforeDelete = [](DataSet&) { throw AbortSignal{}; };
    EXPECT_THROW(t.ds->remove(), AbortSignal);
    EXPECT_EQ(t.ds->recordCount(), 3);
    EXPECT_EQ(t.table->rows.size(), 3u);

    Traced e(0);
    e.ds->open();
    try {
        e.ds->remove();
        FAIL();
    } catch (const DatabaseError& err) {
        EXPECT_EQ(err.message, "Cannot perform this operation on an empty dataset");
    }
}

TEST(DataSetStates, InsertPlacesBeforeCurrentAppendAtEnd) {
    Traced t;
    t.ds->open();
    t.ds->next();   // on n2
    t.ds->insert();
    t.ds->fieldByName("name")->setValue("ins");
    t.ds->post();
    EXPECT_EQ(t.ds->recNo(), 2);
    t.ds->append();
    t.ds->fieldByName("name")->setValue("app");
    t.ds->post();
    QStringList seen;
    for (t.ds->first(); !t.ds->eof(); t.ds->next()) seen << t.ds->fieldByName("name")->asString();
    EXPECT_EQ(seen, QStringList({"n1", "ins", "n2", "n3", "app"}));
    // the auto-increment key came back into the rows
    t.ds->last();
    EXPECT_EQ(t.ds->fieldByName("id")->asInteger(), 5);
}

TEST(DataSetStates, ReadOnlyDataSetRefusesChanges) {
    Traced t;
    t.ds->readOnly = true;
    t.ds->open();
    for (auto op : {&DataSet::edit, &DataSet::insert, &DataSet::append}) {
        try {
            (t.ds.get()->*op)();
            FAIL();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message, "Cannot modify a read-only dataset");
        }
    }
    EXPECT_EQ(t.ds->state(), DataSetState::Browse);
}

} // namespace

// What a view that shows every row (a chart) needs to know: first() and
// last() send DataSetChange like a change, so changes count apart.
TEST(DataSetStates, ContentVersionRisesWithChangesOfTheRowsNotWithMoves) {
    Traced t;
    DataSet& ds = *t.ds;
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    const Step steps[] = {
        {"open", [&] { ds.open(); }, true},
        {"next", [&] { ds.next(); }, false},
        {"last", [&] { ds.last(); }, false},
        {"first", [&] { ds.first(); }, false},
        {"moveBy past the end", [&] { ds.moveBy(10); ds.moveBy(1); }, false},
        {"edit", [&] { ds.edit(); }, false},
        {"field write", [&] { ds.fieldByName("qty")->setAsInteger(5); }, false},
        {"post", [&] { ds.post(); }, true},
        {"edit then cancel", [&] { ds.edit(); ds.cancel(); }, true},
        {"append", [&] { ds.append(); }, true},
        {"cancel of the append", [&] { ds.cancel(); }, true},
        {"remove", [&] { ds.remove(); }, true},
        {"refresh", [&] { ds.refresh(); }, true},
        {"filter", [&] { ds.setFilter("qty > 10"); ds.setFiltered(true); }, true},
        {"close", [&] { ds.close(); }, true},
    };
    for (const Step& s : steps) {
        const quint64 before = ds.contentVersion();
        s.act();
        EXPECT_EQ(ds.contentVersion() != before, s.changes) << s.what;
    }
}
