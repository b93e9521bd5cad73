#include "platform/db/fieldtext.h"

#include "platform/db/field.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace db::text {

namespace {

const rtl::FormatSettings& fs() { return rtl::FormatSettings::global(); }

// Order of day, month and year in a date format, by first appearance.
QString dateOrder(const QString& fmt) {
    QString order;
    for (QChar c : fmt) {
        const QChar u = c.toUpper();
        if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u)) order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("YMD");
}

QString formatDate(double dt, const QString& fmt) {
    const QDate d = storage::fromDateTime(dt).date();
    QString out;
    for (int i = 0; i < fmt.size();) {
        const QChar c = fmt[i].toLower();
        int n = 1;
        while (i + n < fmt.size() && fmt[i + n].toLower() == c) ++n;
        if (c == u'y') {
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, u'0')
                          : QString::number(d.year()).rightJustified(4, u'0');
        } else if (c == u'm') {
            if (n >= 4) out += fs().longMonthNames[d.month() - 1];
            else if (n == 3) out += fs().shortMonthNames[d.month() - 1];
            else out += n == 2 ? QString::number(d.month()).rightJustified(2, u'0') : QString::number(d.month());
        } else if (c == u'd') {
            if (n >= 4) out += fs().longDayNames[d.dayOfWeek() % 7];
            else if (n == 3) out += fs().shortDayNames[d.dayOfWeek() % 7];
            else out += n == 2 ? QString::number(d.day()).rightJustified(2, u'0') : QString::number(d.day());
        } else if (c == u'/') {
            out += QString(fs().dateSeparator).repeated(n);
        } else {
            out += fmt.mid(i, n);
        }
        i += n;
    }
    return out;
}

QString formatTime(double dt, const QString& fmt) {
    const QTime t = storage::fromDateTime(dt).time();
    QString out;
    bool ampm = fmt.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive);
    for (int i = 0; i < fmt.size();) {
        if (fmt.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? fs().timeAMString : fs().timePMString;
            i += 5;
            continue;
        }
        const QChar c = fmt[i].toLower();
        int n = 1;
        while (i + n < fmt.size() && fmt[i + n].toLower() == c) ++n;
        auto num = [&](int v) { return n >= 2 ? QString::number(v).rightJustified(2, u'0') : QString::number(v); };
        if (c == u'h') {
            int h = t.hour();
            if (ampm) { h %= 12; if (h == 0) h = 12; }
            out += num(h);
        } else if (c == u'n' || c == u'm') {
            out += num(t.minute());
        } else if (c == u's') {
            out += num(t.second());
        } else if (c == u':') {
            out += fs().timeSeparator;
        } else {
            out += fmt.mid(i, n);
        }
        i += n;
    }
    return out;
}

// Up to three numbers separated by the date separator (or "-" / "/").
std::optional<QDate> scanDate(const QString& s) {
    const QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    QStringList parts;
    QString curPart;
    for (QChar c : t) {
        if (c.isDigit()) curPart += c;
        else if (c == fs().dateSeparator || c == u'/' || c == u'-' || c == u'.') {
            if (curPart.isEmpty()) return std::nullopt;
            parts << curPart;
            curPart.clear();
        } else return std::nullopt;
    }
    if (curPart.isEmpty()) return std::nullopt;
    parts << curPart;
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    const QString order = dateOrder(fs().shortDateFormat);
    int y = -1, m = -1, d = -1;
    if (parts.size() == 3) {
        for (int i = 0; i < 3; ++i) {
            const int v = parts[i].toInt();
            if (order[i] == u'Y') y = v, (void)0;
            if (order[i] == u'M') m = v;
            if (order[i] == u'D') d = v;
            if (order[i] == u'Y' && parts[i].size() <= 2) {
                // two-digit years follow the century window
                const int now = QDate::currentDate().year();
                const int pivot = now - fs().twoDigitYearCenturyWindow;
                y = v + (pivot / 100) * 100;
                if (fs().twoDigitYearCenturyWindow > 0 && y < pivot) y += 100;
            }
        }
    } else {
        y = QDate::currentDate().year();
        const QString md = QString(order).remove(u'Y');
        for (int i = 0; i < 2; ++i) {
            if (md[i] == u'M') m = parts[i].toInt();
            else d = parts[i].toInt();
        }
    }
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QTime> scanTime(const QString& s) {
    QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    int pmShift = -1;
    for (const auto& [word, pm] : {std::pair{fs().timeAMString, 0}, std::pair{fs().timePMString, 1},
                                   std::pair{QStringLiteral("AM"), 0}, std::pair{QStringLiteral("PM"), 1}}) {
        if (!word.isEmpty() && t.endsWith(word, Qt::CaseInsensitive)) {
            t.chop(word.size());
            t = t.trimmed();
            pmShift = pm;
            break;
        }
    }
    const QStringList parts = t.split(fs().timeSeparator);
    if (parts.isEmpty() || parts.size() > 3) return std::nullopt;
    int v[3] = {0, 0, 0};
    int ms = 0;
    for (int i = 0; i < parts.size(); ++i) {
        QString p = parts[i];
        if (i == 2 && p.contains(u'.')) {
            const int dot = p.indexOf(u'.');
            bool ok = false;
            ms = p.mid(dot + 1).left(3).leftJustified(3, u'0').toInt(&ok);
            if (!ok) return std::nullopt;
            p = p.left(dot);
        }
        bool ok = false;
        v[i] = p.toInt(&ok);
        if (!ok || p.isEmpty()) return std::nullopt;
    }
    if (pmShift >= 0) {
        if (v[0] < 1 || v[0] > 12) return std::nullopt;
        v[0] = v[0] % 12 + (pmShift ? 12 : 0);
    }
    const QTime time(v[0], v[1], v[2], ms);
    if (!time.isValid()) return std::nullopt;
    return time;
}

} // namespace

QString floatToStr(double d) { return rtl::FloatToStr(d); }

QString dateToStr(double dt) { return formatDate(dt, fs().shortDateFormat); }
QString timeToStr(double dt) { return formatTime(dt, fs().longTimeFormat); }
QString dateTimeToStr(double dt) {
    QString s = dateToStr(dt);
    const double frac = std::abs(dt - std::trunc(dt));
    if (frac > 0) s += u' ' + timeToStr(dt);
    return s;
}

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
    const auto d = scanDate(s);
    if (!d) return std::nullopt;
    return storage::toDateTime(*d);
}

std::optional<double> strToTime(const QString& s) {
    const auto t = scanTime(s);
    if (!t) return std::nullopt;
    return storage::toDateTime(*t);
}

std::optional<double> strToDateTime(const QString& s) {
    const QString t = s.trimmed();
    const int sp = t.indexOf(u' ');
    if (sp < 0) {
        if (auto d = scanDate(t)) return storage::toDateTime(*d);
        if (auto tm = scanTime(t)) return storage::toDateTime(*tm);
        return std::nullopt;
    }
    const auto d = scanDate(t.left(sp));
    const auto tm = scanTime(t.mid(sp + 1));
    if (!d || !tm) return std::nullopt;
    return storage::toDateTime(QDateTime(*d, *tm));
}

} // namespace db::text
