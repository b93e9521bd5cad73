// Variables, parameters and flow control: setvar, param, if, switch, while,
// break, exit, function, section/include, validate, ext, redirect, timer and
// newpage.
#include "calc/myexp.h"
#include "calc/mysys.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/rtl/strutils.h"
#include "runtime/document/DataMod.h"
#include "runtime/document/mywap.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <climits>
#include <cmath>

namespace {

constexpr int kPassLimit = 1000000;

// A setvar literal: a 32-bit whole number, else a number in the process's
// format, else the text itself.
var::Variant literalValue(const QString& text) {
    int i = 0;
    if (rtl::TryStrToInt(text, i))
        return var::Variant(i);
    double d = 0;
    if (rtl::TryStrToFloat(text, d))
        return var::Variant(d);
    return var::Variant(text);
}

// A window control takes a value: a check box is unchecked by the empty
// text, a lookup combo and an edit take the value as text, any other control
// as its caption.
void setControl(QObject* control, const var::Variant& value) {
    if (auto* box = qobject_cast<QAbstractButton*>(control); box && box->isCheckable()) {
        if (var::compare(value, var::Variant(QString())) == 0)
            box->setChecked(false);
        return;
    }
    const QString text = var::VarToStr(value);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else
        control->setProperty("text", text);
}

void runChildren(TCard* card, xml::Node node) {
    for (xml::Node c : node.children())
        card->ParseStatement(c);
}

} // namespace

void TCard::_setvar(xml::Node Node) {
    QString name, expr, val;
    const QString guard = ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            name = std::move(v);
        else if (a == "value" || a == "exp")
            expr = std::move(v);  // one slot: the later attribute wins
        else if (a == "val")
            val = std::move(v);
    });
    if (!GuardPasses(guard))
        return;
    var::Variant value;
    if (!expr.isEmpty())
        Expression(expr, true, value);
    else
        value = literalValue(val);

    // A field of the data module takes the value, and nothing else does.
    if (auto* field = qobject_cast<db::Field*>(FindComponentByPath(FWap->DM(), name))) {
        if (db::DataSet* ds = field->dataSet(); ds && ds->state() == db::DataSetState::Browse)
            ds->edit();
        // A text for a date or time field is compared as the date it reads
        // as (a text that reads as none raises the field's message).
        if (field->isDateTimeField() && value.isString())
            value = var::Variant::fromDate(field->dateTimeFromText(value.rawString()));
        if (var::compare(field->value(), value) != 0)
            field->setValue(value);
        return;
    }
    // A control of the card window takes it as well as the variable.
    if (NEO)
        if (QObject* control = FindComponentByPath(NEO, name); control && control->isWidgetType())
            setControl(control, value);

    const qsizetype open = name.indexOf(u'[');
    if (open >= 0) {
        const qsizetype close = name.indexOf(u']');  // the first, as a position search finds it
        var::Variant index;
        Expression(rtl::Copy(name, open + 2, close - open - 1), true, index);
        FWap->Evaluator->SetAry(QStringView(name).left(open), index.toInt(), value);
    } else {
        FWap->Evaluator->SetVar(name, value);
    }
}

void TCard::_param(xml::Node Node) {
    QString name, kind;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            name = std::move(v);
        else if (a == "value")
            kind = std::move(v);
    });
    const QString p = FParams.value(name);
    if (kind.isEmpty())
        FWap->Evaluator->SetVar(name, var::Variant(p));
    else if (kind == u"0")
        FWap->Evaluator->SetVar(name, var::Variant(rtl::StrToInt(p)));
    else if (kind == u"0.0")
        FWap->Evaluator->SetVar(name, var::Variant(rtl::StrToFloat(p)));
}

void TCard::_if(xml::Node Node) {
    const QString cnd = ReadAttributes(Node, 0, [](std::string_view, QString) {});
    if (cnd.isEmpty())
        return;
    bool flag = Condiction(cnd);
    for (xml::Node child : Node.children()) {
        if (IsExit)
            break;
        if (child.isElement() && child.nameIs("elseif")) {
            if (flag)
                return;
            const QString c = EV(child.attribute(QStringLiteral("cnd")).value_or(QString()));
            if (!c.isEmpty()) {
                flag = Condiction(c);
                if (flag)
                    runChildren(this, child);
            }
        } else if (child.isElement() && child.nameIs("else")) {
            if (flag)
                return;
            flag = true;
            runChildren(this, child);
        } else if (flag) {
            ParseStatement(child);
        }
    }
}

void TCard::_switch(xml::Node Node) {
    QString exp;
    const QString guard = ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "exp")
            exp = std::move(v);
    });
    if (!GuardPasses(guard) || exp.isEmpty())
        return;
    var::Variant v;
    Expression(exp, true, v);
    bool matched = false;
    for (xml::Node child : Node.children()) {
        if (child.isElement() && child.nameIs("case")) {
            if (matched)
                return;
            const QString text = EV(child.attribute(QStringLiteral("value")).value_or(QString()));
            var::Variant c;
            if (!text.isEmpty() && Expression(text, true, c) && var::compare(v, c) == 0) {
                matched = true;
                runChildren(this, child);
            }
        } else if (child.isElement() && child.nameIs("default")) {
            if (matched)
                return;
            matched = true;
            runChildren(this, child);
        } else if (matched) {
            ParseStatement(child);
        }
    }
}

