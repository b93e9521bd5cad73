// Data declarations: dbtable, dbquery and msquery declare a dataset with its
// fields, lookups, filter, master link, events and start position;
// datasource opens a data source over a declared dataset for the statements
// inside it; insert adds a row unless an equal one exists; MyLookup makes
// and shares the lookup sources of controls.
#include "calc/myexp.h"
#include "calc/mysys.h"
#include "platform/component/component.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/sqldataset.h"
#include "runtime/document/DataMod.h"
#include "runtime/document/mywap.h"
#include "runtime/document/scopeguard.h"
#include "runtime/data/runquery.h"
#include "runtime/data/sqlsubst.h"

#include <QSqlQuery>
#include <QWidget>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int kSourceSlots = kTableSlots;

// The field class a calculated field's type word gives; Unknown for no
// type or a word outside the list.
db::FieldType calcFieldType(const QString& word) {
    if (word == u"string")
        return db::FieldType::String;
    if (word == u"smallint")
        return db::FieldType::Smallint;
    if (word == u"integer")
        return db::FieldType::Integer;
    if (word == u"float" || word == u"double")
        return db::FieldType::Float;
    if (word == u"date")
        return db::FieldType::Date;
    if (word == u"time")
        return db::FieldType::Time;
    if (word == u"memo")
        return db::FieldType::Memo;
    return db::FieldType::Unknown;
}

// Display formats apply to the small-integer, integer and float classes.
void setDisplayFormat(db::Field* f, const QString& format) {
    const db::FieldType t = f->dataType();
    if (!format.isEmpty() &&
        (t == db::FieldType::Smallint || t == db::FieldType::Integer || t == db::FieldType::Float))
        f->displayFormat = format;
}

// A bound of a range condition as the filter reads it: texts quoted with
// their quotes doubled, anything else as its text.
QString boundText(const var::Variant& v) {
    if (v.isString())
        return u'\'' + QString(v.rawString()).replace(u'\'', QStringLiteral("''")) + u'\'';
    return var::VarToStr(v);
}

// The names of a ";" list up to the first empty one.
int countNames(const QString& list) {
    int n = 0;
    int pos = 1;
    QString token;
    while (pos > 0) {
        ScanToken(list, QStringLiteral(";"), pos, token);
        if (token.isEmpty())
            break;
        ++n;
    }
    return n;
}

// Takes a dataset out of the registry and frees it (with its fields).
void dropDataSet(TWap* wap, db::DataSet* ds) {
    const int i = wap->DataSets.indexOfObject(ds);
    if (i >= 0)
        wap->DataSets.remove(i);
    delete ds;
}

// The last parts of a list of names as decks write them.
QStringList listedNames(const QString& text) {
    db::NameRules rules;
    rules.directions = true;
    QStringList out;
    if (const auto items = db::parseNames(text, rules))
        for (const db::NameItem& item : *items)
            out << item.parts.last();
    return out;
}

// Makes ds the detail of src keyed on masterFields. The Devart family
// matches the same names on both sides; the engine family keys a table on
// its index fields (IndexFieldNames, else the fields of the index that
// IndexName names) and anything else on the master's names.
void linkMaster(bool devart, db::DataSet* ds, db::DataSource* src, const QString& masterFields) {
    if (masterFields.isEmpty()) {
        ds->setMasterSource(src);
        return;
    }
    QString detail = masterFields;
    auto* t = devart ? nullptr : qobject_cast<db::Table*>(ds);
    if (t && (!t->indexFieldNames.isEmpty() || !t->indexName.isEmpty())) {
        try {
            const QStringList fields = t->indexFields();
            // An IndexName that names no index reads as its own list of
            // fields: that is no index to key on.
            const bool named = !t->indexFieldNames.isEmpty() ||
                               fields.join(u';').compare(listedNames(t->indexName).join(u';'), Qt::CaseInsensitive) != 0;
            if (named && !fields.isEmpty())
                detail = fields.join(u';');
        } catch (const db::DatabaseError&) {
            // The table's open reports what is wrong with it.
        }
    }
    // The fields before the source, so that an open detail follows its new
    // master once.
    ds->setDetailFields(detail);
    ds->setMasterFields(masterFields);
    ds->setMasterSource(src);
}

// A new field of class type named `name` in the data module, living as
// long as its dataset.
db::Field* newField(TWap* wap, db::DataSet* ds, db::FieldType type, const QString& name) {
    auto* f = new db::Field(type, ds);
    f->setObjectName(name);
    return component::adopt(wap->DM(), f);
}

