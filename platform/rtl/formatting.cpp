#include "platform/rtl/formatting.h"

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/textbuffer.h"

#include <algorithm>
#include <span>

namespace rtl {

namespace {

// Largest count of integer digits a pattern prints before giving up to the
// general format, and the precision of the digits behind patterns.
constexpr int kMaxPatternDigits = 18;

inline bool isQuote(QChar c) { return c == u'\'' || c == u'"'; }

// Index just past the closing quote of the literal opened at i (or the end).
qsizetype skipQuoted(QStringView f, qsizetype i) {
    const QChar q = f[i];
    ++i;
    while (i < f.size() && f[i] != q)
        ++i;
    return i < f.size() ? i + 1 : i;
}

template <typename Sink>
void appendUnsigned(Sink& out, quint64 v, int minDigits = 0) {
    char16_t buf[24];
    int n = 0;
    do {
        buf[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int k = n; k < minDigits; ++k)
        out.append(u'0');
    while (n > 0)
        out.append(QChar(buf[--n]));
}

// What one section of a number pattern asks for.
struct SectionInfo {
    int digitCount = 0;   // "0" and "#" placeholders, exponent zeros excluded
    int decimalIndex = 0; // placeholders before the first "."
    int forcedInt = 0;    // integer places printed even without a digit
    int forcedFrac = 0;   // fraction places printed even without a digit
    bool thousands = false;
    bool scientific = false;
};

// "E+", "E-", "e+", "e-" at i.
inline bool exponentAt(QStringView f, qsizetype i) {
    return (f[i] == u'E' || f[i] == u'e') && i + 1 < f.size() &&
           (f[i + 1] == u'+' || f[i + 1] == u'-');
}

SectionInfo scanSection(QStringView f) {
    SectionInfo s;
    int decimal = -1, firstZero = -1, lastZeroEnd = 0;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        if (isQuote(c)) {
            i = skipQuoted(f, i);
            continue;
        }
        if (c == u'#' || c == u'0') {
            if (c == u'0') {
                if (firstZero < 0)
                    firstZero = s.digitCount;
                lastZeroEnd = s.digitCount + 1;
            }
            ++s.digitCount;
        } else if (c == u'.') {
            if (decimal < 0)
                decimal = s.digitCount;
        } else if (c == u',') {
            s.thousands = true;
        } else if (exponentAt(f, i)) {
            s.scientific = true;
            i += 2;
            while (i < f.size() && f[i] == u'0')
                ++i;
            continue;
        }
        ++i;
    }
    s.decimalIndex = decimal < 0 ? s.digitCount : decimal;
    if (firstZero >= 0 && firstZero < s.decimalIndex)
        s.forcedInt = s.decimalIndex - firstZero;
    if (lastZeroEnd > s.decimalIndex)
        s.forcedFrac = lastZeroEnd - s.decimalIndex;
    return s;
}

// Lays a section out over the digits of a value (0.D * 10^E).
class PatternWriter {
public:
    PatternWriter(QString& out, const FormatSettings& fs, const SectionInfo& info,
                  const FloatDecimal& dec)
        : out_(out), fs_(fs), s_(info), d_(dec) {
        zero_ = dec.count == 0;
        if (s_.scientific) {
            exponent_ = zero_ ? 0 : d_.exponent - s_.decimalIndex;
            hasFraction_ = s_.forcedFrac > 0 || d_.count > s_.decimalIndex;
        } else {
            intLen_ = zero_ ? 0 : std::max(d_.exponent, 0);
            hasFraction_ = s_.forcedFrac > 0 || (!zero_ && d_.count > d_.exponent);
        }
    }

    void write(QStringView f, bool minus) {
        if (minus)
            out_.append(u'-');
        bool decimalSeen = false, exponentDone = false;
        for (qsizetype i = 0; i < f.size();) {
            const QChar c = f[i];
            if (isQuote(c)) {
                const qsizetype end = skipQuoted(f, i);
                const bool closed = end - 1 > i && f[end - 1] == c;
                out_.append(f.mid(i + 1, (closed ? end - 1 : end) - i - 1));
                i = end;
                continue;
            }
            if (c == u'0' || c == u'#') {
                placeholder();
            } else if (c == u'.') {
                if (!decimalSeen) {
                    decimalSeen = true;
                    flushIntegerOverflow();
                    decimalPoint();
                }
            } else if (c == u',') {
                // grouping is a property of the whole section
            } else if (exponentAt(f, i) && !exponentDone) {
                exponentDone = true;
                const QChar sign = f[i + 1];
                i += 2;
                int zeros = 0;
                while (i < f.size() && f[i] == u'0') {
                    ++zeros;
                    ++i;
                }
                writeExponent(c, sign, zeros);
                continue;
            } else {
                out_.append(c);
            }
            ++i;
        }
    }

private:
    // Digit of the value at 0-based index k of D, '0' past its end.
    QChar digitAt(int k) const {
        return (k >= 0 && k < d_.count) ? QChar(char16_t(d_.digits[k])) : QChar(u'0');
    }

