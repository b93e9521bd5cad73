#include "platform/variant/variant.h"

#include "platform/rtl/datetime.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace var {

// --- errors ----------------------------------------------------------------

EVariantTypeCastError::EVariantTypeCastError(quint16 from, quint16 to)
    : EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                        .arg(VarTypeAsText(from), VarTypeAsText(to))) {}
EVariantOverflowError::EVariantOverflowError(quint16 from, quint16 to)
    : EVariantError(QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
                        .arg(VarTypeAsText(from), VarTypeAsText(to))) {}
EVariantInvalidOpError::EVariantInvalidOpError()
    : EVariantError(QStringLiteral("Invalid variant operation")) {}
EVariantBadIndexError::EVariantBadIndexError()
    : EVariantError(QStringLiteral("Variant or safe array index out of bounds")) {}
EVariantNotAnArrayError::EVariantNotAnArrayError()
    : EVariantError(QStringLiteral("Variant is not an array")) {}
EVariantArrayCreateError::EVariantArrayCreateError()
    : EVariantError(QStringLiteral("Error creating variant or safe array")) {}

QString VarTypeAsText(quint16 type) {
    QString base;
    switch (type & varTypeMask) {
    case varEmpty: base = QStringLiteral("Empty"); break;
    case varNull: base = QStringLiteral("Null"); break;
    case varSmallint: base = QStringLiteral("Smallint"); break;
    case varInteger: base = QStringLiteral("Integer"); break;
    case varSingle: base = QStringLiteral("Single"); break;
    case varDouble: base = QStringLiteral("Double"); break;
    case varCurrency: base = QStringLiteral("Currency"); break;
    case varDate: base = QStringLiteral("Date"); break;
    case varOleStr: base = QStringLiteral("OleStr"); break;
    case varBoolean: base = QStringLiteral("Boolean"); break;
    case varVariant: base = QStringLiteral("Variant"); break;
    case varShortInt: base = QStringLiteral("ShortInt"); break;
    case varByte: base = QStringLiteral("Byte"); break;
    case varWord: base = QStringLiteral("Word"); break;
    case varLongWord: base = QStringLiteral("LongWord"); break;
    case varInt64: base = QStringLiteral("Int64"); break;
    case varUInt64: base = QStringLiteral("UInt64"); break;
    case varString: base = QStringLiteral("String"); break;
    case varUString: base = QStringLiteral("UnicodeString"); break;
    // Registered kinds are named after their handler class, as the platform does.
    case varSQLTimeStamp: base = QStringLiteral("SQLTimeStampVariantType"); break;
    case varSQLTimeStampOffset: base = QStringLiteral("SQLTimeStampOffsetVariantType"); break;
    case varFMTBcd: base = QStringLiteral("FMTBcdVariantType"); break;
    default:
        base = QStringLiteral("$%1").arg(type & varTypeMask, 4, 16, QChar(u'0')).toUpper();
        break;
    }
    if (type & varArray) return QStringLiteral("Array ") + base;
    return base;
}

// --- construction, copy, release --------------------------------------------

Variant Variant::null() noexcept {
    Variant v;
    v.m_type = varNull;
    return v;
}

Variant Variant::fromSingle(float f) noexcept {
    Variant v;
    v.m_type = varSingle;
    v.m_i = 0;
    v.m_f = f;
    return v;
}

Variant Variant::fromDate(double dateTime) noexcept {
    Variant v;
    v.m_type = varDate;
    v.m_d = dateTime;
    return v;
}

Variant Variant::fromString(QString s, VarType kind) {
    Variant v(std::move(s));
    if (kind == varString || kind == varOleStr) v.m_type = kind;
    return v;
}

Variant Variant::fromSQLTimeStamp(double dateTime) noexcept {
    Variant v;
    v.m_type = varSQLTimeStamp;
    v.m_ts.dt = dateTime;
    v.m_ts.offset = 0;
    return v;
}

Variant Variant::fromSQLTimeStampOffset(double dateTime, int offsetMinutes) noexcept {
    Variant v;
    v.m_type = varSQLTimeStampOffset;
    v.m_ts.dt = dateTime;
    v.m_ts.offset = qint16(offsetMinutes);
    return v;
}

