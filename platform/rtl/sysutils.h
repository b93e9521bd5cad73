#pragma once
// Number conversions of the Delphi run-time library (SysUtils) with their exact
// texts and error messages, and the exception classes those routines raise.
// Number text always follows rtl::FormatSettings, never the Linux locale.
#include "platform/rtl/formatsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <exception>

namespace rtl {

// Base of every error the run-time layer raises; message() is the text a user
// sees (Delphi's Exception.Message).
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that is no number, date or Boolean of the expected form.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An operation the object's state does not allow (the platform's EInvalidOperation).
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// A list index outside its bounds: "List index out of bounds (%d)".
class EListError : public Exception {
public:
    using Exception::Exception;
    static EListError outOfBounds(qint64 index);
};

// Integer arithmetic faults.
class EIntError : public Exception {
public:
    using Exception::Exception;
};
class EIntOverflow : public EIntError {
public:
    EIntOverflow();
};
class EDivByZero : public EIntError {
public:
    EDivByZero();
};

// Floating-point faults, raised where the platform ran with its floating-point
// exceptions enabled: an operation whose result is not finite fails.
class EMathError : public Exception {
public:
    using Exception::Exception;
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp();
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide();
};
class EOverflow : public EMathError {
public:
    EOverflow();
};

// Raises EOverflow / EInvalidOp when value is not finite; answers value.
double checkFinite(double value);

// --- Integers -------------------------------------------------------------

// Val-style integer text: leading blanks, an optional sign, then decimal digits
// or a hexadecimal form ("$FF", "0xFF", "xFF"). Nothing may follow the digits.
// Hexadecimal texts take the full unsigned width and wrap (StrToInt("$FFFFFFFF")
// is -1); decimal texts must fit the signed range.
bool TryStrToInt(QStringView s, int& value);
bool TryStrToInt64(QStringView s, qint64& value);
// Raise EConvertError "'%s' is not a valid integer value".
int StrToInt(const QString& s);
qint64 StrToInt64(const QString& s);

// --- Floating point -------------------------------------------------------

// Float text: leading and trailing blanks, an optional sign, digits with at most
// one decimal separator (the format settings' one, only that), an optional
// exponent "E"/"e" with sign and digits.
bool TryStrToFloat(QStringView s, double& value,
                   const FormatSettings& fs = FormatSettings::global());
// Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const QString& s, const FormatSettings& fs = FormatSettings::global());

// The decimal digits of a double, as Delphi's FloatToDecimal gives them: the
// value is 0.d1d2d3... * 10^exponent. At most `precision` significant digits
// are kept, and no digit beyond `decimals` places after the decimal point;
// rounding is half away from zero on the exact binary value. Trailing zeros are
// dropped; a value that rounds to nothing has count 0 and exponent 0.
struct FloatDecimal {
    enum Kind { Finite, Infinite, NaN };
    Kind kind = Finite;
    bool negative = false; // sign of the value; false for zero
    int exponent = 0;
    int count = 0;         // number of digits in `digits`
    char digits[24] = {};  // ASCII '0'..'9', no trailing zeros, NUL-terminated
};
// precision: 1..20 significant digits; decimals: digits after the point.
FloatDecimal FloatToDecimal(double value, int precision, int decimals = 9999);

// Delphi FloatToStr: general format with 15 significant digits; fixed notation
// unless the exponent is above 15 or below -3, then "1E20", "1.5E-5".
// NaN gives "NAN", infinities "INF" and "-INF".
QString FloatToStr(double value, const FormatSettings& fs = FormatSettings::global());
// The same text appended to out, without a string of its own.
void AppendFloatToStr(QString& out, double value, const FormatSettings& fs = FormatSettings::global());

// --- Currency (int64 count of ten-thousandths) ---------------------------

// Delphi StrToCurr: the float grammar of TryStrToFloat read exactly and rounded
// half to even at the fourth decimal place. Out of the currency range fails.
bool TryStrToCurr(QStringView s, qint64& ticks, const FormatSettings& fs = FormatSettings::global());
// Raises EConvertError "'%s' is not a valid floating point value".
qint64 StrToCurr(const QString& s, const FormatSettings& fs = FormatSettings::global());

// Delphi CurrToStr: the fixed form without trailing zeros ("12.5", "-0.3333").
QString CurrToStr(qint64 ticks, const FormatSettings& fs = FormatSettings::global());

} // namespace rtl