    void intDigit(int position) {
        // position: 1 = units, 2 = tens, ...
        if (s_.scientific)
            out_.append(digitAt(s_.decimalIndex - position));
        else if (position <= intLen_)
            out_.append(digitAt(d_.exponent - position));
        else if (position <= s_.forcedInt)
            out_.append(u'0');
        else
            return;
        if (s_.thousands && !s_.scientific && position > 1 && (position - 1) % 3 == 0)
            out_.append(fs_.thousandSeparator);
    }

    // Integer digits beyond the pattern's integer places all print, at the
    // first placeholder (or at the "." when there is none before it).
    void flushIntegerOverflow() {
        if (overflowDone_)
            return;
        overflowDone_ = true;
        if (s_.scientific)
            return;
        for (int p = intLen_; p > s_.decimalIndex; --p)
            intDigit(p);
    }

    void decimalPoint() {
        if (hasFraction_ && !decimalDone_) {
            out_.append(fs_.decimalSeparator);
            decimalDone_ = true;
        }
    }

    void placeholder() {
        flushIntegerOverflow();
        if (index_ < s_.decimalIndex) {
            intDigit(s_.decimalIndex - index_);
        } else {
            decimalPoint();
            const int j = index_ - s_.decimalIndex;
            const int k = s_.scientific ? s_.decimalIndex + j : d_.exponent + j;
            if (!zero_ && k < d_.count)
                out_.append(digitAt(k));
            else if (j < s_.forcedFrac)
                out_.append(u'0');
        }
        ++index_;
    }

    void writeExponent(QChar e, QChar sign, int zeros) {
        out_.append(e);
        if (exponent_ < 0)
            out_.append(u'-');
        else if (sign == u'+')
            out_.append(u'+');
        appendUnsigned(out_, quint64(exponent_ < 0 ? -exponent_ : exponent_), std::max(zeros, 1));
    }

