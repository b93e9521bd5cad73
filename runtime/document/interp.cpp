// The statement interpreter: dispatch of a card's nodes to their handlers,
// block walks with the report band, exit and break flags, the echo of
// unknown elements, interpolation of attribute values and the evaluation of
// expressions and guards.
#include "calc/myexp.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/inputlimits.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "runtime/document/mywap.h"

#include <array>
#include <charconv>
#include <string_view>

namespace {

using THandler = void (TCard::*)(xml::Node);

// Every name a statement can have, with its handler. Names compare exactly;
// a name missing here is echoed as markup. Looked up for every statement
// run, so the table hashes the few bytes of a name itself and probes a slot
// array twice the size of the list.
class THandlerTable {
public:
    void add(std::string_view name, THandler h) {
        size_t i = slot(name);
        while (slots_[i].handler) {
            if (slots_[i].name == name)
                return;  // the first registration of a name holds
            i = (i + 1) & (kSlots - 1);
        }
        ++count_;
        Q_ASSERT(count_ < kSlots / 2);
        slots_[i] = {name, h};
    }
    THandler find(std::string_view name) const {
        for (size_t i = slot(name); slots_[i].handler; i = (i + 1) & (kSlots - 1))
            if (slots_[i].name == name)
                return slots_[i].handler;
        return nullptr;
    }

private:
    static constexpr size_t kSlots = 256;
    static size_t slot(std::string_view name) {
        quint32 h = 2166136261u;  // FNV-1a
        for (const char c : name)
            h = (h ^ quint8(c)) * 16777619u;
        return h & (kSlots - 1);
    }
    struct Slot {
        std::string_view name;
        THandler handler = nullptr;
    };
    std::array<Slot, kSlots> slots_{};
    size_t count_ = 0;
};

const THandlerTable& handlers() {
    static const THandlerTable table = [] {
        THandlerTable t;
        auto add = [&t](std::initializer_list<std::string_view> names, THandler h) {
            for (std::string_view n : names)
                t.add(n, h);
        };
        add({"label"}, &TCard::_label);
        add({"webcopy"}, &TCard::_webcopy);
        add({"pagecontrol"}, &TCard::_pagecontrol);
        add({"tabsheet"}, &TCard::_tabsheet);
        add({"mainmenu"}, &TCard::_mainmenu);
        add({"menuitem"}, &TCard::_menuitem);
        add({"cross"}, &TCard::_cross);
        add({"br"}, &TCard::_br);
        add({"p"}, &TCard::_p);
        add({"table"}, &TCard::_table);
        add({"tr"}, &TCard::_tr);
        add({"th", "td"}, &TCard::_td);
        add({"b", "big", "em", "i", "s", "small", "strong", "u", "n"}, &TCard::_text);
        add({"font"}, &TCard::_font);
        add({"a"}, &TCard::_a);
        add({"anchor"}, &TCard::_anchor);
        add({"img"}, &TCard::_img);
        add({"do"}, &TCard::_do);
        add({"onevent"}, &TCard::_onevent);
        add({"open", "opendialog"}, &TCard::_opendialog);
        add({"go"}, &TCard::_go);
        add({"prev"}, &TCard::_prev);
        add({"refresh"}, &TCard::_refresh);
        add({"fieldset"}, &TCard::_fieldset);
        add({"input", "textarea"}, &TCard::_input);
        add({"select"}, &TCard::_select);
        add({"dbgrid"}, &TCard::_dbgrid);
        add({"dbchart"}, &TCard::_dbchart);
        add({"navigator", "dbnavigator"}, &TCard::_navigator);
        add({"hr"}, &TCard::ParseHTML);
        add({"setvar"}, &TCard::_setvar);
        add({"timer"}, &TCard::_timer);
        add({"param"}, &TCard::_param);
        add({"if"}, &TCard::_if);
        add({"switch"}, &TCard::_switch);
        add({"while"}, &TCard::_while);
        add({"break"}, &TCard::_break);
        add({"exit"}, &TCard::_exit);
        add({"datasource"}, &TCard::_datasource);
        add({"dbtable", "dbquery", "msquery"}, &TCard::_dbquery);
        add({"insert"}, &TCard::_insert);
        add({"validate"}, &TCard::_validate);
        add({"import"}, &TCard::_import);
        add({"export"}, &TCard::_export);
        add({"ext"}, &TCard::ParseEXT);
        add({"call"}, &TCard::_call);
        add({"invoke"}, &TCard::_invoke);
        add({"function"}, &TCard::_function);
        add({"newpage"}, &TCard::_newpage);
        add({"redirect"}, &TCard::_redirect);
        add({"alert"}, &TCard::_alert);
        add({"sleep"}, &TCard::_sleep);
        add({"prompt"}, &TCard::_prompt);
        add({"confirm"}, &TCard::_confirm);
        add({"copy"}, &TCard::_copy);
        add({"getprop"}, &TCard::_getprop);
        add({"setprop"}, &TCard::_setprop);
        add({"getreg"}, &TCard::_getreg);
        add({"setreg"}, &TCard::_setreg);
        add({"bug"}, &TCard::_bug);
        add({"out"}, &TCard::_out);
        add({"section", "include"}, &TCard::_section);
        add({"author", "authorization", "permission"}, &TCard::_authorization);
        add({"report", "output"}, &TCard::_report);
        return t;
    }();
    return table;
}

// An element statement by its name. Statements inside one another recurse
// through here, across event blocks too; the bound ends the run with an
// error under the line of the statement that went past it, instead of
// overflowing the stack.
void runElement(TCard& card, xml::Node Node, std::string_view name) {
    TWap& wap = *card.FWap;
    if (wap.StatementDepth >= limits::kStatementDepth) {
        card.TakeLine(Node);
        throw ERuntimeError(QStringLiteral("statements nested too deep"));
    }
    ++wap.StatementDepth;
    const struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{wap.StatementDepth};
    const THandler h = handlers().find(name);
    (card.*(h ? h : &TCard::ParseHTML))(Node);
}

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return u == u'.' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z');
}

} // namespace

