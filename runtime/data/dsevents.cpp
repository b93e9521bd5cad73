// The handlers that declared datasets, their fields and data sources call:
// each runs the block registered under the component's name followed by the
// event word (TCard::DoEvent).
#include "calc/mysys.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "runtime/document/mywap.h"
#include "runtime/document/scopeguard.h"

#include <QPointer>
#include <QStringView>

namespace {

using DataSetMember = void (TCard::*)(db::DataSet&);

// Each row ties a word to two member pointers, the handler slot in the dataset and the card's
// method, so WireDataSetEvent can wire an event by lookup. A new event needs a row here as well as
// its method; without the row WireDataSetEvent answers false.
struct DataSetEvent {
    QStringView word;
    db::DataSet::Handler db::DataSet::*slot;
    DataSetMember handler;
};

// The thirteen dataset event words, each with its dataset event and handler.
const DataSetEvent kDataSetEvents[] = {
    {u"onnewrecord", &db::DataSet::onNewRecord, &TCard::DoNewRecord},
    {u"beforeinsert", &db::DataSet::beforeInsert, &TCard::DoBeforeInsert},
    {u"afterinsert", &db::DataSet::afterInsert, &TCard::DoAfterInsert},
    {u"beforeedit", &db::DataSet::beforeEdit, &TCard::DoBeforeEdit},
    {u"afteredit", &db::DataSet::afterEdit, &TCard::DoAfterEdit},
    {u"beforedelete", &db::DataSet::beforeDelete, &TCard::DoBeforeDelete},
    {u"afterdelete", &db::DataSet::afterDelete, &TCard::DoAfterDelete},
    {u"beforepost", &db::DataSet::beforePost, &TCard::DoBeforePost},
    {u"afterpost", &db::DataSet::afterPost, &TCard::DoAfterPost},
    {u"beforecancel", &db::DataSet::beforeCancel, &TCard::DoBeforeCancel},
    {u"aftercancel", &db::DataSet::afterCancel, &TCard::DoAfterCancel},
    {u"beforescroll", &db::DataSet::beforeScroll, &TCard::DoBeforeScroll},
    {u"afterscroll", &db::DataSet::afterScroll, &TCard::DoAfterScroll},
};

// A handler keeps the card that declared the dataset; a card freed before
// its datasets (a document torn down) leaves handlers that do nothing.
db::DataSet::Handler handlerOf(TCard* card, DataSetMember member) {
    return [card = QPointer<TCard>(card), member](db::DataSet& ds) {
        if (!card)
            return;
        // EventDataSets works as a stack, with the dataset of the innermost running handler at the
        // back. If a handler of dataset A sets off one of dataset B, it holds A, B until B's
        // handler ends.
        std::vector<const QObject*>& running = card->FWap->EventDataSets;
        running.push_back(&ds);
        // The guard also runs when the handler throws, as DoBeforeDelete does with AbortSignal, so
        // pushes and pops stay paired. It stands after the push so that it cannot pop an entry
        // that was not added.
        const Finally leave([&running] { running.pop_back(); });
        (card->*member)(ds);
    };
}

// The platform's Ole slot of a field's value, by its data type; other types
// keep what the slot held. Null reads as the type's empty value.
bool oleValue(const db::Field& f, var::Variant& out) {
    switch (f.dataType()) {
    case db::FieldType::String: case db::FieldType::Memo: case db::FieldType::WideString:
        out = var::Variant(f.asString());
        return true;
    case db::FieldType::Smallint: case db::FieldType::Integer:
        out = var::Variant(f.asInteger());
        return true;
    case db::FieldType::Largeint:
        out = var::Variant(qint64(f.asLargeInt()));
        return true;
    case db::FieldType::Float:
        out = var::Variant(f.asFloat());
        return true;
    case db::FieldType::Date: case db::FieldType::DateTime: case db::FieldType::TimeStamp:
        out = var::Variant::fromDate(f.asDateTime());
        return true;
    // The slot value is left untouched here, and the answer false makes DoBeforeInsert skip the
    // field.
    default:
        return false;
    }
}

// Limits DoBeforeInsert to slots 0 to 255: of a dataset with 300 fields the last 44 are not
// copied.
constexpr int kOleSlots = 256;

} // namespace

// Name and word are joined without a separator: a field object named qty runs the block
// qtyonvalidate.
void TCard::DoFieldValidate(db::Field& Sender) { DoEvent(Sender.objectName() + QStringLiteral("onvalidate")); }
void TCard::DoFieldChange(db::Field& Sender) { DoEvent(Sender.objectName() + QStringLiteral("onchange")); }

// The word in each of these handlers equals the word of its row in kDataSetEvents. Changing only
// one of the two would wire a handler that looks for a block of another name.
void TCard::DoNewRecord(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("onnewrecord")); }
void TCard::DoAfterInsert(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("afterinsert")); }
void TCard::DoBeforeEdit(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("beforeedit")); }
void TCard::DoAfterEdit(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("afteredit")); }
void TCard::DoAfterDelete(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("afterdelete")); }
void TCard::DoBeforePost(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("beforepost")); }
void TCard::DoAfterPost(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("afterpost")); }
void TCard::DoBeforeCancel(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("beforecancel")); }
void TCard::DoAfterCancel(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("aftercancel")); }
void TCard::DoBeforeScroll(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("beforescroll")); }
void TCard::DoAfterScroll(db::DataSet& DataSet) { DoEvent(DataSet.name() + QStringLiteral("afterscroll")); }

