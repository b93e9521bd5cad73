#include "platform/variant/variant.h"

#include "common/variant_print.h"

#include <gtest/gtest.h>
#include <functional>
#include <limits>

using namespace var;
using testsupport::describe;
using testsupport::errorOf;

namespace {

class Variants : public ::testing::Test {
protected:
    void TearDown() override {
        rtl::FormatSettings::reset();
    }
};

Variant curr(double units) { return Variant::fromCurrencyTicks(qint64(std::llround(units * 10000))); }
Variant str(const char* s) { return Variant(QString::fromUtf8(s)); }
Variant ansi(const char* s) { return Variant::fromString(QString::fromUtf8(s), varString); }
Variant arr(std::vector<Variant> items) { return Variant::arrayOf(std::move(items)); }

// One conversion: the expected text, or the expected error message.
struct ConvCase {
    const char* label;
    Variant value;
    std::function<std::string(const Variant&)> convert;
    std::string expected;
};

std::string asText(const Variant& v) { return v.toString().toStdString(); }
std::string asInt(const Variant& v) { return std::to_string(v.toInt()); }
std::string asInt64(const Variant& v) { return std::to_string(v.toInt64()); }
std::string asTicks(const Variant& v) { return std::to_string(v.toCurrencyTicks()); }
std::string asBool(const Variant& v) { return v.toBool() ? "true" : "false"; }
std::string asDouble(const Variant& v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v.toDouble());
    return buf;
}

