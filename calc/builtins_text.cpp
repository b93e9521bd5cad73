// Text functions (1-based positions over UTF-16 code units) and the byte
// functions over the ANSI form, the text in the system code page.
#include "calc/builtins_routines.h"
#include "calc/mysys.h"

#include "platform/codepage/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/filename.h"
#include "platform/rtl/formatting.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/strings/stringlist.h"

namespace calc::builtin {

namespace {

bool isNumberKind(quint16 t) {
    switch (t) {
    case var::varSmallint: case var::varInteger: case var::varShortInt: case var::varByte:
    case var::varWord: case var::varLongWord: case var::varInt64: case var::varUInt64:
    case var::varDouble: case var::varCurrency: case var::varSQLTimeStampOffset:
    case var::varFMTBcd:
        return true;
    default:
        return false;
    }
}

// A character below 256 that the system code page marks as the first of two
// bytes; only far-east pages have such bytes.
bool isLeadChar(QChar c) {
    return c.unicode() < 256 && codepage::isSystemLeadByte(uchar(c.unicode()));
}

QByteArray ansiOf(V s) { return codepage::fromUnicode(textOf(s), codepage::systemCodePage()); }

Variant ansiText(const QByteArray& bytes) {
    return ansiResult(codepage::toUnicode(bytes, codepage::systemCodePage()));
}

// Whether each byte of an ANSI text is the second byte of a pair.
std::vector<bool> trailBytes(const QByteArray& bytes) {
    const int cp = codepage::systemCodePage();
    std::vector<bool> trail(std::size_t(bytes.size()), false);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (codepage::isLeadByte(cp, uchar(bytes[i])) && i + 1 < bytes.size()) {
            trail[std::size_t(i + 1)] = true;
            ++i;
        }
    }
    return trail;
}

} // namespace

Variant Len(V s) { return Variant(int(textOf(s).size())); }

Variant Mid(V s, V start, V count) {
    const QString text = textOf(s);
    const int from = integerOf(start), n = integerOf(count);
    if (!codepage::systemIsFarEast())
        return textResult(rtl::Copy(text, from, n));
    // On far-east systems a lead-byte character and the one after it are one unit.
    const auto step = [&text](qsizetype i) {
        return (isLeadChar(text[i]) && i + 1 < text.size()) ? 2 : 1;
    };
    qsizetype i = 0;
    for (int unit = 1; i < text.size() && unit < from; ++unit)
        i += step(i);
    if (n <= 0 || i >= text.size())
        return textResult(QString());
    const qsizetype begin = i;
    for (int taken = 0; i < text.size() && taken < n; ++taken)
        i += step(i);
    return textResult(text.mid(begin, i - begin));
}

Variant Delete(V s, V start, V count) {
    QString text = textOf(s);
    rtl::Delete(text, integerOf(start), integerOf(count));
    return textResult(text);
}

Variant Insert(V part, V s, V position) {
    QString text = textOf(s);
    rtl::Insert(textOf(part), text, integerOf(position));
    return textResult(text);
}

Variant Pos(V part, V s) {
    if (part.isNull() || s.isNull())
        return Variant(0);
    return Variant(int(rtl::Pos(textOf(part), textOf(s))));
}

Variant InStr(V s, V part) { return Pos(part, s); }

Variant Replace(V s, V oldPart, V newPart) {
    return textResult(rtl::StringReplace(textOf(s), textOf(oldPart), textOf(newPart), rtl::rfReplaceAll));
}

Variant Lower(V s) { return textResult(rtl::LowerCase(textOf(s))); }
Variant Upper(V s) { return textResult(rtl::UpperCase(textOf(s))); }
Variant AnsiLowerCase(V s) { return textResult(rtl::AnsiLowerCase(textOf(s))); }
Variant AnsiUpperCase(V s) { return textResult(rtl::AnsiUpperCase(textOf(s))); }
Variant Trim(V s) { return textResult(rtl::Trim(textOf(s))); }
Variant LTrim(V s) { return textResult(rtl::TrimLeft(textOf(s))); }
Variant RTrim(V s) { return textResult(rtl::TrimRight(textOf(s))); }

Variant Chr(V n) { return textResult(QString(QChar(char16_t(integerOf(n))))); }

Variant Ord(V x) {
    if (x.isString()) {
        const QString& s = x.rawString();
        return Variant(s.isEmpty() ? 0 : int(s[0].unicode()));
    }
    return Variant(integerOf(x));
}

