#include "runtime/data/sqlsubst.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace sqlsubst {

namespace {

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           u == u'.';
}

// The value kinds by how SQL text takes them.
enum class Sort { Integer, Floating, DateTime, Text, Other };

Sort sortOf(const var::Variant& v) {
    switch (v.type()) {
    case var::varShortInt: case var::varByte: case var::varSmallint: case var::varWord:
    case var::varInteger: case var::varLongWord: case var::varInt64: case var::varUInt64:
        return Sort::Integer;
    case var::varDouble: case var::varCurrency: case var::varFMTBcd: case var::varSQLTimeStampOffset:
        return Sort::Floating;
    case var::varDate: case var::varSQLTimeStamp:
        return Sort::DateTime;
    case var::varOleStr: case var::varString: case var::varUString:
        return Sort::Text;
    default:
        return Sort::Other;
    }
}

QString digits(const var::Variant& v) {
    return v.type() == var::varUInt64 ? QString::number(quint64(v.rawInt())) : QString::number(v.rawInt());
}

double floating(const var::Variant& v) {
    switch (v.type()) {
    case var::varCurrency: return double(v.rawInt()) / 10000.0;
    case var::varFMTBcd: return v.toDouble();
    default: return v.rawDouble();
    }
}

// SQL numbers always take ".", whatever the run's decimal separator is.
const rtl::FormatSettings& sqlNumbers() {
    static const rtl::FormatSettings fs = [] {
        rtl::FormatSettings f;
        f.decimalSeparator = u'.';
        return f;
    }();
    return fs;
}

QString isoDate(double dt) { return rtl::FormatDateTime(u"yyyy-mm-dd", dt); }

// A value's text where it is composed into a literal or a quoted name.
QString textForm(Style style, const var::Variant& v) {
    switch (sortOf(v)) {
    case Sort::Integer: return digits(v);
    case Sort::Floating: return rtl::FloatToStr(floating(v), sqlNumbers());
    case Sort::DateTime: return style == Style::MySql ? rtl::DateTimeToStr(v.rawDouble()) : isoDate(v.rawDouble());
    case Sort::Text: return v.rawString();
    case Sort::Other: break;
    }
    return QStringLiteral("Null");
}

const QRegularExpression& numberList() {
    static const QRegularExpression rx(QStringLiteral(
        "^\\s*[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?"
        "(\\s*,\\s*[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?)*\\s*$"));
    return rx;
}

bool isNumberText(const QString& s) {
    return !s.contains(u',') && numberList().match(s).hasMatch();
}

using K = db::SqlDialect::Kind;

// A token of code as the position rules look back at it.
struct Tok {
    enum Kind { None, Word, Punct, Value, Quoted } kind = None;
    QString word;   // upper-cased
    QChar punct;
    bool isWord(const char16_t* w) const { return kind == Word && word == w; }
    bool isPunct(char16_t c) const { return kind == Punct && punct == c; }
};

bool oneOf(const QString& w, std::initializer_list<const char16_t*> list) {
    for (const char16_t* x : list)
        if (w == x) return true;
    return false;
}

class Compiler {
public:
    Compiler(const Template& t, K kind) : t_(t), kind_(kind), dialect_(kind), nameQuotes_(dialect_.nameQuotes()) {
        for (qsizetype p = 0; p < t.parts.size(); ++p) {
            for (const QChar c : t.parts[p]) {
                s_ += c;
                site_.push_back(-1);
            }
            if (p < qsizetype(t.values.size())) {
                s_ += QChar(0xFFFC);
                site_.push_back(int(p));
            }
        }
        n_ = s_.size();
    }

    Compiled run() {
        Compiled out;
        if (t_.unclosed) {
            out.error = QString::fromUtf8(kUnclosed);
            return out;
        }
        qsizetype i = 0;
        while (i < n_ && error_.isEmpty()) i = step(i);
        endStatement();
        if (!error_.isEmpty()) {
            out.error = error_;
            return out;
        }
        out.statements = std::move(statements_);
        out.warnings = warnings_;
        return out;
    }

private:
    bool isSite(qsizetype i) const { return i < n_ && site_[size_t(i)] >= 0; }
    const var::Variant& value(qsizetype i) const { return t_.values[size_t(site_[size_t(i)])]; }
    QChar at(qsizetype i) const { return i < n_ && !isSite(i) ? s_[i] : QChar(); }

