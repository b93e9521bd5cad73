#include "platform/db/dataset.h"

#include "platform/component/component.h"
#include "platform/db/datasource.h"
#include "platform/rtl/strutils.h"

#include <QStringList>
#include <algorithm>
#include <atomic>

namespace db {

namespace {

std::atomic<quint64> g_nextDataSetId{1};

bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: case QMetaType::UInt:
    case QMetaType::ULongLong: case QMetaType::Short:
        return true;
    default: return false;
    }
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.typeId() == b.typeId()) return a == b;
    if (isNumeric(a) && isNumeric(b)) return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

// A text that is equal for equal keys, used by the Locate hash.
QString keyText(const QVariant& v) {
    if (!v.isValid()) return QStringLiteral("\x1e");
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 17);
    if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray().toHex());
    return v.toString();
}

QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& p : names.split(u';')) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

} // namespace

// The master side of a master-detail link.
class MasterLink : public DataLink {
public:
    explicit MasterLink(DataSet* detail) : detail_(detail) {}

protected:
    void activeChanged() override { detail_->masterChanged(true); }
    void recordChanged(Field* f) override {
        if (!f) {
            detail_->masterChanged(false);
            return;
        }
        for (const QString& n : splitNames(detail_->masterFields_))
            if (n.compare(f->fieldName(), Qt::CaseInsensitive) == 0) {
                detail_->masterChanged(false);
                return;
            }
    }
    void checkBrowseMode() override {
        if (detail_->active()) detail_->checkBrowseMode();
    }

private:
    DataSet* detail_;
};

// ---------------------------------------------------------------- FieldDefs

void FieldDefs::update() {
    ds_->updateFieldDefs();
}

int FieldDefs::indexOf(const QString& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

const FieldDef* FieldDefs::find(const QString& name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &items_[size_t(i)];
}

const FieldDef& FieldDefs::at(int i) const {
    if (i < 0 || i >= count()) raise(msg::FieldIndexError);
    return items_[size_t(i)];
}

FieldDef& FieldDefs::at(int i) {
    if (i < 0 || i >= count()) raise(msg::FieldIndexError);
    return items_[size_t(i)];
}

FieldDef& FieldDefs::add(const QString& name, FieldType type, int size, bool required) {
    if (indexOf(name) >= 0) raise(QString(msg::DuplicateFieldName).arg(name));
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    d.autoInc = type == FieldType::AutoInc;
    items_.push_back(d);
    return items_.back();
}

FieldDef& FieldDefs::addFieldDef() {
    items_.emplace_back();
    return items_.back();
}

void FieldDefs::clear() {
    items_.clear();
    updated = false;
}

void FieldDefs::assign(std::vector<FieldDef> defs) {
    items_ = std::move(defs);
    updated = true;
}

Field* FieldDefs::createField(int i, QObject* owner) const {
    const FieldDef& d = at(i);
    auto* f = new Field(d.type);
    f->setFieldName(d.name);
    f->size = d.size;
    f->required = d.required;
    f->autoInc = d.autoInc || d.type == FieldType::AutoInc;
    f->readOnly = d.readOnly;
    try {
        if (owner) component::insertComponent(owner, f);
        f->setDataSet(ds_);
    } catch (...) {
        delete f;
        throw;
    }
    return f;
}

QObject* Params::paramByName(const QString& name) const {
    raise(QStringLiteral("Parameter '%1' not found").arg(name));
}

QObject* Params::at(int index) const {
    raise(QString(msg::ListIndexError).arg(index));
}

// ----------------------------------------------------------------- DataSet

DataSet::DataSet(QObject* owner) : QObject(owner), id_(g_nextDataSetId++), fieldDefs_(this) {}

DataSet::~DataSet() {
    editRow_.reset();
    state_ = DataSetState::Inactive;
    masterLink_.reset();
    const auto sources = sources_;
    for (const auto& s : sources)
        if (s) s->setDataSet(nullptr);
    destroyDefaultFields();
    for (Field* f : std::as_const(fields_)) f->dataSet_ = nullptr;
    fields_.clear();
}

void DataSet::checkActive() const {
    if (!active()) raise(msg::DataSetClosed);
}

void DataSet::checkInactive() const {
    if (active()) raise(msg::DataSetOpen);
}

bool DataSet::canModify() const { return !readOnly; }

void DataSet::checkCanModify() const {
    if (!canModify()) raise(msg::DataSetReadOnly);
}

void DataSet::setState(DataSetState s) {
    if (state_ == s) return;
    state_ = s;
    modified_ = false;
    dataEvent(DataEvent::UpdateState);
}

void DataSet::dataEvent(DataEvent ev, Field* f) {
    if (disableCount_ > 0) return;
    const auto sources = sources_;
    for (const auto& s : sources)
        if (s) s->dataEvent(ev, f);
}

void DataSet::attachSource(DataSource* s) {
    if (!sources_.contains(s)) sources_.append(s);
}

void DataSet::detachSource(DataSource* s) {
    sources_.removeAll(s);
}

void DataSet::disableControls() {
    if (disableCount_++ == 0) disableState_ = state_;
}

void DataSet::enableControls() {
    if (disableCount_ == 0 || --disableCount_ > 0) return;
    if (disableState_ != state_) dataEvent(DataEvent::UpdateState);
    if (disableState_ != DataSetState::Inactive && state_ != DataSetState::Inactive)
        dataEvent(DataEvent::DataSetChange);
}

// ------------------------------------------------------------------ fields

void DataSet::addField(Field* f) {
    if (!fields_.contains(f)) fields_.append(f);
}

void DataSet::removeField(Field* f) {
    fields_.removeAll(f);
}

Field* DataSet::findField(QStringView name) const {
    for (Field* f : fields_)
        if (rtl::SameText(f->fieldName(), name)) return f;
    return nullptr;
}

Field* DataSet::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (!f) raise(QString(msg::FieldNotFound).arg(name));
    return f;
}

