// Decks that ask too much of the runner: nesting a hundred thousand levels
// deep in the markup, the statements and an expression, event blocks that
// declare their own query again, a range of a hundred million elements,
// entities that expand to hundreds of megabytes. Each ends with its own
// error and exit status, never with a signal, and the memory ones within
// 100 MB.
#include "common/sqlite_file.h"
#include "common/wmlrun_process.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray kHead = "<wml>\n<card id=\"c\" type=\"SUB\">\n";
const QByteArray kTail = "</card>\n</wml>\n";

// n elements inside one another, each start tag on a line of its own from
// line 3 on.
QByteArray nested(const QByteArray& open, const QByteArray& close, int n, const QByteArray& inner = "x") {
    QByteArray deck = kHead;
    deck.reserve(kHead.size() + n * (open.size() + close.size() + 1) + inner.size() + kTail.size());
    for (int i = 0; i < n; ++i)
        deck += open + '\n';
    deck += inner;
    for (int i = 0; i < n; ++i)
        deck += close;
    return deck + '\n' + kTail;
}

QByteArray repeated(const QByteArray& part, int n) {
    QByteArray out;
    out.reserve(part.size() * n);
    for (int i = 0; i < n; ++i)
        out += part;
    return out;
}

struct NestingCase {
    const char* what;
    QByteArray deck;
    int status;
    QByteArray out;
    QByteArray err;  // after "wmlrun: PATH:" when the status is 2
};

// Runs the deck and checks what the case says it gives; answers what the
// runner's process used.
testsupport::WmlrunUsage runCase(const NestingCase& c) {
    testsupport::WmlrunUsage used;
    QTemporaryDir dir;
    const QString path = dir.filePath("deck.wml");
    EXPECT_TRUE(testsupport::writeFile(path, c.deck)) << c.what;
    const testsupport::WmlrunResult r = testsupport::runWmlrunMeasured({path}, used);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err.left(300).constData();
    EXPECT_EQ(r.out, c.out) << c.what;
    if (c.status == 2)
        EXPECT_EQ(r.err, "wmlrun: " + path.toUtf8() + ":" + c.err) << c.what;
    else
        EXPECT_EQ(r.err, c.err) << c.what;
    return used;
}

TEST(HostileE2E, DeepNestingEndsWithItsErrorNeverASignal) {
    // An element at depth 5001 (line 5001: the root and the card are 1 and 2).
    const QByteArray tooDeep = "5001:1: Elements nested too deep\n";
    const QByteArray statements =
        "log: 000503=statements nested too deep\ndialog: error: statements nested too deep\n"
        "error: statements nested too deep\n";
    const QByteArray parens = repeated("(", 100000) + "1" + repeated(")", 100000);
    const QByteArray calls = repeated("abs(", 100000) + "1" + repeated(")", 100000);
    const QByteArray nots = repeated("not ", 100000) + "0";
    const NestingCase cases[] = {
        {"elements", nested("<q>", "</q>", 100000), 2, "", tooDeep},
        {"bold text", nested("<b>", "</b>", 100000), 2, "", tooDeep},
        {"if statements", nested("<if cnd=\"1\">", "</if>", 100000), 2, "", tooDeep},
        // Below the markup's bound, above the statements': the 501st raises.
        {"bold text that loads", nested("<b>", "</b>", 600), 1, repeated("<b>", 500), statements},
        {"if statements that load", nested("<if cnd=\"1\">", "</if>", 600), 1, "", statements},
        {"parentheses", kHead + "<x v=\"$(" + parens + ")\"/>\n<y/>\n" + kTail, 0,
         "<font color=\"#ff0000\">@</font><x v=\"\"/><y/>", "log: 000003=Expression nested too deep\n"},
        {"calls", kHead + "<x v=\"$(" + calls + ")\"/>\n<y/>\n" + kTail, 0,
         "<font color=\"#ff0000\">@</font><x v=\"\"/><y/>", "log: 000003=Expression nested too deep\n"},
        {"not", kHead + "<x v=\"$(" + nots + ")\"/>\n" + kTail, 0, "<font color=\"#ff0000\">@</font><x v=\"\"/>",
         "log: 000003=Expression nested too deep\n"},
        {"a guard", kHead + "<if cnd=\"" + parens + "\"><x/></if>\n<y/>\n" + kTail, 0,
         "<p>Expression nested too deep</p><y/>", ""},
        {"deep but inside the bounds", nested("<b>", "</b>", 400, "<x v=\"$(" + repeated("abs(", 400) + "-1" +
                                                                   repeated(")", 400) + ")\"/>"),
         0, repeated("<b>", 400) + "<x v=\"1\"/>" + repeated("</b>", 400), ""},
    };
    for (const NestingCase& c : cases)
        runCase(c);
}