void runConversions(const std::vector<ConvCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string got;
        try {
            got = c.convert(c.value);
        } catch (const std::exception& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(Variants, ToStringFollowsTheDelphiTexts) {
    runConversions({
        {"empty", Variant(), asText, ""},
        {"integer", Variant(-42), asText, "-42"},
        {"uint64", Variant::fromUInt64(std::numeric_limits<quint64>::max()), asText, "18446744073709551615"},
        {"double", Variant(1.5), asText, "1.5"},
        {"double exp", Variant(1e20), asText, "1E20"},
        {"single", Variant::fromSingle(0.1f), asText, "0.100000001490116"},
        {"currency", curr(-0.3333), asText, "-0.3333"},
        {"true", Variant(true), asText, "True"},
        {"false", Variant(false), asText, "False"},
        {"ansi", ansi("abc"), asText, "abc"},
        {"bcd", Variant::fromFMTBcd("+0012.500"), asText, "12.5"},
        {"null", Variant::null(), asText, "Could not convert variant of type (Null) into type (UnicodeString)"},
        {"array", arr({Variant(1)}), asText,
         "Could not convert variant of type (Array Variant) into type (UnicodeString)"},
        {"date", Variant::fromDate(41856.5), asText, "2014/08/05 12:00:00"},
        {"midnight", Variant::fromDate(41856), asText, "2014/08/05"},
        {"timestamp", Variant::fromSQLTimeStamp(41856.25), asText, "2014/08/05 06:00:00"},
    });
    EXPECT_EQ(VarToStr(Variant::null()), QString());
}

TEST_F(Variants, IntegerConversionRoundsHalfToEvenAndChecksRange) {
    runConversions({
        {"2.5", Variant(2.5), asInt, "2"},
        {"3.5", Variant(3.5), asInt, "4"},
        {"-2.5", Variant(-2.5), asInt, "-2"},
        {"-2.6", Variant(-2.6), asInt, "-3"},
        {"currency 2.5", curr(2.5), asInt, "2"},
        {"currency 3.5", curr(3.5), asInt, "4"},
        {"currency -3.5", curr(-3.5), asInt, "-4"},
        {"text 7", str("7"), asInt, "7"},
        {"text hex", str("$FFFFFFFF"), asInt, "-1"},
        {"text 1.5", str("1.5"), asInt, "2"},
        {"true", Variant(true), asInt, "-1"},
        {"empty", Variant(), asInt, "0"},
        {"text abc", str("abc"), asInt, "Could not convert variant of type (UnicodeString) into type (Integer)"},
        {"null", Variant::null(), asInt, "Could not convert variant of type (Null) into type (Integer)"},
        {"3e9", Variant(3e9), asInt, "Overflow while converting variant of type (Double) into type (Integer)"},
        {"int64 big", Variant(qint64(1) << 40), asInt,
         "Overflow while converting variant of type (Int64) into type (Integer)"},
        {"int64 big as int64", Variant(qint64(1) << 40), asInt64, "1099511627776"},
        {"1e19 as int64", Variant(1e19), asInt64,
         "Overflow while converting variant of type (Double) into type (Int64)"},
    });
}

TEST_F(Variants, CurrencyConversionRoundsHalfToEvenAtFourPlaces) {
    runConversions({
        {"0.1", Variant(0.1), asTicks, "1000"},
        {"1/32 tie down", Variant(0.03125), asTicks, "312"},
        {"3/32 tie up", Variant(0.09375), asTicks, "938"},
        {"-1/32", Variant(-0.03125), asTicks, "-312"},
        {"integer", Variant(7), asTicks, "70000"},
        {"true", Variant(true), asTicks, "-10000"},
        {"text", str("1.23455"), asTicks, "12346"},
        {"text tie", str("1.23445"), asTicks, "12344"},
        {"bcd", Variant::fromFMTBcd("12.34565"), asTicks, "123456"},
        {"huge double", Variant(1e300), asTicks,
         "Overflow while converting variant of type (Double) into type (Currency)"},
        {"huge text", str("1e300"), asTicks,
         "Overflow while converting variant of type (UnicodeString) into type (Currency)"},
        {"bad text", str("x"), asTicks, "Could not convert variant of type (UnicodeString) into type (Currency)"},
        {"null", Variant::null(), asTicks, "Could not convert variant of type (Null) into type (Currency)"},
    });
}

TEST_F(Variants, DoubleAndBooleanConversions) {
    runConversions({
        {"text", str(" 2.5 "), asDouble, "2.5"},
        {"currency", curr(0.3), asDouble, "0.29999999999999999"},
        {"true", Variant(true), asDouble, "-1"},
        {"date", Variant::fromDate(1.25), asDouble, "1.25"},
        {"bcd", Variant::fromFMTBcd("-0.5"), asDouble, "-0.5"},
        {"bad text", str("1,5"), asDouble, "Could not convert variant of type (UnicodeString) into type (Double)"},
        {"empty", Variant(), asDouble, "0"},
        {"bool text True", str("true"), asBool, "true"},
        {"bool text FALSE", str("FALSE"), asBool, "false"},
        {"bool text 0", str("0"), asBool, "false"},
        {"bool text 2.5", str("2.5"), asBool, "true"},
        {"bool int", Variant(0), asBool, "false"},
        {"bool empty", Variant(), asBool, "false"},
        {"bool bad", str("yes"), asBool, "Could not convert variant of type (UnicodeString) into type (Boolean)"},
        {"bool null", Variant::null(), asBool, "Could not convert variant of type (Null) into type (Boolean)"},
    });
    rtl::FormatSettings::global().decimalSeparator = u',';
    EXPECT_EQ(str("1,5").toDouble(), 1.5);
    EXPECT_EQ(Variant::fromFMTBcd("1.5").toString(), "1,5");
}

TEST_F(Variants, KindNamesAreThePlatformOnes) {
    const struct {
        quint16 type;
        const char* name;
    } cases[] = {
        {varEmpty, "Empty"}, {varNull, "Null"}, {varSmallint, "Smallint"}, {varInteger, "Integer"},
        {varSingle, "Single"}, {varDouble, "Double"}, {varCurrency, "Currency"}, {varDate, "Date"},
        {varOleStr, "OleStr"}, {varBoolean, "Boolean"}, {varShortInt, "ShortInt"}, {varByte, "Byte"},
        {varWord, "Word"}, {varLongWord, "LongWord"}, {varInt64, "Int64"}, {varUInt64, "UInt64"},
        {varString, "String"}, {varUString, "UnicodeString"}, {varArray | varVariant, "Array Variant"},
        {varFMTBcd, "FMTBcdVariantType"}, {0x0400, "$0400"},
    };
    for (const auto& c : cases) EXPECT_EQ(VarTypeAsText(c.type).toStdString(), c.name);
}

// One operation: the expected result (kind and value) or the error text.
struct OpCase {
    const char* label;
    std::function<Variant()> run;
    Variant expected;
    const char* error = nullptr;
};

void runOps(const std::vector<OpCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            const Variant got = c.run();
            if (c.error) ADD_FAILURE() << "expected error " << c.error << ", got " << describe(got);
            else EXPECT_EQ(got, c.expected);
        } catch (const std::exception& e) {
            if (!c.error) ADD_FAILURE() << "unexpected error " << e.what();
            else EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST_F(Variants, ArithmeticKindTable) {
    const Variant null = Variant::null();
    const Variant empty;
    runOps({
        {"int+int", [] { return add(1, 2); }, Variant(3)},
        {"int overflow widens", [] { return add(std::numeric_limits<int>::max(), 1); }, Variant(qint64(2147483648LL))},
        {"int64+int", [] { return add(Variant(qint64(1)), 1); }, Variant(qint64(2))},
        {"byte+byte", [] { return add(Variant::fromByte(200), Variant::fromByte(100)); }, Variant(300)},
        {"int+double", [] { return add(1, 0.5); }, Variant(1.5)},
        {"int+currency", [] { return add(1, curr(0.5)); }, curr(1.5)},
        {"double+currency", [] { return add(0.25, curr(0.5)); }, curr(0.75)},
        {"text+text", [] { return add(str("ab"), str("cd")); }, str("abcd")},
        {"ansi+ansi", [] { return add(ansi("a"), ansi("b")); }, ansi("ab")},
        {"ansi+unicode", [] { return add(ansi("a"), str("b")); }, str("ab")},
        {"text-text", [] { return subtract(str("5"), str("3")); }, Variant(2.0)},
        {"text*text", [] { return multiply(str("2"), str("4")); }, Variant(8.0)},
        {"text+int", [] { return add(str("5"), 1); }, Variant(6.0)},
        {"text+currency", [] { return add(str("1.5"), curr(1)); }, curr(2.5)},
        {"bad text+int", [] { return add(str("x"), 1); }, {},
         "Could not convert variant of type (UnicodeString) into type (Double)"},
        {"null+int", [&] { return add(null, 1); }, Variant::null()},
        {"int*null", [&] { return multiply(1, null); }, Variant::null()},
        {"null AND false", [&] { return logicalAnd(null, false); }, Variant(false)},
        {"true OR null", [&] { return logicalOr(true, null); }, Variant(true)},
        {"null AND true", [&] { return logicalAnd(null, true); }, Variant::null()},
        {"null AND 0", [&] { return logicalAnd(null, 0); }, Variant::null()},
        {"empty+int", [&] { return add(empty, 5); }, Variant(5)},
        {"empty+text", [&] { return add(empty, str("a")); }, str("a")},
        {"empty+empty", [&] { return add(empty, empty); }, Variant(0)},
        {"double+empty", [&] { return add(1.5, empty); }, Variant(1.5)},
        {"empty-text", [&] { return subtract(empty, str("a")); }, {},
         "Could not convert variant of type (UnicodeString) into type (Double)"},
        {"date+int", [] { return add(Variant::fromDate(1), 1); }, Variant::fromDate(2)},
        {"int+date", [] { return add(1, Variant::fromDate(1)); }, Variant::fromDate(2)},
        {"date+text", [] { return add(Variant::fromDate(1), str("0.5")); }, Variant::fromDate(1.5)},
        {"date-int", [] { return subtract(Variant::fromDate(3), 1); }, Variant::fromDate(2)},
        {"date-date", [] { return subtract(Variant::fromDate(3), Variant::fromDate(1)); }, Variant(2.0)},
        {"date*int", [] { return multiply(Variant::fromDate(3), 2); }, Variant(6.0)},
        {"true+int", [] { return add(true, 1); }, Variant(0)},
        {"true+true", [] { return add(true, true); }, Variant(-2)},
        {"int*int", [] { return multiply(6, 7); }, Variant(42)},
        {"currency*currency", [] { return multiply(curr(1.5), curr(1.5)); }, curr(2.25)},
        {"currency*currency rounds even", [] { return multiply(curr(0.0001), curr(0.5)); }, curr(0)},
        {"int64 overflow", [] { return multiply(Variant(qint64(1) << 62), 4); }, {}, "Integer overflow"},
        {"int/int", [] { return divide(1, 4); }, Variant(0.25)},
        {"currency/int", [] { return divide(curr(1), 3); }, curr(0.3333)},
        {"int/0", [] { return divide(1, 0); }, {}, "Floating point division by zero"},
        {"0/0", [] { return divide(0, 0); }, {}, "Invalid floating point operation"},
        {"double overflow", [] { return multiply(1e308, 10); }, {}, "Floating point overflow"},
        {"currency overflow", [] { return add(Variant::fromCurrencyTicks(std::numeric_limits<qint64>::max()), curr(1)); },
         {}, "Invalid floating point operation"},
        {"array+int", [] { return add(arr({Variant(1)}), 1); }, {}, "Invalid variant operation"},
    });
}

TEST_F(Variants, IntegerAndLogicalOperators) {
    runOps({
        {"7 div 2", [] { return intDivide(7, 2); }, Variant(3)},
        {"-7 div 2", [] { return intDivide(-7, 2); }, Variant(-3)},
        {"7.5 div 2 rounds first", [] { return intDivide(7.5, 2); }, Variant(4)},
        {"'9' div 2", [] { return intDivide(str("9"), 2); }, Variant(4)},
        {"7 mod 3", [] { return modulus(7, 3); }, Variant(1)},
        {"-7 mod 3", [] { return modulus(-7, 3); }, Variant(-1)},
        {"int64 mod", [] { return modulus(Variant(qint64(10)), 4); }, Variant(qint64(2))},
        {"div by 0", [] { return intDivide(5, 0); }, {}, "Division by zero"},
        {"mod by 0", [] { return modulus(5, 0); }, {}, "Division by zero"},
        {"6 and 3", [] { return logicalAnd(6, 3); }, Variant(2)},
        {"6 or 3", [] { return logicalOr(6, 3); }, Variant(7)},
        {"true and false", [] { return logicalAnd(true, false); }, Variant(false)},
        {"true or 'False'", [] { return logicalOr(true, str("False")); }, Variant(true)},
        {"'True' and true", [] { return logicalAnd(str("True"), true); }, Variant(true)},
        {"'6' and '3'", [] { return logicalAnd(str("6"), str("3")); }, Variant(2)},
        {"true and 5", [] { return logicalAnd(true, 5); }, Variant(5)},
        {"-x", [] { return negate(5); }, Variant(-5)},
        {"-min int widens", [] { return negate(std::numeric_limits<int>::min()); }, Variant(qint64(2147483648LL))},
        {"-null", [] { return negate(Variant::null()); }, Variant::null()},
        {"-empty", [] { return negate(Variant()); }, Variant(0)},
        {"-text", [] { return negate(str("2")); }, Variant(-2.0)},
        {"-currency", [] { return negate(curr(1.5)); }, curr(-1.5)},
        {"-date", [] { return negate(Variant::fromDate(2)); }, Variant::fromDate(-2)},
        {"-true", [] { return negate(true); }, Variant(1)},
        {"-bcd", [] { return negate(Variant::fromFMTBcd("1.5")); }, Variant::fromFMTBcd("-1.5")},
        {"-bad text", [] { return negate(str("a")); }, {},
         "Could not convert variant of type (UnicodeString) into type (Double)"},
        {"not true", [] { return logicalNot(true); }, Variant(false)},
        {"not 5", [] { return logicalNot(5); }, Variant(-6)},
        {"not '5'", [] { return logicalNot(str("5")); }, Variant(-6)},
        {"not null", [] { return logicalNot(Variant::null()); }, Variant::null()},
        {"not empty", [] { return logicalNot(Variant()); }, Variant(-1)},
    });
}

TEST_F(Variants, ComparisonRules) {
    const struct {
        const char* label;
        Variant a, b;
        int expected;
    } cases[] = {
        {"'b' vs 'a'", str("b"), str("a"), 1},
        {"'B' vs 'a' by code", str("B"), str("a"), -1},
        {"'10' vs '9' as text", str("10"), str("9"), -1},
        {"10 vs '9' as number", Variant(10), str("9"), 1},
        {"'a' vs 1 as text", str("a"), Variant(1), 1},
        {"'1' vs 1 as text", str("1"), Variant(1), 0},
        {"'' vs null", str(""), Variant::null(), 0},
        {"'' vs empty", str(""), Variant(), 0},
        {"1 vs 1.0", Variant(1), Variant(1.0), 0},
        {"currency vs double", curr(1.5), Variant(1.5), 0},
        {"currency vs currency", curr(1.5), curr(1.4999), 1},
        {"null vs null", Variant::null(), Variant::null(), 0},
        {"null vs 0", Variant::null(), Variant(0), -1},
        {"0 vs null", Variant(0), Variant::null(), 1},
        {"null vs ''", Variant::null(), str(""), -1},
        {"empty vs 0", Variant(), Variant(0), 0},
        {"empty vs ''", Variant(), str(""), 0},
        {"empty vs 'a'", Variant(), str("a"), -1},
        {"true vs false", Variant(true), Variant(false), 1},
        {"true vs -1", Variant(true), Variant(-1), 0},
        {"date vs double", Variant::fromDate(2), Variant(1.5), 1},
        {"uint64 max vs -1", Variant::fromUInt64(~0ull), Variant(qint64(-1)), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(compare(c.a, c.b), c.expected);
    }
    EXPECT_EQ(errorOf([] { compare(1, str("x")); }),
              "Could not convert variant of type (UnicodeString) into type (Double)");
    EXPECT_EQ(errorOf([] { compare(arr({}), 1); }), "Invalid variant operation");
}

TEST_F(Variants, ArraysHaveOwnBoundsAndCopyOnWrite) {
    Variant a = Variant::array(2, 5);
    EXPECT_EQ(a.type(), varArray | varVariant);
    EXPECT_EQ(a.arrayLow(), 2);
    EXPECT_EQ(a.arrayHigh(), 5);
    EXPECT_TRUE(a.element(2).isEmpty());
    EXPECT_TRUE(a.element(5).isEmpty());
    EXPECT_EQ(errorOf([&] { a.element(6); }), "Variant or safe array index out of bounds");
    EXPECT_EQ(errorOf([&] { a.element(1); }), "Variant or safe array index out of bounds");

    Variant b = a; // a value copy: changing b leaves a alone
    b.setElement(3, str("x"));
    EXPECT_TRUE(a.element(3).isEmpty());
    EXPECT_EQ(b.element(3), str("x"));
    EXPECT_EQ(errorOf([&] { b.setElement(9, 1); }), "Variant or safe array index out of bounds");

    EXPECT_EQ(Variant::array(0, -1).arrayCount(), 0);
    EXPECT_EQ(errorOf([] { Variant::array(5, 3); }), "Error creating variant or safe array");
    EXPECT_EQ(errorOf([] { Variant(1).element(0); }), "Variant is not an array");

    const Variant list = arr({Variant(1), str("two")});
    EXPECT_EQ(list.arrayLow(), 0);
    EXPECT_EQ(list.arrayHigh(), 1);
    EXPECT_EQ(list.arrayElements()[1], str("two"));
}

TEST_F(Variants, BcdTextIsCheckedAndCanonical) {
    EXPECT_EQ(Variant::fromFMTBcd("-000.10").rawString(), "-0.1");
    EXPECT_EQ(Variant::fromFMTBcd("-0.000").rawString(), "0");
    EXPECT_EQ(Variant::fromFMTBcd("7").rawString(), "7");
    EXPECT_EQ(errorOf([] { Variant::fromFMTBcd("1.2.3"); }), "1.2.3 is not a valid BCD value");
    EXPECT_EQ(errorOf([] { Variant::fromFMTBcd(""); }), " is not a valid BCD value");
}

TEST_F(Variants, ScalarsStayInline) {
    // Values are copied on every push and assignment of an evaluation.
    static_assert(sizeof(Variant) <= 32);
    Variant s = str("shared");
    Variant t = s;
    EXPECT_EQ(t.rawString().constData(), s.rawString().constData());
}

} // namespace
