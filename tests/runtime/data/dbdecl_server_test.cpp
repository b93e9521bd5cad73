// Declarations of the Devart family on the MariaDB server the tests start:
// a detail keyed on the master's names whatever its index fields, insert
// and lookups on the run's own connection.
#include "common/mariadb_server.h"
#include "sqldoc.h"

#include <gtest/gtest.h>

namespace {

using decltest::SqlDoc;

// Gives a test an open connection with Ann owning orders 1 and 2 and Bob owning order 3. The
// CREATE TABLE statements have no IF NOT EXISTS, so the tables must not exist yet. Tests declare
// it before their SqlDoc, which holds a pointer to conn, so conn is destroyed last.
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

// The two keys give different rows, which shows which one is used. Matching the master's custno 1
// against id would leave order 1 alone; matching it against custno gives orders 1 and 2.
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
    // Moving the master from Ann to Bob is enough; nothing is called on the detail before its rows
    // are read again.
    doc.ds("cust")->next();
    EXPECT_EQ(SqlDoc::column(ord, "id"), QStringList({"3"}));
}

TEST(DbDeclarationServer, InsertAndLookupsUseTheRunsConnection) {
    QK_REQUIRE_MARIADB(server);
    Server db(server);
    SqlDoc doc{QString()};
    doc.connection = &db.conn;
    doc.driver = QStringLiteral("MYDAC");
    // Both values hold a backslash, which MariaDB by default treats as an escape inside a string
    // literal. Doubling quotes alone would let the first value's last backslash swallow the
    // closing quote, and \t in the second would turn into a tab.
    const QString body = QStringLiteral("<insert name=\"visits\" into=\"who;what\" values=\"Ann;O'Brien\\\"/>\n"
                                        "<insert name=\"visits\" into=\"who;what\" values=\"Bob;C:\\tmp\"/>");
    // The same body runs twice but two rows are expected, not four. The table has no key, so the
    // insert itself has to notice a row that is already there.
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
    // custno is an INT, so MariaDB compares it with the leading number of the text, 1, and finds
    // orders 1 and 2. Were the quotes in the value read as SQL, the condition would hold for order
    // 3 as well.
    doc.wap->Evaluator->SetVar(QStringLiteral("c"), var::Variant(QStringLiteral("1' or '1'='1")));
    db::DataSource* named = doc.card()->MyLookup(QStringLiteral("sql;mine;select id from orders where custno = '$c'"));
    ASSERT_TRUE(named) << doc.logLines().join('\n').toStdString();
    EXPECT_EQ(SqlDoc::column(named->dataSet(), "id"), QStringList({"1", "2"}));
}

// setvar with a text on the server's date, date-time and time columns: each
// field reads it in the run's formats and the posted row holds that value.
TEST(DbDeclarationServer, DateFieldsTakeATextAndPostIt) {
    QK_REQUIRE_MARIADB(server);
    Server db(server);
    // The columns start as NULL, so whatever is read back later was put there by the posted edit.
    db.conn.execute({QStringLiteral("CREATE TABLE people (id INT PRIMARY KEY, d DATE, dt DATETIME, t TIME)"), {}});
    db.conn.execute({QStringLiteral("INSERT INTO people VALUES (1, NULL, NULL, NULL)"), {}});
    SqlDoc doc{QString()};
    doc.connection = &db.conn;
    doc.driver = QStringLiteral("MYDAC");
    // The fields have no name attribute and are called after the dataset and the column: p and dt
    // make pdt, the name setvar uses.
    const QString kFields = QStringLiteral(
        "<field fieldname=\"id\"/><field fieldname=\"d\"/><field fieldname=\"dt\"/><field fieldname=\"t\"/>");
    doc.run(QStringLiteral("<dbtable name=\"p\" tablename=\"people\">") + kFields + QStringLiteral("</dbtable>\n"
                           "<setvar name=\"pd\" val=\"2020/01/31\"/>\n"
                           "<setvar name=\"pdt\" val=\"2020/01/31 10:20:30\"/>\n"
                           "<setvar name=\"pt\" val=\"10:20:30\"/>"));
    db::DataSet* p = doc.ds("p");
    ASSERT_TRUE(p && p->active()) << doc.logLines().join('\n').toStdString();
    // Setting a field can leave the row in edit; until it is posted, the SELECT below would still
    // see NULL.
    if (p->state() != db::DataSetState::Browse)
        p->post();
    // The casts make the server write the values as text, so the comparison does not depend on how
    // the driver converts dates.
    QSqlQuery q = db.conn.query(
        {QStringLiteral("SELECT CAST(d AS CHAR), CAST(dt AS CHAR), CAST(t AS CHAR) FROM people"), {}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2020-01-31"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("2020-01-31 10:20:30"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("10:20:30"));

    try {
        // The text has the right shape but February has no 30th day. The error leaves run() as an
        // exception instead of becoming a log line.
        doc.run(QStringLiteral("<dbtable name=\"p\" tablename=\"people\">") + kFields + QStringLiteral("</dbtable>\n"
                               "<setvar name=\"pd\" val=\"2020/02/30\"/>"));
        FAIL() << "a date that does not exist was taken";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.message, QStringLiteral("'2020/02/30' is not a valid date"));
    }
}

} // namespace
