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

// ---- control handlers ---------------------------------------------------------------------------

// Card "c" whose function block "blk" counts its runs in the variable ran;
// a test registers it under the key it expects.
struct HandlerDoc : Doc {
    TCard* c = nullptr;
    HandlerDoc() {
        load(cardtest::deck("<function id=\"blk\"><setvar name=\"ran\" value=\"ran + 1\"/></function>"));
        wap.Run();
        c = card("c");
        ev().SetVar("ran", var::Variant(0));
    }
    void on(const QString& key) { ASSERT_TRUE(c->RegisterEvent(key, c->FindFunction("blk"))); }
    int ran() { return ev().GetVar(u"ran").toInt(); }
};

template <class C>
std::function<QWidget*()> named(std::function<void(C*)> setUp = {}, const char* name = "x") {
    return [setUp, name] {
        auto* w = new C;
        w->setObjectName(QString::fromUtf8(name));
        if (setUp)
            setUp(w);
        return w;
    };
}

TEST(ControlHandlersGui, WhatEachControlHandsItsVariableAndWhichBlockRuns) {
    using namespace controls;
    using Handler = void (TCard::*)(QObject*);
    const Handler exit = &TCard::DoEditExit, click = &TCard::DoEditClick, closeUp = &TCard::DoLookupComboCloseUp,
                  enter = &TCard::DoEditEnter;
    const var::Variant none;  // no variable before
    struct Case {
        const char* what;
        std::function<QWidget*()> make;
        Handler handler;
        const char* key;       // the block that runs ("": none)
        var::Variant before;   // X before; unassigned: no variable
        var::Variant after;    // X after; unassigned: no variable
    };
    const auto checkBox = [](bool checked, const char* hint) {
        return named<TCheckBox>([=](TCheckBox* b) {
            b->setHint(QString::fromUtf8(hint));
            b->setChecked(checked);
        });
    };
    const auto dbCheckBox = [](bool checked) {
        return named<TDBCheckBox>([=](TDBCheckBox* b) {
            b->setValueChecked("T");
            b->setValueUnchecked("F");
            b->setState(checked ? Qt::Checked : Qt::Unchecked);
        });
    };
    const auto group = [](int items, int index, const char* name = "x") {
        return named<TRadioGroup>(
            [=](TRadioGroup* g) {
                QStringList list;
                for (int i = 0; i < items; ++i)
                    list << QString::number(i);
                g->setItems(list);
                g->setHint("1;0");
                g->setItemIndex(index);
            },
            name);
    };
    const auto text = []<class C>(C*, const char* t) {
        return named<C>([=](C* e) { e->setText(QString::fromUtf8(t)); });
    };
    const Case cases[] = {
        {"check box, checked: its hint", checkBox(true, "Y"), exit, "xonexit", "old", "Y"},
        {"check box, not checked: empty", checkBox(false, "Y"), exit, "xonexit", "old", ""},
        {"check box with an empty hint, checked: empty", checkBox(true, ""), exit, "xonexit", "old", ""},
        {"data check box, checked", dbCheckBox(true), exit, "xonexit", none, "T"},
        {"data check box, not checked", dbCheckBox(false), exit, "xonexit", none, "F"},
        {"radio group 1;0 at 1", group(2, 1), exit, "xonexit", none, "0"},
        {"radio group with none chosen", group(2, -1), exit, "xonexit", "old", ""},
        {"radio group past its values", group(6, 5), exit, "xonexit", "old", ""},
        {"radio group without a name: no variable, the bare key", group(2, 1, ""), exit, "onexit", none, none},
        {"lookup combo: its text", text((TDBLookupCombo*)nullptr, "B"), exit, "xonexit", none, "B"},
        {"mask edit: the text its mask gives",
         named<TMaskEdit>([](TMaskEdit* e) {
             e->setEditMask("!9999/99/99;1;");
             e->setText("20140805");
         }),
         exit, "xonexit", none, "2014/08/05"},
        {"data edit", text((TDBEdit*)nullptr, "Ann"), exit, "xonexit", none, "Ann"},
        {"plain edit", text((TEdit*)nullptr, "Ann"), exit, "xonexit", "Bob", "Ann"},
        {"date edit: as a mask edit", text((TDateTimePickerDBEdit*)nullptr, "2014/08/05"), exit, "xonexit", none,
         "2014/08/05"},
        // A 16-bit unsigned variable takes the kind of what it is set to (an
        // Integer one would convert back): whether it was set shows.
        {"a text equal to the variable leaves it and its kind", text((TEdit*)nullptr, "5"), exit, "xonexit",
         var::Variant::fromWord(5), var::Variant::fromWord(5)},
        {"05 against the integer 5 is set", text((TEdit*)nullptr, "05"), exit, "xonexit", var::Variant::fromWord(5),
         "05"},
        {"a missing variable is set", text((TEdit*)nullptr, ""), exit, "xonexit", none, ""},
        {"another kind of control: the bare key, no variable", text((QLineEdit*)nullptr, "Ann"), exit, "onexit",
         none, none},
        {"click of a data check box: its value, then its block", dbCheckBox(true), click, "xonclick", "F", "T"},
        {"click of a check box: the block only", checkBox(true, "Y"), click, "xonclick", "old", "old"},
        {"click of anything else: nothing", text((TEdit*)nullptr, "Ann"), click, "", "old", "old"},
        {"close-up: the text, without comparing", text((TDBLookupCombo*)nullptr, "5"), closeUp, "xoncloseup",
         var::Variant::fromWord(5), "5"},
        {"close-up with an empty text: the block only", text((TDBLookupCombo*)nullptr, ""), closeUp, "xoncloseup",
         "old", "old"},
        {"enter of an edit", text((TEdit*)nullptr, "a"), enter, "xonenter", none, none},
        {"enter of a date edit", text((TDateTimePickerDBEdit*)nullptr, "a"), enter, "xonenter", none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandlerDoc doc;
        if (*c.key)
            doc.on(QString::fromLatin1(c.key));
        if (!c.before.isEmpty())
            doc.ev().SetVar("x", c.before);
        std::unique_ptr<QWidget> w(c.make());
        (doc.c->*c.handler)(w.get());
        EXPECT_EQ(doc.ran(), *c.key ? 1 : 0);
        if (c.after.isEmpty()) {
            EXPECT_LT(doc.ev().FindIdent(u"x"), 0);
        } else {
            const var::Variant got = doc.ev().GetVar(u"x");
            EXPECT_EQ(got.type(), c.after.type());
            EXPECT_EQ(var::VarToStr(got), var::VarToStr(c.after));
        }
        EXPECT_LT(doc.ev().FindIdent(u""), 0);
    }
    // While the tag binds a check box its clicks run nothing.
    HandlerDoc doc;
    // Enter's character never reaches the control; others do.
    for (const auto& [in, out] : {std::pair{QChar(u'\r'), QChar()}, std::pair{QChar(u'a'), QChar(u'a')},
                                  std::pair{QChar(u'\n'), QChar(u'\n')}}) {
        QChar key = in;
        doc.c->DoEditKeyPress(nullptr, key);
        EXPECT_EQ(key, out) << int(in.unicode());
    }
    doc.on("xonclick");
    std::unique_ptr<QWidget> box(dbCheckBox(true)());
    doc.c->is_click = true;
    doc.c->DoEditClick(box.get());
    EXPECT_EQ(doc.ran(), 0);
    EXPECT_LT(doc.ev().FindIdent(u"x"), 0);
}

// ---- on real windows ------------------------------------------------------------------------------

// Card "c" of a deck on a window that stays up after its run, shown and
// active; the window goes with the document.
struct WindowDoc : Doc {
    TCard* c = nullptr;
    explicit WindowDoc(const QString& body, const QString& more = {}) {
        load("<wml>\n<card id=\"c\" title=\"W\">" + body + "</card>\n" + more + "</wml>");
        c = wap.FDeck->Add("c");
        c->LoadTag(wap.XML.documentElement().firstChild());
        c->SetMyStyle("XDI");
    }
    ~WindowDoc() {
        if (c)
            c->FreeWindow();
    }
    bool run() {
        c->Run(nullptr);
        return c->NEO && activate(c->NEO);
    }
    static bool activate(QWidget* w) {
        QApplication::setActiveWindow(w);
        const bool ok = QTest::qWaitForWindowActive(w);
        QApplication::processEvents();
        return ok;
    }
    template <class C = QWidget>
    C* control(const char* name) const {
        return c->NEO ? c->NEO->findChild<C*>(QString::fromUtf8(name)) : nullptr;
    }
    int num(const char* name) { return ev().GetVar(QString::fromUtf8(name)).toInt(); }
};

// A key and then the Tab the card queued for the window.
void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, key, mods);
    QApplication::processEvents();
}

