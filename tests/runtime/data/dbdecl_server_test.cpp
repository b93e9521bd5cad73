// Declarations of the Devart family on the MariaDB server the tests start:
// a detail keyed on the master's names whatever its index fields, insert
// and lookups on the run's own connection.
#include "common/mariadb_server.h"
#include "sqldoc.h"

#include <gtest/gtest.h>

namespace {

using decltest::SqlDoc;

struct Server {
    db::Connection conn;
    explicit Server(qktest::MariaDbServer& server) : conn(server.rootSettings()) {
        conn.open();
        for (const char* sql : {"CREATE TABLE customers (custno INT PRIMARY KEY, name VARCHAR(30))",
                                "INSERT INTO customers VALUES (1, 'Ann'), (2, 'Bob')",
                                "CREATE TABLE orders (id INT PRIMARY KEY, custno INT, qty INT)",
                                "INSERT INTO orders VALUES (1, 1, 5), (2, 1, 10), (3, 2, 15)",
                                "CREATE TABLE visits (who VARCHAR(30), what VARCHAR(30))"})
            conn.execute({QString::fromUtf8(sql), {}});
    }
};

TEST(DbDeclarationServer, ADevartDetailKeysOnTheMastersNames) {
    QK_REQUIRE_MARIADB(server);
    Server db(server);
    SqlDoc doc{QString()};
    doc.connection = &db.conn;
    doc.driver = QStringLiteral("MYDAC");
    doc.run(QStringLiteral("<dbtable name=\"cust\" tablename=\"customers\"/>\n"
                           "<datasource name=\"m\" dataset=\"cust\">\n"
                           "<dbtable name=\"ord\" tablename=\"orders\" indexfieldnames=\"id\" mastersource=\"m\" "
                           "masterfields=\"custno\"/>\n"
                           "</datasource>"));
    db::DataSet* ord = doc.ds("ord");
    ASSERT_TRUE(ord && ord->active()) << doc.logLines().join('\n').toStdString();
    EXPECT_EQ(ord->detailFields(), QStringLiteral("custno"));
    EXPECT_EQ(ord->masterFields(), QStringLiteral("custno"));
    EXPECT_EQ(SqlDoc::column(ord, "id"), QStringList({"1", "2"}));
    doc.ds("cust")->next();
    EXPECT_EQ(SqlDoc::column(ord, "id"), QStringList({"3"}));
}

TEST(DbDeclarationServer, InsertAndLookupsUseTheRunsConnection) {
    QK_REQUIRE_MARIADB(server);
    Server db(server);
    SqlDoc doc{QString()};
    doc.connection = &db.conn;
    doc.driver = QStringLiteral("MYDAC");
    const QString body = QStringLiteral("<insert name=\"visits\" into=\"who;what\" values=\"Ann;O'Brien\\\"/>\n"
                                        "<insert name=\"visits\" into=\"who;what\" values=\"Bob;C:\\tmp\"/>");
    doc.run(body);
    doc.run(body);
    EXPECT_TRUE(doc.logLines().isEmpty()) << doc.logLines().join('\n').toStdString();
    QSqlQuery q = db.conn.query({QStringLiteral("SELECT who, what FROM visits ORDER BY who"), {}});
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u'|' + q.value(1).toString();
    EXPECT_EQ(rows, QStringList({"Ann|O'Brien\\", "Bob|C:\\tmp"}));

    db::DataSource* src = doc.card()->MyLookup(QStringLiteral("orders;custno"));
    ASSERT_TRUE(src) << doc.logLines().join('\n').toStdString();
    EXPECT_EQ(SqlDoc::column(src->dataSet(), "custno"), QStringList({"1", "2"}));
    doc.wap->Evaluator->SetVar(QStringLiteral("c"), var::Variant(QStringLiteral("1' or '1'='1")));
    db::DataSource* named = doc.card()->MyLookup(QStringLiteral("sql;mine;select id from orders where custno = '$c'"));
    ASSERT_TRUE(named) << doc.logLines().join('\n').toStdString();
    EXPECT_EQ(SqlDoc::column(named->dataSet(), "id"), QStringList({"1", "2"}));
}

} // namespace
