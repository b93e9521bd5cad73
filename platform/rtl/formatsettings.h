#pragma once
// The one process-wide set of number and date formats, as the Delphi run-time
// library keeps it. It never follows the Linux locale: runs and tests must give
// the same text everywhere. The Run command writes it from the settings file;
// tests reset it with FormatSettings::reset().
#include <QString>
#include <array>

namespace rtl {

struct FormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QChar listSeparator = u',';
    QString currencyString = QStringLiteral("$");
    quint8 currencyFormat = 0;
    quint8 negCurrFormat = 0;
    quint8 currencyDecimals = 2;
    QString shortDateFormat = QStringLiteral("yyyy/mm/dd");
    QString longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    std::array<QString, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<QString, 12> longMonthNames{"January", "February", "March",     "April",
                                           "May",     "June",     "July",      "August",
                                           "September", "October", "November", "December"};
    // Sunday first, as in Delphi.
    std::array<QString, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<QString, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    int twoDigitYearCenturyWindow = 50;

    // The process-wide instance.
    static FormatSettings& global();
    // Back to the fixed defaults above.
    static void reset();
};

} // namespace rtl
