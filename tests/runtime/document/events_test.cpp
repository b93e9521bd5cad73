// Navigation (Go) with its parameters and its nesting bound, the card timer,
// and the handlers the controls of a card window call: what reaches the
// variables, which blocks run, Enter and F4.
#include "calc/myexp.h"
#include "common/memdataset.h"
#include "common/sqlite_file.h"
#include "controls/DBEditDateTimePicker.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "controls/stdctrls.h"
#include "platform/db/datasource.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/sysutils.h"
#include "runtime/cardfixture.h"
#include "runtime/windows/myfrm.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using cardtest::Doc;

// A deck of SUB cards: "c" (the caller, with a function block f), "orders"
// whose params write what they received, and "card".
struct GoDoc : Doc {
    explicit GoDoc(const QString& more = {}) {
        load("<wml>\n<card id=\"c\" type=\"SUB\"><function id=\"f\">ran f</function></card>\n"
             "<card id=\"orders\" type=\"SUB\"><param name=\"ID\"/><param name=\"NAME\"/><param name=\"FLAG\"/>"
             "<param name=\"A\"/><param name=\"B\"/>[$ID|$NAME|$FLAG|$A|$B]</card>\n"
             "<card id=\"card\" type=\"SUB\">card ran</card>\n" + more + "</wml>");
        wap.Run();
        wap.HTML.clear();
    }
    // The parameter lines the card's last run received.
    QStringList params(const char* name) { return card(QString::fromUtf8(name))->FParams.toStringList(); }
    // NAV(card, url): the card navigates, from inside a statement of a
    // running card (the go tag belongs to the buttons family).
    void navigator() {
        ev().AddFunction2Param(QStringLiteral("NAV"), [this](const var::Variant& who, const var::Variant& url) {
            card(who.toString())->Go(url.toString());
            return var::Variant(0);
        });
    }
};