// An expression that comes from the data: a field holding a hundred thousand
// parentheses, evaluated by setvar, is an evaluation error like any other.
TEST(HostileE2E, DeepExpressionFromAField) {
    qktest::SqliteFile db(QStringLiteral("t.db"));
    db.exec(QStringLiteral("create table t (id integer primary key, expr text)"));
    db.conn->execute({QStringLiteral("insert into t values (1, ?)"),
                      {QString(100000, u'(') + u'1' + QString(100000, u')')}});
    const QString deck = db.dir.filePath(QStringLiteral("deck.wml"));
    ASSERT_TRUE(testsupport::writeFile(deck, kHead + "<dbtable name=\"t\" tablename=\"t\"/>\n"
                                                     "<setvar name=\"v\" value=\"$t.expr\"/>\n"
                                                     "<y v=\"[$v]\"/>\n" +
                                                 kTail));
    ASSERT_TRUE(testsupport::writeFile(db.dir.filePath(QStringLiteral("quindle.ini")), "DATABASE=t.db\r\n"));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    EXPECT_EQ(r.status, 0) << r.err.left(300).constData();
    EXPECT_EQ(r.out, "<font color=\"#ff0000\">@</font><y v=\"[]\"/>");
    EXPECT_EQ(r.err, "log: 000004=Expression nested too deep\n");
}

// A query declared again in its own afterscroll block: each level opens it
// once, so the chain ends at the event limit, logged once, in time linear
// in the limit. Outside its own events a declaration still opens twice.
TEST(HostileE2E, AQueryDeclaredInItsOwnEventEndsAtTheLimit) {
    struct Case {
        const char* what;
        QByteArray body;
        QByteArray out;
        QByteArray err;
    };
    const Case cases[] = {
        {"declared again in its own event",
         "<dbquery name=\"q\"><![CDATA[select id from people]]><onevent type=\"afterscroll\">"
         "<setvar name=\"n\" value=\"n+1\"/>"
         "<dbquery name=\"q\"><![CDATA[select id from people where id > 0]]></dbquery></onevent></dbquery>\n"
         "<x n=\"$n\"/>\n",
         "<x n=\"256\"/>", "log: 000004=event recursion limit reached\n"},
        {"declared again outside its events",
         "<dbquery name=\"q\"><![CDATA[select id from people]]><onevent type=\"afterscroll\">"
         "<setvar name=\"n\" value=\"n+1\"/></onevent></dbquery>\n"
         "<x n=\"$n\"/>\n"
         "<dbquery name=\"q\"><![CDATA[select id from people where id > 1]]></dbquery>\n"
         "<x n=\"$n\" id=\"$q.id\"/>\n",
         "<x n=\"1\"/><x n=\"3\" id=\"2\"/>", ""},
    };
    for (const Case& c : cases) {
        qktest::SqliteFile db(QStringLiteral("t.db"));
        db.exec(QStringLiteral("create table people (id integer primary key)"));
        db.exec(QStringLiteral("insert into people values (1), (2)"));
        const QString deck = db.dir.filePath(QStringLiteral("deck.wml"));
        ASSERT_TRUE(testsupport::writeFile(deck, kHead + "<setvar name=\"n\" val=\"0\"/>\n" + c.body + kTail));
        ASSERT_TRUE(testsupport::writeFile(db.dir.filePath(QStringLiteral("quindle.ini")), "DATABASE=t.db\r\n"));
        testsupport::WmlrunUsage used;
        const testsupport::WmlrunResult r = testsupport::runWmlrunMeasured({deck}, used);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err.left(300).constData();
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_LT(used.cpuMs, 1000) << c.what;
    }
}

// A range literal's elements are counted before anything is allocated, and a
// text that fails before its range is made allocates nothing for it;
// entities expand within one budget for the whole document. The runner's
// peak resident size stays under 100 MB.
TEST(HostileE2E, HugeRangesAndEntityChainsStayWithinMemory) {
    QByteArray entities = "<!DOCTYPE wml [<!ENTITY a0 \"" + QByteArray(100, 'x') + "\">";
    for (int i = 1; i <= 5; ++i)  // &a5; is ten megabytes of text
        entities += "<!ENTITY a" + QByteArray::number(i) + " \"" +
                    repeated("&a" + QByteArray::number(i - 1) + ";", 10) + "\">";
    entities += "]>\n";
    const QByteArray raised = "log: 000003=Error creating variant or safe array\n"
                              "dialog: error: Error creating variant or safe array\n"
                              "error: Error creating variant or safe array\n";
    const NestingCase cases[] = {
        {"a range of a hundred million", kHead + "<x v=\"$(COUNT([0..100000000]))\"/>\n" + kTail, 1, "", raised},
        {"a range without its lower bound", kHead + "<x v=\"$(COUNT([..2147483647]))\"/>\n" + kTail, 0,
         "<font color=\"#ff0000\">@</font><x v=\"\"/>", "log: 000003=Stack count error\n"},
        {"a range at the bound", kHead + "<x v=\"$(COUNT([1..1000000]))\"/>\n" + kTail, 0, "<x v=\"999999\"/>", ""},
        {"a range one past the bound", kHead + "<x v=\"$(COUNT([1..1000001]))\"/>\n" + kTail, 1, "", raised},
        {"forty uses of a ten-megabyte entity",
         entities + "<wml>\n<card id=\"c\" type=\"SUB\">\n" + repeated("<p t=\"&a5;\"/>\n", 40) + kTail, 2, "",
         "5:7: Entity 'a0' expands too far\n"},
    };
    for (const NestingCase& c : cases) {
        const testsupport::WmlrunUsage used = runCase(c);
        EXPECT_GT(used.peakKb, 0) << c.what;
        EXPECT_LT(used.peakKb, 100 * 1024) << c.what;
    }
}

} // namespace