TEST(EnterAndF4Gui, EnterMovesToTheNextControlAndWraps) {
    WindowDoc w("<datasource name=\"s\" dataset=\"T\"><input name=\"a\" value=\"x\"/>"
                "<input name=\"r\" field=\"nm\" readonly=\"\"/><input name=\"b\" value=\"y\"/></datasource>");
    auto rows = qktest::MemTable::make("nm:s10");
    rows->add({"Ann"});
    qktest::TableDataSet ds(rows);
    ds.open();
    w.wap.DataSets.addObject("T", &ds);
    ASSERT_TRUE(w.run());
    QWidget* a = w.control("a");
    QWidget* b = w.control("b");
    QWidget* r = w.control("r");
    ASSERT_TRUE(a && b && r);
    ASSERT_TRUE(a->hasFocus());
    // Return and the keypad's Enter alike; the read-only edit is passed by.
    press(a, Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());
    press(b, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(a->hasFocus());
    press(a, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(b->hasFocus());
    press(b, Qt::Key_Return);
    EXPECT_TRUE(a->hasFocus());
    EXPECT_EQ(qobject_cast<QLineEdit*>(a)->text(), "x");
    EXPECT_EQ(qobject_cast<QLineEdit*>(b)->text(), "y");
    EXPECT_FALSE(r->hasFocus());
    w.c->FreeWindow();
    w.wap.DataSets.remove(w.wap.DataSets.indexOfObject(&ds));
}

TEST(EnterAndF4Gui, EnterInAnNdiWindowMovesWithinThatWindow) {
    Doc frameDoc;
    frameDoc.windows.answer = RunHost::Close::Ok;
    frameDoc.load(cardtest::deck("", "type=\"MDI\""));
    frameDoc.wap.Run();
    auto* frame = qobject_cast<TMDIFrame*>(frameDoc.card("c")->NEO);
    ASSERT_NE(frame, nullptr);
    std::vector<QPointer<TWap>> docs;
    for (int i = 0; i < 2; ++i) {
        QPointer<TWap> wap = new TWap();
        wap->Dialogs = &frameDoc.dialogs;
        wap->FFormStyle = QStringLiteral("NDI");
        wap->TabSet = frameDoc.wap.TabSet;
        wap->LoadFromString(cardtest::deck(QStringLiteral("<input name=\"a%1\"/><input name=\"b%1\"/>").arg(i),
                                           "title=\"N\""));
        wap->Run();
        docs.push_back(wap);
    }
    const QList<QMdiSubWindow*> subs = frame->MdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    ASSERT_TRUE(WindowDoc::activate(frame));
    frame->MdiArea()->setActiveSubWindow(subs[0]);
    QApplication::processEvents();
    auto* a0 = subs[0]->findChild<controls::TEdit*>("a0");
    auto* b0 = subs[0]->findChild<controls::TEdit*>("b0");
    ASSERT_TRUE(a0 && b0);
    b0->setFocus(Qt::MouseFocusReason);
    press(b0, Qt::Key_Return);
    EXPECT_TRUE(a0->hasFocus());
    press(a0, Qt::Key_Return);
    EXPECT_TRUE(b0->hasFocus());
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), subs[0]);
    for (const QPointer<TWap>& wap : docs)
        delete wap.data();
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(EnterAndF4Gui, OtherWindowsRaiseNoEnterOrExitAndTheFirstEnterRunsOnce) {
    WindowDoc d("<input name=\"a\"><onevent type=\"onenter\"><setvar name=\"enters\" value=\"enters + 1\"/>"
                "</onevent><onevent type=\"onexit\"><setvar name=\"exits\" value=\"exits + 1\"/></onevent></input>"
                "<input name=\"b\"/>");
    d.ev().SetVar("enters", var::Variant(0));
    d.ev().SetVar("exits", var::Variant(0));
    ASSERT_TRUE(d.run());
    EXPECT_EQ(d.num("enters"), 1);
    QWidget other;
    other.resize(100, 100);
    other.show();
    ASSERT_TRUE(WindowDoc::activate(&other));
    ASSERT_TRUE(WindowDoc::activate(d.c->NEO));
    EXPECT_EQ(d.num("enters"), 1);
    EXPECT_EQ(d.num("exits"), 0);
    EXPECT_TRUE(d.control("a")->hasFocus());
    press(d.control("a"), Qt::Key_Tab);
    EXPECT_EQ(d.num("exits"), 1);
}

TEST(EnterAndF4Gui, AnExitBlockThatOpensAMessageBoxRunsOnce) {
    WindowDoc d("<input name=\"a\"><onevent type=\"onexit\"><setvar name=\"exits\" value=\"exits + 1\"/>"
                "<if cnd=\"nosuch(1)\"/></onevent></input><input name=\"b\"/>");
    d.wap.Dialogs = &dialogs::qtService();
    d.ev().SetVar("exits", var::Variant(0));
    ASSERT_TRUE(d.run());
    int boxes = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->accept();
        }
    });
    closer.start(20);
    press(d.control("a"), Qt::Key_Return);
    QTest::qWait(100);
    closer.stop();
    EXPECT_EQ(boxes, 1);
    // The box took the focus from the window and gave it back: no second exit.
    ASSERT_TRUE(WindowDoc::activate(d.c->NEO));
    EXPECT_TRUE(d.control("b")->hasFocus());
    EXPECT_EQ(d.num("exits"), 1);
}

