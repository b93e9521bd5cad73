#include "calc/myexp.h"

#include "calc/builtins.h"
#include "calc/mysys.h"
#include "platform/component/component.h"
#include "platform/db/dataset.h"
#include "platform/rtl/inputlimits.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/strings/stringlist.h"

#include <QVarLengthArray>
#include <limits>

using var::Variant;

namespace {

// Number literals are written with "." whatever the process separator is.
const rtl::FormatSettings& pointSettings() {
    static const rtl::FormatSettings fs;
    return fs;
}

// FNV-1a over UTF-16 units.
constexpr quint32 kHashSeed = 2166136261u;
inline quint32 hashStep(quint32 h, char16_t c) { return (h ^ c) * 16777619u; }

quint32 hashOf(QStringView upper) {
    quint32 h = kHashSeed;
    for (QChar c : upper) h = hashStep(h, c.unicode());
    return h;
}

// A name upper-cased per character (lengths never change) with its hash,
// on the stack for the usual short names; one pass does both.
struct UpperName {
    QVarLengthArray<char16_t, 64> buf;
    quint32 hash = kHashSeed;
    explicit UpperName(QStringView s) : buf(s.size()) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t c = rtl::UpperChar(s[i].unicode());
            buf[i] = c;
            hash = hashStep(hash, c);
        }
    }
    QStringView view() const { return QStringView(buf.data(), buf.size()); }
};

inline bool isAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline int hexValue(char16_t c) {
    if (isDigit(c)) return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

inline Variant intResult(qint64 v) {
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return Variant(int(v));
    return Variant(v);
}

// "+" and "-" turn to currency arithmetic when either side is one of these.
inline bool currencyOperand(const Variant& v) {
    const quint16 t = v.type();
    return t == var::varDouble || t == var::varCurrency || t == var::varSQLTimeStampOffset ||
           t == var::varFMTBcd;
}

Variant addOrSubtract(bool add, const Variant& l, const Variant& r) {
    if (l.type() == var::varInteger && r.type() == var::varInteger)
        return intResult(add ? l.rawInt() + r.rawInt() : l.rawInt() - r.rawInt());
    if (currencyOperand(l) || currencyOperand(r)) {
        const qint64 a = l.toCurrencyTicks(), b = r.toCurrencyTicks();
        qint64 s = 0;
        if (add ? __builtin_add_overflow(a, b, &s) : __builtin_sub_overflow(a, b, &s)) throw rtl::EInvalidOp();
        return Variant::fromCurrencyTicks(s);
    }
    return add ? var::add(l, r) : var::subtract(l, r);
}

// The divisor test of "/", DIV and MOD: the divisor taken as currency.
inline bool zeroDivisor(const Variant& r) {
    if (r.type() == var::varInteger) return r.rawInt() == 0;
    return r.toCurrencyTicks() == 0;
}

} // namespace

TParser::TParser(QObject* owner) : FComponentLookup(FindComponentByPath), FCodePage(&SystemCodePage()) {
    // Owned as a component: the owner frees it.
    if (owner) component::insertComponent(owner, this);
    eStack.reserve(32);
    AddInternalFunctions();
}

TParser::~TParser() {
    ClearStack();
    ClearIdentifiers();
}

// The built-in function library registers itself here, before any variable
// exists, so its names stand first in the table.
void TParser::AddInternalFunctions() { calc::AddInternalFunctions(*this); }

void TParser::setCodePage(const calc::CodePageQuery* query) { FCodePage = query ? query : &SystemCodePage(); }

// --- identifier table -----------------------------------------------------------

int TParser::lookup(QStringView upperName, quint32 hash) const {
    if (FHashSlots.empty()) return -1;
    const size_t mask = FHashSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const int idx = FHashSlots[i];
        if (idx < 0) return -1;
        if (eIdentList[size_t(idx)]->Name == upperName) return idx;
    }
}