QString TWap::PageBreak() const {
    return FPlaform == TPlaform::Cli ? QStringLiteral("<div style=\"page-break-after: always\"></div>\r\n")
                                     : QStringLiteral("<p class=\"newpage\"></p>\r\n");
}

namespace {

// FDevice == word, compared in place: the mode is asked for every statement.
bool isWord(const QString& s, const char16_t (&word)[4]) {
    return s.size() == 3 && s[0] == word[0] && s[1] == word[1] && s[2] == word[2];
}

} // namespace

bool TCard::IsNative() const { return FWap->FPlaform == TPlaform::Cli && isWord(FDevice, u"WAP"); }

bool TCard::IsSheet() const { return isWord(FDevice, u"XLS"); }

namespace {

// The number of a `yy` value. The loader writes plain decimal numbers; they
// are read without making a string, any other text as a string is read.
bool lineNumber(std::string_view v, int& line) {
    const bool minus = !v.empty() && v.front() == '-';
    const std::string_view digits = v.substr(minus ? 1 : 0);
    bool plain = !digits.empty() && digits.size() <= 9;
    int n = 0;
    for (size_t i = 0; plain && i < digits.size(); ++i) {
        plain = digits[i] >= '0' && digits[i] <= '9';
        n = n * 10 + (digits[i] - '0');
    }
    if (plain) {
        line = minus ? -n : n;
        return true;
    }
    bool ok = false;
    line = QString::fromUtf8(v.data(), qsizetype(v.size())).toInt(&ok);
    return ok;
}

// A currency value of fewer than 16 digits as the float text of it reads:
// its double is within half a unit of the 15th digit of the exact value,
// so the 15 digits of the float text are the value's own, in fixed
// notation (no currency value is below 0.0001), trailing zeros dropped.
// False for larger values, which go the float way.
bool appendCurrency(QString& Out, qint64 ticks) {
    constexpr qint64 kLimit = 1000000000000000;  // 10^15 ticks
    if (ticks <= -kLimit || ticks >= kLimit)
        return false;
    char text[24];
    char* p = text;
    const quint64 mag = ticks < 0 ? quint64(-ticks) : quint64(ticks);
    if (ticks < 0)
        *p++ = '-';
    p = std::to_chars(p, text + sizeof text, mag / 10000).ptr;
    unsigned frac = unsigned(mag % 10000);
    if (frac != 0) {
        int digits = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        const qsizetype head = p - text;
        Out += QLatin1StringView(text, head);
        Out += rtl::FormatSettings::global().decimalSeparator;
        char f[4];
        for (int i = digits - 1; i >= 0; --i, frac /= 10)
            f[i] = char('0' + frac % 10);
        Out += QLatin1StringView(f, digits);
        return true;
    }
    Out += QLatin1StringView(text, p - text);
    return true;
}

} // namespace

