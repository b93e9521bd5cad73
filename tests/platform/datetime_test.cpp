#include "platform/rtl/sysutils.h"
#include "platform/rtl/datetime.h"

#include <gtest/gtest.h>

namespace {

class RtlDates : public ::testing::Test {
protected:
    void SetUp() override { rtl::FormatSettings::reset(); }
    void TearDown() override { rtl::FormatSettings::reset(); }
    rtl::FormatSettings& fs() { return rtl::FormatSettings::global(); }
};

double at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    return rtl::CombineDateTime(rtl::EncodeDate(y, m, d), rtl::EncodeTime(h, n, s, ms));
}

TEST_F(RtlDates, EncodeAndDecodeDaysSince1899) {
    struct Row { int y, m, d; double serial; };
    const Row rows[] = {
        {1899, 12, 30, 0},     {2014, 8, 5, 41856},   {1900, 1, 1, 2},      {1, 1, 1, -693593},
        {9999, 12, 31, 2958465}, {2000, 2, 29, 36585}, {1970, 1, 1, 25569}, {1899, 12, 29, -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(rtl::EncodeDate(r.y, r.m, r.d), r.serial) << r.y << "-" << r.m << "-" << r.d;
        const rtl::DateParts p = rtl::DecodeDate(r.serial);
        EXPECT_EQ(p.year, r.y);
        EXPECT_EQ(p.month, r.m);
        EXPECT_EQ(p.day, r.d);
    }
}

TEST_F(RtlDates, InvalidDatesAndTimesAreRefused) {
    struct Row { int y, m, d; };
    const Row dates[] = {{2014, 2, 29}, {1900, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2014, 13, 1}, {2014, 0, 1}, {2014, 4, 31}, {2014, 1, 0}};
    for (const Row& r : dates) {
        double v = 123;
        EXPECT_FALSE(rtl::TryEncodeDate(r.y, r.m, r.d, v)) << r.y << "-" << r.m << "-" << r.d;
        EXPECT_EQ(v, 123);
    }
    try {
        rtl::EncodeDate(2014, 2, 29);
        FAIL() << "no exception";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.message(), "Invalid argument to date encode");
    }
    double t = 0;
    EXPECT_FALSE(rtl::TryEncodeTime(24, 0, 0, 0, t));
    EXPECT_FALSE(rtl::TryEncodeTime(1, 60, 0, 0, t));
    EXPECT_FALSE(rtl::TryEncodeTime(1, 0, 60, 0, t));
    EXPECT_FALSE(rtl::TryEncodeTime(1, 0, 0, 1000, t));
    EXPECT_THROW(rtl::EncodeTime(-1, 0, 0, 0), rtl::EConvertError);
    EXPECT_EQ(rtl::EncodeTime(13, 30, 0, 0), 0.5625);
}

TEST_F(RtlDates, NegativeValuesSplitTowardZeroAndTimesRoundToTheMillisecond) {
    struct Row { double value; int y, m, d, h, n, s, ms; };
    const Row rows[] = {
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},
        {-0.5, 1899, 12, 30, 12, 0, 0, 0},
        {41856.5, 2014, 8, 5, 12, 0, 0, 0},
        // 0.4 ms before midnight is midnight of the next day.
        {41856 + (86'400'000 - 0.4) / 86'400'000.0, 2014, 8, 6, 0, 0, 0, 0},
        {41856 + 1.6 / 86'400'000.0, 2014, 8, 5, 0, 0, 0, 2},
        {0.5445030902777778, 1899, 12, 30, 13, 4, 5, 67},
    };
    for (const Row& r : rows) {
        const rtl::DateParts d = rtl::DecodeDate(r.value);
        const rtl::TimeParts t = rtl::DecodeTime(r.value);
        EXPECT_EQ((std::array{d.year, d.month, d.day, t.hour, t.min, t.sec, t.msec}),
                  (std::array{r.y, r.m, r.d, r.h, r.n, r.s, r.ms}))
            << r.value;
    }
    EXPECT_THROW(rtl::DecodeDate(std::nan("")), rtl::EConvertError);
    EXPECT_THROW(rtl::DecodeTime(1e300), rtl::EConvertError);
}

