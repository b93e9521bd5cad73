// A grid deck through the headless runner over an SQLite database of
// 100,000 rows built beside it: the window is built and closed, and a
// missing column field is logged under its own line.
#include "common/sqlite_file.h"
#include "common/wmlrun_process.h"

#include <gtest/gtest.h>

namespace {

TEST(DBGridE2E, ACardWindowWithAGridAndAMissingField) {
    qktest::SqliteFile db{QStringLiteral("people.db")};
    db.exec("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER, ok INTEGER)");
    db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
            "INSERT INTO people SELECT x, 'p' || x, x % 7 - 3, x % 2 FROM n");
    const QString deck = db.dir.filePath(QStringLiteral("deck.wml"));
    ASSERT_TRUE(testsupport::writeFile(
        deck, "<wml>\n<card id=\"c\" title=\"People\">\n<dbtable name=\"t\" tablename=\"people\"/>\n"
              "<datasource name=\"s\" dataset=\"t\"><dbgrid height=\"300\">\n"
              "<column field=\"id\"/><column field=\"name\" title=\"Name\"/>\n"
              "<column field=\"zzz\"/><column field=\"ok\" type=\"checkbox\"/>\n"
              "<column field=\"qty\" cnd=\"$(t.qty)&lt;0\" color=\"255\"/>\n"
              "</dbgrid></datasource>\n</card>\n</wml>\n"));
    ASSERT_TRUE(testsupport::writeFile(db.dir.filePath(QStringLiteral("quindle.ini")), "DATABASE=people.db\r\n"));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "log: 000006=Field not found: zzz\nwindow: People\n");
}

} // namespace
