// Dialog, property, registry and output statements: out, bug, copy, alert,
// sleep, prompt, confirm, author (authorization, permission), getprop,
// setprop, getreg, setreg.
#include "runtime/document/mywap.h"

#include "calc/myexp.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "runtime/data/sqlsubst.h"
#include "runtime/document/DataMod.h"
#include "runtime/statements/properties.h"

#include <QPointer>
#include <QThread>
#include <optional>
#include <QWidget>

namespace {

// Sets the deck variable Name; an empty name drops the value.
void setResult(TWap* wap, const QString& name, const var::Variant& value) {
    if (!name.isEmpty())
        wap->Evaluator->SetVar(name, value);
}

// The text of bug and alert once their guard (as written) passes: `message`,
// replaced by the element's content with its values as SQL Server literals.
std::optional<QString> guardedMessage(TCard& card, xml::Node node) {
    QString message;
    const QString guard = card.ReadAttributes(node, TCard::RawGuard, [&](std::string_view a, QString v) {
        if (a == "message")
            message = std::move(v);
    });
    if (!card.GuardPasses(guard))
        return std::nullopt;
    const QString content = node.contentText(xml::Node::TextRule::Joined);
    if (!content.isEmpty())
        message = card.MSSQL(content).text();
    return message;
}

} // namespace

void TCard::_out(xml::Node Node) {
    TakeLine(Node);
    if (!Node.hasChildren())
        return;
    FWap->HTML += rtl::Trim(EV(Node.contentText(xml::Node::TextRule::FirstChild)));
}

void TCard::_bug(xml::Node Node) {
    if (const std::optional<QString> message = guardedMessage(*this, Node))
        FWap->msg(*message);
}

void TCard::_alert(xml::Node Node) {
    const std::optional<QString> text = guardedMessage(*this, Node);
    if (!text)
        return;
    const QString& message = *text;
    if (FWap->FPlaform == TPlaform::Cli) {
        FWap->Dialogs->message(message, QString());
    } else {
        FWap->Evaluator->SetVar(QStringLiteral("alert"), var::Variant(message));
        FWap->HTML += Section(QStringLiteral("alert"));
    }
}

void TCard::_sleep(xml::Node Node) {
    int milliseconds = 0;
    const QString guard = ReadAttributes(Node, RawGuard, [&](std::string_view a, QString v) {
        if (a == "milliseconds")
            milliseconds = rtl::StrToInt(v);
    });
    if (!GuardPasses(guard))
        return;
    // No messages are processed meanwhile. The platform's count is unsigned:
    // a negative one would block for ever.
    if (milliseconds > 0)
        QThread::msleep(ulong(milliseconds));
}

void TCard::_prompt(xml::Node Node) {
    QString message, text, result;
    const QString guard = ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "message")
            message = std::move(v);
        else if (a == "default")
            text = std::move(v);
        else if (a == "result")
            result = std::move(v);
    });
    if (!GuardPasses(guard))
        return;
    // Cancel gives the empty text, not the default.
    const std::optional<QString> answer = FWap->Dialogs->prompt(message, text, QStringLiteral("Prompt"));
    setResult(FWap, result, var::Variant(answer.value_or(QString())));
}

void TCard::_confirm(xml::Node Node) {
    QString message, ok, cancel, result;
    const QString guard = ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "message")
            message = std::move(v);
        else if (a == "ok")
            ok = std::move(v);
        else if (a == "cancel")
            cancel = std::move(v);
        else if (a == "result")
            result = std::move(v);
    });
    if (!GuardPasses(guard))
        return;
    const dialogs::Answer answer = FWap->Dialogs->question(dialogs::Kind::YesNo, message, QStringLiteral("Confirm"));
    setResult(FWap, result, var::Variant(answer == dialogs::Answer::Yes ? ok : cancel));
}