TEST_F(RtlDates, CalendarQueries) {
    struct Row { double value; int dayOfWeek, isoDay, dayOfYear, isoWeek; };
    const Row rows[] = {
        {41856, 3, 2, 217, 32},  // Tuesday 2014-08-05
        {44197, 6, 5, 1, 53},    // Friday 2021-01-01, still in 2020's last week
        {43465, 2, 1, 365, 1},   // Monday 2018-12-31, first week of 2019
        {42369, 5, 4, 365, 53},  // Thursday 2015-12-31
        {42372, 1, 7, 3, 53},    // Sunday 2016-01-03
        {0, 7, 6, 364, 52},      // Saturday 1899-12-30
        {-1.25, 6, 5, 363, 52},  // Friday 1899-12-29
        {36585.75, 3, 2, 60, 9}, // Tuesday 2000-02-29, evening
    };
    for (const Row& r : rows) {
        EXPECT_EQ(rtl::DayOfWeek(r.value), r.dayOfWeek) << r.value;
        EXPECT_EQ(rtl::DayOfTheWeek(r.value), r.isoDay) << r.value;
        EXPECT_EQ(rtl::DayOfTheYear(r.value), r.dayOfYear) << r.value;
        EXPECT_EQ(rtl::WeekOfTheYear(r.value), r.isoWeek) << r.value;
    }
    struct Leap { int year; bool leap; };
    for (const Leap& l : {Leap{1900, false}, Leap{2000, true}, Leap{2012, true}, Leap{2013, false}, Leap{2100, false}})
        EXPECT_EQ(rtl::IsLeapYear(l.year), l.leap) << l.year;
    struct Month { int y, m, days; };
    for (const Month& m : {Month{2000, 2, 29}, Month{1900, 2, 28}, Month{2014, 4, 30}, Month{2014, 12, 31}})
        EXPECT_EQ(rtl::DaysInAMonth(m.y, m.m), m.days) << m.y << "-" << m.m;
    EXPECT_THROW(rtl::DaysInAMonth(2014, 13), rtl::EConvertError);
    EXPECT_THROW(rtl::DaysInAMonth(2014, 0), rtl::EConvertError);
}

