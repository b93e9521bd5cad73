// Navigator decks through the headless runner over an SQLite database built
// beside them: the pager of an inline card over 100,000 rows, and a card
// window with the bar.
#include "common/sqlite_file.h"
#include "common/wmlrun_process.h"

#include <gtest/gtest.h>

namespace {

// The database, the settings and the deck share the temporary folder of the database object, so
// DATABASE can be a bare file name.
struct NavigatorDeck {
    qktest::SqliteFile db{QStringLiteral("people.db")};
    // Built from db.dir, so db has to stay declared before it: members are initialized in order of
    // declaration.
    QString deck = db.dir.filePath(QStringLiteral("deck.wml"));

    NavigatorDeck() {
        db.exec("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        // The recursion adds rows while x is below 100000, so the ids run from 1 to 100000 without
        // gaps and the names from p1 to p100000.
        db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
                "INSERT INTO people SELECT x, 'p' || x FROM n");
    }
    // Writes the deck again on every call, so one object can run several cards. The checks are
    // EXPECT because ASSERT returns without a value and cannot be used in a function that has a
    // result.
    testsupport::WmlrunResult run(const QByteArray& card) {
        EXPECT_TRUE(testsupport::writeFile(deck, "<wml>\n" + card + "\n</wml>\n"));
        EXPECT_TRUE(testsupport::writeFile(db.dir.filePath(QStringLiteral("quindle.ini")), "DATABASE=people.db\r\n"));
        return testsupport::runWmlrun({deck});
    }
};

// The pager's page numbers with both ends included, one to a line. The current page is bare text
// and the others are links: from 3980 to 3999 with 3990 current gives 19 links and one plain
// number.
QByteArray links(int from, int to, int current) {
    QByteArray out;
    for (int k = from; k <= to; ++k) {
        const QByteArray n = QByteArray::number(k);
        out += k == current ? n + "\r\n" : "<a href=\"?pg=" + n + "\">" + n + "</a>\r\n";
    }
    return out;
}

// The afterscroll block adds one to n at each move. Both brackets show n and the current id, one
// before the navigator and one after, so a pager that moved the dataset would change the second.
TEST(NavigatorE2E, ThePagerOfAHundredThousandRowsMovesNothing) {
    NavigatorDeck d;
    const testsupport::WmlrunResult r = d.run(
        "<card id=\"c\" type=\"SUB\">\n"
        "<setvar name=\"n\" value=\"0\"/>\n"
        "<dbtable name=\"t\" tablename=\"people\">\n"
        "<onevent type=\"afterscroll\"><setvar name=\"n\" value=\"$(n+1)\"/></onevent>\n"
        "</dbtable>\n"
        "<![CDATA[(]]>$(n) $(t.id)<![CDATA[)]]>"
        "<navigator dataset=\"t\" line=\"25\" page=\"3990\"/>"
        "<![CDATA[(]]>$(n) $(t.id)<![CDATA[)]]>\n"
        "</card>");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.err, "");
    // 100000 rows at 25 to a page make 4000 pages. Both brackets read 1 1: opening the table fired
    // the event once, and the record is still the first.
    const QByteArray want = "(1 1)" + QByteArray("[共 100000 筆資料, 頁 3990 之 4000] ") + links(3980, 3999, 3990) + "(1 1)";
    // Compared as std::string, so that a mismatch is printed as readable text.
    EXPECT_EQ(r.out.toStdString(), want.toStdString());
}

TEST(NavigatorE2E, ACardWindowWithTheBar) {
    NavigatorDeck d;
    const testsupport::WmlrunResult r = d.run(
        "<card id=\"c\" title=\"People\">\n"
        "<dbtable name=\"t\" tablename=\"people\"/>\n"
        "<datasource name=\"s\" dataset=\"t\"><navigator/>Name:<br/></datasource>\n"
        "</card>");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "window: People\n");
}

} // namespace