// A name as decks write it (bare or quoted; a table also "db.table"),
// its quotes taken off; empty when it cannot be quoted safely.
QString deckName(const QString& text, bool dotted) {
    db::NameRules rules;
    rules.separators.clear();
    const auto items = db::parseNames(text, rules);
    if (!items || items->size() != 1)
        return {};
    const QStringList& parts = items->front().parts;
    if (!dotted && parts.size() != 1)
        return {};
    for (const QString& p : parts)
        if (p.contains(u'.'))
            return {};
    return parts.join(u'.');
}

const QString kEngineDatabase = QStringLiteral("Tarvesk");

// Statements are written in the dialect of the run's connection; without
// one, in the family's.
db::SqlDialect::Kind dialectKind(const TCard* card) {
    if (card->FWap->Connection)
        return card->FWap->Connection->dialect().kind();
    if (card->Family() == TCard::TFamily::Devart)
        return card->FWap->FDriver == u"MSDAC" ? db::SqlDialect::Kind::MsSql : db::SqlDialect::Kind::MySql;
    return db::SqlDialect::Kind::Sqlite;
}

} // namespace

namespace {

// Runs a step that reads or opens ds. A database error drops ds, is logged
// under the current line and ends the card (IsExit); answers whether the
// step ran.
template <class Step>
bool openOrDrop(TCard& card, db::DataSet* ds, Step&& step) {
    try {
        step();
        return true;
    } catch (const db::DatabaseError& e) {
        dropDataSet(card.FWap, ds);
        card.FWap->msg(e.message);
        card.IsExit = true;
        return false;
    }
}

bool hasElementChild(xml::Node node) {
    for (xml::Node c : node.children())
        if (c.isElement())
            return true;
    return false;
}

// One dbtable, dbquery or msquery declaration, step by step: its
// attributes, its dataset, its children (fields, lookups, events), then
// what concerns the declaration as a whole (filter, calculated fields,
// master link, open, start position).
class Declaration {
public:
    Declaration(TCard& card, xml::Node node) : card_(card), wap_(card.FWap), node_(node) {}

    void run() {
        readAttributes();
        if (!makeDataSet())
            return;
        if (hasElementChild(node_)) {
            // The children read the field definitions before the open; a
            // declaration of its statement alone is read by the open only.
            if (!openOrDrop(card_, ds_, [this] { ds_->fieldDefs().update(); }))
                return;
            for (xml::Node child : node_.children()) {
                if (!child.isElement())
                    continue;
                if (child.nameIs("field")) {
                    if (!field(child))
                        return;
                } else if (child.nameIs("dbtable") || child.nameIs("dbquery")) {
                    if (!lookup(child))
                        return;
                } else if (child.nameIs("onevent")) {
                    event(child);
                }
            }
        }
        finish();
    }

private:
    void readAttributes() {
        card_.ReadAttributes(node_, 0, [&](std::string_view a, QString v) {
            if (a == "id" || a == "name")
                name_ = std::move(v);  // the later of the two wins
            else if (a == "tablename")
                tableName_ = std::move(v);
            else if (a == "indexname")
                indexName_ = std::move(v);
            else if (a == "indexfieldnames")
                indexFieldNames_ = std::move(v);
            else if (a == "readonly")
                readOnly_ = true;  // present, whatever its value
            else if (a == "quote")
                quote_ = true;
            else if (a == "locate")
                locate_ = std::move(v);
            else if (a == "filter")
                filter_ = std::move(v);
            else if (a == "mastersource")
                masterSource_ = std::move(v);
            else if (a == "masterfields")
                masterFields_ = std::move(v);
        });
        declLine_ = wap_->CurrentLine();
        if (name_.isEmpty())
            name_ = tableName_;
        if (tableName_.isEmpty())
            tableName_ = QStringLiteral("my") + name_;
    }

    bool makeDataSet() {
        if (node_.nameIs("dbtable")) {
            ds_ = card_.CreateTable(name_, tableName_, indexName_, indexFieldNames_, readOnly_);
        } else {
            const QString text = node_.contentText(xml::Node::TextRule::FirstChild).trimmed();
            const bool msStyle = node_.nameIs("msquery") || quote_;
            ds_ = card_.CreateQuery(msStyle ? card_.MSSQL(text) : card_.MySQL(text), name_, readOnly_);
        }
        if (!ds_)
            return false;
        if (ds_->active())
            ds_->close();  // a query found by its name
        // The key values of the start position, one slot per name of indexname.
        keys_.resize(size_t(countNames(indexName_)));
        if (!filter_.isEmpty())
            conditions_ << filter_;
        return true;
    }