void TCard::_while(xml::Node Node) {
    const QString cnd = ReadAttributes(Node, 0, [](std::string_view, QString) {});
    if (BrkCtn + 1 >= kTableSlots) {
        FWap->msg(QStringLiteral("while nested too deep"));
        return;
    }
    // Depth and flag come back whatever leaves the loop, an error included.
    const int saved = BrkCtn;
    const int depth = ++BrkCtn;
    struct Restore {
        TCard* card;
        int saved, depth;
        ~Restore() {
            card->BrkAry[size_t(depth)] = false;
            card->BrkCtn = saved;
        }
    } restore{this, saved, depth};
    int passes = 0;
    while (Condiction(cnd) && !BrkAry[size_t(depth)]) {
        ParseBlock(Node);
        if (++passes > kPassLimit)
            BrkAry[size_t(depth)] = true;  // ends the loop without a word
    }
}

void TCard::_break(xml::Node Node) {
    if (GuardPasses(ReadAttributes(Node, 0, [](std::string_view, QString) {})))
        BrkAry[size_t(BrkCtn)] = true;
}

void TCard::_exit(xml::Node Node) {
    if (GuardPasses(ReadAttributes(Node, 0, [](std::string_view, QString) {})))
        IsExit = true;
}

void TCard::_function(xml::Node Node) {
    QString id;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "id")
            id = std::move(v);
    });
    RegisterFunction(id, Node);
}

void TCard::_section(xml::Node Node) {
    QString name;
    const QString guard = ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            name = std::move(v);
    });
    if (GuardPasses(guard))
        FWap->HTML += Section(name);
}

void TCard::_validate(xml::Node Node) {
    // txt and typ are read and have no effect.
    const QString guard = ReadAttributes(Node, RawGuard, [](std::string_view, QString) {});
    if (!guard.isEmpty())
        Condiction(guard);
}

void TCard::ParseEXT(xml::Node Node) {
    QString txt;
    const QString guard = ReadAttributes(
        Node, RawGuard,
        [&](std::string_view a, QString v) {
            if (a == "exp") {
                // Evaluated for its effects, before and whatever the guard.
                var::Variant value;
                Expression(v, true, value);
                txt.clear();
                AppendValueText(txt, value);
            } else if (a == "txt") {
                txt = std::move(v);
            }
        },
        {"exp"});
    GuardPasses(guard);
}

void TCard::_redirect(xml::Node Node) {
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "href")
            FWap->Redirect = std::move(v);
    });
}

void TCard::_timer(xml::Node Node) {
    QString value;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "value")
            value = std::move(v);
    });
    // Tenths of a second.
    int interval = 0;
    if (!value.isEmpty()) {
        const double ms = rtl::StrToFloat(value) / 10 * 1000;
        if (!(std::fabs(ms) < double(INT_MAX)))
            throw rtl::EInvalidOp();
        interval = int(std::nearbyint(ms));
    }
    if (FWap->FPlaform == TPlaform::Srv) {
        FWap->HTML += QStringLiteral("\r\n<script language=\"JavaScript\">\r\nfunction redirect() {window.location = ") +
                      FOnTimer +
                      QStringLiteral("};\r\ntimer = setTimeout(\"redirect()\",10);\r\n</script>\r\n");
        return;
    }
    if (FTimer) {
        FTimer->stop();
        FTimer->deleteLater();  // it may be the timer whose tick runs this
        FTimer = nullptr;
    }
    FTimer = new QTimer();
    FTimer->setInterval(interval);
    connect(FTimer, &QTimer::timeout, this, [this] {
        // A tick while a loop of the document works is skipped; the timer
        // goes on.
        if (FWap->BusyCount > 0)
            return;
        FWap->RunEvent([this] { DoTimer(); });
    });
    // The platform's timer does not fire at interval 0 (Qt's would fire on
    // every pass of the event loop).
    if (interval > 0)
        FTimer->start();
}

void TCard::_newpage(xml::Node Node) {
    if (!GuardPasses(ReadAttributes(Node, 0, [](std::string_view, QString) {})))
        return;
    const bool enable = Enable;
    TParser& ev = *FWap->Evaluator;
    ev.SetVar(QStringLiteral("NEWPAGE"), var::Variant::fromShortInt(1));
    if (FWap->Pager)
        ParseSuffix(FWap->Pager);
    FWap->HTML += FWap->PageBreak();
    FWap->FPageNumber += 1;
    ev.SetVar(QStringLiteral("PAGE"), var::Variant(FWap->FPageNumber));
    FWap->RowCount = 0;
    ev.SetVar(QStringLiteral("LINE"), var::Variant(0));
    FWap->TableAlign.clear();
    FWap->TableColumns = 0;
    if (FWap->Pager)
        ParsePrefix(FWap->Pager);
    ev.SetVar(QStringLiteral("NEWPAGE"), var::Variant::fromShortInt(0));
    Enable = enable;
}
