#include "platform/db/fieldtext.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/sysutils.h"

namespace db::text {

QString floatToStr(double d) { return rtl::FloatToStr(d); }
QString dateToStr(double dt) { return rtl::DateToStr(dt); }
QString timeToStr(double dt) { return rtl::TimeToStr(dt); }
QString dateTimeToStr(double dt) { return rtl::DateTimeToStr(dt); }

std::optional<double> strToFloat(const QString& s) {
    double d = 0;
    if (!rtl::TryStrToFloat(s, d)) return std::nullopt;
    return d;
}

std::optional<qint64> strToInt(const QString& s) {
    qint64 v = 0;
    if (!rtl::TryStrToInt64(s, v)) return std::nullopt;
    return v;
}

std::optional<double> strToDate(const QString& s) {
    double d = 0;
    if (!rtl::TryStrToDate(s, d)) return std::nullopt;
    return d;
}

std::optional<double> strToTime(const QString& s) {
    double d = 0;
    if (!rtl::TryStrToTime(s, d)) return std::nullopt;
    return d;
}

std::optional<double> strToDateTime(const QString& s) {
    double d = 0;
    if (!rtl::TryStrToDateTime(s, d)) return std::nullopt;
    return d;
}

} // namespace db::text