Variant Variant::fromFMTBcd(const QString& text) {
    // Canonical form: no "+", no leading zeros, no trailing fraction zeros.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    QString intPart, fracPart;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) intPart += text[i];
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) fracPart += text[i];
    }
    if (i != text.size() || (intPart.isEmpty() && fracPart.isEmpty()))
        throw rtl::EConvertError(QStringLiteral("%1 is not a valid BCD value").arg(text));
    while (intPart.size() > 1 && intPart.startsWith(u'0')) intPart.remove(0, 1);
    if (intPart.isEmpty()) intPart = QStringLiteral("0");
    while (fracPart.endsWith(u'0')) fracPart.chop(1);
    QString canon = intPart;
    if (!fracPart.isEmpty()) canon += u'.' + fracPart;
    if (negative && canon != u"0") canon.prepend(u'-');
    Variant v(std::move(canon));
    v.m_type = varFMTBcd;
    return v;
}

Variant Variant::array(int low, int high) {
    if (qint64(high) < qint64(low) - 1) throw EVariantArrayCreateError();
    auto* d = new detail::ArrayData;
    d->low = low;
    try {
        d->items.resize(size_t(qint64(high) - low + 1));
    } catch (const std::bad_alloc&) {
        delete d;
        throw EVariantArrayCreateError();
    }
    Variant v;
    v.m_type = varArray | varVariant;
    v.m_a = d;
    return v;
}

Variant Variant::arrayOf(std::vector<Variant> items) {
    auto* d = new detail::ArrayData;
    d->items = std::move(items);
    Variant v;
    v.m_type = varArray | varVariant;
    v.m_a = d;
    return v;
}

