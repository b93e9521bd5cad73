#include "builtins_fixture.h"

namespace builtintest {
namespace {

TEST_F(BuiltinsTest, RoundWorksOnTheFifteenDigitText) {
    run({
        {"ROUND(1.26,1)", val(1.3)},
        {"ROUND(2.5,0)", val(3.0)},
        {"ROUND(0-2.5,0)", val(-3.0)},
        {"ROUND(1234,0-2)", val(1200.0)},
        {"ROUND(1.005,2)", val(1.01)},       // plain double arithmetic gives 1.00
        {"ROUND(1.005,2) = 1.01", val(true)},
        {"ROUND(2.675,2)", val(2.68)},
        {"ROUND(0.1+0.2,5)", val(0.3)},      // the noise goes even when nothing rounds
        {"ROUND(9.995,2)", val(10.0)},
        {"ROUND(0.4,0)", val(0.0)},
        {"ROUND(0.5,0)", val(1.0)},
        {"ROUND(49,0-2)", val(0.0)},
        {"ROUND(50,0-2)", val(100.0)},
        {"ROUND(1.5,20)", val(1.5)},
        {"ROUND(123.456,0-9)", val(0.0)},
        {"ROUND('x',1)", err("Numeric error")},
    });
}

TEST_F(BuiltinsTest, IntegerConversionsAndRounding) {
    run({
        {"TRUNC(0-1.7)", val(Variant(qint64(-1)))},
        {"TRUNC(2.9)", val(Variant(qint64(2)))},
        {"CEIL(1.2)", val(2)},
        {"CEIL(0-1.2)", val(-1)},
        {"FLOOR(1.8)", val(1)},
        {"FLOOR(0-1.2)", val(-2)},
        {"CEIL(POWER(10,10))", err("Numeric error")}, // beyond 32 bits
        {"INT(0-1.7)", val(-1.0)},
        {"FRAC(0-1.75)", val(-0.75)},
        {"MAX(1,2)", val(2.0)},
        {"MIN(1,2)", val(1.0)},
        {"MAX('3',2)", val(3.0)},
        {"ABS(0-2)", val(2.0)},
        {"SQR(3)", val(9.0)},
        {"SQRT(16)", val(4.0)},
        {"POWER(2,10)", val(1024.0)},
        {"POWER(0-2,3)", val(-8.0)},
        {"EXP(0)", val(1.0)},
        {"LN(1)", val(0.0)},
        {"COS(0)", val(1.0)},
        {"ATAN(0)", val(0.0)},
        // Integer of a fraction rounds half to even.
        {"ISEVEN(2.5)", val(true)},
        {"ISODD(3.5)", val(false)},
        {"Odd(3)", val(true)},
        {"IntToStr(3.5)", val(str("4"))},
        {"IntToStr(2.5)", val(str("2"))},
        {"CHR(65.5)", val(str("B"))},
    });
}

TEST_F(BuiltinsTest, NonFiniteResultsFail) {
    run({
        {"LN(0)", err("Numeric error")},
        {"LN(0-1)", err("Numeric error")},
        {"SQRT(0-1)", err("Numeric error")},
        {"ACOS(2)", err("Numeric error")},
        {"ASIN(0-2)", err("Numeric error")},
        {"EXP(1000)", err("Numeric error")},
        {"POWER(0,0-1)", err("Numeric error")},
        {"POWER(0-8,0.5)", err("Numeric error")},
        {"SQR(POWER(10,200))", err("Numeric error")},
    });
}

TEST_F(BuiltinsTest, RandUsesTheRandomSource) {
    randoms = {0.25, 0.0, 0.95, 0.999999};
    run({
        {"RAND(0)", val(0.25)},
        {"RAND(10)", val(0)},
        {"RAND(10)", val(9)},
        {"RAND(6)", val(5)},
    });
}

TEST_F(BuiltinsTest, TestsAndLogic) {
    run({
        {"IF(1 > 0, 'a', 'b')", val(str("a"))},
        {"IF('False', 1, 2)", val(2)},
        {"IF(0, 1, 2)", val(2)},
        {"ISNULL(NULL)", val(true)},
        {"VarIsNull(0)", val(false)},
        {"DEFINE(NULL)", val(false)},
        {"DEFINE(0)", val(true)},
        {"Assigned(NULL)", val(false)},
        {"Assigned(0)", val(true)},
        {"Assigned('')", val(true)},
        {"ISNUMBER('12')", val(true)},
        {"ISNUMBER(' -3')", val(true)},
        {"ISNUMBER('$FF')", val(true)},
        {"ISNUMBER('1.5')", val(false)},
        {"ISNUMBER('')", val(false)},
        {"ISNUMBER(12)", val(true)},
        {"COUNT([1,2,3])", val(2)},
        {"COUNT([2..5])", val(3)},
        {"COUNT(VarArrayOf(5))", val(0)},
        {"loCaseInsensitive", val(Variant::fromByte(0))},
        {"loPartialKey", val(Variant::fromByte(1))},
    });
    parser.setExpression("VarArrayOf('x')");
    ASSERT_TRUE(parser.AnalyzeExpression()) << parser.Error().toStdString();
    const Variant a = parser.Value();
    ASSERT_TRUE(a.isArray());
    EXPECT_EQ(a.arrayLow(), 0);
    EXPECT_EQ(a.arrayHigh(), 0);
    EXPECT_EQ(a.element(0), str("x"));
}

TEST_F(BuiltinsTest, TypeNamesTheValueKinds) {
    run({
        {"TYPE(1)", val(str("varInteger"))},
        {"TYPE(TRUNC(1.5))", val(str("varInteger"))},      // 64-bit
        {"TYPE(loPartialKey)", val(str("varInteger"))},    // 8-bit unsigned
        {"TYPE(1.5)", val(str("varDouble"))},
        {"TYPE(0.1+0.2)", val(str("varDouble"))},          // currency
        {"TYPE('x')", val(str("varUString"))},
        {"TYPE(ANSI('x'))", val(str("varString"))},
        {"TYPE(TRUE)", val(Variant())},
        {"TYPE(NOW)", val(Variant())},
        {"TYPE(NULL)", val(Variant())},
        {"TYPE([1])", val(Variant())},
        {"TYPE(StrToDate('2014/08/05'))", val(str("varDouble"))},
    });
}

} // namespace
} // namespace builtintest
