// The card timer that runs another card.
#include "runtime/cardfixture.h"

#include <QTest>
#include <gtest/gtest.h>

using cardtest::Doc;

TEST(CardTimer, RunsTheCardItsOntimerNamesOnce) {
    Doc doc;
    doc.load(QStringLiteral("<wml>\n<card id=\"c\" type=\"SUB\" ontimer=\"#next\"><setvar name=\"n\" val=\"0\"/>"
                            "<timer value=\"0.5\"/></card>\n"
                            "<card id=\"next\" type=\"SUB\"><setvar name=\"n\" value=\"n+1\"/></card>\n</wml>"));
    doc.wap.Run();
    QTest::qWait(300);
    EXPECT_EQ(doc.ev().GetVar(u"n").toString(), QStringLiteral("1"));

    // A target that is no card of the deck, or no "#" at all: nothing runs.
    for (const char* target : {"#none", "next"}) {
        Doc other;
        other.load(QStringLiteral("<wml>\n<card id=\"c\" type=\"SUB\" ontimer=\"%1\"><setvar name=\"n\" val=\"0\"/>"
                                  "<timer value=\"0.5\"/></card>\n"
                                  "<card id=\"next\" type=\"SUB\"><setvar name=\"n\" value=\"n+1\"/></card>\n</wml>")
                       .arg(QString::fromUtf8(target)));
        other.wap.Run();
        QTest::qWait(150);
        EXPECT_EQ(other.ev().GetVar(u"n").toString(), QStringLiteral("0")) << target;
    }
}
