// The SQL layer against a real MariaDB server that the test program starts:
// catalogue types, value round trips, keys, locks and the event order.
#include "common/mariadb_server.h"
#include "common/qtprint.h"
#include "platform/db/sqldataset.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace db;

namespace {

struct MariaDb {
    explicit MariaDb(qktest::MariaDbServer& server, bool unicode = true) {
        settings.kind = Connection::Kind::MySql;
        settings.server = server.host();
        settings.port = server.port();
        settings.user = "root";
        settings.database = server.createDatabase();
        settings.unicode = unicode;
        settings.lockWaitSeconds = 1;
        conn = std::make_unique<Connection>(settings);
        conn->open();
    }
    void exec(const QString& sql) { conn->execute({sql, {}}); }
    QVariant scalar(const QString& sql) {
        QSqlQuery q = conn->query({sql, {}});
        return q.next() ? q.value(0) : QVariant();
    }
    std::unique_ptr<Table> table(const QString& name, Connection* c = nullptr) {
        auto t = std::make_unique<Table>();
        t->connection = c ? c : conn.get();
        t->tableName = name;
        return t;
    }
    Connection::Settings settings;
    std::unique_ptr<Connection> conn;
};

const char* kSchema =
    "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40) NOT NULL, note TEXT, "
    "qty INT NOT NULL DEFAULT 7, big BIGINT, small SMALLINT, price DOUBLE, amount DECIMAL(12,4), "
    "born DATE, at DATETIME, tm TIME, ok TINYINT(1), pic BLOB, code CHAR(5)) ENGINE=InnoDB";

TEST(MariaDbCatalogueServer, ColumnTypesFollowTheUnicodeSetting) {
    QK_REQUIRE_MARIADB(server);
    for (bool unicode : {true, false}) {
        MariaDb db(server, unicode);
        db.exec(kSchema);
        auto t = db.table("t");
        t->fieldDefs().update();
        const FieldType text = unicode ? FieldType::WideString : FieldType::String;
        const FieldType memo = unicode ? FieldType::WideMemo : FieldType::Memo;
        struct Row {
            const char* name;
            FieldType type;
            int size;
            bool required, autoInc;
        };
        const Row expected[] = {
            {"id", FieldType::Integer, 0, false, true},   {"name", text, 40, true, false},
            {"note", memo, 0, false, false},             {"qty", FieldType::Integer, 0, false, false},
            {"big", FieldType::Largeint, 0, false, false}, {"small", FieldType::Smallint, 0, false, false},
            {"price", FieldType::Float, 0, false, false}, {"amount", FieldType::Float, 4, false, false},
            {"born", FieldType::Date, 0, false, false},   {"at", FieldType::DateTime, 0, false, false},
            {"tm", FieldType::Time, 0, false, false},     {"ok", FieldType::Boolean, 0, false, false},
            {"pic", FieldType::Blob, 0, false, false},    {"code", text, 5, false, false},
        };
        ASSERT_EQ(t->fieldDefs().count(), int(std::size(expected)));
        for (int i = 0; i < t->fieldDefs().count(); ++i) {
            const FieldDef& d = t->fieldDefs().at(i);
            EXPECT_EQ(d.name, expected[i].name);
            EXPECT_EQ(d.type, expected[i].type) << d.name.toStdString();
            EXPECT_EQ(d.size, expected[i].size) << d.name.toStdString();
            EXPECT_EQ(d.required, expected[i].required) << d.name.toStdString();
            EXPECT_EQ(d.autoInc, expected[i].autoInc) << d.name.toStdString();
        }
        EXPECT_EQ(t->indexFields(), QStringList({"id"}));
    }
}

struct Value {
    const char* column;
    QVariant in;
};

TEST(MariaDbRoundTripServer, ValuesSurvivePostAndReopen) {
    QK_REQUIRE_MARIADB(server);
    MariaDb db(server);
    db.exec(kSchema);
    const QByteArray blob("\x00\x01\xff'\\\"\x1a", 7);
    const std::vector<std::vector<Value>> rows = {
        {{"name", QString("O'Brien \\ \"q\" ; -- \\'")}, {"note", QString::fromUtf8("中文 ünï 😀 \\n")},
         {"big", qlonglong(9007199254740993LL)}, {"small", -32768}, {"price", 12.5}, {"amount", 1234.5678},
         {"born", QDate(2014, 8, 5)}, {"at", QDateTime(QDate(2014, 8, 5), QTime(10, 0, 1))},
         {"tm", QTime(23, 59, 58)}, {"ok", true}, {"pic", blob}, {"code", QString("a'b\\")}},
        {{"name", QString("")}, {"note", QVariant()}, {"price", QVariant()}, {"born", QVariant()}, {"ok", false},
         {"pic", QVariant()}, {"amount", QVariant()}},
        {{"name", QString("x?y:z%_")}, {"qty", 0}, {"price", -0.1}},
    };
    {
        auto t = db.table("t");
        t->open();
        for (const auto& row : rows) {
            t->append();
            for (const Value& v : row) t->fieldByName(v.column)->setData(v.in);
            t->post();
            EXPECT_GT(t->fieldByName("id")->asInteger(), 0);
        }
        EXPECT_EQ(t->fieldByName("qty")->asInteger(), 0);
        t->first();
        EXPECT_EQ(t->fieldByName("qty")->asInteger(), 7);   // the default came back at once
    }
    auto back = db.table("t");
    back->open();
    ASSERT_EQ(back->recordCount(), int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        back->moveTo(int(r));
        for (const Value& v : rows[r]) {
            Field* f = back->fieldByName(v.column);
            EXPECT_EQ(f->data(), f->convert(v.in)) << "row " << r << " " << v.column;
        }
    }
    EXPECT_EQ(db.scalar("SELECT name FROM t WHERE id = 1").toString(), "O'Brien \\ \"q\" ; -- \\'");
    EXPECT_EQ(db.scalar("SELECT HEX(pic) FROM t WHERE id = 1").toString(), QString(blob.toHex().toUpper()));
    EXPECT_EQ(db.scalar("SELECT CHAR_LENGTH(note) FROM t WHERE id = 1").toInt(),
              QString::fromUtf8("中文 ünï 😀 \\n").toUcs4().size());
}

TEST(MariaDbDmlServer, KeysFallbackAndChangedRows) {
    QK_REQUIRE_MARIADB(server);
    MariaDb db(server);
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), qty INT)");
    db.exec("INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2)");
    auto t = db.table("t");
    t->open();
    db.exec("UPDATE t SET qty = 99 WHERE id = 1");
    t->edit();
    t->fieldByName("name")->setValue("a");   // the same value still counts as one row
    t->post();
    t->edit();
    t->fieldByName("name")->setValue("a2");
    t->post();
    EXPECT_EQ(db.scalar("SELECT CONCAT(name, '/', qty) FROM t WHERE id = 1").toString(), "a2/99");
    db.exec("DELETE FROM t WHERE id = 2");
    t->last();
    t->edit();
    t->fieldByName("qty")->setValue(3);
    try {
        t->post();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message, "Record not found or changed by another user");
    }
    t->cancel();

    db.exec("CREATE TABLE k (name VARCHAR(20), qty INT)");
    db.exec("INSERT INTO k VALUES ('dup', 1), ('dup', 1), (NULL, 2)");
    auto k = db.table("k");
    k->open();
    k->edit();
    k->fieldByName("qty")->setValue(5);
    EXPECT_THROW(k->post(), DatabaseError);
    k->cancel();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM k WHERE qty = 1").toInt(), 2);
    k->last();
    k->remove();   // NULL original: IS NULL
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM k").toInt(), 2);
    // inside an open transaction the check uses a savepoint
    db.conn->begin();
    k->first();
    EXPECT_THROW(k->remove(), DatabaseError);
    db.conn->rollback();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM k").toInt(), 2);

    // a duplicate key fails with the server's own text
    t->append();
    t->fieldByName("id")->setValue(1);
    try {
        t->post();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message.contains("Duplicate entry")) << e.message.toStdString();
    }
    t->cancel();
}

