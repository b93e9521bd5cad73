#include "platform/rtl/strutils.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <vector>

namespace rtl {

QString Copy(QStringView s, qsizetype index, qsizetype count) {
    const qsizetype len = s.size();
    if (index < 1)
        index = 1;
    if (count <= 0 || index > len)
        return QString();
    const qsizetype from = index - 1;
    return s.mid(from, std::min(count, len - from)).toString();
}

qsizetype Pos(QStringView sub, QStringView s) {
    if (sub.isEmpty())
        return 0;
    return s.indexOf(sub) + 1; // indexOf answers -1 when missing
}

void Delete(QString& s, qsizetype index, qsizetype count) {
    const qsizetype len = s.size();
    if (index < 1 || index > len || count <= 0)
        return;
    s.remove(index - 1, std::min(count, len - index + 1));
}

void Insert(QStringView sub, QString& s, qsizetype index) {
    if (sub.isEmpty())
        return;
    index = std::clamp<qsizetype>(index, 1, s.size() + 1);
    s.insert(index - 1, sub);
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      int flags) {
    if (oldPattern.isEmpty())
        return s;
    const bool ignoreCase = flags & rfIgnoreCase;
    // Matching on per-character upper case keeps positions aligned with s.
    const QString searchIn = ignoreCase ? AnsiUpperCase(s) : QString();
    const QString pattern = ignoreCase ? AnsiUpperCase(oldPattern) : QString();
    const QString& hay = ignoreCase ? searchIn : s;
    const QString& needle = ignoreCase ? pattern : oldPattern;

    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = hay.indexOf(needle, from);
        if (at < 0)
            break;
        result.append(QStringView(s).mid(from, at - from));
        result.append(newPattern);
        from = at + needle.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    if (from == 0)
        return s;
    result.append(QStringView(s).mid(from));
    return result;
}

namespace {
inline bool isTrimmed(QChar c) { return c.unicode() <= 32; }
} // namespace

QString Trim(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimmed(s[b]))
        ++b;
    while (e > b && isTrimmed(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

QString TrimLeft(QStringView s) {
    qsizetype b = 0;
    while (b < s.size() && isTrimmed(s[b]))
        ++b;
    return s.mid(b).toString();
}

QString TrimRight(QStringView s) {
    qsizetype e = s.size();
    while (e > 0 && isTrimmed(s[e - 1]))
        --e;
    return s.left(e).toString();
}

QString UpperCase(QStringView s) {
    QString r = s.toString();
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

QString LowerCase(QStringView s) {
    QString r = s.toString();
    for (QChar& c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

QString AnsiUpperCase(QStringView s) {
    QString r = s.toString();
    for (QChar& c : r)
        c = c.toUpper();
    return r;
}

bool SameUpper(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && a[i].toUpper() != b[i].toUpper())
            return false;
    return true;
}

bool SameText(QStringView a, QStringView b) {
    // The comparison folds one code unit for one: other lengths never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 128 || y >= 128)
            return a.compare(b, Qt::CaseInsensitive) == 0;  // the full folding decides
        const char16_t lower = x | 0x20;
        if (lower != (y | 0x20) || lower < u'a' || lower > u'z')
            return false;
    }
    return true;
}

QString AnsiLowerCase(QStringView s) {
    QString r = s.toString();
    for (QChar& c : r)
        c = c.toLower();
    return r;
}

namespace {
inline char16_t foldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

template <typename Fold>
int compareOrdinal(QStringView a, QStringView b, Fold fold) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fold(a[i].unicode());
        const char16_t y = fold(b[i].unicode());
        if (x != y)
            return int(x) - int(y);
    }
    return int(a.size() - b.size());
}

const QCollator& collator(const QString& localeName, bool caseSensitive) {
    // Building a collator is costly; keep the last one per sensitivity.
    struct Cached {
        QString name;
        QCollator collator;
    };
    static Cached cache[2];
    const QString name = localeName.isEmpty() ? QStringLiteral("en_US") : localeName;
    Cached& c = cache[caseSensitive ? 1 : 0];
    if (c.name != name) {
        c.collator = QCollator(QLocale(name));
        c.collator.setCaseSensitivity(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
        c.name = name;
    }
    return c.collator;
}

int collate(const QString& a, const QString& b, const QString& localeName, bool caseSensitive) {
    const int r = collator(localeName, caseSensitive).compare(a, b);
    return (r > 0) - (r < 0);
}
} // namespace

int CompareStr(QStringView a, QStringView b) {
    return compareOrdinal(a, b, [](char16_t c) { return c; });
}

int CompareText(QStringView a, QStringView b) { return compareOrdinal(a, b, foldAscii); }

int AnsiCompareStr(const QString& a, const QString& b, const QString& localeName) {
    return collate(a, b, localeName, true);
}

int AnsiCompareText(const QString& a, const QString& b, const QString& localeName) {
    return collate(a, b, localeName, false);
}

void AnsiSortText(QStringList& texts, const QString& localeName) {
    const QCollator& c = collator(localeName, false);
    struct Keyed {
        QCollatorSortKey key;
        QString text;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(texts.size()));
    for (QString& t : texts)
        keyed.push_back({c.sortKey(t), std::move(t)});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key.compare(b.key) < 0; });
    for (qsizetype i = 0; i < texts.size(); ++i)
        texts[i] = std::move(keyed[size_t(i)].text);
}

namespace {
QString hexDigits(quint64 v, int digits) {
    digits = std::clamp(digits, 0, 32);
    char16_t buf[32];
    int n = 0;
    do {
        buf[n++] = u"0123456789ABCDEF"[v & 15];
        v >>= 4;
    } while (v != 0);
    QString r;
    r.reserve(std::max(n, digits));
    for (int i = n; i < digits; ++i)
        r.append(u'0');
    while (n > 0)
        r.append(QChar(buf[--n]));
    return r;
}
} // namespace

QString IntToHex(qint64 value, int digits) { return hexDigits(quint64(value), digits); }

QString IntToHex(qint32 value, int digits) { return hexDigits(quint32(value), digits); }

} // namespace rtl
