#include "calc/myexp.h"

#include "evalcase.h"

#include "platform/component/component.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

using namespace evaltest;
using testsupport::errorOf;
using var::Variant;

namespace {

TEST(IdentTable, GetVarAnswersNullForUnknownAndEmptyForFunctions) {
    TParser p;
    p.ClearIdentifiers(); // the table alone, without the function library
    p.AddFunction0Param("PI", [] { return Variant(3.14); });
    EXPECT_EQ(p.GetVar(u"nothing"), Variant::null());
    EXPECT_EQ(p.GetVar(u"pi"), Variant());
    EXPECT_EQ(p.FindIdent(u"nothing"), -1);
}

// SetVar on an existing variable: what it holds afterwards depends on the
// kind it held before.
TEST(IdentTable, SetVarConvertsByTheKindTheEntryHolds) {
    const Variant array = Variant::arrayOf({1, 2});
    const struct {
        const char* label;
        Variant initial, assigned;
        Outcome expected;
    } cases[] = {
        // integers become 32-bit integers
        {"integer <- text", Variant(5), str("7"), val(7)},
        {"integer <- fraction", Variant(5), Variant(2.5), val(2)},
        {"integer <- bad text", Variant(5), str("abc"),
         raises("Could not convert variant of type (UnicodeString) into type (Integer)")},
        {"integer <- null", Variant(5), Variant::null(),
         raises("Could not convert variant of type (Null) into type (Integer)")},
        {"smallint <- 7", Variant::fromSmallint(1), Variant(7), val(7)},
        {"byte <- 300", Variant::fromByte(1), Variant(300), val(300)},
        {"int64 <- '9'", Variant(qint64(1)), str("9"), val(9)},
        // floating kinds become doubles
        {"double <- 2", Variant(1.5), Variant(2), val(2.0)},
        {"currency <- '2.25'", curr(15000), str("2.25"), val(2.25)},
        {"bcd <- 3", Variant::fromFMTBcd("1.5"), Variant(3), val(3.0)},
        {"offset timestamp <- 1", Variant::fromSQLTimeStampOffset(1, 60), Variant(1), val(1.0)},
        // dates and strings take the new value and its kind
        {"string <- 5", str("a"), Variant(5), val(5)},
        {"date <- 'x'", Variant::fromDate(1), str("x"), val(str("x"))},
        {"array <- 5", array, Variant(5), val(5)},
        {"array <- array", array, Variant::arrayOf({3}), val(Variant::arrayOf({3}))},
        // every other kind takes over the new value too, so no assignment is lost
        {"null <- 5", Variant::null(), Variant(5), val(5)},
        {"boolean <- 'x'", Variant(true), str("x"), val(str("x"))},
        {"empty <- 2", Variant(), Variant(2), val(2)},
        {"single <- 2", Variant::fromSingle(1.5f), Variant(2), val(2)},
        {"shortint <- shortint 0", Variant::fromShortInt(1), Variant::fromShortInt(0),
         val(Variant::fromShortInt(0))},
        {"word <- 'y'", Variant::fromWord(1), str("y"), val(str("y"))},
        {"longword <- 4", Variant::fromLongWord(1), Variant(4), val(4)},
        {"uint64 <- 4", Variant::fromUInt64(1), Variant(4), val(4)},
        {"timestamp <- 4", Variant::fromSQLTimeStamp(1), Variant(4), val(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TParser p;
        p.ClearIdentifiers(); // the table alone, without the function library
        p.SetVar("x", c.initial);
        const TParser::TStIdentKind kind = p.Ident(0).Kind;
        Outcome got;
        try {
            p.SetVar("X", c.assigned);
            got = val(p.GetVar(u"x"));
        } catch (const std::exception& e) {
            got = raises(e.what());
            EXPECT_EQ(p.GetVar(u"x"), c.initial); // a failed conversion changes nothing
        }
        expectOutcome(got, c.expected);
        EXPECT_EQ(p.IdentCount(), 1);
        EXPECT_EQ(p.Ident(0).Kind, kind); // the entry keeps its kind
    }
}

TEST(IdentTable, AnEightBitFlagGoesBackToZero) {
    TParser p;
    p.ClearIdentifiers(); // the table alone, without the function library
    p.SetVar("NEWPAGE", Variant::fromShortInt(1));
    expectOutcome(evaluate(p, "NEWPAGE = 1"), val(true));
    p.SetVar("NEWPAGE", Variant::fromShortInt(0));
    expectOutcome(evaluate(p, "NEWPAGE"), val(Variant::fromShortInt(0)));
    expectOutcome(evaluate(p, "NEWPAGE = 1"), val(false));
}

TEST(IdentTable, FunctionsIgnoreSetVar) {
    TParser p;
    p.ClearIdentifiers(); // the table alone, without the function library
    p.AddFunction0Param("TODAY", [] { return Variant::fromDate(5); });
    p.SetVar("today", 7);
    EXPECT_EQ(p.GetVar(u"TODAY"), Variant());
    EXPECT_EQ(p.IdentCount(), 1);
    expectOutcome(evaluate(p, "TODAY"), val(Variant::fromDate(5)));
}

TEST(IdentTable, ArrayVariables) {
    TParser p;
    p.ClearIdentifiers(); // the table alone, without the function library
    p.SetVar("a", Variant::arrayOf({1, 2, 3}));
    EXPECT_EQ(p.Ident(0).Kind, TParser::ikArray);
    const Variant before = p.GetVar(u"a");
    p.SetAry(u"A", 1, str("x"));
    EXPECT_EQ(before, Variant::arrayOf({1, 2, 3})); // earlier copies are values
    run(p, {
        {"a[1]", val(str("x"))},
        {"a[0]+a[2]", val(4)},
        {"a[1+1]", val(3)},
        {"a[0.6]", val(str("x"))}, // the index is rounded
        {"a", val(Variant::arrayOf({1, str("x"), 3}))},
        {"a[3]", raises("Variant or safe array index out of bounds")},
        {"a['i']", raises("Could not convert variant of type (UnicodeString) into type (Integer)")},
        {"a[1", val(str("x"))}, // the closing bracket is taken unchecked
    });
    EXPECT_EQ(errorOf([&] { p.SetAry(u"a", 3, 1); }), "Variant or safe array index out of bounds");
    p.SetAry(u"unknown", 0, 1); // no entry: nothing happens
    EXPECT_EQ(p.IdentCount(), 1);

    // own bounds
    p.SetVar("r", Variant::array(2, 5));
    run(p, {{"r[2]", val(Variant())}, {"r[1]", raises("Variant or safe array index out of bounds")}});

    // an array entry given a plain value keeps its kind
    p.SetVar("a", 9);
    EXPECT_EQ(p.Ident(0).Kind, TParser::ikArray);
    run(p, {{"a", val(9)}, {"a[0]", raises("Variant is not an array")}});

    p.SetVar("n", 1);
    EXPECT_EQ(errorOf([&] { p.SetAry(u"n", 0, 1); }), "Variant is not an array");
}

TEST(IdentTable, NamesAreCaseInsensitiveAndStoredUpperCased) {
    TParser p;
    p.ClearIdentifiers(); // the table alone, without the function library
    p.SetVar("Total", 5);
    p.SetVar("straße", 1);
    EXPECT_EQ(p.Ident(0).Name, "TOTAL");
    EXPECT_EQ(p.Ident(1).Name, QString::fromUtf8("STRAßE")); // per character: lengths never change
    EXPECT_EQ(p.FindIdent(u"tOtAl"), 0);
    EXPECT_EQ(p.GetVar(u"total"), Variant(5));
    expectOutcome(evaluate(p, "TOTAL+total"), val(10));
    p.SetVar("TOTAL", 6);
    EXPECT_EQ(p.IdentCount(), 2);
    EXPECT_EQ(p.GetVar(u"Total"), Variant(6));
}

TEST(IdentTable, DuplicateRegistrationKeepsTheFirstEntry) {
    TParser p;
    p.ClearIdentifiers(); // the table alone, without the function library
    p.AddFunction1Param("LEN", [](const Variant& v) { return Variant(int(var::VarToStr(v).size())); });
    p.AddFunction1Param("len", [](const Variant&) { return Variant(-1); });
    EXPECT_EQ(p.Error(), "Duplicate identifier");
    EXPECT_EQ(p.IdentCount(), 1);

    p.SetVar("v", 1);
    p.AddFunction0Param("V", [] { return Variant(2); }); // a variable's name counts too
    EXPECT_EQ(p.IdentCount(), 2);
    EXPECT_EQ(p.Ident(1).Kind, TParser::ikConstant);

    // the error stays until the next evaluation starts
    EXPECT_EQ(p.Error(), "Duplicate identifier");
    expectOutcome(evaluate(p, "LEN('abc')+V"), val(4));
    EXPECT_TRUE(p.Error().isEmpty());

    // an earlier error is not replaced
    expectOutcome(evaluate(p, "X"), err("Unknown function identifier:X"));
    p.AddFunctionAParam("v", [](const Variant*, int) { return Variant(); });
    EXPECT_EQ(p.Error(), "Unknown function identifier:X");
}

TEST(IdentTable, OrderAndLookupSurviveGrowthAndRemoval) {
    TParser p;
    p.ClearIdentifiers(); // the table alone, without the function library
    p.AddFunction0Param("F", [] { return Variant(0); });
    for (int i = 0; i < 1000; ++i) p.SetVar(QStringLiteral("v%1").arg(i), i);
    EXPECT_EQ(p.IdentCount(), 1001);
    EXPECT_EQ(p.Ident(0).Name, "F"); // functions first, then variables in creation order
    EXPECT_EQ(p.Ident(1).Name, "V0");
    EXPECT_EQ(p.Ident(1000).Name, "V999");
    for (int i = 0; i < 1000; i += 97) EXPECT_EQ(p.FindIdent(QStringLiteral("V%1").arg(i)), i + 1);

    p.DelVar(u"v500");
    EXPECT_EQ(p.IdentCount(), 1000);
    EXPECT_EQ(p.FindIdent(u"v500"), -1);
    EXPECT_EQ(p.FindIdent(u"v501"), 501);
    expectOutcome(evaluate(p, "v499+v501"), val(1000));
    expectOutcome(evaluate(p, "v500"), err("Unknown function identifier:v500"));
    p.DelVar(u"v500"); // gone already: nothing happens
    EXPECT_EQ(p.IdentCount(), 1000);

    p.ClearIdentifiers();
    EXPECT_EQ(p.IdentCount(), 0);
    expectOutcome(evaluate(p, "F"), err("Unknown function identifier:F"));
    p.SetVar("w", 3);
    expectOutcome(evaluate(p, "w"), val(3));
}

TEST(IdentTable, TheOwnerFreesTheEvaluatorWithItsTable) {
    auto owner = std::make_unique<QObject>();
    QPointer<TParser> p = new TParser(owner.get());
    EXPECT_EQ(component::ownerOf(p), owner.get());
    p->SetVar("x", 1);
    owner.reset();
    EXPECT_TRUE(p.isNull());
}

TEST(IdentTable, AMissingOperandFailsTheEvaluation) {
    TParser p;
    p.ClearIdentifiers(); // the table alone, without the function library
    run(p, {
        {"1+", err("Stack count error")},
        {"*2", err("Stack count error")},
        {"X * -3", err("Unknown function identifier:X")}, // an earlier error stays first
        {"NOT", err("Stack count error")},
    });
}

} // namespace