void Variant::releaseHeap() noexcept {
    if (holdsString()) {
        m_s.~QString();
    } else if (isArray()) {
        if (m_a->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_a;
    }
}

void Variant::copyFrom(const Variant& o) noexcept {
    m_type = o.m_type;
    if (o.holdsString()) {
        new (&m_s) QString(o.m_s);
    } else if (o.isArray()) {
        m_a = o.m_a;
        m_a->ref.fetch_add(1, std::memory_order_relaxed);
    } else {
        m_ts = o.m_ts; // the widest scalar member covers all of them
    }
}

bool Variant::isInteger() const noexcept {
    switch (m_type) {
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64: case varUInt64:
        return true;
    default:
        return false;
    }
}

double Variant::rawDouble() const noexcept {
    switch (m_type) {
    case varSingle: return m_f;
    case varSQLTimeStamp: case varSQLTimeStampOffset: return m_ts.dt;
    default: return m_d;
    }
}

// --- arrays -------------------------------------------------------------------

int Variant::arrayLow() const {
    if (!isArray()) throw EVariantNotAnArrayError();
    return m_a->low;
}

int Variant::arrayHigh() const {
    if (!isArray()) throw EVariantNotAnArrayError();
    return int(qint64(m_a->low) + qint64(m_a->items.size()) - 1);
}

int Variant::arrayCount() const {
    if (!isArray()) throw EVariantNotAnArrayError();
    return int(m_a->items.size());
}

const Variant& Variant::element(int index) const {
    if (!isArray()) throw EVariantNotAnArrayError();
    const qint64 k = qint64(index) - m_a->low;
    if (k < 0 || k >= qint64(m_a->items.size())) throw EVariantBadIndexError();
    return m_a->items[size_t(k)];
}

detail::ArrayData* Variant::detachArray() {
    if (m_a->ref.load(std::memory_order_acquire) != 1) {
        auto* d = new detail::ArrayData;
        d->low = m_a->low;
        d->items = m_a->items;
        if (m_a->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_a;
        m_a = d;
    }
    return m_a;
}

void Variant::setElement(int index, Variant value) {
    if (!isArray()) throw EVariantNotAnArrayError();
    const qint64 k = qint64(index) - m_a->low;
    if (k < 0 || k >= qint64(m_a->items.size())) throw EVariantBadIndexError();
    detachArray()->items[size_t(k)] = std::move(value);
}

const Variant* Variant::arrayElements() const {
    if (!isArray()) throw EVariantNotAnArrayError();
    return m_a->items.data();
}

bool Variant::identical(const Variant& o) const {
    if (m_type != o.m_type) return false;
    if (holdsString()) return m_s == o.m_s;
    if (isArray()) {
        if (m_a == o.m_a) return true;
        if (m_a->low != o.m_a->low || m_a->items.size() != o.m_a->items.size()) return false;
        for (size_t i = 0; i < m_a->items.size(); ++i)
            if (!m_a->items[i].identical(o.m_a->items[i])) return false;
        return true;
    }
    switch (m_type) {
    case varEmpty: case varNull: return true;
    case varSingle: return m_f == o.m_f;
    case varDouble: case varDate: return m_d == o.m_d;
    case varSQLTimeStamp: return m_ts.dt == o.m_ts.dt;
    case varSQLTimeStampOffset: return m_ts.dt == o.m_ts.dt && m_ts.offset == o.m_ts.offset;
    default: return m_i == o.m_i;
    }
}

// --- conversions --------------------------------------------------------------

namespace {

bool isDateKind(quint16 t) {
    return t == varDate || t == varSQLTimeStamp || t == varSQLTimeStampOffset;
}

double bcdToDouble(const QString& text) {
    const QByteArray a = text.toLatin1();
    double v = 0;
    std::from_chars(a.constData(), a.constData() + a.size(), v);
    return v;
}

// Round half to even to an integer, as the platform's Round does.
long double roundEven(long double x) { return std::nearbyint(x); }

} // namespace

QString Variant::toString() const {
    const auto& fs = rtl::FormatSettings::global();
    switch (m_type) {
    case varEmpty: return QString();
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64:
        return QString::number(m_i);
    case varUInt64: return QString::number(quint64(m_i));
    case varSingle: return rtl::FloatToStr(double(m_f), fs);
    case varDouble: return rtl::FloatToStr(m_d, fs);
    case varCurrency: return rtl::CurrToStr(m_i, fs);
    case varBoolean: return m_i ? QStringLiteral("True") : QStringLiteral("False");
    case varOleStr: case varString: case varUString: return m_s;
    case varFMTBcd: {
        QString s = m_s;
        if (fs.decimalSeparator != u'.') s.replace(u'.', fs.decimalSeparator);
        return s;
    }
    case varDate: case varSQLTimeStamp: case varSQLTimeStampOffset:
        return rtl::DateTimeToStr(rawDouble(), fs);
    default: break;
    }
    throw EVariantTypeCastError(m_type, varUString);
}

QString VarToStr(const Variant& v) { return v.isNull() ? QString() : v.toString(); }

double Variant::toDouble() const {
    switch (m_type) {
    case varEmpty: return 0;
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64:
        return double(m_i);
    case varUInt64: return double(quint64(m_i));
    case varSingle: return m_f;
    case varDouble: case varDate: return m_d;
    case varSQLTimeStamp: case varSQLTimeStampOffset: return m_ts.dt;
    case varCurrency: return double((long double)m_i / 10000.0L);
    case varBoolean: return m_i ? -1.0 : 0.0;
    case varFMTBcd: return bcdToDouble(m_s);
    case varOleStr: case varString: case varUString: {
        double v = 0;
        if (rtl::TryStrToFloat(m_s, v)) return v;
        break;
    }
    default: break;
    }
    throw EVariantTypeCastError(m_type, varDouble);
}

qint64 Variant::toInt64() const {
    auto fromFloat = [this](long double x) -> qint64 {
        const long double r = roundEven(x);
        if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L))
            throw EVariantOverflowError(m_type, varInt64);
        return qint64(r);
    };
    switch (m_type) {
    case varEmpty: return 0;
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64:
        return m_i;
    case varUInt64:
        if (m_i < 0) throw EVariantOverflowError(m_type, varInt64);
        return m_i;
    case varBoolean: return m_i ? -1 : 0;
    case varCurrency: {
        // ticks / 10000, half to even
        qint64 q = m_i / 10000, r = m_i % 10000;
        if (r > 5000 || (r == 5000 && (q & 1))) ++q;
        else if (r < -5000 || (r == -5000 && (q & 1))) --q;
        return q;
    }
    case varSingle: case varDouble: case varDate: case varSQLTimeStamp:
    case varSQLTimeStampOffset: case varFMTBcd:
        return fromFloat(toDouble());
    case varOleStr: case varString: case varUString: {
        qint64 v = 0;
        if (rtl::TryStrToInt64(m_s, v)) return v;
        double d = 0;
        if (rtl::TryStrToFloat(m_s, d)) return fromFloat(d);
        break;
    }
    default: break;
    }
    throw EVariantTypeCastError(m_type, varInt64);
}

