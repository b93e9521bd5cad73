// Tables and queries over an SQLite file: catalogue types, generated DML round
// trips, keys and the keyless fallback, locking, refresh and commands.
#include "common/qtprint.h"
#include "common/sqlite_file.h"
#include "platform/db/sqldataset.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace db;

namespace {

using qktest::SqliteFile;

const char* kSchema =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, note TEXT, "
    "qty INTEGER NOT NULL DEFAULT 7, price REAL, born DATE, at DATETIME, tm TIME, ok BOOLEAN, "
    "pic BLOB, memo CLOB, code NVARCHAR(5))";

TEST(SqliteCatalogue, ColumnTypesSizesAndRequiredFlags) {
    SqliteFile db;
    db.exec(kSchema);
    Table t;
    t.connection = db.conn.get();
    t.tableName = "t";
    t.fieldDefs().update();
    struct Row {
        const char* name;
        FieldType type;
        int size;
        bool required, autoInc;
    };
    const Row expected[] = {
        {"id", FieldType::Integer, 0, false, true},
        {"name", FieldType::WideString, 40, true, false},
        {"note", FieldType::WideString, 255, false, false},
        {"qty", FieldType::Integer, 0, false, false},   // has a default
        {"price", FieldType::Float, 0, false, false},
        {"born", FieldType::Date, 0, false, false},
        {"at", FieldType::DateTime, 0, false, false},
        {"tm", FieldType::Time, 0, false, false},
        {"ok", FieldType::Boolean, 0, false, false},
        {"pic", FieldType::Blob, 0, false, false},
        {"memo", FieldType::Memo, 0, false, false},
        {"code", FieldType::WideString, 5, false, false},
    };
    ASSERT_EQ(t.fieldDefs().count(), int(std::size(expected)));
    for (int i = 0; i < t.fieldDefs().count(); ++i) {
        const FieldDef& d = t.fieldDefs().at(i);
        EXPECT_EQ(d.name, expected[i].name);
        EXPECT_EQ(d.type, expected[i].type) << expected[i].name;
        EXPECT_EQ(d.size, expected[i].size) << expected[i].name;
        EXPECT_EQ(d.required, expected[i].required) << expected[i].name;
        EXPECT_EQ(d.autoInc, expected[i].autoInc) << expected[i].name;
    }
    EXPECT_EQ(t.indexFields(), QStringList({"id"}));
}

TEST(SqliteConnection, MissingFileIsAnErrorAndIsNotCreated) {
    QTemporaryDir dir;
    Connection::Settings s;
    s.kind = Connection::Kind::Sqlite;
    s.database = "nope.db";
    s.folder = dir.path();
    Connection c(s);
    try {
        c.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message.startsWith("Database file not found: ")) << e.message.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("nope.db")));
    EXPECT_FALSE(c.connected());
}

struct Value {
    const char* column;
    QVariant in;   // set through the field's storage form
};

// Every kind of value survives a post and a fresh read.
TEST(SqliteRoundTrip, ValuesSurvivePostAndReopen) {
    SqliteFile db;
    db.exec(kSchema);
    const QByteArray blob("\x00\x01\xff'\\\"", 6);
    const std::vector<std::vector<Value>> rows = {
        {{"name", QString("O'Brien \\ \"q\" ; --")}, {"note", QString::fromUtf8("中文 ünï 😀")},
         {"price", 12.5}, {"born", QDate(2014, 8, 5)}, {"at", QDateTime(QDate(2014, 8, 5), QTime(10, 0, 1))},
         {"tm", QTime(23, 59, 58)}, {"ok", true}, {"pic", blob}, {"memo", QString("line1\r\nline2")},
         {"code", QString("a'b")}},
        {{"name", QString("")}, {"note", QVariant()}, {"price", QVariant()}, {"born", QVariant()},
         {"ok", false}, {"pic", QVariant()}},
        {{"name", QString("x?y:z")}, {"qty", 0}, {"price", -0.1}, {"at", QDateTime(QDate(1899, 12, 30), QTime(0, 0))}},
    };
    {
        Table t;
        t.connection = db.conn.get();
        t.tableName = "t";
        t.open();
        for (const auto& row : rows) {
            t.append();
            for (const Value& v : row) t.fieldByName(v.column)->setData(v.in);
            t.post();
            EXPECT_GT(t.fieldByName("id")->asInteger(), 0);   // the row id came back
        }
    }
    Table back;
    back.connection = db.conn.get();
    back.tableName = "t";
    back.open();
    ASSERT_EQ(back.recordCount(), int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        back.moveTo(int(r));
        for (const Value& v : rows[r]) {
            Field* f = back.fieldByName(v.column);
            EXPECT_EQ(f->data(), f->convert(v.in)) << "row " << r << " " << v.column;
        }
    }
    back.first();
    EXPECT_EQ(back.fieldByName("qty")->asInteger(), 7);   // the default was read back
    EXPECT_EQ(back.fieldByName("at")->asString(), "2014/08/05 10:00:01");
    EXPECT_EQ(back.fieldByName("born")->value().type(), var::varDate);
    EXPECT_EQ(back.fieldByName("note")->value().type(), var::varOleStr);
    // the database holds exactly the bound texts
    EXPECT_EQ(db.scalar("SELECT name FROM t WHERE id = 1").toString(), "O'Brien \\ \"q\" ; --");
    EXPECT_EQ(db.scalar("SELECT born FROM t WHERE id = 1").toString(), "2014-08-05");
    EXPECT_EQ(db.scalar("SELECT pic FROM t WHERE id = 1").toByteArray(), blob);
    EXPECT_TRUE(db.scalar("SELECT note FROM t WHERE id = 2").isNull());
}