Field* DataSet::field(int i) const {
    if (i < 0 || i >= fields_.size()) return nullptr;
    return fields_[i];
}

void DataSet::internalOpen(std::vector<FieldDef>& defs, std::vector<Values>& rows) {
    defs = fieldDefs_.items_;
    rows.clear();
}

void DataSet::internalFieldDefs(std::vector<FieldDef>& defs) { defs = fieldDefs_.items_; }

QStringList DataSet::fieldNames() const {
    QStringList out;
    for (Field* f : fields_) out << f->fieldName();
    return out;
}

int DataSet::columnIndex(const QString& name) const {
    return fieldDefs_.indexOf(name);
}

void DataSet::updateFieldDefs() {
    if (active()) {
        fieldDefs_.updated = true;
        return;
    }
    std::vector<FieldDef> defs;
    internalFieldDefs(defs);
    fieldDefs_.assign(std::move(defs));
}

void DataSet::bindFields(const std::vector<FieldDef>& defs) {
    auto colOf = [&](const QString& name) {
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    };
    if (fields_.isEmpty()) {
        for (const FieldDef& d : defs) {
            auto* f = new Field(d.type, this);
            f->setFieldName(d.name);
            f->size = d.size;
            f->required = d.required;
            f->autoInc = d.autoInc;
            f->readOnly = d.readOnly;
            f->dataSet_ = this;
            fields_.append(f);
        }
        defaultFields_ = true;
    }
    int calc = 0;
    for (Field* f : std::as_const(fields_)) {
        if (f->kind == FieldKind::Data) {
            const int c = colOf(f->fieldName());
            if (c < 0) raise(QString(msg::FieldNotFound).arg(f->fieldName()));
            f->col_ = c;
        } else {
            f->col_ = calc++;
        }
    }
    calcCount_ = calc;
    hasCalc_ = calc > 0;
}

void DataSet::destroyDefaultFields() {
    if (!defaultFields_) return;
    const auto fs = fields_;
    fields_.clear();
    defaultFields_ = false;
    for (Field* f : fs) {
        f->dataSet_ = nullptr;
        delete f;
    }
}

// ------------------------------------------------------------- open, close

void DataSet::open() {
    if (active()) return;
    fire(beforeOpen);
    if (active()) return;
    std::vector<FieldDef> defs;
    std::vector<Values> data;
    internalOpen(defs, data);
    try {
        bindFields(defs);
        fieldDefs_.assign(std::move(defs));
        rows_.clear();
        rows_.reserve(data.size());
        for (Values& v : data) {
            auto r = std::make_unique<Row>();
            r->id = nextRowId_++;
            r->v = std::move(v);
            rows_.push_back(std::move(r));
        }
        data.clear();
        filterExpr_.reset();
        if (filtered_) applyFilterText();
        // The master's current key decides the rows shown from the start.
        masterKeyValid_ = false;
        if (masterLink_ && masterLink_->active()) {
            DataSet* m = masterLink_->dataSet();
            const QStringList mf = splitNames(masterFields_);
            const QStringList df = detailKeyNames();
            lastMasterKey_.clear();
            for (int i = 0; i < mf.size() && i < df.size(); ++i) {
                Field* mfld = m->findField(mf[i]);
                Field* dfld = findField(df[i]);
                if (!mfld || !dfld) raise(QString(msg::FieldNotFound).arg(!mfld ? mf[i] : df[i]));
                lastMasterKey_ << dfld->convert(mfld->data());
            }
            masterKeyValid_ = !mf.isEmpty();
        }
        rebuildView();
    } catch (...) {
        rows_.clear();
        view_.clear();
        destroyDefaultFields();
        internalClose();
        throw;
    }
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    setState(DataSetState::Browse);
    resyncCurrent();
    fire(afterOpen);
    if (active() && !isEmpty()) fire(afterScroll);
}

void DataSet::close() {
    if (!active()) return;
    fire(beforeClose);
    if (!active()) return;
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        editRow_.reset();
        unlock();
    }
    setState(DataSetState::Inactive);
    internalClose();
    rows_.clear();
    view_.clear();
    viewIndexDirty_ = true;
    keyIndexValid_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    filterExpr_.reset();
    destroyDefaultFields();
    ++contentVersion_;
    fire(afterClose);
}

void DataSet::unlock() {
    if (locked_) {
        locked_ = false;
        internalUnlock();
    }
}

// -------------------------------------------------------------- navigation

void DataSet::resyncCurrent() {
    if (!hasCalc_) return;
    ++calcGen_;
    if (cur_ >= 0 && cur_ < int(view_.size())) computeCalc(*view_[size_t(cur_)]);
}