int Variant::toInt() const {
    qint64 v = 0;
    try {
        v = toInt64();
    } catch (const EVariantTypeCastError&) {
        throw EVariantTypeCastError(m_type, varInteger);
    } catch (const EVariantOverflowError&) {
        throw EVariantOverflowError(m_type, varInteger);
    }
    if (m_type == varOleStr || m_type == varString || m_type == varUString) {
        // Hexadecimal texts keep their 32-bit wrap-around ("$FFFFFFFF" is -1).
        int i = 0;
        if (rtl::TryStrToInt(m_s, i)) return i;
    }
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EVariantOverflowError(m_type, varInteger);
    return int(v);
}

qint64 Variant::toCurrencyTicks() const {
    constexpr long double kLimit = 9223372036854775808.0L;
    auto fromFloat = [this](long double x) -> qint64 {
        // Scaled in extended precision and rounded half to even, as the
        // platform's FPU did.
        const long double r = roundEven(x * 10000.0L);
        if (!(r >= -kLimit && r < kLimit)) throw EVariantOverflowError(m_type, varCurrency);
        return qint64(r);
    };
    auto fromInt = [this](qint64 v) -> qint64 {
        qint64 r = 0;
        if (__builtin_mul_overflow(v, qint64(10000), &r)) throw EVariantOverflowError(m_type, varCurrency);
        return r;
    };
    switch (m_type) {
    case varEmpty: return 0;
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64:
        return fromInt(m_i);
    case varUInt64:
        if (m_i < 0) throw EVariantOverflowError(m_type, varCurrency);
        return fromInt(m_i);
    case varBoolean: return m_i ? -10000 : 0;
    case varCurrency: return m_i;
    case varSingle: return fromFloat(m_f);
    case varDouble: case varDate: return fromFloat(m_d);
    case varSQLTimeStamp: case varSQLTimeStampOffset: return fromFloat(m_ts.dt);
    case varFMTBcd: {
        qint64 t = 0;
        rtl::FormatSettings plain;
        if (rtl::TryStrToCurr(m_s, t, plain)) return t;
        throw EVariantOverflowError(m_type, varCurrency);
    }
    case varOleStr: case varString: case varUString: {
        qint64 t = 0;
        if (rtl::TryStrToCurr(m_s, t)) return t;
        double d = 0;
        if (rtl::TryStrToFloat(m_s, d)) throw EVariantOverflowError(m_type, varCurrency);
        break;
    }
    default: break;
    }
    throw EVariantTypeCastError(m_type, varCurrency);
}

bool Variant::toBool() const {
    switch (m_type) {
    case varEmpty: return false;
    case varBoolean: return m_i != 0;
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64: case varUInt64: case varCurrency:
        return m_i != 0;
    case varSingle: return m_f != 0;
    case varDouble: case varDate: return m_d != 0;
    case varSQLTimeStamp: case varSQLTimeStampOffset: return m_ts.dt != 0;
    case varFMTBcd: return m_s != u"0";
    case varOleStr: case varString: case varUString: {
        if (m_s.compare(u"True", Qt::CaseInsensitive) == 0) return true;
        if (m_s.compare(u"False", Qt::CaseInsensitive) == 0) return false;
        double d = 0;
        if (rtl::TryStrToFloat(m_s, d)) return d != 0;
        break;
    }
    default: break;
    }
    throw EVariantTypeCastError(m_type, varBoolean);
}