Variant Format(V format, V v) {
    if (v.isNull())
        return textResult(QString());
    rtl::FormatArg arg;
    if (v.isInteger()) {
        const quint16 t = v.type();
        arg = (t == var::varInt64 || t == var::varUInt64 || t == var::varLongWord)
                  ? rtl::FormatArg::fromInt64(v.toInt64())
                  : rtl::FormatArg::fromInt32(v.toInt());
    } else if (v.type() == var::varDouble || v.type() == var::varCurrency) {
        arg = rtl::FormatArg::fromDouble(v.toDouble());
    } else {
        arg = rtl::FormatArg::fromVariant([&v] { return var::VarToStr(v); });
    }
    return textResult(rtl::Format(textOf(format), arg));
}

Variant FormatFloat(V format, V x) {
    if (x.isNull())
        return Variant();
    return textResult(rtl::FormatFloat(textOf(format), numberOf(x)));
}

Variant Text(V x, V format) {
    if (isNumberKind(x.type()))
        return textResult(rtl::FormatFloat(textOf(format), x.toDouble()));
    if (x.type() == var::varDate)
        return textResult(rtl::FormatDateTime(textOf(format), x.toDateTime()));
    return textResult(QString());
}

Variant Hex(V n, V digits) { return textResult(rtl::IntToHex(n.toInt64(), integerOf(digits))); }

Variant Hex2Dec(V s) {
    QString digits;
    for (const QChar c : textOf(s)) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'))
            digits.append(c);
    }
    if (digits.isEmpty())
        return Variant(0);
    return Variant(rtl::StrToInt(u'$' + digits));
}

Variant IntToStr(V n) { return textResult(QString::number(n.toInt64())); }

Variant FloatToStr(V x) { return textResult(rtl::FloatToStr(numberOf(x))); }

Variant Str(V x) {
    if (x.isString())
        return x;
    if (x.type() == var::varUInt64)
        return textResult(QString::number(quint64(x.rawInt())));
    if (x.isInteger())
        return textResult(QString::number(x.toInt64()));
    if (isNumberKind(x.type()))
        return textResult(rtl::FloatToStr(x.toDouble()));
    return Variant();
}

Variant StrToInt(V s) { return Variant(rtl::StrToInt(textOf(s))); }
Variant StrToFloat(V s) { return Variant(rtl::StrToFloat(textOf(s))); }

Variant Value(V s) {
    const QString text = textOf(s);
    if (text.isEmpty())
        return Variant(-1);
    if (text.contains(u'.'))
        return Variant(rtl::StrToFloat(text));
    return Variant(rtl::StrToInt(text));
}

Variant CompareStr(V a, V b) { return Variant(rtl::CompareStr(textOf(a), textOf(b))); }
Variant CompareText(V a, V b) { return Variant(rtl::CompareText(textOf(a), textOf(b))); }
Variant AnsiCompareStr(V a, V b) { return Variant(rtl::AnsiCompareStr(textOf(a), textOf(b))); }
Variant AnsiCompareText(V a, V b) { return Variant(rtl::AnsiCompareText(textOf(a), textOf(b))); }

Variant Like(V a, V b) {
    if (a.isNull() || b.isNull())
        return textResult(QString());
    const QString s1 = textOf(a), s2 = textOf(b);
    const bool farEast = codepage::systemIsFarEast();
    QString best;
    qsizetype i = 0;
    while (i < s1.size()) {
        // Only the first occurrence of each starting character is tried.
        qsizetype j = s2.indexOf(s1[i]);
        if (j < 0) {
            ++i;
            continue;
        }
        const qsizetype start = j;
        while (i < s1.size() && j < s2.size()) {
            if (farEast && isLeadChar(s1[i])) {
                if (!(isLeadChar(s2[j]) && s1[i] == s2[j] && i + 1 < s1.size() &&
                      j + 1 < s2.size() && s1[i + 1] == s2[j + 1]))
                    break;
                i += 2;
                j += 2;
                continue;
            }
            if (s1[i] == u' ' || s1[i] != s2[j])
                break;
            ++i;
            ++j;
        }
        if (j - start > best.size())
            best = s2.mid(start, j - start);
        ++i;
    }
    return textResult(best);
}

