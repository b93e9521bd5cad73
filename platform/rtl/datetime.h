#pragma once
// Date-time values as the Delphi run-time library keeps them: a double
// counting days since 30 December 1899, its fraction the time of day. A
// negative value splits toward zero: -1.25 is 29 December 1899, 06:00.
// Splitting rounds to the nearest millisecond, so 23:59:59.9996 is the next
// day's midnight.
//
// The formatting and scanning routines here follow the platform's pattern
// language exactly (see FormatDateTime), over the process format settings
// unless others are passed.
#include "platform/rtl/formatsettings.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace rtl {

inline constexpr qint64 MSecsPerDay = 86'400'000;
// Day number of 30 December 1899 when 1 January of year 1 is day 1.
inline constexpr qint64 DateDelta = 693'594;

struct TimeStamp {
    qint64 date = 0; // 1 = 1 January of year 1; 0 and below: before it
    qint64 time = 0; // milliseconds since midnight, 0..86399999
};

// Throws EConvertError for a value that is not finite or too large to split.
TimeStamp DateTimeToTimeStamp(double dateTime);

bool IsLeapYear(int year);
// Days of a month; a month outside 1..12 throws EConvertError.
int DaysInAMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, double& date);
double EncodeDate(int year, int month, int day); // throws "Invalid argument to date encode"
bool TryEncodeTime(int hour, int min, int sec, int msec, double& time);
double EncodeTime(int hour, int min, int sec, int msec); // throws "Invalid argument to time encode"
// Joins a date and a time of day the way the platform does (a negative date
// counts its time away from zero).
double CombineDateTime(double date, double time);

struct DateParts {
    int year = 0, month = 0, day = 0; // all 0 for days before 1 January of year 1
};
struct TimeParts {
    int hour = 0, min = 0, sec = 0, msec = 0;
};
DateParts DecodeDate(double dateTime);
TimeParts DecodeTime(double dateTime);

int DayOfWeek(double dateTime);     // Sunday = 1 ... Saturday = 7
int DayOfTheWeek(double dateTime);  // Monday = 1 ... Sunday = 7 (ISO 8601)
int DayOfTheYear(double dateTime);  // 1 January = 1
int WeekOfTheYear(double dateTime); // ISO 8601 week number

// Local clock reading to a date-time value (millisecond precision).
double DateTimeFromQDateTime(const QDateTime& when);

// The pattern language of the platform's FormatDateTime. Letters are read
// case-insensitively except in am/pm and a/p, which print in the case written:
//   y yy (2 digits) yyy yyyy (4 digits); m mm mmm mmmm (number, short and long
//   name); d dd ddd dddd; ddddd (short date format) dddddd (long date format);
//   h hh (12-hour when am/pm, a/p or ampm follows before the next h);
//   m or mm right after an h token means minutes; n nn; s ss; z zzz;
//   t (short time format) tt (long time format); c (short date, then long time
//   unless the time is midnight); am/pm a/p ampm; aaa aaaa (day names);
//   g (era) e (year of the era); "/" and ":" print the date and time
//   separators; '...' and "..." are literal; anything else is copied.
// Nested formats (c, ddddd, dddddd, t, tt) expand one level deep only. An
// empty pattern means "c".
QString FormatDateTime(QStringView format, double dateTime,
                       const FormatSettings& fs = FormatSettings::global());
// Appends to out instead of building a new string (for report loops).
void AppendDateTime(QString& out, QStringView format, double dateTime,
                    const FormatSettings& fs = FormatSettings::global());

QString DateTimeToStr(double dateTime, const FormatSettings& fs = FormatSettings::global());
QString DateToStr(double dateTime, const FormatSettings& fs = FormatSettings::global());
QString TimeToStr(double dateTime, const FormatSettings& fs = FormatSettings::global());

// The year of the host clock. The scanners take a currentYear (0: this one)
// for a date written without a year and to place two-digit years.
int CurrentYear();

// Dates are read in the order of the short date format (its first y, m or d),
// numbers of up to four digits separated by the date separator or by the
// separator written literally in the short date format; two numbers mean the
// current year; a year of one or two digits is placed in the window around
// the current year. Times are h[:n[:s[.z]]] with an optional AM/PM marker
// before or after. The Str* forms throw EConvertError with the platform's text.
bool TryStrToDate(QStringView s, double& value, const FormatSettings& fs = FormatSettings::global(),
                  int currentYear = 0);
bool TryStrToTime(QStringView s, double& value, const FormatSettings& fs = FormatSettings::global());
bool TryStrToDateTime(QStringView s, double& value,
                      const FormatSettings& fs = FormatSettings::global(), int currentYear = 0);
double StrToDate(QStringView s, const FormatSettings& fs = FormatSettings::global(),
                 int currentYear = 0);
double StrToTime(QStringView s, const FormatSettings& fs = FormatSettings::global());
double StrToDateTime(QStringView s, const FormatSettings& fs = FormatSettings::global(),
                     int currentYear = 0);

} // namespace rtl