// Table people of an SQLite file on a card window: a name edit, a lookup
// combo on kind, a date edit on born, a plain edit.
struct F4Doc : WindowDoc {
    qktest::SqliteFile file;
    db::DataSet* people = nullptr;
    explicit F4Doc(const QString& inputs = "<input name=\"n\" field=\"name\"/>"
                                           "<input name=\"k\" field=\"kind\" lookup=\"codes;code\"/>"
                                           "<input name=\"d\" field=\"born\"/><input name=\"after\"/>",
                   const QString& table = "people")
        : WindowDoc("<dbtable name=\"p\" tablename=\"" + table + "\"/><datasource name=\"s\" dataset=\"p\">" +
                    inputs + "</datasource>") {
        file.exec("CREATE TABLE codes (code VARCHAR(2) PRIMARY KEY)");
        file.exec("INSERT INTO codes VALUES ('A')");
        file.exec("INSERT INTO codes VALUES ('B')");
        file.exec("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), kind VARCHAR(2), born DATE)");
        file.exec("INSERT INTO people VALUES (1, 'Ann', 'A', '2014-08-05')");
        file.exec("INSERT INTO people VALUES (2, 'Bob', 'B', '2015-01-02')");
        wap.Connection = file.conn.get();
    }
    bool start() {
        const bool ok = run();
        people = c->GetTable("p");
        return ok && people;
    }
};

