#include "platform/rtl/sysutils.h"

#include "platform/rtl/formatting.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace rtl {

Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

EListError EListError::outOfBounds(qint64 index) {
    return EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

EIntOverflow::EIntOverflow() : EIntError(QStringLiteral("Integer overflow")) {}
EDivByZero::EDivByZero() : EIntError(QStringLiteral("Division by zero")) {}
EInvalidOp::EInvalidOp() : EMathError(QStringLiteral("Invalid floating point operation")) {}
EZeroDivide::EZeroDivide() : EMathError(QStringLiteral("Floating point division by zero")) {}
EOverflow::EOverflow() : EMathError(QStringLiteral("Floating point overflow")) {}

double checkFinite(double value) {
    if (std::isnan(value)) throw EInvalidOp();
    if (std::isinf(value)) throw EOverflow();
    return value;
}

// --- Integers -------------------------------------------------------------

namespace {

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Shared by the 32- and 64-bit forms: `bits` is 32 or 64.
bool parseInteger(QStringView s, int bits, qint64& out) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n) return false;
    if (hex) {
        const quint64 limit = bits == 32 ? 0xFFFFFFFFull : ~0ull;
        quint64 v = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(s[i].unicode());
            if (d < 0) return false;
            if (v > (limit >> 4)) return false;
            v = (v << 4) | quint64(d);
        }
        qint64 signedValue = bits == 32 ? qint64(qint32(quint32(v))) : qint64(v);
        if (negative) signedValue = qint64(0ull - quint64(signedValue));
        out = bits == 32 ? qint64(qint32(signedValue)) : signedValue;
        return true;
    }
    const quint64 limit = bits == 32 ? (negative ? 0x80000000ull : 0x7FFFFFFFull)
                                     : (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
    quint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return false;
        const quint64 d = c - u'0';
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    out = negative ? qint64(0ull - v) : qint64(v);
    return true;
}

} // namespace

bool TryStrToInt(QStringView s, int& value) {
    qint64 v = 0;
    if (!parseInteger(s, 32, v)) return false;
    value = int(v);
    return true;
}

bool TryStrToInt64(QStringView s, qint64& value) { return parseInteger(s, 64, value); }

int StrToInt(const QString& s) {
    int v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

qint64 StrToInt64(const QString& s) {
    qint64 v = 0;
    if (!TryStrToInt64(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

// --- Floating point -------------------------------------------------------

namespace {

// A float text split by the Delphi grammar: sign, the significant digits
// (those before and after the separator), where the separator stood, and the
// exponent. Digit runs are kept whole, so the value is exact.
struct FloatText {
    bool negative = false;
    std::string digits;
    int intDigits = 0; // digits before the separator
    long long exponent = 0;
};

bool splitFloatText(QStringView s, QChar decimalSeparator, FloatText& t) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ') ++i;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) {
        t.negative = s[i] == u'-';
        ++i;
    }
    for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i) t.digits.push_back(char(s[i].unicode()));
    t.intDigits = int(t.digits.size());
    if (i < n && s[i] == decimalSeparator) {
        ++i;
        for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i) t.digits.push_back(char(s[i].unicode()));
    }
    if (t.digits.empty()) return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == u'-' || s[i] == u'+')) {
            expNegative = s[i] == u'-';
            ++i;
        }
        int expDigits = 0;
        for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i, ++expDigits)
            if (t.exponent < 100000) t.exponent = t.exponent * 10 + (s[i].unicode() - u'0');
        if (expDigits == 0) return false;
        if (expNegative) t.exponent = -t.exponent;
    }
    while (i < n && s[i] == u' ') ++i;
    return i == n;
}

} // namespace