void TCard::TakeLine(xml::Node Node) {
    int line = 0;
    if (const auto yy = Node.attributeUtf8("yy"); yy && lineNumber(*yy, line))
        FWap->SetCurrentLine(line);
}

bool TCard::ParseStatement(xml::Node Node) {
    switch (Node.kind()) {
    case xml::NodeKind::CData:
        FWap->HTML += EV(Node.value());
        break;
    case xml::NodeKind::Text:
        _label(Node);
        break;
    case xml::NodeKind::Element: {
        runElement(*this, Node, Node.nameUtf8());
        break;
    }
    default:  // comments and the rest do nothing
        break;
    }
    return false;
}

void TCard::ParseBlock(xml::Node Node) {
    for (xml::Node child : Node.children()) {
        if (IsExit)
            break;
        if (!child.isElement()) {
            if (Enable && !BrkAry[size_t(BrkCtn)])
                ParseStatement(child);
            continue;
        }
        const std::string_view name = child.nameUtf8();
        if (name == "group") {
            // The report walks the group's own statements.
            Enable = !Enable;
        } else if (name == "page") {
            if (Enable) {
                FWap->FPages += 1;
                if (FWap->FPages > 1) {
                    FWap->HTML += FWap->PageBreak();
                    FWap->FPageNumber += 1;
                    FWap->Evaluator->SetVar(QStringLiteral("PAGE"), var::Variant(FWap->FPageNumber));
                    FWap->RowCount = 0;
                    FWap->Evaluator->SetVar(QStringLiteral("LINE"), var::Variant(0));
                }
            }
            ParseBlock(child);
        } else if (name == "pagecontrol" || name == "tabsheet" || name == "table" || name == "tr") {
            // These test the enable flag themselves.
            runElement(*this, child, name);
        } else if (Enable && !BrkAry[size_t(BrkCtn)]) {
            runElement(*this, child, name);
        }
    }
}

void TCard::ParseHTML(xml::Node Node) {
    if (IsNative())
        return;
    const QString name = Node.name();
    QString tag = u'<' + name;
    TakeLine(Node);
    for (xml::Attribute a : Node.attributes()) {
        if (a.nameUtf8() == "yy")
            continue;
        // Values as they come, without escaping.
        tag += u' ';
        tag += a.name();
        tag += QStringLiteral("=\"");
        tag += EV(a.value());
        tag += u'"';
    }
    if (!Node.hasChildren()) {
        FWap->HTML += tag + QStringLiteral("/>");
        return;
    }
    FWap->HTML += tag + u'>';
    ParseBlock(Node);
    FWap->HTML += QStringLiteral("</") + name + u'>';
}

void TCard::AppendValueText(QString& Out, const var::Variant& Value) {
    using namespace var;
    switch (Value.type()) {
    case varSmallint: case varInteger: case varInt64: case varByte: case varWord: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, Value.rawInt()).ptr;
        Out += QLatin1StringView(digits, end - digits);
        break;
    }
    case varCurrency:
        if (appendCurrency(Out, Value.rawInt()))
            break;
        [[fallthrough]];
    case varDouble: case varSQLTimeStampOffset: case varFMTBcd:
        rtl::AppendFloatToStr(Out, Value.type() == varDouble || Value.type() == varSQLTimeStampOffset
                                       ? Value.rawDouble()
                                       : Value.toDouble());
        break;
    case varDate: case varSQLTimeStamp:
        Out += rtl::DateTimeToStr(Value.rawDouble());
        break;
    case varOleStr: case varString: case varUString:
        Out += Value.rawString();
        break;
    case varBoolean:
        Out += Value.rawInt() ? QLatin1String("TRUE") : QLatin1String("FALSE");
        break;
    default:  // empty, null, single, 8-bit signed, unsigned 32/64-bit, arrays
        break;
    }
}