TEST(SqliteDml, UpdateWritesOnlyModifiedColumnsAndDeleteRemovesTheRow) {
    SqliteFile db;
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER)");
    db.exec("INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2)");
    Table t;
    t.connection = db.conn.get();
    t.tableName = "t";
    t.open();
    db.exec("UPDATE t SET qty = 99 WHERE id = 1");   // another user
    t.edit();
    t.fieldByName("name")->setValue("a2");
    t.post();
    EXPECT_EQ(db.scalar("SELECT name || '/' || qty FROM t WHERE id = 1").toString(), "a2/99");
    t.next();
    t.remove();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM t").toInt(), 1);
    // a row deleted by someone else: the update reports it
    db.exec("DELETE FROM t");
    t.first();
    t.edit();
    t.fieldByName("name")->setValue("gone");
    try {
        t.post();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message, "Record not found or changed by another user");
    }
    EXPECT_EQ(t.state(), DataSetState::Edit);   // nothing lost: the edit is still there
    t.cancel();
}

TEST(SqliteDml, KeylessRowsNeedExactlyOneMatch) {
    SqliteFile db;
    db.exec("CREATE TABLE k (name TEXT, qty INTEGER, price REAL)");
    db.exec("INSERT INTO k VALUES ('dup', 1, 1.5), ('dup', 1, 1.5), (NULL, 2, 2.5)");
    Table t;
    t.connection = db.conn.get();
    t.tableName = "k";
    t.open();
    EXPECT_TRUE(t.keyColumns().isEmpty());
    t.edit();
    t.fieldByName("qty")->setValue(5);
    EXPECT_THROW(t.post(), DatabaseError);   // two identical rows: neither may change
    t.cancel();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM k WHERE name = 'dup' AND qty = 1").toInt(), 2);
    EXPECT_THROW(t.remove(), DatabaseError);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM k").toInt(), 3);
    t.last();   // a NULL original compares with IS NULL
    t.edit();
    t.fieldByName("qty")->setValue(3);
    t.post();
    EXPECT_EQ(db.scalar("SELECT qty FROM k WHERE name IS NULL").toInt(), 3);
    t.remove();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM k").toInt(), 2);
}

TEST(SqliteDml, FirstUniqueIndexKeysWhenThereIsNoPrimaryKey) {
    SqliteFile db;
    db.exec("CREATE TABLE u (code TEXT NOT NULL, name TEXT)");
    db.exec("CREATE UNIQUE INDEX u_code ON u (code)");
    db.exec("INSERT INTO u VALUES ('A', 'x'), ('B', 'x')");
    Table t;
    t.connection = db.conn.get();
    t.tableName = "u";
    t.indexFieldNames = "code";
    t.open();
    EXPECT_EQ(t.keyColumns(), QStringList({"code"}));
    t.edit();
    t.fieldByName("name")->setValue("y");
    t.post();
    EXPECT_EQ(db.scalar("SELECT group_concat(code || name, ',') FROM u").toString(), "Ay,Bx");
    // a duplicate key fails with the database's own text
    t.append();
    t.fieldByName("code")->setValue("B");
    try {
        t.post();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message.contains("UNIQUE", Qt::CaseInsensitive)) << e.message.toStdString();
    }
    t.cancel();
}

TEST(SqliteDml, OptimisticLockComparesTheModifiedColumns) {
    SqliteFile db;
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER)");
    db.exec("INSERT INTO t VALUES (1, 'a', 1)");
    Table t;
    t.connection = db.conn.get();
    t.tableName = "t";
    t.lockMode = LockMode::Optimistic;
    t.open();
    db.exec("UPDATE t SET name = 'other' WHERE id = 1");
    t.edit();
    t.fieldByName("qty")->setValue(2);   // qty was not changed by the other user
    t.post();
    t.edit();
    t.fieldByName("name")->setValue("mine");   // name was
    EXPECT_THROW(t.post(), DatabaseError);
    t.cancel();
    EXPECT_EQ(db.scalar("SELECT name || qty FROM t").toString(), "other2");
}

