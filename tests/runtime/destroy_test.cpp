#include "common/tabledataset.h"
#include "platform/db/datasource.h"
#include "runtime/mywap.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<qktest::MemTable> oneRow() {
    auto t = qktest::MemTable::make("id:i*,name:s20");
    t->add({1, "old"});
    return t;
}

// A dataset with a pending edit, or a pending insert of "new".
qktest::TableDataSet* pending(std::shared_ptr<qktest::MemTable> t, bool insert) {
    auto* ds = new qktest::TableDataSet(std::move(t));
    ds->open();
    insert ? ds->append() : ds->edit();
    ds->fieldByName("name")->setValue(var::Variant(QStringLiteral("new")));
    return ds;
}

struct ReleaseCase {
    const char* what;
    TDataSetKind kind;
    bool insert;
    int rows;            // rows of the table afterwards
    const char* first;   // name of its first row
    bool freed;
};

TEST(WapDestroy, ReleasesEachDatasetByItsKind) {
    const ReleaseCase cases[] = {
        {"table in insert state: posted", TDataSetKind::Table, true, 2, "old", true},
        {"table in edit state: posted", TDataSetKind::Table, false, 1, "new", true},
        {"query in edit state: closed unposted", TDataSetKind::Query, false, 1, "old", true},
        {"other class: left alone", TDataSetKind::Other, false, 1, "old", false},
    };
    for (const auto& c : cases) {
        auto table = oneRow();
        QPointer<qktest::TableDataSet> ds = pending(table, c.insert);
        {
            TWap wap;
            wap.SetDataSetKind(ds, c.kind);
            wap.DataSets.addObject("Table1", ds);
            wap.DataSets.addObject("Again", ds);  // listed twice, released once
        }
        EXPECT_EQ(int(table->rows.size()), c.rows) << c.what;
        EXPECT_EQ(table->rows[0][1].toString(), c.first) << c.what;
        EXPECT_EQ(ds.isNull(), c.freed) << c.what;
        if (ds) {
            EXPECT_EQ(ds->state(), db::DataSetState::Edit) << c.what;
            delete ds.data();
        }
    }
}

TEST(WapDestroy, FreesDataSourcesAndLookups) {
    auto table = oneRow();
    QPointer<qktest::TableDataSet> lookup = new qktest::TableDataSet(table);
    lookup->open();
    QPointer<db::DataSource> lookupSource = new db::DataSource;
    lookupSource->setDataSet(lookup);
    QPointer<db::DataSource> source = new db::DataSource;
    {
        TWap wap;
        wap.DataSources.addObject("DataSource1", source);
        wap.SetDataSetKind(lookup, TDataSetKind::Query);
        wap.Lup.addObject("lk", lookup);
        wap.Luq.addObject("lk", lookupSource);
    }
    EXPECT_TRUE(source.isNull());
    EXPECT_TRUE(lookupSource.isNull());
    EXPECT_TRUE(lookup.isNull());
}

TEST(WapDestroy, FailedPostIsReportedAndTheReleaseGoesOn) {
    auto table = oneRow();
    table->beforeWrite = [](const QString&) { throw db::DatabaseError("disk full"); };
    QPointer<qktest::TableDataSet> ds = pending(table, true);
    auto other = oneRow();
    QPointer<qktest::TableDataSet> first = pending(other, false);
    MemoryLogSink log;
    dialogs::ScriptedService dlg;
    {
        TWap wap;
        wap.FLogMessage = &log;
        wap.Dialogs = &dlg;
        wap.SetCurrentLine(8);
        wap.SetDataSetKind(ds, TDataSetKind::Table);
        wap.SetDataSetKind(first, TDataSetKind::Table);
        wap.DataSets.addObject("Table1", first);
        wap.DataSets.addObject("Table2", ds);  // released first, and fails
    }
    EXPECT_EQ(log.lines(), QStringList({"000008=disk full"}));
    ASSERT_EQ(dlg.transcript().size(), 1);
    EXPECT_EQ(dlg.transcript()[0].request.kind, dialogs::Kind::Error);
    EXPECT_EQ(dlg.transcript()[0].request.text, "disk full");
    EXPECT_EQ(int(table->rows.size()), 1);
    EXPECT_TRUE(ds.isNull());
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(other->rows[0][1].toString(), "new");
}

} // namespace