double Variant::toDateTime() const {
    if (isDateKind(m_type)) return rawDouble();
    try {
        return toDouble();
    } catch (const EVariantTypeCastError&) {
        throw EVariantTypeCastError(m_type, varDate);
    }
}

// --- operators -------------------------------------------------------------------

namespace {

enum class Op { Add, Sub, Mul, Div, IntDiv, Mod, And, Or };

enum Cat { cEmpty, cNull, cInt, cInt64, cFloat, cCurr, cDate, cStr, cBool, cOther };

Cat category(const Variant& v) {
    switch (v.type()) {
    case varEmpty: return cEmpty;
    case varNull: return cNull;
    case varShortInt: case varByte: case varSmallint: case varWord: case varInteger:
        return cInt;
    case varLongWord: case varInt64: case varUInt64: return cInt64;
    case varSingle: case varDouble: case varFMTBcd: return cFloat;
    case varCurrency: return cCurr;
    case varDate: case varSQLTimeStamp: case varSQLTimeStampOffset: return cDate;
    case varOleStr: case varString: case varUString: return cStr;
    case varBoolean: return cBool;
    default: return cOther;
    }
}

// The zero of the other operand's kind, for an empty operand.
Variant zeroLike(Cat c) {
    switch (c) {
    case cFloat: return Variant(0.0);
    case cCurr: return Variant::fromCurrencyTicks(0);
    case cDate: return Variant::fromDate(0);
    case cStr: return Variant(QString());
    case cBool: return Variant(false);
    case cInt64: return Variant(qint64(0));
    default: return Variant(0);
    }
}

// An integer result: Integer when the operands were at most 32-bit and it fits.
Variant intResult(qint64 v, bool wide) {
    if (!wide && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return Variant(int(v));
    return Variant(v);
}

Variant floatResult(double v) { return Variant(rtl::checkFinite(v)); }

qint64 currencyOverflow() { throw rtl::EInvalidOp(); }

Variant currencyOp(Op op, qint64 a, qint64 b) {
    qint64 r = 0;
    switch (op) {
    case Op::Add:
        if (__builtin_add_overflow(a, b, &r)) currencyOverflow();
        return Variant::fromCurrencyTicks(r);
    case Op::Sub:
        if (__builtin_sub_overflow(a, b, &r)) currencyOverflow();
        return Variant::fromCurrencyTicks(r);
    case Op::Mul:
    case Op::Div: {
        __int128 num, den;
        if (op == Op::Mul) {
            num = __int128(a) * b;
            den = 10000;
        } else {
            if (b == 0) {
                if (a == 0) throw rtl::EInvalidOp();
                throw rtl::EZeroDivide();
            }
            num = __int128(a) * 10000;
            den = b;
        }
        if (den < 0) {
            num = -num;
            den = -den;
        }
        __int128 q = num / den, rem = num % den;
        // half to even
        const __int128 twice = rem < 0 ? -rem * 2 : rem * 2;
        if (twice > den || (twice == den && (q & 1))) q += rem < 0 ? -1 : 1;
        if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
            currencyOverflow();
        return Variant::fromCurrencyTicks(qint64(q));
    }
    default: break;
    }
    throw EVariantInvalidOpError();
}

Variant floatOp(Op op, double a, double b) {
    switch (op) {
    case Op::Add: return floatResult(a + b);
    case Op::Sub: return floatResult(a - b);
    case Op::Mul: return floatResult(a * b);
    case Op::Div:
        if (b == 0) {
            if (a == 0 || std::isnan(a)) throw rtl::EInvalidOp();
            throw rtl::EZeroDivide();
        }
        return floatResult(a / b);
    default: break;
    }
    throw EVariantInvalidOpError();
}

Variant integerOp(Op op, qint64 a, qint64 b, bool wide) {
    qint64 r = 0;
    bool overflow = false;
    switch (op) {
    case Op::Add: overflow = __builtin_add_overflow(a, b, &r); break;
    case Op::Sub: overflow = __builtin_sub_overflow(a, b, &r); break;
    case Op::Mul: overflow = __builtin_mul_overflow(a, b, &r); break;
    case Op::Div: return floatOp(Op::Div, double(a), double(b));
    case Op::IntDiv:
    case Op::Mod:
        if (b == 0) throw rtl::EDivByZero();
        if (a == std::numeric_limits<qint64>::min() && b == -1) {
            if (op == Op::Mod) return intResult(0, wide);
            throw rtl::EIntOverflow();
        }
        r = op == Op::IntDiv ? a / b : a % b;
        break;
    case Op::And: r = a & b; break;
    case Op::Or: r = a | b; break;
    }
    if (overflow) throw rtl::EIntOverflow();
    return intResult(r, wide);
}

Variant binary(Op op, const Variant& a0, const Variant& b0) {
    Cat ca = category(a0), cb = category(b0);
    if (ca == cOther || cb == cOther) throw EVariantInvalidOpError();
    if (ca == cNull || cb == cNull) {
        const Variant& other = ca == cNull ? b0 : a0;
        if (other.type() == varBoolean) {
            if (op == Op::And && !other.toBool()) return other;
            if (op == Op::Or && other.toBool()) return other;
        }
        return Variant::null();
    }
    // An empty operand takes the zero of the other's kind.
    Variant az, bz;
    const Variant* pa = &a0;
    const Variant* pb = &b0;
    if (ca == cEmpty && cb == cEmpty) {
        az = Variant(0);
        bz = Variant(0);
        pa = &az;
        pb = &bz;
        ca = cb = cInt;
    } else if (ca == cEmpty) {
        az = zeroLike(cb);
        pa = &az;
        ca = category(az);
    } else if (cb == cEmpty) {
        bz = zeroLike(ca);
        pb = &bz;
        cb = category(bz);
    }
    const Variant& a = *pa;
    const Variant& b = *pb;
    auto either = [&](Cat c) { return ca == c || cb == c; };
    const bool wide = either(cInt64);

    if (op == Op::And || op == Op::Or) {
        if ((ca == cBool || ca == cStr) && (cb == cBool || cb == cStr) && either(cBool)) {
            const bool x = a.toBool(), y = b.toBool();
            return Variant(op == Op::And ? (x && y) : (x || y));
        }
        return integerOp(op, a.toInt64(), b.toInt64(), wide);
    }
    if (op == Op::IntDiv || op == Op::Mod) return integerOp(op, a.toInt64(), b.toInt64(), wide);

    // + - * /
    if (ca == cStr && cb == cStr) {
        if (op == Op::Add) {
            const quint16 kind = a.type() == b.type() ? a.type() : quint16(varUString);
            return Variant::fromString(a.rawString() + b.rawString(), VarType(kind));
        }
        return floatOp(op, a.toDouble(), b.toDouble());
    }
    if (either(cDate)) {
        if (op == Op::Add || op == Op::Sub) {
            const double x = a.toDateTime(), y = b.toDateTime();
            const double r = rtl::checkFinite(op == Op::Add ? x + y : x - y);
            if (op == Op::Sub && ca == cDate && cb == cDate) return Variant(r);
            return Variant::fromDate(r);
        }
        return floatOp(op, a.toDouble(), b.toDouble());
    }
    if (either(cCurr)) return currencyOp(op, a.toCurrencyTicks(), b.toCurrencyTicks());
    if (either(cFloat) || either(cStr)) return floatOp(op, a.toDouble(), b.toDouble());
    // integers and Booleans (True is -1)
    return integerOp(op, a.toInt64(), b.toInt64(), wide);
}

} // namespace

Variant add(const Variant& a, const Variant& b) { return binary(Op::Add, a, b); }
Variant subtract(const Variant& a, const Variant& b) { return binary(Op::Sub, a, b); }
Variant multiply(const Variant& a, const Variant& b) { return binary(Op::Mul, a, b); }
Variant divide(const Variant& a, const Variant& b) { return binary(Op::Div, a, b); }
Variant intDivide(const Variant& a, const Variant& b) { return binary(Op::IntDiv, a, b); }
Variant modulus(const Variant& a, const Variant& b) { return binary(Op::Mod, a, b); }
Variant logicalAnd(const Variant& a, const Variant& b) { return binary(Op::And, a, b); }
Variant logicalOr(const Variant& a, const Variant& b) { return binary(Op::Or, a, b); }

Variant negate(const Variant& a) {
    switch (category(a)) {
    case cNull: return a;
    case cEmpty: return Variant(0);
    case cInt:
    case cInt64:
    case cBool: {
        const qint64 v = a.toInt64();
        if (v == std::numeric_limits<qint64>::min()) throw rtl::EIntOverflow();
        return intResult(-v, category(a) == cInt64);
    }
    case cFloat:
        if (a.type() == varSingle) return Variant::fromSingle(-float(a.rawDouble()));
        if (a.type() == varFMTBcd) {
            const QString& s = a.rawString();
            if (s == u"0") return a;
            return Variant::fromFMTBcd(s.startsWith(u'-') ? s.mid(1) : u'-' + s);
        }
        return Variant(-a.rawDouble());
    case cCurr:
        if (a.rawInt() == std::numeric_limits<qint64>::min()) throw rtl::EInvalidOp();
        return Variant::fromCurrencyTicks(-a.rawInt());
    case cDate: return Variant::fromDate(-a.toDateTime());
    case cStr: return floatResult(-a.toDouble());
    default: break;
    }
    throw EVariantInvalidOpError();
}

Variant logicalNot(const Variant& a) {
    switch (category(a)) {
    case cNull: return a;
    case cEmpty: return Variant(-1);
    case cBool: return Variant(!a.toBool());
    case cOther: break;
    default: {
        const Cat c = category(a);
        return intResult(~a.toInt64(), c == cInt64);
    }
    }
    throw EVariantInvalidOpError();
}

namespace {

template <typename T> int sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Both operands as numbers: integers exactly, everything else in extended precision.
int compareNumbers(const Variant& a, const Variant& b) {
    const Cat ca = category(a), cb = category(b);
    const bool ia = ca == cInt || ca == cInt64 || ca == cBool || ca == cEmpty;
    const bool ib = cb == cInt || cb == cInt64 || cb == cBool || cb == cEmpty;
    if (ia && ib) {
        auto wide = [](const Variant& v) -> __int128 {
            if (v.type() == varUInt64) return __int128(quint64(v.rawInt()));
            return v.toInt64();
        };
        return sign(wide(a), wide(b));
    }
    if (ca == cCurr && cb == cCurr) return sign(a.rawInt(), b.rawInt());
    auto num = [](const Variant& v) -> long double {
        if (v.type() == varCurrency) return (long double)v.rawInt() / 10000.0L;
        if (v.type() == varUInt64) return (long double)quint64(v.rawInt());
        if (v.isInteger()) return (long double)v.rawInt();
        return v.toDouble();
    };
    return sign(num(a), num(b));
}

} // namespace

int compare(const Variant& a, const Variant& b) {
    if (a.isArray() || b.isArray()) throw EVariantInvalidOpError();
    if (a.isString()) {
        const int c = a.rawString().compare(VarToStr(b), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.isNull()) return b.isNull() ? 0 : -1;
    if (b.isNull()) return 1;
    if (a.isEmpty()) {
        if (b.isEmpty()) return 0;
        if (b.isString()) return b.rawString().isEmpty() ? 0 : -1;
    }
    if (a.type() == varBoolean && (b.type() == varBoolean || b.isEmpty())) {
        // False before True.
        return sign(int(a.toBool()), int(b.toBool()));
    }
    if (b.type() == varBoolean && a.isEmpty()) return sign(0, int(b.toBool()));
    if (b.isString()) {
        // A text on the right is read as a number.
        return compareNumbers(a, Variant(b.toDouble()));
    }
    return compareNumbers(a, b);
}

} // namespace var