TEST(SqliteDml, PessimisticLockHoldsItsOwnConnection) {
    SqliteFile db;
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
    db.exec("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
    Table a, b;
    for (Table* t : {&a, &b}) {
        t->connection = db.conn.get();
        t->tableName = "t";
    }
    a.lockMode = LockMode::Pessimistic;
    a.open();
    b.open();
    a.edit();   // SQLite locks the whole file for writing
    b.last();
    b.edit();
    b.fieldByName("name")->setValue("b2");
    try {
        b.post();
        FAIL() << "a post while another connection holds the write lock must fail";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message.contains("locked")) << e.message.toStdString();
    }
    a.cancel();   // releases the lock; B's pending edit is still there
    b.post();
    EXPECT_EQ(db.scalar("SELECT name FROM t WHERE id = 2").toString(), "b2");
    a.edit();
    a.fieldByName("name")->setValue("a2");
    a.post();   // the post ends the lock's transaction
    EXPECT_EQ(db.scalar("SELECT name FROM t WHERE id = 1").toString(), "a2");
    b.first();
    b.edit();
    b.fieldByName("name")->setValue("a3");
    b.post();
    EXPECT_EQ(db.scalar("SELECT name FROM t WHERE id = 1").toString(), "a3");
}

TEST(SqliteQuery, LiveQueriesPostToTheFirstFieldsTable) {
    SqliteFile db;
    db.exec("CREATE TABLE c (id INTEGER PRIMARY KEY, name TEXT)");
    db.exec("CREATE TABLE o (ono INTEGER PRIMARY KEY, cust INTEGER, item TEXT)");
    db.exec("INSERT INTO c VALUES (1, 'Smith')");
    db.exec("INSERT INTO o VALUES (10, 1, 'pen')");
    Query q;
    q.connection = db.conn.get();
    q.sql = "SELECT o.ono, o.item, c.name FROM o JOIN c ON c.id = o.cust WHERE o.cust = ?";
    q.binds = {1};
    q.live = true;
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.canModify());
    EXPECT_EQ(q.updatingTable(), "o");
    EXPECT_FALSE(q.fieldByName("item")->readOnly);
    EXPECT_TRUE(q.fieldByName("name")->readOnly);   // another table's column
    q.edit();
    q.fieldByName("item")->setValue("ink");
    EXPECT_THROW(q.fieldByName("name")->setValue("x"), DatabaseError);
    q.post();
    EXPECT_EQ(db.scalar("SELECT item FROM o").toString(), "ink");

    Query engine;
    engine.connection = db.conn.get();
    engine.sql = "SELECT * FROM c";
    engine.open();
    EXPECT_FALSE(engine.canModify());
    EXPECT_THROW(engine.edit(), DatabaseError);

    Query cmd;
    cmd.connection = db.conn.get();
    cmd.sql = "UPDATE o SET item = ? WHERE cust = ?";
    cmd.binds = {QString("it's"), 1};
    EXPECT_EQ(cmd.execSql(), 1);
    EXPECT_EQ(db.scalar("SELECT item FROM o").toString(), "it's");
    Query bad;
    bad.connection = db.conn.get();
    bad.sql = "SELEC nothing";
    EXPECT_THROW(bad.open(), DatabaseError);
    EXPECT_FALSE(bad.active());
}

TEST(SqliteTable, OrderRefreshAndMissingTable) {
    SqliteFile db;
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, rank INTEGER)");
    db.exec("CREATE INDEX t_rank ON t (rank)");
    db.exec("INSERT INTO t VALUES (1, 'c', 3), (2, 'a', 1), (3, 'b', 2)");
    struct Case {
        const char* indexName;
        const char* indexFieldNames;
        QStringList order;
        QStringList fields;
    };
    for (const Case& c : {Case{"", "", {"c", "a", "b"}, {"id"}}, Case{"", "name", {"a", "b", "c"}, {"name"}},
                          Case{"t_rank", "", {"a", "b", "c"}, {"rank"}}, Case{"rank;id", "", {"a", "b", "c"}, {"rank", "id"}}}) {
        Table t;
        t.connection = db.conn.get();
        t.tableName = "t";
        t.indexName = c.indexName;
        t.indexFieldNames = c.indexFieldNames;
        t.open();
        QStringList seen;
        for (t.first(); !t.eof(); t.next()) seen << t.fieldByName("name")->asString();
        EXPECT_EQ(seen, c.order) << c.indexName << c.indexFieldNames;
        EXPECT_EQ(t.indexFields(), c.fields);
    }
    Table t;
    t.connection = db.conn.get();
    t.tableName = "t";
    t.open();
    t.next();   // id 2
    const Bookmark bm = t.getBookmark();
    db.exec("INSERT INTO t VALUES (0, 'z', 0)");
    db.exec("UPDATE t SET name = 'a2' WHERE id = 2");
    t.refresh();
    EXPECT_EQ(t.fieldByName("name")->asString(), "a2");
    EXPECT_EQ(t.recordCount(), 4);
    t.first();
    t.gotoBookmark(bm);
    EXPECT_EQ(t.fieldByName("id")->asInteger(), 2);

    Table missing;
    missing.connection = db.conn.get();
    missing.tableName = "nope";
    try {
        missing.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message.contains("nope")) << e.message.toStdString();
    }
}

} // namespace
