#include "common/tabledataset.h"
#include "platform/db/datasource.h"
#include "platform/db/sqldataset.h"
#include "runtime/document/mywap.h"

#include <QFile>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One SQLite table t(id, name) holding the row (1, 'old').
class Database {
public:
    Database() {
        QFile f(dir.filePath("run.db"));
        f.open(QIODevice::WriteOnly);
        f.close();
        db::Connection::Settings s;
        s.kind = db::Connection::Kind::Sqlite;
        s.database = "run.db";
        s.folder = dir.path();
        conn = std::make_unique<db::Connection>(s);
        conn->open();
        conn->execute({"CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))", {}});
        conn->execute({"INSERT INTO t VALUES (1, 'old')", {}});
    }
    QStringList names() {
        QSqlQuery q = conn->query({"SELECT name FROM t ORDER BY id", {}});
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
};

enum class Kind { Table, Query, Other };

// A dataset of that kind over t with a pending edit, or a pending insert of "new".
db::DataSet* pending(Database& base, Kind kind, bool insert, std::shared_ptr<qktest::MemTable>* mem) {
    db::DataSet* ds = nullptr;
    if (kind == Kind::Table) {
        auto* t = new db::Table;
        t->connection = base.conn.get();
        t->tableName = "t";
        ds = t;
    } else if (kind == Kind::Query) {
        auto* q = new db::Query;
        q->connection = base.conn.get();
        q->sql = "SELECT id, name FROM t";
        q->live = true;
        ds = q;
    } else {
        *mem = qktest::MemTable::make("id:i*,name:s20");
        (*mem)->add({1, "old"});
        ds = new qktest::TableDataSet(*mem);
    }
    ds->open();
    insert ? ds->append() : ds->edit();
    ds->fieldByName("name")->setValue(var::Variant(QStringLiteral("new")));
    return ds;
}

struct ReleaseCase {
    const char* what;
    Kind kind;
    bool insert;
    QStringList stored;  // names in the table afterwards
    bool freed;
};

TEST(WapDestroy, ReleasesEachDatasetByItsClass) {
    const ReleaseCase cases[] = {
        {"table in insert state: posted", Kind::Table, true, {"old", "new"}, true},
        {"table in edit state: posted", Kind::Table, false, {"new"}, true},
        {"query in edit state: closed without a post", Kind::Query, false, {"old"}, true},
        {"other class: left alone", Kind::Other, false, {"old"}, false},
    };
    for (const auto& c : cases) {
        Database base;
        std::shared_ptr<qktest::MemTable> mem;
        QPointer<db::DataSet> ds = pending(base, c.kind, c.insert, &mem);
        {
            TWap wap;
            wap.DataSets.addObject("Table1", ds);
            wap.DataSets.addObject("Again", ds);  // listed twice, released once
        }
        if (c.kind != Kind::Other)
            EXPECT_EQ(base.names(), c.stored) << c.what;
        else
            EXPECT_EQ(mem->rows[0][1].toString(), "old") << c.what;
        EXPECT_EQ(ds.isNull(), c.freed) << c.what;
        if (ds) {
            EXPECT_EQ(ds->state(), db::DataSetState::Edit) << c.what;
            delete ds.data();
        }
    }
}

TEST(WapDestroy, FreesDataSourcesAndLookups) {
    Database base;
    auto* q = new db::Query;
    q->connection = base.conn.get();
    q->sql = "SELECT id, name FROM t";
    q->open();
    QPointer<db::Query> lookup = q;
    QPointer<db::DataSource> lookupSource = new db::DataSource;
    lookupSource->setDataSet(lookup);
    QPointer<db::DataSource> source = new db::DataSource;
    {
        TWap wap;
        wap.DataSources.addObject("DataSource1", source);
        wap.Lup.addObject("lk", lookup);
        wap.Luq.addObject("lk", lookupSource);
    }
    EXPECT_TRUE(source.isNull());
    EXPECT_TRUE(lookupSource.isNull());
    EXPECT_TRUE(lookup.isNull());
}

TEST(WapDestroy, FailedPostIsReportedAndTheReleaseGoesOn) {
    Database base;
    std::shared_ptr<qktest::MemTable> unused;
    QPointer<db::DataSet> first = pending(base, Kind::Table, false, &unused);
    QPointer<db::DataSet> failing = pending(base, Kind::Table, true, &unused);
    failing->fieldByName("id")->setValue(var::Variant(1));  // the key is taken
    MemoryLogSink log;
    dialogs::ScriptedService dlg;
    {
        TWap wap;
        wap.FLogMessage = &log;
        wap.Dialogs = &dlg;
        wap.SetCurrentLine(8);
        wap.DataSets.addObject("Table1", first);
        wap.DataSets.addObject("Table2", failing);  // released first, and fails
    }
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("000008=")) << log.lines()[0].toStdString();
    ASSERT_EQ(dlg.transcript().size(), 1);
    EXPECT_EQ(dlg.transcript()[0].request.kind, dialogs::Kind::Error);
    EXPECT_EQ("000008=" + dlg.transcript()[0].request.text, log.lines()[0]);
    EXPECT_TRUE(failing.isNull());
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(base.names(), QStringList({"new"}));
}

} // namespace