bool TryStrToFloat(QStringView s, double& value, const FormatSettings& fs) {
    FloatText t;
    if (!splitFloatText(s, fs.decimalSeparator, t)) return false;
    // Rebuilt as plain ASCII for std::from_chars, which never looks at the C
    // locale (Qt applications set it from the environment).
    std::string text; // short literals stay in the string's own buffer
    if (t.negative) text.push_back('-');
    text.append(t.digits, 0, size_t(t.intDigits));
    if (size_t(t.intDigits) < t.digits.size()) {
        text.push_back('.');
        text.append(t.digits, size_t(t.intDigits), std::string::npos);
    }
    if (t.exponent != 0) {
        text.push_back('e');
        text += std::to_string(t.exponent);
    }
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is no valid double.
        const size_t first = t.digits.find_first_not_of('0');
        const long long magnitude = t.intDigits - (long long)first + t.exponent;
        if (magnitude > 0) return false;
        v = t.negative ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        return false;
    }
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

bool TryStrToCurr(QStringView s, qint64& ticks, const FormatSettings& fs) {
    FloatText t;
    if (!splitFloatText(s, fs.decimalSeparator, t)) return false;
    // Position of the units digit moved four places: the digits up to `cut`
    // are whole ticks, the rest decide the rounding.
    const long long cut = t.intDigits + t.exponent + 4;
    const long long nd = (long long)t.digits.size();
    __int128 whole = 0;
    constexpr __int128 kMax = __int128(std::numeric_limits<qint64>::max()) + 1;
    for (long long k = 0; k < cut; ++k) {
        const int d = k < nd ? t.digits[size_t(k)] - '0' : 0;
        whole = whole * 10 + d;
        if (whole > kMax) return false;
    }
    // Rounding: first dropped digit and whether anything non-zero follows it.
    int first = 0;
    bool rest = false;
    for (long long k = std::max(cut, 0LL); k < nd; ++k) {
        const int d = t.digits[size_t(k)] - '0';
        if (k == std::max(cut, 0LL) && cut >= 0) first = d;
        else if (d != 0) rest = true;
    }
    if (cut < 0) { // every digit lies below the first dropped place
        first = 0;
        rest = t.digits.find_first_not_of('0') != std::string::npos;
    }
    if (first > 5 || (first == 5 && (rest || (whole & 1)))) ++whole;
    if (t.negative) whole = -whole;
    if (whole > std::numeric_limits<qint64>::max() || whole < std::numeric_limits<qint64>::min())
        return false;
    ticks = qint64(whole);
    return true;
}