Variant Html(V s) {
    const QString text = textOf(s);
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype e = i;
        while (e < text.size() && text[e] != u'\r' && text[e] != u'\n')
            ++e;
        out.append(QStringView(text).mid(i, e - i));
        out.append(u"<br/>");
        if (e < text.size() && text[e] == u'\r' && e + 1 < text.size() && text[e + 1] == u'\n')
            ++e;
        i = e + 1;
    }
    return textResult(out);
}

Variant Nbsp() { return textResult(QStringLiteral("&#160;")); }

Variant Img(V text, V name) {
    const QString t = textOf(text);
    const qsizetype open = rtl::Pos(u"{", t);
    if (open == 0)
        return textResult(t);
    const qsizetype close = rtl::Pos(u"}", t);
    const QString inner = rtl::Trim(rtl::Copy(t, open + 1, close - open - 1));
    const QString tag = QStringLiteral("<img src=\"") + SessionList().value(u"ip") +
                        SessionList().value(u"image") + u'/' + inner + textOf(name) +
                        QStringLiteral("\"/>");
    return textResult(rtl::Copy(t, 1, open - 1) + tag + rtl::Copy(t, close + 1, t.size()));
}

Variant VarToStr(V x) { return textResult(textOf(x)); }

Variant ExtractFileDir(V path) { return textResult(rtl::ExtractFileDir(textOf(path))); }
Variant ExtractFileDrive(V path) { return textResult(rtl::ExtractFileDrive(textOf(path))); }
Variant ExtractFileExt(V path) { return textResult(rtl::ExtractFileExt(textOf(path))); }
Variant ExtractFileName(V path) { return textResult(rtl::ExtractFileName(textOf(path))); }
Variant ExtractFilePath(V path) { return textResult(rtl::ExtractFilePath(textOf(path))); }

// --- bytes of the ANSI form --------------------------------------------------

Variant Asc(V s) {
    const QByteArray bytes = ansiOf(s);
    if (bytes.isEmpty())
        throw rtl::EConvertError(QStringLiteral("ASC of an empty text"));
    return Variant(int(uchar(bytes[0])));
}

Variant Ansi(V s) { return ansiText(ansiOf(s)); }

Variant AnsiLength(V s) { return Variant(int(ansiOf(s).size())); }

Variant AnsiMid(V s, V start, V count) {
    const QByteArray bytes = ansiOf(s);
    const int n = integerOf(count);
    qsizetype from = std::max(integerOf(start), 1) - 1;
    if (n <= 0 || from >= bytes.size())
        return ansiResult(QString());
    qsizetype to = std::min<qsizetype>(bytes.size(), from + n);
    // Never split a pair: a second byte at the start and a first byte at the
    // end go, with their partners outside the piece.
    const std::vector<bool> trail = trailBytes(bytes);
    if (trail[std::size_t(from)])
        ++from;
    if (to > from && to < bytes.size() && trail[std::size_t(to)])
        --to;
    return ansiText(bytes.mid(from, std::max<qsizetype>(to - from, 0)));
}

Variant AnsiPos(V part, V s) {
    const QByteArray needle = ansiOf(part), hay = ansiOf(s);
    if (needle.isEmpty())
        return Variant(0);
    const std::vector<bool> trail = trailBytes(hay);
    // A match counts only where a character starts.
    for (qsizetype at = hay.indexOf(needle); at >= 0; at = hay.indexOf(needle, at + 1))
        if (!trail[std::size_t(at)])
            return Variant(int(at + 1));
    return Variant(0);
}

Variant AnsiDelete(V s, V start, V count) {
    QByteArray bytes = ansiOf(s);
    const int from = integerOf(start), n = integerOf(count);
    if (from >= 1 && from <= bytes.size() && n > 0)
        bytes.remove(from - 1, std::min<qsizetype>(n, bytes.size() - from + 1));
    return ansiText(bytes);
}

Variant AnsiInsert(V part, V s, V position) {
    QByteArray bytes = ansiOf(s);
    const qsizetype at = std::clamp<qsizetype>(integerOf(position), 1, bytes.size() + 1);
    bytes.insert(at - 1, ansiOf(part));
    return ansiText(bytes);
}

Variant LeadByte(V s, V i) {
    const QString text = textOf(s);
    const int at = integerOf(i);
    if (at < 1 || at > text.size())
        throw rtl::EConvertError(QStringLiteral("LEADBYTE position %1 outside the text").arg(at));
    return Variant(isLeadChar(text[at - 1]));
}

} // namespace calc::builtin