void DataSet::finishScroll(bool moved) {
    resyncCurrent();
    dataEvent(moved ? DataEvent::DataSetScroll : DataEvent::DataSetChange);
    fire(afterScroll);
}

void DataSet::first() {
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    checkActive();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    resyncCurrent();
    dataEvent(DataEvent::DataSetChange);
    fire(afterScroll);
}

void DataSet::last() {
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    checkActive();
    cur_ = int(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
    resyncCurrent();
    dataEvent(DataEvent::DataSetChange);
    fire(afterScroll);
}

int DataSet::moveBy(int distance) {
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    checkActive();
    int moved = 0;
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = eof_ = false;
        const int last = int(view_.size()) - 1;
        if (last < 0) {
            bof_ = eof_ = true;
        } else if (distance > 0) {
            const qint64 target = qint64(cur_) + distance;
            if (target > last) {
                moved = last - cur_;
                cur_ = last;
                eof_ = true;
            } else {
                moved = distance;
                cur_ = int(target);
            }
        } else {
            const qint64 target = qint64(cur_) + distance;
            if (target < 0) {
                moved = -cur_;
                cur_ = 0;
                bof_ = true;
            } else {
                moved = distance;
                cur_ = int(target);
            }
        }
        if (moved != 0) resyncCurrent();
        dataEvent(moved != 0 ? DataEvent::DataSetScroll : DataEvent::DataSetChange);
        fire(afterScroll);
    }
    return moved;
}

// ----------------------------------------------------------------- editing

void DataSet::checkBrowseMode() {
    checkActive();
    dataEvent(DataEvent::CheckBrowseMode);
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        updateRecord();
        if (modified_) post();
        else cancel();
    }
}

void DataSet::updateRecord() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) raise(msg::NotEditing);
    dataEvent(DataEvent::UpdateRecord);
}

void DataSet::beginInsertAppend() {
    checkActive();
    checkBrowseMode();
    checkCanModify();
    fire(beforeInsert);
    fire(beforeScroll);
    checkActive();
}

void DataSet::endInsertAppend(bool append) {
    savedCur_ = cur_;
    savedBof_ = bof_;
    savedEof_ = eof_;
    insertAt_ = append ? int(view_.size()) : std::max(cur_, 0);
    editRow_ = std::make_unique<Row>();
    editRow_->id = nextRowId_++;
    editRow_->v.assign(columns().size(), QVariant());
    editRow_->calc.assign(size_t(calcCount_), QVariant());
    assigned_.assign(columns().size(), false);
    bof_ = false;
    eof_ = append;
    setState(DataSetState::Insert);
    try {
        if (masterLink_ && masterKeyValid_) {
            const QStringList df = detailKeyNames();
            for (int i = 0; i < df.size() && i < lastMasterKey_.size(); ++i)
                fieldByName(df[i])->setData(lastMasterKey_[i]);
        }
        fire(onNewRecord);
    } catch (...) {
        if (state_ == DataSetState::Insert) {
            discardEdit();
            setState(DataSetState::Browse);
            resyncCurrent();
            dataEvent(DataEvent::DataSetChange);
        }
        throw;
    }
    if (state_ != DataSetState::Insert) return;
    modified_ = false;
    if (hasCalc_) computeCalc(*editRow_);
    ++contentVersion_;
    dataEvent(DataEvent::DataSetChange);
    fire(afterInsert);
    fire(afterScroll);
}

void DataSet::insert() {
    beginInsertAppend();
    endInsertAppend(false);
}

void DataSet::append() {
    beginInsertAppend();
    endInsertAppend(true);
}

void DataSet::edit() {
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    if (view_.empty()) {
        insert();
        return;
    }
    checkBrowseMode();
    checkCanModify();
    fire(beforeEdit);
    checkActive();
    if (state_ != DataSetState::Browse || cur_ < 0) return;
    Row* r = view_[size_t(cur_)];
    internalLock(r->v);
    locked_ = true;
    editRow_ = std::make_unique<Row>(*r);
    assigned_.assign(columns().size(), false);
    setState(DataSetState::Edit);
    dataEvent(DataEvent::RecordChange);
    fire(afterEdit);
}

void DataSet::checkRequired() {
    for (Field* f : std::as_const(fields_)) {
        if (f->kind == FieldKind::Data && f->required && !f->readOnly && !f->autoInc &&
            !readValue(f).isValid())
            raise(QString(msg::FieldRequired).arg(f->displayName()));
    }
}