    bool isStringQuote(QChar c) const { return c == u'\'' || (kind_ == K::MySql && c == u'"'); }
    bool isNameQuote(QChar c) const { return !c.isNull() && nameQuotes_.contains(c); }
    static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c.isMark(); }

    bool lineComment(qsizetype i) const {
        const QChar c = at(i);
        if (kind_ == K::MySql && c == u'#') return true;
        if (c != u'-' || at(i + 1) != u'-') return false;
        if (kind_ != K::MySql) return true;
        // MySQL: "--" starts a comment only before a blank, a control character or the end
        if (i + 2 >= n_) return true;
        if (isSite(i + 2)) return false;
        const QChar d = s_[i + 2];
        return d.isSpace() || d.unicode() < 32;
    }

    // Copies comment text; values inside give nothing.
    void copyComment(qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (!isSite(k)) sql_ += s_[k];
    }

    qsizetype blockCommentEnd(qsizetype i) const {
        int depth = 0;
        qsizetype k = i;
        while (k < n_) {
            if (at(k) == u'/' && at(k + 1) == u'*') {
                // only SQL Server nests them
                if (depth == 0 || kind_ == K::MsSql) ++depth;
                k += 2;
            } else if (at(k) == u'*' && at(k + 1) == u'/') {
                k += 2;
                if (--depth == 0) return k;
            } else {
                ++k;
            }
        }
        return n_;
    }

    qsizetype step(qsizetype i) {
        if (isSite(i)) {
            codeValue(value(i));
            return i + 1;
        }
        const QChar c = s_[i];
        if (c.isSpace()) {
            sql_ += c;
            return i + 1;
        }
        if (lineComment(i)) {
            qsizetype j = i;
            while (j < n_ && (isSite(j) || s_[j] != u'\n')) ++j;
            copyComment(i, j);
            return j;
        }
        if (c == u'/' && at(i + 1) == u'*') {
            if (kind_ == K::MySql && (at(i + 2) == u'!' || (at(i + 2) == u'M' && at(i + 3) == u'!'))) {
                // an executable comment: its content is code
                const qsizetype len = at(i + 2) == u'!' ? 3 : 4;
                sql_ += s_.mid(i, len);
                execComment_ = true;
                return i + len;
            }
            const qsizetype j = blockCommentEnd(i);
            copyComment(i, j);
            return j;
        }
        if (execComment_ && c == u'*' && at(i + 1) == u'/') {
            sql_ += QStringLiteral("*/");
            execComment_ = false;
            return i + 2;
        }
        if (isStringQuote(c)) return literal(i, QString());
        if (isNameQuote(c)) return quotedName(i);
        if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n_ && !isSite(j) && isWordChar(s_[j])) ++j;
            const QString word = s_.mid(i, j - i);
            if (isStringQuote(at(j)) && isLiteralPrefix(word)) return literal(j, word);
            emitWord(word);
            return j;
        }
        code_ = true;
        if (c == u':') {
            // "::" is a ":" of the SQL text; nothing else reads ":name"
            const qsizetype next = at(i + 1) == u':' ? i + 2 : i + 1;
            if (isWordChar(at(next))) ownMarks_ = true;
            sql_ += u':';
            punct(u':');
            return next;
        }
        if (c == u'?' || (kind_ == K::Sqlite && (c == u'@' || c == u'$') && isWordChar(at(i + 1))))
            ownMarks_ = true;
        if (c == u';' && parens_ == 0 && !execComment_) {
            settleBlocks(QString());
            if (blocks_ == 0) {
                endStatement();
                return i + 1;
            }
        }
        if (c == u'(') ++parens_;
        if (c == u')' && parens_ > 0) --parens_;
        sql_ += c;
        punct(c);
        return i + 1;
    }

    bool isLiteralPrefix(const QString& w) const {
        const QString u = w.toUpper();
        switch (kind_) {
        case K::MySql: return u == u"N" || u == u"X" || u == u"B" || w.startsWith(u'_');
        case K::MsSql: return u == u"N";
        case K::Sqlite: return u == u"X";
        }
        return false;
    }

    void punct(QChar c) {
        prev2_ = prev_;
        prev_ = Tok{Tok::Punct, {}, c};
    }

    void token(Tok::Kind k) {
        prev2_ = prev_;
        prev_ = Tok{k, {}, {}};
    }

    void emitWord(const QString& word) {
        code_ = true;
        sql_ += word;
        const QString u = word.toUpper();
        settleBlocks(u);
        prev2_ = prev_;
        prev_ = Tok{Tok::Word, u, {}};
    }

    // Statement ends inside routine bodies and BEGIN ... END blocks are not
    // statement ends.
    void settleBlocks(const QString& word) {
        const bool endOfStatement = word.isEmpty();
        bool consumed = false;
        if (pendingEnd_) {
            pendingEnd_ = false;
            if (!oneOf(word, {u"IF", u"LOOP", u"WHILE", u"REPEAT"})) {
                if (blocks_ > 0) --blocks_;
                consumed = oneOf(word, {u"CASE", u"TRY", u"CATCH"});
            } else {
                consumed = true;
            }
        }
        if (pendingBegin_) {
            pendingBegin_ = false;
            if (!endOfStatement && !oneOf(word, {u"TRAN", u"TRANSACTION", u"DISTRIBUTED", u"WORK"})) ++blocks_;
        }
        if (endOfStatement || consumed) return;
        if (firstWord_.isEmpty()) firstWord_ = word;
        if (firstWord_ == u"CREATE" && oneOf(word, {u"TRIGGER", u"PROCEDURE", u"FUNCTION", u"EVENT"}))
            routine_ = true;
        if (kind_ != K::MsSql && !routine_) return;
        if (word == u"BEGIN") pendingBegin_ = true;
        else if (word == u"CASE") ++blocks_;
        else if (word == u"END") pendingEnd_ = true;
    }

    // A quoted literal. prefix: N, X, B or a character set written against it.
    qsizetype literal(qsizetype i, const QString& prefix) {
        const QChar q = s_[i];
        qsizetype j = i + 1;
        QString composed;
        bool values = false, closed = false;
        while (j < n_) {
            if (isSite(j)) {
                values = true;
                composed += textForm(t_.style, value(j));
                ++j;
                continue;
            }
            const QChar c = s_[j];
            if (c == q) {
                if (at(j + 1) == q) {
                    composed += q;
                    j += 2;
                    continue;
                }
                closed = true;
                ++j;
                break;
            }
            if (kind_ == K::MySql && c == u'\\' && j + 1 < n_ && !isSite(j + 1)) {
                composed += mysqlEscape(s_[j + 1]);
                j += 2;
                continue;
            }
            composed += c;
            ++j;
        }
        code_ = true;
        if (!closed || !values) {
            // as written: an unclosed literal is the database's to report
            if (prefix.isEmpty()) separate(q);
            sql_ += prefix;
            copyComment(i, j);
            token(Tok::Quoted);
            return j;
        }
        const QString p = prefix.toUpper();
        const bool typed = p == u"X" || p == u"B" ||
                           (prefix.isEmpty() && prev_.kind == Tok::Word &&
                            oneOf(prev_.word, {u"DATE", u"TIME", u"TIMESTAMP", u"INTERVAL", u"AS"}));
        if (typed) {
            // no parameter can stand here: the driver's own literal of the composed text
            if (prefix.isEmpty()) separate(u'\'');
            sql_ += (p == u"X" || p == u"B" ? prefix : QString()) + dialect_.quoteText(composed);
        } else {
            sql_ += u'?';
            binds_ << composed;
        }
        token(Tok::Quoted);
        return j;
    }

    static QString mysqlEscape(QChar c) {
        switch (c.unicode()) {
        case u'0': return QString(QChar(0));
        case u'b': return QStringLiteral("\b");
        case u'n': return QStringLiteral("\n");
        case u'r': return QStringLiteral("\r");
        case u't': return QStringLiteral("\t");
        case u'Z': return QString(QChar(0x1A));
        case u'%': return QStringLiteral("\\%");
        case u'_': return QStringLiteral("\\_");
        default: return QString(c);
        }
    }

    // A quote opening a token right after the same quote character would
    // read as a doubled quote: keep them apart.
    void separate(QChar open) {
        if (!sql_.isEmpty() && sql_.back() == open) sql_ += u' ';
    }

    qsizetype quotedName(qsizetype i) {
        const QChar open = s_[i];
        const QChar close = open == u'[' ? QChar(u']') : open;
        const bool doubles = !(open == u'[' && kind_ == K::Sqlite);
        qsizetype j = i + 1;
        QString out(open);
        bool closed = false;
        while (j < n_) {
            if (isSite(j)) {
                const QString t = textForm(t_.style, value(j));
                if (t.contains(close) || t.contains(QChar(0)) || t.contains(u'\n') || t.contains(u'\r')) {
                    error_ = QString::fromUtf8(kBadQuotedName);
                    return n_;
                }
                out += t;
                ++j;
                continue;
            }
            const QChar c = s_[j];
            out += c;
            ++j;
            if (c == close) {
                if (doubles && at(j) == close) {
                    out += close;
                    ++j;
                    continue;
                }
                closed = true;
                break;
            }
        }
        code_ = true;
        separate(open);
        if (closed) {
            sql_ += out;
        } else {
            sql_ += open;
            copyComment(i + 1, j);
        }
        token(Tok::Quoted);
        return j;
    }

    void emitNumber(const QString& text) {
        // "-" and a negative number would read as a comment
        if (text.startsWith(u'-') && !sql_.isEmpty() && sql_.back() == u'-') sql_ += u'(' + text + u')';
        else sql_ += text;
    }

    void bind(const QVariant& v) {
        sql_ += u'?';
        binds_ << v;
    }

    bool namePosition() const {
        if (prev_.isPunct(u'.')) return true;
        if (prev_.kind != Tok::Word) return false;
        if (oneOf(prev_.word, {u"FROM", u"JOIN", u"INTO", u"UPDATE", u"TABLE"})) return true;
        return prev_.word == u"BY" && prev2_.kind == Tok::Word && oneOf(prev2_.word, {u"ORDER", u"GROUP"});
    }

    bool valueListPosition() const { return prev_.isPunct(u'(') && prev2_.isWord(u"IN"); }

    // A comma list of (dotted) names, each with an optional ASC or DESC, as
    // the dialect writes it; empty when the text is not one.
    QString names(const QString& text) const {
        db::NameRules rules;
        rules.separators = QStringLiteral(",");
        rules.directions = true;
        rules.plainOnly = true;
        rules.quotes = nameQuotes_;
        const auto items = db::parseNames(text, rules);
        if (!items) return {};
        QStringList out;
        for (const db::NameItem& item : *items) {
            QStringList parts;
            for (qsizetype p = 0; p < item.parts.size(); ++p)
                parts << (item.quoted[size_t(p)] ? dialect_.quoteName(item.parts[p]) : item.parts[p]);
            QString one = parts.join(u'.');
            if (item.hasDirection) one += item.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
            out << one;
        }
        return out.join(QStringLiteral(", "));
    }

    void codeValue(const var::Variant& v) {
        code_ = true;
        switch (sortOf(v)) {
        case Sort::Integer:
            emitNumber(digits(v));
            break;
        case Sort::Floating: {
            const double d = floating(v);
            if (std::isfinite(d)) emitNumber(rtl::FloatToStr(d, sqlNumbers()));
            else sql_ += QStringLiteral("NULL");
            break;
        }
        case Sort::DateTime:
            if (t_.style == Style::MySql) bind(textForm(t_.style, v));
            else bind(QDate::fromString(isoDate(v.rawDouble()), Qt::ISODate));
            break;
        case Sort::Text: {
            const QString& text = v.rawString();
            if (t_.style == Style::MySql) {
                if (namePosition()) {
                    const QString n = names(text);
                    if (!n.isEmpty()) {
                        separate(n.front());
                        sql_ += n;
                        break;
                    }
                }
                if (valueListPosition() && numberList().match(text).hasMatch()) {
                    sql_ += text.trimmed();
                    break;
                }
                if (!isNumberText(text) && !warnings_.contains(QString::fromUtf8(kTextBound)))
                    warnings_ << QString::fromUtf8(kTextBound);
            }
            bind(text);
            break;
        }
        case Sort::Other:
            sql_ += QStringLiteral("NULL");
            break;
        }
        token(Tok::Value);
    }

    void endStatement() {
        settleBlocks(QString());
        if (code_) {
            if (ownMarks_ && !binds_.isEmpty() && error_.isEmpty()) error_ = QString::fromUtf8(kOwnMarks);
            statements_.push_back(db::Statement{sql_.trimmed(), binds_});
        }
        sql_.clear();
        binds_.clear();
        code_ = ownMarks_ = execComment_ = false;
        parens_ = blocks_ = 0;
        routine_ = pendingBegin_ = pendingEnd_ = false;
        firstWord_.clear();
        prev_ = prev2_ = Tok{};
    }

    const Template& t_;
    K kind_;
    db::SqlDialect dialect_;
    QString nameQuotes_;
    QString s_;
    std::vector<int> site_;
    qsizetype n_ = 0;

    std::vector<db::Statement> statements_;
    QStringList warnings_;
    QString error_;

    QString sql_;
    QVariantList binds_;
    bool code_ = false, ownMarks_ = false, execComment_ = false;
    int parens_ = 0, blocks_ = 0;
    bool routine_ = false, pendingBegin_ = false, pendingEnd_ = false;
    QString firstWord_;
    Tok prev_, prev2_;
};

} // namespace

