// Date and time functions over the platform's date-time double.
#include "calc/builtins_routines.h"
#include "calc/services.h"

#include "platform/rtl/datetime.h"

#include <cmath>

namespace calc::builtin {

namespace {

double clockNow() { return rtl::DateTimeFromQDateTime(services().now()); }

Variant integer(int v) { return Variant(v); }

// The empty value for Null, else the text the formatter makes of the date.
template <typename Fn>
Variant dateText(V d, Fn fn) {
    if (d.isNull())
        return Variant();
    return textResult(fn(dateOf(d)));
}

QString twoDigits(int v) {
    // "%2.2d": at least two digits after the sign
    QString s = QString::number(v < 0 ? -qint64(v) : qint64(v)).rightJustified(2, u'0');
    return v < 0 ? u'-' + s : s;
}

} // namespace

Variant Date() {
    const QDate today = services().now().date();
    return Variant::fromDate(rtl::EncodeDate(today.year(), today.month(), today.day()));
}

Variant Now() { return Variant::fromDate(clockNow()); }

Variant Time() {
    const QTime t = services().now().time();
    return Variant::fromDate(rtl::EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

Variant TDate() {
    // The date of the Republic of China calendar: years counted from 1912.
    const QDate today = services().now().date();
    return textResult(twoDigits(today.year() - 1911) + twoDigits(today.month()) +
                      twoDigits(today.day()));
}

Variant Day(V d) { return integer(rtl::DecodeDate(dateOf(d)).day); }
Variant DayOfWeek(V d) { return integer(rtl::DayOfTheWeek(dateOf(d))); }
Variant DayOfYear(V d) { return integer(rtl::DayOfTheYear(dateOf(d))); }
Variant Month(V d) { return integer(rtl::DecodeDate(dateOf(d)).month); }
Variant Year(V d) { return integer(rtl::DecodeDate(dateOf(d)).year); }
Variant Week(V d) { return integer(rtl::WeekOfTheYear(dateOf(d))); }
Variant Hour(V d) { return integer(rtl::DecodeTime(dateOf(d)).hour); }
Variant Minute(V d) { return integer(rtl::DecodeTime(dateOf(d)).min); }
Variant Second(V d) { return integer(rtl::DecodeTime(dateOf(d)).sec); }

Variant DaysInAMonth(V year, V month) {
    // The year is a 16-bit unsigned number on the platform.
    return integer(rtl::DaysInAMonth(quint16(integerOf(year)), integerOf(month)));
}

Variant IsLeapYear(V year) { return Variant(rtl::IsLeapYear(quint16(integerOf(year)))); }

Variant DateTimeToStr(V d) {
    return dateText(d, [](double v) { return rtl::DateTimeToStr(v); });
}
Variant DateToStr(V d) {
    return dateText(d, [](double v) { return rtl::DateToStr(v); });
}
Variant TimeToStr(V d) {
    return dateText(d, [](double v) { return rtl::TimeToStr(v); });
}
Variant MyDate(V d) {
    return dateText(d, [](double v) { return rtl::FormatDateTime(u"yyyy-mm-dd", v); });
}
Variant MyDateTime(V d) {
    return dateText(d, [](double v) { return rtl::FormatDateTime(u"yyyy-mm-dd hh:mm:ss", v); });
}

Variant FormatDateTime(V format, V d) {
    if (d.isNull())
        return Variant();
    return textResult(rtl::FormatDateTime(textOf(format), dateOf(d)));
}

// StrToDate and StrToDateTime answer a plain number of days, StrToTime a date-time.
Variant StrToDate(V s) {
    return Variant(rtl::StrToDate(textOf(s), rtl::FormatSettings::global(), currentYear()));
}
Variant StrToDateTime(V s) {
    return Variant(rtl::StrToDateTime(textOf(s), rtl::FormatSettings::global(), currentYear()));
}
Variant StrToTime(V s) { return Variant::fromDate(rtl::StrToTime(textOf(s))); }

} // namespace calc::builtin
