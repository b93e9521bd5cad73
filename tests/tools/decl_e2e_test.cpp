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

namespace {

// setvar on a date, time or date-time field with a text value: the field
// reads the text in the run's date and time formats and stores that date.
TEST(DeclE2E, DateFieldsTakeATextInTheRunsFormat) {
    struct Case {
        const char* type;
        const char* ini;   // more settings
        const char* text;
        QByteArray out;
        QString stored;
        QByteArray err;
        int status;
    };
    const Case cases[] = {
        {"date", "", "2020/01/31", "<x v=\"2020/01/31\"/>", "2020-01-31", "", 0},
        {"date", "", "2020/01/31 10:20:30", "<x v=\"2020/01/31\"/>", "2020-01-31", "", 0},
        {"datetime", "", "2020/01/31 10:20:30", "<x v=\"2020/01/31 10:20:30\"/>", "2020-01-31 10:20:30", "", 0},
        {"datetime", "", "2020/01/31", "<x v=\"2020/01/31\"/>", "2020-01-31 00:00:00", "", 0},
        {"time", "", "10:20:30", "<x v=\"1899/12/30 10:20:30\"/>", "10:20:30", "", 0},
        // the short format's own separator, as the date reader takes it
        {"date", "DATEFORMAT=dd-mm-yyyy\r\n", "31-01-2020", "<x v=\"31-01-2020\"/>", "2020-01-31", "", 0},
        {"date", "", "2020/02/30", "", "2019-05-05",
         "log: 000001='2020/02/30' is not a valid date\ndialog: error: '2020/02/30' is not a valid date\n"
         "error: '2020/02/30' is not a valid date\n", 1},
        {"datetime", "", "soon", "", "2019-05-05",
         "log: 000001='soon' is not a valid date and time\ndialog: error: 'soon' is not a valid date and time\n"
         "error: 'soon' is not a valid date and time\n", 1},
    };
    for (const Case& c : cases) {
        qktest::SqliteFile db(QStringLiteral("t.db"));
        db.exec(QStringLiteral("create table people(id integer primary key, born %1)").arg(c.type));
        db.exec(QStringLiteral("insert into people values (1, '2019-05-05')"));
        const QString deck = db.dir.filePath(QStringLiteral("deck.wml"));
        ASSERT_TRUE(testsupport::writeFile(
            deck, QByteArray("<wml><card id=\"c\" type=\"SUB\"><dbtable name=\"p\" tablename=\"people\">"
                             "<field fieldname=\"id\"/><field fieldname=\"born\"/></dbtable>"
                             "<setvar name=\"pborn\" val=\"") +
                      c.text + "\"/><x v=\"$p.born\"/></card></wml>"));
        ASSERT_TRUE(testsupport::writeFile(db.dir.filePath(QStringLiteral("quindle.ini")),
                                           QByteArray("DATABASE=t.db\r\n") + c.ini));
        const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
        const std::string what = std::string(c.type) + " " + c.text;
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err.constData();
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(db.rows(QStringLiteral("select born from people")), QStringList{c.stored}) << what;
    }
}

} // namespace

namespace {

// Every result column is a field: FIELDS[n] reads column n, and a later
// column of a name already given is reached as NAME_1, NAME_2, ...
TEST(DeclE2E, ColumnsOfTheSameNameAreFieldsOfTheirOwn) {
    qktest::SqliteFile db(QStringLiteral("t.db"));
    for (const char* sql : kSchema)
        db.exec(QString::fromUtf8(sql));
    const QString deck = db.dir.filePath(QStringLiteral("deck.wml"));
    ASSERT_TRUE(testsupport::writeFile(
        deck, "<wml><card id=\"c\" type=\"SUB\">\n"
              "<dbquery name=\"q\"><![CDATA[select 1 as a, 2 as A, 3 as a]]></dbquery>\n"
              "<x v=\"$(q.FIELDS[0]) $(q.FIELDS[1]) $(q.FIELDS[2]) $(q.a) $(q.a_1) $(q.A_2)\"/>\n"
              "<dbquery name=\"j\"><![CDATA[select * from orders join customers "
              "on customers.custno = orders.custno where id = 3]]></dbquery>\n"
              "<y v=\"$(j.id) $(j.custno) $(j.custno_1) $(j.name) $(j.FIELDS[3])\"/>\n"
              "</card></wml>"));
    ASSERT_TRUE(testsupport::writeFile(db.dir.filePath(QStringLiteral("quindle.ini")), "DATABASE=t.db\r\n"));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "<x v=\"1 2 3 1 2 3\"/><y v=\"3 2 2 Bob 2\"/>");
    EXPECT_EQ(r.err, "");
}

} // namespace

namespace {

// The card's end posts and closes its datasets before their entries go: a
// state-change block that reads the dataset's STATE finds it, and an
// inactive dataset's STATE is empty.
TEST(DeclE2E, StateChangeBlocksFindTheDataSetWhileTheCardClosesIt) {
    qktest::SqliteFile db(QStringLiteral("t.db"));
    db.exec(QStringLiteral("create table people (id integer primary key)"));
    db.exec(QStringLiteral("insert into people values (1)"));
    const QString deck = db.dir.filePath(QStringLiteral("deck.wml"));
    ASSERT_TRUE(testsupport::writeFile(
        deck, "<wml>\n<card id=\"c\" type=\"SUB\">\n"
              "<function id=\"statechange\"><x s=\"[$(p.STATE)]\"/></function>\n"
              "<dbtable name=\"p\" tablename=\"people\"><field fieldname=\"id\"/></dbtable>\n"
              "<datasource name=\"s\" dataset=\"p\" onstatechange=\"1\"><setvar name=\"pid\" val=\"7\"/></datasource>\n"
              "<y/>\n</card>\n</wml>\n"));
    ASSERT_TRUE(testsupport::writeFile(db.dir.filePath(QStringLiteral("quindle.ini")), "DATABASE=t.db\r\n"));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "<x s=\"[EDIT]\"/><y/><x s=\"[BROWSE]\"/><x s=\"[]\"/>");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(db.rows(QStringLiteral("select id from people")), QStringList{"7"});
}

} // namespace