void TParser::rebuildHash() {
    size_t size = 16;
    while (size < eIdentList.size() * 2 + 2) size *= 2;
    FHashSlots.assign(size, -1);
    const size_t mask = size - 1;
    for (size_t idx = 0; idx < eIdentList.size(); ++idx) {
        const QString& name = eIdentList[idx]->Name;
        size_t i = hashOf(name) & mask;
        bool present = false;
        for (; FHashSlots[i] >= 0; i = (i + 1) & mask)
            if (eIdentList[size_t(FHashSlots[i])]->Name == name) {
                present = true; // the first entry of a name answers
                break;
            }
        if (!present) FHashSlots[i] = int(idx);
    }
}

void TParser::appendIdent(std::unique_ptr<TStIdentRec> rec) {
    const quint32 h = hashOf(rec->Name);
    const bool known = lookup(rec->Name, h) >= 0;
    eIdentList.push_back(std::move(rec));
    if (eIdentList.size() * 2 + 2 > FHashSlots.size()) {
        rebuildHash();
        return;
    }
    if (known) return;
    const size_t mask = FHashSlots.size() - 1;
    size_t i = h & mask;
    while (FHashSlots[i] >= 0) i = (i + 1) & mask;
    FHashSlots[i] = int(eIdentList.size() - 1);
}

int TParser::FindIdent(QStringView Name) const {
    const UpperName up(Name);
    return lookup(up.view(), up.hash);
}

Variant TParser::GetVar(QStringView Name) const {
    const int i = FindIdent(Name);
    if (i < 0) return Variant::null();
    const TStIdentRec& rec = *eIdentList[size_t(i)];
    if (rec.Kind == ikVariable) return rec.VarAddr ? *rec.VarAddr : Variant();
    return rec.Value;
}

void TParser::SetVar(const QString& Name, const Variant& Value) {
    const int i = FindIdent(Name);
    if (i < 0) {
        auto rec = std::make_unique<TStIdentRec>();
        rec->Name = rtl::AnsiUpperCase(Name);
        rec->Value = Value;
        rec->Kind = Value.isArray() ? ikArray : ikConstant;
        appendIdent(std::move(rec));
        return;
    }
    TStIdentRec& rec = *eIdentList[size_t(i)];
    if (rec.Kind == ikFunction) return; // a function's value stays empty
    Variant& target = rec.Kind == ikVariable && rec.VarAddr ? *rec.VarAddr : rec.Value;
    switch (target.type()) {
    case var::varSmallint:
    case var::varInteger:
    case var::varByte:
    case var::varInt64:
        target = Variant(Value.toInt());
        break;
    case var::varDouble:
    case var::varCurrency:
    case var::varSQLTimeStampOffset:
    case var::varFMTBcd:
        target = Variant(Value.toDouble());
        break;
    default:
        // Date-times, strings and arrays take a copy of the new value. So do
        // all other kinds (empty, Null, Boolean, single, the other integer
        // widths): keeping their old value would lose the assignment, and a
        // flag such as an 8-bit NEWPAGE could never be reset.
        target = Value;
        break;
    }
}

void TParser::SetAry(QStringView Name, int Ary, const Variant& Value) {
    const int i = FindIdent(Name);
    if (i < 0) return;
    eIdentList[size_t(i)]->Value.setElement(Ary, Value);
}

void TParser::DelVar(QStringView Name) {
    const int i = FindIdent(Name);
    if (i < 0) return;
    eIdentList.erase(eIdentList.begin() + i);
    rebuildHash();
}

void TParser::ClearIdentifiers() {
    eIdentList.clear();
    FHashSlots.clear();
}

void TParser::addFunction(const QString& name, int pcount, decltype(TStIdentRec::Func) fn) {
    if (FindIdent(name) >= 0) {
        SetError(QStringLiteral("Duplicate identifier"));
        return;
    }
    auto rec = std::make_unique<TStIdentRec>();
    rec->Name = rtl::AnsiUpperCase(name);
    rec->Kind = ikFunction;
    rec->PCount = pcount;
    rec->Func = std::move(fn);
    appendIdent(std::move(rec));
}

