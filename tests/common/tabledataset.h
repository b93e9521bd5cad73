#pragma once
// A dataset over rows kept in memory, for tests of the dataset layer and of
// its callers. Several datasets may share one table; writes can be made to
// fail to exercise the error paths.
#include "platform/db/dataset.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace qktest {

struct MemTable {
    std::vector<db::FieldDef> defs;
    std::vector<std::vector<QVariant>> rows;
    QStringList key;          // primary key columns; empty: rows compare by all values
    qint64 nextAuto = 1;
    // Called before each write with "insert", "update" or "delete"; may throw.
    std::function<void(const QString& op)> beforeWrite;
    int writes = 0;

    // Column list like "id:i*,name:s20!,price:f" (i integer, s string(n), w wide
    // string, f float, c currency, d date, t time, dt date-time, b Boolean,
    // m memo, l large integer, o blob; "*" auto-increment key, "!" required).
    static std::shared_ptr<MemTable> make(const QString& columns);
    void add(const QVariantList& values);
    int column(const QString& name) const;
};

class TableDataSet : public db::DataSet {
    Q_OBJECT
public:
    explicit TableDataSet(std::shared_ptr<MemTable> table, QObject* owner = nullptr);
    ~TableDataSet() override;
    QStringList indexFieldNames;
    QStringList indexFields() const override;
    std::shared_ptr<MemTable> table() const { return table_; }

protected:
    void internalOpen(std::vector<db::FieldDef>& defs, std::vector<Values>& rows) override;
    void internalFieldDefs(std::vector<db::FieldDef>& defs) override;
    void internalInsert(Values& values, const std::vector<bool>& assigned) override;
    void internalUpdate(const Values& original, Values& values,
                        const std::vector<bool>& changed) override;
    void internalDelete(const Values& original) override;
    QStringList rowKeyColumns() const override { return table_->key; }

private:
    int find(const Values& original) const;
    std::shared_ptr<MemTable> table_;
};

} // namespace qktest