void DataSet::post() {
    checkActive();
    updateRecord();
    dataEvent(DataEvent::CheckBrowseMode);
    fire(beforePost);
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    for (;;) {
        try {
            checkRequired();
            if (state_ == DataSetState::Insert) {
                internalInsert(editRow_->v, assigned_);
            } else {
                const Row* orig = view_[size_t(cur_)];
                internalUpdate(orig->v, editRow_->v, assigned_);
            }
            break;
        } catch (const DatabaseError& e) {
            DataAction action = DataAction::Fail;
            if (onPostError) onPostError(*this, e, action);
            if (action == DataAction::Fail) throw;
            if (action == DataAction::Abort) throw AbortSignal{};
            if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) throw;
        }
    }
    // The key hash survives a post that leaves every other row where it was
    // and the row's own key where the hash has it: an insert appended at the
    // end of the view (its key added below), an edit that changes no key
    // field. Every other post drops it.
    const bool inserted = state_ == DataSetState::Insert;
    bool keepKeys = keyIndexValid_;
    if (inserted) {
        keepKeys = keepKeys && insertAt_ == int(view_.size());
        materializeInsert();
    } else {
        Row* r = view_[size_t(cur_)];
        keepKeys = keepKeys && keyIndexText(*r) == keyIndexText(*editRow_);
        r->v = std::move(editRow_->v);
        r->calc = std::move(editRow_->calc);
        editRow_.reset();
    }
    locked_ = false;   // the write ended the lock's transaction
    keyIndexValid_ = false;
    setState(DataSetState::Browse);
    // A row that no longer passes the filter or the master range leaves the view.
    if (cur_ >= 0 && cur_ < int(view_.size()) && !rowPasses(*view_[size_t(cur_)])) {
        view_.erase(view_.begin() + cur_);
        viewIndexDirty_ = true;
        keepKeys = false;
        if (cur_ >= int(view_.size())) cur_ = int(view_.size()) - 1;
        bof_ = eof_ = view_.empty();
    }
    if (keepKeys && cur_ >= 0) {
        // Read after the write, so that generated keys and defaults count; an
        // equal key already there keeps its lower index.
        const QString key = keyIndexText(*view_[size_t(cur_)]);
        keyIndexValid_ = !key.isNull();
        if (inserted && keyIndexValid_ && !keyIndex_.contains(key))
            keyIndex_.insert(key, cur_);
    }
    ++contentVersion_;
    resyncCurrent();
    dataEvent(DataEvent::DataSetChange);
    fire(afterPost);
}

void DataSet::materializeInsert() {
    auto row = std::move(editRow_);
    Row* raw = row.get();
    if (insertAt_ < int(view_.size())) {
        Row* before = view_[size_t(insertAt_)];
        auto it = std::find_if(rows_.begin(), rows_.end(),
                               [&](const std::unique_ptr<Row>& p) { return p.get() == before; });
        rows_.insert(it, std::move(row));
    } else {
        rows_.push_back(std::move(row));
    }
    const bool atEnd = insertAt_ == int(view_.size());
    view_.insert(view_.begin() + insertAt_, raw);
    // Appending keeps every other row's place: the index takes the new one.
    if (atEnd && !viewIndexDirty_)
        viewIndex_.insert(raw->id, insertAt_);
    else
        viewIndexDirty_ = true;
    cur_ = insertAt_;
    insertAt_ = -1;
}

void DataSet::discardEdit() {
    const bool wasInsert = state_ == DataSetState::Insert;
    editRow_.reset();
    unlock();
    if (wasInsert) {
        cur_ = std::min(savedCur_, int(view_.size()) - 1);
        bof_ = savedBof_;
        eof_ = savedEof_;
        insertAt_ = -1;
    }
}

void DataSet::cancel() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    dataEvent(DataEvent::CheckBrowseMode);
    fire(beforeCancel);
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    const bool wasInsert = state_ == DataSetState::Insert;
    if (wasInsert) fire(beforeScroll);
    discardEdit();
    setState(DataSetState::Browse);
    ++contentVersion_;
    resyncCurrent();
    dataEvent(DataEvent::DataSetChange);
    if (wasInsert) fire(afterScroll);
    fire(afterCancel);
}

void DataSet::remove() {
    checkActive();
    if (state_ == DataSetState::Insert || state_ == DataSetState::SetKey) {
        cancel();
        return;
    }
    if (view_.empty()) raise(msg::DataSetEmpty);
    dataEvent(DataEvent::CheckBrowseMode);
    fire(beforeDelete);
    fire(beforeScroll);
    checkActive();
    if (cur_ < 0 || cur_ >= int(view_.size())) return;
    Row* r = view_[size_t(cur_)];
    unlock();
    internalDelete(r->v);
    editRow_.reset();
    view_.erase(view_.begin() + cur_);
    rows_.erase(std::find_if(rows_.begin(), rows_.end(),
                             [&](const std::unique_ptr<Row>& p) { return p.get() == r; }));
    viewIndexDirty_ = true;
    keyIndexValid_ = false;
    if (cur_ >= int(view_.size())) cur_ = int(view_.size()) - 1;
    bof_ = eof_ = view_.empty();
    setState(DataSetState::Browse);
    ++contentVersion_;
    resyncCurrent();
    dataEvent(DataEvent::DataSetChange);
    fire(afterDelete);
    fire(afterScroll);
}