void TParser::AddFunction0Param(const QString& Name, TStFunction0Param FunctionAddr) {
    addFunction(Name, 0, std::move(FunctionAddr));
}
void TParser::AddFunction1Param(const QString& Name, TStFunction1Param FunctionAddr) {
    addFunction(Name, 1, std::move(FunctionAddr));
}
void TParser::AddFunction2Param(const QString& Name, TStFunction2Param FunctionAddr) {
    addFunction(Name, 2, std::move(FunctionAddr));
}
void TParser::AddFunction3Param(const QString& Name, TStFunction3Param FunctionAddr) {
    addFunction(Name, 3, std::move(FunctionAddr));
}
void TParser::AddFunction4Param(const QString& Name, TStFunction4Param FunctionAddr) {
    addFunction(Name, 4, std::move(FunctionAddr));
}
void TParser::AddFunctionAParam(const QString& Name, TStFunctionAParam FunctionAddr) {
    addFunction(Name, 1, std::move(FunctionAddr));
}

// --- errors and the stack -------------------------------------------------------

void TParser::SetError(const QString& msg) {
    if (FError.isEmpty()) FError = TranslateMsg(msg);
    ClearStack();
}

void TParser::SetError(const QString& msg, QStringView detail) {
    if (FError.isEmpty()) {
        FError = TranslateMsg(msg);
        FError += u':';
        FError += detail;
    }
    ClearStack();
}

void TParser::Pop(Variant& v) {
    if (eStack.empty()) {
        SetError(QStringLiteral("Stack count error"));
        return;
    }
    v = std::move(eStack.back());
    eStack.pop_back();
}

// --- evaluation -------------------------------------------------------------------

bool TParser::AnalyzeExpression() {
    FError.clear();
    if (FExpression.isEmpty()) {
        SetError(QStringLiteral("Empty expression"));
        return false;
    }
    ClearStack();
    // The scanner points into this copy, so the text stays put whatever
    // happens to Expression during the evaluation.
    const QString text = FExpression;
    FSourcePtr = text.constData();
    FSourceEnd = FSourcePtr + text.size();
    NextToken();
    Comparison();
    bool ok = false;
    if (FToken == tcEnd && StackCount() == 1) {
        Variant v;
        Pop(v);
        ok = FError.isEmpty();
        if (ok) FValue = std::move(v);
    } else {
        SetError(QStringLiteral("Invalid end stoken"));
    }
    FSourcePtr = FSourceEnd = FTokenStart = nullptr;
    FTokenLength = 0;
    return ok;
}

// After a scanning error the rest of the text is dropped: the parse then
// unwinds at the end of the text and the first error stays the one reported.
void TParser::windDown() {
    FToken = tcEnd;
    FSourcePtr = FSourceEnd;
    FTokenStart = FSourceEnd;
    FTokenLength = 0;
}

