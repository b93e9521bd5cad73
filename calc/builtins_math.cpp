// Mathematics, logic and value tests. A result that is not finite fails the
// call, as it did on the platform with floating-point exceptions enabled.
#include "calc/builtins_routines.h"
#include "calc/services.h"

#include "platform/rtl/sysutils.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace calc::builtin {

namespace {

Variant int32Result(double d) {
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        throw rtl::EIntOverflow();
    return Variant(int(d));
}

// Text of x when x is a string or a number, as the integer reader sees it.
bool readsAsInteger(V x) {
    int ignored = 0;
    return rtl::TryStrToInt(textOf(x), ignored);
}

} // namespace

Variant Abs(V x) { return finiteResult(std::fabs(numberOf(x))); }
Variant ACos(V x) { return finiteResult(std::acos(numberOf(x))); }
Variant ASin(V x) { return finiteResult(std::asin(numberOf(x))); }
Variant ATan(V x) { return finiteResult(std::atan(numberOf(x))); }
Variant Cos(V x) { return finiteResult(std::cos(numberOf(x))); }
Variant Sin(V x) { return finiteResult(std::sin(numberOf(x))); }
Variant Tan(V x) { return finiteResult(std::tan(numberOf(x))); }
Variant Exp(V x) { return finiteResult(std::exp(numberOf(x))); }

Variant Ln(V x) {
    const double v = numberOf(x);
    if (!(v > 0))
        throw rtl::EInvalidOp();
    return finiteResult(std::log(v));
}

Variant Sqrt(V x) {
    const double v = numberOf(x);
    if (v < 0)
        throw rtl::EInvalidOp();
    return finiteResult(std::sqrt(v));
}

Variant Sqr(V x) {
    const double v = numberOf(x);
    return finiteResult(v * v);
}

Variant Power(V x, V y) { return finiteResult(std::pow(numberOf(x), numberOf(y))); }

Variant Ceil(V x) { return int32Result(std::ceil(numberOf(x))); }
Variant Floor(V x) { return int32Result(std::floor(numberOf(x))); }
Variant Int(V x) { return finiteResult(std::trunc(numberOf(x))); }

Variant Frac(V x) {
    const double v = numberOf(x);
    return finiteResult(v - std::trunc(v));
}

Variant Trunc(V x) {
    const double v = std::trunc(numberOf(x));
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        throw rtl::EInvalidOp();
    return Variant(qint64(v));
}

Variant Max(V a, V b) {
    const double x = numberOf(a), y = numberOf(b);
    return Variant(x > y ? x : y);
}

Variant Min(V a, V b) {
    const double x = numberOf(a), y = numberOf(b);
    return Variant(x < y ? x : y);
}

Variant Pi() { return Variant(3.141592653589793); }

Variant Rand(V n) {
    const int range = integerOf(n);
    const double u = services().random();
    if (range == 0)
        return Variant(u);
    const int r = int(std::floor(u * range));
    return Variant(range > 0 ? std::min(r, range - 1) : r);
}

Variant Round(V x, V digits) {
    // The value printed with 15 significant digits (which drops noise such as
    // 1.00499999999999989) is rounded half away from zero on its decimal
    // digits, so ROUND(1.005, 2) equals the literal 1.01.
    const rtl::FloatDecimal d = rtl::FloatToDecimal(numberOf(x), 15);
    if (d.kind != rtl::FloatDecimal::Finite)
        throw rtl::EInvalidOp();
    const qint64 keep = qint64(d.exponent) + integerOf(digits);
    if (d.count == 0 || keep < 0)
        return Variant(0.0);
    char digitsOut[24] = {};
    int n = int(std::min<qint64>(keep, d.count)), exponent = d.exponent;
    std::copy(d.digits, d.digits + n, digitsOut);
    if (n < d.count && d.digits[n] >= '5') {
        int k = n - 1;
        while (k >= 0 && digitsOut[k] == '9')
            digitsOut[k--] = '0';
        if (k >= 0) {
            ++digitsOut[k];
        } else {
            // 9.99 to 10.0: one more digit in front
            std::copy_backward(digitsOut, digitsOut + n, digitsOut + n + 1);
            digitsOut[0] = '1';
            ++n;
            ++exponent;
        }
    }
    if (n == 0)
        return Variant(0.0);
    char text[48];
    char* p = text;
    if (d.negative)
        *p++ = '-';
    *p++ = '0';
    *p++ = '.';
    p = std::copy(digitsOut, digitsOut + n, p);
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, exponent).ptr;
    double result = 0;
    std::from_chars(text, p, result);
    return finiteResult(result);
}

Variant IsEven(V n) { return Variant(integerOf(n) % 2 == 0); }
Variant IsOdd(V n) { return Variant(integerOf(n) % 2 != 0); }

Variant TrueValue() { return Variant(true); }
Variant FalseValue() { return Variant(false); }
Variant NullValue() { return Variant::null(); }

Variant If(V condition, V a, V b) { return condition.toBool() ? a : b; }

Variant IsNull(V x) { return Variant(x.isNull()); }
Variant Define(V x) { return Variant(!x.isNull()); }
// The language has no object references, so only empty and Null are unassigned.
Variant Assigned(V x) { return Variant(!x.isNull() && !x.isEmpty()); }
Variant IsNumber(V x) { return Variant(readsAsInteger(x)); }

Variant Type(V x) {
    switch (x.type()) {
    case var::varByte: case var::varSmallint: case var::varInteger: case var::varInt64:
        return textResult(QStringLiteral("varInteger"));
    case var::varDouble: case var::varCurrency: case var::varSQLTimeStampOffset:
    case var::varFMTBcd:
        return textResult(QStringLiteral("varDouble"));
    case var::varOleStr: case var::varString:
        return textResult(QStringLiteral("varString"));
    case var::varUString:
        return textResult(QStringLiteral("varUString"));
    default:
        return Variant();
    }
}

Variant VarArrayOf(V x) { return Variant::arrayOf({x}); }

Variant Count(const Variant* elements, int high) { return Variant(high); }

// The positions of these options among the dataset locate options.
Variant LoCaseInsensitive() { return Variant::fromByte(0); }
Variant LoPartialKey() { return Variant::fromByte(1); }

Variant Nothing1(V) { return Variant(); }
Variant Nothing2(V, V) { return Variant(); }

} // namespace calc::builtin