void DataSet::refresh() {
    checkActive();
    checkBrowseMode();
    const quint64 curId = (cur_ >= 0 && cur_ < int(view_.size())) ? view_[size_t(cur_)]->id : 0;
    const int curPos = cur_;
    std::vector<FieldDef> defs;
    std::vector<Values> data;
    internalOpen(defs, data);
    // Rows keep their ids (and so their bookmarks) by key, else by position.
    std::vector<int> keyCols;
    for (const QString& k : rowKeyColumns()) {
        const int c = columnIndex(k);
        if (c >= 0) keyCols.push_back(c);
    }
    auto textOf = [&](const Values& v) {
        QString s;
        for (int c : keyCols) s += keyText(c < int(v.size()) ? v[size_t(c)] : QVariant()) + u'\x1f';
        return s;
    };
    QHash<QString, quint64> oldIds;
    if (!keyCols.empty())
        for (const auto& r : rows_) oldIds.insert(textOf(r->v), r->id);
    std::vector<std::unique_ptr<Row>> fresh;
    fresh.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        auto r = std::make_unique<Row>();
        if (!keyCols.empty()) {
            auto it = oldIds.find(textOf(data[i]));
            if (it != oldIds.end()) {
                r->id = it.value();
                oldIds.erase(it);
            }
        } else if (i < rows_.size()) {
            r->id = rows_[i]->id;
        }
        if (r->id == 0) r->id = nextRowId_++;
        r->v = std::move(data[i]);
        fresh.push_back(std::move(r));
    }
    rows_ = std::move(fresh);
    rebuildView();
    int idx = curId ? viewIndexOf(curId) : -1;
    if (idx < 0) idx = std::min(curPos, int(view_.size()) - 1);
    cur_ = view_.empty() ? -1 : std::max(idx, 0);
    if (view_.empty()) bof_ = eof_ = true;
    else bof_ = eof_ = false;
    ++calcGen_;
    ++contentVersion_;
    resyncCurrent();
    dataEvent(DataEvent::DataSetChange);
}

// ------------------------------------------------------------ field values

DataSet::Row* DataSet::activeRow() const {
    if (ctx_) return const_cast<Row*>(ctx_);
    if ((state_ == DataSetState::Edit || state_ == DataSetState::Insert) && editRow_)
        return editRow_.get();
    if (cur_ >= 0 && cur_ < int(view_.size())) return view_[size_t(cur_)];
    return nullptr;
}

const QVariant* DataSet::rawSlot(const Row& r, const Field* f) {
    if (f->kind == FieldKind::Data) {
        if (f->col_ < 0 || f->col_ >= int(r.v.size())) return nullptr;
        return &r.v[size_t(f->col_)];
    }
    if (!calculating_) ensureCalc(const_cast<Row&>(r));
    if (f->col_ < 0 || f->col_ >= int(r.calc.size())) return nullptr;
    return &r.calc[size_t(f->col_)];
}

QVariant DataSet::rawValue(const Row& r, const Field* f) {
    const QVariant* v = rawSlot(r, f);
    return v ? *v : QVariant();
}

const QVariant* DataSet::valueSlot(const Field* f) const {
    Row* r = activeRow();
    if (!r || !active()) return nullptr;
    return const_cast<DataSet*>(this)->rawSlot(*r, f);
}

QVariant DataSet::readValue(const Field* f) const {
    const QVariant* v = valueSlot(f);
    return v ? *v : QVariant();
}

void DataSet::writeValue(Field* f, const QVariant& v) {
    checkActive();
    if (state_ == DataSetState::CalcFields) {
        if (f->kind == FieldKind::Data) raise(msg::NotEditing);
        Row* r = activeRow();
        if (r && f->col_ >= 0 && f->col_ < int(r->calc.size())) r->calc[size_t(f->col_)] = v;
        return;
    }
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) raise(msg::NotEditing);
    if (f->readOnly || f->kind == FieldKind::Lookup) raise(QString(msg::FieldReadOnly).arg(f->displayName()));
    Row* r = editRow_.get();
    Values& slot = f->kind == FieldKind::Data ? r->v : r->calc;
    if (f->col_ < 0 || f->col_ >= int(slot.size())) return;
    QVariant& cell = slot[size_t(f->col_)];
    if (f->onValidate) {
        // The validator reads the new value; a refusal puts the old one back.
        QVariant old = cell;
        cell = v;
        try {
            f->onValidate(*f);
        } catch (...) {
            if (editRow_.get() == r) cell = old;
            throw;
        }
        if (editRow_.get() != r) return;
    } else {
        cell = v;
    }
    if (f->kind == FieldKind::Data) {
        assigned_[size_t(f->col_)] = true;
        modified_ = true;
        if (autoCalcFields && hasCalc_) computeCalc(*r);
    }
    dataEvent(DataEvent::FieldChange, f);
    if (f->onChange) f->onChange(*f);
}

void DataSet::ensureCalc(Row& r) {
    if (hasCalc_ && r.calcGen != calcGen_) computeCalc(r);
}

void DataSet::computeCalc(Row& r) {
    r.calcGen = calcGen_;
    if (!hasCalc_) return;
    r.calc.assign(size_t(calcCount_), QVariant());
    const DataSetState saved = state_;
    const Row* savedCtx = ctx_;
    struct Restore {
        DataSet* ds;
        DataSetState st;
        const Row* ctx;
        ~Restore() {
            ds->state_ = st;
            ds->ctx_ = ctx;
            ds->calculating_ = false;
        }
    } restore{this, saved, savedCtx};
    ctx_ = &r;
    state_ = DataSetState::CalcFields;
    calculating_ = true;
    for (Field* f : std::as_const(fields_)) {
        if (f->kind != FieldKind::Lookup || f->col_ < 0) continue;
        QVariant result;
        DataSet* lds = f->lookupDataSet;
        if (lds && lds->active()) {
            QVariantList keys;
            const QStringList kf = splitNames(f->keyFields);
            for (const QString& k : kf) {
                Field* kfld = findField(k);
                keys << (kfld ? rawValue(r, kfld) : QVariant());
            }
            try {
                result = lds->lookup(f->lookupKeyFields,
                                     keys.size() == 1 ? keys.first() : QVariant(keys),
                                     f->lookupResultField);
            } catch (const DatabaseError&) {
                result = QVariant();
            }
        }
        r.calc[size_t(f->col_)] = result.isValid() ? f->convert(result) : QVariant();
    }
    if (onCalcFields) onCalcFields(*this);
}

