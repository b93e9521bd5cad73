#include "builtins_fixture.h"

#include "platform/rtl/datetime.h"

namespace builtintest {
namespace {

// The clock reads 2014-08-05 10:00:00.250; 41856 is 2014-08-05.
const double kTime = (36'000'000 + 250) / 86'400'000.0;
const double kNow = 41856 + kTime;

TEST_F(BuiltinsTest, ClockFunctions) {
    run({
        {"DATE", val(date(41856))},
        {"TODAY", val(date(41856))},
        {"NOW", val(date(kNow))},
        {"TIME", val(date(kTime))},
        {"TDATE", val(str("1030805"))},
        {"DateTimeToStr(NOW)", val(str("2014/08/05 10:00:00"))},
        {"NOW - DATE > 0.4", val(true)},
    });
}

TEST_F(BuiltinsTest, TDateCountsTheRepublicYears) {
    auto at = [](QDate d) {
        calc::Services s = calc::services();
        s.now = [d] { return QDateTime(d, QTime(12, 0)); };
        return s;
    };
    {
        calc::ScopedServices early(at(QDate(1915, 1, 9)));
        run({{"TDATE", val(str("040109"))}});
    }
    calc::ScopedServices later(at(QDate(2111, 12, 31)));
    run({{"TDATE", val(str("2001231"))}});
}

TEST_F(BuiltinsTest, DateParts) {
    run({
        {"DAY(41856)", val(5)},
        {"DAYOFMONTH(41856.99)", val(5)},
        {"DAYOFWEEK(41856)", val(2)},        // Monday = 1: a Tuesday
        {"DAYOFWEEK(41860)", val(6)},
        {"DAYOFYEAR(41856)", val(217)},
        {"WEEK(44197)", val(53)},            // 2021-01-01 is in 2020's last ISO week
        {"WEEK(41856)", val(32)},
        {"MONTH(41856)", val(8)},
        {"YEAR(41856)", val(2014)},
        {"HOUR(41856.75)", val(18)},
        {"MINUTE(41856.75 + 1/1440*7)", val(7)},
        {"SECOND(NOW)", val(0)},
        {"YEAR(0-1.25)", val(1899)},
        {"DAY(0-1.25)", val(29)},
        {"HOUR(0-1.25)", val(6)},
        {"DAY('2014/08/09')", val(9)},       // a date text in the process format
        {"DAY('41856')", val(5)},            // or a number of days as text
        {"DAY('next week')", err("Numeric error")},
        {"DaysInAMonth(2000,2)", val(29)},
        {"DaysInAMonth(1900,2)", val(28)},
        {"DaysInAMonth(2014,4)", val(30)},
        {"DaysInAMonth(2014,13)", err("Numeric error")},
        {"DaysInAMonth(2014,0)", err("Numeric error")},
        {"IsLeapYear(1900)", val(false)},
        {"IsLeapYear(2000)", val(true)},
        {"IsLeapYear(2014)", val(false)},
    });
}

TEST_F(BuiltinsTest, DateTexts) {
    run({
        {"FormatDateTime('yyyy-mm-dd hh:mm',41856.5)", val(str("2014-08-05 12:00"))},
        {"FormatDateTime('dddd d mmmm',41856)", val(str("Tuesday 5 August"))},
        {"FormatDateTime('yyyy',NULL)", val(Variant())},
        {"DateTimeToStr(41856)", val(str("2014/08/05"))},
        {"DateTimeToStr(41856.5)", val(str("2014/08/05 12:00:00"))},
        {"DateTimeToStr(NULL)", val(Variant())},
        {"DATE2STR(41856.5)", val(str("2014/08/05"))},
        {"DateToStr(NULL)", val(Variant())},
        {"TIME2STR(41856.75)", val(str("18:00:00"))},
        {"TimeToStr(NULL)", val(Variant())},
        {"MyDate(41856.5)", val(str("2014-08-05"))},
        {"MyDateTime(41856.5)", val(str("2014-08-05 12:00:00"))},
        {"MyDate(NULL)", val(Variant())},
        {"MyDateTime(0.5)", val(str("1899-12-30 12:00:00"))},
    });
}

TEST_F(BuiltinsTest, DateScanners) {
    run({
        {"StrToDate('2014/08/05')", val(41856.0)},       // a number of days, not a date-time
        {"STR2DATE('14/8/5')", val(41856.0)},             // two-digit year, 50-year window
        {"StrToDate('8/5')", val(41856.0)},               // the year of the clock
        {"StrToDate('2014/08/05 10:00')", err("Numeric error")},
        {"StrToDate('2014-08-05')", err("Numeric error")},
        {"STR2DATETIME('2014/08/05 12:00')", val(41856.5)},
        {"StrToDateTime('2014/08/05')", val(41856.0)},
        {"StrToTime('1:30 PM')", val(date(0.5625))},     // a date-time
        {"STR2TIME('25:00')", err("Numeric error")},
    });
}

TEST_F(BuiltinsTest, AShortDateFormatWithItsOwnSeparatorReadsBack) {
    // What the Run command does for DATEFORMAT=yyyy-mm-dd.
    auto& fs = rtl::FormatSettings::global();
    fs.shortDateFormat = "yyyy-mm-dd";
    fs.longDateFormat = "yyyy-mm-dd";
    fs.dateSeparator = u'/';
    run({
        {"DateToStr(41856)", val(str("2014-08-05"))},
        {"StrToDate(DateToStr(41856))", val(41856.0)},
        {"StrToDate('2014/08/05')", val(41856.0)},
        {"FormatDateTime('yyyy/mm/dd',41856)", val(str("2014/08/05"))},
    });
}

} // namespace
} // namespace builtintest