void TParser::NextToken() {
    FPrevToken = FToken;
    FTokenLength = 0;
    const QChar* p = FSourcePtr;
    const QChar* const end = FSourceEnd;
    auto skipBlanks = [&] {
        while (p < end && p->unicode() >= 1 && p->unicode() <= 32) ++p;
    };
    skipBlanks();
    // One comment directly before a token.
    if (end - p >= 2 && p[0] == u'/' && p[1] == u'*') {
        const QChar* q = p + 2;
        while (q < end && *q != u'*') ++q;
        if (q >= end || q + 1 >= end || q[1] != u'/') {
            SetError(QStringLiteral("Invalid character"), q < end ? QStringView(q, 1) : QStringView());
            windDown();
            return;
        }
        p = q + 2;
        skipBlanks();
    }
    FTokenStart = p;
    if (p >= end) {
        FToken = tcEnd;
        FSourcePtr = p;
        return;
    }
    const char16_t c = p->unicode();
    auto single = [&](TExprToken t, int len = 1) {
        FToken = t;
        FTokenLength = len;
        FSourcePtr = p + len;
    };
    if (isDigit(c)) {
        const QChar* q = p;
        FNumberHasDot = false;
        for (; q < end; ++q) {
            if (isDigit(q->unicode())) continue;
            if (*q != u'.' || (q + 1 < end && q[1] == u'.')) break;
            FNumberHasDot = true;
        }
        FToken = tcNumber;
        FTokenLength = q - p;
        FSourcePtr = q;
        return;
    }
    if (isAsciiLetter(c) || c == u'_' || c == u'?') {
        const QChar* q = p + 1;
        const bool farEast = FCodePage->isFarEast();
        const bool japanese = farEast && FCodePage->isJapanese();
        while (q < end) {
            const char16_t d = q->unicode();
            if (isAsciiLetter(d) || isDigit(d) || d == u'_' || d == u'.') {
                ++q;
            } else if (farEast && d < 256 && FCodePage->isLeadByte(uchar(d))) {
                q += q + 1 < end ? 2 : 1; // the lead byte and the character after it
            } else if (japanese && (d & 0xFF) >= 0xA1 && (d & 0xFF) <= 0xDF) {
                ++q;
            } else {
                break;
            }
        }
        FTokenLength = q - p;
        FSourcePtr = q;
        FToken = tcIdentifier;
        const QStringView t(p, FTokenLength);
        if (t.size() <= 3) {
            if (rtl::SameText(t, u"DIV")) FToken = tcDIV;
            else if (rtl::SameText(t, u"MOD")) FToken = tcMOD;
            else if (rtl::SameText(t, u"AND")) FToken = tcAND;
            else if (rtl::SameText(t, u"OR")) FToken = tcOR;
            else if (rtl::SameText(t, u"NOT")) FToken = tcNOT;
        }
        return;
    }
    switch (c) {
    case u'#': {
        const QChar* q = p + 1;
        while (q < end && (isAsciiLetter(q->unicode()) || isDigit(q->unicode()) || *q == u'.')) ++q;
        FToken = tcHex;
        FTokenLength = q - p;
        FSourcePtr = q;
        return;
    }
    case u'\'': {
        const QChar* q = p + 1;
        FTokenString.clear();
        const QChar* runStart = q;
        for (;;) {
            if (q >= end) {
                SetError(QStringLiteral("Unterminated string constant"));
                windDown();
                return;
            }
            if (*q == u'\'') {
                FTokenString.append(runStart, q - runStart);
                if (q + 1 < end && q[1] == u'\'') { // '' stands for one quote
                    FTokenString.append(u'\'');
                    q += 2;
                    runStart = q;
                    continue;
                }
                ++q;
                break;
            }
            ++q;
        }
        FToken = tcString;
        FTokenLength = q - p;
        FSourcePtr = q;
        return;
    }
    case u'=': single(tcEqual); return;
    case u'<':
        if (p + 1 < end && p[1] == u'=') single(tcLe, 2);
        else if (p + 1 < end && p[1] == u'>') single(tcNe, 2);
        else single(tcLt);
        return;
    case u'>':
        if (p + 1 < end && p[1] == u'=') single(tcGe, 2);
        else single(tcGt);
        return;
    case u'+': single(tcPlus); return;
    case u'-': single(tcMinus); return;
    case u'*': single(tcStar); return;
    case u'/': single(tcSlash); return;
    case u',': single(tcComma); return;
    case u'.': single(tcDot); return;
    case u'(': single(tcLParen); return;
    case u')': single(tcRParen); return;
    case u'[': single(tcLArray); return;
    case u']': single(tcRArray); return;
    default: break;
    }
    SetError(QStringLiteral("Invalid character"), QStringView(p, 1));
    windDown();
}

void TParser::Comparison() {
    SimpleExpression();
    const TExprToken op = FToken;
    if (op < tcEqual || op > tcGe) return;
    NextToken();
    SimpleExpression();
    Variant r, l;
    Pop(r);
    Pop(l);
    const int c = var::compare(l, r);
    bool result = false;
    switch (op) {
    case tcEqual: result = c == 0; break;
    case tcNe: result = c != 0; break;
    case tcLt: result = c < 0; break;
    case tcGt: result = c > 0; break;
    case tcLe: result = c <= 0; break;
    default: result = c >= 0; break;
    }
    Push(Variant(result));
}

void TParser::SimpleExpression() {
    const TExprToken sign = FToken;
    if (sign == tcPlus || sign == tcMinus) NextToken();
    Term();
    if (sign == tcMinus) {
        Variant v;
        Pop(v);
        Push(var::negate(v));
    }
    while (FToken == tcPlus || FToken == tcMinus || FToken == tcOR) {
        const TExprToken op = FToken;
        NextToken();
        Term();
        Variant r, l;
        Pop(r);
        Pop(l);
        if (op == tcOR) Push(var::logicalOr(l, r));
        else Push(addOrSubtract(op == tcPlus, l, r));
    }
}

