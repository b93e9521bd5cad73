// The same grouped report over the MariaDB server the tests start and over
// SQLite: the same HTML, names in any script included.
#include "common/mariadb_server.h"
#include "reportdoc.h"

#include <gtest/gtest.h>

namespace {

// Runs one grouped report over a MariaDB table and over an SQLite one and requires the same HTML
// from both. Both tables are filled with the statement from inserts(), so the two runs start from
// equal rows. Fixed fragments of the SQLite result are checked as well, since two equal but wrong
// outputs would pass the comparison.
const char* const kReport =
    "<dbquery name=\"C\">SELECT id, name, amount FROM customers ORDER BY name, id</dbquery>\n"
    "<setvar name=\"all\" value=\"0\"/>"
    "<report dataset=\"C\"><table><tr><th>Name</th><th>Amount</th></tr>"
    "<group change=\"C.name\"><setvar name=\"sub\" value=\"0\"/><tr><td>$C.name</td></tr>"
    "<group><tr><td>$C.id</td><td>$C.amount</td></tr><setvar name=\"sub\" value=\"sub + C.amount\"/>"
    "<setvar name=\"all\" value=\"all + C.amount\"/></group>"
    "<tr><td>subtotal</td><td>$sub</td></tr></group><tr><td>total</td><td>$all</td></tr></table></report>";

// Ids run against the name order and two names occur twice, so a subtotal comes out right only if
// the sort brings equal names together.
const char* const kRows[] = {"(1, 'Zoë Ølsen', 10)", "(2, '王小明', 25)", "(3, 'Zoë Ølsen', 5)",
                             "(4, 'André', 7)", "(5, '王小明', 1)"};

QString inserts() {
    QString sql = QStringLiteral("INSERT INTO customers VALUES ");
    // The last row is recognised by its pointer, which works because r is a copy of the array's
    // own element.
    for (const char* r : kRows)
        sql += QString::fromUtf8(r) + (r == kRows[std::size(kRows) - 1] ? "" : ", ");
    return sql;
}

TEST(ReportServer, AGroupedReportGivesTheSameHtmlAsOverSqlite) {
    QK_REQUIRE_MARIADB(server);
    db::Connection conn(server.rootSettings());
    conn.open();
    conn.execute({QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(30), amount INT)"), {}});
    conn.execute({inserts(), {}});
    reporttest::ReportDoc onServer{QString()};
    onServer.connection = &conn;
    onServer.driver = QStringLiteral("MYDAC");
    const QString served = onServer.html(QString::fromUtf8(kReport));
    EXPECT_EQ(onServer.logText(), "");

    reporttest::ReportDoc local(QStringLiteral("CREATE TABLE customers (id INTEGER, name VARCHAR(30), amount INTEGER);") +
                                inserts());
    const QString html = local.html(QString::fromUtf8(kReport));
    EXPECT_EQ(served, html);
    // both sort the names as the servers do: accented Latin before Chinese
    EXPECT_TRUE(html.contains(QString::fromUtf8("<td>André</td>\r\n</tr>\r\n<tr>\r\n<td>4</td>")));
    // The last group in name order has ids 2 and 5: 25 + 1.
    EXPECT_TRUE(html.contains(QString::fromUtf8("<td>subtotal</td>\r\n<td>26</td>")));
    EXPECT_TRUE(html.contains(QString::fromUtf8("<td>total</td>\r\n<td>48</td>")));
}

} // namespace
