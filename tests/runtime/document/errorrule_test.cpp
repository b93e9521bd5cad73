// Errors raised out of a statement: they unwind untouched through the
// interpreter and the card run to the outermost entry point, which shows them
// once; the silent abort is neither logged nor shown.
#include "calc/services.h"
#include "common/tabledataset.h"
#include "controls/mydbctrls.h"
#include "platform/component/component.h"
#include "platform/db/field.h"
#include "runtime/document/DataMod.h"
#include "runtime/cardfixture.h"
#include "runtime/document/scopeguard.h"

#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using cardtest::deck;
using cardtest::Doc;

TEST(ErrorRule, AStatementErrorUnwindsUntouchedOutOfTheRun) {
    Doc doc;
    doc.load(deck("<div>a\n<if cnd=\"1\"><while cnd=\"1\">\n<param name=\"n\" value=\"0\"/></while></if>b</div>c"));
    try {
        doc.wap.Run();
        FAIL() << "no error";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.message(), "'' is not a valid integer value");
    }
    EXPECT_EQ(doc.wap.CurrentLine(), 4);      // the line of the statement that raised
    EXPECT_EQ(doc.wap.HTML, "<div>a\n");      // the output so far; nothing closed the div
    EXPECT_TRUE(doc.log.lines().isEmpty());   // nothing on the way caught it
    EXPECT_TRUE(doc.shown().isEmpty());
    EXPECT_EQ(doc.card("c")->BrkCtn, 0);
}

struct EventCase {
    const char* what;
    std::function<void()> work;
    bool done;
    QStringList log;
    QStringList shown;
};

TEST(ErrorRule, AnEventHandlersWorkShowsAnErrorOnceAndLetsNothingLeave) {
    const EventCase cases[] = {
        {"work that ends", [] {}, true, {}, {}},
        {"a conversion error", [] { throw rtl::EConvertError("'x' is not a valid integer value"); }, false,
         {"000042='x' is not a valid integer value"}, {"error: 'x' is not a valid integer value"}},
        {"a database error", [] { throw db::DatabaseError("Key violation"); }, false, {"000042=Key violation"},
         {"error: Key violation"}},
        {"the silent abort", [] { throw db::AbortSignal{}; }, false, {}, {}},
        {"anything else stops at the handler", [] { throw 7; }, false, {"000042=Unknown error"},
         {"error: Unknown error"}},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.wap.SetCurrentLine(42);
        EXPECT_EQ(doc.wap.RunEvent(c.work), c.done) << c.what;
        EXPECT_EQ(doc.log.lines(), c.log) << c.what;
        EXPECT_EQ(doc.shown(), c.shown) << c.what;
    }
}

TEST(ErrorRuleGui, ControlsReportThroughTheRun) {
    Doc doc;
    doc.wap.SetCurrentLine(42);
    int beeps = 0;
    calc::Services fixed = calc::Services::defaults();
    fixed.now = [] { return QDateTime(QDate(2014, 8, 5), QTime(10, 30)); };
    fixed.beep = [&] { ++beeps; };
    calc::ScopedServices scoped(fixed);
    const controls::Services s = doc.wap.ControlServices();
    EXPECT_EQ(s.dialogs, &doc.dialogs);
    EXPECT_EQ(s.today(), QDate(2014, 8, 5));
    s.beep();
    EXPECT_EQ(beeps, 1);
    s.log("a control's line");
    EXPECT_FALSE(s.run([] { throw db::DatabaseError("Key violation"); }));
    EXPECT_FALSE(s.run([] { throw db::AbortSignal{}; }));
    EXPECT_EQ(doc.log.lines(), QStringList({"000042=a control's line"}));   // first line per key wins
    EXPECT_EQ(doc.shown(), QStringList({"error: Key violation"}));

    // A control's failing write on exit goes the same way: shown once, and
    // the refusal of a character beeps through the evaluator's beep.
    auto table = qktest::MemTable::make("qty:i");
    table->add({5});
    qktest::TableDataSet ds(table);
    ds.open();
    ds.fieldByName("qty")->onValidate = [](db::Field& f) {
        if (f.asInteger() > 100)
            db::raise("Too many");
    };
    db::DataSource src;
    src.setDataSet(&ds);
    QWidget host;
    auto* edit = new controls::TDBEdit(&host);
    auto* other = new controls::TDBEdit(&host);
    other->move(0, 40);
    edit->setServices(doc.wap.ControlServices());
    edit->setDataSource(&src);
    edit->setDataField("qty");
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "00x");
    EXPECT_EQ(beeps, 2);
    QTest::keyClick(edit, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(doc.shown(), QStringList({"error: Key violation", "error: Too many"}));
    EXPECT_TRUE(edit->hasFocus());
}

TEST(ErrorRule, AFieldAssignmentWhoseValidationRaisedIsAborted) {
    struct Case {
        const char* what;
        std::function<void(db::Field&)> validate;
        QStringList log;
        QStringList shown;
    } cases[] = {
        {"validation refuses with an error",
         [](db::Field&) { throw db::DatabaseError("Name must not be Bob"); },
         {"000004=Name must not be Bob"}, {"error: Name must not be Bob"}},
        {"validation aborts silently", [](db::Field&) { throw db::AbortSignal{}; }, {}, {}},
    };
    for (const auto& c : cases) {
        Doc doc;
        cardtest::NameTable t(doc.wap);
        t.name->onValidate = c.validate;
        // the start card is empty; "c" runs below as an event block would
        doc.load("<wml>\n<card id=\"s\"/>\n<card id=\"c\">A\n<setvar name=\"T1Name\" val=\"Bob\"/>B</card></wml>");
        doc.wap.Run();
        TCard* card = doc.card("c");
        EXPECT_FALSE(doc.wap.RunEvent([card] { card->ParseBlock(card->MyTag); })) << c.what;
        EXPECT_EQ(doc.wap.HTML, "A\n") << c.what;  // the block ended at the statement
        EXPECT_EQ(t.name->value().toString(), "Ann") << c.what;
        EXPECT_EQ(doc.log.lines(), c.log) << c.what;
        EXPECT_EQ(doc.shown(), c.shown) << c.what;
    }
}

TEST(ErrorRule, CleanupRunsOnEveryWayOutAndNeverReplacesTheError) {
    int runs = 0;
    { Finally f([&] { ++runs; }); }
    EXPECT_EQ(runs, 1);

    // on the normal way out a failing cleanup raises
    EXPECT_THROW(
        { Finally f([] { throw std::runtime_error("cleanup"); }); },
        std::runtime_error);

    // while an error unwinds, the cleanup runs and its own failure is dropped
    try {
        Finally f([&] {
            ++runs;
            throw std::runtime_error("cleanup");
        });
        throw std::logic_error("statement");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "statement");
    }
    EXPECT_EQ(runs, 2);
}

} // namespace