    // A `field` child: a calculated field (it has a value), or a data field
    // with its range, start-position value and events. False ends the
    // declaration.
    bool field(xml::Node child) {
        QString fname, fieldName, label, type, format, value, lct, min, max;
        int size = 0;
        bool hasValue = false, hasLct = false, hasMin = false, hasMax = false, fieldReadOnly = false;
        card_.ReadAttributes(child, 0, [&](std::string_view a, QString v) {
            if (a == "name")
                fname = std::move(v);
            else if (a == "fieldname")
                fieldName = std::move(v);
            else if (a == "displaylabel")
                label = std::move(v);
            else if (a == "type")
                type = std::move(v);
            else if (a == "size")
                size = v.toInt();
            else if (a == "displayformat")
                format = std::move(v);
            else if (a == "value") {
                value = std::move(v);
                hasValue = true;
            } else if (a == "lct") {
                lct = std::move(v);
                hasLct = true;
            } else if (a == "min") {
                min = std::move(v);
                hasMin = true;
            } else if (a == "max") {
                max = std::move(v);
                hasMax = true;
            } else if (a == "readonly")
                fieldReadOnly = true;
        });
        if (fname.isEmpty())
            fname = ds_->name() + fieldName;
        if (!type.isEmpty())
            calcType_ = type;
        if (hasValue) {
            db::FieldType t = calcFieldType(calcType_);
            if (t == db::FieldType::Unknown) {
                wap_->msg(QStringLiteral("calculated field %1 has no type").arg(fname));
                t = db::FieldType::String;
                size = 255;
            }
            db::Field* f = newField(wap_, ds_, t, fname);
            try {
                f->setFieldName(fieldName);
                f->setDisplayLabel(label);
                f->kind = db::FieldKind::Calculated;
                // A text field without a size has the platform's default one.
                f->size = t != db::FieldType::String ? 0 : size > 0 ? size : 20;
                f->setDataSet(ds_);
                setDisplayFormat(f, format);
            } catch (...) {
                delete f;
                throw;
            }
            calculated_ = true;
            return true;
        }
        if (hasMin) {
            var::Variant lo, hi;
            card_.Expression(min, true, lo);
            if (hasMax)
                card_.Expression(max, true, hi);
            const QString a = boundText(lo);
            const QString b = hasMax ? boundText(hi) : a;
            conditions_ << (a == b ? QStringLiteral("%1 = %2").arg(fname, a)
                                   : QStringLiteral("%1 >= %2 and %1 <= %3").arg(fname, a, b));
        }
        if (hasLct) {
            var::Variant v;
            card_.Expression(lct, true, v);
            if (keyCount_ < keys_.size())
                keys_[keyCount_++] = v;
        }
        if (ds_->findField(fieldName))
            return true;  // a query found by its name keeps its fields
        const int def = ds_->fieldDefs().indexOf(fieldName);
        if (def < 0) {
            wap_->msg(QString::fromUtf8(db::msg::FieldNotFound).arg(fieldName));
            card_.IsExit = true;
            return false;
        }
        db::Field* f = ds_->fieldDefs().createField(def, nullptr);
        f->setParent(ds_);
        f->setObjectName(fname);
        component::adopt(wap_->DM(), f);
        f->setDisplayLabel(label);
        if (fieldReadOnly)
            f->readOnly = true;
        setDisplayFormat(f, format);
        for (xml::Node ev : child.children()) {
            if (!ev.isElement() || !ev.nameIs("onevent"))
                continue;
            const QString word = ev.attribute(QStringLiteral("type")).value_or(QString());
            card_.RegisterEvent(fname + word, ev);
            card_.WireFieldEvent(*f, word);
        }
        return true;
    }

