#include "platform/rtl/datetime.h"

#include "platform/rtl/sysutils.h"
#include "platform/rtl/textbuffer.h"

#include <QDate>
#include <cmath>

namespace rtl {

namespace {

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Day number of 1 January 1970 when 1 January of year 1 is day 1.
constexpr qint64 kUnixEpochDay = DateDelta + 25'569;

// Gregorian calendar date of a day count since 1970-01-01 (H. Hinnant's
// civil_from_days), valid far beyond the range dates need.
void civilFromDays(qint64 z, qint64& y, int& m, int& d) {
    z += 719'468;
    const qint64 era = (z >= 0 ? z : z - 146'096) / 146'097;
    const qint64 doe = z - era * 146'097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

} // namespace

TimeStamp DateTimeToTimeStamp(double dateTime) {
    const double ms = std::nearbyint(dateTime * double(MSecsPerDay)); // half to even, as Round
    // Far beyond year 9999, but inside what a 64-bit count can hold.
    if (!std::isfinite(ms) || std::fabs(ms) > 9.0e18)
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    const qint64 total = qint64(ms);
    TimeStamp ts;
    ts.date = DateDelta + total / MSecsPerDay; // toward zero
    ts.time = (total < 0 ? -total : total) % MSecsPerDay;
    return ts;
}

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
    if (month < 1 || month > 12)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(int year, int month, int day, double& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const int* table = kMonthDays[IsLeapYear(year) ? 1 : 0];
    if (day > table[month - 1])
        return false;
    for (int i = 0; i < month - 1; ++i)
        day += table[i];
    const qint64 y = year - 1;
    date = double(y * 365 + y / 4 - y / 100 + y / 400 + day - DateDelta);
    return true;
}

double EncodeDate(int year, int month, int day) {
    double d = 0;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, double& time) {
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
        msec >= 1000)
        return false;
    time = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(MSecsPerDay);
    return true;
}

double EncodeTime(int hour, int min, int sec, int msec) {
    double t = 0;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return t;
}

double CombineDateTime(double date, double time) { return date >= 0 ? date + time : date - time; }

namespace {
DateParts decodeDays(qint64 t) {
    DateParts p;
    if (t <= 0)
        return p;
    qint64 y = 0;
    civilFromDays(t - kUnixEpochDay, y, p.month, p.day);
    p.year = int(y);
    return p;
}

TimeParts decodeMs(qint64 ms) {
    TimeParts p;
    p.msec = int(ms % 1000);
    ms /= 1000;
    p.sec = int(ms % 60);
    ms /= 60;
    p.min = int(ms % 60);
    p.hour = int(ms / 60);
    return p;
}

int dayOfWeekOfDays(qint64 t) { return int(t % 7) + 1; }
int isoDayOfWeekOfDays(qint64 t) { return int((t - 1) % 7) + 1; }
} // namespace

DateParts DecodeDate(double dateTime) { return decodeDays(DateTimeToTimeStamp(dateTime).date); }

TimeParts DecodeTime(double dateTime) { return decodeMs(DateTimeToTimeStamp(dateTime).time); }

int DayOfWeek(double dateTime) { return dayOfWeekOfDays(DateTimeToTimeStamp(dateTime).date); }

int DayOfTheWeek(double dateTime) {
    return isoDayOfWeekOfDays(DateTimeToTimeStamp(dateTime).date);
}

int DayOfTheYear(double dateTime) {
    const DateParts p = DecodeDate(dateTime);
    return int(std::trunc(dateTime) - EncodeDate(p.year, 1, 1)) + 1;
}

int WeekOfTheYear(double dateTime) {
    // The ISO week belongs to the year of its Thursday.
    const qint64 t = DateTimeToTimeStamp(dateTime).date;
    if (t <= 0)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const qint64 thursday = t - isoDayOfWeekOfDays(t) + 4;
    const DateParts p = decodeDays(thursday);
    double jan1 = 0;
    if (!TryEncodeDate(p.year, 1, 1, jan1))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const qint64 dayOfYear = thursday - (qint64(jan1) + DateDelta) + 1;
    return int((dayOfYear - 1) / 7 + 1);
}

double DateTimeFromQDateTime(const QDateTime& when) {
    const double date = double(when.date().toJulianDay() - 2'415'019);
    const double time = double(when.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
    return CombineDateTime(date, time);
}

// ---------------------------------------------------------------------------
// FormatDateTime

namespace {

inline char16_t upperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Case-insensitive match of an ASCII word at position i of f.
bool matchesAt(QStringView f, qsizetype i, const char* word) {
    for (qsizetype k = 0; word[k]; ++k) {
        if (i + k >= f.size() || upperAscii(f[i + k].unicode()) != char16_t(word[k]))
            return false;
    }
    return true;
}

class DateTimeWriter {
public:
    DateTimeWriter(QString& out, double dt, const FormatSettings& fs)
        : out_(out), dt_(dt), fs_(fs) {}

    void appendFormat(QStringView f) {
        if (f.isEmpty() || level_ >= 2)
            return; // nested patterns expand one level only
        ++level_;
        char16_t lastToken = u' ';
        bool use12Hour = false;
        qsizetype i = 0;
        const qsizetype n = f.size();
        while (i < n) {
            const char16_t starter = f[i].unicode();
            if (QChar::isSurrogate(starter)) {
                out_.append(f[i++]);
                if (QChar::isHighSurrogate(starter) && i < n && f[i].isLowSurrogate())
                    out_.append(f[i++]);
                lastToken = u' ';
                continue;
            }
            ++i;
            char16_t token = upperAscii(starter);
            if (token >= u'A' && token <= u'Z') {
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            // Length of the run of the very same character (case-sensitive).
            auto count = [&] {
                int c = 1;
                while (i < n && f[i].unicode() == starter) {
                    ++i;
                    ++c;
                }
                return c;
            };
            switch (token) {
            case u'Y': {
                const int c = count();
                decodeDate();
                if (c <= 2)
                    appendNumber(date_.year % 100, 2);
                else
                    appendNumber(date_.year, 4);
                break;
            }
            case u'G':
                count();
                out_.append(u"A.D."); // the Gregorian era, the only calendar here
                break;
            case u'E': {
                const int c = count();
                decodeDate();
                if (c <= 2) {
                    const int yy = date_.year % 100;
                    appendNumber(yy, c == 1 ? 1 : 2);
                } else {
                    appendNumber(date_.year, 4);
                }
                break;
            }
            case u'M': {
                const int c = count();
                decodeDate();
                if (c <= 2)
                    appendNumber(date_.month, c);
                else if (c == 3)
                    appendName(fs_.shortMonthNames, date_.month);
                else
                    appendName(fs_.longMonthNames, date_.month);
                break;
            }
            case u'D': {
                const int c = count();
                switch (c) {
                case 1:
                case 2:
                    decodeDate();
                    appendNumber(date_.day, c);
                    break;
                case 3:
                    appendName(fs_.shortDayNames, dayOfWeek());
                    break;
                case 4:
                    appendName(fs_.longDayNames, dayOfWeek());
                    break;
                case 5:
                    appendFormat(fs_.shortDateFormat);
                    break;
                default:
                    appendFormat(fs_.longDateFormat);
                }
                break;
            }
            case u'H': {
                int c = count();
                decodeTime();
                if (!use12Hour)
                    use12Hour = ampmFollows(f, i);
                int h = time_.hour;
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                appendNumber(h, c > 2 ? 2 : c);
                break;
            }
            case u'N': {
                const int c = count();
                decodeTime();
                appendNumber(time_.min, c > 2 ? 2 : c);
                break;
            }
            case u'S': {
                const int c = count();
                decodeTime();
                appendNumber(time_.sec, c > 2 ? 2 : c);
                break;
            }
            case u'T':
                appendFormat(count() == 1 ? QStringView(fs_.shortTimeFormat)
                                          : QStringView(fs_.longTimeFormat));
                break;
            case u'Z': {
                const int c = count();
                decodeTime();
                appendNumber(time_.msec, c > 3 ? 3 : c);
                break;
            }
            case u'A': {
                decodeTime();
                const qsizetype p = i - 1;
                if (matchesAt(f, p, "AM/PM")) {
                    out_.append(f.mid(time_.hour >= 12 ? p + 3 : p, 2));
                    i += 4;
                    use12Hour = true;
                } else if (matchesAt(f, p, "A/P")) {
                    out_.append(f[time_.hour >= 12 ? p + 2 : p]);
                    i += 2;
                    use12Hour = true;
                } else if (matchesAt(f, p, "AMPM")) {
                    out_.append(time_.hour < 12 ? fs_.timeAMString : fs_.timePMString);
                    i += 3;
                    use12Hour = true;
                } else if (matchesAt(f, p, "AAAA")) {
                    appendName(fs_.longDayNames, dayOfWeek());
                    i += 3;
                } else if (matchesAt(f, p, "AAA")) {
                    appendName(fs_.shortDayNames, dayOfWeek());
                    i += 2;
                } else {
                    out_.append(QChar(starter));
                }
                break;
            }
            case u'C':
                count();
                appendFormat(fs_.shortDateFormat);
                decodeTime();
                if (stamp().time != 0) {
                    out_.append(u' ');
                    appendFormat(fs_.longTimeFormat);
                }
                break;
            case u'/':
                if (!fs_.dateSeparator.isNull())
                    out_.append(fs_.dateSeparator);
                break;
            case u':':
                if (!fs_.timeSeparator.isNull())
                    out_.append(fs_.timeSeparator);
                break;
            case u'\'':
            case u'"': {
                const qsizetype from = i;
                while (i < n && f[i].unicode() != starter)
                    ++i;
                out_.append(f.mid(from, i - from));
                if (i < n)
                    ++i;
                break;
            }
            default:
                out_.append(QChar(starter));
            }
        }
        --level_;
    }

private:
    // Whether an am/pm marker follows an h token before the next h (quoted
    // text aside); the first unquoted "a" decides.
    static bool ampmFollows(QStringView f, qsizetype from) {
        bool quoted = false;
        for (qsizetype p = from; p < f.size(); ++p) {
            const char16_t c = f[p].unicode();
            if (QChar::isSurrogate(c))
                continue;
            if ((c == u'a' || c == u'A') && !quoted)
                return matchesAt(f, p, "AM/PM") || matchesAt(f, p, "A/P") ||
                       matchesAt(f, p, "AMPM");
            if (c == u'h' || c == u'H')
                return false;
            if (c == u'\'' || c == u'"')
                quoted = !quoted;
        }
        return false;
    }

    const TimeStamp& stamp() {
        if (!stamped_) {
            stamp_ = DateTimeToTimeStamp(dt_);
            stamped_ = true;
        }
        return stamp_;
    }
    void decodeDate() {
        if (!dateDecoded_) {
            date_ = decodeDays(stamp().date);
            dateDecoded_ = true;
        }
    }
    void decodeTime() {
        if (!timeDecoded_) {
            time_ = decodeMs(stamp().time);
            timeDecoded_ = true;
        }
    }
    int dayOfWeek() { return dayOfWeekOfDays(stamp().date); }

    template <std::size_t N>
    void appendName(const std::array<QString, N>& names, int oneBased) {
        // Days before year 1 have no month or weekday: print nothing there.
        if (oneBased >= 1 && oneBased <= int(N))
            out_.append(names[std::size_t(oneBased - 1)]);
    }

    void appendNumber(qint64 value, int digits) {
        char16_t buf[24];
        int len = 0;
        quint64 v = quint64(value < 0 ? -value : value);
        do {
            buf[len++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (value < 0)
            out_.append(u'-');
        for (int k = len; k < digits; ++k)
            out_.append(u'0');
        while (len > 0)
            out_.append(QChar(buf[--len]));
    }

    TextBuffer out_;
    double dt_;
    const FormatSettings& fs_;
    int level_ = 0;
    bool stamped_ = false, dateDecoded_ = false, timeDecoded_ = false;
    TimeStamp stamp_;
    DateParts date_;
    TimeParts time_;
};

} // namespace

void AppendDateTime(QString& out, QStringView format, double dateTime, const FormatSettings& fs) {
    DateTimeWriter w(out, dateTime, fs);
    w.appendFormat(format.isEmpty() ? QStringView(u"C") : format);
}

QString FormatDateTime(QStringView format, double dateTime, const FormatSettings& fs) {
    QString out;
    out.reserve(32);
    AppendDateTime(out, format, dateTime, fs);
    return out;
}

QString DateTimeToStr(double dateTime, const FormatSettings& fs) {
    return FormatDateTime(QStringView(), dateTime, fs);
}

QString DateToStr(double dateTime, const FormatSettings& fs) {
    return FormatDateTime(fs.shortDateFormat, dateTime, fs);
}

QString TimeToStr(double dateTime, const FormatSettings& fs) {
    return FormatDateTime(fs.longTimeFormat, dateTime, fs);
}

// ---------------------------------------------------------------------------
// Scanning

int CurrentYear() { return QDate::currentDate().year(); }

namespace {

// The character that stands literally between the fields of the short date
// format ("-" in yyyy-mm-dd), so that text printed by that format reads back.
// "/" stands for the date separator itself and adds nothing.
QChar literalDateSeparator(QStringView shortDateFormat) {
    for (qsizetype i = 0; i < shortDateFormat.size(); ++i) {
        const QChar c = shortDateFormat[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype close = shortDateFormat.indexOf(c, i + 1);
            if (close < 0)
                break;
            i = close;
            continue;
        }
        const char16_t u = upperAscii(c.unicode());
        if ((u >= u'A' && u <= u'Z') || c == u' ')
            continue;
        return c == u'/' ? QChar() : c;
    }
    return QChar();
}

enum class DateOrder { MDY, DMY, YMD };

DateOrder dateOrder(QStringView shortDateFormat) {
    for (const QChar c : shortDateFormat) {
        switch (upperAscii(c.unicode())) {
        case u'E':
        case u'Y':
            return DateOrder::YMD;
        case u'M':
            return DateOrder::MDY;
        case u'D':
            return DateOrder::DMY;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

class Scanner {
public:
    Scanner(QStringView s, const FormatSettings& fs) : s_(s), fs_(fs) {}

    bool atEnd() const { return pos_ >= s_.size(); }

    void blanks() {
        while (pos_ < s_.size() && s_[pos_] == u' ')
            ++pos_;
    }

    // Up to four digits (the reading stops once the number reaches 1000).
    bool number(int& value, int& length) {
        blanks();
        qsizetype i = pos_;
        int n = 0;
        while (i < s_.size() && s_[i] >= u'0' && s_[i] <= u'9' && n < 1000) {
            n = n * 10 + (s_[i].unicode() - u'0');
            ++i;
        }
        if (i == pos_)
            return false;
        length = int(i - pos_);
        pos_ = i;
        value = n;
        return true;
    }

    bool character(QChar c) {
        blanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool dateSeparator(QChar literal) {
        return character(fs_.dateSeparator) || (!literal.isNull() && character(literal));
    }

    bool symbol(QStringView sym) {
        if (sym.isEmpty())
            return false;
        blanks();
        if (pos_ + sym.size() <= s_.size() &&
            s_.mid(pos_, sym.size()).compare(sym, Qt::CaseInsensitive) == 0) {
            pos_ += sym.size();
            return true;
        }
        return false;
    }

    bool date(double& value, int currentYear) {
        const DateOrder order = dateOrder(fs_.shortDateFormat);
        const QChar literal = literalDateSeparator(fs_.shortDateFormat);
        int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
        if (!(number(n1, l1) && dateSeparator(literal) && number(n2, l2)))
            return false;
        int y = 0, m = 0, d = 0;
        if (dateSeparator(literal)) {
            if (!number(n3, l3))
                return false;
            int yearLength = 0;
            switch (order) {
            case DateOrder::MDY:
                y = n3, yearLength = l3, m = n1, d = n2;
                break;
            case DateOrder::DMY:
                y = n3, yearLength = l3, m = n2, d = n1;
                break;
            case DateOrder::YMD:
                y = n1, yearLength = l1, m = n2, d = n3;
                break;
            }
            if (yearLength <= 2) {
                const int window = fs_.twoDigitYearCenturyWindow;
                const int base = currentYear - window;
                y += base / 100 * 100;
                if (window > 0 && y < base)
                    y += 100;
            }
        } else {
            y = currentYear;
            if (order == DateOrder::DMY)
                d = n1, m = n2;
            else
                m = n1, d = n2;
        }
        dateSeparator(literal);
        blanks();
        return TryEncodeDate(y, m, d, value);
    }

    bool time(double& value) {
        int baseHour = -1;
        if (symbol(fs_.timeAMString) || symbol(u"AM"))
            baseHour = 0;
        else if (symbol(fs_.timePMString) || symbol(u"PM"))
            baseHour = 12;
        if (baseHour >= 0)
            blanks();
        int hour = 0, min = 0, sec = 0, msec = 0, len = 0;
        if (!number(hour, len))
            return false;
        if (character(fs_.timeSeparator)) {
            if (!number(min, len))
                return false;
            if (character(fs_.timeSeparator)) {
                if (!number(sec, len))
                    return false;
                if (character(fs_.decimalSeparator) && !number(msec, len))
                    return false;
            }
        }
        if (baseHour < 0) {
            if (symbol(fs_.timeAMString) || symbol(u"AM"))
                baseHour = 0;
            else if (symbol(fs_.timePMString) || symbol(u"PM"))
                baseHour = 12;
        }
        if (baseHour >= 0) {
            if (hour == 0 || hour > 12)
                return false;
            if (hour == 12)
                hour = 0;
            hour += baseHour;
        }
        blanks();
        return TryEncodeTime(hour, min, sec, msec, value);
    }

private:
    QStringView s_;
    const FormatSettings& fs_;
    qsizetype pos_ = 0;
};

int yearOr(int currentYear) { return currentYear != 0 ? currentYear : CurrentYear(); }

[[noreturn]] void fail(const char* pattern, QStringView s) {
    throw EConvertError(QString::fromLatin1(pattern).arg(s));
}

} // namespace

bool TryStrToDate(QStringView s, double& value, const FormatSettings& fs, int currentYear) {
    Scanner sc(s, fs);
    double v = 0;
    if (!sc.date(v, yearOr(currentYear)) || !sc.atEnd())
        return false;
    value = v;
    return true;
}

bool TryStrToTime(QStringView s, double& value, const FormatSettings& fs) {
    Scanner sc(s, fs);
    double v = 0;
    if (!sc.time(v) || !sc.atEnd())
        return false;
    value = v;
    return true;
}

bool TryStrToDateTime(QStringView s, double& value, const FormatSettings& fs, int currentYear) {
    Scanner sc(s, fs);
    double date = 0, time = 0;
    // A date, optionally followed by a time; text left over is refused.
    if (sc.date(date, yearOr(currentYear)) && (sc.atEnd() || (sc.time(time) && sc.atEnd()))) {
        value = CombineDateTime(date, time);
        return true;
    }
    return TryStrToTime(s, value, fs);
}

double StrToDate(QStringView s, const FormatSettings& fs, int currentYear) {
    double v = 0;
    if (!TryStrToDate(s, v, fs, currentYear))
        fail("'%1' is not a valid date", s);
    return v;
}

double StrToTime(QStringView s, const FormatSettings& fs) {
    double v = 0;
    if (!TryStrToTime(s, v, fs))
        fail("'%1' is not a valid time", s);
    return v;
}

double StrToDateTime(QStringView s, const FormatSettings& fs, int currentYear) {
    double v = 0;
    if (!TryStrToDateTime(s, v, fs, currentYear))
        fail("'%1' is not a valid date and time", s);
    return v;
}

} // namespace rtl
