#include "platform/db/filter.h"

#include "platform/db/dbtypes.h"
#include "platform/db/field.h"

#include <QRegularExpression>
#include <cmath>

namespace db {

namespace {

enum class Tok { End, Name, Text, Number, Op, LParen, RParen, And, Or, Not, Is, Null, Like };

struct Token {
    Tok kind = Tok::End;
    QString text;
};

class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}
    Token next() {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
        if (i_ >= s_.size()) return {Tok::End, {}};
        const QChar c = s_[i_];
        if (c == u'(') { ++i_; return {Tok::LParen, "("}; }
        if (c == u')') { ++i_; return {Tok::RParen, ")"}; }
        if (c == u'\'') return quoted(u'\'', Tok::Text);
        if (c == u'"') return quoted(u'"', Tok::Name);
        if (c == u'[') {
            const int end = s_.indexOf(u']', i_ + 1);
            if (end < 0) raise(msg::FilterSyntax);
            Token t{Tok::Name, s_.mid(i_ + 1, end - i_ - 1)};
            i_ = end + 1;
            return t;
        }
        if (c == u'<' || c == u'>' || c == u'=') {
            QString op(c);
            ++i_;
            if (i_ < s_.size() && (s_[i_] == u'=' || (c == u'<' && s_[i_] == u'>'))) op += s_[i_++];
            return {Tok::Op, op};
        }
        if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && i_ + 1 < s_.size() &&
                            (s_[i_ + 1].isDigit() || s_[i_ + 1] == u'.'))) {
            const int start = i_++;
            while (i_ < s_.size() && (s_[i_].isDigit() || s_[i_] == u'.' || s_[i_] == u'e' ||
                                      s_[i_] == u'E' ||
                                      ((s_[i_] == u'-' || s_[i_] == u'+') &&
                                       (s_[i_ - 1] == u'e' || s_[i_ - 1] == u'E'))))
                ++i_;
            return {Tok::Number, s_.mid(start, i_ - start)};
        }
        if (c.isLetter() || c == u'_') {
            const int start = i_++;
            while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == u'_' || s_[i_] == u'.'))
                ++i_;
            const QString w = s_.mid(start, i_ - start);
            const QString u = w.toUpper();
            if (u == u"AND") return {Tok::And, w};
            if (u == u"OR") return {Tok::Or, w};
            if (u == u"NOT") return {Tok::Not, w};
            if (u == u"IS") return {Tok::Is, w};
            if (u == u"NULL") return {Tok::Null, w};
            if (u == u"LIKE") return {Tok::Like, w};
            return {Tok::Name, w};
        }
        raise(msg::FilterSyntax);
    }

private:
    Token quoted(QChar q, Tok kind) {
        QString out;
        ++i_;
        for (;;) {
            if (i_ >= s_.size()) raise(msg::FilterSyntax);
            if (s_[i_] == q) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
                    out += q;
                    i_ += 2;
                    continue;
                }
                ++i_;
                return {kind, out};
            }
            out += s_[i_++];
        }
    }
    const QString& s_;
    int i_ = 0;
};

struct Operand {
    enum Kind { FieldRef, Literal, NullLit } kind = Literal;
    QString name;
    const Field* field = nullptr;
    QVariant lit;          // as written: QString or double
    QVariant bound;        // converted to the other side's field type
    bool partial = false;  // text ended with "*"
};

} // namespace

struct FilterExpr::Node {
    enum Kind { And, Or, Not, Cmp, IsNull, Like } kind = Cmp;
    std::unique_ptr<Node> a, b;
    Operand l, r;
    QString op;
    bool negate = false;
    QRegularExpression like;
};