void TParser::Term() {
    Factor();
    while (FToken == tcStar || FToken == tcSlash || FToken == tcDIV || FToken == tcMOD || FToken == tcAND) {
        const TExprToken op = FToken;
        NextToken();
        Factor();
        Variant r, l;
        Pop(r);
        Pop(l);
        switch (op) {
        case tcStar:
            if (l.type() == var::varInteger && r.type() == var::varInteger)
                Push(intResult(l.rawInt() * r.rawInt()));
            else
                Push(var::multiply(l, r));
            break;
        case tcSlash:
            if (zeroDivisor(r)) Push(Variant::fromCurrencyTicks(0));
            else Push(var::divide(l, r));
            break;
        case tcDIV:
            if (zeroDivisor(r)) Push(Variant(0));
            else Push(var::intDivide(l, r));
            break;
        case tcMOD:
            if (zeroDivisor(r)) Push(Variant(0));
            else Push(var::modulus(l, r));
            break;
        default:
            Push(var::logicalAnd(l, r));
            break;
        }
    }
}

void TParser::Factor() {
    // Every nesting (parentheses, arguments, indexes, lists, NOT) comes back
    // through here; beyond the bound the rest of the text is dropped, as
    // after a scanning error, instead of overflowing the stack.
    if (FDepth >= limits::kExpressionDepth) {
        SetError(QStringLiteral("Expression nested too deep"));
        windDown();
        return;
    }
    ++FDepth;
    const struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{FDepth};
    switch (FToken) {
    case tcIdentifier:
        Identifier();
        return;
    case tcNumber: {
        const QStringView t = tokenText();
        if (!FNumberHasDot) {
            qint64 v = 0;
            for (QChar ch : t) {
                v = v * 10 + (ch.unicode() - u'0');
                if (v > std::numeric_limits<int>::max()) {
                    rtl::StrToInt(t.toString()); // raises the platform's message
                    break;
                }
            }
            Push(Variant(int(v)));
        } else {
            double d = 0;
            if (!rtl::TryStrToFloat(t, d, pointSettings())) rtl::StrToFloat(t.toString(), pointSettings());
            Push(Variant(d));
        }
        NextToken();
        return;
    }
    case tcHex: {
        // "#RRGGBB" gives R + G*256 + B*65536, as a colour value.
        const QStringView t = tokenText().trimmed().mid(1);
        int rgb[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const QStringView pair = t.mid(2 * k, 2);
            const int hi = pair.size() == 2 ? hexValue(pair[0].unicode()) : -1;
            const int lo = pair.size() == 2 ? hexValue(pair[1].unicode()) : -1;
            if (hi < 0 || lo < 0) rgb[k] = rtl::StrToInt(QStringLiteral("$") + pair.toString()); // raises
            else rgb[k] = hi * 16 + lo;
        }
        Push(Variant(rgb[0] + rgb[1] * 256 + rgb[2] * 65536));
        NextToken();
        return;
    }
    case tcString:
        Push(Variant(std::move(FTokenString)));
        FTokenString = QString();
        NextToken();
        return;
    case tcNOT: {
        NextToken();
        Factor();
        Variant v;
        Pop(v);
        Push(var::logicalNot(v));
        return;
    }
    case tcLParen:
        NextToken();
        Comparison();
        NextToken(); // the ")" is taken unchecked
        return;
    case tcLArray:
        ListLiteral();
        return;
    default:
        return; // no operand here: the missing value shows later
    }
}