    // A dbtable or dbquery child: the lookup dataset of the lookup fields
    // it holds, opened. False ends the declaration.
    bool lookup(xml::Node child) {
        QString lname, ltable, lindex, lindexFields, lookupKeyFields;
        card_.ReadAttributes(child, 0, [&](std::string_view a, QString v) {
            if (a == "id" || a == "name")
                lname = std::move(v);
            else if (a == "tablename")
                ltable = std::move(v);
            else if (a == "indexname")
                lindex = std::move(v);
            else if (a == "indexfieldnames")
                lindexFields = std::move(v);
            else if (a == "readonly")
                readOnly_ = true;
            else if (a == "keyfields")
                keyFields_ = std::move(v);
            else if (a == "lookupkeyfields")
                lookupKeyFields = std::move(v);
        });
        if (lname.isEmpty())
            lname = ltable;
        db::DataSet* lds = nullptr;
        if (child.nameIs("dbtable")) {
            lds = card_.CreateTable(lname, ltable, lindex, lindexFields, readOnly_);
        } else if (lname.isEmpty()) {
            // It would run as a command and give no lookup dataset.
            wap_->msg(QStringLiteral("lookup query without a name skipped"));
            return true;
        } else {
            lds = card_.CreateQuery(card_.MySQL(child.contentText(xml::Node::TextRule::FirstChild).trimmed()), lname, readOnly_);
        }
        if (!lds)
            return true;
        if (hasElementChild(child)) {
            if (!openOrDrop(card_, lds, [lds] { lds->fieldDefs().update(); }))
                return false;
            for (xml::Node lf : child.children())
                if (lf.isElement())
                    lookupField(lf, lds, lookupKeyFields);
        }
        return openOrDrop(card_, lds, [lds] { lds->open(); });
    }

    // A lookup field over lds, or (with `lct`) one more key field.
    void lookupField(xml::Node lf, db::DataSet* lds, const QString& lookupKeyFields) {
        QString rawName, resultField, llabel, llct;
        bool hasName = false, hasLct = false;
        for (xml::Attribute a : lf.attributes()) {
            const std::string_view an = a.nameUtf8();
            if (an == "name") {
                rawName = a.value();  // as written
                hasName = !rawName.isEmpty();
            } else if (an == "fieldname") {
                resultField = card_.EV(a.value());
            } else if (an == "displaylabel") {
                llabel = card_.EV(a.value());
            } else if (an == "lct") {
                llct = card_.EV(a.value());
                hasLct = true;
            }
        }
        if (hasLct) {
            const qsizetype dot = llct.indexOf(u'.');
            const QString column = dot < 0 ? llct : llct.mid(dot + 1);
            keyFields_ = keyFields_.isEmpty() ? column : keyFields_ + u';' + column;
            return;
        }
        const db::FieldDef* def = lds->fieldDefs().find(resultField);
        if (!def)
            db::raise(QString::fromUtf8(db::msg::FieldNotFound).arg(resultField));
        db::Field* f = newField(wap_, ds_, def->type, hasName ? rawName : ds_->name() + resultField);
        try {
            f->setFieldName(hasName ? rawName : resultField);
            f->setDisplayLabel(llabel);
            f->kind = db::FieldKind::Lookup;
            f->lookupDataSet = lds;
            f->lookupKeyFields = lookupKeyFields;
            f->lookupResultField = resultField;
            f->keyFields = keyFields_;
            f->setDataSet(ds_);
            f->readOnly = true;
            f->size = def->size;
        } catch (...) {
            delete f;
            throw;
        }
    }

    void event(xml::Node child) {
        QString word;
        card_.ReadAttributes(child, 0, [&](std::string_view a, QString v) {
            if (a == "type")
                word = std::move(v);
        });
        card_.RegisterEvent(ds_->name() + word, child);
        card_.WireDataSetEvent(*ds_, word);
    }

    void finish() {
        wap_->SetCurrentLine(declLine_);
        const QString filterText = conditions_.join(QStringLiteral(" and "));
        if (!filterText.isEmpty()) {
            ds_->setFilter(filterText);
            ds_->setFiltered(true);
        }
        if (calculated_) {
            card_.RegisterEvent(ds_->name() + QStringLiteral("oncalcfields"), node_);
            card_.WireCalcFields(*ds_);
        }
        const TCard::TFamily family = card_.Family();
        if (!masterSource_.isEmpty() && family != TCard::TFamily::None) {
            const int i = wap_->DataSources.indexOf(masterSource_);
            if (auto* src = i < 0 ? nullptr : qobject_cast<db::DataSource*>(wap_->DataSources.object(i)))
                linkMaster(family == TCard::TFamily::Devart, ds_, src, masterFields_);
        }
        if (!openOrDrop(card_, ds_, [this] { ds_->open(); }))
            return;
        locateStart();
        card_.WireDataSet(*ds_);
    }

