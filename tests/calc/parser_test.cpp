#include "calc/myexp.h"

#include "evalcase.h"
#include "platform/rtl/inputlimits.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace evaltest;
using var::Variant;

namespace {

// An evaluator with a few functions of each argument count, registered the
// way the function library registers its own (in place of the library).
class Parser : public ::testing::Test {
protected:
    Parser() {
        p.ClearIdentifiers();
        p.AddFunction0Param("NOW", [] { return Variant::fromDate(42000.5); });
        p.AddFunction1Param("LEN", [](const Variant& s) { return Variant(int(var::VarToStr(s).size())); });
        p.AddFunction3Param("MID", [](const Variant& s, const Variant& start, const Variant& count) {
            return Variant(var::VarToStr(s).mid(start.toInt() - 1, count.toInt()));
        });
        p.AddFunction4Param("CAT4", [](const Variant& a, const Variant& b, const Variant& c, const Variant& d) {
            return Variant(a.toString() + "-" + b.toString() + "-" + c.toString() + "-" + d.toString());
        });
        p.AddFunction1Param("FAIL", [](const Variant&) -> Variant { throw std::runtime_error("boom"); });
        p.AddFunction2Param("PAIR", [](const Variant& a, const Variant& b) {
            return Variant(a.toString() + "," + b.toString());
        });
        p.AddFunction1Param("SEEN", [this](const Variant& v) {
            seen.push_back(v.toInt());
            return v;
        });
        p.AddFunctionAParam("COUNT", [](const Variant*, int high) { return Variant(high); });
        p.AddFunctionAParam("FIRST", [](const Variant* elements, int high) { return elements[0]; });
    }
    void TearDown() override { rtl::FormatSettings::reset(); }

