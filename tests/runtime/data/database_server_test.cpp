// The Devart family on the MariaDB server the tests start: tables ordered by
// OrderFields, queries that post to their table, and both posted when the
// card's tables are closed.
#include "runtime/cardfixture.h"
#include "runtime/data/sqlsubst.h"
#include "common/mariadb_server.h"
#include "platform/db/sqldataset.h"

#include <gtest/gtest.h>

namespace {

// Leaves one table and one query of the MYDAC family with unposted changes, then reads the
// server's rows to prove that CloseTables wrote both.
TEST(CardDatabaseServer, DevartTablesAndQueriesArePostedWhenTheCardEnds) {
    QK_REQUIRE_MARIADB(server);
    db::Connection conn(server.rootSettings());
    conn.open();
    conn.execute({"CREATE TABLE users (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40) NOT NULL)", {}});
    conn.execute({"INSERT INTO users (name) VALUES ('Ann'), ('Bob'), ('Cy')", {}});

    cardtest::Doc doc;
    doc.wap.FDriver = "MYDAC";
    doc.wap.Connection = &conn;
    doc.load(cardtest::deck(""));
    doc.wap.Run();
    TCard* c = doc.card("c");

    db::DataSet* t = c->CreateTable("T", "users", "name desc", "", false);
    t->open();
    QStringList order;
    for (t->first(); !t->eof(); t->next()) order << t->fieldByName("name")->asString();
    EXPECT_EQ(order, QStringList({"Cy", "Bob", "Ann"}));
    // The new row stays pending, and its id is left to AUTO_INCREMENT: Ann, Bob and Cy hold 1 to
    // 3, so Di sorts last in the final check.
    t->append();
    t->fieldByName("name")->setValue(QString("Di"));

    // $(1) is evaluated to 1 before the query is made, so the result holds only Ann's row and
    // edit() works on that one.
    db::DataSet* q = c->CreateQuery(c->MySQL("select id, name from users where id = $(1)"), "Q", false);
    q->open();
    q->edit();
    q->fieldByName("name")->setValue(QString("Ann2"));

    c->CloseTables();
    EXPECT_TRUE(doc.wap.DataSets.isEmpty());
    // Read over the connection itself, because the card's datasets are gone by now.
    QSqlQuery rows = conn.query({"SELECT name FROM users ORDER BY id", {}});
    QStringList names;
    while (rows.next()) names << rows.value(0).toString();
    EXPECT_EQ(names, QStringList({"Ann2", "Bob", "Cy", "Di"}));
    EXPECT_TRUE(doc.log.lines().isEmpty()) << doc.log.lines().join('|').toStdString();
}

} // namespace