TEST(Go, TargetsAndParameters) {
    struct Case {
        const char* url;
        QString html;
        QStringList lines;  // what orders received
        QStringList shown;
    };
    const Case cases[] = {
        {"#ORDERS?id=5&NAME='abc'", "[5|ABC|||]", {"ID=5", "NAME=ABC"}, {}},
        {"#orders?flag=1=1", "[||||]", {}, {}},
        {"#orders?x", "[||||]", {}, {}},
        {"#orders?a=1&&b=2", "[|||1|]", {"A=1"}, {}},
        {"#orders?b&a=2*3", "[|||6|]", {"A=6"}, {}},
        {"#orders?", "[||||]", {}, {}},
        {"#orders?name='a b'&id=07", "[7|A B|||]", {"NAME=A B", "ID=7"}, {}},
        {"orders", "", {}, {}},
        {"#nosuch?id=1", "", {}, {"message: nosuch not found"}},
        {"@#card", "card ran", {}, {"message: #card not found"}},
        {"@f", "ran f", {}, {}},
        {"@f?id=1", "ran f", {}, {}},
        {"mail@x", "", {}, {"message: ail@x not found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        GoDoc doc;
        doc.card("c")->Go(QString::fromLatin1(c.url));
        EXPECT_EQ(doc.wap.HTML, c.html);
        EXPECT_EQ(doc.params("orders"), c.lines);
        EXPECT_EQ(doc.shown(), c.shown);
        EXPECT_TRUE(doc.log.lines().isEmpty()) << doc.log.lines().join('\n').toStdString();
        EXPECT_EQ(doc.wap.EventDepth, 0);
    }
}

TEST(Go, ParameterTextsByTheValuesKind) {
    GoDoc doc;
    testsupport::MemDataSet m("M");
    m.addField("TS", db::FieldType::TimeStamp);
    m.addField("TSO", db::FieldType::TimeStampOffset);
    m.addField("BCD", db::FieldType::FMTBcd);
    const double when = rtl::EncodeDate(2014, 8, 5) + rtl::EncodeTime(10, 30, 0, 0);
    m.addRow({var::Variant::fromSQLTimeStamp(when), var::Variant::fromSQLTimeStampOffset(1.25, 60),
              var::Variant::fromFMTBcd("-12.345")});
    doc.wap.DataSets.addObject("M", &m);
    struct Case {
        const char* what;
        var::Variant value;   // the variable V; empty: the expression is the text
        const char* expression;
        const char* line;     // nullptr: no line
    };
    const Case cases[] = {
        {"8-bit unsigned", var::Variant::fromByte(200), "V", "K=200"},
        {"16-bit", var::Variant::fromSmallint(-3), "V", "K=-3"},
        {"32-bit", var::Variant(123456), "V", "K=123456"},
        {"64-bit", var::Variant(qint64(10000000000)), "V", "K=10000000000"},
        {"double", var::Variant(1.5), "V", "K=1.5"},
        {"currency", var::Variant::fromCurrencyTicks(25000), "V", "K=2.5"},
        {"date-time: the date only", var::Variant::fromDate(when), "V", "K=2014/08/05"},
        {"string, as it is", var::Variant("abc"), "V", "K=abc"},
        {"time stamp field: the date only", {}, "M.TS", "K=2014/08/05"},
        {"time stamp with offset field", {}, "M.TSO", "K=1.25"},
        {"binary-coded decimal field", {}, "M.BCD", "K=-12.345"},
        {"Boolean", var::Variant(true), "V", nullptr},
        {"null", var::Variant::null(), "V", nullptr},
        {"unassigned", var::Variant(), "V", nullptr},
        {"single", var::Variant::fromSingle(1.5f), "V", nullptr},
        {"8-bit signed", var::Variant::fromShortInt(-1), "V", nullptr},
        {"16-bit unsigned", var::Variant::fromWord(1), "V", nullptr},
        {"32-bit unsigned", var::Variant::fromLongWord(1), "V", nullptr},
        {"64-bit unsigned", var::Variant::fromUInt64(1), "V", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.ev().DelVar(u"V");  // a variable keeps its kind: each case a new one
        doc.ev().SetVar("V", c.value);
        doc.card("c")->Go(QStringLiteral("#orders?k=") + QString::fromLatin1(c.expression));
        EXPECT_EQ(doc.params("orders"), c.line ? QStringList{QString::fromLatin1(c.line)} : QStringList{});
    }
    EXPECT_TRUE(doc.log.lines().isEmpty()) << doc.log.lines().join('\n').toStdString();
    doc.wap.DataSets.remove(doc.wap.DataSets.indexOfObject(&m));
}

TEST(Go, AParameterThatFailsAddsNoLineAndLogsOnce) {
    GoDoc doc;
    doc.wap.SetCurrentLine(9);
    doc.card("c")->Go("#orders?a=nosuch(1)&b=2&id=nosuch(2)");
    EXPECT_EQ(doc.params("orders"), QStringList({"B=2"}));
    ASSERT_EQ(doc.log.lines().size(), 1) << doc.log.lines().join('\n').toStdString();
    EXPECT_TRUE(doc.log.lines()[0].startsWith("000009=")) << doc.log.lines()[0].toStdString();
}

TEST(Go, ACardNavigatingToItselfEndsAtTheNestingLimit) {
    GoDoc doc("<card id=\"self\" type=\"SUB\"><setvar name=\"depth\" value=\"depth + 1\"/>"
              "<setvar name=\"z\" value=\"NAV('self', '#self')\"/></card>\n");
    doc.navigator();
    doc.ev().SetVar("depth", var::Variant(0));
    doc.card("c")->Go("#self");
    EXPECT_EQ(doc.ev().GetVar(u"depth").toInt(), TWap::kEventDepthLimit);
    EXPECT_EQ(doc.wap.EventDepth, 0);
    ASSERT_EQ(doc.log.lines().size(), 1);
    EXPECT_TRUE(doc.log.lines()[0].endsWith("=event recursion limit reached")) << doc.log.lines()[0].toStdString();
    EXPECT_TRUE(doc.shown().isEmpty());
}

TEST(Go, EachRunReadsItsOwnParametersAfterANestedRunOfTheSameCard) {
    GoDoc doc("<card id=\"a\" type=\"SUB\"><param name=\"p\"/>[a:$p]<if cnd=\"p = '1'\">"
              "<setvar name=\"z\" value=\"NAV('a', '#b?p=2')\"/></if><param name=\"p\"/>[a:$p]</card>\n"
              "<card id=\"b\" type=\"SUB\"><param name=\"p\"/>[b:$p]<setvar name=\"z\" value=\"NAV('b', '#a?p=3')\"/>"
              "</card>\n");
    doc.navigator();
    doc.card("c")->Go("#a?p=1");
    EXPECT_EQ(doc.wap.HTML, "[a:1][b:2][a:3][a:3][a:1]");
    // The outer run's list stays for the card until its next run.
    EXPECT_EQ(doc.params("a"), QStringList({"P=1"}));
    EXPECT_TRUE(doc.log.lines().isEmpty()) << doc.log.lines().join('\n').toStdString();
}

TEST(Go, AStateChangeChainOf200LevelsRunsWhole) {
    // Each state change runs statechange, which flips the state again.
    Doc doc;
    doc.load(cardtest::deck("<function id=\"statechange\"><setvar name=\"n\" value=\"n + 1\"/>"
                            "<if cnd=\"n &lt; 200\"><setvar name=\"z\" value=\"FLIP()\"/></if></function>"));
    doc.wap.Run();
    TCard* c = doc.card("c");
    auto table = qktest::MemTable::make("id:i");
    table->add({1});
    qktest::TableDataSet ds(table);
    ds.open();
    doc.ev().AddFunction0Param(QStringLiteral("FLIP"), [&] {
        if (ds.state() == db::DataSetState::Edit)
            ds.cancel();
        else
            ds.edit();
        return var::Variant(0);
    });
    doc.ev().SetVar("n", var::Variant(0));
    db::DataSource src;
    c->WireStateChange(src);
    src.setDataSet(&ds);  // the first change: the source sees a browsing dataset
    EXPECT_EQ(doc.ev().GetVar(u"n").toInt(), 200);
    EXPECT_EQ(doc.wap.EventDepth, 0);
    EXPECT_TRUE(doc.log.lines().isEmpty()) << doc.log.lines().join('\n').toStdString();
    src.setDataSet(nullptr);
}

// ---- the card timer ---------------------------------------------------------------------------

QString timerDeck(const QString& target) {
    return "<wml>\n<card id=\"c\" type=\"SUB\" ontimer=\"" + target +
           "\"><setvar name=\"n\" value=\"0\"/><timer value=\"0.2\"/></card>\n"
           "<card id=\"next\" type=\"SUB\"><setvar name=\"n\" value=\"n + 1\"/></card>\n</wml>";
}


TEST(CardTimer, RunsTheCardItsOntimerNamesOnce) {
    Doc doc;
    doc.load(QStringLiteral("<wml>\n<card id=\"c\" type=\"SUB\" ontimer=\"#next\"><setvar name=\"n\" val=\"0\"/>"
                            "<timer value=\"0.5\"/></card>\n"
                            "<card id=\"next\" type=\"SUB\"><setvar name=\"n\" value=\"n+1\"/></card>\n</wml>"));
    doc.wap.Run();
    QTest::qWait(300);
    EXPECT_EQ(doc.ev().GetVar(u"n").toString(), QStringLiteral("1"));
    EXPECT_FALSE(doc.card("c")->FTimer->isActive());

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

TEST(CardTimer, AnUnknownCardKeepsTheTimerRunningAndShowsNothing) {
    Doc doc;
    doc.load(timerDeck("#nosuch"));
    doc.wap.Run();
    TCard* c = doc.card("c");
    int ticks = 0;
    QObject::connect(c->FTimer, &QTimer::timeout, [&] { ++ticks; });
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 2000);
    EXPECT_TRUE(c->FTimer->isActive());
    EXPECT_EQ(doc.ev().GetVar(u"n").toInt(), 0);
    EXPECT_TRUE(doc.shown().isEmpty());
    EXPECT_TRUE(doc.log.lines().isEmpty());
}

TEST(CardTimer, ATickWhileTheDocumentIsBusyIsSkipped) {
    Doc doc;
    doc.load(timerDeck("#next"));
    doc.wap.Run();
    TCard* c = doc.card("c");
    int ticks = 0;
    QObject::connect(c->FTimer, &QTimer::timeout, [&] { ++ticks; });
    {
        TWap::BusyScope busy(&doc.wap);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 2000);
        EXPECT_EQ(doc.ev().GetVar(u"n").toInt(), 0);
        EXPECT_TRUE(c->FTimer->isActive());
    }
    QTRY_COMPARE_WITH_TIMEOUT(doc.ev().GetVar(u"n").toInt(), 1, 2000);
    EXPECT_FALSE(c->FTimer->isActive());
}

} // namespace
