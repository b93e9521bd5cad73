#pragma once
// Text forms of field values in the run's format settings: the platform's
// FloatToStr, DateToStr/TimeToStr/DateTimeToStr and the StrTo* readers that
// field text assignment and filter literals use.
#include <QString>
#include <optional>

namespace db::text {

QString floatToStr(double d);
// Days since 1899-12-30 -> text: the date, the time, or the date and a time
// that is not midnight (the "c" form).
QString dateToStr(double dt);
QString timeToStr(double dt);
QString dateTimeToStr(double dt);
// Readers; nullopt when the text is not one.
std::optional<double> strToFloat(const QString& s);
std::optional<qint64> strToInt(const QString& s);
std::optional<double> strToDate(const QString& s);
std::optional<double> strToTime(const QString& s);
std::optional<double> strToDateTime(const QString& s);

} // namespace db::text
