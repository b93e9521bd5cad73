#pragma once
// The dataset: cached rows with random access, the platform's states and
// event order, bookmarks, filters, Locate/Lookup, calculated and lookup
// fields, master-detail links and the notifications that data sources pass
// on to the controls. Backends derive from it and supply the rows and the
// writes (the internal* hooks); the state machine lives here only.
//
// States (DataSetState) and the calls that move between them. Events are
// listed in the order they fire; "scroll" means beforeScroll ... afterScroll
// around the move, and every state change also sends UpdateState to the data
// sources. A handler that raises stops the call where it stands.
//
//   Inactive  The start, and after close(). Nothing can be read or moved
//             ("Cannot perform this operation on a closed dataset").
//     open():  beforeOpen; rows read (internalOpen), filter and master range
//              applied; -> Browse on the first row; afterOpen; afterScroll
//              unless empty (no beforeScroll). A failing read stays Inactive.
//   Browse    Open, no pending edit.
//     first(), last(), next(), prior(), moveBy(), locate(), gotoBookmark(),
//     findFirst/Next...: checkBrowseMode (settles a pending edit, below);
//              beforeScroll; the move; DataSetScroll (DataSetChange when it
//              did not move) to the sources; afterScroll. moveBy() towards
//              the end it already stands at fires beforeScroll only.
//     edit():  an empty dataset inserts instead. checkBrowseMode;
//              beforeEdit; the row locked (internalLock); -> Edit;
//              RecordChange; afterEdit.
//     insert(), append(): checkBrowseMode; beforeInsert; beforeScroll; a new
//              row (at the current row, or at the end) -> Insert; the master
//              key filled in; onNewRecord; DataSetChange; afterInsert;
//              afterScroll. An onNewRecord that raises goes back to Browse.
//     remove(): (Insert or SetKey: cancel() instead) beforeDelete;
//              beforeScroll; the row deleted (internalDelete); Browse on the
//              next row; DataSetChange; afterDelete; afterScroll.
//     refresh(): the rows read again, the current row kept by key; no event.
//     close(): beforeClose; -> Inactive (a pending edit is dropped, not
//              posted); afterClose.
//   Edit, Insert  A pending edit of the current row, or of the new row.
//     Field writes: onValidate (the old value back when it raises), the
//              value, FieldChange to the sources, onChange.
//     post():  UpdateRecord and CheckBrowseMode to the sources; beforePost;
//              required fields checked; written (internalInsert or
//              internalUpdate, with onPostError deciding on a failure:
//              Fail raises, Abort aborts silently, Retry writes again);
//              -> Browse (a row that leaves the filter or the master range
//              leaves the view); DataSetChange; afterPost.
//     cancel(): CheckBrowseMode; beforeCancel; for an insert beforeScroll;
//              the edit dropped, the row unlocked; -> Browse; DataSetChange;
//              for an insert afterScroll; afterCancel.
//     checkBrowseMode() (before every move, insert and remove): posts when a
//              field was written, else cancels.
//   CalcFields  Transient, while onCalcFields and the lookup fields fill one
//             row's calculated values (after open and every move, and after
//             each field write when autoCalcFields): only calculated fields
//             take values; the previous state comes back afterwards.
//   SetKey, Filter, NewValue, OldValue, CurValue, BlockRead, InternalCalc,
//   Opening   Declared for callers that name them (STATE), never entered
//             here.
//
// first() and last() send DataSetChange as a change does. What the rows
// hold changes only with open, close, insert/append, post, cancel, remove,
// refresh and the rows a filter or master range lets through; each of those
// counts one in contentVersion(), moves never do.
#include "platform/db/dbtypes.h"
#include "platform/db/field.h"
#include "platform/db/filter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class DataSet;
class DataSource;
class DataLink;

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0, precision = 0, scale = 0;
    bool required = false, autoInc = false, readOnly = false;
    QString baseTable, baseColumn;   // where the column comes from (updatable queries)
};