// The block runs before the copying, so what it changes in the current record is already in the
// values put into Ole, and an exception from it skips the copying. Slot i belongs to field i; a
// missing field or an unsupported type keeps its slot as it was and does not shift the later ones.
void TCard::DoBeforeInsert(db::DataSet& DataSet) {
    DoEvent(DataSet.name() + QStringLiteral("beforeinsert"));
    // The record the insert starts from is still the current one: its values
    // serve F4 in the new record.
    const int n = qMin(DataSet.fieldCount(), kOleSlots);
    // One variable serves all fields although it is moved from, because oleValue assigns it anew
    // whenever it answers true.
    var::Variant value;
    for (int i = 0; i < n; ++i)
        if (const db::Field* f = DataSet.field(i); f && oleValue(*f, value))
            Ole.setElement(i, std::move(value));
}

// With FState other than 1 the signal is thrown before DoEvent, so the block does not run for a
// refused delete.
void TCard::DoBeforeDelete(db::DataSet& DataSet) {
    if (FWap->FState != 1)
        throw db::AbortSignal{};
    DoEvent(DataSet.name() + QStringLiteral("beforedelete"));
}

// Computes the calculated fields from the field children of the dataset's oncalcfields
// declaration, in document order. Each result is stored before the next child's expression is
// evaluated. Without a declaration, or when the nesting guard was not entered, the fields are left
// alone.
void TCard::DoCalcFields(db::DataSet& DataSet) {
    // The guard lives until the method returns, so it covers every expression evaluated below.
    const TWap::EventNesting nesting(FWap);
    if (!nesting.entered())
        return;
    const xml::Node declaration = FindEvent(DataSet.name() + QStringLiteral("oncalcfields"));
    if (!declaration)
        return;
    for (xml::Node child : declaration.children()) {
        if (!child.isElement() || !child.nameIs("field"))
            continue;
        QString fieldName, label, expr;
        TakeLine(child);
        for (xml::Attribute a : child.attributes()) {
            const std::string_view name = a.nameUtf8();
            if (name == "fieldname")
                fieldName = EV(a.value());
            else if (name == "displaylabel")
                label = EV(a.value());
            else if (name == "value")
                expr = EV(a.value());
        }
        // Declared inside the loop so that a child without an expression stores a fresh value, not
        // the result of the child before it.
        var::Variant value;
        if (!expr.isEmpty())
            Expression(expr, true, value);
        // The display label takes precedence; the field name is tried only when the label finds
        // nothing.
        db::Field* target = FindFieldByDisplayName(&DataSet, label);
        if (!target)
            target = DataSet.findField(fieldName);
        // Data and lookup fields are never written here.
        if (target && target->calculated())
            target->setValue(value);
    }
}

// Drops the pending edit whatever the error was, and leaves the action as the caller set it.
void TCard::DoPostError(db::DataSet& DataSet, const db::DatabaseError&, db::DataAction&) {
    DataSet.cancel();
}

// The source is not looked at: every wired data source runs the same block.
void TCard::DoStateChange(db::DataSource&) {
    // Go counts the level of the block it runs.
    Go(QStringLiteral("@statechange"));
}

// Words are compared exactly, case included, and an unknown word changes nothing. The slot is
// overwritten: wiring afterpost after WireDataSet installs DoAfterPost again, so it does not run
// twice.
bool TCard::WireDataSetEvent(db::DataSet& DataSet, QStringView Word) {
    for (const DataSetEvent& e : kDataSetEvents)
        if (e.word == Word) {
            DataSet.*e.slot = handlerOf(this, e.handler);
            return true;
        }
    return false;
}

// Wires these handlers without looking for a declared block. DoBeforeInsert has work of its own,
// since it fills Ole. The post error handler has another signature, so it repeats the QPointer
// test of handlerOf and does not enter the dataset in EventDataSets.
void TCard::WireDataSet(db::DataSet& DataSet) {
    DataSet.beforeInsert = handlerOf(this, &TCard::DoBeforeInsert);
    DataSet.afterPost = handlerOf(this, &TCard::DoAfterPost);
    DataSet.afterDelete = handlerOf(this, &TCard::DoAfterDelete);
    DataSet.onPostError = [card = QPointer<TCard>(this)](db::DataSet& ds, const db::DatabaseError& e,
                                                         db::DataAction& action) {
        if (card)
            card->DoPostError(ds, e, action);
    };
}

// oncalcfields has no row in kDataSetEvents, so WireDataSetEvent refuses that word and this method
// does the wiring.
void TCard::WireCalcFields(db::DataSet& DataSet) {
    DataSet.autoCalcFields = true;
    DataSet.onCalcFields = handlerOf(this, &TCard::DoCalcFields);
}

// Both pointers are set together by the word, and any other word returns before they are used, so
// neither is null at the assignment below.
bool TCard::WireFieldEvent(db::Field& Field, QStringView Word) {
    using FieldMember = void (TCard::*)(db::Field&);
    FieldMember member = nullptr;
    std::function<void(db::Field&)> db::Field::*slot = nullptr;
    if (Word == u"onvalidate") {
        member = &TCard::DoFieldValidate;
        slot = &db::Field::onValidate;
    } else if (Word == u"onchange") {
        member = &TCard::DoFieldChange;
        slot = &db::Field::onChange;
    } else {
        return false;
    }
    Field.*slot = [card = QPointer<TCard>(this), member](db::Field& f) {
        if (card)
            (card->*member)(f);
    };
    return true;
}

void TCard::WireStateChange(db::DataSource& Source) {
    Source.onStateChange = [card = QPointer<TCard>(this)](db::DataSource& s) {
        if (card)
            card->DoStateChange(s);
    };
}