TEST(MariaDbLockServer, PessimisticLockStaysOnItsOwnConnection) {
    QK_REQUIRE_MARIADB(server);
    MariaDb db(server);
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB");
    db.exec("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
    auto a = db.table("t");
    auto b = db.table("t");
    a->lockMode = LockMode::Pessimistic;
    a->open();
    b->open();
    a->edit();   // locks row 1 on a connection of its own
    b->last();
    b->edit();
    b->fieldByName("name")->setValue("b2");
    b->post();   // B posts on the run's connection
    a->cancel();   // rolls back only A's lock transaction
    EXPECT_EQ(db.scalar("SELECT name FROM t WHERE id = 2").toString(), "b2");

    // a second pessimistic edit of a locked row fails with the server's lock error
    auto c = db.table("t");
    c->lockMode = LockMode::Pessimistic;
    c->open();
    a->first();
    a->edit();
    c->first();
    try {
        c->edit();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message.contains("Lock wait timeout")) << e.message.toStdString();
    }
    EXPECT_EQ(c->state(), DataSetState::Browse);
    a->fieldByName("name")->setValue("a2");
    a->post();
    EXPECT_EQ(db.scalar("SELECT name FROM t WHERE id = 1").toString(), "a2");
    c->edit();   // free again
    c->cancel();
}