class FieldDefs {
public:
    explicit FieldDefs(DataSet* owner) : ds_(owner) {}
    // Reads the definitions from the database (or from the open result).
    void update();
    const FieldDef* find(const QString& name) const;   // ignoring case; nullptr
    int indexOf(const QString& name) const;
    int count() const { return int(items_.size()); }
    const FieldDef& at(int i) const;
    FieldDef& at(int i);
    // Raises "Duplicate field name '%s'".
    FieldDef& add(const QString& name, FieldType type, int size = 0, bool required = false);
    FieldDef& addFieldDef();
    void clear();
    // A field made from a definition, owned by owner (the component model's
    // ownership; its name is given later) and added to the dataset.
    Field* createField(int i, QObject* owner) const;
    bool updated = false;

private:
    friend class DataSet;
    void assign(std::vector<FieldDef> defs);
    DataSet* ds_;
    std::vector<FieldDef> items_;
};

// Parameters are written by the SQL compiler as bound values; this
// collection stays empty and only answers lookups.
class Params {
public:
    int count() const { return 0; }
    QObject* findParam(const QString&) const { return nullptr; }
    [[noreturn]] QObject* paramByName(const QString& name) const;
    // Raises "List index out of bounds (INDEX)": there is no item.
    [[noreturn]] QObject* at(int index) const;
    void clear() {}
};

enum class DataEvent {
    FieldChange, RecordChange, DataSetChange, DataSetScroll, LayoutChange, UpdateRecord,
    UpdateState, CheckBrowseMode, FocusControl
};

class DataSet : public QObject {
    Q_OBJECT
    // What the platform kept public but did not publish is not SCRIPTABLE:
    // property statements do not reach it.
    Q_PROPERTY(bool Active READ active WRITE setActive)
    Q_PROPERTY(QString Filter READ filter WRITE setFilter)
    Q_PROPERTY(bool Filtered READ filtered WRITE setFiltered)
    Q_PROPERTY(bool ReadOnly MEMBER readOnly)
    Q_PROPERTY(bool AutoCalcFields MEMBER autoCalcFields)
    Q_PROPERTY(QString MasterFields READ masterFields WRITE setMasterFields)
    Q_PROPERTY(QString DetailFields READ detailFields WRITE setDetailFields)
    Q_PROPERTY(QVariant Tag MEMBER tag)
    Q_PROPERTY(int RecordCount READ recordCount SCRIPTABLE false)
    Q_PROPERTY(int RecNo READ recNo SCRIPTABLE false)
    Q_PROPERTY(bool Bof READ bof SCRIPTABLE false)
    Q_PROPERTY(bool Eof READ eof SCRIPTABLE false)
    Q_PROPERTY(bool Modified READ modified SCRIPTABLE false)

public:
    explicit DataSet(QObject* owner = nullptr);
    ~DataSet() override;

    // Run-unique identity; bookmarks carry it.
    quint64 id() const { return id_; }
    // The component name.
    QString name() const { return objectName(); }

    void open();
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    virtual DataSetState state() const { return state_; }

    void first();
    void last();
    void next() { moveBy(1); }
    void prior() { moveBy(-1); }
    int moveBy(int distance);
    virtual bool bof() const { return bof_; }
    virtual bool eof() const { return eof_; }
    bool isEmpty() const { return view_.empty(); }
    virtual int recordCount() const { return int(view_.size()); }
    int recNo() const { return cur_ + 1; }

    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();          // Delete
    void refresh();
    void checkBrowseMode();
    void updateRecord();
    bool modified() const { return modified_; }
    virtual bool canModify() const;
    bool readOnly = false;
    bool autoCalcFields = true;
    QVariant tag;

    bool locate(const QString& keyFields, const QVariant& keyValues, unsigned options = 0);
    // How often an exact locate on the index fields built its key hash
    // (tests and benchmarks: it must not grow with each post).
    int keyIndexBuilds() const { return keyIndexBuilds_; }
    // Values of resultFields ("a;b" gives a list) in the first row whose keyFields
    // equal keyValues, without moving; Null when none or when closed.
    QVariant lookup(const QString& keyFields, const QVariant& keyValues,
                    const QString& resultFields);

    QString filter() const { return filterText_; }
    void setFilter(const QString& text);
    bool filtered() const { return filtered_; }
    void setFiltered(bool on);
    bool findFirst();
    bool findLast();
    bool findNext();
    bool findPrior();