    TParser p;
    std::vector<int> seen;
};

TEST_F(Parser, ArithmeticPrecedenceAndSigns) {
    run(p, {
        {"1+2*3", val(7)},
        {"-2*3", val(-6)},
        {"2*-3", err("Stack count error")}, // a sign only starts a simple expression
        {"+5", val(5)},
        {"-(2+3)", val(-5)},
        {"10-3-2", val(5)},
        {"2*3+4*5", val(26)},
        {"100/10/4", val(2.5)},
        {"((1+2)*3", val(9)},
        {"2147483647+1", val(Variant(qint64(2147483648LL)))},
    });
}

TEST_F(Parser, OperatorKindTable) {
    run(p, {
        // "+" and "-" with a double or currency operand work in currency
        {"0.1+0.2", val(curr(3000))},
        {"1.5-1", val(curr(5000))},
        {"'5'+1.5", val(curr(65000))},
        {"1/3", val(1.0 / 3.0)},
        {"1/3+0", val(curr(3333))},
        // the general rules
        {"1.5*2", val(3.0)},
        {"'ab'+'cd'", val(str("abcd"))},
        {"'5'-'3'", val(2.0)},
        {"'5'+1", val(6.0)},
        {"'x'+1", raises("Could not convert variant of type (UnicodeString) into type (Double)")},
        {"'x'+1.5", raises("Could not convert variant of type (UnicodeString) into type (Currency)")},
        {"-'2'", val(-2.0)},
        {"(1=1)+1", val(0)}, // True counts as -1
        {"[]+1", val(Variant::null())},
        {"[]*'x'", val(Variant::null())},
        {"6 AND 3", val(2)},
        {"6 OR 3", val(7)},
        {"NOT 0", val(-1)},
        {"(1=1) AND (2=2)", val(true)},
        {"(1=2) OR (2=2)", val(true)},
        {"NOT (1=2)", val(true)},
        {"7 DIV 2", val(3)},
        {"7 mod 3", val(1)},
        {"7.5 div 2", val(4)},
        // zero divisors, tested as currency: no error
        {"5/0", val(curr(0))},
        {"5/0.00001", val(curr(0))},
        {"5 DIV 0", val(0)},
        {"5 MOD 0", val(0)},
        {"5 DIV 0.4", raises("Division by zero")}, // not zero as currency, zero as integer
    });
}

TEST_F(Parser, NonFiniteResultsRaise) {
    p.SetVar("big", 1e308);
    run(p, {
        {"big*10", raises("Floating point overflow")},
        {"big/0.5", raises("Floating point overflow")},
        {"big*1", val(1e308)},
    });
}

TEST_F(Parser, DateTimeArithmetic) {
    p.SetVar("d", Variant::fromDate(10));
    p.SetVar("e", Variant::fromDate(7.5));
    run(p, {
        {"d+1", val(Variant::fromDate(11))},
        {"1+d", val(Variant::fromDate(11))},
        {"d-'2'", val(Variant::fromDate(8))},
        {"d-e", val(2.5)},
        {"d*2", val(20.0)},
        {"d+0.5", val(curr(105000))}, // a double operand makes "+" a currency sum
        {"d > e", val(true)},
    });
}

TEST_F(Parser, Comparisons) {
    run(p, {
        {"'b' > 'a'", val(true)},
        {"'B' < 'a'", val(true)},    // character codes
        {"'10' < '9'", val(true)},   // text, the left operand being a string
        {"10 < '9'", val(false)},    // numbers
        {"'a' = 'A'", val(false)},
        {"1 <> 2", val(true)},
        {"2 >= 2", val(true)},
        {"2 <= 1", val(false)},
        {"1 = 1.0", val(true)},
        {"[] = []", val(true)},      // Null equals only Null
        {"[] < 0", val(true)},       // and is below everything
        {"'' = []", val(true)},      // a string on the left reads Null as ""
        {"1 < 'x'", raises("Could not convert variant of type (UnicodeString) into type (Double)")},
        {"1 = 1 = 1", err("Invalid end stoken")},
    });
}

TEST_F(Parser, NumberAndColourLiterals) {
    run(p, {
        {"007", val(7)},
        {"5.", val(5.0)},
        {"2.25", val(2.25)},
        {"99999999999", raises("'99999999999' is not a valid integer value")},
        {"1.2.3", raises("'1.2.3' is not a valid floating point value")},
        {"#FF0000", val(255)},
        {"#0000FF", val(16711680)},
        {"#00ff00", val(65280)},
        {"#FF00001", val(255)}, // only six digits are read
        {"#FFF", raises("'$' is not a valid integer value")},
        {"#GG0000", raises("'$GG' is not a valid integer value")},
    });
    // Literals use "." whatever the process separator is.
    rtl::FormatSettings::global().decimalSeparator = u',';
    run(p, {{"2.25", val(2.25)}});
}

TEST_F(Parser, ParenthesesAndListLiterals) {
    run(p, {
        {"(1+2", val(3)},
        {"(1+2]", val(3)},
        {"[1,2,3]", val(Variant::arrayOf({1, 2, 3}))},
        {"[]", val(Variant::null())},
        {"[1 2]", val(Variant::arrayOf({1}))}, // the second element's token is skipped
        {"[1,]", val(Variant::arrayOf({1}))},
        {"[2..5]", val(Variant::array(2, 5))},
        {"[1+1..2*2]", val(Variant::array(2, 4))},
        {"[1,'a',[2]]", val(Variant::arrayOf({1, str("a"), Variant::arrayOf({2})}))},
        {"[1,2", err("Right parenthesis expected")},
        {"[", err("Right parenthesis expected")},
        {"[5..3]", raises("Error creating variant or safe array")},
        // counted before anything is allocated; nothing made once the text failed
        {"[0..100000000]", raises("Error creating variant or safe array")},
        {"[-2147483647..2147483647]", raises("Error creating variant or safe array")},
        {"[..2147483647]", err("Stack count error")},
    });
}

TEST_F(Parser, FunctionCalls) {
    run(p, {
        {"NOW", val(Variant::fromDate(42000.5))},
        {"now+1", val(Variant::fromDate(42001.5))},
        {"NOW()", err("Invalid end stoken")},
        {"LEN('ab')", val(2)},
        {"len('abc')+1", val(4)},
        {"LEN('ab','c')", err("Right parenthesis expected")},
        {"LEN 'ab'", err("Left parenthesis expected")},
        {"LEN()", err("Stack count error")},
        {"MID('abcdef',2,3)", val(str("bcd"))},
        {"MID('abc',1)", err("List separator expected")},
        {"CAT4('a','b','c','d')", val(str("a-b-c-d"))}, // arguments arrive in source order
        {"PAIR(1+1, PAIR(2,3))", val(str("2,2,3"))},
        {"FAIL(1)", err("Numeric error")},
        {"1+FAIL(1)", err("Numeric error")},
        {"COUNT([1,2,3])", val(2)},
        {"COUNT([2..5])", val(3)},
        {"FIRST([7,8])", val(7)},
        {"COUNT(5)", err("Numeric error")},
        {"COUNT([])", err("Numeric error")},
    });
}

TEST_F(Parser, OperandsAndArgumentsEvaluateLeftToRight) {
    run(p, {{"SEEN(1) + SEEN(2) * SEEN(3) - SEEN(4)", val(3)},
            {"PAIR(SEEN(5), SEEN(6))", val(str("5,6"))}});
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Parser, UnknownNames) {
    run(p, {
        {"X", err("Unknown function identifier:X")},
        {"Total_2", err("Unknown function identifier:Total_2")},
        {"foo + bar", err("Unknown function identifier:foo")}, // the first error wins
        {"foo.bar", err("DataSet not found:foo")},
        {"Foo.Bar.Baz", err("DataSet not found:Foo")},
    });
}

TEST_F(Parser, CommentsAndBlanks) {
    run(p, {
        {"/* note */ 1", val(1)},
        {"1 /* note */", val(1)},
        {"1+/*x*/2", val(3)},
        {"/* a*b */ 1", err("Invalid character:*")},
        {"/* a */ /* b */ 1", err("Stack count error")}, // one comment per token
        {"/* open", err("Invalid character:")},
        {"1 /* x *", err("Invalid character:*")},
        {q("\t1\r\n+\x01 2"), val(3)},
        {"", err("Empty expression")},
        {"   ", err("Invalid end stoken")},
    });
}

TEST_F(Parser, StringsAndInvalidCharacters) {
    const QString longText(300, u'x');
    run(p, {
        {"'it''s'", val(str("it's"))},
        {"''", val(str(""))},
        {"''''", val(str("'"))},
        {"'a''''b'", val(str("a''b"))},
        {"'" + longText + "'", val(Variant(longText))}, // nothing is cut
        {"'abc", err("Unterminated string constant")},
        {"'abc''", err("Unterminated string constant")},
        {"a$b", err("Invalid character:$")},
        {"1;2", err("Invalid character:;")},
        {"\"x\"", err("Invalid character:\"")},
        {q("1 + é"), err("Invalid character:é")},
        {"1 @", err("Invalid character:@")},
    });
}

TEST_F(Parser, NamesMayStartWithQuestionMarkOrUnderscore) {
    p.SetVar("?a", 1);
    p.SetVar("_b1", 2);
    run(p, {{"?a+_B1", val(3)}, {"?A?", err("Invalid end stoken")}});
}

TEST_F(Parser, ValueKeepsTheLastSuccessAndErrorIsPerEvaluation) {
    expectOutcome(evaluate(p, "40+2"), val(42));
    expectOutcome(evaluate(p, "40+"), err("Stack count error"));
    EXPECT_EQ(p.Value(), Variant(42));
    expectOutcome(evaluate(p, "X"), err("Unknown function identifier:X"));
    EXPECT_EQ(p.Value(), Variant(42));
    // a failure that still ends with one value on the stack leaves Value alone too
    p.SetVar("a", 5);
    expectOutcome(evaluate(p, "a$"), err("Invalid character:$"));
    EXPECT_EQ(p.Value(), Variant(42));
    // a raised conversion leaves both alone
    expectOutcome(evaluate(p, "'x'+1"), raises("Could not convert variant of type (UnicodeString) into type (Double)"));
    EXPECT_EQ(p.Value(), Variant(42));
    expectOutcome(evaluate(p, "1"), val(1));
    EXPECT_TRUE(p.Error().isEmpty());
}

// Operands inside one another are bounded: at the bound the expression
// evaluates, one level more records the error, whatever the nesting is made
// of; the bound counts per evaluation, also after one that raised midway.
TEST_F(Parser, NestingIsBoundedPerEvaluation) {
    const int n = limits::kExpressionDepth;
    auto wrap = [](const QString& open, const QString& inner, const QString& close, int times) {
        return open.repeated(times) + inner + close.repeated(times);
    };
    run(p, {
        {wrap("(", "1", ")", n - 1), val(1)},  // the innermost operand is a level of its own
        {wrap("(", "1", ")", n), err("Expression nested too deep")},
        {wrap("LEN(", "'ab'", ")", n - 1), val(1)},
        {wrap("LEN(", "'ab'", ")", n), err("Expression nested too deep")},
        {wrap("[", "1", "]", n), err("Expression nested too deep")},
        {wrap("NOT ", "0", "", n), err("Expression nested too deep")},
        {"1+" + wrap("(", "1", ")", n) + "+X", err("Expression nested too deep")},  // the first error wins
        {wrap("(", "'x'+1", ")", n - 2), raises("Could not convert variant of type (UnicodeString) into type (Double)")},
        {wrap("(", "1", ")", n - 1), val(1)},
    });
}

} // namespace