// ----------------------------------------------------------- view, filters

// The detail's fields that the master's key values go to, in order: the
// detail fields, else the index fields, else the master fields' names.
QStringList DataSet::detailKeyNames() const {
    QStringList df = splitNames(detailFields_);
    if (df.isEmpty()) df = indexFields();
    if (df.isEmpty()) df = splitNames(masterFields_);
    return df;
}

// The column of each detail key field that has a master key value (-1 for
// a name that is no column); worked out once per pass over the rows.
std::vector<int> DataSet::masterKeyColumns() const {
    std::vector<int> cols;
    if (!masterLink_ || !masterKeyValid_) return cols;
    const QStringList df = detailKeyNames();
    for (int i = 0; i < df.size() && i < lastMasterKey_.size(); ++i) cols.push_back(fieldDefs_.indexOf(df[i]));
    return cols;
}

bool DataSet::masterMatches(const Row& r, const std::vector<int>& masterCols) const {
    if (!masterLink_ || !masterKeyValid_) return true;
    for (size_t i = 0; i < masterCols.size(); ++i) {
        const QVariant& k = lastMasterKey_[qsizetype(i)];
        if (!k.isValid()) return false;
        const int c = masterCols[i];
        if (c < 0 || c >= int(r.v.size())) return false;
        const QVariant& v = r.v[size_t(c)];
        if (!v.isValid() || !sameValue(v, k)) return false;
    }
    return true;
}

bool DataSet::rowPasses(const Row& r) const { return rowPasses(r, masterKeyColumns()); }

bool DataSet::rowPasses(const Row& r, const std::vector<int>& masterCols) const {
    if (!masterMatches(r, masterCols)) return false;
    if (!filtered_ || !filterExpr_) return true;
    auto* self = const_cast<DataSet*>(this);
    return filterExpr_->matches([&](const Field* f) { return self->rawValue(r, f); });
}

void DataSet::rebuildView() {
    view_.clear();
    view_.reserve(rows_.size());
    const bool all = !(masterLink_ && masterKeyValid_) && !(filtered_ && filterExpr_);
    const std::vector<int> masterCols = all ? std::vector<int>() : masterKeyColumns();
    for (const auto& r : rows_)
        if (all || rowPasses(*r, masterCols)) view_.push_back(r.get());
    viewIndexDirty_ = true;
    keyIndexValid_ = false;
    ++contentVersion_;
}

