#pragma once
// The Delphi string routines the card language is defined by. Positions are
// 1-based and count UTF-16 code units; every conversion to Qt's 0-based
// indexes happens here, so callers never adjust positions by hand.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <QtGlobal>

namespace rtl {

// Up to count characters from position index. A count of 0 or less, or an
// index beyond the end, gives "". An index below 1 starts at 1 and keeps the
// count as it is (Copy('abc', 0, 2) is "ab").
QString Copy(QStringView s, qsizetype index, qsizetype count);
// Position of the first occurrence of sub in s, 0 when there is none and 0
// for an empty sub.
qsizetype Pos(QStringView sub, QStringView s);
// Removes count characters from position index; an index outside 1..length
// or a count of 0 or less removes nothing, a count past the end is cut.
void Delete(QString& s, qsizetype index, qsizetype count);
// Inserts sub before position index; below 1 acts as 1, beyond the end appends.
void Insert(QStringView sub, QString& s, qsizetype index);

enum ReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Delphi StringReplace: an empty old pattern leaves s unchanged.
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      int flags);

// Trimming removes characters of code 0 to 32 only (not Unicode spaces).
QString Trim(QStringView s);
QString TrimLeft(QStringView s);
QString TrimRight(QStringView s);

// ASCII-only case mapping: other characters are left as they are.
QString UpperCase(QStringView s);
QString LowerCase(QStringView s);
// Case mapping of every letter, one code unit at a time, so the length never
// changes ("straße" keeps its ß).
QString AnsiUpperCase(QStringView s);
QString AnsiLowerCase(QStringView s);
// AnsiUpperCase(a) == AnsiUpperCase(b), without building either: names are
// compared this way on every lookup.
bool SameUpper(QStringView a, QStringView b);
// a.compare(b, Qt::CaseInsensitive) == 0, without the Unicode folding tables
// while the characters that differ are ASCII: field and dataset names are
// looked up this way for every value a report prints.
bool SameText(QStringView a, QStringView b);

// The first position of c in s, or -1: a plain loop for the short names
// the evaluator splits on every lookup.
inline qsizetype IndexOfChar(QStringView s, char16_t c) {
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i].unicode() == c)
            return i;
    return -1;
}

// One character of AnsiUpperCase, ASCII without the table lookup.
inline char16_t UpperChar(char16_t c) {
    if (c < 128)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    return QChar(c).toUpper().unicode();
}

// AnsiUpperCase(s) on the stack for the usual short names: tables keyed by
// upper-cased names are probed without allocating.
class UpperCased {
public:
    explicit UpperCased(QStringView s) : buf_(s.size()) {
        for (qsizetype i = 0; i < s.size(); ++i)
            buf_[i] = UpperChar(s[i].unicode());
    }
    QStringView view() const { return QStringView(buf_.constData(), buf_.size()); }
    // A QString over the buffer, no copy; valid while this object lives.
    QString rawString() const {
        return QString::fromRawData(reinterpret_cast<const QChar*>(buf_.constData()), buf_.size());
    }

private:
    QVarLengthArray<char16_t, 64> buf_;
};

// Ordinal comparisons: the difference of the first differing code units,
// else the difference of the lengths. CompareText folds a-z onto A-Z.
int CompareStr(QStringView a, QStringView b);
int CompareText(QStringView a, QStringView b);
// Collation by a fixed locale (en_US unless given), never the host's LANG;
// the answers are -1, 0 or 1.
int AnsiCompareStr(const QString& a, const QString& b, const QString& localeName = QString());
int AnsiCompareText(const QString& a, const QString& b, const QString& localeName = QString());
// Sorts texts into AnsiCompareText's order (texts it finds equal keep their
// order), computing each text's collation key once.
void AnsiSortText(QStringList& texts, const QString& localeName = QString());

// Upper-case hexadecimal, at least digits digits (at most 32 of padding).
// A negative value prints its two's complement: 16 digits for the 64-bit
// form, 8 for the 32-bit one.
QString IntToHex(qint64 value, int digits);
QString IntToHex(qint32 value, int digits);

} // namespace rtl