TEST_F(RtlDates, FormatDateTimeSpecifiers) {
    const double when = at(2014, 8, 5, 13, 4, 5, 67);
    struct Row { const char* format; double value; const char* expected; };
    const Row rows[] = {
        {"yyyy-mm-dd hh:mm", 41856.5, "2014-08-05 12:00"},
        {"y/m/d", when, "14/8/5"},
        {"yy yyy yyyy", when, "14 2014 2014"},
        {"m mm mmm mmmm", when, "8 08 Aug August"},
        {"d dd ddd dddd", when, "5 05 Tue Tuesday"},
        {"ddddd", when, "2014/08/05"},
        {"dddddd", when, "Tuesday, August 5, 2014"},
        {"h:n:s.z", when, "13:4:5.67"},
        {"hh:nn:ss.zzz", when, "13:04:05.067"},
        {"hhh:nnn:sss.zzzz", when, "13:04:05.067"},
        {"h:mm", when, "13:04"},           // m after h is minutes
        {"h mm", when, "13 04"},           // not broken by non-letters
        {"hh' 'mm", when, "13 04"},
        {"mm:hh", when, "08:13"},          // m before h is the month
        {"hh x mm", when, "13 x 08"},      // another letter ends the h run
        {"HH:MM", when, "13:04"},
        {"hh:nn am/pm", when, "01:04 pm"},
        {"h:nn AM/PM", when, "1:04 PM"},
        {"h:nn Am/pM", when, "1:04 pM"},
        {"h:nn a/p", when, "1:04 p"},
        {"h:nn ampm", when, "1:04 PM"},
        {"h am/pm", 41856.0, "12 am"},
        {"h am/pm", 41856.5, "12 pm"},
        {"h 'am/pm'", when, "13 am/pm"},   // quoted: no 12-hour clock
        {"am/pm h", when, "pm 1"},
        {"hh", when, "13"},
        {"aaa aaaa", when, "Tue Tuesday"},
        {"c", 41856, "2014/08/05"},
        {"c", 41856.5, "2014/08/05 12:00:00"},
        {"", 41856.5, "2014/08/05 12:00:00"},
        {"t", when, "13:04"},
        {"tt", when, "13:04:05"},
        {"'yyyy'", when, "yyyy"},
        {"\"dd\"mm", when, "dd08"},
        {"'ab", when, "ab"},
        {"[yyyy] q", when, "[2014] q"},
        {"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
        {"yyyy-mm-dd hh:nn:ss.zzz", 41856 + 0.99999999999, "2014-08-06 00:00:00.000"},
        {"dd.mm.yyyy", 2958465, "31.12.9999"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rtl::FormatDateTime(QString::fromUtf8(r.format), r.value), QString::fromUtf8(r.expected))
            << r.format << " of " << r.value;
}

TEST_F(RtlDates, SeparatorsAndNamesComeFromTheSettings) {
    fs().dateSeparator = u'-';
    fs().timeSeparator = u'.';
    fs().longDayNames[2] = "Dienstag";
    fs().shortMonthNames[7] = "Aug.";
    fs().timePMString = "nachm.";
    const double when = at(2014, 8, 5, 13, 4, 5);
    EXPECT_EQ(rtl::FormatDateTime(u"yyyy/mm/dd hh:nn:ss", when), "2014-08-05 13.04.05");
    EXPECT_EQ(rtl::FormatDateTime(u"dddd mmm", when), "Dienstag Aug.");
    EXPECT_EQ(rtl::FormatDateTime(u"h ampm", when), "1 nachm.");
    EXPECT_EQ(rtl::DateTimeToStr(when), "2014-08-05 13.04.05");
    // Separators passed in explicitly win over the process ones.
    rtl::FormatSettings other;
    EXPECT_EQ(rtl::FormatDateTime(u"yyyy/mm/dd", when, other), "2014/08/05");
}

TEST_F(RtlDates, NestedFormatsExpandOneLevelOnly) {
    fs().shortDateFormat = "c";
    EXPECT_EQ(rtl::FormatDateTime(u"c", 41856.5), "  12:00:00");
    fs().shortDateFormat = "ddddd";
    EXPECT_EQ(rtl::FormatDateTime(u"ddddd", 41856), "");
    fs().shortDateFormat = "'<'ddddd'>'";
    EXPECT_EQ(rtl::FormatDateTime(u"[ddddd]", 41856), "[<>]");
    fs().shortTimeFormat = "t";
    EXPECT_EQ(rtl::FormatDateTime(u"t|tt", 0.5), "|12:00:00");
}

TEST_F(RtlDates, DateTimeToStrDateToStrTimeToStr) {
    struct Row { double value; const char* dateTime; const char* date; const char* time; };
    const Row rows[] = {
        {41856, "2014/08/05", "2014/08/05", "00:00:00"},
        {41856.75, "2014/08/05 18:00:00", "2014/08/05", "18:00:00"},
        {0.5, "1899/12/30 12:00:00", "1899/12/30", "12:00:00"},
        {-1.25, "1899/12/29 06:00:00", "1899/12/29", "06:00:00"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(rtl::DateTimeToStr(r.value), r.dateTime) << r.value;
        EXPECT_EQ(rtl::DateToStr(r.value), r.date) << r.value;
        EXPECT_EQ(rtl::TimeToStr(r.value), r.time) << r.value;
    }
}

struct ScanRow {
    const char* text;
    bool ok;
    double value;
};

void expectScans(const char* what, bool (*scan)(QStringView, double&), const std::vector<ScanRow>& rows) {
    for (const ScanRow& r : rows) {
        double v = -999;
        const bool ok = scan(QString::fromUtf8(r.text), v);
        EXPECT_EQ(ok, r.ok) << what << " '" << r.text << "'";
        if (ok && r.ok) {
            EXPECT_NEAR(v, r.value, 1e-9) << what << " '" << r.text << "'";
        }
        if (!ok) {
            EXPECT_EQ(v, -999) << what << " '" << r.text << "' changed its output";
        }
    }
}

bool date2014(QStringView s, double& v) { return rtl::TryStrToDate(s, v, rtl::FormatSettings::global(), 2014); }
bool dateTime2014(QStringView s, double& v) { return rtl::TryStrToDateTime(s, v, rtl::FormatSettings::global(), 2014); }
bool timeOnly(QStringView s, double& v) { return rtl::TryStrToTime(s, v); }

TEST_F(RtlDates, StrToDateInTheShortDateOrder) {
    expectScans("ymd", date2014, {
        {"2014/08/05", true, 41856},
        {"2014/8/5", true, 41856},
        {" 2014 / 08 / 05 ", true, 41856},
        {"2014/08/05/", true, 41856},
        {"14/8/5", true, 41856},      // window around 2014: 1964..2063
        {"70/1/1", true, 25569},
        {"63/1/1", true, 59537},
        {"64/1/1", true, 23377},
        {"8/5", true, 41856},         // month and day of the current year
        {"2014/08/05 10:00", false, 0},
        {"2014/13/01", false, 0},
        {"2014/02/29", false, 0},
        {"2014-08-05", false, 0},
        {"", false, 0},
        {"2014", false, 0},
        {"20140/1/1", false, 0},
        {"2014/08/05x", false, 0},
    });
    double year14 = 0;
    ASSERT_TRUE(rtl::TryEncodeDate(14, 8, 5, year14));
    double v = 0;
    EXPECT_TRUE(rtl::TryStrToDate(u"0014/08/05", v, fs(), 2014)); // four digits: year 14 itself
    EXPECT_EQ(v, year14);

    fs().shortDateFormat = "dd.mm.yyyy";
    fs().dateSeparator = u'.';
    expectScans("dmy", date2014, {{"5.8.2014", true, 41856}, {"05.08.14", true, 41856}, {"5.8", true, 41856}, {"8/5/2014", false, 0}});

    fs().shortDateFormat = "m/d/yyyy";
    fs().dateSeparator = u'/';
    expectScans("mdy", date2014, {{"8/5/2014", true, 41856}, {"8/5", true, 41856}, {"13/5/2014", false, 0}});
}

TEST_F(RtlDates, TheLiteralSeparatorOfTheShortFormatReadsBack) {
    fs().shortDateFormat = "yyyy-mm-dd";
    const QString printed = rtl::DateToStr(41856);
    EXPECT_EQ(printed, "2014-08-05");
    expectScans("literal", date2014, {{"2014-08-05", true, 41856}, {"2014/08/05", true, 41856}, {"2014-8-5-", true, 41856}, {"2014.08.05", false, 0}});
    EXPECT_EQ(rtl::StrToDate(printed, fs(), 2014), 41856);
}

TEST_F(RtlDates, TwoDigitYearsFollowTheWindowAndTheGivenYear) {
    double v = 0;
    ASSERT_TRUE(rtl::TryStrToDate(u"49/1/1", v, fs(), 2000)); // window 1950..2049
    EXPECT_EQ(rtl::DecodeDate(v).year, 2049);
    ASSERT_TRUE(rtl::TryStrToDate(u"50/1/1", v, fs(), 2000));
    EXPECT_EQ(rtl::DecodeDate(v).year, 1950);
    fs().twoDigitYearCenturyWindow = 0; // no window: the century of the current year
    ASSERT_TRUE(rtl::TryStrToDate(u"99/1/1", v, fs(), 2014));
    EXPECT_EQ(rtl::DecodeDate(v).year, 2099);
    ASSERT_TRUE(rtl::TryStrToDate(u"1/1", v, fs(), 1999));
    EXPECT_EQ(rtl::DecodeDate(v).year, 1999);
}

TEST_F(RtlDates, StrToTime) {
    expectScans("time", timeOnly, {
        {"1:30 PM", true, 0.5625},
        {"PM 1:30", true, 0.5625},
        {"1:30pm", true, 0.5625},
        {"am 10:00", true, 10 / 24.0},
        {"12:00 AM", true, 0},
        {"12:00 PM", true, 0.5},
        {"13:30 PM", false, 0},
        {"0:30 AM", false, 0},
        {"10", true, 10 / 24.0},
        {" 10 : 20 : 30 ", true, (10 * 3600 + 20 * 60 + 30) / 86400.0},
        {"10:20:30.5", true, (36'000'000 + 20 * 60'000 + 30'005) / 86'400'000.0},
        {"24:00", false, 0},
        {"10:60", false, 0},
        {"10:", false, 0},
        {"", false, 0},
        {"10:00 x", false, 0},
    });
    fs().timeAMString = "vorm.";
    fs().timePMString = "nachm.";
    expectScans("own markers", timeOnly, {{"1:30 nachm.", true, 0.5625}, {"1:30 PM", true, 0.5625}, {"vorm. 1:30", true, 1.5 / 24}});
}

TEST_F(RtlDates, StrToDateTime) {
    expectScans("date time", dateTime2014, {
        {"2014/08/05 10:00", true, 41856 + 10 / 24.0},
        {"2014/08/05", true, 41856},
        {"2014/08/05 1:30 PM", true, 41856.5625},
        {"10:00", true, 10 / 24.0},
        {"2014/08/05 xx", false, 0},
        {"2014/08/05 10:00 x", false, 0},
        {"1899/12/29 06:00", true, -1.25},
    });
}

TEST_F(RtlDates, ScanErrorsCarryThePlatformTexts) {
    struct Row { const char* text; double (*scan)(QStringView); const char* message; };
    const Row rows[] = {
        {"x1", [](QStringView s) { return rtl::StrToDate(s); }, "'x1' is not a valid date"},
        {"25:00", [](QStringView s) { return rtl::StrToTime(s); }, "'25:00' is not a valid time"},
        {"%1 %2", [](QStringView s) { return rtl::StrToDateTime(s); }, "'%1 %2' is not a valid date and time"},
    };
    for (const Row& r : rows) {
        try {
            r.scan(QString::fromUtf8(r.text));
            ADD_FAILURE() << r.text << " was accepted";
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.message(), r.message);
        }
    }
}

TEST_F(RtlDates, ClockReadingsBecomeDaysSince1899) {
    const QDateTime t(QDate(2014, 8, 5), QTime(10, 0, 0, 250));
    EXPECT_DOUBLE_EQ(rtl::DateTimeFromQDateTime(t), 41856 + (36'000'000 + 250) / 86'400'000.0);
    const QDateTime old(QDate(1899, 12, 29), QTime(6, 0));
    EXPECT_DOUBLE_EQ(rtl::DateTimeFromQDateTime(old), -1.25);
}

} // namespace
