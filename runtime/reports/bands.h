#pragma once
// The band logic of a report, apart from any card: the group list with the
// break tests that decide which group header and footer is due, the key
// lists of a cross table, and the sums of its cells. The card gives each
// group's value through a callback.
#include "platform/variant/variant.h"
#include "platform/xml/xml.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class TCard;

// One group element of a running report.
class TGrpItem {
public:
    xml::Node Tag;   // the group element
    QString Exp;     // its change expression, interpolated once; empty: none
    QString Str;     // the value before the last break
    QString PreTxt;  // the value the header test saw last
    QString SufTxt;  // the value the footer test saw last
    bool PreChk = false;  // the header band is due
    bool SufChk = false;  // the footer band is due
    bool NP = false;      // the element asks for a new page before its header
    int Line = 0;         // the element's source line, for what its test logs
};

// The groups of one report, outermost first; the last one is the record
// band and takes part in no break test.
class TGrp {
public:
    explicit TGrp(TCard* Rpt) : FRpt(Rpt) {}
    TGrp(const TGrp&) = delete;
    TGrp& operator=(const TGrp&) = delete;

    // A new item at the end; it stays where it is while the list lives.
    TGrpItem& Add();
    int Count() const { return int(FItems.size()); }
    // Raise ERuntimeError "Index out of range" outside 0..Count()-1.
    TGrpItem& GetItem(int Index);
    const TGrpItem& GetItem(int Index) const;
    void SetItem(int Index, const TGrpItem& Item);
    TCard* GetOwner() const { return FRpt; }

    // The current record's value of a group's change expression as text.
    // The tests never ask it for a group without one: its value is empty.
    using ValueOf = std::function<QString(const TGrpItem&)>;

    // The header test on the current record: a group breaks when its value
    // differs from the one the header test saw last, and every group inside
    // a broken one breaks with it. A broken group keeps its old value in
    // Str and is marked due. Answers whether any group broke.
    bool TestGroupHeaders(const ValueOf& Value);
    // The same on the footer's values, made on the record after the one
    // just printed.
    bool TestGroupFooters(const ValueOf& Value);
    // Turns every footer mark over: after a walk that ended without a
    // pending break every footer is due, to close the report.
    void InvertGroupFooters();
    // Each group but the last gets its starting values: no header value
    // seen yet, the footer value of the current record.
    void Start(const ValueOf& Value);

private:
    QString valueOf(const TGrpItem& Item, const ValueOf& Value) const;
    bool test(const ValueOf& Value, QString TGrpItem::*Seen, bool TGrpItem::*Due);

    TCard* FRpt;
    std::deque<TGrpItem> FItems;
};

namespace bands {

// The column or row keys of a cross table: keys in the order first met,
// found ignoring letter case through a hash on the case-folded key. After
// the walk that collects them the keys are sorted and the total key is
// appended, which no lookup finds: a data key that reads "Total" keeps a
// place of its own.
class KeyList {
public:
    int count() const { return int(keys_.size()); }
    bool isEmpty() const { return keys_.isEmpty(); }
    const QString& operator[](int i) const { return keys_[i]; }
    // Index of the key, ignoring letter case; -1 when absent.
    int indexOf(const QString& key) const;
    // Appends the key unless it is there.
    void add(const QString& key);
    void clear();
    // Sorts by the collation the string lists compare with (a fixed
    // locale, ignoring case), each key's collation key computed once.
    void sort();
    // Appends the total key after the others.
    void appendTotal(const QString& key);
    const QStringList& keys() const { return keys_; }

private:
    void rebuildIndex();
    QStringList keys_;
    QHash<QString, int> index_;
};

// Adds a value into a cell's text as a cross table sums: integer kinds as
// 64-bit integers (floating past that range or once the cell holds a
// fraction), floating kinds, currency and decimals as floating numbers.
// Any other value (null, empty, Boolean, date, text) adds nothing and
// leaves the cell as it is. Answers whether the cell changed.
bool AddToCell(QString& Cell, const var::Variant& Value);

} // namespace bands
