#include "platform/rtl/sysutils.h"

#include "common/variant_print.h"

#include <gtest/gtest.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

using testsupport::errorOf;

namespace {

class SysUtils : public ::testing::Test {
protected:
    void TearDown() override { rtl::FormatSettings::reset(); }
};

struct IntCase {
    const char* text;
    bool ok;
    qint64 value;
};

TEST_F(SysUtils, StrToIntAcceptsBlanksSignAndHexForms) {
    const IntCase cases[] = {
        {"0", true, 0},
        {"  12", true, 12},
        {"-12", true, -12},
        {"+7", true, 7},
        {"$FF", true, 255},
        {"0x1f", true, 31},
        {"X10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1}, // hexadecimal wraps to the signed 32-bit value
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483648LL},
        {"", false, 0},
        {"   ", false, 0},
        {"12 ", false, 0}, // trailing blanks are not skipped
        {"1a", false, 0},
        {"1.5", false, 0},
        {"--1", false, 0},
        {"$", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$100000000", false, 0},
        {"\t1", false, 0}, // only spaces count as blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int v = 99;
        EXPECT_EQ(rtl::TryStrToInt(QString::fromUtf8(c.text), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
            EXPECT_EQ(rtl::StrToInt(QString::fromUtf8(c.text)), c.value);
        } else {
            EXPECT_EQ(errorOf([&] { rtl::StrToInt(QString::fromUtf8(c.text)); }),
                      std::string("'") + c.text + "' is not a valid integer value");
        }
    }
}

TEST_F(SysUtils, StrToInt64CoversTheFullRange) {
    const IntCase cases[] = {
        {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"$FFFFFFFFFFFFFFFF", true, -1},
        {"4294967296", true, 4294967296LL},
        {"9223372036854775808", false, 0},
        {"$10000000000000000", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        qint64 v = 0;
        EXPECT_EQ(rtl::TryStrToInt64(QString::fromUtf8(c.text), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

struct FloatCase {
    const char* text;
    bool ok;
    double value;
};

TEST_F(SysUtils, StrToFloatFollowsTheDelphiGrammar) {
    const FloatCase cases[] = {
        {"1.5", true, 1.5},
        {"  -2.25  ", true, -2.25},
        {"+3", true, 3},
        {"1e3", true, 1000},
        {"1E-2", true, 0.01},
        {"2.5e+1", true, 25},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1e-400", true, 0}, // underflow reads as zero
        {"", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"1,5", false, 0},
        {"1.5.2", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"abc", false, 0},
        {"$10", false, 0},
        {"1e400", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -99;
        EXPECT_EQ(rtl::TryStrToFloat(QString::fromUtf8(c.text), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        } else {
            EXPECT_EQ(errorOf([&] { rtl::StrToFloat(QString::fromUtf8(c.text)); }),
                      std::string("'") + c.text + "' is not a valid floating point value");
        }
    }
}

TEST_F(SysUtils, StrToFloatUsesOnlyTheProcessDecimalSeparator) {
    rtl::FormatSettings::global().decimalSeparator = u',';
    double v = 0;
    EXPECT_TRUE(rtl::TryStrToFloat(u"1,5", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(rtl::TryStrToFloat(u"1.5", v));
}

struct ToStrCase {
    double value;
    const char* text;
};

TEST_F(SysUtils, FloatToStrGivesFifteenDigitsInGeneralFormat) {
    const ToStrCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {100.0, "100"},
        {1e14, "100000000000000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.00001, "1E-5"},
        {1.5e-5, "1.5E-5"},
        {-1e-10, "-1E-10"},
        {5e-324, "4.94065645841247E-324"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        // an exact tie at the 16th digit rounds away from zero
        {1234567890123445.0, "1.23456789012345E15"},
        {-1234567890123445.0, "-1.23456789012345E15"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rtl::FloatToStr(c.value).toStdString(), c.text);
        QString appended = QStringLiteral("x=");  // the appending form after text already there
        rtl::AppendFloatToStr(appended, c.value);
        EXPECT_EQ(appended.toStdString(), std::string("x=") + c.text);
    }
}

TEST_F(SysUtils, FloatToStrWritesTheProcessDecimalSeparator) {
    rtl::FormatSettings::global().decimalSeparator = u',';
    EXPECT_EQ(rtl::FloatToStr(-1.25), "-1,25");
    EXPECT_EQ(rtl::FloatToStr(1.5e-5), "1,5E-5");
}

struct DecimalCase {
    double value;
    int precision, decimals;
    const char* digits;
    int exponent;
    bool negative;
};

TEST_F(SysUtils, FloatToDecimalRoundsHalfAwayAtPrecisionOrDecimals) {
    const DecimalCase cases[] = {
        {1.5, 15, 9999, "15", 1, false},
        {0.125, 2, 9999, "13", 0, false},   // exact tie, away from zero
        {-0.125, 2, 9999, "13", 0, true},
        {0.375, 2, 9999, "38", 0, false},
        {2.5, 15, 0, "3", 1, false},
        {3.5, 15, 0, "4", 1, false},
        {0.5, 15, 0, "1", 1, false},         // rounds up into a new leading digit
        {99.5, 15, 0, "1", 3, false},
        {9.995, 15, 2, "999", 1, false},     // the double lies below 9.995
        {0.005, 15, 2, "1", -1, false},      // the double lies above 0.005
        {0.004, 15, 2, "", 0, false},        // nothing left
        {0.0004, 15, 2, "", 0, false},
        {123.456, 4, 9999, "1235", 3, false},
        {0.0, 15, 9999, "", 0, false},
        {1e-5, 15, 9999, "1", -4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " p" << c.precision << " d" << c.decimals);
        const rtl::FloatDecimal d = rtl::FloatToDecimal(c.value, c.precision, c.decimals);
        EXPECT_EQ(d.kind, rtl::FloatDecimal::Finite);
        EXPECT_EQ(std::string(d.digits, size_t(d.count)), c.digits);
        EXPECT_EQ(d.exponent, c.exponent);
        EXPECT_EQ(d.negative, c.negative);
    }
    EXPECT_EQ(rtl::FloatToDecimal(std::nan(""), 15).kind, rtl::FloatDecimal::NaN);
    const auto inf = rtl::FloatToDecimal(-HUGE_VAL, 15);
    EXPECT_EQ(inf.kind, rtl::FloatDecimal::Infinite);
    EXPECT_TRUE(inf.negative);
}

// The digits are the exact value's rounded half away from zero: checked
// against the full expansion of each double, over decimals of every length
// and arbitrary doubles, at several precisions.
TEST_F(SysUtils, FloatToDecimalIsTheExactValueRounded) {
    const auto expected = [](double a, int n, std::string& digits, int& exponent) {
        static char text[1100];
        const char* end = std::to_chars(text, text + sizeof text, a, std::chars_format::scientific, 769).ptr;
        const char* e = static_cast<const char*>(std::memchr(text, 'e', size_t(end - text)));
        std::string all;
        for (const char* p = text; p < e; ++p)
            if (*p != '.') all.push_back(*p);
        std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
        exponent += 1;
        digits = all.substr(0, size_t(n));
        if (all[size_t(n)] >= '5') {
            int k = n - 1;
            while (k >= 0 && digits[size_t(k)] == '9') digits[size_t(k--)] = '0';
            if (k < 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                exponent += 1;
            } else {
                ++digits[size_t(k)];
            }
        }
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
    };
    std::vector<double> values = {0.1, 0.125, 2.5, 9.995, 1e15, 1e-5, 123456789012345.0, 1234567890123445.0,
                                  5e-324, 2.2250738585072014e-308, 2.225073858507201e-308, 1.7976931348623157e308};
    quint64 x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const qint64 mantissa = qint64(x >> (x % 50 + 10));  // 1 to 17 digits
        if (mantissa != 0)
            values.push_back(double(mantissa) / std::pow(10.0, double(x % 23)));
        double any;
        std::memcpy(&any, &x, sizeof any);
        if (std::isfinite(any) && any != 0)
            values.push_back(any);
    }
    for (const double v : values)
        for (const int n : {1, 2, 5, 10, 14, 15}) {
            std::string digits;
            int exponent = 0;
            expected(std::fabs(v), n, digits, exponent);
            const rtl::FloatDecimal d = rtl::FloatToDecimal(v, n, 9999);
            if (std::string(d.digits, size_t(d.count)) != digits || d.exponent != exponent) {
                ADD_FAILURE() << std::setprecision(17) << v << " at " << n << ": " << d.digits << "e" << d.exponent
                              << " instead of " << digits << "e" << exponent;
                return;
            }
        }
}

TEST_F(SysUtils, CurrencyTextBothWays) {
    const struct {
        qint64 ticks;
        const char* text;
    } out[] = {
        {0, "0"}, {15000, "1.5"}, {-3333, "-0.3333"}, {1, "0.0001"}, {1230000, "123"},
        {std::numeric_limits<qint64>::max(), "922337203685477.5807"},
        {std::numeric_limits<qint64>::min(), "-922337203685477.5808"},
    };
    for (const auto& c : out) EXPECT_EQ(rtl::CurrToStr(c.ticks).toStdString(), c.text);

    const struct {
        const char* text;
        bool ok;
        qint64 ticks;
    } in[] = {
        {"12", true, 120000},
        {"1.23456", true, 12346},
        {"0.00005", true, 0},  // half to even
        {"0.00015", true, 2},
        {"0.00025", true, 2},
        {"-0.00015", true, -2},
        {"1e-4", true, 1},
        {"5e-6", true, 0},
        {"922337203685477.5807", true, std::numeric_limits<qint64>::max()},
        {"922337203685477.5808", false, 0},
        {"1e30", false, 0},
        {"abc", false, 0},
    };
    for (const auto& c : in) {
        SCOPED_TRACE(c.text);
        qint64 t = -1;
        EXPECT_EQ(rtl::TryStrToCurr(QString::fromUtf8(c.text), t), c.ok);
        if (c.ok) {
            EXPECT_EQ(t, c.ticks);
        }
    }
}

TEST_F(SysUtils, ExceptionTextsAreThePlatformOnes) {
    EXPECT_EQ(errorOf([] { throw rtl::EListError::outOfBounds(5); }), "List index out of bounds (5)");
    EXPECT_EQ(errorOf([] { rtl::checkFinite(HUGE_VAL); }), "Floating point overflow");
    EXPECT_EQ(errorOf([] { rtl::checkFinite(std::nan("")); }), "Invalid floating point operation");
    EXPECT_EQ(rtl::checkFinite(2.5), 2.5);
}

} // namespace