TEST(MariaDbEventsServer, EventOrderOnARealTable) {
    QK_REQUIRE_MARIADB(server);
    MariaDb db(server);
    db.exec("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20) NOT NULL)");
    db.exec("INSERT INTO t (name) VALUES ('a'), ('b')");
    auto t = db.table("t");
    QStringList trace;
    auto rec = [&](const char* n) { return [&trace, n](DataSet&) { trace << n; }; };
    t->afterOpen = rec("afterOpen");
    t->beforeScroll = rec("beforeScroll");
    t->afterScroll = rec("afterScroll");
    t->beforeInsert = rec("beforeInsert");
    t->afterInsert = rec("afterInsert");
    t->beforePost = rec("beforePost");
    t->afterPost = rec("afterPost");
    t->beforeCancel = rec("beforeCancel");
    t->afterCancel = rec("afterCancel");
    t->beforeDelete = rec("beforeDelete");
    t->afterDelete = rec("afterDelete");
    t->onPostError = [&](DataSet&, const DatabaseError& e, DataAction&) { trace << "postError:" + e.message; };
    struct Step {
        std::function<void()> action;
        QStringList expected;
    };
    const std::vector<Step> steps = {
        {[&] { t->open(); }, {"afterOpen", "afterScroll"}},
        {[&] { t->next(); t->next(); }, {"beforeScroll", "afterScroll", "beforeScroll", "afterScroll"}},
        {[&] { t->next(); }, {"beforeScroll"}},
        {[&] { t->append(); }, {"beforeInsert", "beforeScroll", "afterInsert", "afterScroll"}},
        {[&] { EXPECT_THROW(t->post(), DatabaseError); },
         {"beforePost", "postError:Field 'name' must have a value"}},
        {[&] { t->fieldByName("name")->setValue("c"); t->post(); }, {"beforePost", "afterPost"}},
        {[&] { t->insert(); t->cancel(); },
         {"beforeInsert", "beforeScroll", "afterInsert", "afterScroll", "beforeCancel", "beforeScroll",
          "afterScroll", "afterCancel"}},
        {[&] { t->remove(); }, {"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        trace.clear();
        steps[i].action();
        EXPECT_EQ(trace, steps[i].expected) << "step " << i;
    }
    EXPECT_EQ(db.scalar("SELECT GROUP_CONCAT(name ORDER BY id) FROM t").toString(), "a,b");
}

TEST(MariaDbQueryServer, LiveQueryPostsToTheFirstFieldsTable) {
    QK_REQUIRE_MARIADB(server);
    MariaDb db(server);
    db.exec("CREATE TABLE c (id INT PRIMARY KEY, name VARCHAR(20))");
    db.exec("CREATE TABLE o (ono INT AUTO_INCREMENT PRIMARY KEY, cust INT, item VARCHAR(20))");
    db.exec("INSERT INTO c VALUES (1, 'Smith')");
    db.exec("INSERT INTO o (cust, item) VALUES (1, 'pen')");
    Query q;
    q.connection = db.conn.get();
    q.sql = "SELECT o.ono, o.cust, o.item, c.name FROM o JOIN c ON c.id = o.cust WHERE o.cust = ?";
    q.binds = {1};
    q.live = true;
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.updatingTable(), "o");
    EXPECT_TRUE(q.fieldByName("name")->readOnly);
    q.edit();
    q.fieldByName("item")->setValue("ink");
    q.post();
    q.append();
    q.fieldByName("cust")->setValue(1);
    q.fieldByName("item")->setValue("pad");
    q.post();
    EXPECT_EQ(q.fieldByName("ono")->asInteger(), 2);   // the new key came back
    EXPECT_EQ(db.scalar("SELECT GROUP_CONCAT(item ORDER BY ono) FROM o").toString(), "ink,pad");
    q.refresh();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("name")->asString(), "Smith");   // read back through the join
}

