/*
 * Decides which report groups break between records, keeps the keys of a cross table and sums
 * values into its cells as text. Start seeds the groups' seen values; the header and footer tests
 * then share one comparison, each with its own seen text and due mark, though both write Str.
 */
#include "runtime/reports/bands.h"

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "runtime/document/errors.h"

#include <limits>

TGrpItem& TGrp::Add() { return FItems.emplace_back(); }

TGrpItem& TGrp::GetItem(int Index) {
    if (Index < 0 || Index >= Count())
        throw ERuntimeError(QStringLiteral("Index out of range"));
    return FItems[size_t(Index)];
}

const TGrpItem& TGrp::GetItem(int Index) const { return const_cast<TGrp*>(this)->GetItem(Index); }

void TGrp::SetItem(int Index, const TGrpItem& Item) { GetItem(Index) = Item; }

// Without an expression the value and the seen text both stay empty, so such a group breaks only
// along with an outer one.
QString TGrp::valueOf(const TGrpItem& Item, const ValueOf& Value) const {
    return Item.Exp.isEmpty() ? QString() : Value(Item);
}

bool TGrp::test(const ValueOf& Value, QString TGrpItem::*Seen, bool TGrpItem::*Due) {
    bool broke = false;
    for (int i = 0; i + 1 < Count(); ++i) {
        TGrpItem& g = FItems[size_t(i)];
        g.*Due = false;
        // Evaluated even when an outer group has already broken, because the seen text must follow
        // the record. If the seen values are (x, 1) and the record gives (y, 1), the outer group
        // differs and the inner one is marked due with it, with Str "1".
        QString v = valueOf(g, Value);
        if (broke || v != g.*Seen) {
            broke = true;
            g.Str = g.*Seen;
            g.*Due = true;
            g.*Seen = std::move(v);
        }
    }
    return broke;
}

bool TGrp::TestGroupHeaders(const ValueOf& Value) { return test(Value, &TGrpItem::PreTxt, &TGrpItem::PreChk); }

bool TGrp::TestGroupFooters(const ValueOf& Value) { return test(Value, &TGrpItem::SufTxt, &TGrpItem::SufChk); }

// Closes every group only if no footer mark is set beforehand; a mark already set would be turned
// off.
void TGrp::InvertGroupFooters() {
    for (int i = Count() - 2; i >= 0; --i)
        FItems[size_t(i)].SufChk = !FItems[size_t(i)].SufChk;
}

void TGrp::Start(const ValueOf& Value) {
    for (int i = 0; i + 1 < Count(); ++i) {
        TGrpItem& g = FItems[size_t(i)];
        // The first header test thus breaks at the outermost group with a non-empty value.
        g.PreTxt.clear();
        g.SufTxt = valueOf(g, Value);
    }
}

namespace bands {

int KeyList::indexOf(const QString& key) const { return index_.value(key.toCaseFolded(), -1); }

void KeyList::add(const QString& key) {
    QString folded = key.toCaseFolded();
    if (index_.contains(folded))
        return;
    index_.insert(std::move(folded), int(keys_.size()));
    keys_.append(key);
}

void KeyList::clear() {
    keys_.clear();
    index_.clear();
}

// Must run before appendTotal: rebuilding the index afterwards would make the total key findable.
void KeyList::sort() {
    rtl::AnsiSortText(keys_);
    rebuildIndex();
}

void KeyList::appendTotal(const QString& key) { keys_.append(key); }

void KeyList::rebuildIndex() {
    index_.clear();
    index_.reserve(keys_.size());
    for (int i = 0; i < keys_.size(); ++i)
        index_.insert(keys_[i].toCaseFolded(), i);
}

namespace {

// An integer value of any width; false for every other kind, and for an
// unsigned 64-bit value past the signed range (it adds as a float).
bool integerOf(const var::Variant& v, qint64& out) {
    using namespace var;
    switch (v.type()) {
    case varShortInt: case varByte: case varSmallint: case varWord: case varInteger: case varLongWord:
    case varInt64:
        out = v.rawInt();
        return true;
    case varUInt64:
        out = v.rawInt();
        // Values from 2^63 up read as negative here and are left to floatOf.
        return out >= 0;
    default:
        return false;
    }
}

bool floatOf(const var::Variant& v, double& out) {
    using namespace var;
    switch (v.type()) {
    case varDouble: case varSingle: case varCurrency: case varFMTBcd:
        out = v.toDouble();
        return true;
    case varUInt64:
        out = double(quint64(v.rawInt()));
        return true;
    default:
        return false;
    }
}

} // namespace

bool AddToCell(QString& Cell, const var::Variant& Value) {
    qint64 i = 0;
    double f = 0;
    const bool isInt = integerOf(Value, i);
    if (!isInt && !floatOf(Value, f))
        return false;
    // What the cell holds: nothing (0), an integer, or a float.
    qint64 ci = 0;
    double cf = 0;
    bool cellInt = true;
    if (!Cell.isEmpty() && !rtl::TryStrToInt64(Cell, ci)) {
        cellInt = false;
        // A sum that overflowed the floats ("INF") stays as it is.
        if (!rtl::TryStrToFloat(Cell, cf))
            return false;
    }
    if (isInt && cellInt) {
        qint64 sum = 0;
        // On overflow, as with 9223372036854775807 plus 1, the cell is left untouched here and the
        // sum is made in floating point below.
        if (!__builtin_add_overflow(ci, i, &sum)) {
            Cell = QString::number(sum);
            return true;
        }
    }
    const double a = cellInt ? double(ci) : cf;
    const double b = isInt ? double(i) : f;
    Cell = rtl::FloatToStr(a + b);
    return true;
}

} // namespace bands
