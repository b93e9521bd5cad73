#include "platform/rtl/formatting.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

class RtlFormatting : public ::testing::Test {
protected:
    void SetUp() override { rtl::FormatSettings::reset(); }
    void TearDown() override { rtl::FormatSettings::reset(); }
};

// The platform documentation's table of patterns over 1234, -1234, 0.5 and 0.
TEST_F(RtlFormatting, FormatFloatDocumentationTable) {
    struct Row { const char* pattern; const char* expected[4]; };
    const Row rows[] = {
        {"0", {"1234", "-1234", "1", "0"}},
        {"0.00", {"1234.00", "-1234.00", "0.50", "0.00"}},
        {"#.##", {"1234", "-1234", ".5", ""}},
        {"#,##0.00", {"1,234.00", "-1,234.00", "0.50", "0.00"}},
        {"#,##0.00;(#,##0.00)", {"1,234.00", "(1,234.00)", "0.50", "0.00"}},
        {"#,##0.00;;Zero", {"1,234.00", "-1,234.00", "0.50", "Zero"}},
        {"0.000E+00", {"1.234E+03", "-1.234E+03", "5.000E-01", "0.000E+00"}},
        {"#.###E-0", {"1.234E3", "-1.234E3", "5E-1", "0E0"}},
    };
    const double values[4] = {1234, -1234, 0.5, 0};
    for (const Row& r : rows)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(rtl::FormatFloat(QString::fromUtf8(r.pattern), values[k]),
                      QString::fromUtf8(r.expected[k]))
                << r.pattern << " of " << values[k];
}

TEST_F(RtlFormatting, FormatFloatRoundsHalfAwayOnTheExactBinaryValue) {
    struct Row { const char* pattern; double value; const char* expected; };
    const Row rows[] = {
        {"0.00", 2.675, "2.67"},   // 2.67499999999999982...
        {"0.00", 1.005, "1.00"},   // 1.00499999999999989...
        {"0.00", 0.125, "0.13"},   // an exact half goes away from zero
        {"0.00", -0.125, "-0.13"},
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -0.5, "-1"},
        {"#", 12.7, "13"},
        {"0.00", 9.995, "9.99"},   // 9.99499999999999957...
        {"0.0", 0.95, "0.9"},      // 0.94999999999999996...
        {"0", 999.5, "1000"},
        {"#,##0", 999999.5, "1,000,000"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rtl::FormatFloat(QString::fromUtf8(r.pattern), r.value), QString::fromUtf8(r.expected))
            << r.pattern << " of " << r.value;
}

TEST_F(RtlFormatting, FormatFloatPlaceholdersLiteralsAndSections) {
    struct Row { const char* pattern; double value; const char* expected; };
    const Row rows[] = {
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 123, "123"},
        {"#,##0", 0, "0"},
        {"0000", 5, "0005"},
        {"0,000", 5, "0,005"},
        {"#", 0, ""},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.25, "1.25"},
        {"0.0#", 1, "1.0"},
        {"#.##", 1234.567, "1234.57"},
        {"#.##", 0.05, ".05"},
        {".00", 12.5, "12.50"},          // integer digits still print
        {"0.0.0", 1.25, "1.25"},         // a second "." is ignored
        {"00", 12345, "12345"},          // more integer digits than places
        {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
        {"\"$\"#,##0.00", -1234.5, "-$1,234.50"},
        {"'x'0'y'", 5, "x5y"},
        {"x#x", 5, "x5x"},
        {"\"a;b\"0", 5, "a;b5"},         // a quoted ";" does not end the section
        {"0 'kg", 5, "5 kg"},            // an open quote runs to the end
        {"0.00;-0.00;zero", 0.001, "zero"},  // rounds to zero: the zero section
        {"0.00;-0.00;zero", -0.001, "zero"},
        {"0;(0)", -0.4, "0"},            // no zero section: unsigned positive one
        {"0.00", -0.001, "0.00"},
        {"0;(0);", 0, "0"},              // an empty zero section is the positive one
        {"0;;z", -3, "-3"},              // an empty negative section too
        {"0.###E+000", 12345, "1.235E+004"},
        {"00.0E+0", 1234, "12.3E+2"},
        {"0.00E+00", 9.999, "1.00E+01"},
        {"0.0e-0", 0.05, "5.0e-2"},
        {"0.0E+00", -1.5e-300, "-1.5E-300"},
        {"#,##0", 123456789012345678.0, "123,456,789,012,345,680"},
        {"0", 1e15, "1000000000000000"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rtl::FormatFloat(QString::fromUtf8(r.pattern), r.value), QString::fromUtf8(r.expected))
            << r.pattern << " of " << r.value;
}

