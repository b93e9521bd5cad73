// Event dispatch: the block registered under an event key, navigation to a
// function block or a card with parameters, the card's timer, and what the
// controls of a card window call.
#include "calc/myexp.h"
#include "calc/mysys.h"
#include "controls/DBEditDateTimePicker.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "controls/stdctrls.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "runtime/document/mywap.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

TWap::EventNesting::EventNesting(TWap* wap) : wap_(wap), entered_(++wap->EventDepth <= TWap::kEventDepthLimit) {
    if (!entered_)
        wap_->msg(QStringLiteral("event recursion limit reached"));
}

TWap::EventNesting::~EventNesting() { --wap_->EventDepth; }

void TCard::DoEvent(const QString& Key) {
    const TWap::EventNesting nesting(FWap);
    if (!nesting.entered())
        return;
    int i = FEventNames.indexOf(Key);
    if (i < 0) {
        // An alias line "key=other" sends the key to the block of other.
        const QString other = FEventNames.value(Key);
        if (other.isEmpty())
            return;
        i = FEventNames.indexOf(other);
    }
    if (i >= 0 && i < kTableSlots)
        ParseBlock(FEventArray[size_t(i)]);
}

namespace {

// The text of a parameter's value. Only the kinds a parameter carries add a
// line: integers, floating values, dates (the date alone) and texts.
bool parameterText(const var::Variant& Value, QString& Text) {
    using namespace var;
    switch (Value.type()) {
    case varByte: case varSmallint: case varInteger: case varInt64:
        Text = QString::number(Value.rawInt());
        return true;
    case varDouble: case varSQLTimeStampOffset:
        Text = rtl::FloatToStr(Value.rawDouble());
        return true;
    case varCurrency: case varFMTBcd:
        Text = rtl::FloatToStr(Value.toDouble());
        return true;
    case varDate: case varSQLTimeStamp:
        Text = rtl::DateToStr(Value.rawDouble());
        return true;
    case varOleStr: case varString: case varUString:
        Text = Value.rawString();
        return true;
    default:  // empty, null, Boolean, single, 8-bit signed, unsigned 16/32/64-bit, arrays
        return false;
    }
}

} // namespace

void TCard::Go(const QString& Url) {
    strings::StringList params;
    int pos = 1;
    QString target;
    ScanToken(Url, QStringLiteral("?"), pos, target);
    QString piece;
    while (pos > 0) {
        ScanToken(Url, QStringLiteral("&"), pos, piece);
        if (piece.isEmpty())
            break;
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = rtl::AnsiUpperCase(piece.left(eq));
        var::Variant value;
        QString text;
        if (Expression(rtl::AnsiUpperCase(piece.mid(eq + 1)), true, value) && parameterText(value, text))
            params.add(name + u'=' + text);
    }
    if (target.contains(u'@')) {
        target.remove(0, 1);
        if (const xml::Node block = FindFunction(target)) {
            const TWap::EventNesting nesting(FWap);
            if (nesting.entered())
                ParseBlock(block);
        } else {
            FWap->Dialogs->message(target + QStringLiteral(" not found"));
        }
    }
    if (target.contains(u'#')) {
        target.remove(0, 1);
        const int i = FDeck->IndexOf(target);
        if (i >= 0) {
            // A card that navigates back to itself, directly or through
            // others, ends at the nesting limit.
            const TWap::EventNesting nesting(FWap);
            if (nesting.entered())
                FDeck->GetCard(i)->Run(&params);
        } else {
            FWap->Dialogs->message(target + QStringLiteral(" not found"));
        }
    }
}

void TCard::DoTimer() {
    QString target = FOnTimer;
    if (!target.contains(u'#'))
        return;
    target.remove(0, 1);
    const int i = FDeck->IndexOf(target);
    if (i < 0)
        return;
    // Once: the target card may well set a timer of its own.
    if (FTimer)
        FTimer->stop();
    const TWap::EventNesting nesting(FWap);
    if (nesting.entered())
        FDeck->GetCard(i)->Run(nullptr);
}

// ---- control events ---------------------------------------------------------------------

namespace {

// The kinds of controls the handlers tell apart, each its own class.
enum class Kind { None, CheckBox, DBCheckBox, RadioGroup, LookupCombo, MaskEdit, DBEdit, Edit, DateEdit };

Kind kindOf(QObject* Sender) {
    using namespace controls;
    if (qobject_cast<TCheckBox*>(Sender))
        return Kind::CheckBox;
    if (qobject_cast<TDBCheckBox*>(Sender))
        return Kind::DBCheckBox;
    if (qobject_cast<TRadioGroup*>(Sender))
        return Kind::RadioGroup;
    if (qobject_cast<TDBLookupCombo*>(Sender))
        return Kind::LookupCombo;
    if (qobject_cast<TMaskEdit*>(Sender))
        return Kind::MaskEdit;
    if (qobject_cast<TDBEdit*>(Sender))
        return Kind::DBEdit;
    if (qobject_cast<TEdit*>(Sender))
        return Kind::Edit;
    if (qobject_cast<TDateTimePickerDBEdit*>(Sender))
        return Kind::DateEdit;
    return Kind::None;
}

// The value a control hands its variable on exit.
QString exitValue(QObject* Sender, Kind kind) {
    using namespace controls;
    switch (kind) {
    case Kind::CheckBox: {
        auto* box = static_cast<TCheckBox*>(Sender);
        return box->Checked() ? box->hint() : QString();
    }
    case Kind::DBCheckBox: {
        auto* box = static_cast<TDBCheckBox*>(Sender);
        return box->Checked() ? box->valueChecked() : box->valueUnchecked();
    }
    case Kind::RadioGroup: {
        // The hint holds the items' values; pieces are taken up to the
        // selected one, and an empty piece ends them.
        auto* group = static_cast<TRadioGroup*>(Sender);
        const QString values = group->hint();
        const int index = group->itemIndex();
        int pos = 1;
        QString piece;
        for (int i = 0; pos > 0; ++i) {
            ScanToken(values, QStringLiteral(";"), pos, piece);
            if (piece.isEmpty())
                break;
            if (i == index)
                return piece;
        }
        return {};
    }
    case Kind::LookupCombo: return static_cast<TDBLookupCombo*>(Sender)->text();
    case Kind::MaskEdit: return static_cast<TMaskEdit*>(Sender)->Text();
    case Kind::DBEdit: return static_cast<TDBEdit*>(Sender)->Text();
    case Kind::Edit: return static_cast<TEdit*>(Sender)->Text();
    case Kind::DateEdit: return static_cast<TDateTimePickerDBEdit*>(Sender)->Text();
    case Kind::None: break;
    }
    return {};
}

} // namespace