// Columns of the same name are fields of their own: the first keeps the
// name, later ones are NAME_1, NAME_2, ...; only the first belongs to the
// updating table.
TEST(MariaDbQueryServer, ColumnsOfTheSameNameAreFieldsApart) {
    QK_REQUIRE_MARIADB(server);
    MariaDb db(server);
    db.exec("CREATE TABLE c (id INT PRIMARY KEY, name VARCHAR(20))");
    db.exec("CREATE TABLE o (id INT PRIMARY KEY, cust INT, name VARCHAR(20))");
    db.exec("INSERT INTO c VALUES (7, 'Smith')");
    db.exec("INSERT INTO o VALUES (1, 7, 'pen')");
    Query q;
    q.connection = db.conn.get();
    q.sql = "SELECT o.id, o.name, c.id, c.name, 5 AS ID, 6 AS id_1 FROM o JOIN c ON c.id = o.cust";
    q.live = true;
    q.open();
    EXPECT_EQ(q.fieldNames(), QStringList({"id", "name", "id_1", "name_1", "ID_2", "id_1_1"}));
    QStringList values;
    for (int i = 0; i < q.fieldCount(); ++i)
        values << q.field(i)->asString();
    EXPECT_EQ(values, QStringList({"1", "pen", "7", "Smith", "5", "6"}));
    EXPECT_EQ(q.fieldByName("ID_1")->asInteger(), 7);   // by its name, ignoring case
    EXPECT_TRUE(q.fieldByName("id_1")->readOnly);
    q.edit();
    q.fieldByName("name")->setValue("ink");
    q.post();
    EXPECT_EQ(db.scalar("SELECT name FROM o").toString(), "ink");
    EXPECT_EQ(db.scalar("SELECT name FROM c").toString(), "Smith");
}

TEST(MariaDbConnectionServer, WrongPasswordFailsWithoutShowingIt) {
    QK_REQUIRE_MARIADB(server);
    // one server serves every test program of a run: a user name of our own
    const QString user = server.uniqueName("qk");
    ASSERT_EQ(server.rootExec("CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'Right-pw-1'"), QString());
    Connection::Settings s;
    s.kind = Connection::Kind::MySql;
    s.server = server.host();
    s.port = server.port();
    s.user = user;
    s.password = "Wr0ng'pw;x=1";
    Connection c(s);
    try {
        c.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message.contains("Access denied")) << e.message.toStdString();
        EXPECT_FALSE(e.message.contains(s.password));
    }
    s.password = "Right-pw-1";
    Connection ok(s);
    ok.open();
    EXPECT_TRUE(ok.connected());
    QSqlQuery q = ok.query({"SELECT @@character_set_connection", {}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "utf8mb4");
}

} // namespace