void TParser::ListLiteral() {
    int count = 0;
    bool isRange = false;
    Variant range;
    for (;;) {
        NextToken(); // past "[" or the separator before an element, unchecked
        if (FToken == tcRArray || FToken == tcEnd) break;
        Comparison();
        if (FToken == tcDot) {
            NextToken();
            if (FToken == tcDot) {
                NextToken();
                Comparison();
                Variant high, low;
                Pop(high);
                Pop(low);
                isRange = true;
                // A text that has failed already (a bound missing) gets no
                // array at all; one too large is refused before anything is
                // allocated for it.
                if (!FError.isEmpty())
                    break;
                const int lo = low.toInt(), hi = high.toInt();
                if (qint64(hi) - qint64(lo) + 1 > limits::kRangeElements)
                    throw var::EVariantArrayCreateError();
                range = Variant::array(lo, hi);
                break;
            }
        }
        ++count;
        if (FToken == tcRArray || FToken == tcEnd) break;
    }
    if (FToken == tcEnd) {
        SetError(QStringLiteral("Right parenthesis expected"));
        return;
    }
    NextToken();
    if (isRange) {
        Push(std::move(range));
        return;
    }
    if (count == 0) {
        Push(Variant::null());
        return;
    }
    std::vector<Variant> items(static_cast<size_t>(count));
    for (int i = count - 1; i >= 0; --i) Pop(items[size_t(i)]);
    Push(Variant::arrayOf(std::move(items)));
}

bool TParser::ArgumentList(int count) {
    if (count == 0) return true;
    if (FToken != tcLParen) {
        SetError(QStringLiteral("Left parenthesis expected"));
        return false;
    }
    for (int i = 0; i < count; ++i) {
        NextToken();
        Comparison();
        if (i < count - 1 && FToken != tcComma) {
            SetError(QStringLiteral("List separator expected"));
            return false;
        }
    }
    if (FToken != tcRParen) {
        SetError(QStringLiteral("Right parenthesis expected"));
        return false;
    }
    NextToken();
    return true;
}

void TParser::CallFunction(const TStIdentRec& rec) {
    const int n = rec.PCount;
    if (!ArgumentList(n)) return;
    try {
        if (n > 4) throw std::out_of_range("argument count");
        Variant a[4];
        for (int i = n - 1; i >= 0; --i) Pop(a[i]);
        Variant result;
        switch (rec.Func.index()) {
        case 1: result = std::get<1>(rec.Func)(); break;
        case 2: result = std::get<2>(rec.Func)(a[0]); break;
        case 3: result = std::get<3>(rec.Func)(a[0], a[1]); break;
        case 4: result = std::get<4>(rec.Func)(a[0], a[1], a[2]); break;
        case 5: result = std::get<5>(rec.Func)(a[0], a[1], a[2], a[3]); break;
        case 6:
            result = std::get<6>(rec.Func)(a[0].arrayElements(), a[0].arrayCount() - 1);
            break;
        default: throw std::bad_function_call();
        }
        Push(std::move(result));
    } catch (...) {
        SetError(QStringLiteral("Numeric error"));
    }
}

Variant TParser::fieldValue(const db::Field* field, NullRule rule) const {
    if (!field->isNull()) return field->value();
    if (rule == NullRule::None) return Variant::null();
    switch (field->dataType()) {
    case db::FieldType::String:
    case db::FieldType::WideString:
        return Variant(QString());
    case db::FieldType::Smallint:
    case db::FieldType::Integer:
        return Variant(0);
    case db::FieldType::Float:
        return Variant::fromCurrencyTicks(0);
    case db::FieldType::FMTBcd:
        if (rule == NullRule::B) return Variant(0);
        if (rule == NullRule::C) return Variant::fromCurrencyTicks(0);
        return Variant::null();
    default:
        return Variant::null();
    }
}

namespace {

// The member and prefix words, their lengths known when compiled: a name is
// compared with each of them on every evaluation.
constexpr QStringView kSession = u"SESSION", kRequest = u"REQUEST", kParam = u"PARAM";
constexpr QStringView kCount = u"COUNT", kBof = u"BOF", kEof = u"EOF", kState = u"STATE", kFields = u"FIELDS";

} // namespace

