#pragma once
// The platform's number pattern engine (FormatFloat), its float-to-text forms
// (FloatToStrF) and its Format for one argument. Digits come from the exact
// binary value (see FloatToDecimal) rounded half away from zero, so
// FormatFloat('0.00', 2.675) is "2.67": the double is 2.67499999...
//
// Format parses its pattern itself and never hands it to a printf-family
// function: the pattern may come from a deck.
#include "platform/rtl/formatsettings.h"

#include <QString>
#include <QStringView>
#include <functional>

namespace rtl {

// Number patterns: up to three sections "positive;negative;zero" (an empty
// or missing negative or zero section means the positive one, the negative
// value then printed with "-"; a value that rounds to zero takes the zero
// section). In a section: "0" a forced digit, "#" an optional digit, the first
// "." the decimal separator (later ones are ignored), any "," turns on
// grouping by three, "E+"/"E-"/"e+"/"e-" followed by "0"s scientific notation
// with that many exponent digits at least, '...' and "..." literal text; other
// characters are copied. An empty pattern, an empty positive section or more
// than 18 integer digits without scientific notation fall back to FloatToStr.
QString FormatFloat(QStringView format, double value,
                    const FormatSettings& fs = FormatSettings::global());
// Appends to out instead of building a new string (for report loops).
void AppendFloat(QString& out, QStringView format, double value,
                 const FormatSettings& fs = FormatSettings::global());

enum class FloatFormat { General, Exponent, Fixed, Number, Currency };
// precision: significant digits (2..18); digits: exponent digits at least
// (General, Exponent; 0..4) or decimals (Fixed, Number, Currency; 0..18).
QString FloatToStrF(double value, FloatFormat format, int precision, int digits,
                    const FormatSettings& fs = FormatSettings::global());

// The one argument of Format, of the kind the pattern's type letter must fit:
// d u x take Integer/Int64, e f g n m take Float, s takes String or Variant.
// A Variant is written as its text, asked for only when a %s needs it.
struct FormatArg {
    enum class Kind { Integer, Int64, Float, String, Variant };
    Kind kind = Kind::String;
    qint64 integer = 0;
    double number = 0;
    QString text;
    std::function<QString()> variantText;

    static FormatArg fromInt32(qint32 v) { return {Kind::Integer, v, 0, {}, {}}; }
    static FormatArg fromInt64(qint64 v) { return {Kind::Int64, v, 0, {}, {}}; }
    static FormatArg fromDouble(double v) { return {Kind::Float, 0, v, {}, {}}; }
    static FormatArg fromString(QString s) { return {Kind::String, 0, 0, std::move(s), {}}; }
    static FormatArg fromVariant(std::function<QString()> text) {
        return {Kind::Variant, 0, 0, {}, std::move(text)};
    }
};

// "%[index:][-][width][.prec]type" with type d u e f g n m p s x (any case),
// "%%" for "%". index, width and prec may be "*" (taken from the arguments).
// Throws EConvertError "Format '...' invalid or incompatible with argument"
// or "No argument for format '...'" (the pattern cut to 31 characters).
QString Format(QStringView format, const FormatArg& arg,
               const FormatSettings& fs = FormatSettings::global());

} // namespace rtl