TEST(EnterAndF4Gui, F4BeforeAnyInsertClearsTheFieldAndMovesOn) {
    F4Doc d;
    ASSERT_TRUE(d.start()) << d.log.lines().join('\n').toStdString();
    QWidget* n = d.control("n");
    ASSERT_TRUE(n->hasFocus());
    press(n, Qt::Key_F4);
    EXPECT_EQ(d.people->state(), db::DataSetState::Edit);
    EXPECT_TRUE(d.people->fieldByName("name")->isNull());
    EXPECT_TRUE(d.control("k")->hasFocus());
}

TEST(EnterAndF4Gui, F4AfterAnInsertRepeatsTheRecordItStartedFrom) {
    F4Doc d;
    ASSERT_TRUE(d.start()) << d.log.lines().join('\n').toStdString();
    d.people->last();   // Bob, B
    d.people->insert();
    QWidget* n = d.control("n");
    ASSERT_TRUE(n->hasFocus());
    press(n, Qt::Key_F4);
    EXPECT_EQ(d.people->fieldByName("name")->asString(), "Bob");
    EXPECT_EQ(qobject_cast<QLineEdit*>(n)->text(), "Bob");
    QWidget* k = d.control("k");
    ASSERT_TRUE(k->hasFocus());
    press(k, Qt::Key_F4);
    EXPECT_EQ(d.people->fieldByName("kind")->asString(), "B");
    EXPECT_TRUE(d.control("d")->hasFocus());
    // The date edit is no control F4 knows: nothing is written, the focus stays.
    press(d.control("d"), Qt::Key_F4);
    EXPECT_TRUE(d.people->fieldByName("born")->isNull());
    EXPECT_TRUE(d.control("d")->hasFocus());
    d.people->cancel();
}