void TCard::DoClick(QObject* Sender) {
    if (Sender)
        Go(Sender->property("Hint").toString());
}

void TCard::BtnClick(QObject* Sender) {
    if (Sender)
        DoEvent(Sender->objectName());
}

void TCard::DoEditKeyPress(QObject*, QChar& Key) {
    if (Key == u'\r')
        Key = QChar();
}

void TCard::DoEditKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        // As a Tab for the window, queued: the focus goes on from the control
        // that has it once this key is done.
        if (NEO)
            QCoreApplication::postEvent(NEO, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        return;
    }
    if (Key != Qt::Key_F4)
        return;
    db::Field* field = nullptr;
    if (auto* box = qobject_cast<controls::TDBCheckBox*>(Sender))
        field = box->field();
    else if (auto* edit = qobject_cast<controls::TDBEdit*>(Sender))
        field = edit->field();
    else if (auto* combo = qobject_cast<controls::TDBLookupCombo*>(Sender)) {
        const db::DataSource* source = combo->dataSource();
        if (db::DataSet* ds = source ? source->dataSet() : nullptr)
            field = ds->findField(combo->dataField());
    }
    if (RepeatFieldValue(field) && NEO)
        QCoreApplication::postEvent(NEO, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

bool TCard::RepeatFieldValue(db::Field* field) {
    if (!field)
        return false;
    if (db::DataSet* ds = field->dataSet(); ds && ds->state() == db::DataSetState::Browse)
        ds->edit();
    const int i = field->index();
    if (i < 0 || i >= Ole.arrayCount())
        return false;
    field->setValue(Ole.element(i));
    return true;
}

void TCard::DoEditEnter(QObject* Sender) {
    const QString name = kindOf(Sender) == Kind::None ? QString() : Sender->objectName();
    DoEvent(name + QStringLiteral("onenter"));
}

void TCard::DoEditExit(QObject* Sender) {
    const Kind kind = kindOf(Sender);
    const QString name = kind == Kind::None ? QString() : Sender->objectName();
    // A control without a name has no variable.
    if (!name.isEmpty()) {
        TParser& ev = *FWap->Evaluator;
        const var::Variant value(exitValue(Sender, kind));
        // The new value on the left: a text compares as a text.
        if (ev.FindIdent(name) < 0 || var::compare(value, ev.GetVar(name)) != 0)
            ev.SetVar(name, value);
    }
    DoEvent(name + QStringLiteral("onexit"));
}

void TCard::DoEditClick(QObject* Sender) {
    if (is_click)
        return;
    const Kind kind = kindOf(Sender);
    if (kind != Kind::CheckBox && kind != Kind::DBCheckBox)
        return;
    const QString name = Sender->objectName();
    if (kind == Kind::DBCheckBox && !name.isEmpty()) {
        TParser& ev = *FWap->Evaluator;
        const var::Variant value(exitValue(Sender, kind));
        if (ev.FindIdent(name) < 0 || var::compare(value, ev.GetVar(name)) != 0)
            ev.SetVar(name, value);
    }
    DoEvent(name + QStringLiteral("onclick"));
}

void TCard::DoLookupComboCloseUp(QObject* Sender) {
    auto* combo = qobject_cast<controls::TDBLookupCombo*>(Sender);
    const QString name = combo ? combo->objectName() : QString();
    if (combo && !name.isEmpty() && !combo->text().isEmpty())
        FWap->Evaluator->SetVar(name, var::Variant(combo->text()));
    DoEvent(name + QStringLiteral("oncloseup"));
}

namespace {

// The card's member as a control's event: the card held weakly, the work
// under the error rule of live windows.
template <class... Args>
std::function<void(QObject*, Args...)> eventOf(TCard* card, void (TCard::*Member)(QObject*, Args...)) {
    return [card = QPointer<TCard>(card), Member](QObject* Sender, Args... args) {
        if (card)
            card->FWap->RunEvent([&] { (card.data()->*Member)(Sender, args...); });
    };
}

} // namespace

controls::TNotifyEvent TCard::Handler(void (TCard::*Member)(QObject*)) { return eventOf(this, Member); }

controls::TKeyEvent TCard::Handler(void (TCard::*Member)(QObject*, int&, Qt::KeyboardModifiers)) {
    return eventOf(this, Member);
}

controls::TKeyPressEvent TCard::Handler(void (TCard::*Member)(QObject*, QChar&)) { return eventOf(this, Member); }