qint64 StrToCurr(const QString& s, const FormatSettings& fs) {
    qint64 v = 0;
    if (!TryStrToCurr(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

double StrToFloat(const QString& s, const FormatSettings& fs) {
    double v = 0;
    if (!TryStrToFloat(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

namespace {

// Scientific digits of a positive finite double: `sig` significant digits,
// correctly rounded (ties to even on exact ties). Returns the decimal exponent
// of the first digit (value ~ d.ddd * 10^e) and fills digits (no point).
int sciDigits(double a, int sig, std::string& digits) {
    char buf[1100];
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig - 1);
    const char* end = res.ptr;
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', size_t(end - buf)));
    digits.clear();
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') digits.push_back(*p);
    int exp10 = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exp10);
    return exp10;
}

// Exact decimal digits of a double: 767 significant digits always suffice.
constexpr int kExactDigits = 770;

} // namespace

FloatDecimal FloatToDecimal(double value, int precision, int decimals) {
    FloatDecimal r;
    if (std::isnan(value)) {
        r.kind = FloatDecimal::NaN;
        return r;
    }
    r.negative = std::signbit(value);
    if (std::isinf(value)) {
        r.kind = FloatDecimal::Infinite;
        return r;
    }
    if (value == 0) {
        r.negative = false;
        return r;
    }
    precision = std::clamp(precision, 1, 20);
    const double a = std::fabs(value);

    // A normal value whose shortest round-trip text has no more digits than
    // asked (the general format asks 15) is that text: the double lies
    // within 1.2e-16 of it, relatively, and half a unit of the 15th digit is
    // at least 5e-16, so neither rounding nor a tie can give other digits.
    // With this many decimals allowed every digit asked for is wanted.
    // (Subnormal doubles hold fewer bits: they go the long way.)
    if (precision <= 15 && decimals >= 1000 && a >= std::numeric_limits<double>::min()) {
        char text[40];
        const char* end = std::to_chars(text, text + sizeof text, a, std::chars_format::scientific).ptr;
        const char* e = static_cast<const char*>(std::memchr(text, 'e', size_t(end - text)));
        int count = 0;
        for (const char* p = text; p < e; ++p)
            if (*p != '.')
                r.digits[count++] = *p;
        if (e && count <= precision) {
            int exp10 = 0;
            std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exp10);
            while (count > 1 && r.digits[count - 1] == '0')
                --count;
            r.count = count;
            r.digits[count] = 0;
            r.exponent = exp10 + 1;
            return r;
        }
        std::memset(r.digits, 0, sizeof r.digits);
    }

    // Reused between calls: report loops format many values, and 17 digits
    // do not fit the short-string buffer.
    thread_local std::string d17, digits, exact;
    const int e17 = sciDigits(a, 17, d17);
    // Decimal exponent in the 0.ddd convention.
    const int exponent = e17 + 1;
    const long long wanted = std::min<long long>(precision, (long long)exponent + decimals);

    int resultExp = exponent;
    if (wanted < 0) {
        return r; // rounds to nothing
    }
    // Whether the exact value lies on the half-way point after `n` digits:
    // only then does half-away-from-zero differ from the correctly rounded text.
    auto exactTail = [&](int n, std::string& exact) {
        sciDigits(a, kExactDigits, exact);
        while (!exact.empty() && exact.back() == '0') exact.pop_back();
        return int(exact.size()) == n + 1 && exact[size_t(n)] == '5';
    };
    if (wanted == 0) {
        // The value is below 10^exponent; it rounds to 1 unit of that place or
        // to nothing. The 17-digit text decides unless it reads exactly 5000...
        bool up = d17[0] >= '5';
        if (d17[0] == '5' && d17.find_first_not_of('0', 1) == std::string::npos) {
            sciDigits(a, kExactDigits, exact);
            up = exact[0] >= '5';
        }
        if (!up) return r;
        digits.assign(1, '1');
        resultExp = exponent + 1;
    } else {
        const int n = int(wanted);
        bool tie = false;
        if (n <= 16) {
            if (d17[size_t(n)] == '5' &&
                d17.find_first_not_of('0', size_t(n) + 1) == std::string::npos)
                tie = exactTail(n, exact);
        } else {
            tie = exactTail(n, exact);
        }
        if (tie) {
            // Half away from zero: the first n exact digits plus one unit.
            digits.assign(exact, 0, size_t(n));
            int k = n - 1;
            while (k >= 0 && digits[size_t(k)] == '9') digits[size_t(k--)] = '0';
            if (k < 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                resultExp = exponent + 1;
            } else {
                ++digits[size_t(k)];
            }
        } else {
            const int e = sciDigits(a, n, digits);
            resultExp = e + 1;
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) return r;
    r.exponent = resultExp;
    r.count = int(std::min<size_t>(digits.size(), sizeof r.digits - 1));
    std::memcpy(r.digits, digits.data(), size_t(r.count));
    r.digits[r.count] = 0;
    return r;
}

QString FloatToStr(double value, const FormatSettings& fs) {
    return FloatToStrF(value, FloatFormat::General, 15, 0, fs);
}

QString CurrToStr(qint64 ticks, const FormatSettings& fs) {
    const bool negative = ticks < 0;
    const quint64 mag = negative ? 0ull - quint64(ticks) : quint64(ticks);
    QString out = QString::number(mag / 10000);
    quint64 frac = mag % 10000;
    if (frac != 0) {
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0')) f.chop(1);
        out += fs.decimalSeparator;
        out += f;
    }
    if (negative) out.prepend(u'-');
    return out;
}

} // namespace rtl