Template scan(const QString& text, Style style, const Evaluate& evaluate) {
    Template t;
    t.style = style;
    QString part;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c != u'$' || i + 1 >= n) {
            part += c;
            ++i;
            continue;
        }
        const QChar d = text[i + 1];
        if (d == u'$') {
            part += u'$';
            i += 2;
        } else if (d == u'(') {
            int depth = 1;
            qsizetype j = i + 2;
            while (j < n && depth > 0) {
                if (text[j] == u'(') ++depth;
                else if (text[j] == u')') --depth;
                ++j;
            }
            if (depth > 0) {
                t.unclosed = true;
                part += QStringView(text).sliced(i);
                break;
            }
            t.parts << part;
            part.clear();
            t.values.push_back(evaluate(text.mid(i + 2, j - i - 3)));
            i = j;
        } else if (isNameChar(d)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j])) ++j;
            t.parts << part;
            part.clear();
            t.values.push_back(evaluate(text.mid(i + 1, j - i - 1)));
            i = j;
        } else {
            part += u'$';
            ++i;
        }
    }
    t.parts << part;
    return t;
}

QString legacyValue(Style style, const var::Variant& v) {
    switch (v.type()) {
    case var::varByte: case var::varSmallint: case var::varWord: case var::varInteger:
    case var::varLongWord: case var::varInt64: case var::varUInt64:
        return digits(v);
    default: break;
    }
    switch (sortOf(v)) {
    case Sort::Floating: return rtl::FloatToStr(floating(v));
    case Sort::DateTime:
        return style == Style::MySql ? rtl::DateTimeToStr(v.rawDouble())
                                     : u'\'' + isoDate(v.rawDouble()) + u'\'';
    case Sort::Text:
        return style == Style::MySql ? EscapeMySQL(v.rawString()) : u'\'' + EscapeMSSQL(v.rawString()) + u'\'';
    default: break;
    }
    return QStringLiteral("Null");
}

QString Template::text() const {
    QString out = parts.value(0);
    for (size_t k = 0; k < values.size(); ++k) out += legacyValue(style, values[k]) + parts.value(qsizetype(k) + 1);
    return out;
}

Compiled compile(const Template& t, db::SqlDialect::Kind dialect) {
    return Compiler(t, dialect).run();
}

} // namespace sqlsubst

QString EscapeMySQL(const QString& S) {
    QString out;
    out.reserve(S.size());
    for (const QChar c : S) {
        if (c == u'\'' || c == u'?') out += u'`';
        else if (c == u':') out += QStringLiteral("::");
        else if (c == u'\\') out += QStringLiteral("\\\\");
        else out += c;
    }
    return out;
}

QString EscapeMSSQL(const QString& S) {
    return QString(S).replace(u'\'', QStringLiteral("''"));
}
