#pragma once
// The tagged value of the calculation language and the database layer, with the
// conversion and operator rules of Delphi variants. Kind numbers are Delphi's
// VarType codes, so VARTYPE-style functions and the SetVar rules can test them.
//
// Copies are cheap: scalars live inside the value (no heap), strings are
// implicitly shared QStrings, arrays share their elements until one copy is
// changed (copy on write), so an array value behaves as a value, like Delphi's.
#include "platform/rtl/sysutils.h"

#include <QString>
#include <QStringView>
#include <atomic>
#include <vector>

namespace var {

enum VarType : quint16 {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002, // 16-bit signed
    varInteger = 0x0003,  // 32-bit signed
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006, // int64 count of ten-thousandths
    varDate = 0x0007,     // double: days since 1899-12-30
    varOleStr = 0x0008,   // wide string
    varBoolean = 0x000B,
    varVariant = 0x000C,  // only as the element kind of arrays
    varShortInt = 0x0010, // 8-bit signed
    varByte = 0x0011,     // 8-bit unsigned
    varWord = 0x0012,     // 16-bit unsigned
    varLongWord = 0x0013, // 32-bit unsigned
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varString = 0x0100,  // 8-bit string (held decoded, as text)
    varUString = 0x0102, // UTF-16 string
    // Kinds the database layer registers; the numbers are our own.
    varSQLTimeStamp = 0x0110,       // held as a date-time double
    varSQLTimeStampOffset = 0x0111, // date-time double plus the zone offset in minutes
    varFMTBcd = 0x0112,             // held as its exact decimal text ("-12.345")
    varTypeMask = 0x0FFF,
    varArray = 0x2000,
};

// Errors of variant conversions and operations, with the platform's texts.
class EVariantError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};
// "Could not convert variant of type (%s) into type (%s)"
class EVariantTypeCastError : public EVariantError {
public:
    EVariantTypeCastError(quint16 from, quint16 to);
};
// "Overflow while converting variant of type (%s) into type (%s)"
class EVariantOverflowError : public EVariantError {
public:
    EVariantOverflowError(quint16 from, quint16 to);
};
// "Invalid variant operation"
class EVariantInvalidOpError : public EVariantError {
public:
    EVariantInvalidOpError();
};
// "Variant or safe array index out of bounds"
class EVariantBadIndexError : public EVariantError {
public:
    EVariantBadIndexError();
};
// "Variant is not an array"
class EVariantNotAnArrayError : public EVariantError {
public:
    EVariantNotAnArrayError();
};
// "Error creating variant or safe array"
class EVariantArrayCreateError : public EVariantError {
public:
    EVariantArrayCreateError();
};

// The platform's name of a kind: "Integer", "UnicodeString", "Array Variant"...
QString VarTypeAsText(quint16 type);

class Variant;

namespace detail {
struct ArrayData {
    std::atomic<int> ref{1};
    int low = 0;
    std::vector<Variant> items;
};
} // namespace detail

class Variant {
public:
    Variant() noexcept : m_type(varEmpty) { m_i = 0; }
    Variant(int v) noexcept : m_type(varInteger) { m_i = v; }
    Variant(qint64 v) noexcept : m_type(varInt64) { m_i = v; }
    Variant(double v) noexcept : m_type(varDouble) { m_d = v; }
    Variant(bool v) noexcept : m_type(varBoolean) { m_i = v ? 1 : 0; }
    Variant(const QString& s) : m_type(varUString) { new (&m_s) QString(s); }
    Variant(QString&& s) noexcept : m_type(varUString) { new (&m_s) QString(std::move(s)); }
    // Without this a string literal would silently become a Boolean.
    Variant(const char* utf8) : Variant(QString::fromUtf8(utf8)) {}
    Variant(const char16_t* s) : Variant(QString::fromUtf16(s)) {}

