#include "common/tabledataset.h"

namespace qktest {

using db::FieldType;

std::shared_ptr<MemTable> MemTable::make(const QString& columns) {
    auto t = std::make_shared<MemTable>();
    for (QString spec : columns.split(u',')) {
        spec = spec.trimmed();
        db::FieldDef d;
        const int colon = spec.indexOf(u':');
        d.name = spec.left(colon);
        QString ty = spec.mid(colon + 1);
        if (ty.endsWith(u'!')) { d.required = true; ty.chop(1); }
        if (ty.endsWith(u'*')) { d.autoInc = true; ty.chop(1); t->key << d.name; }
        QString digits;
        while (!ty.isEmpty() && ty.back().isDigit()) { digits.prepend(ty.back()); ty.chop(1); }
        d.size = digits.toInt();
        if (ty == u"i") d.type = FieldType::Integer;
        else if (ty == u"l") d.type = FieldType::Largeint;
        else if (ty == u"s") d.type = FieldType::String;
        else if (ty == u"w") d.type = FieldType::WideString;
        else if (ty == u"f") d.type = FieldType::Float;
        else if (ty == u"c") d.type = FieldType::Currency;
        else if (ty == u"d") d.type = FieldType::Date;
        else if (ty == u"t") d.type = FieldType::Time;
        else if (ty == u"dt") d.type = FieldType::DateTime;
        else if (ty == u"b") d.type = FieldType::Boolean;
        else if (ty == u"m") d.type = FieldType::Memo;
        else if (ty == u"o") d.type = FieldType::Blob;
        else if (ty == u"k") { d.type = FieldType::Integer; t->key << d.name; }
        else d.type = FieldType::String;
        t->defs.push_back(d);
    }
    return t;
}

void MemTable::add(const QVariantList& values) {
    std::vector<QVariant> row(defs.size());
    for (size_t i = 0; i < defs.size() && int(i) < values.size(); ++i) {
        db::Field probe(defs[i].type);
        row[i] = probe.convert(values[int(i)]);
        if (defs[i].autoInc && row[i].isValid()) nextAuto = std::max(nextAuto, row[i].toLongLong() + 1);
    }
    rows.push_back(std::move(row));
}

int MemTable::column(const QString& name) const {
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

TableDataSet::TableDataSet(std::shared_ptr<MemTable> table, QObject* owner)
    : db::DataSet(owner), table_(std::move(table)) {}

TableDataSet::~TableDataSet() = default;

QStringList TableDataSet::indexFields() const {
    return indexFieldNames.isEmpty() ? table_->key : indexFieldNames;
}

void TableDataSet::internalOpen(std::vector<db::FieldDef>& defs, std::vector<Values>& rows) {
    defs = table_->defs;
    rows = table_->rows;
}

void TableDataSet::internalFieldDefs(std::vector<db::FieldDef>& defs) { defs = table_->defs; }

int TableDataSet::find(const Values& original) const {
    std::vector<int> cols;
    for (const QString& k : table_->key) cols.push_back(table_->column(k));
    int found = -1, count = 0;
    for (size_t r = 0; r < table_->rows.size(); ++r) {
        const auto& row = table_->rows[r];
        bool eq = true;
        if (cols.empty()) {
            for (size_t c = 0; c < row.size() && eq; ++c) eq = row[c] == original[c];
        } else {
            for (int c : cols) eq = eq && row[size_t(c)] == original[size_t(c)];
        }
        if (eq) { if (found < 0) found = int(r); ++count; }
    }
    if (count != 1) db::raise(db::msg::RecordChanged);
    return found;
}

void TableDataSet::internalInsert(Values& values, const std::vector<bool>& assigned) {
    if (table_->beforeWrite) table_->beforeWrite(QStringLiteral("insert"));
    for (size_t c = 0; c < table_->defs.size(); ++c)
        if (table_->defs[c].autoInc && !values[c].isValid()) values[c] = int(table_->nextAuto++);
    if (!table_->key.isEmpty()) {
        for (const auto& row : table_->rows) {
            bool dup = true;
            for (const QString& k : table_->key) {
                const int c = table_->column(k);
                dup = dup && row[size_t(c)] == values[size_t(c)];
            }
            if (dup) db::raise(QStringLiteral("Key violation"));
        }
    }
    table_->rows.push_back(values);
    ++table_->writes;
}

void TableDataSet::internalUpdate(const Values& original, Values& values,
                                const std::vector<bool>& changed) {
    if (table_->beforeWrite) table_->beforeWrite(QStringLiteral("update"));
    const int r = find(original);
    for (size_t c = 0; c < changed.size(); ++c)
        if (changed[c]) table_->rows[size_t(r)][c] = values[c];
    ++table_->writes;
}

void TableDataSet::internalDelete(const Values& original) {
    if (table_->beforeWrite) table_->beforeWrite(QStringLiteral("delete"));
    const int r = find(original);
    table_->rows.erase(table_->rows.begin() + r);
    ++table_->writes;
}

} // namespace qktest
