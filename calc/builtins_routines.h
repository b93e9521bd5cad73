#pragma once
// The routines behind the built-in names (several names share one).
#include "calc/builtins_support.h"

namespace calc::builtin {

using V = const Variant&;

// Dates and times
Variant Date();
Variant Now();
Variant Time();
Variant TDate();
Variant Day(V d);
Variant DayOfWeek(V d);
Variant DayOfYear(V d);
Variant DaysInAMonth(V year, V month);
Variant Hour(V d);
Variant Minute(V d);
Variant Second(V d);
Variant Month(V d);
Variant Year(V d);
Variant Week(V d);
Variant IsLeapYear(V year);
Variant DateTimeToStr(V d);
Variant DateToStr(V d);
Variant TimeToStr(V d);
Variant StrToDate(V s);
Variant StrToDateTime(V s);
Variant StrToTime(V s);
Variant FormatDateTime(V format, V d);
Variant MyDate(V d);
Variant MyDateTime(V d);

// Text
Variant Len(V s);
Variant Mid(V s, V start, V count);
Variant Delete(V s, V start, V count);
Variant Insert(V part, V s, V position);
Variant Pos(V part, V s);
Variant InStr(V s, V part);
Variant Replace(V s, V oldPart, V newPart);
Variant Lower(V s);
Variant Upper(V s);
Variant AnsiLowerCase(V s);
Variant AnsiUpperCase(V s);
Variant Trim(V s);
Variant LTrim(V s);
Variant RTrim(V s);
Variant Chr(V n);
Variant Ord(V x);
Variant Format(V format, V v);
Variant FormatFloat(V format, V x);
Variant Text(V x, V format);
Variant Hex(V n, V digits);
Variant Hex2Dec(V s);
Variant IntToStr(V n);
Variant FloatToStr(V x);
Variant Str(V x);
Variant StrToInt(V s);
Variant StrToFloat(V s);
Variant Value(V s);
Variant CompareStr(V a, V b);
Variant CompareText(V a, V b);
Variant AnsiCompareStr(V a, V b);
Variant AnsiCompareText(V a, V b);
Variant Like(V a, V b);
Variant Html(V s);
Variant Nbsp();
Variant Img(V text, V name);
Variant VarToStr(V x);
Variant ExtractFileDir(V path);
Variant ExtractFileDrive(V path);
Variant ExtractFileExt(V path);
Variant ExtractFileName(V path);
Variant ExtractFilePath(V path);

// Bytes of the ANSI form
Variant Asc(V s);
Variant Ansi(V s);
Variant AnsiLength(V s);
Variant AnsiMid(V s, V start, V count);
Variant AnsiPos(V part, V s);
Variant AnsiDelete(V s, V start, V count);
Variant AnsiInsert(V part, V s, V position);
Variant LeadByte(V s, V i);

// Mathematics
Variant Abs(V x);
Variant ACos(V x);
Variant ASin(V x);
Variant ATan(V x);
Variant Ceil(V x);
Variant Cos(V x);
Variant Exp(V x);
Variant Floor(V x);
Variant Int(V x);
Variant Frac(V x);
Variant Ln(V x);
Variant Max(V a, V b);
Variant Min(V a, V b);
Variant Pi();
Variant Power(V x, V y);
Variant Rand(V n);
Variant Round(V x, V digits);
Variant Sin(V x);
Variant Sqr(V x);
Variant Sqrt(V x);
Variant Tan(V x);
Variant Trunc(V x);
Variant IsEven(V n);
Variant IsOdd(V n);

// Logic and tests
Variant TrueValue();
Variant FalseValue();
Variant NullValue();
Variant If(V condition, V a, V b);
Variant IsNull(V x);
Variant Define(V x);
Variant Assigned(V x);
Variant IsNumber(V x);
Variant Type(V x);
Variant VarArrayOf(V x);
Variant Count(const Variant* elements, int high);
Variant LoCaseInsensitive();
Variant LoPartialKey();
Variant Nothing1(V x);
Variant Nothing2(V a, V b);

// Environment, digest and cipher
Variant Beep();
Variant GetFreeRes();
Variant GetPhysMem();
Variant GetMacPhysicalAddress();
Variant GetUrlContent(V url);
Variant Md5(V s);
Variant Encrypt(V s, V key);
Variant Decrypt(V s, V key);

} // namespace calc::builtin