void TCard::_copy(xml::Node Node) {
    QString source, dest, key, value;
    const QString guard = ReadAttributes(Node, RawGuard, [&](std::string_view a, QString v) {
        if (a == "source")
            source = std::move(v);
        else if (a == "dest")
            dest = std::move(v);
        else if (a == "key")
            key = std::move(v);
        else if (a == "value")
            value = std::move(v);
    });
    if (!GuardPasses(guard))
        return;
    const QPointer<db::DataSet> from = GetTable(source);
    const QPointer<db::DataSet> to = GetTable(dest);
    if (!from || !to)
        return;
    // Windows repaint between records while clicks and keys wait, the
    // document's windows stay open and its timers run nothing, so that no
    // one moves or frees either dataset during the copy.
    TWap::BusyScope busy(FWap);
    from->first();
    while (from && to && !from->eof()) {
        busy.pump(false);
        if (!from || !to)
            break;
        to->append();
        for (db::Field* f : to->fields()) {
            const QString name = f->fieldName();
            if (name == key)
                f->setAsString(value);
            else if (const db::Field* g = from->findField(name))
                f->setValue(g->value());
        }
        from->next();
    }
    // Each earlier record was posted by the next append.
    if (to && (to->state() == db::DataSetState::Edit || to->state() == db::DataSetState::Insert))
        to->post();
}

void TCard::_authorization(xml::Node Node) {
    int level = 0;
    // The guard is read and not tested.
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "level")
            level = rtl::StrToInt(v);
    });
    if (FWap->FState > level)
        Writable = true;
    for (xml::Node child : Node.children())
        ParseStatement(child);
    // Inputs after the first block are read-only, unless the run's level is 1.
    Writable = FWap->FState == 1;
}

void TCard::_getprop(xml::Node Node) {
    QString name, prop, result;
    const QString guard = ReadAttributes(Node, RawGuard, [&](std::string_view a, QString v) {
        if (a == "name" || a == "instance" || a == "obj")
            name = std::move(v);
        else if (a == "prop" || a == "propname")
            prop = std::move(v);
        else if (a == "value" || a == "result")
            result = std::move(v);
    });
    if (!GuardPasses(guard))
        return;
    QObject* component = properties::findComponent(name, NEO, DM);
    if (!component)
        return;
    setResult(FWap, result, properties::read(component, prop));
}

void TCard::_setprop(xml::Node Node) {
    QString name, prop, expr;
    const QString guard = ReadAttributes(Node, RawGuard, [&](std::string_view a, QString v) {
        if (a == "name" || a == "instance" || a == "obj")
            name = std::move(v);
        else if (a == "prop" || a == "propname")
            prop = std::move(v);
        else if (a == "value")
            expr = std::move(v);
    });
    if (!GuardPasses(guard))
        return;
    QObject* component = properties::findComponent(name, NEO, DM);
    if (!component)
        return;
    var::Variant value;
    if (!expr.isEmpty()) {
        // A value that fails assigns nothing.
        if (!Expression(expr, true, value))
            return;
    } else if (const QString content = Node.contentText(xml::Node::TextRule::Joined); !content.isEmpty()) {
        value = var::Variant(rtl::Trim(MySQL(content).text()));
    }
    properties::write(component, prop, value, FWap->Handles);
}

void TCard::_getreg(xml::Node Node) {
    QString name, result;
    const QString guard = ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            name = std::move(v);
        else if (a == "result")
            result = std::move(v);
    });
    if (!GuardPasses(guard))
        return;
    if (const std::optional<QString> value = FWap->Registry->read(name))
        setResult(FWap, result, var::Variant(*value));
}

void TCard::_setreg(xml::Node Node) {
    QString name, expr;
    const QString guard = ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            name = std::move(v);
        else if (a == "value")
            expr = std::move(v);
    });
    if (!GuardPasses(guard))
        return;
    var::Variant value;
    if (expr.isEmpty() || !Expression(expr, true, value))
        return;
    FWap->Registry->write(name, var::VarToStr(value));
}
