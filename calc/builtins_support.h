#pragma once
// Conversions shared by the built-in functions. A routine fails by throwing;
// the evaluator records any failure of a call as "Numeric error".
#include "platform/variant/variant.h"

#include <QString>

namespace calc::builtin {

using var::Variant;

// Text of x: Null and empty give "".
inline QString textOf(const Variant& v) { return var::VarToStr(v); }
// Number of x (Null fails).
inline double numberOf(const Variant& v) { return v.toDouble(); }
// Integer of x: 32 bits, a fraction rounded half to even; out of range fails.
inline int integerOf(const Variant& v) { return v.toInt(); }
// Date of x: date-time kinds as they are, numbers as days; a text is read as
// a number or else as a date (and time) in the process format.
double dateOf(const Variant& v);
// The year of the clock the functions read (for dates written without one).
int currentYear();
// A double result, which must be finite.
Variant finiteResult(double d);
// UTF-16 text result.
inline Variant textResult(QString s) { return Variant(std::move(s)); }
// 8-bit text result (held decoded).
inline Variant ansiResult(QString s) { return Variant::fromString(std::move(s), var::varString); }

} // namespace calc::builtin