namespace {

using NodeP = std::unique_ptr<FilterExpr::Node>;

class Parser {
public:
    explicit Parser(const QString& s) : lex_(s) { tok_ = lex_.next(); }
    NodeP parseAll() {
        NodeP n = orExpr();
        if (tok_.kind != Tok::End) raise(msg::FilterSyntax);
        return n;
    }

private:
    void advance() { tok_ = lex_.next(); }
    NodeP binary(FilterExpr::Node::Kind k, NodeP a, NodeP b) {
        auto n = std::make_unique<FilterExpr::Node>();
        n->kind = k;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }
    NodeP orExpr() {
        NodeP n = andExpr();
        while (tok_.kind == Tok::Or) {
            advance();
            n = binary(FilterExpr::Node::Or, std::move(n), andExpr());
        }
        return n;
    }
    NodeP andExpr() {
        NodeP n = notExpr();
        while (tok_.kind == Tok::And) {
            advance();
            n = binary(FilterExpr::Node::And, std::move(n), notExpr());
        }
        return n;
    }
    NodeP notExpr() {
        if (tok_.kind == Tok::Not) {
            advance();
            return binary(FilterExpr::Node::Not, notExpr(), nullptr);
        }
        return primary();
    }
    NodeP primary() {
        if (tok_.kind == Tok::LParen) {
            advance();
            NodeP n = orExpr();
            if (tok_.kind != Tok::RParen) raise(msg::FilterSyntax);
            advance();
            return n;
        }
        auto n = std::make_unique<FilterExpr::Node>();
        n->l = operand();
        if (tok_.kind == Tok::Is) {
            advance();
            n->kind = FilterExpr::Node::IsNull;
            if (tok_.kind == Tok::Not) { n->negate = true; advance(); }
            if (tok_.kind != Tok::Null) raise(msg::FilterSyntax);
            advance();
            return n;
        }
        if (tok_.kind == Tok::Not || tok_.kind == Tok::Like) {
            if (tok_.kind == Tok::Not) { n->negate = true; advance(); }
            if (tok_.kind != Tok::Like) raise(msg::FilterSyntax);
            advance();
            n->kind = FilterExpr::Node::Like;
            n->r = operand();
            return n;
        }
        if (tok_.kind != Tok::Op) raise(msg::FilterSyntax);
        n->op = tok_.text;
        advance();
        n->r = operand();
        return n;
    }
    Operand operand() {
        Operand o;
        switch (tok_.kind) {
        case Tok::Name: o.kind = Operand::FieldRef; o.name = tok_.text; break;
        case Tok::Text:
            o.lit = tok_.text;
            if (tok_.text.endsWith(u'*')) o.partial = true;
            break;
        case Tok::Number: {
            bool ok = false;
            const double d = tok_.text.toDouble(&ok);
            if (!ok) raise(msg::FilterSyntax);
            o.lit = d;
            break;
        }
        case Tok::Null: o.kind = Operand::NullLit; break;
        default: raise(msg::FilterSyntax);
        }
        advance();
        return o;
    }
    Lexer lex_;
    Token tok_;
};

// Literal to the form the field stores, as the field's own text assignment does.
QVariant toFieldForm(const Field* f, const QVariant& lit) {
    if (lit.typeId() == QMetaType::Double && storage::isTextType(f->dataType())) {
        const double d = lit.toDouble();
        return d == std::floor(d) && std::abs(d) < 1e15 ? QString::number(qint64(d))
                                                          : QString::number(d, 'g', 15);
    }
    return f->convert(lit);
}

void bindOperands(Operand& l, Operand& r) {
    auto bindOne = [](Operand& lit, const Operand& other) {
        if (lit.kind != Operand::Literal) return;
        if (other.kind == Operand::FieldRef) {
            QVariant v = lit.lit;
            if (lit.partial && storage::isTextType(other.field->dataType())) {
                QString s = v.toString();
                s.chop(1);
                lit.bound = s;
                return;
            }
            lit.partial = false;
            lit.bound = toFieldForm(other.field, v);
        } else {
            lit.partial = false;
            lit.bound = lit.lit;
        }
    };
    bindOne(l, r);
    bindOne(r, l);
}

void bindNode(FilterExpr::Node* n, const std::function<const Field*(const QString&)>& resolve) {
    if (!n) return;
    bindNode(n->a.get(), resolve);
    bindNode(n->b.get(), resolve);
    for (Operand* o : {&n->l, &n->r}) {
        if (o->kind == Operand::FieldRef) {
            o->field = resolve(o->name);
            if (!o->field) raise(QString(msg::FieldNotFound).arg(o->name));
        }
    }
    if (n->kind == FilterExpr::Node::Cmp) bindOperands(n->l, n->r);
    if (n->kind == FilterExpr::Node::Like) {
        const QString pat = n->r.kind == Operand::Literal ? n->r.lit.toString() : QString();
        QString rx;
        for (QChar c : pat) {
            if (c == u'%') rx += QStringLiteral(".*");
            else if (c == u'_') rx += u'.';
            else rx += QRegularExpression::escape(QString(c));
        }
        n->like = QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                     QRegularExpression::DotMatchesEverythingOption);
    }
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: case QMetaType::UInt:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::Bool:
        return true;
    default: return false;
    }
}