    // The start position: the values of `lct`, then those of `locate` from
    // the first slot on, located over indexname.
    void locateStart() {
        if (!locate_.isEmpty()) {
            int pos = 1;
            size_t slot = 0;
            QString part;
            while (pos > 0) {
                ScanToken(locate_, QStringLiteral(";"), pos, part);
                if (pos < 0 && part.isEmpty())
                    break;
                var::Variant v;
                card_.Expression(part, true, v);
                if (slot < keys_.size())
                    keys_[slot++] = v;
            }
            keyCount_ = std::max(keyCount_, slot);
        }
        if (keyCount_ == 0)
            return;
        QVariant values;
        if (keys_.size() == 1) {
            values = db::storage::fromVariant(keys_[0]);
        } else {
            QVariantList list;
            for (const var::Variant& k : keys_)
                list << db::storage::fromVariant(k);
            values = list;
        }
        ds_->locate(indexName_, values, db::loPartialKey);
    }

    TCard& card_;
    TWap* wap_;
    xml::Node node_;
    QString name_, tableName_, indexName_, indexFieldNames_, locate_, filter_, masterSource_, masterFields_;
    bool readOnly_ = false, quote_ = false;
    int declLine_ = 0;
    db::DataSet* ds_ = nullptr;
    std::vector<var::Variant> keys_;
    size_t keyCount_ = 0;
    QStringList conditions_;
    bool calculated_ = false;
    QString calcType_;   // the type of the last typed field: later fields keep it
    QString keyFields_;  // key fields of the lookup fields, as accumulated
};

} // namespace

void TCard::_dbquery(xml::Node Node) {
    if (IsExit)
        return;
    Pen.YY = 0;  // the line height of the tag pass
    Declaration(*this, Node).run();
}

void TCard::_datasource(xml::Node Node) {
    QString name, dataSetName, masterFields;
    bool stateChange = false;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            name = std::move(v);
        else if (a == "dataset")
            dataSetName = std::move(v);
        else if (a == "masterfields")
            masterFields = std::move(v);
        else if (a == "onstatechange")
            stateChange = !v.isEmpty();
    });
    db::DataSet* ds = GetTable(dataSetName);
    if (!ds) {
        FWap->FError = QStringLiteral("dataset not found: ") + dataSetName;
        if (IsNative())
            FWap->Dialogs->message(FWap->FError);
        else
            FWap->HTML += QStringLiteral("<p>") + FWap->FError + QStringLiteral("</p>");
        IsExit = true;
        return;
    }
    if (SL + 1 >= kSourceSlots) {
        FWap->msg(QStringLiteral("datasource nested too deep"));
        return;
    }
    if (!masterFields.isEmpty() && Family() != TFamily::None)
        linkMaster(Family() == TFamily::Devart, ds, Sources[size_t(SL)], masterFields);
    ++SL;
    Finally back([this] {
        Sources[size_t(SL)] = nullptr;
        --SL;
    });
    // Owned by the card window, or by the card where there is none.
    auto* src = component::adopt(NEO ? static_cast<QObject*>(NEO) : static_cast<QObject*>(this), new db::DataSource);
    Sources[size_t(SL)] = src;
    src->setDataSet(ds);
    if (stateChange)
        WireStateChange(*src);
    FWap->DataSources.addObject(name, src);
    for (xml::Node child : Node.children())
        ParseStatement(child);
}