QString TCard::EV(const QString& Str) {
    // Most values are plain: they go back as they came, without a copy.
    if (rtl::IndexOfChar(Str, u'$') < 0)
        return Str;
    QString out;
    out.reserve(Str.size() + 16);
    AppendEV(out, Str);
    return out;
}

void TCard::AppendEV(QString& out, const QString& Str) {
    const qsizetype n = Str.size();
    qsizetype i = 0;
    var::Variant value;
    while (i < n) {
        const qsizetype found = rtl::IndexOfChar(QStringView(Str).sliced(i), u'$');
        const qsizetype dollar = found < 0 ? -1 : i + found;
        if (dollar < 0) {
            out += QStringView(Str).sliced(i);
            break;
        }
        out += QStringView(Str).sliced(i, dollar - i);
        i = dollar + 1;
        if (i >= n)
            break;  // a lone "$" at the end gives nothing
        const QChar c = Str[i];
        if (c == u'$') {
            out += u'$';
            ++i;
        } else if (c == u'(') {
            // To the matching ")", counting parentheses (quotes are not
            // considered); without one, the rest but its last character.
            const qsizetype start = i + 1;
            int depth = 1;
            qsizetype j = start;
            for (; j < n; ++j) {
                if (Str[j] == u'(')
                    ++depth;
                else if (Str[j] == u')' && --depth == 0)
                    break;
            }
            const qsizetype len = j < n ? j - start : qMax<qsizetype>(0, n - start - 1);
            i = j < n ? j + 1 : n;
            value = var::Variant();
            if (EvaluatePart(QStringView(Str).sliced(start, len), value))
                AppendValueText(out, value);
        } else if (isNameChar(c)) {
            qsizetype j = i;
            while (j < n && isNameChar(Str[j]))
                ++j;
            const QStringView name = QStringView(Str).sliced(i, j - i);
            i = j;
            if (name.size() == 5 && rtl::SameUpper(name, u"TITLE")) {
                out += FCaption;
            } else if (name.size() == 2 && rtl::SameUpper(name, u"DO")) {
                out += BtnStr;
            } else {
                value = var::Variant();
                if (EvaluatePart(name, value))
                    AppendValueText(out, value);
            }
        }
        // "$" before any other character inserts nothing; the character is
        // copied with the text that follows.
    }
}

bool TCard::EvaluatePart(QStringView Part, var::Variant& Result) {
    // The part is read in place, without a copy; the evaluator lets go of
    // it before the text it lies in can go.
    const bool ok = Expression(QString::fromRawData(Part.data(), Part.size()), true, Result);
    FWap->Evaluator->setExpression(QString());
    return ok;
}

bool TCard::Expression(const QString& Str, bool N, var::Variant& Result) {
    if (Str.isEmpty())
        return false;
    Result = var::Variant();
    TParser& ev = *FWap->Evaluator;
    ev.setExpression(Str);
    ev.setNul(N);
    if (ev.AnalyzeExpression()) {
        Result = ev.Value();
        return true;
    }
    FWap->msg(ev.Error());
    if (!IsNative())
        FWap->HTML += QStringLiteral("<font color=\"#ff0000\">@</font>");
    return false;
}

bool TCard::Condiction(const QString& Str) {
    if (Str.isEmpty())
        return false;
    TParser& ev = *FWap->Evaluator;
    ev.setExpression(Str);  // the null switch stays as the last evaluation left it
    if (ev.AnalyzeExpression())
        return ev.Value().toBool();
    FWap->FError = ev.Error();
    if (IsNative())
        FWap->Dialogs->message(FWap->FError);
    else
        FWap->HTML += QStringLiteral("<p>") + FWap->FError + QStringLiteral("</p>");
    return false;
}