    // Scalars copy and move as plain bits; only strings and arrays take the
    // out-of-line path.
    Variant(const Variant& o) noexcept {
        if (o.mayHoldHeap()) {
            copyFrom(o);
        } else {
            m_type = o.m_type;
            m_ts = o.m_ts;
        }
    }
    Variant(Variant&& o) noexcept { moveFrom(o); }
    Variant& operator=(const Variant& o) noexcept {
        if (this != &o) {
            Variant tmp(o);
            release();
            moveFrom(tmp);
        }
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept {
        if (this != &o) {
            release();
            moveFrom(o);
        }
        return *this;
    }
    ~Variant() { release(); }

    static Variant null() noexcept;
    static Variant fromShortInt(qint8 v) noexcept { return ofInt(varShortInt, v); }
    static Variant fromByte(quint8 v) noexcept { return ofInt(varByte, v); }
    static Variant fromSmallint(qint16 v) noexcept { return ofInt(varSmallint, v); }
    static Variant fromWord(quint16 v) noexcept { return ofInt(varWord, v); }
    static Variant fromLongWord(quint32 v) noexcept { return ofInt(varLongWord, v); }
    static Variant fromUInt64(quint64 v) noexcept { return ofInt(varUInt64, qint64(v)); }
    static Variant fromSingle(float v) noexcept;
    // Currency from its count of ten-thousandths (1.5 is 15000).
    static Variant fromCurrencyTicks(qint64 ticks) noexcept { return ofInt(varCurrency, ticks); }
    static Variant fromDate(double dateTime) noexcept;
    // kind: varOleStr, varString or varUString.
    static Variant fromString(QString s, VarType kind);
    static Variant fromSQLTimeStamp(double dateTime) noexcept;
    static Variant fromSQLTimeStampOffset(double dateTime, int offsetMinutes) noexcept;
    // text: an optional "-", digits, optionally "." and digits. Raises
    // EConvertError for anything else.
    static Variant fromFMTBcd(const QString& text);
    // A one-dimensional array with bounds low..high, every element empty.
    // high may be low - 1 (no elements); below that raises EVariantArrayCreateError.
    static Variant array(int low, int high);
    // An array with bounds 0..items.size()-1.
    static Variant arrayOf(std::vector<Variant> items);

    // The VarType code, with varArray set for arrays (arrays are varArray|varVariant).
    quint16 type() const noexcept { return m_type; }
    bool isEmpty() const noexcept { return m_type == varEmpty; }
    bool isNull() const noexcept { return m_type == varNull; }
    bool isArray() const noexcept { return (m_type & varArray) != 0; }
    // One of the three string kinds.
    bool isString() const noexcept {
        return m_type == varUString || m_type == varString || m_type == varOleStr;
    }
    // 8- to 64-bit, signed or unsigned.
    bool isInteger() const noexcept;
    bool isFloat() const noexcept { return m_type == varDouble || m_type == varSingle; }

    // --- conversions with Delphi semantics; failures raise -----------------
    // Text as a cast to string gives it: Null raises (see VarToStr for "");
    // date-times as DateTimeToStr writes them.
    QString toString() const;
    double toDouble() const;
    // 32-bit integer; fractions round half to even; out of range raises.
    int toInt() const;
    qint64 toInt64() const;
    // Ten-thousandths, rounded half to even at the fourth decimal place.
    qint64 toCurrencyTicks() const;
    bool toBool() const;
    double toDateTime() const;

    // --- raw content, for the kind that holds it ----------------------------
    qint64 rawInt() const noexcept { return m_i; }  // integer kinds, currency ticks, Boolean 0/1
    double rawDouble() const noexcept;               // double, single, date, timestamps
    const QString& rawString() const noexcept { return m_s; } // strings and BCD text
    int timeZoneOffset() const noexcept { return m_type == varSQLTimeStampOffset ? m_ts.offset : 0; }

    // --- arrays --------------------------------------------------------------
    int arrayLow() const;   // raises EVariantNotAnArrayError for other kinds
    int arrayHigh() const;
    int arrayCount() const;
    // Element at index (within the bounds) or EVariantBadIndexError.
    const Variant& element(int index) const;
    void setElement(int index, Variant value);
    // The elements in order, arrayCount() of them.
    const Variant* arrayElements() const;

    // Same kind and same content (not the Delphi "=", see var::compare).
    bool identical(const Variant& o) const;
    friend bool operator==(const Variant& a, const Variant& b) { return a.identical(b); }

private:
    static Variant ofInt(VarType t, qint64 v) noexcept {
        Variant r;
        r.m_type = t;
        r.m_i = v;
        return r;
    }
    bool holdsString() const noexcept { return isString() || m_type == varFMTBcd; }
    // A cheap first test: every kind that owns memory passes it (and a few
    // scalars, which the slow path sorts out).
    bool mayHoldHeap() const noexcept {
        return m_type == varOleStr || m_type >= varString;
    }
    void release() noexcept {
        if (mayHoldHeap()) releaseHeap();
    }
    void moveFrom(Variant& o) noexcept {
        m_type = o.m_type;
        if (o.holdsString()) {
            new (&m_s) QString(std::move(o.m_s));
            o.m_s.~QString();
        } else {
            m_ts = o.m_ts; // scalars, and the array pointer changing hands
        }
        o.m_type = varEmpty;
        o.m_i = 0;
    }
    void releaseHeap() noexcept;
    void copyFrom(const Variant& o) noexcept;
    detail::ArrayData* detachArray();

    quint16 m_type;
    union {
        qint64 m_i;
        double m_d;
        float m_f;
        struct {
            double dt;
            qint16 offset;
        } m_ts;
        detail::ArrayData* m_a;
        QString m_s;
    };
};

// Delphi VarToStr: as toString(), but Null gives the empty text.
QString VarToStr(const Variant& v);

// --- operators (the general rules of the calculation language) ------------
// Null and anything gives Null (AND with False gives False, OR with True gives
// True); an empty operand acts as 0 or "" of the other's kind; integers stay
// integers (64-bit when one is), floating point wins over integers, currency
// over both; a date-time plus or minus a number stays a date-time, the
// difference of two is a number of days; two strings concatenate with "+";
// a string with a number is read as a number; Booleans count as -1 and are
// logical for AND and OR. Conversions that fail and non-finite results raise.
Variant add(const Variant& a, const Variant& b);
Variant subtract(const Variant& a, const Variant& b);
Variant multiply(const Variant& a, const Variant& b);
Variant divide(const Variant& a, const Variant& b);    // "/": floating point (or currency)
Variant intDivide(const Variant& a, const Variant& b); // DIV: truncating integer division
Variant modulus(const Variant& a, const Variant& b);   // MOD
Variant logicalAnd(const Variant& a, const Variant& b);
Variant logicalOr(const Variant& a, const Variant& b);
Variant negate(const Variant& a);
Variant logicalNot(const Variant& a);

// Comparison: -1, 0 or 1. A string on the left compares both as texts by
// character codes (Null and empty as ""); otherwise numbers compare
// numerically (a string on the right read as a number) and Null equals only
// Null and is below everything else.
int compare(const Variant& a, const Variant& b);

} // namespace var
