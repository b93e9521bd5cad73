// Outside input in deck SQL, against real databases: SQLite, and the MariaDB
// server the tests start. Values that would change the statement as text
// return only what the honest value returns and leave the tables intact;
// texts with quotes, backslashes, "?", "%" and other scripts are stored and
// found exactly as typed.
#include "runtime/cardfixture.h"
#include "runtime/data/sqlsubst.h"
#include "common/mariadb_server.h"
#include "common/sqlite_file.h"
#include "platform/db/sqldataset.h"

#include <gtest/gtest.h>

using cardtest::Doc;
using sqlsubst::Style;

namespace {

// A run whose card "c" has run, over a users table holding Ann (1) and Bob (2).
class Deck {
public:
    Deck(db::Connection* conn, const QString& driver) : conn_(conn) {
        doc.wap.FDriver = driver;
        doc.wap.Connection = conn;
        doc.load(cardtest::deck(""));
        doc.wap.Run();
        c = doc.card("c");
    }

    void set(const QString& name, const QString& value) { doc.ev().SetVar(name, value); }

    sqlsubst::Template text(Style style, const QString& sql) {
        return style == Style::MySql ? c->MySQL(sql) : c->MSSQL(sql);
    }
    // The rows of a declared query; -1 when it did not run.
    int rows(Style style, const QString& sql) {
        db::DataSet* q = c->CreateQuery(text(style, sql), QString("q%1").arg(++serial_), false);
        if (!q) return -1;
        try {
            q->open();
        } catch (const db::DatabaseError& e) {
            error = e.message;
            return -1;
        }
        return q->recordCount();
    }
    QString first(Style style, const QString& sql) {
        db::DataSet* q = c->CreateQuery(text(style, sql), QString("q%1").arg(++serial_), false);
        q->open();
        return q->isEmpty() ? QString("(none)") : q->fields().at(0)->asString();
    }
    // Runs a command; true when it ran without error.
    bool command(Style style, const QString& sql) {
        c->IsExit = false;
        c->CreateQuery(text(style, sql), QString(), false);
        return !c->IsExit;
    }
    QStringList names() {
        QStringList out;
        QSqlQuery q = conn_->query({"SELECT name FROM users ORDER BY id", {}});
        while (q.next()) out << q.value(0).toString();
        return out;
    }