    TextBuffer out_;
    const FormatSettings& fs_;
    const SectionInfo& s_;
    const FloatDecimal& d_;
    bool zero_ = true;
    int intLen_ = 0;
    int exponent_ = 0;
    bool hasFraction_ = false;
    bool overflowDone_ = false;
    bool decimalDone_ = false;
    int index_ = 0;
};

// Section i of a pattern (ending at the next unquoted ";"); empty when the
// pattern has fewer sections.
QStringView section(QStringView f, int wanted) {
    int current = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < f.size();) {
        if (isQuote(f[i])) {
            i = skipQuoted(f, i);
            continue;
        }
        if (f[i] == u';') {
            if (current == wanted)
                return f.mid(start, i - start);
            ++current;
            start = i + 1;
        }
        ++i;
    }
    return current == wanted ? f.mid(start) : QStringView();
}

FloatDecimal decimalFor(double value, const SectionInfo& s) {
    if (s.scientific)
        return FloatToDecimal(value, std::clamp(s.digitCount, 1, kMaxPatternDigits), 9999);
    return FloatToDecimal(value, kMaxPatternDigits, s.digitCount - s.decimalIndex);
}

// ---------------------------------------------------------------------------
// FloatToStrF

void appendMantissaDigits(QString& out, const FloatDecimal& d, int from, int to) {
    for (int k = from; k < to; ++k)
        out.append(k < d.count ? QChar(char16_t(d.digits[k])) : QChar(u'0'));
}

void appendExponent(QString& out, int exponent, bool alwaysSign, int minDigits) {
    out.append(u'E');
    if (exponent < 0)
        out.append(u'-');
    else if (alwaysSign)
        out.append(u'+');
    appendUnsigned(out, quint64(exponent < 0 ? -exponent : exponent), minDigits);
}

bool appendNonFinite(QString& out, const FloatDecimal& d) {
    if (d.kind == FloatDecimal::NaN) {
        out.append(u"NAN");
        return true;
    }
    if (d.kind == FloatDecimal::Infinite) {
        out.append(d.negative ? u"-INF" : u"INF");
        return true;
    }
    return false;
}

void appendGeneral(QString& out, double value, int precision, int digits,
                   const FormatSettings& fs) {
    const FloatDecimal d = FloatToDecimal(value, precision, 9999);
    if (appendNonFinite(out, d))
        return;
    if (d.count == 0) {
        out.append(u'0');
        return;
    }
    if (d.negative)
        out.append(u'-');
    const int e = d.exponent;
    if (e > precision || e < -3) {
        appendMantissaDigits(out, d, 0, 1);
        if (d.count > 1) {
            out.append(fs.decimalSeparator);
            appendMantissaDigits(out, d, 1, d.count);
        }
        appendExponent(out, e - 1, false, digits);
        return;
    }
    if (e <= 0) {
        out.append(u'0');
        out.append(fs.decimalSeparator);
        for (int k = e; k < 0; ++k)
            out.append(u'0');
        appendMantissaDigits(out, d, 0, d.count);
        return;
    }
    appendMantissaDigits(out, d, 0, e);
    if (d.count > e) {
        out.append(fs.decimalSeparator);
        appendMantissaDigits(out, d, e, d.count);
    }
}

// The digits of a fixed form, "-" excluded: integer part (grouped when asked)
// and decimals places.
void appendFixedDigits(QString& out, const FloatDecimal& d, int decimals, bool group,
                       const FormatSettings& fs) {
    const bool zero = d.count == 0;
    const int e = zero ? 0 : d.exponent;
    if (e <= 0) {
        out.append(u'0');
    } else {
        for (int p = e; p >= 1; --p) {
            appendMantissaDigits(out, d, e - p, e - p + 1);
            if (group && p > 1 && (p - 1) % 3 == 0)
                out.append(fs.thousandSeparator);
        }
    }
    if (decimals > 0) {
        out.append(fs.decimalSeparator);
        for (int j = 0; j < decimals; ++j) {
            const int k = e + j;
            out.append((!zero && k >= 0 && k < d.count) ? QChar(char16_t(d.digits[k])) : QChar(u'0'));
        }
    }
}

void appendCurrency(QString& out, const FloatDecimal& d, int decimals, const FormatSettings& fs) {
    QString amount;
    appendFixedDigits(amount, d, decimals, true, fs);
    const QString& cur = fs.currencyString;
    const bool negative = d.negative && d.count > 0;
    if (!negative) {
        switch (fs.currencyFormat) {
        case 1: out += amount + cur; break;
        case 2: out += cur + u' ' + amount; break;
        case 3: out += amount + u' ' + cur; break;
        default: out += cur + amount;
        }
        return;
    }
    switch (fs.negCurrFormat) {
    case 1: out += u'-' + cur + amount; break;
    case 2: out += cur + u'-' + amount; break;
    case 3: out += cur + amount + u'-'; break;
    case 4: out += u'(' + amount + cur + u')'; break;
    case 5: out += u'-' + amount + cur; break;
    case 6: out += amount + u'-' + cur; break;
    case 7: out += amount + cur + u'-'; break;
    case 8: out += u'-' + amount + u' ' + cur; break;
    case 9: out += u'-' + cur + u' ' + amount; break;
    case 10: out += amount + u' ' + cur + u'-'; break;
    case 11: out += cur + u' ' + amount + u'-'; break;
    case 12: out += cur + u' ' + u'-' + amount; break;
    case 13: out += amount + u'-' + u' ' + cur; break;
    case 14: out += u'(' + cur + u' ' + amount + u')'; break;
    case 15: out += u'(' + amount + u' ' + cur + u')'; break;
    default: out += u'(' + cur + amount + u')';
    }
}

void appendFloatToStrF(QString& out, double value, FloatFormat format, int precision, int digits,
                       const FormatSettings& fs) {
    precision = std::clamp(precision, 2, kMaxPatternDigits);
    switch (format) {
    case FloatFormat::General:
        appendGeneral(out, value, precision, std::clamp(digits, 0, 4), fs);
        return;
    case FloatFormat::Exponent: {
        const FloatDecimal d = FloatToDecimal(value, precision, 9999);
        if (appendNonFinite(out, d))
            return;
        if (d.negative && d.count > 0)
            out.append(u'-');
        appendMantissaDigits(out, d, 0, 1);
        out.append(fs.decimalSeparator);
        appendMantissaDigits(out, d, 1, precision);
        appendExponent(out, d.count > 0 ? d.exponent - 1 : 0, true, std::clamp(digits, 0, 4));
        return;
    }
    case FloatFormat::Fixed:
    case FloatFormat::Number:
    case FloatFormat::Currency: {
        digits = std::clamp(digits, 0, kMaxPatternDigits);
        const FloatDecimal d = FloatToDecimal(value, precision, digits);
        if (appendNonFinite(out, d))
            return;
        if (d.count > 0 && d.exponent > precision) {
            appendGeneral(out, value, precision, digits, fs);
            return;
        }
        if (format == FloatFormat::Currency) {
            appendCurrency(out, d, digits, fs);
            return;
        }
        if (d.negative && d.count > 0)
            out.append(u'-');
        appendFixedDigits(out, d, digits, format == FloatFormat::Number, fs);
        return;
    }
    }
}

} // namespace

