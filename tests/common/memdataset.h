#pragma once
// An in-memory dataset for tests: fixed columns, rows of values, a cursor and a
// settable state. Enough for code that reads datasets through db::DataSet.
#include "platform/db/dataset.h"

#include <vector>

namespace testsupport {

class MemDataSet;

// What the evaluator's fixtures do with a dataset: columns, rows, a position
// and a state. MemDataSet answers from plain vectors; LayerDataSet is the
// real dataset layer underneath.
class TestDataSet : public db::DataSet {
    Q_OBJECT
public:
    using db::DataSet::DataSet;
    // Adds a column; the field component is named name + fieldName.
    virtual db::Field* addField(const QString& fieldName, db::FieldType type) = 0;
    // Appends a row; Null values are null fields. Missing trailing values are Null.
    virtual void addRow(std::vector<var::Variant> values) = 0;
    // Moves the cursor to row (0-based): BOF on the first row, EOF on the last.
    virtual void setRecNo(int row) = 0;
    // False when the state cannot be reached this way.
    virtual bool setState(db::DataSetState s) = 0;
};

// The real dataset layer, rows kept in memory.
class LayerDataSet : public TestDataSet {
    Q_OBJECT
public:
    explicit LayerDataSet(const QString& name, QObject* parent = nullptr);
    db::Field* addField(const QString& fieldName, db::FieldType type) override;
    void addRow(std::vector<var::Variant> values) override;
    void setRecNo(int row) override;
    bool setState(db::DataSetState s) override;
};

class MemField : public db::Field {
    Q_OBJECT
public:
    MemField(MemDataSet* owner, int index, QString fieldName, db::FieldType type);

    const QString& fieldName() const override { return m_fieldName; }
    QString displayLabel() const override { return m_displayLabel; }
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }
    db::FieldType dataType() const override { return m_type; }
    bool isNull() const override;
    var::Variant value() const override;

private:
    MemDataSet* m_owner;
    int m_index;
    QString m_fieldName;
    QString m_displayLabel;
    db::FieldType m_type;
};

class MemDataSet : public TestDataSet {
    Q_OBJECT
public:
    explicit MemDataSet(const QString& name, QObject* parent = nullptr);

    MemField* addField(const QString& fieldName, db::FieldType type) override;
    void addRow(std::vector<var::Variant> values) override;
    bool setState(db::DataSetState s) override {
        m_state = s;
        return true;
    }
    void setRecNo(int row) override;

    db::DataSetState state() const override { return m_state; }
    int recordCount() const override { return int(m_rows.size()); }
    bool bof() const override { return m_rows.empty() || m_row == 0; }
    bool eof() const override { return m_rows.empty() || m_row == int(m_rows.size()) - 1; }
    int fieldCount() const override { return int(m_fields.size()); }
    db::Field* field(int index) const override;
    db::Field* findField(QStringView name) const override;

    var::Variant cell(int column) const;

private:
    std::vector<MemField*> m_fields;
    std::vector<std::vector<var::Variant>> m_rows;
    int m_row = 0;
    db::DataSetState m_state = db::DataSetState::Browse;
};

} // namespace testsupport
