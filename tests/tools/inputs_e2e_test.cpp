// Card windows with inputs through the headless runner, over an SQLite
// database beside the deck: the window is built offscreen and reported, a
// missing field stops the card with its log line, and a navigation target
// that is missing says so as a message.
#include "common/sqlite_file.h"
#include "common/wmlrun_process.h"

#include <gtest/gtest.h>

namespace {

// Each case runs the runner once on its own deck and compares status, output and error text.
// Neither the missing field nor the missing function block makes the run fail, so only the error
// text tells these cases apart from a good run.
TEST(InputsE2E, WindowsWithInputsThroughTheRunner) {
    struct Case {
        const char* what;
        QByteArray deck;
        QByteArray out;
        QByteArray err;
    };
    // The two cards with a title expect nothing on standard output, because a window is only
    // reported as a line in the error text. The SUB card writes its text, so done comes out there
    // even though the message was raised.
    const Case cases[] = {
        {"bound and unbound inputs and a group build their window",
         "<wml>\n<card id=\"c\" title=\"Customers\">\n<dbtable name=\"t\" tablename=\"customers\"/>\n"
         "<datasource name=\"s\" dataset=\"t\">\n<label>Name</label><input name=\"n\" field=\"name\"/><br/>\n"
         "<input name=\"b\" field=\"born\"/><input name=\"q\" value=\"5\"/><input type=\"checkbox\" title=\"Ok\"/>\n"
         "<select name=\"g\" field=\"name\" width=\"100\" height=\"40\"><option value=\"Ann\">A</option></select>\n"
         "<textarea name=\"m\">notes</textarea><input type=\"button\" value=\"Go\" onclick=\"#c\"/>\n"
         "</datasource>\n</card>\n</wml>\n",
         "", "window: Customers\n"},
        {"a missing field: its log line, no window",
         "<wml>\n<card id=\"c\" title=\"Customers\">\n<dbtable name=\"t\" tablename=\"customers\"/>\n"
         "<datasource name=\"s\" dataset=\"t\">\n<input name=\"n\" field=\"nosuch\"/>\n</datasource>\n</card>\n</wml>\n",
         "", "log: 000005=Field not find: nosuch\n"},
        {"a state change without its function block: the name and not found",
         "<wml>\n<card id=\"c\" type=\"SUB\">\n<dbtable name=\"t\" tablename=\"customers\"/>\n"
         "<datasource name=\"s\" dataset=\"t\" onstatechange=\"1\"/>done\n</card>\n</wml>\n",
         "done\n", "dialog: message: statechange not found\n"},
    };
    // The database object is made anew in each pass, so no case sees a row or a deck left by the
    // one before.
    for (const Case& c : cases) {
        qktest::SqliteFile db(QStringLiteral("data.db"));
        db.exec("CREATE TABLE customers (custno INTEGER PRIMARY KEY, name VARCHAR(30), born DATE)");
        // The single row holds Ann, the same value as the one option of the group bound to the
        // name field.
        db.exec("INSERT INTO customers VALUES (1, 'Ann', '2014-08-05')");
        const QString deck = db.dir.filePath(QStringLiteral("deck.wml"));
        // A failed ASSERT leaves the whole test, so the remaining cases do not run; the EXPECT
        // checks further down let the loop go on.
        ASSERT_TRUE(testsupport::writeFile(deck, c.deck));
        ASSERT_TRUE(testsupport::writeFile(db.dir.filePath(QStringLiteral("quindle.ini")), "DATABASE=data.db\r\n"));
        const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err.constData();
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

} // namespace