void TParser::Identifier() {
    const QStringView written = tokenText();
    const UpperName upper(written);
    NextToken();

    // 1. The identifier table.
    const int idx = lookup(upper.view(), upper.hash);
    if (idx >= 0) {
        const TStIdentRec& rec = *eIdentList[size_t(idx)];
        switch (rec.Kind) {
        case ikConstant:
            Push(rec.Value);
            return;
        case ikVariable:
            Push(rec.VarAddr ? *rec.VarAddr : Variant());
            return;
        case ikArray:
            if (FToken == tcLArray) {
                NextToken();
                Comparison();
                Variant index;
                Pop(index);
                const int i = index.toInt();
                Push(rec.Value.element(i));
                NextToken(); // the "]" is taken unchecked
            } else {
                Push(rec.Value);
            }
            return;
        case ikFunction:
            CallFunction(rec);
            return;
        }
    }

    // 2. A field component found by its path from the data module. Other
    // components give no value here; the name is then resolved as below.
    if (FComponentLookup) {
        if (auto* field = qobject_cast<db::Field*>(FComponentLookup(FDM, written))) {
            Push(fieldValue(field, FNul ? NullRule::A : NullRule::None));
            return;
        }
    }

    // 3. A plain name that names nothing.
    const qsizetype dot = rtl::IndexOfChar(written, u'.');
    if (dot < 0) {
        SetError(QStringLiteral("Unknown function identifier"), written);
        return;
    }

    // 4. Prefix.suffix: session and request values, listed datasets, datasets
    // of the data module.
    const QStringView prefixWritten = written.left(dot);
    const QStringView suffixWritten = written.mid(dot + 1);
    const QStringView prefix = upper.view().left(dot);
    const QStringView suffix = upper.view().mid(dot + 1);
    const bool session = prefix == kSession;
    if (session || prefix == kRequest || prefix == kParam) {
        std::optional<QString> v;
        if (FRequest) {
            const QString name = suffix.toString();
            v = session ? FRequest->sessionValue(name) : FRequest->queryParameter(name);
        }
        Push(v ? Variant(*v) : Variant::null());
        return;
    }
    if (FDataSets) {
        const int i = FDataSets->indexOf(prefixWritten);
        if (i >= 0) {
            if (auto* ds = qobject_cast<db::DataSet*>(FDataSets->object(i))) {
                DataSetMember(ds, suffixWritten, suffix);
                return;
            }
        }
    }
    if (FComponentLookup) {
        if (auto* ds = qobject_cast<db::DataSet*>(FComponentLookup(FDM, prefixWritten))) {
            if (const db::Field* field = ds->findField(suffixWritten)) {
                Push(fieldValue(field, NullRule::None));
            } else {
                SetError(QStringLiteral("Field not found"), suffixWritten);
                Push(Variant::null());
            }
            return;
        }
    }
    SetError(QStringLiteral("DataSet not found"), prefixWritten);
}

void TParser::DataSetMember(QObject* dataSet, QStringView suffixWritten, QStringView suffix) {
    auto* ds = static_cast<db::DataSet*>(dataSet);
    if (suffix == kCount) {
        Push(Variant(ds->recordCount()));
        return;
    }
    if (suffix == kBof) {
        Push(Variant(ds->bof()));
        return;
    }
    if (suffix == kEof) {
        Push(Variant(ds->eof()));
        return;
    }
    if (suffix == kState) {
        switch (ds->state()) {
        case db::DataSetState::Browse: Push(Variant(QStringLiteral("BROWSE"))); break;
        case db::DataSetState::Edit: Push(Variant(QStringLiteral("EDIT"))); break;
        case db::DataSetState::Insert: Push(Variant(QStringLiteral("INSERT"))); break;
        default: Push(Variant()); break;
        }
        return;
    }
    if (suffix == kFields && FToken == tcLArray) {
        NextToken();
        Comparison();
        NextToken(); // the "]" is taken unchecked
        Variant index;
        Pop(index);
        const int i = index.toInt();
        const db::Field* field = ds->field(i);
        if (!field) throw rtl::EListError::outOfBounds(i);
        Push(fieldValue(field, NullRule::B));
        return;
    }
    // A field name; with a further "." only the part before it names the
    // field, and nulls are then not replaced.
    const qsizetype dot = rtl::IndexOfChar(suffixWritten, u'.');
    const QStringView fieldName = dot >= 0 ? suffixWritten.left(dot) : suffixWritten;
    if (const db::Field* field = ds->findField(fieldName)) {
        Push(fieldValue(field, FNul && dot < 0 ? NullRule::C : NullRule::None));
    } else {
        SetError(QStringLiteral("Field not found"), suffixWritten);
        Push(Variant::null());
    }
}