// <0, 0, >0; the values are non-null.
int compare(const QVariant& a, const QVariant& b) {
    if (isNumber(a) && isNumber(b)) {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray)
        return a.toByteArray().compare(b.toByteArray());
    return a.toString().compare(b.toString(), Qt::CaseSensitive);
}

QVariant operandValue(const Operand& o, const std::function<QVariant(const Field*)>& value) {
    if (o.kind == Operand::FieldRef) return value(o.field);
    if (o.kind == Operand::NullLit) return {};
    return o.bound;
}

bool evalNode(const FilterExpr::Node* n, const std::function<QVariant(const Field*)>& value) {
    using N = FilterExpr::Node;
    switch (n->kind) {
    case N::And: return evalNode(n->a.get(), value) && evalNode(n->b.get(), value);
    case N::Or: return evalNode(n->a.get(), value) || evalNode(n->b.get(), value);
    case N::Not: return !evalNode(n->a.get(), value);
    case N::IsNull: return operandValue(n->l, value).isValid() == n->negate;
    case N::Like: {
        const QVariant v = operandValue(n->l, value);
        if (!v.isValid()) return false;
        return n->like.match(v.toString()).hasMatch() != n->negate;
    }
    case N::Cmp: break;
    }
    const QVariant a = operandValue(n->l, value), b = operandValue(n->r, value);
    if (n->l.kind == Operand::NullLit || n->r.kind == Operand::NullLit) {
        const bool isNull = !(n->l.kind == Operand::NullLit ? b : a).isValid();
        if (n->op == u"=") return isNull;
        if (n->op == u"<>") return !isNull;
        return false;
    }
    if (!a.isValid() || !b.isValid()) return false;
    const Operand& lit = n->r.kind == Operand::Literal ? n->r : n->l;
    if (lit.kind == Operand::Literal && lit.partial && (n->op == u"=" || n->op == u"<>")) {
        const QVariant& fv = &lit == &n->r ? a : b;
        const bool starts = fv.toString().startsWith(lit.bound.toString(), Qt::CaseSensitive);
        return n->op == u"=" ? starts : !starts;
    }
    const int c = compare(a, b);
    if (n->op == u"=") return c == 0;
    if (n->op == u"<>") return c != 0;
    if (n->op == u"<") return c < 0;
    if (n->op == u">") return c > 0;
    if (n->op == u"<=") return c <= 0;
    if (n->op == u">=") return c >= 0;
    return false;
}

} // namespace

FilterExpr::~FilterExpr() = default;

std::unique_ptr<FilterExpr> FilterExpr::parse(const QString& text) {
    std::unique_ptr<FilterExpr> e(new FilterExpr);
    Parser p(text);
    e->root_ = p.parseAll();
    return e;
}

void FilterExpr::bind(const std::function<const Field*(const QString&)>& resolve) {
    bindNode(root_.get(), resolve);
}

bool FilterExpr::matches(const std::function<QVariant(const Field*)>& value) const {
    return evalNode(root_.get(), value);
}

} // namespace db
