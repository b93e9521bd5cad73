// Whole decks through the headless runner: statements, variables and flow
// control give their HTML and log lines; an error raised out of a statement
// ends the run, is logged under its line and shown once, and the runner
// exits 1 with the output so far.
#include "common/wmlrun_process.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct DeckCase {
    const char* what;
    QByteArray deck;
    int status;
    QByteArray out;
    QByteArray err;
};

void runDecks(const DeckCase* begin, const DeckCase* end) {
    for (const DeckCase* c = begin; c != end; ++c) {
        QTemporaryDir dir;
        const QString path = dir.filePath("deck.wml");
        ASSERT_TRUE(testsupport::writeFile(path, c->deck));
        const testsupport::WmlrunResult r = testsupport::runWmlrun({path});
        EXPECT_EQ(r.status, c->status) << c->what << "\n" << r.err.constData();
        EXPECT_EQ(r.out, c->out) << c->what;
        EXPECT_EQ(r.err, c->err) << c->what;
    }
}

TEST(InterpE2E, StatementsVariablesAndFlowControl) {
    const DeckCase cases[] = {
        {"a report made by a loop, a switch and an if",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<wml>\n"
         "<card id=\"main\" type=\"SUB\" title=\"Report\">\n"
         "<setvar name=\"n\" val=\"3\"/>\n"
         "<h1>$title</h1>\n"
         "<setvar name=\"i\" val=\"1\"/>\n"
         "<while cnd=\"i &lt;= n\">\n"
         "<switch exp=\"i MOD 2\">\n"
         "<case value=\"0\"><li class=\"even\">$i</li></case>\n"
         "<default><li class=\"odd\">$i</li></default>\n"
         "</switch>\n"
         "<setvar name=\"i\" value=\"i+1\"/>\n"
         "</while>\n"
         "<if cnd=\"n &gt; 2\"><h2>big</h2><else><h2>small</h2></else></if>\n"
         "<div total=\"$(n*10)\" missing=\"$nope\"/>\n"
         "</card>\n"
         "<card id=\"other\" type=\"SUB\">never</card>\n"
         "</wml>\n",
         0,
         "<h1>Report</h1><li class=\"odd\">1</li><li class=\"even\">2</li><li class=\"odd\">3</li>"
         "<h2>big</h2><font color=\"#ff0000\">@</font><div total=\"30\" missing=\"\"/>",
         "log: 000015=Unknown function identifier:nope\n"},
        {"a guard that does not parse: a paragraph, no log line, no dialog",
         "<wml>\r\n<card id=\"main\" type=\"SUB\">\r\n<if cnd=\"1 =\"><h1>x</h1></if>\r\n<span>done</span>\r\n</card>\r\n</wml>",
         0, "<p>Stack count error</p><span>done</span>", ""},
        {"exit ends the card and a stray break would too; CDATA is text",
         "<wml>\n<card id=\"main\" type=\"SUB\">\n<![CDATA[<b>a</b>]]>\n<exit/>\n<span>b</span>\n</card>\n</wml>",
         0, "<b>a</b>", ""},
    };
    runDecks(std::begin(cases), std::end(cases));
}

TEST(InterpE2E, AnErrorOutOfAStatementEndsTheRunWithTheOutputSoFar) {
    const DeckCase cases[] = {
        {"a parameter that the start card does not have",
         "<wml>\n"
         "<card id=\"main\" type=\"SUB\">\n"
         "<h1>before</h1>\n"
         "<while cnd=\"1\"><if cnd=\"1\">\n"
         "<param name=\"count\" value=\"0\"/>\n"
         "</if></while>\n"
         "<h1>after</h1>\n"
         "</card>\n"
         "</wml>\n",
         1, "<h1>before</h1>",
         "log: 000005='' is not a valid integer value\n"
         "dialog: error: '' is not a valid integer value\n"
         "error: '' is not a valid integer value\n"},
        {"a card attribute that must be a whole number",
         "<wml>\n<card id=\"main\" type=\"SUB\"\n  width=\"wide\">\n<h1>never</h1>\n</card>\n</wml>\n",
         1, "",
         "log: 000003='wide' is not a valid integer value\n"
         "dialog: error: 'wide' is not a valid integer value\n"
         "error: 'wide' is not a valid integer value\n"},
        {"a line that already logged keeps its first message; the error is still shown",
         "<wml>\n<card id=\"main\" type=\"SUB\">\n<h1>a</h1>\n"
         "<setvar name=\"x\" val=\"$nope\"/><param name=\"y\" value=\"0.0\"/>\n</card>\n</wml>\n",
         1, "<h1>a</h1><font color=\"#ff0000\">@</font>",
         "log: 000004=Unknown function identifier:nope\n"
         "dialog: error: '' is not a valid floating point value\n"
         "error: '' is not a valid floating point value\n"},
    };
    runDecks(std::begin(cases), std::end(cases));
}

} // namespace