void AppendFloat(QString& out, QStringView format, double value, const FormatSettings& fs) {
    const QStringView positive = section(format, 0);
    if (positive.isEmpty()) {
        out.append(FloatToStr(value, fs));
        return;
    }
    int index = value > 0 ? 0 : (value < 0 ? 1 : 2);
    QStringView chosen = index == 0 ? positive : section(format, index);
    if (chosen.isEmpty()) {
        index = 0;
        chosen = positive;
    }
    SectionInfo info = scanSection(chosen);
    FloatDecimal dec = decimalFor(value, info);
    if (dec.kind != FloatDecimal::Finite ||
        (!info.scientific && dec.count > 0 && dec.exponent > kMaxPatternDigits)) {
        out.append(FloatToStr(value, fs));
        return;
    }
    if (dec.count == 0 && index != 2) {
        // Rounded to nothing: the zero section, else the positive one unsigned.
        const QStringView zero = section(format, 2);
        index = zero.isEmpty() ? 0 : 2;
        chosen = zero.isEmpty() ? positive : zero;
        info = scanSection(chosen);
        dec = decimalFor(0.0, info);
    }
    PatternWriter(out, fs, info, dec).write(chosen, index == 0 && dec.count > 0 && value < 0);
}

QString FormatFloat(QStringView format, double value, const FormatSettings& fs) {
    QString out;
    out.reserve(format.size() + 8);
    AppendFloat(out, format, value, fs);
    return out;
}

void AppendFloatToStr(QString& out, double value, const FormatSettings& fs) {
    appendFloatToStrF(out, value, FloatFormat::General, 15, 0, fs);
}

QString FloatToStrF(double value, FloatFormat format, int precision, int digits,
                    const FormatSettings& fs) {
    QString out;
    out.reserve(24); // the usual forms fit: one allocation
    appendFloatToStrF(out, value, format, precision, digits, fs);
    return out;
}

// ---------------------------------------------------------------------------
// Format

namespace {

class Formatter {
public:
    Formatter(QStringView pattern, std::span<const FormatArg> args, const FormatSettings& fs)
        : f_(pattern), args_(args), fs_(fs) {}

    QString run() {
        QString out;
        out.reserve(f_.size() + 16);
        qsizetype i = 0;
        while (i < f_.size()) {
            const QChar c = f_[i];
            if (c != u'%') {
                out.append(c);
                ++i;
                continue;
            }
            ++i;
            if (i < f_.size() && f_[i] == u'%') {
                out.append(u'%');
                ++i;
                continue;
            }
            spec(out, i);
        }
        return out;
    }

private:
    [[noreturn]] void fail(bool missing) const {
        const QString shown = f_.left(31).toString();
        throw EConvertError(missing
                                ? QStringLiteral("No argument for format '%1'").arg(shown)
                                : QStringLiteral("Format '%1' invalid or incompatible with argument")
                                      .arg(shown));
    }

    const FormatArg& nextArg() {
        if (next_ >= args_.size())
            fail(true);
        return args_[next_++];
    }

    // A number written in the pattern, or "*" for one taken from the
    // arguments; -1 when neither is there.
    int number(qsizetype& i) {
        if (i < f_.size() && f_[i] == u'*') {
            ++i;
            const FormatArg& a = nextArg();
            if (a.kind != FormatArg::Kind::Integer && a.kind != FormatArg::Kind::Int64)
                fail(false);
            return int(std::clamp<qint64>(a.integer, 0, 1 << 20));
        }
        if (i >= f_.size() || f_[i] < u'0' || f_[i] > u'9')
            return -1;
        qint64 v = 0;
        while (i < f_.size() && f_[i] >= u'0' && f_[i] <= u'9') {
            v = std::min<qint64>(v * 10 + (f_[i].unicode() - u'0'), 1 << 20);
            ++i;
        }
        return int(v);
    }