    Bookmark getBookmark() const;
    void gotoBookmark(const Bookmark& b);
    bool bookmarkValid(const Bookmark& b) const;
    int compareBookmarks(const Bookmark& a, const Bookmark& b) const;
    void freeBookmark(Bookmark& b) { b = Bookmark{}; }

    const QList<Field*>& fields() const { return fields_; }
    FieldDefs& fieldDefs() { return fieldDefs_; }
    virtual int fieldCount() const { return int(fields_.size()); }
    // The field named name, ignoring case; nullptr when there is none.
    virtual Field* findField(QStringView name) const;
    Field* fieldByName(const QString& name) const;   // raises "Field '%s' not found"
    // The field at position i (0-based); nullptr outside 0..fieldCount()-1.
    virtual Field* field(int i) const;
    QStringList fieldNames() const;

    // Master-detail: rows shown are those whose detail fields equal the
    // master's current values. Without detail fields the index fields serve.
    void setMasterSource(DataSource* src);
    DataSource* masterSource() const;
    QString masterFields() const { return masterFields_; }
    void setMasterFields(const QString& f);
    QString detailFields() const { return detailFields_; }
    void setDetailFields(const QString& f);

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    using Handler = std::function<void(DataSet&)>;
    Handler beforeOpen, afterOpen, beforeClose, afterClose, beforeInsert, afterInsert, onNewRecord,
        beforeEdit, afterEdit, beforeDelete, afterDelete, beforePost, afterPost, beforeCancel,
        afterCancel, beforeScroll, afterScroll, onCalcFields;
    std::function<void(DataSet&, const DatabaseError&, DataAction&)> onPostError;

    Params& params() { return params_; }

    // Rows for grids and reports, without moving the cursor. While a record
    // is inserted the new row counts at its place.
    int rowCount() const;
    // Rises with every change of the rows shown (see the top of this file);
    // moving the cursor leaves it.
    quint64 contentVersion() const { return contentVersion_; }
    int currentRow() const;
    // Moves the cursor to a row as a scroll does (a pending edit posted or
    // cancelled first); the current row itself leaves everything as it is.
    void moveTo(int row);
    quint64 rowIdAt(int row) const;
    QVariant valueAt(int row, const Field* f);
    QString displayTextAt(int row, const Field* f);

    // Field reads go to one row while it lives (calculated fields, grid paint).
    class RowContext {
    public:
        RowContext(RowContext&& o) noexcept : ds_(o.ds_), prev_(o.prev_) { o.ds_ = nullptr; }
        RowContext(const RowContext&) = delete;
        RowContext& operator=(const RowContext&) = delete;
        ~RowContext();
        bool valid() const { return ok_; }

    private:
        friend class DataSet;
        RowContext(DataSet* ds, const void* row);
        DataSet* ds_;
        const void* prev_;
        bool ok_ = false;
    };
    RowContext withRow(quint64 rowId);
    RowContext withRowAt(int row);
    void invalidateCalcFields() { ++calcGen_; }

    // Fields a master link keys on when no detail fields are given.
    virtual QStringList indexFields() const { return {}; }

    // Data sources register here; used by DataSource only.
    void attachSource(DataSource* s);
    void detachSource(DataSource* s);
    void dataEvent(DataEvent ev, Field* f = nullptr);

protected:
    // Backend hooks. Values are in the storage form of each column's type.
    // Without a backend a dataset keeps its rows in memory only: it opens
    // with the columns of its field definitions and no rows.
    using Values = std::vector<QVariant>;
    virtual void internalOpen(std::vector<FieldDef>& defs, std::vector<Values>& rows);
    virtual void internalClose() {}
    virtual void internalFieldDefs(std::vector<FieldDef>& defs);
    // assigned: which columns received a value. May write generated keys back.
    virtual void internalInsert(Values& values, const std::vector<bool>& assigned) {}
    virtual void internalUpdate(const Values& original, Values& values,
                                const std::vector<bool>& changed) {}
    virtual void internalDelete(const Values& original) {}
    virtual void internalLock(const Values& original) {}
    virtual void internalUnlock() {}
    // Columns that identify a row across fetches (refresh); empty: by position.
    virtual QStringList rowKeyColumns() const { return {}; }
    // Column index by name in the open result, ignoring case; -1.
    int columnIndex(const QString& name) const;
    const std::vector<FieldDef>& columns() const { return fieldDefs_.items_; }
    void checkActive() const;
    void checkInactive() const;

private:
    friend class Field;
    friend class FieldDefs;
    friend class MasterLink;
    struct Row {
        quint64 id = 0;
        Values v;
        Values calc;
        quint64 calcGen = 0;
    };