void TCard::_insert(xml::Node Node) {
    QString table, into, values;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            table = std::move(v);
        else if (a == "into")
            into = std::move(v);
        else if (a == "values")
            values = std::move(v);
    });
    if (Family() == TFamily::None) {
        FWap->msg(QStringLiteral("insert unavailable without a database"));
        return;
    }
    // Columns and values pair up one to one, up to the first empty column;
    // a missing value is the empty text.
    QStringList columns;
    std::vector<db::WhereTerm> where;
    QVariantList row;
    int cpos = 1, vpos = 1;
    QString column, value;
    QString refused;
    while (cpos > 0) {
        ScanToken(into, QStringLiteral(";"), cpos, column);
        ScanToken(values, QStringLiteral(";"), vpos, value);
        if (column.isEmpty())
            break;
        const QString name = deckName(column, false);
        if (name.isEmpty() && refused.isEmpty())
            refused = QString::fromUtf8(db::msg::InvalidFieldList).arg(into);
        columns << name;
        where.push_back(db::WhereTerm{name, db::FieldType::String, value});
        row << value;
    }
    const QString target = deckName(table, true);
    if (target.isEmpty())
        refused = QString::fromUtf8(db::msg::InvalidTableName).arg(table);
    else if (columns.isEmpty() && refused.isEmpty())
        refused = QString::fromUtf8(db::msg::InvalidFieldList).arg(into);
    if (!refused.isEmpty()) {
        FWap->msg(refused);
        IsExit = true;
        return;
    }
    if (!FWap->Connection)
        db::raise(QStringLiteral("Missing Connection property"));
    db::Connection& conn = *FWap->Connection;
    if (!conn.connected())
        conn.open();
    const db::SqlDialect& dialect = conn.dialect();
    QSqlQuery found = conn.query(dialect.selectWhere(target, columns, where));
    if (found.next())
        return;
    conn.execute(dialect.insert(target, columns, row, QString()));
}

db::DataSource* TCard::MyLookup(const QString& Str) {
    int pos = 1;
    QString first, key;
    ScanToken(Str, QStringLiteral(";"), pos, first);
    const bool sql = first == u"sql";
    if (sql)
        ScanToken(Str, QStringLiteral(";"), pos, key);
    else
        key = QStringLiteral("lup") + first;
    if (const int i = FWap->Lup.indexOf(key); i >= 0)
        return qobject_cast<db::DataSource*>(FWap->Luq.object(i));
    const TFamily family = Family();
    if (family == TFamily::None) {
        FWap->msg(QStringLiteral("lookup unavailable without a database"));
        return nullptr;
    }
    db::Statement statement;
    QStringList warnings;
    QString refused;
    if (sql) {
        QString text;
        ScanToken(Str, QStringLiteral(";"), pos, text);
        const sqlsubst::Compiled compiled = sqlsubst::compile(MySQL(text), dialectKind(this));
        if (!compiled.error.isEmpty())
            refused = compiled.error;
        else if (compiled.statements.size() > 1)
            refused = QStringLiteral("the SQL of dataset %1 holds more than one statement").arg(key);
        else if (!compiled.statements.empty())
            statement = compiled.statements.front();
        warnings = compiled.warnings;
    } else {
        // "select distinct" the fields "from" the table "order by" the fields;
        // no fields make no statement.
        QStringList fields;
        QString f;
        while (pos > 0) {
            ScanToken(Str, QStringLiteral(";"), pos, f);
            if (f.isEmpty())
                break;
            const QString name = deckName(f, false);
            if (name.isEmpty() && refused.isEmpty())
                refused = QString::fromUtf8(db::msg::InvalidFieldList).arg(f);
            fields << name;
        }
        const QString table = deckName(first, true);
        if (!fields.isEmpty() && table.isEmpty())
            refused = QString::fromUtf8(db::msg::InvalidTableName).arg(first);
        if (!fields.isEmpty() && refused.isEmpty() && FWap->Connection) {
            const db::SqlDialect& dialect = FWap->Connection->dialect();
            QStringList quoted;
            for (const QString& name : fields)
                quoted << dialect.quoteName(name);
            const QString list = quoted.join(QStringLiteral(", "));
            statement.sql = QStringLiteral("select distinct ") + list + QStringLiteral(" from ") +
                            dialect.quoteTable(table) + QStringLiteral(" order by ") + list;
        }
    }
    // The key is the query's component name: a key that cannot be one
    // fails here, before anything is opened.
    auto* query = FWap->DM()->create<TRunQuery>(key);
    query->Wap = FWap;
    query->Line = FWap->CurrentLine();
    query->Warnings = warnings;
    query->connection = FWap->Connection;
    query->sql = statement.sql;
    query->binds = statement.binds;
    query->readOnly = true;
    if (family == TFamily::Engine) {
        query->databaseName = kEngineDatabase;
        query->sessionName = FWap->FSessionName;
    }
    try {
        if (!refused.isEmpty())
            db::raise(refused);
        query->open();
    } catch (const db::DatabaseError& e) {
        delete query;
        FWap->msg(e.message);
        IsExit = true;
        return nullptr;
    }
    auto* src = component::adopt(FWap->DM(), new db::DataSource);
    src->setDataSet(query);
    FWap->Lup.addObject(key, query);
    FWap->Luq.addObject(key, src);
    return src;
}