TEST_F(RtlFormatting, FormatFloatFallsBackToTheGeneralForm) {
    struct Row { const char* pattern; double value; const char* expected; };
    const Row rows[] = {
        {"", 1e20, "1E20"},
        {"", 0.1 + 0.2, "0.3"},
        {";0", 12.5, "12.5"},                // empty positive section
        {"0", 1e19, "1E19"},                 // more than 18 integer digits
        {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"0.00", std::numeric_limits<double>::infinity(), "INF"},
        {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rtl::FormatFloat(QString::fromUtf8(r.pattern), r.value), QString::fromUtf8(r.expected))
            << r.pattern << " of " << r.value;
}

TEST_F(RtlFormatting, SeparatorsComeFromTheSettings) {
    auto& fs = rtl::FormatSettings::global();
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    EXPECT_EQ(rtl::FormatFloat(u"#,##0.00", 1234.5), "1.234,50");
    EXPECT_EQ(rtl::Format(u"%n", rtl::FormatArg::fromDouble(1234.5)), "1.234,50");
    EXPECT_EQ(rtl::Format(u"%.1f", rtl::FormatArg::fromDouble(0.25)), "0,3");
    rtl::FormatSettings plain;
    EXPECT_EQ(rtl::FormatFloat(u"#,##0.00", 1234.5, plain), "1,234.50");
    QString out = "x=";
    rtl::AppendFloat(out, u"0.0", 2.25);
    EXPECT_EQ(out, "x=2,3");
}

using rtl::FormatArg;

TEST_F(RtlFormatting, FormatOneArgument) {
    struct Row { const char* pattern; FormatArg arg; const char* expected; };
    const Row rows[] = {
        {"%d", FormatArg::fromInt32(42), "42"},
        {"%D items", FormatArg::fromInt32(42), "42 items"},
        {"%5d", FormatArg::fromInt32(42), "   42"},
        {"%-5d|", FormatArg::fromInt32(42), "42   |"},
        {"%.4d", FormatArg::fromInt32(-42), "-0042"},
        {"%d", FormatArg::fromInt64(-9223372036854775807LL - 1), "-9223372036854775808"},
        {"%u", FormatArg::fromInt32(-1), "4294967295"},
        {"%x", FormatArg::fromInt32(255), "FF"},
        {"%.4x", FormatArg::fromInt32(255), "00FF"},
        {"%x", FormatArg::fromInt32(-1), "FFFFFFFF"},
        {"%x", FormatArg::fromInt64(-1), "FFFFFFFFFFFFFFFF"},
        {"%s", FormatArg::fromString("abc"), "abc"},
        {"[%.2s]", FormatArg::fromString("abc"), "[ab]"},
        {"[%5s]", FormatArg::fromString("ab"), "[   ab]"},
        {"[%-5s]", FormatArg::fromString("ab"), "[ab   ]"},
        {"%0:s-%0:s", FormatArg::fromString("a"), "a-a"},
        {"100%% %s", FormatArg::fromString("done"), "100% done"},
        {"no specifier", FormatArg::fromInt32(1), "no specifier"},
        {"%f", FormatArg::fromDouble(3.14159), "3.14"},
        {"%5.1f", FormatArg::fromDouble(3.14159), "  3.1"},
        {"%.0f", FormatArg::fromDouble(2.5), "3"},
        {"%.2f", FormatArg::fromDouble(2.675), "2.67"},
        {"%.3f", FormatArg::fromDouble(-0.0001), "0.000"},
        {"%f", FormatArg::fromDouble(-1234.5), "-1234.50"},
        {"%e", FormatArg::fromDouble(1234.5), "1.23450000000000E+003"},
        {"%.1e", FormatArg::fromDouble(12.0), "1.2E+001"},
        {"%.3e", FormatArg::fromDouble(-0.00012345), "-1.23E-004"},
        {"%e", FormatArg::fromDouble(0), "0.00000000000000E+000"},
        {"%g", FormatArg::fromDouble(1234.5), "1234.5"},
        {"%.3g", FormatArg::fromDouble(2.2), "2.2"},
        {"%n", FormatArg::fromDouble(1234.5), "1,234.50"},
        {"%.0n", FormatArg::fromDouble(1234567.0), "1,234,567"},
        {"%m", FormatArg::fromDouble(1234.5), "$1,234.50"},
        {"%m", FormatArg::fromDouble(-1234.5), "($1,234.50)"},
        {"%s", FormatArg::fromVariant([] { return QStringLiteral("True"); }), "True"},
        // A variant is converted only when a %s asks for it.
        {"plain", FormatArg::fromVariant([]() -> QString { throw rtl::EConvertError("asked"); }), "plain"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rtl::Format(QString::fromUtf8(r.pattern), r.arg), QString::fromUtf8(r.expected)) << r.pattern;
}

TEST_F(RtlFormatting, FormatErrorsCarryThePlatformTexts) {
    const QString invalid = QStringLiteral("Format '%1' invalid or incompatible with argument");
    const QString missing = QStringLiteral("No argument for format '%1'");
    struct Row { const char* pattern; FormatArg arg; bool missing; };
    const Row rows[] = {
        {"%d", FormatArg::fromDouble(1.5), false},
        {"%f", FormatArg::fromInt32(5), false},
        {"%s", FormatArg::fromInt32(1), false},
        {"%x", FormatArg::fromString("1"), false},
        {"%d", FormatArg::fromVariant([] { return QStringLiteral("12"); }), false},
        {"%p", FormatArg::fromInt32(1), false},
        {"%y", FormatArg::fromInt32(1), false},
        {"%n", FormatArg::fromString("x"), false},   // no memory is ever written
        {"abc%", FormatArg::fromInt32(1), false},
        {"%s %s", FormatArg::fromString("a"), true},
        {"%1:s", FormatArg::fromString("a"), true},
        {"%*d", FormatArg::fromInt32(5), true},      // the width took the argument
        {"%*d", FormatArg::fromString("5"), false},
    };
    for (const Row& r : rows) {
        try {
            const QString got = rtl::Format(QString::fromUtf8(r.pattern), r.arg);
            ADD_FAILURE() << r.pattern << " gave " << got.toStdString();
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.message(), (r.missing ? missing : invalid).arg(QString::fromUtf8(r.pattern)))
                << r.pattern;
        }
    }
    try {
        rtl::Format(u"a very long pattern that goes on %d and on", FormatArg::fromString("x"));
        ADD_FAILURE() << "accepted";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.message(), invalid.arg("a very long pattern that goes o")); // 31 characters
    }
}

} // namespace