    void setState(DataSetState s);
    void fire(const Handler& h) { if (h) h(*this); }
    void checkCanModify() const;
    void beginInsertAppend();
    void endInsertAppend(bool append);
    void discardEdit();
    void finishScroll(bool moved);
    void resyncCurrent();
    void rebuildView();
    bool rowPasses(const Row& r) const;
    bool rowPasses(const Row& r, const std::vector<int>& masterCols) const;
    QStringList detailKeyNames() const;
    std::vector<int> masterKeyColumns() const;
    bool masterMatches(const Row& r, const std::vector<int>& masterCols) const;
    void computeCalc(Row& r);
    void ensureCalc(Row& r);
    Row* activeRow() const;
    QVariant readValue(const Field* f) const;
    // Where readValue's value lies (null where it answers none).
    const QVariant* valueSlot(const Field* f) const;
    void writeValue(Field* f, const QVariant& v);
    QVariant rawValue(const Row& r, const Field* f);
    const QVariant* rawSlot(const Row& r, const Field* f);
    int viewIndexOf(quint64 rowId) const;
    bool rowMatchesKeys(const Row& r, const std::vector<const Field*>& fs, const QVariantList& keys,
                        unsigned options) const;
    std::vector<const Field*> keyFieldList(const QString& names) const;
    QVariantList keyList(const QVariant& v, size_t n) const;
    int findIndexed(const std::vector<const Field*>& fs, const QVariantList& keys);
    // The hash's key of a row; null when a key field is gone.
    QString keyIndexText(const Row& r);
    bool findRecord(bool restart, bool forward);
    void bindFields(const std::vector<FieldDef>& defs);
    void destroyDefaultFields();
    void masterChanged(bool force);
    void addField(Field* f);
    void removeField(Field* f);
    void applyFilterText();
    void materializeInsert();
    void updateFieldDefs();
    Row* rowAt(int row) const;
    void checkRequired();
    void unlock();

    quint64 id_;
    DataSetState state_ = DataSetState::Inactive;
    DataSetState disableState_ = DataSetState::Inactive;
    FieldDefs fieldDefs_;
    QList<Field*> fields_;
    bool defaultFields_ = false;
    int calcCount_ = 0;
    bool hasCalc_ = false;
    std::vector<std::unique_ptr<Row>> rows_;   // store order
    std::vector<Row*> view_;                   // rows shown (filter, master range)
    mutable QHash<quint64, int> viewIndex_;
    mutable bool viewIndexDirty_ = true;
    int cur_ = -1;
    bool bof_ = true, eof_ = true;
    bool modified_ = false;
    quint64 nextRowId_ = 1;
    std::unique_ptr<Row> editRow_;   // the edit buffer (edit and insert)
    std::vector<bool> assigned_;     // columns written since edit/insert began
    int insertAt_ = -1;              // view index of the row being inserted
    int savedCur_ = -1;
    bool savedBof_ = true, savedEof_ = true;
    bool locked_ = false;
    const Row* ctx_ = nullptr;
    quint64 calcGen_ = 1;
    quint64 contentVersion_ = 0;
    bool calculating_ = false;
    QString filterText_;
    bool filtered_ = false;
    std::unique_ptr<FilterExpr> filterExpr_;
    QList<QPointer<DataSource>> sources_;
    int disableCount_ = 0;
    std::unique_ptr<DataLink> masterLink_;
    QString masterFields_, detailFields_;
    QVariantList lastMasterKey_;
    bool masterKeyValid_ = false;
    // Exact Locate on the index fields goes through a hash of the key text,
    // kept over appends and over edits that change no key field (post()).
    QString indexKeyFields_;
    std::vector<QString> indexKeyNames_;
    QHash<QString, int> keyIndex_;
    bool keyIndexValid_ = false;
    int keyIndexBuilds_ = 0;
    Params params_;
};

} // namespace db
