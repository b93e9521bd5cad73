// Decks that declare their data, run through the headless runner over an
// SQLite database that the test builds beside them, with the settings file
// that names it.
#include "common/sqlite_file.h"
#include "common/wmlrun_process.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const char* kSchema[] = {
    "CREATE TABLE customers (custno INTEGER PRIMARY KEY, name VARCHAR(30))",
    "INSERT INTO customers VALUES (1, 'Ann')",
    "INSERT INTO customers VALUES (2, 'Bob')",
    "CREATE TABLE orders (id INTEGER PRIMARY KEY, custno INTEGER, qty INTEGER)",
    "INSERT INTO orders VALUES (1, 1, 5)",
    "INSERT INTO orders VALUES (2, 1, 10)",
    "INSERT INTO orders VALUES (3, 2, 15)",
    "CREATE TABLE visits (who VARCHAR(30), what VARCHAR(30))",
};

struct DeckCase {
    const char* what;
    QByteArray deck;
    QByteArray out;
    QByteArray err;
    QStringList orders;  // id|qty afterwards
    QStringList visits;  // who|what afterwards
};

TEST(DeclE2E, DeclaredDataThroughTheRunner) {
    const QStringList unchanged = {"1|5", "2|10", "3|15"};
    const DeckCase cases[] = {
        {"a detail table with a calculated and a lookup field, its start position, an insert; the card's end "
         "posts the edit and the afterpost block writes what it saved",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<wml>\n"
         "<card id=\"main\" type=\"SUB\">\n"
         "<dbtable name=\"cust\" tablename=\"customers\"/>\n"
         "<datasource name=\"m\" dataset=\"cust\">\n"
         "<dbtable name=\"orders\" tablename=\"orders\" mastersource=\"m\" masterfields=\"custno\" indexname=\"id\" "
         "locate=\"2\">\n"
         "<field fieldname=\"id\"/><field fieldname=\"custno\"/><field fieldname=\"qty\"/>\n"
         "<field fieldname=\"dbl\" type=\"integer\" value=\"orders.qty * 2\"/>\n"
         "<dbtable tablename=\"customers\" lookupkeyfields=\"custno\"><field lct=\"orders.custno\"/>"
         "<field name=\"who\" fieldname=\"name\"/></dbtable>\n"
         "<onevent type=\"afterpost\"><setvar name=\"saved\" value=\"orders.qty\"/><span>saved $saved</span></onevent>\n"
         "</dbtable>\n"
         "</datasource>\n"
         "<span>$(orders.id) $(orders.who) $(orders.dbl)</span>\n"
         "<setvar name=\"ordersqty\" value=\"99\"/>\n"
         "<span>$(orders.dbl)</span>\n"
         "<insert name=\"visits\" into=\"who;what\" values=\"$(orders.who);O'Brien\"/>\n"
         "<insert name=\"visits\" into=\"who;what\" values=\"Ann;O'Brien\"/>\n"
         "</card>\n"
         "</wml>\n",
         "<span>2 Ann 20</span><span>198</span><span>saved 99</span>", "", {"1|5", "2|99", "3|15"},
         {"Ann|O'Brien"}},
        {"a table that cannot be opened: logged under its line, the card ends there",
         "<wml>\n"
         "<card id=\"main\" type=\"SUB\">\n"
         "<span>before</span>\n"
         "<dbtable name=\"orders\" tablename=\"orders\"/>\n"
         "<dbtable\n"
         "  tablename=\"nosuch\"/>\n"
         "<span>never</span>\n"
         "</card>\n"
         "</wml>\n",
         "<span>before</span>", "log: 000006=no such table: nosuch\n", unchanged, {}},
        {"a datasource over a dataset that was never declared",
         "<wml>\n"
         "<card id=\"main\" type=\"SUB\">\n"
         "<datasource name=\"s\" dataset=\"x\"><span>inside</span></datasource>\n"
         "<span>never</span>\n"
         "</card>\n"
         "</wml>\n",
         "<p>dataset not found: x</p>", "", unchanged, {}},
    };
    for (const auto& c : cases) {
        qktest::SqliteFile db(QStringLiteral("data.db"));
        for (const char* sql : kSchema)
            db.exec(QString::fromUtf8(sql));
        const QString deck = db.dir.filePath(QStringLiteral("deck.wml"));
        ASSERT_TRUE(testsupport::writeFile(deck, c.deck));
        ASSERT_TRUE(testsupport::writeFile(db.dir.filePath(QStringLiteral("quindle.ini")), "DATABASE=data.db\r\n"));
        const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err.constData();
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(db.rows(QStringLiteral("select id, qty from orders order by id")), c.orders) << c.what;
        EXPECT_EQ(db.rows(QStringLiteral("select who, what from visits")), c.visits) << c.what;
    }
}

} // namespace