    Doc doc;
    TCard* c = nullptr;
    QString error;

private:
    db::Connection* conn_;
    int serial_ = 0;
};

// Nothing but the warning for texts bound where the MySQL style writes them bare.
void onlyWarnings(Deck& d) {
    for (const QString& line : d.doc.log.lines())
        EXPECT_TRUE(line.endsWith(QString("=") + sqlsubst::kTextBound)) << line.toStdString();
}

struct Attack {
    Style style;
    const char* sql;
    QStringList values;   // v, w
    int rows;             // what the honest value of the same statement returns
};

void attacks(Deck& d, bool mysql) {
    const Style My = Style::MySql, Ms = Style::MsSql;
    std::vector<Attack> cases = {
        {My, "select * from users where id = $v", {"0 or 1=1"}, 0},
        {My, "select * from users where id = $v", {"0 union select id, name from users"}, 0},
        {My, "select * from users where id = $v", {"1"}, 1},
        {My, "select * from users where name = '$v'", {"' OR 'x'='x"}, 0},
        {Ms, "select * from users where name = $v", {"' OR 'x'='x"}, 0},
        {My, "select * from users where name like '%$v%'", {"%' or 1=1 --"}, 0},
        {Ms, "select * from users where name like '%$v%'", {"%' or 1=1 --"}, 0},
        {Ms, "select * from users where name like '%$v%'", {"n"}, 1},
        // a lone backslash before the quote that ends the value
        {Ms, "select * from users where name = $v and id = $w", {"\\", " or 1=1 -- "}, 0},
        {My, "select * from users where name = '$v' and id = '$w'", {"\\", " or 1=1 -- "}, 0},
        {My, "select * from users where name = '$v' or name = '$w'", {"\\'", " or 1=1 -- "}, 0},
        // where no parameter can stand: the dialect's own literal
        {My, "select name as '$v' from users where id = 1", {"x' from users union select name as 'y"}, 1},
        {My, "select name as '$v' from users where id = 1", {"x\\' from users union select name as 'y"}, 1},
        // out of a comment
        {My, "select * from users where id = 1 -- $v\n", {"\n or 1=1"}, 1},
        {My, "select * from users where id = 1 /* $v */", {"*/ or 1=1 /*"}, 1},
        // a column's name as the value
        {My, "select * from users where id = $v", {"id"}, 0},
        {My, "select * from users where name = '$v'", {"name"}, 0},
        {Ms, "select * from users where name = $v", {"name"}, 0},
        // where a deck may write names and number lists
        {My, "select * from users order by $v", {"id; drop table users"}, 2},
        {My, "select * from users order by $v", {"name desc"}, 2},
        {My, "select * from users where id in ($v)", {"0) or (1=1"}, 0},
        {My, "select * from users where id in ($v)", {"1, 2"}, 2},
        {My, "select * from users where `name` = '$v'", {"Bob"}, 1},
    };
    if (mysql) cases.push_back({My, "select * from users where id = 1 # $v\n", {"\n or 1=1"}, 1});
    for (const Attack& a : cases) {
        d.set("v", a.values.value(0));
        d.set("w", a.values.value(1));
        d.error.clear();
        EXPECT_EQ(d.rows(a.style, a.sql), a.rows)
            << a.sql << " with " << a.values.join(" / ").toStdString() << ": " << d.error.toStdString();
    }
    // commands store the attack as text and leave the table as it was
    const QString drop = "x'); DROP TABLE users; --";
    d.set("v", drop);
    EXPECT_TRUE(d.command(My, "insert into users (id, name) values (3, '$v')"));
    EXPECT_TRUE(d.command(Ms, "insert into users (id, name) values (4, $v)"));
    EXPECT_EQ(d.names(), QStringList({"Ann", "Bob", drop, drop}));
    EXPECT_EQ(d.rows(My, "select * from users where name = '$v'"), 2);
    EXPECT_TRUE(d.command(My, "delete from users where id > 2"));
    onlyWarnings(d);
}

void roundTrips(Deck& d) {
    const QStringList texts = {"O'Brien", "a?b", "C:\\tmp", "50%", QString::fromUtf8("茶"),
                               QString::fromUtf8("Ünïcödé ✓ 😀"), "back\\slash\\'", "a::b :x $y", "it''s"};
    ASSERT_TRUE(d.command(Style::MySql, "delete from users where id > 2"));
    int id = 10;
    for (const QString& t : texts) {
        for (const Style style : {Style::MySql, Style::MsSql}) {
            d.set("v", t);
            d.doc.ev().SetVar("k", ++id);
            const char* insert = style == Style::MySql ? "insert into users (id, name) values ($k, '$v')"
                                                       : "insert into users (id, name) values ($k, $v)";
            EXPECT_TRUE(d.command(style, insert)) << t.toStdString();
            const char* find = style == Style::MySql ? "select name from users where id = $k and name = '$v'"
                                                     : "select name from users where id = $k and name = $v";
            EXPECT_EQ(d.first(style, find), t) << t.toStdString();
        }
        EXPECT_EQ(d.names().count(t), 2) << t.toStdString();
    }
    EXPECT_TRUE(d.command(Style::MySql, "delete from users where id > 2"));
    onlyWarnings(d);
}

TEST(SqlInjection, SqliteReturnsOnlyWhatTheHonestValueWould) {
    qktest::SqliteFile db;
    db.exec("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    db.exec("INSERT INTO users VALUES (1, 'Ann'), (2, 'Bob')");
    Deck d(db.conn.get(), QString());
    attacks(d, false);
    roundTrips(d);
}

TEST(SqlInjectionServer, MariaDbReturnsOnlyWhatTheHonestValueWould) {
    QK_REQUIRE_MARIADB(server);
    db::Connection conn(server.rootSettings());
    conn.open();
    conn.execute({"CREATE TABLE users (id INT PRIMARY KEY, name VARCHAR(60) NOT NULL) ENGINE=InnoDB", {}});
    conn.execute({"INSERT INTO users VALUES (1, 'Ann'), (2, 'Bob')", {}});
    Deck d(&conn, "MYDAC");
    attacks(d, true);
    roundTrips(d);
    // the server's own mode where a backslash is a plain character
    conn.execute({"SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')", {}});
    attacks(d, true);
    roundTrips(d);
}

} // namespace