TEST(EnterAndF4Gui, F4InADateEditOrAControlWithoutAFieldDoesNothing) {
    F4Doc d;
    ASSERT_TRUE(d.start()) << d.log.lines().join('\n').toStdString();
    QWidget* date = d.control("d");
    date->setFocus(Qt::MouseFocusReason);
    press(date, Qt::Key_F4);
    EXPECT_EQ(d.people->state(), db::DataSetState::Browse);
    EXPECT_EQ(d.people->fieldByName("born")->asString(), "2014/08/05");
    EXPECT_TRUE(date->hasFocus());
    QWidget* after = d.control("after");
    after->setFocus(Qt::MouseFocusReason);
    press(after, Qt::Key_F4);
    EXPECT_TRUE(after->hasFocus());
    // An edit of the data family that has no field.
    controls::TDBEdit loose;
    int key = Qt::Key_F4;
    d.c->DoEditKeyDown(&loose, key, Qt::NoModifier);
    QApplication::processEvents();
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(d.people->state(), db::DataSetState::Browse);
}

TEST(EnterAndF4Gui, F4PastTheLastValueSlotDoesNothing) {
    // 257 columns: c256 is at position 256.
    QString columns;
    for (int i = 1; i <= 256; ++i)
        columns += QStringLiteral(", c%1 VARCHAR(5)").arg(i);
    F4Doc d("<input name=\"e\" field=\"c256\"/><input name=\"f\" field=\"c255\"/><input name=\"after\"/>", "wide");
    d.file.exec("CREATE TABLE wide (c0 INTEGER PRIMARY KEY" + columns + ")");
    d.file.exec("INSERT INTO wide (c0, c255, c256) VALUES (1, 'x255', 'x256')");
    ASSERT_TRUE(d.start()) << d.log.lines().join('\n').toStdString();
    ASSERT_EQ(d.people->fieldCount(), 257);
    ASSERT_EQ(d.people->fieldByName("c256")->index(), 256);
    d.people->insert();   // the slots hold the record: positions 0 to 255 only
    QWidget* e = d.control("e");
    ASSERT_TRUE(e->hasFocus());
    press(e, Qt::Key_F4);
    EXPECT_TRUE(d.people->fieldByName("c256")->isNull());
    EXPECT_TRUE(e->hasFocus());
    d.control("f")->setFocus(Qt::MouseFocusReason);
    press(d.control("f"), Qt::Key_F4);
    EXPECT_EQ(d.people->fieldByName("c255")->asString(), "x255");
    EXPECT_TRUE(d.control("after")->hasFocus());
    EXPECT_FALSE(d.c->RepeatFieldValue(d.people->fieldByName("c256")));
    EXPECT_TRUE(d.c->RepeatFieldValue(d.people->fieldByName("c255")));
    EXPECT_FALSE(d.c->RepeatFieldValue(nullptr));
    d.people->cancel();
}

TEST(EnterAndF4Gui, ANdiCardReadsItsParametersAfterItsRunReturned) {
    GoDoc doc("<card id=\"t\" title=\"T\"><input type=\"button\" value=\"Show\" onclick=\"@show\"/>"
              "<function id=\"show\"><param name=\"p\"/><setvar name=\"got\" value=\"p\"/></function></card>\n");
    TCard* t = doc.card("t");
    t->SetMyStyle("NDI");
    doc.card("c")->Go("#t?p=5");  // its list is gone once Go returns
    ASSERT_NE(t->NEO, nullptr);
    ASSERT_TRUE(t->NEO->isVisible());
    auto buttons = t->NEO->findChildren<controls::TButton*>();
    ASSERT_EQ(buttons.size(), 1);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(doc.ev().GetVar(u"got").toString(), "5");
    t->FreeWindow();
}

} // namespace