void DataSet::applyFilterText() {
    filterExpr_.reset();
    if (filterText_.trimmed().isEmpty()) return;
    auto e = FilterExpr::parse(filterText_);
    e->bind([this](const QString& name) -> const Field* {
        if (Field* f = findField(name)) return f;
        // A field's component name serves too.
        for (Field* f : std::as_const(fields_))
            if (!f->objectName().isEmpty() && f->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return f;
        return nullptr;
    });
    filterExpr_ = std::move(e);
}

void DataSet::setFilter(const QString& text) {
    if (text == filterText_) return;
    if (active() && filtered_) checkBrowseMode();
    filterText_ = text;
    if (active() && filtered_) {
        applyFilterText();
        rebuildView();
        first();
    } else {
        filterExpr_.reset();
    }
}

void DataSet::setFiltered(bool on) {
    if (on == filtered_) return;
    if (active()) checkBrowseMode();
    filtered_ = on;
    if (!active()) return;
    if (on) applyFilterText();
    else filterExpr_.reset();
    rebuildView();
    first();
}

bool DataSet::findRecord(bool restart, bool forward) {
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    checkActive();
    std::unique_ptr<FilterExpr> own;
    const FilterExpr* e = filterExpr_.get();
    if (!e && !filterText_.trimmed().isEmpty()) {
        own = FilterExpr::parse(filterText_);
        own->bind([this](const QString& n) -> const Field* { return findField(n); });
        e = own.get();
    }
    const int n = int(view_.size());
    int i = restart ? (forward ? 0 : n - 1) : (forward ? cur_ + 1 : cur_ - 1);
    for (; i >= 0 && i < n; i += forward ? 1 : -1) {
        const Row& r = *view_[size_t(i)];
        if (!e || e->matches([&](const Field* f) { return rawValue(r, f); })) {
            cur_ = i;
            bof_ = eof_ = false;
            finishScroll(true);
            return true;
        }
    }
    return false;
}

bool DataSet::findFirst() { return findRecord(true, true); }
bool DataSet::findLast() { return findRecord(true, false); }
bool DataSet::findNext() { return findRecord(false, true); }
bool DataSet::findPrior() { return findRecord(false, false); }

// ------------------------------------------------------------ master-detail

void DataSet::setMasterSource(DataSource* src) {
    for (DataSet* m = src ? src->dataSet() : nullptr; m;
         m = m->masterSource() ? m->masterSource()->dataSet() : nullptr)
        if (m == this) raise(msg::CircularDataLink);
    if (!src && !masterLink_) return;
    if (!masterLink_) masterLink_ = std::make_unique<MasterLink>(this);
    masterLink_->setDataSource(src);
    if (!src) {
        masterKeyValid_ = false;
        if (active()) {
            rebuildView();
            first();
        }
    }
}

DataSource* DataSet::masterSource() const {
    return masterLink_ ? masterLink_->dataSource() : nullptr;
}

void DataSet::setMasterFields(const QString& f) {
    masterFields_ = f;
    masterChanged(true);
}

void DataSet::setDetailFields(const QString& f) {
    detailFields_ = f;
    masterChanged(true);
}

void DataSet::masterChanged(bool force) {
    if (!active() || !masterLink_) return;
    DataSet* m = masterLink_->active() ? masterLink_->dataSet() : nullptr;
    QVariantList key;
    bool valid = false;
    const QStringList mf = splitNames(masterFields_);
    if (m && !mf.isEmpty()) {
        const QStringList df = detailKeyNames();
        for (int i = 0; i < mf.size() && i < df.size(); ++i) {
            Field* mfld = m->fieldByName(mf[i]);
            Field* dfld = fieldByName(df[i]);
            key << dfld->convert(mfld->data());
        }
        valid = true;
    }
    if (!force && valid == masterKeyValid_ && key == lastMasterKey_) return;
    checkBrowseMode();
    lastMasterKey_ = key;
    masterKeyValid_ = valid;
    rebuildView();
    first();
}

// ------------------------------------------------------------- search

std::vector<const Field*> DataSet::keyFieldList(const QString& names) const {
    std::vector<const Field*> out;
    for (const QString& n : splitNames(names)) out.push_back(fieldByName(n));
    return out;
}

QVariantList DataSet::keyList(const QVariant& v, size_t n) const {
    QVariantList keys;
    if (v.typeId() == QMetaType::QVariantList) keys = v.toList();
    else keys << v;
    while (size_t(keys.size()) < n) keys << QVariant();
    return keys;
}

bool DataSet::rowMatchesKeys(const Row& r, const std::vector<const Field*>& fs,
                             const QVariantList& keys, unsigned options) const {
    auto* self = const_cast<DataSet*>(this);
    for (size_t i = 0; i < fs.size(); ++i) {
        const QVariant v = self->rawValue(r, fs[i]);
        const QVariant& k = keys[int(i)];
        if (!k.isValid()) {
            if (v.isValid()) return false;
            continue;
        }
        if (!v.isValid()) return false;
        if (storage::isTextType(fs[i]->dataType()) && (options & (loCaseInsensitive | loPartialKey))) {
            const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QString a = v.toString(), b = k.toString();
            if (options & loPartialKey) {
                if (!a.startsWith(b, cs)) return false;
            } else if (a.compare(b, cs) != 0) {
                return false;
            }
        } else if (!sameValue(v, k)) {
            return false;
        }
    }
    return true;
}

QString DataSet::keyIndexText(const Row& r) {
    QString t;
    for (const QString& name : indexKeyNames_) {
        const Field* f = findField(name);
        if (!f) return QString();
        t += keyText(rawValue(r, f)) + u'\x1f';
    }
    return t;
}

int DataSet::findIndexed(const std::vector<const Field*>& fs, const QVariantList& keys) {
    QString names;
    for (const Field* f : fs) names += f->fieldName().toUpper() + u';';
    if (!keyIndexValid_ || names != indexKeyFields_) {
        ++keyIndexBuilds_;
        indexKeyNames_.clear();
        for (const Field* f : fs) indexKeyNames_.push_back(f->fieldName());
        keyIndex_.clear();
        keyIndex_.reserve(qsizetype(view_.size()));
        for (int i = int(view_.size()) - 1; i >= 0; --i) {
            QString t;
            for (const Field* f : fs) t += keyText(rawValue(*view_[size_t(i)], f)) + u'\x1f';
            keyIndex_.insert(t, i);   // the lowest index wins
        }
        indexKeyFields_ = names;
        keyIndexValid_ = true;
    }
    QString t;
    for (const QVariant& k : keys) t += keyText(k) + u'\x1f';
    return keyIndex_.value(t, -1);
}

bool DataSet::locate(const QString& keyFields, const QVariant& keyValues, unsigned options) {
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    checkActive();
    const auto fs = keyFieldList(keyFields);
    QVariantList keys = keyList(keyValues, fs.size());
    for (size_t i = 0; i < fs.size(); ++i) {
        if (storage::isTextType(fs[i]->dataType()) && keys[int(i)].isValid())
            keys[int(i)] = keys[int(i)].toString();
        else
            keys[int(i)] = fs[i]->convert(keys[int(i)]);
    }
    int idx = -1;
    bool indexed = false;
    if (options == 0 && !fs.empty()) {
        const QStringList ix = indexFields();
        if (ix.size() == int(fs.size())) {
            indexed = true;
            for (size_t i = 0; i < fs.size(); ++i)
                if (ix[int(i)].compare(fs[i]->fieldName(), Qt::CaseInsensitive) != 0) indexed = false;
        }
    }
    if (indexed) {
        idx = findIndexed(fs, keys);
    } else {
        for (size_t i = 0; i < view_.size(); ++i)
            if (rowMatchesKeys(*view_[i], fs, keys, options)) {
                idx = int(i);
                break;
            }
    }
    if (idx < 0) return false;
    cur_ = idx;
    bof_ = eof_ = false;
    finishScroll(true);
    return true;
}

QVariant DataSet::lookup(const QString& keyFields, const QVariant& keyValues,
                         const QString& resultFields) {
    if (!active()) return {};
    const auto fs = keyFieldList(keyFields);
    QVariantList keys = keyList(keyValues, fs.size());
    for (size_t i = 0; i < fs.size(); ++i) keys[int(i)] = fs[i]->convert(keys[int(i)]);
    const auto rs = keyFieldList(resultFields);
    for (Row* r : view_) {
        if (!rowMatchesKeys(*r, fs, keys, 0)) continue;
        if (rs.size() == 1) return rawValue(*r, rs.front());
        QVariantList out;
        for (const Field* f : rs) out << rawValue(*r, f);
        return out;
    }
    return {};
}

// ------------------------------------------------------------- bookmarks

int DataSet::viewIndexOf(quint64 rowId) const {
    if (viewIndexDirty_) {
        viewIndex_.clear();
        viewIndex_.reserve(qsizetype(view_.size()));
        for (size_t i = 0; i < view_.size(); ++i) viewIndex_.insert(view_[i]->id, int(i));
        viewIndexDirty_ = false;
    }
    return viewIndex_.value(rowId, -1);
}

Bookmark DataSet::getBookmark() const {
    if (!active()) return {};
    if (state_ == DataSetState::Insert && editRow_) return {id_, editRow_->id};
    if (cur_ < 0 || cur_ >= int(view_.size())) return {};
    return {id_, view_[size_t(cur_)]->id};
}

bool DataSet::bookmarkValid(const Bookmark& b) const {
    return active() && b.dataSet == id_ && viewIndexOf(b.row) >= 0;
}

void DataSet::gotoBookmark(const Bookmark& b) {
    checkActive();
    if (b.dataSet != id_ || b.row == 0) raise(msg::RecordNotFound);
    checkBrowseMode();
    fire(beforeScroll);
    const int idx = viewIndexOf(b.row);
    if (idx < 0) raise(msg::RecordNotFound);
    cur_ = idx;
    bof_ = eof_ = false;
    finishScroll(true);
}

int DataSet::compareBookmarks(const Bookmark& a, const Bookmark& b) const {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const int pa = a.dataSet == id_ ? viewIndexOf(a.row) : -1;
    const int pb = b.dataSet == id_ ? viewIndexOf(b.row) : -1;
    if (pa >= 0 && pb >= 0) return pa < pb ? -1 : pa > pb ? 1 : 0;
    return a.row < b.row ? -1 : a.row > b.row ? 1 : 0;
}

// ---------------------------------------------------------------- rows

int DataSet::rowCount() const {
    return int(view_.size()) + (state_ == DataSetState::Insert ? 1 : 0);
}

int DataSet::currentRow() const {
    return state_ == DataSetState::Insert ? insertAt_ : cur_;
}

DataSet::Row* DataSet::rowAt(int row) const {
    if (state_ == DataSetState::Insert && editRow_) {
        if (row == insertAt_) return editRow_.get();
        if (row > insertAt_) --row;
    } else if (state_ == DataSetState::Edit && editRow_ && row == cur_) {
        return editRow_.get();
    }
    if (row < 0 || row >= int(view_.size())) return nullptr;
    return view_[size_t(row)];
}

quint64 DataSet::rowIdAt(int row) const {
    Row* r = rowAt(row);
    return r ? r->id : 0;
}

void DataSet::moveTo(int row) {
    checkActive();
    // Staying on the current row keeps a pending edit as it is.
    if (row == currentRow()) return;
    const quint64 id = rowIdAt(row);
    if (!id || (editRow_ && editRow_->id == id && state_ == DataSetState::Insert)) return;
    checkBrowseMode();
    const int idx = viewIndexOf(id);
    if (idx < 0 || idx == cur_) return;
    moveBy(idx - cur_);
}

QVariant DataSet::valueAt(int row, const Field* f) {
    Row* r = rowAt(row);
    return r && f ? rawValue(*r, f) : QVariant();
}

QString DataSet::displayTextAt(int row, const Field* f) {
    Row* r = rowAt(row);
    if (!r || !f) return {};
    RowContext ctx(this, r);
    return f->displayText();
}

DataSet::RowContext::RowContext(DataSet* ds, const void* row) : ds_(ds), prev_(ds->ctx_) {
    if (row) {
        ds->ctx_ = static_cast<const Row*>(row);
        ok_ = true;
    }
}

DataSet::RowContext::~RowContext() {
    if (ds_) ds_->ctx_ = static_cast<const Row*>(prev_);
}

DataSet::RowContext DataSet::withRow(quint64 rowId) {
    Row* r = nullptr;
    if (editRow_ && editRow_->id == rowId) r = editRow_.get();
    else {
        const int i = viewIndexOf(rowId);
        if (i >= 0) r = view_[size_t(i)];
    }
    return RowContext(this, r);
}

DataSet::RowContext DataSet::withRowAt(int row) {
    return RowContext(this, rowAt(row));
}

} // namespace db