    void spec(QString& out, qsizetype& i) {
        bool left = false;
        int width = -1, prec = -1;
        if (i < f_.size() && f_[i] == u'-') {
            left = true;
            ++i;
            width = number(i);
        } else {
            const qsizetype before = i;
            const bool star = i < f_.size() && f_[i] == u'*';
            if (star && i + 1 < f_.size() && f_[i + 1] == u':') {
                // "*:" takes the index from the arguments
                ++i;
                const FormatArg& a = nextArg();
                if (a.kind != FormatArg::Kind::Integer && a.kind != FormatArg::Kind::Int64)
                    fail(false);
                next_ = std::size_t(std::max<qint64>(a.integer, 0));
                ++i;
            } else if (!star) {
                const int n = number(i);
                if (n >= 0 && i < f_.size() && f_[i] == u':') {
                    next_ = std::size_t(n);
                    ++i;
                } else {
                    i = before; // it was the width
                }
            }
            if (i < f_.size() && f_[i] == u'-') {
                left = true;
                ++i;
            }
            width = number(i);
        }
        if (i < f_.size() && f_[i] == u'.') {
            ++i;
            prec = std::max(number(i), 0);
        }
        if (i >= f_.size())
            fail(false);
        const char16_t type = f_[i].toUpper().unicode();
        ++i;
        const FormatArg& a = nextArg();
        QString text;
        convert(text, type, prec, a);
        const qsizetype pad = width > text.size() ? width - text.size() : 0;
        if (!left)
            out.append(QString(pad, u' '));
        out.append(text);
        if (left)
            out.append(QString(pad, u' '));
    }

    void convert(QString& text, char16_t type, int prec, const FormatArg& a) {
        const bool isInt = a.kind == FormatArg::Kind::Integer || a.kind == FormatArg::Kind::Int64;
        switch (type) {
        case u'D':
        case u'U': {
            if (!isInt)
                fail(false);
            quint64 magnitude = 0;
            if (type == u'U') {
                magnitude = a.kind == FormatArg::Kind::Integer ? quint64(quint32(qint32(a.integer)))
                                                               : quint64(a.integer);
            } else {
                if (a.integer < 0)
                    text.append(u'-');
                magnitude = a.integer < 0 ? 0 - quint64(a.integer) : quint64(a.integer);
            }
            appendUnsigned(text, magnitude, std::min(prec, 32));
            return;
        }
        case u'X':
            if (!isInt)
                fail(false);
            text = a.kind == FormatArg::Kind::Integer ? IntToHex(qint32(a.integer), prec)
                                                      : IntToHex(a.integer, prec);
            return;
        case u'E':
        case u'F':
        case u'G':
        case u'N':
        case u'M': {
            if (a.kind != FormatArg::Kind::Float)
                fail(false);
            // e and g: significant digits and 3 exponent digits; f, n and m:
            // 18 significant digits and prec decimals.
            const bool significant = type == u'E' || type == u'G';
            const FloatFormat form = type == u'E'   ? FloatFormat::Exponent
                                     : type == u'G' ? FloatFormat::General
                                     : type == u'F' ? FloatFormat::Fixed
                                     : type == u'N' ? FloatFormat::Number
                                                    : FloatFormat::Currency;
            const int defaultDigits = type == u'M' ? fs_.currencyDecimals : 2;
            if (significant)
                appendFloatToStrF(text, a.number, form, prec < 0 ? 15 : prec, 3, fs_);
            else
                appendFloatToStrF(text, a.number, form, kMaxPatternDigits,
                                  prec < 0 ? defaultDigits : prec, fs_);
            return;
        }
        case u'S': {
            if (a.kind == FormatArg::Kind::String)
                text = a.text;
            else if (a.kind == FormatArg::Kind::Variant && a.variantText)
                text = a.variantText();
            else
                fail(false);
            if (prec >= 0 && prec < text.size())
                text.truncate(prec);
            return;
        }
        default:
            fail(false); // "p" too: no argument here is a pointer
        }
    }

    QStringView f_;
    std::span<const FormatArg> args_;
    const FormatSettings& fs_;
    std::size_t next_ = 0;
};

} // namespace

QString Format(QStringView format, const FormatArg& arg, const FormatSettings& fs) {
    return Formatter(format, std::span<const FormatArg>(&arg, 1), fs).run();
}

} // namespace rtl
