/*
 * Shows a dataset's records as a table whose columns can be arranged, styled, saved and loaded.
 * Dataset events reach the grid through its model; the grid moves the dataset itself and then lets
 * syncCurrent bring Qt's current cell, the scroll position and the editor into line. Columns store
 * just the values written to them and take the rest from their field or the grid, and layout
 * changes are batched until columnsChanged. One in-place editor serves the selected cell: its text
 * reaches the field through updateData, or straight from a pop-up list in CloseUp.
 */
#include "controls/mydbgrids.h"

#include "controls/myDBLookup.h"
#include "platform/codepage/codepage.h"
#include "platform/component/component.h"
#include "platform/db/field.h"
#include "platform/db/guard.h"
#include "platform/rtl/sysutils.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QListWidget>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QScreen>
#include <QStyleOption>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWheelEvent>

namespace controls {

namespace {

// Color is read by property name, so the parent's class does not matter. No parent, or a parent
// without a usable Color, gives the button face.
TColor parentColorOf(const QWidget* w) {
    QVariant v;
    if (w && w->parentWidget() && component::readProperty(w->parentWidget(), u"Color", &v) && v.canConvert<int>())
        return TColor(v.toInt());
    return clBtnFace;   // a window's face
}

// A colour that gives no valid QColor is replaced by the caller's palette colour.
QColor paintColor(TColor c, const QColor& fallback) {
    const QColor q = ColorToQColor(c);
    return q.isValid() ? q : fallback;
}

// Gives the horizontal part alone; callers add the vertical flag themselves.
Qt::Alignment qtAlignment(db::Alignment a) {
    switch (a) {
    case db::taRightJustify: return Qt::AlignRight;
    case db::taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// Field types whose value is no text the editor could show and write.
bool isNonTextType(db::FieldType t) {
    using T = db::FieldType;
    // A type not listed here counts as text. canEditModify relies on this list, so a new binary
    // type has to be added or its cells would accept typing.
    switch (t) {
    case T::Bytes: case T::VarBytes: case T::Blob: case T::Graphic: case T::ParadoxOle: case T::DBaseOle:
    case T::TypedBinary: case T::Cursor: case T::ADT: case T::Array: case T::Reference: case T::DataSet:
    case T::OraBlob: case T::Interface: case T::IDispatch:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------- check-box rules

bool TmyCustomDBGrid::isChecked(const db::Field* f) {
    // Numbers are checked at exactly 1, so 2 and 0.5 show unchecked. Strings are checked for "1",
    // "T" and "TRUE" in any letter case. A missing field and other field types are unchecked.
    if (!f)
        return false;
    if (f->dataType() == db::FieldType::Boolean)
        return !f->isNull() && f->asBoolean();
    if (f->isNumeric())
        return !f->isNull() && f->asFloat() == 1.0;
    if (f->isStringField()) {
        const QString t = f->asString();
        if (t == u"1")
            return true;
        const QString u = t.toUpper();
        return u == u"T" || u == u"TRUE";
    }
    return false;
}

// The variant's type is part of the answer: toggleField picks the setter by it, and an invalid
// variant means no change. Strings keep their own style: "1" gives "0", "t" gives "F", "true"
// gives "False", and an unknown or empty text gives "True". A number other than 1, or null,
// becomes 1, so 5 goes to 1 and then to 0.
QVariant toggledValue(const db::Field* f) {
    if (!f)
        return {};
    if (f->dataType() == db::FieldType::Boolean)
        return QVariant(!(!f->isNull() && f->asBoolean()));
    if (f->isNumeric())
        return QVariant(!f->isNull() && f->asFloat() == 1.0 ? 0 : 1);
    if (f->isStringField()) {
        const QString t = f->asString();
        if (t == u"1")
            return QString(QStringLiteral("0"));
        if (t == u"0")
            return QString(QStringLiteral("1"));
        const QString u = t.toUpper();
        if (u == u"T")
            return QString(QStringLiteral("F"));
        if (u == u"F")
            return QString(QStringLiteral("T"));
        if (u == u"TRUE")
            return QString(QStringLiteral("False"));
        return QString(QStringLiteral("True"));   // "False", any other text, empty
    }
    return {};
}

void TmyCustomDBGrid::toggleField(db::Field* f) {
    db::DataSet* ds = dataSet();
    if (!f || !ds)
        return;
    // Edit state is entered before the field is read, so the value toggled is the one the edit
    // starts from. If this throws, the field is left as it was.
    ds->edit();
    const QVariant v = toggledValue(f);
    switch (v.typeId()) {
    case QMetaType::Bool: f->setAsBoolean(v.toBool()); break;
    case QMetaType::Int: f->setAsInteger(v.toInt()); break;
    case QMetaType::QString: f->setAsString(v.toString()); break;
    default: break;   // other kinds stay as they are
    }
}

// ---------------------------------------------------------------- TmyColumnTitle

TmyColumnTitle::TmyColumnTitle(TmyColumn* column) : QObject(column), column_(column) {
    font_ = new FontObject(this, QApplication::font());
    // A change made through the font object counts as written by the user: once cvTitleFont is
    // set, font() stops following the grid's title font.
    font_->onChange = [this] {
        column_->markAssigned(TmyColumn::cvTitleFont);
        column_->changed(false);
    };
}

// A stored value counts just while its bit is set in the column's assigned_. Otherwise the default
// is worked out on the call, so nothing has to be pushed into the titles when a default changes.
// The other getters follow the same pattern.
db::Alignment TmyColumnTitle::alignment() const {
    return (column_->assigned_ & TmyColumn::cvTitleAlignment) ? alignment_ : DefaultAlignment();
}

// The bit is set even when the value equals the default, so the title no longer follows later
// changes of that default. Passing false asks for a repaint without a new layout.
void TmyColumnTitle::setAlignment(db::Alignment a) {
    alignment_ = a;
    column_->markAssigned(TmyColumn::cvTitleAlignment);
    column_->changed(false);
}

// An assigned empty text counts as assigned: the title is then blank instead of showing the
// field's name.
QString TmyColumnTitle::caption() const {
    return (column_->assigned_ & TmyColumn::cvTitleCaption) ? caption_ : DefaultCaption();
}

void TmyColumnTitle::setCaption(const QString& text) {
    caption_ = text;
    column_->markAssigned(TmyColumn::cvTitleCaption);
    column_->changed(false);
}

TColor TmyColumnTitle::color() const {
    return (column_->assigned_ & TmyColumn::cvTitleColor) ? color_ : DefaultColor();
}

void TmyColumnTitle::setColor(TColor c) {
    color_ = c;
    column_->markAssigned(TmyColumn::cvTitleColor);
    column_->changed(false);
}

// One font object serves both cases. While the font is unassigned it is refreshed from the
// defaults on each call, so a caller that keeps the pointer sees the default as of the latest
// call.
FontObject* TmyColumnTitle::font() const {
    if (!(column_->assigned_ & TmyColumn::cvTitleFont))
        font_->follow(DefaultFont(), DefaultFontColor());
    return font_;
}

TColor TmyColumnTitle::DefaultColor() const {
    TmyCustomDBGrid* g = column_->grid();
    return g ? g->fixedColor() : clBtnFace;
}

QFont TmyColumnTitle::DefaultFont() const {
    TmyCustomDBGrid* g = column_->grid();
    return g ? g->titleFont()->font() : QApplication::font();
}

TColor TmyColumnTitle::DefaultFontColor() const {
    TmyCustomDBGrid* g = column_->grid();
    return g ? g->titleFont()->color() : clWindowText;
}

// The field name stands in as long as no field is bound, for instance while the dataset is closed.
QString TmyColumnTitle::DefaultCaption() const {
    db::Field* f = column_->field();
    return f ? f->displayName() : column_->fieldName();
}

// Clearing the bits is what brings the defaults back. The old alignment, colour and font stay in
// their members but are no longer read.
void TmyColumnTitle::RestoreDefaults() {
    column_->assigned_ &= ~(TmyColumn::cvTitleColor | TmyColumn::cvTitleCaption | TmyColumn::cvTitleAlignment |
                           TmyColumn::cvTitleFont);
    caption_.clear();
    column_->changed(false);
}

// Copies just what the source has assigned, so what it takes from defaults stays a default here
// too. Values already assigned in the target are not cleared; TmyColumn::Assign restores the
// defaults first for that reason.
void TmyColumnTitle::Assign(const TmyColumnTitle& source) {
    const TmyColumn::TmyColumnValues a = source.column_->assigned_;
    if (a & TmyColumn::cvTitleAlignment)
        setAlignment(source.alignment_);
    if (a & TmyColumn::cvTitleColor)
        setColor(source.color_);
    if (a & TmyColumn::cvTitleCaption)
        setCaption(source.caption_);
    if (a & TmyColumn::cvTitleFont)
        font_->assign(source.font_->font(), source.font_->color());
}

// ---------------------------------------------------------------- TmyColumn

TmyColumn::TmyColumn(TDBGridColumns* collection) : QObject(collection), collection_(collection) {
    title_ = new TmyColumnTitle(this);
    font_ = new FontObject(this, QApplication::font());
    // Unlike the title's font, this one asks for a new layout, because DefaultWidth measures the
    // digit width in it.
    font_->onChange = [this] {
        markAssigned(cvFont);
        changed(true);
    };
}

TmyColumn::~TmyColumn() = default;

TmyCustomDBGrid* TmyColumn::grid() const { return collection_ ? collection_->grid() : nullptr; }

// Searched on each call; a column that is not in the list gives -1, which move() ignores.
int TmyColumn::index() const { return int(collection_->items_.indexOf(const_cast<TmyColumn*>(this))); }

void TmyColumn::setIndex(int i) { collection_->move(index(), i); }

// Binds by name on first use, while the dataset is active, and keeps the pointer. The kept pointer
// is not checked again: fieldsChanged drops it when the fields change. A lookup that finds nothing
// is not remembered and is repeated on the next call.
db::Field* TmyColumn::field() const {
    if (!field_ && !fieldName_.isEmpty())
        if (TmyCustomDBGrid* g = grid())
            if (db::DataSet* ds = g->dataSet(); ds && ds->active())
                field_ = ds->findField(fieldName_);
    return field_;
}

// Null drops the pointer but keeps the name, so the next field() call may bind the same field
// again.
void TmyColumn::setField(db::Field* f) {
    field_ = f;
    if (f)
        fieldName_ = f->fieldName();
    changed(true);
}

void TmyColumn::setFieldName(const QString& name) {
    fieldName_ = name;
    // Without this field() would go on returning the field of the old name.
    field_ = nullptr;
    changed(true);
}

db::Alignment TmyColumn::DefaultAlignment() const {
    db::Field* f = field();
    return f ? f->alignment() : db::taLeftJustify;
}

db::Alignment TmyColumn::alignment() const {
    return (assigned_ & cvAlignment) ? alignment_ : DefaultAlignment();
}

void TmyColumn::setAlignment(db::Alignment a) {
    alignment_ = a;
    markAssigned(cvAlignment);
    changed(false);
}

// The style has no assigned bit; cbsAuto serves as its default.
void TmyColumn::setButtonStyle(TmyColumnButtonStyle s) {
    buttonStyle_ = s;
    changed(false);
}

TColor TmyColumn::DefaultColor() const {
    TmyCustomDBGrid* g = grid();
    return g ? g->color() : clWindow;
}

TColor TmyColumn::color() const { return (assigned_ & cvColor) ? color_ : DefaultColor(); }

void TmyColumn::setColor(TColor c) {
    color_ = c;
    markAssigned(cvColor);
    changed(false);
}

QFont TmyColumn::DefaultFont() const {
    TmyCustomDBGrid* g = grid();
    return g ? g->font() : QApplication::font();
}

TColor TmyColumn::DefaultFontColor() const {
    TmyCustomDBGrid* g = grid();
    return g ? g->fontObject()->color() : clWindowText;
}

FontObject* TmyColumn::font() const {
    if (!(assigned_ & cvFont))
        font_->follow(DefaultFont(), DefaultFontColor());
    return font_;
}

TmyColumn::TImeMode TmyColumn::imeMode() const { return (assigned_ & cvImeMode) ? imeMode_ : DefaultImeMode(); }

// No cell painting depends on the input method settings, so the grid is not told of this change or
// of a new name.
void TmyColumn::setImeMode(TImeMode m) {
    imeMode_ = m;
    markAssigned(cvImeMode);
}

QString TmyColumn::imeName() const { return (assigned_ & cvImeName) ? imeName_ : DefaultImeName(); }

void TmyColumn::setImeName(const QString& n) {
    imeName_ = n;
    markAssigned(cvImeName);
}

// The last line gets a line end as well: "a" and "b" give a, CR LF, b, CR LF. setPickListText
// turns that back into the same two lines.
QString TmyColumn::pickListText() const {
    QString out;
    for (const QString& line : pickList_)
        out += line + QStringLiteral("\r\n");
    return out;
}

// Takes CR, LF and CR LF as one break each. Empty lines between breaks are kept, but a break at
// the very end adds no empty line: "a", two breaks, "b" and a final break give the three lines
// "a", empty and "b".
void TmyColumn::setPickListText(const QString& text) {
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
            // The LF of a pair is skipped; otherwise each CR LF would add an empty entry.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines << line;
    pickList_ = lines;
}

// A ReadOnly written to the column overrides this in both directions, but canEditModify still asks
// the grid and the field for itself.
bool TmyColumn::DefaultReadOnly() const {
    TmyCustomDBGrid* g = grid();
    db::Field* f = field();
    return (g && g->readOnly()) || (f && f->readOnly);
}

bool TmyColumn::readOnly() const { return (assigned_ & cvReadOnly) ? readOnly_ : DefaultReadOnly(); }

void TmyColumn::setReadOnly(bool on) {
    readOnly_ = on;
    markAssigned(cvReadOnly);
    changed(false);
}

int TmyColumn::DefaultWidth() const {
    TmyCustomDBGrid* g = grid();
    db::Field* f = field();
    // 64 pixels stand in while there is no field to measure.
    if (!g || !f)
        return 64;
    const QFontMetrics fm(font()->font());
    // The field's display width counted in digits, plus the 2 pixels DefaultDrawColumnCell leaves
    // free on either side. With a width of 10 and digits 7 pixels wide this is 10 x 7 + 4 = 74; a
    // shown title 90 pixels long then raises it to 94.
    int w = f->displayWidth() * fm.horizontalAdvance(u'0') + 4;
    if (g->hasOption(TmyCustomDBGrid::dgTitles)) {
        const QFontMetrics tm(title_->font()->font());
        w = std::max(w, tm.horizontalAdvance(title_->caption()) + 4);
    }
    return w;
}

int TmyColumn::width() const { return (assigned_ & cvWidth) ? width_ : DefaultWidth(); }

void TmyColumn::setWidth(int w) {
    // A negative width becomes 0. An assigned 0 is kept as a width and is separate from hiding the
    // column through setVisible.
    width_ = std::max(0, w);
    markAssigned(cvWidth);
    changed(true);
}

void TmyColumn::setVisible(bool on) {
    visible_ = on;
    changed(true);
}

// True asks the grid to lay out its columns again, false just to repaint.
void TmyColumn::changed(bool layout) {
    if (collection_)
        collection_->columnChanged(this, layout);
}

void TmyColumn::RestoreDefaults() {
    title_->RestoreDefaults();
    // Clears the title's bits too, as both share this set. The field name, visibility and
    // drop-down rows are kept.
    assigned_ = {};
    pickList_.clear();
    buttonStyle_ = cbsAuto;
    changed(true);
}

void TmyColumn::Assign(const TmyColumn& source) {
    // Nearly each setter below reports a change; the hold folds them into a single layout when it
    // goes out of scope.
    TDBGridColumns::Update hold(collection_);
    RestoreDefaults();
    // The name is copied and not the field pointer, so the column binds in its own grid's dataset.
    setFieldName(source.fieldName_);
    const TmyColumnValues a = source.assigned_;
    if (a & cvColor)
        setColor(source.color_);
    if (a & cvWidth)
        setWidth(source.width_);
    if (a & cvFont)
        font_->assign(source.font_->font(), source.font_->color());
    if (a & cvImeMode)
        setImeMode(source.imeMode_);
    if (a & cvImeName)
        setImeName(source.imeName_);
    if (a & cvAlignment)
        setAlignment(source.alignment_);
    if (a & cvReadOnly)
        setReadOnly(source.readOnly_);
    title_->Assign(*source.title_);
    // From here on the values have no assigned bit, so they are copied whatever the source holds.
    dropDownRows_ = source.dropDownRows_;
    buttonStyle_ = source.buttonStyle_;
    pickList_ = source.pickList_;
    popupMenu_ = source.popupMenu_;
    visible_ = source.visible_;
    expanded_ = source.expanded_;
    changed(true);
}

// ---------------------------------------------------------------- TDBGridColumns

TDBGridColumns::TDBGridColumns(TmyCustomDBGrid* grid) : QObject(grid), grid_(grid) {}

TDBGridColumns::~TDBGridColumns() {
    ++updating_;   // nothing to tell a grid that is going
    qDeleteAll(items_);
    items_.clear();
}

// Holds nest by a counter. A repaint-only change made during a hold is not recorded, so code that
// needs the grid told has to raise pending_ as well.
TDBGridColumns::Update::Update(TDBGridColumns* c) : c_(c) {
    if (c_)
        ++c_->updating_;
}

TDBGridColumns::Update::~Update() {
    // Just the outermost hold reports, once, and only if a layout change came up meanwhile.
    if (c_ && --c_->updating_ == 0 && c_->pending_)
        c_->changed();
}

// Appends without telling the grid; the caller holds an Update and raises pending_. The stored
// flag of the first column decides what State() answers.
TmyColumn* TDBGridColumns::addColumn(bool stored) {
    auto* c = new TmyColumn(this);
    c->stored_ = stored;
    items_ << c;
    return c;
}

// The first Add on a default collection throws all its columns away: eight default columns become
// the one new column.
TmyColumn* TDBGridColumns::Add() {
    Update hold(this);
    if (!items_.isEmpty() && !items_.first()->stored_) {
        // Default columns make way for the user's.
        qDeleteAll(items_);
        items_.clear();
    }
    TmyColumn* c = addColumn(true);
    pending_ = true;
    return c;
}

// An empty collection is in the default state, so with an active link columnsChanged then builds
// one column per visible field.
void TDBGridColumns::Clear() {
    Update hold(this);
    qDeleteAll(items_);
    items_.clear();
    pending_ = true;
}

TmyColumn* TDBGridColumns::Items(int index) const {
    if (index < 0 || index >= items_.size())
        throw rtl::EListError::outOfBounds(index);
    return items_[index];
}

// The first column speaks for all: Add discards default columns before it adds a stored one, and
// rebuildDefaultColumns starts from an empty list. An empty collection counts as default.
TDBGridColumns::TDBGridColumnsState TDBGridColumns::State() const {
    return (!items_.isEmpty() && items_.first()->stored_) ? csCustomized : csDefault;
}

void TDBGridColumns::setState(TDBGridColumnsState s) {
    if (s == State())
        return;
    // Customizing goes through RebuildColumns. Without a dataset or fields that leaves the
    // collection empty, and State() goes on answering csDefault.
    if (s == csDefault)
        Clear();
    else
        RebuildColumns();
}

void TDBGridColumns::RestoreDefaults() {
    Update hold(this);
    for (TmyColumn* c : items_)
        c->RestoreDefaults();
}

void TDBGridColumns::RebuildColumns() {
    Update hold(this);
    qDeleteAll(items_);
    items_.clear();
    // Takes the fields that are not visible too, unlike rebuildDefaultColumns.
    if (db::DataSet* ds = grid_ ? grid_->dataSet() : nullptr)
        for (db::Field* f : ds->fields())
            addColumn(true)->setField(f);
    pending_ = true;
}

// Deletes the column, so the caller's pointer is dead afterwards.
void TDBGridColumns::remove(TmyColumn* c) {
    Update hold(this);
    items_.removeOne(c);
    delete c;
    pending_ = true;
}

// Positions out of range are ignored without an error. The column ends at index to: moving 0 to 2
// in A, B, C gives B, C, A.
void TDBGridColumns::move(int from, int to) {
    if (from < 0 || from >= items_.size() || to < 0 || to >= items_.size() || from == to)
        return;
    Update hold(this);
    items_.move(from, to);
    pending_ = true;
}

void TDBGridColumns::columnChanged(TmyColumn*, bool layout) {
    // A layout change is noted even while a hold is open, and the end of the hold delivers it.
    if (layout)
        pending_ = true;
    if (updating_ > 0)
        return;
    if (layout)
        changed();
    else if (grid_ && grid_->Columns() == this)
        grid_->repaintCells();
}

void TDBGridColumns::changed() {
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    // Lowered before the grid is told, so a request raised inside columnsChanged is not wiped
    // afterwards.
    pending_ = false;
    // A collection that is not the grid's own stays silent. The temporary one in LoadFromStream
    // names the same grid and must not make it lay out.
    if (grid_ && grid_->Columns() == this)
        grid_->columnsChanged();
}

namespace {

// A column's published properties, those that hold a value of their own:
// the appearance values only when written.
bool storedProperty(const TmyColumn& c, const char* name) {
    using V = TmyColumn;
    // Values that come from defaults are left out of the stream, so a loaded column follows the
    // defaults of the grid it lands in. A property that is not in the table below is written in
    // any case.
    const auto a = c.AssignedValues();
    static const struct {
        const char* name;
        V::TmyColumnValue value;
    } assigned[] = {{"Alignment", V::cvAlignment}, {"Color", V::cvColor},   {"Font", V::cvFont},
                    {"ImeMode", V::cvImeMode},     {"ImeName", V::cvImeName}, {"ReadOnly", V::cvReadOnly},
                    {"Width", V::cvWidth}};
    for (const auto& s : assigned)
        if (qstrcmp(name, s.name) == 0)
            return a & s.value;
    return true;
}

QJsonValue fontJson(const FontObject* f) {
    QJsonObject o;
    o["Name"] = f->name();
    o["Size"] = f->size();
    o["Color"] = f->color();
    o["Style"] = int(f->style());
    return o;
}

void fontFromJson(FontObject* f, const QJsonObject& o) {
    // Starts from the present font, so a missing key keeps its value. A size of 0 or less is
    // passed over, because QFont takes only point sizes above 0.
    QFont font = f->font();
    if (o.contains("Name"))
        font.setFamily(o["Name"].toString());
    if (o.contains("Size") && o["Size"].toInt() > 0)
        font.setPointSize(o["Size"].toInt());
    if (o.contains("Style"))
        FontObject::applyStyles(font, FontObject::TFontStyles(o["Style"].toInt()));
    f->assign(font, o.contains("Color") ? TColor(o["Color"].toInt()) : f->color());
}

QJsonValue propertyJson(const QMetaProperty& p, const QObject* obj) {
    const QVariant v = p.read(obj);
    // Enums are written by key name, so a stream stays valid when the enum is reordered. A value
    // without a key is written as its number.
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const char* key = e.valueToKey(v.toInt());
        return key ? QJsonValue(QString::fromLatin1(key)) : QJsonValue(v.toInt());
    }
    // An object is written by its name alone, and a null pointer as JSON null; propertyFromJson
    // does not read either back.
    if (v.metaType().flags() & QMetaType::PointerToQObject) {
        const QObject* o = v.value<QObject*>();
        return o ? QJsonValue(o->objectName()) : QJsonValue();
    }
    return QJsonValue::fromVariant(v);
}

void propertyFromJson(const QMetaProperty& p, QObject* obj, const QJsonValue& j) {
    if (!p.isWritable() || (p.metaType().flags() & QMetaType::PointerToQObject))
        return;   // components are found by name only where the grid's window lives
    // An unknown key name leaves the property as it is. An enum given as a number takes the plain
    // write at the end.
    if (p.isEnumType() && j.isString()) {
        bool ok = false;
        const int v = p.enumerator().keyToValue(j.toString().toLatin1().constData(), &ok);
        if (ok)
            p.write(obj, v);
        return;
    }
    p.write(obj, j.toVariant());
}

// A title with nothing assigned gives an empty object.
QJsonObject titleJson(const TmyColumn& c) {
    QJsonObject o;
    const auto a = c.AssignedValues();
    const TmyColumnTitle* t = c.title();
    if (a & TmyColumn::cvTitleAlignment)
        o["Alignment"] = QString::fromLatin1(QMetaEnum::fromType<db::Alignment>().valueToKey(t->alignment()));
    if (a & TmyColumn::cvTitleCaption)
        o["Caption"] = t->caption();
    if (a & TmyColumn::cvTitleColor)
        o["Color"] = t->color();
    if (a & TmyColumn::cvTitleFont)
        o["Font"] = fontJson(t->font());
    return o;
}

// Each key found goes through a setter or the font object rather than into the members, because
// that is where a value gets marked as assigned.
void titleFromJson(TmyColumnTitle* t, const QJsonObject& o) {
    if (o.contains("Alignment")) {
        bool ok = false;
        const int v = QMetaEnum::fromType<db::Alignment>().keyToValue(o["Alignment"].toString().toLatin1(), &ok);
        if (ok)
            t->setAlignment(db::Alignment(v));
    }
    if (o.contains("Caption"))
        t->setCaption(o["Caption"].toString());
    if (o.contains("Color"))
        t->setColor(TColor(o["Color"].toInt()));
    if (o.contains("Font"))
        fontFromJson(t->font(), o["Font"].toObject());
}

} // namespace

void TDBGridColumns::SaveToStream(QIODevice& out) const {
    QJsonArray columns;
    const QMetaObject& mo = TmyColumn::staticMetaObject;
    for (const TmyColumn* c : items_) {
        QJsonObject o;
        // Starting at propertyOffset leaves out QObject's objectName. A newly published property
        // is saved without a change here, but one that falls back to a default needs its row in
        // storedProperty.
        for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
            const QMetaProperty p = mo.property(i);
            if (!storedProperty(*c, p.name()))
                continue;
            // Title and Font are objects of their own; the general path would write nothing but
            // their object names.
            if (qstrcmp(p.name(), "Title") == 0)
                o["Title"] = titleJson(*c);
            else if (qstrcmp(p.name(), "Font") == 0)
                o["Font"] = fontJson(c->font());
            else
                o[QString::fromLatin1(p.name())] = propertyJson(p, c);
        }
        columns.append(o);
    }
    QJsonObject doc;
    doc["Columns"] = columns;
    out.write(QJsonDocument(doc).toJson());
}

void TDBGridColumns::LoadFromStream(QIODevice& in) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
    // Thrown before anything is touched. An object without a Columns array is accepted and loads
    // as no columns, which puts the collection in the default state.
    if (doc.isNull() || !doc.isObject())
        throw rtl::Exception(QStringLiteral("Invalid column stream: %1").arg(error.errorString()));
    // Read into a collection of its own, then take it over column by column.
    TDBGridColumns fresh(grid_);
    // If reading throws, the half-read columns go with fresh and the grid keeps its own. The
    // setters used while reading cause no layout, since fresh is not the grid's Columns().
    const QMetaObject& mo = TmyColumn::staticMetaObject;
    for (const QJsonValue& v : doc.object()["Columns"].toArray()) {
        const QJsonObject o = v.toObject();
        TmyColumn* c = fresh.addColumn(true);
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == u"Title") {
                titleFromJson(c->title(), it.value().toObject());
                continue;
            }
            if (it.key() == u"Font") {
                fontFromJson(c->font(), it.value().toObject());
                continue;
            }
            // Keys that match no property are skipped, so a stream with extra entries still loads.
            const int i = mo.indexOfProperty(it.key().toLatin1().constData());
            if (i >= 0)
                propertyFromJson(mo.property(i), c, it.value());
        }
    }
    // The old columns go and the new ones come under one hold, so the grid never lays out the
    // state in between.
    Update hold(this);
    qDeleteAll(items_);
    items_.clear();
    for (const TmyColumn* c : fresh.items_)
        addColumn(true)->Assign(*c);
    pending_ = true;
}

void TDBGridColumns::SaveToFile(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw rtl::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
    SaveToStream(f);
}

void TDBGridColumns::LoadFromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw rtl::Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    LoadFromStream(f);
}

// ---------------------------------------------------------------- TBookmarkList

db::DataSet* TBookmarkList::dataSet() const { return grid_->dataSet(); }

db::Bookmark TBookmarkList::Items(int index) const {
    if (index < 0 || index >= items_.size())
        throw rtl::EListError::outOfBounds(index);
    return items_[index];
}

void TBookmarkList::Clear() {
    if (items_.isEmpty())
        return;
    // items_ holds the bookmarks in dataset order and ids_ the same rows by id, for quick tests
    // while painting. The two have to change together.
    items_.clear();
    ids_.clear();
    grid_->repaintCells();
}

bool TBookmarkList::CurrentRowSelected() const {
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active() || ds->currentRow() < 0)
        return false;
    // The key is the row's id and not its position, so a selected record stays selected when rows
    // are inserted above it.
    return ids_.contains(ds->rowIdAt(ds->currentRow()));
}

void TBookmarkList::setCurrentRowSelected(bool on) {
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active() || ds->currentRow() < 0)
        return;
    select(db::Bookmark{ds->id(), ds->rowIdAt(ds->currentRow())}, on);
}

void TBookmarkList::select(const db::Bookmark& b, bool on) {
    db::DataSet* ds = dataSet();
    // A request that changes nothing ends here, which also keeps duplicates out: selecting a row
    // already in ids_ compares true with true. A bookmark with row 0 is ignored.
    if (!ds || b.row == 0 || ids_.contains(b.row) == on)
        return;
    // Kept in the dataset's order: a binary search by position.
    qsizetype lo = 0, hi = items_.size();
    // Finds the first position whose bookmark does not come before b. With records 2, 5 and 9
    // selected and b at 7: mid 1 holds 5, so lo becomes 2; mid 2 holds 9, so hi becomes 2; b goes
    // in at 2, between 5 and 9.
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int c = ds->compareBookmarks(items_[mid], b);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (on) {
        items_.insert(lo, b);
        ids_.insert(b.row);
    } else {
        // The search misses when the records have been put in another order since; the linear
        // removal then still takes the bookmark out, so items_ and ids_ keep agreeing.
        if (lo < items_.size() && items_[lo] == b)
            items_.removeAt(lo);
        else
            items_.removeOne(b);
        ids_.remove(b.row);
    }
    grid_->repaintCells();
}

void TBookmarkList::prune() {
    db::DataSet* ds = dataSet();
    if (items_.isEmpty())
        return;
    if (!ds || !ds->active()) {
        Clear();
        return;
    }
    // Runs backwards, so a removal does not shift the entries still to be looked at. No repaint is
    // asked for here, as the caller goes on to syncCurrent.
    for (qsizetype i = items_.size() - 1; i >= 0; --i)
        if (!ds->bookmarkValid(items_[i])) {
            ids_.remove(items_[i].row);
            items_.removeAt(i);
        }
}

void TBookmarkList::Delete() {
    db::DataSet* ds = dataSet();
    if (!ds || items_.isEmpty())
        return;
    db::ControlsDisabled off(ds);
    // Works from the last record up and drops a bookmark after its record is gone. If a deletion
    // throws, that record and those before it stay selected.
    while (!items_.isEmpty()) {
        const db::Bookmark b = items_.last();
        ds->gotoBookmark(b);
        ds->remove();
        items_.removeLast();
        ids_.remove(b.row);
    }
}

// ---------------------------------------------------------------- model, delegate, headers

class TmyCustomDBGrid::GridModel : public DataSetTableModel {
public:
    GridModel(TmyCustomDBGrid* grid) : DataSetTableModel(&grid->base_, grid), grid_(grid) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The vertical header gets no data from here, since GridHeader draws its marks itself.
        if (orientation != Qt::Horizontal || section < 0 || section >= grid_->columns_->Count())
            return {};
        TmyColumn* c = grid_->columns_->list()[section];
        if (role == Qt::DisplayRole)
            return c->title()->caption();
        if (role == Qt::FontRole)
            return c->title()->font()->font();
        return {};
    }
    // The painting reads fields itself, each under its row.
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    TmyCustomDBGrid* grid_;
};

// Hands the painting of each cell to the grid and makes the editor. Qt's own editing is not used:
// the edit triggers are off, and makeEditor calls createEditor itself, once, and keeps the widget
// for all cells.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TmyCustomDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        grid_->DrawCell(p, option.rect, index.row(), index.column());
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return new TDBGridInplaceEdit(grid_, parent);
    }

private:
    TmyCustomDBGrid* grid_;
};

// Titles over the columns; the record indicator beside the rows.
class GridHeader : public QHeaderView {
public:
    GridHeader(Qt::Orientation o, TmyCustomDBGrid* grid) : QHeaderView(o, grid), grid_(grid) {}

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        if (!rect.isValid())
            return;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logical;
        // Without the sunken and on states a pressed or current section looks like the others.
        opt.state &= ~(QStyle::State_Sunken | QStyle::State_On);
        if (isEnabled())
            opt.state |= QStyle::State_Enabled;
        p->save();
        if (orientation() == Qt::Horizontal) {
            // The section count comes from the model, which gets its fields after the collection
            // has changed, so it can be ahead of the columns. The painter was saved above and has
            // to be restored on this way out too.
            if (logical >= grid_->columns_->Count()) {
                p->restore();
                return;
            }
            TmyColumn* c = grid_->columns_->list()[logical];
            TmyColumnTitle* t = c->title();
            const QColor face = paintColor(t->color(), palette().color(QPalette::Button));
            opt.palette.setColor(QPalette::Button, face);
            opt.palette.setColor(QPalette::Window, face);
            opt.palette.setColor(QPalette::ButtonText,
                                 paintColor(t->font()->color(), palette().color(QPalette::ButtonText)));
            opt.text = t->caption();
            opt.textAlignment = qtAlignment(t->alignment()) | Qt::AlignVCenter;
            p->setFont(t->font()->font());
            style()->drawControl(QStyle::CE_Header, &opt, p, this);
        } else {
            const QColor face = paintColor(grid_->fixedColor(), palette().color(QPalette::Button));
            opt.palette.setColor(QPalette::Button, face);
            opt.palette.setColor(QPalette::Window, face);
            // Draws the face without a label, so the record mark can go on top.
            style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
            grid_->drawIndicator(p, rect, logical);
        }
        p->restore();
    }

private:
    TmyCustomDBGrid* grid_;
};

void TmyCustomDBGrid::drawIndicator(QPainter* p, const QRect& rect, int row) const {
    db::DataSet* ds = dataSet();
    if (!ds || !linkActive())
        return;
    const bool current = row == ds->currentRow();
    // Rows are marked as selected just with dgMultiSelect. One row can be both current and
    // selected and then gets two marks.
    const bool selected = hasOption(dgMultiSelect) && selectedRows_.contains(ds->rowIdAt(row));
    if (!current && !selected)
        return;
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(palette().color(QPalette::ButtonText));
    const QPointF c = QRectF(rect).center();
    if (current && ds->state() == db::DataSetState::Insert) {
        p->setPen(palette().color(QPalette::ButtonText));
        QFont f = font();
        f.setBold(true);
        p->setFont(f);
        p->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
    } else if (current && ds->state() == db::DataSetState::Edit) {
        // The edit mark: an I-beam.
        QPen pen(palette().color(QPalette::ButtonText));
        pen.setWidthF(1.2);
        p->setPen(pen);
        // Half the height of the mark: 9 pixels in all, or less in a low row. A row 17 pixels high
        // gives min(13, 9) / 2 = 4.5.
        const qreal h = std::min<qreal>(rect.height() - 4, 9) / 2;
        p->drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
        p->drawLine(QPointF(c.x() - 2, c.y() - h), QPointF(c.x() + 2, c.y() - h));
        p->drawLine(QPointF(c.x() - 2, c.y() + h), QPointF(c.x() + 2, c.y() + h));
    } else if (current) {
        const qreal h = 4;
        const QPointF tri[3] = {{c.x() - 2, c.y() - h}, {c.x() + 2.5, c.y()}, {c.x() - 2, c.y() + h}};
        p->drawPolygon(tri, 3);
    }
    // On the current row the dot moves left to leave the main mark free. In the 11 pixel header
    // the centre is 5.5, so the dot covers 0.5 to 3.5 and the triangle starts at 3.5.
    if (selected && !current)
        p->drawEllipse(c, 2, 2);
    else if (selected)
        p->drawEllipse(QPointF(c.x() - 3.5, c.y()), 1.5, 1.5);
}

// ---------------------------------------------------------------- pop-up lists

namespace {

// A press outside a pop-up list closes it. A scroll area leaves presses on
// its frame and beyond to no handler, so the list's own event() takes them;
// one on the editor's button must not open the list again when Qt replays
// the press there.
bool closesOnPress(QWidget* popup, TDBGridInplaceEdit* editor, QEvent* e) {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* me = static_cast<QMouseEvent*>(e);
    // A press inside the list is left to the list.
    if (popup->rect().contains(me->position().toPoint()))
        return false;
    const QPoint global = me->globalPosition().toPoint();
    QWidget* b = editor->button();
    // Set anew on each outside press: a press on the visible button is swallowed, while one
    // elsewhere still reaches the widget under the mouse.
    popup->setAttribute(Qt::WA_NoMouseReplay,
                        b && b->isVisible() && QRect(b->mapToGlobal(QPoint(0, 0)), b->size()).contains(global));
    e->accept();
    popup->close();
    return true;
}

// What both pop-up lists of the in-place editor share: keys go to the
// editor, a press outside closes them, and hiding or accepting tells it.
template <class List>
class GridPopup : public List {
public:
    explicit GridPopup(TDBGridInplaceEdit* editor) : List(editor), editor_(editor) {
        // The list takes neither focus nor activation, because a loss of focus would count as
        // leaving the editor. The keys Qt delivers to an open pop-up go back to the editor through
        // eventFilter, which the derived lists install on themselves.
        this->setWindowFlags(Qt::Popup);
        this->setFocusPolicy(Qt::NoFocus);
        this->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    std::function<void()> onHidden, onAccept;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            // The editor's own filter turns these into list moves, accept or cancel. Returning
            // true keeps the list from acting on the same key again.
            QCoreApplication::sendEvent(editor_, event);
            return true;
        default:
            return List::eventFilter(watched, event);
        }
    }
    // Runs for the hides CloseUp makes itself as well; the editor tells them apart by closing_.
    void hideEvent(QHideEvent* e) override {
        List::hideEvent(e);
        if (onHidden)
            onHidden();
    }
    bool event(QEvent* e) override {
        if (closesOnPress(this, editor_, e))
            return true;
        return List::event(e);
    }

    TDBGridInplaceEdit* editor_;
};

// The lookup list as a pop-up below the cell.
class GridLookupList : public GridPopup<TDBLookupList> {
public:
    explicit GridLookupList(TDBGridInplaceEdit* editor) : GridPopup(editor) {
        // A request to focus the list lands in the editor.
        setFocusProxy(editor);
        controlBase().setTabStop(false);
        installEventFilter(this);   // after the control's own: runs first
        viewport()->installEventFilter(this);
    }

protected:
    // Ignored, so that the NoFocus policy set by GridPopup stays in force.
    void applyTabStop(bool) override {}
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        // A release outside the list ends the drag but accepts nothing.
        const bool inside = rect().contains(e->position().toPoint());
        controlBase().run([&] {
            releaseRow();
            if (inside && onAccept)
                onAccept();
        });
    }
};

// The pick list: the column's lines as a pop-up below (or above) the cell.
class GridPickList : public GridPopup<QListWidget> {
public:
    explicit GridPickList(TDBGridInplaceEdit* editor) : GridPopup(editor) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        installEventFilter(this);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The list finishes with the release before onAccept, which reads the current item and
        // hides the list.
        QListWidget::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onAccept)
            onAccept();
    }
};

} // namespace

// ---------------------------------------------------------------- TDBGridInplaceEdit

TDBGridInplaceEdit::TDBGridInplaceEdit(TmyCustomDBGrid* grid, QWidget* parent)
    : MaskEdit(parent), grid_(grid), lookupSource_(std::make_unique<db::DataSource>()) {
    setFrame(false);
    button_ = new QToolButton(this);
    // A click on the button has to leave the focus in the editor; otherwise it would start an exit
    // from the cell.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->hide();
    connect(button_, &QToolButton::clicked, this, [this] { grid_->base_.run([this] { buttonClicked(); }); });
    // textEdited does not fire for setText, so loading a value into the editor does not mark it as
    // modified.
    connect(this, &QLineEdit::textEdited, this, [this] { grid_->editorModified_ = true; });
    hide();
}

TDBGridInplaceEdit::~TDBGridInplaceEdit() {
    // Deleting an open list hides it first; closing_ makes listHidden return at once instead of
    // running CloseUp in a destructor.
    closing_ = true;
    // The lists go first, while the editor they report to is whole.
    delete dataList_;
    dataList_ = nullptr;
    delete pickList_;
    pickList_ = nullptr;
}

void TDBGridInplaceEdit::listenFirst() {
    // Installed after the grid's key pipeline watches the editor: runs first.
    installEventFilter(this);
}

void TDBGridInplaceEdit::UpdateContents() {
    useDataList_ = false;
    // editorStyle() answers twice: by its result and by raising useDataList_ for a lookup column
    // that can be written, so the flag is read after this call.
    style_ = grid_->editorStyle();
    if (useDataList_)
        makeDataList();
    TmyColumn* c = grid_->selectedColumn();
    setReadOnly(c && c->readOnly());
    if (c)
        setFont(c->font()->font());
    // Pick list and lookup columns both come as esPickList and get the same arrow; useDataList_
    // decides which list DropDown opens.
    switch (style_) {
    case TmyCustomDBGrid::esPickList:
        button_->setArrowType(Qt::DownArrow);
        button_->setText(QString());
        button_->show();
        break;
    case TmyCustomDBGrid::esEllipsis:
        button_->setArrowType(Qt::NoArrow);
        button_->setText(QStringLiteral("\u2026"));
        button_->show();
        break;
    default:
        button_->hide();
        break;
    }
    // Comes after the button was shown or hidden, because the text margin depends on it.
    placeButton();
}

void TDBGridInplaceEdit::placeButton() {
    // isVisible is also false while the editor itself is hidden, so the explicit hide is what
    // counts. A button meant to appear gets its place before the editor is shown.
    if (!button_->isVisible() && button_->isHidden()) {
        setTextMargins(0, 0, 0, 0);
        return;
    }
    // At most 17 pixels wide, less in a low cell. An editor of 100 by 21 puts the button at x 83
    // and leaves 83 pixels to the text.
    const int side = std::min(height(), 17);
    button_->setGeometry(width() - side, 0, side, height());
    setTextMargins(0, 0, side, 0);
}

void TDBGridInplaceEdit::resizeEvent(QResizeEvent* e) {
    MaskEdit::resizeEvent(e);
    placeButton();
}

void TDBGridInplaceEdit::makeDataList() {
    // Built on first need and then kept for later cells.
    if (dataList_)
        return;
    auto* list = new GridLookupList(this);
    list->hide();
    grid_->base_.addFollower(&list->controlBase());
    list->onHidden = [this] { listHidden(); };
    list->onAccept = [this] { CloseUp(true); };
    list->onLookupChange = [this] {
        // The lookup records went away under the open list: closed, nothing written.
        if (listVisible_ && dataList_ && !dataList_->lookupActive() && lookupSource_->dataSet() == nullptr) {
            // closing_ keeps listHidden from calling CloseUp, so OnColCloseUp does not run for
            // this close either.
            closing_ = true;
            dataList_->hide();
            closing_ = false;
            listVisible_ = false;
        }
    };
    dataList_ = list;
}

void TDBGridInplaceEdit::makePickList() {
    if (pickList_)
        return;
    auto* list = new GridPickList(this);
    list->hide();
    list->onHidden = [this] { listHidden(); };
    list->onAccept = [this] { grid_->base_.run([this] { CloseUp(true); }); };
    pickList_ = list;
}

// Opens the list that fits the selected column. A call while a list is open, or for a column
// without one, does nothing.
void TDBGridInplaceEdit::DropDown() {
    if (listVisible_)
        return;
    TmyColumn* c = grid_->selectedColumn();
    if (!c || style_ != TmyCustomDBGrid::esPickList)
        return;
    if (useDataList_) {
        makeDataList();
        dataList_->setFont(font());
        dataList_->setPalette(palette());
        // The editor owns this data source and attaches it to the lookup records just while the
        // list is open.
        lookupSource_->setDataSet(c->lookupDataSet());
        try {
            dataList_->setLookupSource(lookupSource_.get());
            dataList_->setLookupField(c->lookupKeyFields());
            dataList_->setLookupDisplay(c->lookupResultField());
        } catch (...) {
            // Undone in the order CloseUp uses: first the list lets go of the source, then the
            // source of the dataset. listVisible_ is still false here, so the next attempt starts
            // afresh.
            dataList_->setLookupSource(nullptr);
            lookupSource_->setDataSet(nullptr);
            throw;
        }
        // Cleared first, so a search that finds nothing leaves no value from the last opening.
        dataList_->setValue(QString());
        db::DataSet* lds = c->lookupDataSet();
        if (lds && lds->active() &&
            lds->locate(c->lookupKeyFields(), text(), db::loCaseInsensitive | db::loPartialKey))
            dataList_->setValue(lds->fieldByName(c->lookupKeyFields())->asString());
        const int h = lookupListHeight(dataList_->defaultRowHeight(), false, std::max(1, c->dropDownRows()), 0,
                                       dataList_->lookupRowCount());
        // A drop-down width of 0 means as wide as the column.
        const int w = c->dropDownWidth() > 0 ? c->dropDownWidth() : c->width();
        // Always below the cell.
        dataList_->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(w, h)));
        // Raised before show(), so a key or a hide that arrives at once is already treated as
        // meant for an open list.
        listVisible_ = true;
        dataList_->show();
        const int row = dataList_->highlightedRow();
        if (row >= 0)
            dataList_->scrollTo(dataList_->lookupModel().index(row, 0), QAbstractItemView::PositionAtTop);
        return;
    }
    makePickList();
    // Filled anew on each opening, as one list serves all columns.
    pickList_->clear();
    pickList_->addItems(c->pickList());
    pickList_->setFont(font());
    // A text that is not among the lines gives -1: no line is current, and CloseUp has nothing to
    // write unless the user picks one.
    const int current = int(c->pickList().indexOf(text()));
    pickList_->setCurrentRow(current);
    // As many rows as the column has lines, up to its drop-down rows, and at least one: 3 lines
    // with a limit of 7 give 3 rows, 20 lines give 7. With rows of 16 pixels and a frame of 1,
    // three rows make 3 x 16 + 2 = 50 pixels.
    const int rows = std::max(1, std::min(std::max(1, c->dropDownRows()), int(c->pickList().size())));
    // An empty list has no row to measure and gives -1, which is raised to 1 here.
    const int rowHeight = std::max(1, pickList_->sizeHintForRow(0));
    const int h = rows * rowHeight + 2 * pickList_->frameWidth();
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    int y = corner.y() + height();
    // The list goes above the cell when it would pass the screen's lower edge. On a screen 1080
    // high, a 17 pixel cell at y 1040 and a list of 50 end at 1107, so the list starts at 990.
    if (const QScreen* s = screen(); s && y + h > s->geometry().bottom())
        y = corner.y() - h;
    pickList_->setGeometry(QRect(QPoint(corner.x(), y), QSize(width(), h)));
    listVisible_ = true;
    pickList_->show();
    if (current >= 0)
        pickList_->scrollToItem(pickList_->item(current));
}

void TDBGridInplaceEdit::CloseUp(bool accept) {
    if (!listVisible_)
        return;
    // A list closed in the middle of a drag would otherwise keep the mouse.
    if (QWidget* w = QWidget::mouseGrabber())
        w->releaseMouse();
    // Settled before the hide below, because it asks whether the list is visible.
    const bool lookup = useDataList_ && dataList_ && dataList_->isVisible();
    QString value;
    bool hasValue = false;
    if (lookup) {
        // Read while the list still has its lookup source, which is taken away further down.
        value = dataList_->Value();
        hasValue = !value.isEmpty();
    } else if (pickList_ && pickList_->currentItem()) {
        value = pickList_->currentItem()->text();
        hasValue = true;
    }
    // Hiding the list calls listHidden, which would start a second CloseUp inside this one.
    closing_ = true;
    if (lookup)
        dataList_->hide();
    else if (pickList_)
        pickList_->hide();
    closing_ = false;
    listVisible_ = false;
    if (lookup) {
        dataList_->setLookupSource(nullptr);
        lookupSource_->setDataSet(nullptr);
    }
    update();
    TmyColumn* c = grid_->selectedColumn();
    if (accept && lookup && c && c->field()) {
        db::DataSet* ds = c->field()->dataSet();
        // A lookup column is changed through its key field and not through the field it shows. An
        // empty pick clears the key.
        db::Field* key = ds ? ds->fieldByName(c->keyFields()) : nullptr;
        if (key && key->canModify() && grid_->model_->dataLink().edit()) {
            if (hasValue)
                key->setAsString(value);
            else
                key->clear();
        }
    } else if (accept && !lookup && hasValue && grid_->canEditModify()) {
        // canEditModify has put the dataset into edit state by now, so the field can take the
        // value.
        setText(value);
        if (db::Field* f = c ? c->field() : nullptr)
            f->setAsString(value);
        // canEditModify raised the mark, but the value is in the field already; left up,
        // updateData would write the text a second time.
        grid_->editorModified_ = false;
    }
    // Runs after a cancel as well, and last, when the list is closed and the value written.
    if (grid_->OnColCloseUp)
        grid_->OnColCloseUp(grid_);
}

// Gets past the test just for hides the editor did not make itself, such as a press outside the
// list. These count as a cancel.
void TDBGridInplaceEdit::listHidden() {
    if (closing_ || !listVisible_)
        return;
    grid_->base_.run([this] { CloseUp(false); });
}

void TDBGridInplaceEdit::buttonClicked() {
    if (style_ == TmyCustomDBGrid::esEllipsis) {
        if (grid_->OnEditButtonClick)
            grid_->OnEditButtonClick(grid_);
        return;
    }
    // A second click on the button closes the list without taking its value.
    if (listVisible_)
        CloseUp(false);
    else
        DropDown();
}

void TDBGridInplaceEdit::listKey(QKeyEvent* e) {
    const int key = e->key();
    if (useDataList_ && dataList_ && dataList_->isVisible()) {
        switch (key) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
        case Qt::Key_Home: case Qt::Key_End:
            dataList_->navigate(key);
            break;
        default: break;
        }
        return;
    }
    if (!pickList_)
        return;
    const int n = pickList_->count();
    if (n == 0)
        return;
    // Is -1 while no line is current; the limits below then make both Up and Down land on row 0.
    int row = pickList_->currentRow();
    switch (key) {
    case Qt::Key_Up: row = std::max(0, row - 1); break;
    case Qt::Key_Down: row = std::min(n - 1, row + 1); break;
    // The page keys go straight to the ends of the pick list.
    case Qt::Key_PageUp: row = 0; break;
    case Qt::Key_PageDown: row = n - 1; break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = n - 1; break;
    default: return;
    }
    pickList_->setCurrentRow(row);
}

bool TDBGridInplaceEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this)
        return MaskEdit::eventFilter(watched, event);
    // Claiming the override makes Qt deliver the key as a plain press, so a window shortcut on
    // Escape or Enter does not fire while the list is open.
    if (event->type() == QEvent::ShortcutOverride && listVisible_) {
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    const int key = k->key();
    // Drops the other modifier bits: Enter on the keypad carries KeypadModifier and would fail the
    // comparison with Ctrl alone.
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (style_ == TmyCustomDBGrid::esEllipsis && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
        mods == Qt::ControlModifier) {
        grid_->base_.run([this] {
            if (grid_->OnEditButtonClick)
                grid_->OnEditButtonClick(grid_);
        });
        return true;
    }
    if (style_ != TmyCustomDBGrid::esPickList)
        return false;
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && (mods & Qt::AltModifier)) {
        grid_->base_.run([this] {
            // Closing with Alt and an arrow takes the value, while closing with the button does
            // not.
            if (listVisible_)
                CloseUp(true);
            else
                DropDown();
        });
        return true;
    }
    if (!listVisible_)
        return false;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && !(mods & Qt::AltModifier)) {
        // Enter takes the value, Escape leaves the field as it was.
        grid_->base_.run([&] { CloseUp(key != Qt::Key_Escape); });
        return true;
    }
    // An open list swallows the remaining keys, so neither the editor's text nor the grid's
    // current record changes under it.
    grid_->base_.run([&] { listKey(k); });
    return true;
}

// ---------------------------------------------------------------- TmyCustomDBGrid

TmyCustomDBGrid::TmyCustomDBGrid(QWidget* parent)
    : QTableView(parent), base_(this, this), selectedRows_(this) {
    if (codepage::systemCodePage() == 949)   // a Korean system
        options_ |= dgAlwaysShowEditor;
    base_.setColorRole(QPalette::Base, clWindow);
    titleFont_ = new FontObject(this, font());
    titleFont_->onChange = [this] {
        // From now on fontChanged leaves the title font alone. The columns are laid out again
        // because their titles, and with them the default widths, fall back to this font.
        titleFontSet_ = true;
        horizontalHeader()->setFont(titleFont_->font());
        horizontalHeader()->viewport()->update();
        columnsChanged();
    };
    // The model and the columns come before the headers and setModel, since both the model's
    // headerData and the header painting read columns_.
    model_ = new GridModel(this);
    columns_ = new TDBGridColumns(this);
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setVerticalHeader(new GridHeader(Qt::Vertical, this));
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    // Selection and editing are the grid's own work, through selectedRows_ and ShowEditor, so Qt's
    // versions of both are off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Just wide enough for the two marks drawIndicator can put side by side.
    verticalHeader()->setFixedWidth(11);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    // Lets a column width of 0, which TmyColumn::setWidth allows, reach the header.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setFont(titleFont_->font());
    // A scroll area receives its mouse events on the viewport, so that has to be watched as well.
    base_.watch(viewport());

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // sizing_ tells a drag by the user from a resize made by sizeColumns. Without it a default
        // width would be written back to its column and turn into an assigned one.
        if (sizing_ || logical < 0 || logical >= columns_->Count())
            return;
        sizing_ = true;
        columns_->list()[logical]->setWidth(size);
        sizing_ = false;
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        base_.run([&] { columnMoved(from, to); });
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (!hasOption(dgTitleClick) || logical < 0 || logical >= columns_->Count())
            return;
        base_.run([&] {
            if (OnTitleClick)
                OnTitleClick(columns_->list()[logical]);
        });
    });
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, [this](int row) {
        base_.run([&] {
            // The focus comes first, so the control being left finishes its exit before the record
            // changes.
            if (!focusInside())
                setFocus(Qt::MouseFocusReason);
            moveToRow(row);
        });
        syncCurrent();
    });

    model_->onActiveChange = [this] { base_.run([this] { activeChanged_(); }); };
    model_->onLayoutChange = [this] { base_.run([this] { fieldsChanged(); }); };
    model_->onDataSetChange = [this] { base_.run([this] { dataSetChanged_(); }); };
    model_->onScroll = [this] { base_.run([this] { scrolled(); }); };
    model_->onEditingChange = [this] { verticalHeader()->viewport()->update(); };
    model_->onUpdateData = [this] { updateData(); };
    model_->onRecordChange = [this](db::Field* f) { recordChanged_(f); };

    // With 0 as the old options, each option that is set counts as just switched on. The row
    // height is set separately, because applyOptions does that only when dgRowLines changes.
    applyOptions(0);
    updateRowHeight();
    resize(320, 120);
}

TmyCustomDBGrid::~TmyCustomDBGrid() {
    // The callbacks capture this; they are cleared first so that nothing the link does during
    // destruction calls into a grid already half gone.
    model_->onActiveChange = nullptr;
    model_->onLayoutChange = nullptr;
    model_->onDataSetChange = nullptr;
    model_->onScroll = nullptr;
    model_->onEditingChange = nullptr;
    model_->onUpdateData = nullptr;
    model_->onRecordChange = nullptr;
    // The editor and its lists before the columns they read.
    delete editor_;
    editor_ = nullptr;
}

void TmyCustomDBGrid::setDataSource(db::DataSource* src) {
    // Setting the same source again keeps the selection.
    if (src == dataSource())
        return;
    // The bookmarks belong to the records of the old source.
    selectedRows_.Clear();
    const bool wasActive = linkActive();
    model_->setDataSource(src);
    // With the link inactive both before and after, no change of activity renews the columns, so
    // it is done here.
    if (!wasActive && !linkActive())
        fieldsChanged();
    syncCurrent();
}

void TmyCustomDBGrid::setOptions(quint16 o) {
    const quint16 old = options_;
    options_ = o;
    applyOptions(old);
}

void TmyCustomDBGrid::applyOptions(quint16 old) {
    const quint16 o = options_;
    horizontalHeader()->setVisible(o & dgTitles);
    verticalHeader()->setVisible(o & dgIndicator);
    horizontalHeader()->setSectionsMovable(o & dgColumnResize);
    horizontalHeader()->setSectionResizeMode((o & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    // A row is one pixel higher with row lines, so this option changes the row height.
    if ((old ^ o) & dgRowLines)
        updateRowHeight();
    if ((old & dgMultiSelect) && !(o & dgMultiSelect))
        selectedRows_.Clear();
    if (o & dgAlwaysShowEditor)
        editorMode_ = true;
    // Tested after options_ and editorMode_ are up to date, because canEditShow reads both.
    if (!canEditShow())
        hideEditorWidget();
    else if (editorMode_ && focusInside())
        ShowEditor();
    viewport()->update();
}

TmyColumn* TmyCustomDBGrid::selectedColumn() const {
    if (selectedIndex_ < 0 || selectedIndex_ >= columns_->Count())
        return nullptr;
    return columns_->list()[selectedIndex_];
}

db::Field* TmyCustomDBGrid::SelectedField() const {
    TmyColumn* c = selectedColumn();
    return c ? c->field() : nullptr;
}

void TmyCustomDBGrid::setSelectedIndex(int i) {
    base_.run([&] { moveCol(i); });
    syncCurrent();
}

void TmyCustomDBGrid::setReadOnly(bool on) {
    readOnly_ = on;
    if (on)
        hideEditorWidget();
    viewport()->update();
}

void TmyCustomDBGrid::setFixedColor(TColor c) {
    fixedColor_ = c;
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

void TmyCustomDBGrid::setBorderStyle(TBorderStyle s) {
    borderStyle_ = s;
    setFrameShape(s == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

TColor TmyCustomDBGrid::color() const { return parentColor_ ? parentColorOf(this) : base_.color(); }

void TmyCustomDBGrid::setColor(TColor c) {
    // A colour set on the grid ends following the parent.
    parentColor_ = false;
    base_.setColor(c);
    repaintCells();
}

void TmyCustomDBGrid::setParentColor(bool on) {
    parentColor_ = on;
    if (on) {
        // Gives the base the parent's colour of this moment, while color() reads the parent afresh
        // on each call.
        base_.setColor(parentColorOf(this));
        parentColor_ = true;
    }
    repaintCells();
}

// Qt sets this attribute on a widget with a font of its own, so no separate flag is kept.
bool TmyCustomDBGrid::parentFont() const { return !testAttribute(Qt::WA_SetFont); }

void TmyCustomDBGrid::setParentFont(bool on) {
    if (on) {
        setFont(QFont());   // inherit the parent's again
    } else if (!testAttribute(Qt::WA_SetFont)) {
        QFont own = font();
        // Marks each font attribute as the grid's own. The look stays as it is, and later changes
        // of the parent's font no longer come through.
        own.setResolveMask(QFont::AllPropertiesResolved);
        setFont(own);
    }
}

bool TmyCustomDBGrid::showHint() const {
    if (!parentShowHint_)
        return showHint_;
    QVariant v;
    // No parent, or a parent without ShowHint, counts as off.
    return parentWidget() && component::readProperty(parentWidget(), u"ShowHint", &v) && v.toBool();
}

void TmyCustomDBGrid::setShowHint(bool on) {
    parentShowHint_ = false;
    showHint_ = on;
    base_.setShowHint(on);
}

void TmyCustomDBGrid::setParentShowHint(bool on) {
    parentShowHint_ = on;
    base_.setShowHint(showHint());
}

namespace {

// The parent's controls that take the focus, in the window's focus chain.
QList<QWidget*> focusSiblings(QWidget* self) {
    QWidget* parent = self->parentWidget();
    if (!parent)
        return {self};
    QList<QWidget*> out;
    QWidget* w = parent->nextInFocusChain();
    // Goes once round the focus chain and keeps the direct children that take focus, so the list
    // is in tab order. The guard ends the walk if the chain does not come back to the parent.
    for (int guard = 0; w && w != parent && guard < 100000; ++guard, w = w->nextInFocusChain())
        if (w->parentWidget() == parent && w->focusPolicy() != Qt::NoFocus && !out.contains(w))
            out << w;
    // A grid that takes no focus itself is put at the end, so tabOrder finds it in the list in any
    // case.
    if (!out.contains(self))
        out << self;
    return out;
}

} // namespace

int TmyCustomDBGrid::tabOrder() const {
    return int(focusSiblings(const_cast<TmyCustomDBGrid*>(this)).indexOf(const_cast<TmyCustomDBGrid*>(this)));
}

void TmyCustomDBGrid::setTabOrder(int n) {
    QList<QWidget*> others = focusSiblings(this);
    others.removeOne(this);
    if (others.isEmpty())
        return;
    // n counts the other controls that come before the grid. With A, B and C, 2 puts the grid
    // after B, and 9 is cut to 3, after C.
    n = int(std::clamp<qsizetype>(n, 0, others.size()));
    if (n > 0) {
        QWidget::setTabOrder(others[n - 1], this);
        return;
    }
    // First: the others go after the grid, in their order.
    QWidget::setTabOrder(this, others[0]);
    // QWidget::setTabOrder can only put one widget after another, so the chain is laid again
    // behind the grid.
    for (qsizetype i = 1; i < others.size(); ++i)
        QWidget::setTabOrder(others[i - 1], others[i]);
}

int TmyCustomDBGrid::defaultRowHeight() const {
    // A font 15 pixels high gives 18, or 19 with the extra pixel for the row line.
    return QFontMetrics(font()).height() + 3 + (hasOption(dgRowLines) ? 1 : 0);
}

void TmyCustomDBGrid::updateRowHeight() {
    const int h = defaultRowHeight();
    if (verticalHeader()->defaultSectionSize() != h)
        verticalHeader()->setDefaultSectionSize(h);
}

void TmyCustomDBGrid::fontChanged() {
    updateRowHeight();
    // The titles follow the grid's font until a title font has been set.
    if (!titleFontSet_) {
        titleFont_->follow(font(), fontObject()->color());
        horizontalHeader()->setFont(titleFont_->font());
    }
    columnsChanged();
}

void TmyCustomDBGrid::repaintCells() {
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

// ---- columns

void TmyCustomDBGrid::rebuildDefaultColumns() {
    // The one layout request at the end of this hold stands for all the new columns.
    TDBGridColumns::Update hold(columns_);
    QList<TmyColumn*>& items = columns_->items_;
    qDeleteAll(items);
    items.clear();
    db::DataSet* ds = dataSet();
    if (!ds || !linkActive())
        return;
    for (db::Field* f : ds->fields())
        if (f->visible) {
            // Not stored, so the collection stays in the default state and is built again when the
            // fields change.
            TmyColumn* c = columns_->addColumn(false);
            c->field_ = f;
            c->fieldName_ = f->fieldName();
        }
    columns_->pending_ = true;
}

void TmyCustomDBGrid::fieldsChanged() {
    if (columns_->State() == TDBGridColumns::csDefault) {
        rebuildDefaultColumns();
    } else {
        for (TmyColumn* c : columns_->list()) {
            // The old pointer is dropped first: field() returns a kept one without looking, and
            // the dataset may have replaced its fields.
            c->field_ = nullptr;
            c->field();   // binds again by name
        }
        columnsChanged();
    }
}

void TmyCustomDBGrid::columnsChanged() {
    if (columns_->State() == TDBGridColumns::csDefault && columns_->Count() == 0 && linkActive() &&
        !rebuilding_) {
        // An empty collection is in the default state: one column per field.
        rebuilding_ = true;
        // The hold in there calls columnsChanged again when it ends, and that inner call does the
        // layout, so this one can return. rebuilding_ stops the recursion when no field is visible
        // and the collection stays empty.
        rebuildDefaultColumns();
        rebuilding_ = false;
        return;
    }
    QList<db::Field*> fields;
    for (TmyColumn* c : columns_->list())
        fields << (linkActive() ? c->field() : nullptr);
    // The model is told just when the fields or their order changed. A column without a field, or
    // one under an inactive link, takes part as null.
    if (fields != model_->columnFields())
        model_->setFields(fields);
    const int n = columns_->Count();
    // Keeps the index inside the columns: index 4 with 3 columns left becomes 2, and no columns
    // give -1. When columns come back, -1 becomes 0.
    if (selectedIndex_ >= n)
        selectedIndex_ = n - 1;
    if (selectedIndex_ < 0 && n > 0)
        selectedIndex_ = 0;
    // The widths come first, because syncCurrent scrolls by them.
    sizeColumns();
    syncCurrent();
}

void TmyCustomDBGrid::sizeColumns() {
    // Tells the sectionResized handler that these sizes come from the columns and not from the
    // user.
    sizing_ = true;
    QHeaderView* h = horizontalHeader();
    const QList<TmyColumn*>& items = columns_->list();
    for (int i = 0; i < int(items.size()) && i < h->count(); ++i) {
        h->setSectionHidden(i, !items[i]->visible());
        if (h->sectionSize(i) != items[i]->width())
            h->resizeSection(i, items[i]->width());
    }
    sizing_ = false;
    repaintCells();
    placeEditor();
}

void TmyCustomDBGrid::columnMoved(int from, int to) {
    // The collection holds the order: the header goes back, the columns move.
    QHeaderView* h = horizontalHeader();
    {
        // Moving the section back would emit sectionMoved and start this method again.
        const QSignalBlocker block(h);
        h->moveSection(to, from);
    }
    // The column itself is remembered, as its index may change: with column 0 selected, moving 0
    // to 2 makes selectedIndex_ 2.
    TmyColumn* selected = selectedColumn();
    columns_->move(from, to);
    if (selected)
        selectedIndex_ = selected->index();
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

// ---- the link's events

void TmyCustomDBGrid::activeChanged_() {
    // After the link opens or closes, sources that failed before may be logged again.
    failedReads_.clear();
    if (!linkActive()) {
        selectedRows_.Clear();
        hideEditorWidget();
    }
    fieldsChanged();
    syncCurrent();
}

void TmyCustomDBGrid::dataSetChanged_() {
    // Bookmarks of records that are gone are dropped before the repaint.
    selectedRows_.prune();
    // Text the user has typed but not written yet is not overwritten by a refresh.
    if (editorShowing() && !editorModified_)
        loadEditor();
    syncCurrent();
}

void TmyCustomDBGrid::scrolled() {
    if (editorShowing()) {
        // The text belonged to the record just left, so the mark goes down with it and the editor
        // loads the new record.
        editorModified_ = false;
        loadEditor();
    }
    syncCurrent();
}

void TmyCustomDBGrid::recordChanged_(db::Field* f) {
    verticalHeader()->viewport()->update();
    // Null stands for no particular field and is taken to concern the editor too.
    if (!editorShowing() || (f && f != SelectedField()))
        return;
    // The field changed under the editor: it shows the new value.
    editorModified_ = false;
    base_.run([this] { loadEditor(); });
}

void TmyCustomDBGrid::updateData() {
    if (!editorModified_ || !editor_)
        return;
    // If the write throws, the mark below stays up and the text is still pending.
    if (db::Field* f = SelectedField())
        f->setAsString(editor_->isMasked() ? editor_->fieldText() : editor_->text());
    editorModified_ = false;
}

void TmyCustomDBGrid::syncCurrent() {
    if (syncing_)
        return;
    syncing_ = true;
    const int row = model_->currentRow();
    const int col = selectedIndex_;
    QItemSelectionModel* sm = selectionModel();
    // The dataset's row and selectedIndex_ lead, and Qt's current index is a copy of them.
    // NoUpdate keeps Qt's own selection out of it. A position the model does not have clears the
    // current index.
    if (row >= 0 && col >= 0 && row < model_->rowCount() && col < model_->columnCount()) {
        const QModelIndex idx = model_->index(row, col);
        if (sm->currentIndex() != idx)
            sm->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        // Scrolls before placeEditor, which takes the cell's rectangle from the scrolled view.
        scrollTo(idx);
    } else if (sm->currentIndex().isValid()) {
        sm->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    placeEditor();
    repaintCells();
    syncing_ = false;
}

void TmyCustomDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The grid moves the dataset itself; the view only follows.
    QTableView::currentChanged(current, previous);
}

// ---- moves

bool TmyCustomDBGrid::focusInside() const {
    const QWidget* f = QApplication::focusWidget();
    // The editor is a child of the grid, so going from one to the other is not an exit.
    return f && (f == this || isAncestorOf(f));
}

void TmyCustomDBGrid::moveToRow(int row) {
    db::DataSet* ds = dataSet();
    if (!ds || !linkActive())
        return;
    // Limited to the existing rows; an empty dataset gives 0.
    row = std::clamp(row, 0, std::max(0, ds->rowCount() - 1));
    if (row == ds->currentRow())
        return;
    ds->moveTo(row);
}

void TmyCustomDBGrid::moveCol(int col) {
    const int n = columns_->Count();
    if (n == 0)
        return;
    // Writes the editor's text while selectedIndex_ still names its column. If the write throws,
    // the column does not change.
    model_->dataLink().updateRecord();
    col = std::clamp(col, 0, n - 1);
    const int old = selectedIndex_;
    if (col == old)
        return;
    // An OnColExit handler may select a column itself. That nested call skips ColExit and makes
    // its move; the outer call then finds the index changed and gives up its own.
    if (!inColExit_) {
        inColExit_ = true;
        // Lowers the flag also when a handler throws; left up, later moves would skip ColExit.
        struct Done {
            bool& b;
            ~Done() { b = false; }
        } done{inColExit_};
        ColExit();
        if (selectedIndex_ != old)
            return;
    }
    // Hidden before the index changes, since the editor still shows the old column.
    hideEditorWidget();
    selectedIndex_ = col;
    ColEnter();
    syncCurrent();
    if (editorMode_ && canEditShow())
        ShowEditor();
}

void TmyCustomDBGrid::ColEnter() {
    TmyColumn* c = selectedColumn();
    if (c && c->buttonStyle() == TmyColumn::cbsCheck) {
        // A check-box column is toggled and not typed into, so editing is switched off while it is
        // selected. ColExit puts back the options saved here.
        originalOptions_ = options_;
        checkEntered_ = true;
        setOptions(options_ & ~dgEditing);
    }
    if (OnColEnter)
        OnColEnter(this);
}

void TmyCustomDBGrid::ColExit() {
    TmyColumn* c = selectedColumn();
    // checkEntered_ keeps the options untouched when the column became a check-box column after it
    // was entered, as nothing was saved then.
    if (c && c->buttonStyle() == TmyColumn::cbsCheck && checkEntered_) {
        checkEntered_ = false;
        setOptions(originalOptions_);
    }
    if (OnColExit)
        OnColExit(this);
}

void TmyCustomDBGrid::CellClick(TmyColumn* column) {
    if (column && column->buttonStyle() == TmyColumn::cbsCheck)
        toggleField(column->field());
}

bool TmyCustomDBGrid::canModifyDataSet() const {
    db::DataSet* ds = dataSet();
    return ds && linkActive() && ds->canModify() && !model_->dataLink().readOnly();
}

void TmyCustomDBGrid::nextRow() {
    db::DataSet* ds = dataSet();
    // Moving down from a new record that nothing was typed into discards it, unless it stands at
    // the end. The callers have made sure of an active dataset.
    if (ds->state() == db::DataSetState::Insert && !ds->modified() && !editorModified_) {
        if (ds->eof())
            return;
        ds->cancel();
        return;
    }
    ds->next();
    // Moving on from the last record starts a new one when the grid and the dataset allow changes:
    // on the last of 5 records, Down appends a sixth.
    if (ds->eof() && canModifyDataSet() && !readOnly_ && hasOption(dgEditing))
        ds->append();
}

void TmyCustomDBGrid::priorRow() {
    db::DataSet* ds = dataSet();
    // An untouched record appended at the end is discarded instead of being moved away from.
    if (ds->state() == db::DataSetState::Insert && !ds->modified() && ds->eof() && !editorModified_)
        ds->cancel();
    else
        ds->prior();
}

void TmyCustomDBGrid::tab(bool forward) {
    const int n = columns_->Count();
    if (n == 0)
        return;
    // The text is written before the record can change.
    model_->dataLink().updateRecord();
    const int original = selectedIndex_;
    int col = original;
    // Looks for the next visible column and changes the record when it passes an end. With three
    // columns, the middle one hidden, Tab on the last calls nextRow and selects column 0.
    for (int guard = 0; guard <= n + 1; ++guard) {
        col += forward ? 1 : -1;
        if (col >= n) {
            nextRow();
            col = 0;
        } else if (col < 0) {
            priorRow();
            col = n - 1;
        }
        // Back where it started: with a single column just the record changes.
        if (col == original)
            return;
        if (columns_->list()[col]->visible()) {
            moveCol(col);
            return;
        }
    }
}

int TmyCustomDBGrid::visibleRowCount() const {
    const int h = std::max(1, verticalHeader()->defaultSectionSize());
    // Whole rows only, and at least one, so the page keys move in any case: 120 pixels with rows
    // of 18 give 6.
    return std::max(1, viewport()->height() / h);
}

// Starts beside from, which may lie just outside the columns: Home passes -1 and End the count.
// With no visible column it returns from, and moveCol limits that to the range.
int TmyCustomDBGrid::nextVisibleColumn(int from, int direction) const {
    const QList<TmyColumn*>& items = columns_->list();
    for (int c = from + direction; c >= 0 && c < int(items.size()); c += direction)
        if (items[c]->visible())
            return c;
    return from;
}

void TmyCustomDBGrid::clearSelection() {
    if (hasOption(dgMultiSelect)) {
        selectedRows_.Clear();
        // The next move with Shift then sets a new anchor.
        selecting_ = false;
    }
}

void TmyCustomDBGrid::doSelection(bool select, int direction, Qt::KeyboardModifiers shift) {
    db::DataSet* ds = dataSet();
    bool addAfter = false;
    if (hasOption(dgMultiSelect)) {
        if (select && (shift & Qt::ShiftModifier)) {
            const db::Bookmark here = ds->getBookmark();
            if (!selecting_) {
                anchor_ = here;
                selectedRows_.setCurrentRowSelected(true);
                selecting_ = true;
                addAfter = true;
            } else {
                // True while moving away from the anchor or starting at it; the row reached is
                // then added. With the anchor on 5 and rows 5 to 7 selected, Shift+Up on 7 heads
                // back: the comparison gives 1, which equals -direction, so 7 is deselected and
                // nothing is added. The direction has to be 1 or -1 for this.
                addAfter = ds->compareBookmarks(here, anchor_) != -direction;
                if (!addAfter)
                    selectedRows_.setCurrentRowSelected(false);
            }
        } else {
            clearSelection();
        }
    }
    if (direction > 0)
        nextRow();
    else
        priorRow();
    // Only now is the row reached the current one.
    if (addAfter)
        selectedRows_.setCurrentRowSelected(true);
}

void TmyCustomDBGrid::deleteRecords() {
    db::DataSet* ds = dataSet();
    if (readOnly_ || !canModifyDataSet() || ds->isEmpty())
        return;
    // A selection of even a single record is what gets deleted, and not the current record.
    const bool several = selectedRows_.Count() > 0;
    if (hasOption(dgConfirmDelete)) {
        const QString q = several ? QStringLiteral("Delete all selected records?") : QStringLiteral("Delete record?");
        if (base_.services().dialogs->question(dialogs::Kind::OkCancel, q) == dialogs::Answer::Cancel)
            return;
    }
    if (several)
        selectedRows_.Delete();
    else
        ds->remove();
}

void TmyCustomDBGrid::gridKeyDown(int& key, Qt::KeyboardModifiers shift) {
    TmyColumn* column = selectedColumn();
    db::DataSet* ds = dataSet();
    // Without an active link the keys pass through untouched.
    if (!ds || !linkActive())
        return;
    const bool ctrl = shift & Qt::ControlModifier;
    const bool alt = shift & Qt::AltModifier;
    if (!ctrl) {
        if (key == Qt::Key_Space && column && column->buttonStyle() == TmyColumn::cbsCheck) {
            toggleField(column->field());
            key = 0;
            return;
        }
        // In a lookup column Down opens the list instead of moving to the next record, as long as
        // the editor shows.
        if (key == Qt::Key_Down && column && column->buttonStyle() == TmyColumn::cbsLookup && editorShowing()) {
            editor_->DropDown();
            key = 0;
            return;
        }
    }
    switch (key) {
    case Qt::Key_Up:
        doSelection(true, -1, shift);
        break;
    case Qt::Key_Down:
        doSelection(true, 1, shift);
        break;
    case Qt::Key_PageUp:
        clearSelection();
        ds->moveBy(-visibleRowCount());
        break;
    case Qt::Key_PageDown:
        clearSelection();
        ds->moveBy(visibleRowCount());
        break;
    case Qt::Key_Home:
        // With whole rows selected there is no column to go to, so Home and End move between
        // records even without Ctrl.
        if (ctrl || hasOption(dgRowSelect)) {
            clearSelection();
            ds->first();
        } else {
            moveCol(nextVisibleColumn(-1, 1));
        }
        break;
    case Qt::Key_End:
        if (ctrl || hasOption(dgRowSelect)) {
            clearSelection();
            ds->last();
        } else {
            moveCol(nextVisibleColumn(columns_->Count(), -1));
        }
        break;
    case Qt::Key_Left:
        if (!hasOption(dgRowSelect))
            moveCol(nextVisibleColumn(selectedIndex_, -1));
        break;
    case Qt::Key_Right:
        if (!hasOption(dgRowSelect))
            moveCol(nextVisibleColumn(selectedIndex_, 1));
        break;
    case Qt::Key_Insert:
        // With a modifier, Insert is a clipboard key and is left to others.
        if (ctrl || alt || (shift & Qt::ShiftModifier))
            return;
        if (canModifyDataSet() && !readOnly_ && hasOption(dgEditing)) {
            clearSelection();
            ds->insert();
        }
        break;
    case Qt::Key_Delete:
        // Plain Delete is passed on; deleting a record takes Ctrl.
        if (!ctrl)
            return;
        deleteRecords();
        break;
    case Qt::Key_Escape:
        if (editorModified_) {
            // The editor's pending text goes; a second Escape cancels the record.
            editorModified_ = false;
            if (editorShowing())
                loadEditor();
        } else {
            ds->cancel();
        }
        if (!hasOption(dgAlwaysShowEditor))
            HideEditor();
        break;
    case Qt::Key_F2:
        editorMode_ = true;
        ShowEditor();
        if (editorShowing()) {
            // Loading the editor selects its text. F2 takes that back and puts the caret at the
            // end, so typing adds to the value instead of replacing it.
            editor_->deselect();
            editor_->end(false);
        }
        break;
    default:
        return;
    }
    // 0 marks the key as handled. The cases that return earlier without clearing it let the key go
    // on.
    key = 0;
}

void TmyCustomDBGrid::keyDownRules(int& key, Qt::KeyboardModifiers shift) {
    if (editor_ && editor_->hasFocus()) {
        // The editor's own filter serves an open list.
        if (editor_->listVisible())
            return;
        const bool ctrl = shift & Qt::ControlModifier;
        // With the editor always shown, the caret keys leave it at the ends of the text; otherwise
        // they need Ctrl. In "abc" with the caret after the c, Right goes to the next column,
        // while after the a it moves the caret.
        const bool forward = hasOption(dgAlwaysShowEditor);
        const int at = editor_->cursorPosition();
        const int length = int(editor_->text().size());
        const bool noSel = !editor_->hasSelectedText();
        bool toGrid = false;
        switch (key) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Escape:
            toGrid = true;
            break;
        case Qt::Key_Insert:
            toGrid = !(shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
            break;
        case Qt::Key_Left:
            toGrid = ctrl || (forward && at == 0 && noSel);
            break;
        case Qt::Key_Right:
            toGrid = ctrl || (forward && at == length && noSel);
            break;
        case Qt::Key_Home:
            toGrid = ctrl || (forward && at == 0 && noSel);
            break;
        case Qt::Key_End:
            toGrid = ctrl || (forward && at == length && noSel);
            break;
        case Qt::Key_F2:
            editor_->deselect();
            editor_->end(false);
            key = 0;
            return;
        case Qt::Key_Delete:
            toGrid = ctrl;
            break;
        default:
            break;
        }
        if (!toGrid)
            return;
        gridKeyDown(key, shift);
        // Cleared whatever gridKeyDown made of it, so the editor does not act on the same key.
        key = 0;
        return;
    }
    gridKeyDown(key, shift);
}

void TmyCustomDBGrid::charRules(QChar& key) {
    const char16_t c = key.unicode();
    const bool inEditor = editor_ && editor_->hasFocus();
    if (c == u'\r') {
        if (!linkActive())
            return;
        // Enter writes the pending text first, and then opens or closes the editor unless it is
        // always shown.
        model_->dataLink().updateRecord();
        if (!hasOption(dgAlwaysShowEditor)) {
            if (editorShowing())
                HideEditor();
            else
                ShowEditor();
        }
        key = QChar();
        return;
    }
    if (inEditor || !linkActive())
        return;
    // Backspace and printable characters open the editor; Tab, Escape and the other control
    // characters do not.
    if ((c == 0x08 || c >= 0x20) && c != 0x7F && hasOption(dgEditing)) {
        showEditorChar(key);
        key = QChar();
    }
}

void TmyCustomDBGrid::showEditorChar(QChar c) {
    ShowEditor();
    if (!editorShowing() || !canEditModify())
        return;
    // The character typed replaces the whole value, and Backspace empties it.
    editor_->selectAll();
    if (c.unicode() == 0x08)
        editor_->del();
    else
        editor_->insert(QString(c));
    editorModified_ = true;
}

bool TmyCustomDBGrid::changesValue(const QKeyEvent& e) const {
    return editor_ && editor_->hasFocus() && !editor_->listVisible() && changesText(e, false);
}

bool TmyCustomDBGrid::mayChange() { return canEditModify(); }

bool TmyCustomDBGrid::canEditModify() {
    // More than a question: when the checks pass, the dataset goes into edit state and
    // editorModified_ is raised. Call it only when a change is about to follow; canEditShow is the
    // test without side effects.
    if (readOnly_ || !linkActive() || model_->dataLink().readOnly())
        return false;
    TmyColumn* c = selectedColumn();
    if (!c || c->readOnly())
        return false;
    db::Field* f = c->field();
    if (!f || !f->canModify() || isNonTextType(f->dataType()))
        return false;
    model_->dataLink().edit();
    // The request may be refused, so the state decides and not the call.
    const bool ok = model_->dataLink().editing();
    if (ok)
        editorModified_ = true;
    return ok;
}

bool TmyCustomDBGrid::focusNextPrevChild(bool next) {
    // Returning true tells Qt the key is used, so the focus stays. Without dgTabs, QWidget's
    // version is called directly, past the table view's own handling of Tab.
    if (hasOption(dgTabs) && linkActive() && columns_->Count() > 0 && focusInside()) {
        base_.run([&] { tab(next); });
        syncCurrent();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void TmyCustomDBGrid::keyPressEvent(QKeyEvent* e) {
    // The key pipeline handled what the grid does with keys.
    e->accept();
}

// ---- the editor

bool TmyCustomDBGrid::canEditShow() const {
    // Says whether the editor may stand on the current cell, not whether its text may change. A
    // read-only column still gets an editor, which UpdateContents then sets read-only.
    return hasOption(dgEditing) && !hasOption(dgRowSelect) && editorMode_ && !readOnly_ && linkActive() &&
           selectedColumn() && model_->currentRow() >= 0 && (hasOption(dgAlwaysShowEditor) || focusInside());
}

// Asks for the explicit hide, so the editor counts as showing even while the grid's window is not
// visible.
bool TmyCustomDBGrid::editorShowing() const { return editor_ && !editor_->isHidden(); }

void TmyCustomDBGrid::makeEditor() {
    if (editor_)
        return;
    QWidget* w = itemDelegate()->createEditor(viewport(), QStyleOptionViewItem(), currentIndex());
    // Relies on the grid's delegate being a GridDelegate; another delegate would have to create
    // the same class.
    editor_ = static_cast<TDBGridInplaceEdit*>(w);
    // The order matters: Qt calls the filter installed last first, so the editor's own filter sees
    // Enter and the arrows before the grid's key rules.
    base_.watch(editor_);
    editor_->listenFirst();
}

void TmyCustomDBGrid::loadEditor() {
    if (!editor_)
        return;
    db::Field* f = SelectedField();
    // The mask goes first, because the text is fitted to the mask in force. editorModified_ is
    // left alone here; callers that replace pending text lower it themselves.
    editor_->setEditMask(f ? f->editMask() : QString());
    editor_->setText(f ? f->editText() : QString());
    editor_->selectAll();
}

void TmyCustomDBGrid::placeEditor() {
    if (!editorShowing())
        return;
    QRect r = visualRect(currentIndex());
    // A hidden column or a missing current cell has no rectangle, so the editor goes too.
    if (!r.isValid()) {
        hideEditorWidget();
        return;
    }
    // The editor leaves the pixels of the grid lines uncovered.
    if (hasOption(dgColLines))
        r.setRight(r.right() - 1);
    if (hasOption(dgRowLines))
        r.setBottom(r.bottom() - 1);
    if (editor_->geometry() != r)
        editor_->setGeometry(r);
}

void TmyCustomDBGrid::ShowEditor() {
    // Stays up even if the editor cannot show now, so that enterControl can bring it up later.
    editorMode_ = true;
    if (!canEditShow())
        return;
    makeEditor();
    // Noted before the editor is shown: only a hidden editor loads the field, so calling this
    // again does not wipe typed text.
    const bool wasHidden = editor_->isHidden();
    editor_->UpdateContents();
    if (wasHidden) {
        editorModified_ = false;
        loadEditor();
    }
    // Shown before it is placed, because placeEditor does nothing for a hidden editor.
    editor_->show();
    placeEditor();
    if (focusInside() && !editor_->hasFocus())
        editor_->setFocus(Qt::OtherFocusReason);
}

void TmyCustomDBGrid::hideEditorWidget() {
    if (!editorShowing())
        return;
    // An open list is closed without taking its value. Pending text is not written here either;
    // moveCol, for one, does that beforehand.
    if (editor_->listVisible())
        editor_->CloseUp(false);
    // Hiding a focused widget makes Qt pass the focus on, possibly out of the grid, so the grid
    // takes it first.
    const bool hadFocus = editor_->hasFocus();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);   // stays inside the grid: no exit
    editor_->hide();
}

void TmyCustomDBGrid::HideEditor() {
    // Unlike hideEditorWidget this ends editor mode, so the editor does not come back in the next
    // cell.
    if (!hasOption(dgAlwaysShowEditor))
        editorMode_ = false;
    hideEditorWidget();
}

TmyCustomDBGrid::TEditStyle TmyCustomDBGrid::editorStyle() {
    // The flag on the editor is the second half of the answer, so the editor has to exist before
    // its UpdateContents asks.
    if (editor_)
        editor_->useDataList_ = false;
    TmyColumn* c = selectedColumn();
    if (!c)
        return esSimple;
    switch (c->buttonStyle()) {
    case TmyColumn::cbsEllipsis:
        return esEllipsis;
    case TmyColumn::cbsLookup: {
        db::Field* f = c->field();
        if (!f || !f->dataSet())
            return esSimple;
        // Picking from the list writes the key field, so that field decides whether a list is
        // offered.
        db::Field* key = f->dataSet()->fieldByName(c->keyFields());
        if (!key->canModify())
            return esSimple;
        if ((c->AssignedValues() & TmyColumn::cvReadOnly) && c->readOnly_)
            return esSimple;
        if (f->readOnly || !linkActive() || model_->dataLink().readOnly())
            return esSimple;
        if (editor_)
            editor_->useDataList_ = true;
        return esPickList;
    }
    case TmyColumn::cbsAuto: {
        db::Field* f = c->field();
        if (!f)
            return esSimple;
        // The lines of a pick list come before the field's type; a read-only column gets no list.
        if (!c->pickList().isEmpty() && !c->readOnly())
            return esPickList;
        if (f->dataType() == db::FieldType::Reference || f->dataType() == db::FieldType::DataSet)
            return esEllipsis;
        return esSimple;
    }
    default:
        return esSimple;
    }
}

// ---- focus

void TmyCustomDBGrid::enterControl(Qt::FocusReason) {
    if (editorMode_ && canEditShow())
        ShowEditor();
    // The highlight and the focus frame depend on the focus.
    repaintCells();
}

bool TmyCustomDBGrid::exitControl() {
    if (linkActive()) {
        db::DataSet* ds = dataSet();
        // A new record nothing was typed into is discarded on leaving, when the option asks for
        // it. Otherwise the pending text is written.
        if (hasOption(dgCancelOnExit) && ds->state() == db::DataSetState::Insert && !ds->modified() &&
            !editorModified_)
            ds->cancel();
        else
            model_->dataLink().updateRecord();
    }
    if (editorShowing())
        editor_->hide();
    repaintCells();
    return true;
}

// ---- mouse

QPoint TmyCustomDBGrid::cellAt(const QPoint& pos) const {
    const int row = rowAt(pos.y());
    const int col = columnAt(pos.x());
    if (row < 0 || col < 0)
        return {-1, -1};
    // The column is x and the row is y. Outside the cells both are -1.
    return {col, row};
}

void TmyCustomDBGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    // Raised again further down once the press has proved to be on a cell, so that other releases
    // do nothing.
    pressedOnCell_ = false;
    const QPoint pos = e->position().toPoint();
    const Qt::KeyboardModifiers mods = e->modifiers();
    base_.run([&] {
        if (!focusInside()) {
            setFocus(Qt::MouseFocusReason);
            if (!focusInside())
                return;   // the control the focus left kept it
        }
        const QPoint cell = cellAt(pos);
        if (cell.x() < 0 || !linkActive())
            return;
        pressedOnCell_ = true;
        db::DataSet* ds = dataSet();
        const int row = cell.y(), col = cell.x();
        // The first press on a cell selects it, and a press on the cell already selected opens the
        // editor.
        if (row == ds->currentRow() && col == selectedIndex_) {
            if (hasOption(dgEditing) && !editorShowing()) {
                editorMode_ = true;
                ShowEditor();
            }
        } else {
            // The record changes before the column, so an editor that moveCol shows loads the new
            // record.
            moveToRow(row);
            moveCol(col);
        }
        if (hasOption(dgMultiSelect)) {
            // Ends a range started with Shift and the arrows. The mouse keeps its own anchor, as a
            // row position, while the keyboard's is a bookmark.
            selecting_ = false;
            if (mods & Qt::ControlModifier) {
                selectedRows_.setCurrentRowSelected(!selectedRows_.CurrentRowSelected());
                anchorRow_ = ds->currentRow();
            } else if ((mods & Qt::ShiftModifier) && anchorRow_ >= 0) {
                extendSelection(anchorRow_, ds->currentRow());
            } else {
                selectedRows_.Clear();
                selectedRows_.setCurrentRowSelected(true);
                anchorRow_ = ds->currentRow();
            }
        }
    });
    syncCurrent();
}

void TmyCustomDBGrid::extendSelection(int fromRow, int toRow) {
    db::DataSet* ds = dataSet();
    // The range replaces the earlier selection, rows picked with Ctrl included. From 7 to 3 it
    // covers 3 to 7.
    selectedRows_.Clear();
    const int lo = std::max(0, std::min(fromRow, toRow));
    const int hi = std::min(ds->rowCount() - 1, std::max(fromRow, toRow));
    for (int r = lo; r <= hi; ++r)
        selectedRows_.select(db::Bookmark{ds->id(), ds->rowIdAt(r)}, true);
}

// Keeps the view's own drag handling out.
void TmyCustomDBGrid::mouseMoveEvent(QMouseEvent* e) { e->accept(); }

void TmyCustomDBGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressedOnCell_)
        return;
    pressedOnCell_ = false;
    const QPoint pos = e->position().toPoint();
    // The press may just have opened the editor here; its release is no click on the cell.
    if (editorShowing() && editor_->geometry().contains(pos))
        return;
    if (cellAt(pos).x() < 0)
        return;
    // Passes the selected column, which the press chose, even if the mouse has moved to another
    // cell since.
    base_.run([this] { CellClick(selectedColumn()); });
    syncCurrent();
}

void TmyCustomDBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double click raises OnDblClick (the control's
    // rule, on the viewport) and toggles nothing on its release.
    pressedOnCell_ = false;
    e->accept();
}

void TmyCustomDBGrid::wheelEvent(QWheelEvent* e) {
    db::DataSet* ds = dataSet();
    if (!ds || !linkActive()) {
        e->ignore();
        return;
    }
    // Fine wheels and touch pads send parts of a notch, and 120 is a whole one. Three turns of 50
    // make 150: one move, and 30 kept for the next event.
    wheelRest_ += e->angleDelta().y();
    base_.run([&] {
        while (wheelRest_ >= 120) {
            // Taken off before the move, so a move that throws is not tried again for the same
            // notch.
            wheelRest_ -= 120;
            ds->prior();
        }
        while (wheelRest_ <= -120) {
            wheelRest_ += 120;
            ds->next();
        }
    });
    syncCurrent();
    e->accept();
}

void TmyCustomDBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The view does not manage this editor, so it is put back over its cell after each scroll.
    placeEditor();
}

void TmyCustomDBGrid::updateGeometries() {
    QTableView::updateGeometries();
    placeEditor();
}

void TmyCustomDBGrid::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    // The current cell is brought into view again now that the grid has its final size.
    syncCurrent();
}

// ---- painting

QString TmyCustomDBGrid::quietRead(const std::function<QString()>& read, const void* source) {
    // Keeps an exception out of the paint event: a failed read gives an empty text, so the cell
    // stays blank and painting goes on. The drawing events go through here too, with the handler's
    // address as the source.
    QString text, error;
    bool told = false;
    if (db::guarded([&] { text = read(); }, [&](const QString& m) {
            error = m;
            told = true;
        }))
        return text;
    // Each source is logged once: rows that fail and rows that read well
    // alternate on every repaint.
    if (told && !failedReads_.contains(source)) {
        failedReads_.insert(source);
        base_.log(error);
    }
    return {};
}

QColor TmyCustomDBGrid::cellHighlight(bool text) const {
    // The active colours are used even when the window is inactive, so the selection keeps its
    // look.
    return palette().color(QPalette::Active, text ? QPalette::HighlightedText : QPalette::Highlight);
}

void TmyCustomDBGrid::DrawCell(QPainter* p, const QRect& rect, int row, int col) {
    db::DataSet* ds = dataSet();
    if (!ds || !linkActive() || col < 0 || col >= columns_->Count())
        return;
    TmyColumn* column = columns_->list()[col];
    // Until the end of the method the fields answer for this row and not for the current record.
    // The reads below depend on it, so it has to stay in scope.
    auto context = ds->withRowAt(row);
    if (!context.valid())
        return;
    QRect cell = rect;
    if (hasOption(dgColLines))
        cell.setRight(cell.right() - 1);
    if (hasOption(dgRowLines))
        cell.setBottom(cell.bottom() - 1);

    const bool current = row == ds->currentRow();
    const bool focused = focusInside();
    TGridDrawState state = 0;
    const bool selectedCell = current && (col == selectedIndex_ || hasOption(dgRowSelect));
    if (selectedCell) {
        state |= gdSelected;
        if (focused)
            state |= gdFocused;
    }
    // The cell under the editor gets neither highlight nor focus frame.
    const bool editorHere = selectedCell && editorShowing() && !hasOption(dgRowSelect);
    bool highlight = selectedCell && !editorHere && (focused || hasOption(dgAlwaysShowSelection));
    if (hasOption(dgMultiSelect) && selectedRows_.contains(ds->rowIdAt(row)))
        highlight = true;

    TGridCanvas canvas;
    canvas.Painter = p;
    FontObject* font = column->font();
    canvas.Font = font->font();
    canvas.FontColor = paintColor(font->color(), palette().color(QPalette::Text));
    canvas.BrushColor = paintColor(column->color(), palette().color(QPalette::Base));
    // The highlight colours replace those of the column.
    if (highlight) {
        canvas.BrushColor = cellHighlight(false);
        canvas.FontColor = cellHighlight(true);
    }
    // canvas_ points to a local while the cell is drawn, so that DefaultDrawColumnCell and the
    // handlers share its font and colours. The previous pointer is put back at the end.
    TGridCanvas* outer = canvas_;
    canvas_ = &canvas;
    p->save();
    p->setClipRect(cell);
    if (defaultDrawing_)
        DefaultDrawColumnCell(cell, col, column, state);
    // This event is for default columns; customized ones have OnDrawColumnCell.
    if (OnDrawDataCell && columns_->State() == TDBGridColumns::csDefault)
        quietRead([&] {
            OnDrawDataCell(this, cell, column->field(), state);
            return QString();
        }, &OnDrawDataCell);
    if (OnDrawColumnCell)
        quietRead([&] {
            OnDrawColumnCell(this, cell, col, column, state);
            return QString();
        }, &OnDrawColumnCell);
    if (selectedCell && focused && !editorHere && !hasOption(dgRowSelect)) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        fr.rect = cell;
        fr.backgroundColor = canvas.BrushColor;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, p, this);
    }
    p->restore();
    canvas_ = outer;

    // The lines lie on the pixels taken off the cell above, so they are drawn after the clip is
    // gone.
    if (hasOption(dgColLines) || hasOption(dgRowLines)) {
        p->save();
        p->setPen(palette().color(QPalette::Mid));
        if (hasOption(dgColLines))
            p->drawLine(rect.topRight(), rect.bottomRight());
        if (hasOption(dgRowLines))
            p->drawLine(rect.bottomLeft(), rect.bottomRight());
        p->restore();
    }
}

void TmyCustomDBGrid::DefaultDrawColumnCell(const QRect& rect, int, TmyColumn* column, TGridDrawState) {
    TGridCanvas* c = canvas_;
    // canvas_ is set just while a cell is drawn, so a call from elsewhere does nothing.
    if (!c || !c->Painter || !column)
        return;
    QPainter* p = c->Painter;
    p->fillRect(rect, c->BrushColor.isValid() ? c->BrushColor : palette().color(QPalette::Base));
    db::Field* f = column->field();
    if (column->buttonStyle() == TmyColumn::cbsCheck) {
        bool checked = false;
        if (f) {
            ++cellReads_;
            // The answer travels as text, because quietRead returns one; a failed read is empty
            // and shows an unchecked box.
            checked = quietRead([&] { return isChecked(f) ? QStringLiteral("1") : QString(); }, f) ==
                      u"1";
        }
        QStyleOptionViewItem opt;
        opt.initFrom(this);
        const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
        const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
        // The extra pixel corrects QRect::center, which rounds down for even widths. A cell 20
        // wide at 0 has its centre at 9, so a box of 16 starts at 9 - 8 + 1 = 2 with 2 pixels free
        // on both sides. At width 21 the centre is 10 and the box starts at 2 without it.
        opt.rect = QRect(rect.center().x() - w / 2 + (rect.width() % 2 == 0 ? 1 : 0), rect.center().y() - h / 2, w, h);
        opt.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &opt, p, this);
        return;
    }
    if (!f)
        return;
    ++cellReads_;
    const QString text = quietRead([&] { return f->displayText(); }, f);
    if (text.isEmpty())
        return;
    p->setFont(c->Font);
    p->setPen(c->FontColor.isValid() ? c->FontColor : palette().color(QPalette::Text));
    // The 2 pixels at the left and right are the 4 that DefaultWidth adds to the text width.
    p->drawText(rect.adjusted(2, 2, -2, 0), qtAlignment(column->alignment()) | Qt::AlignTop | Qt::TextSingleLine,
                text);
}

// ---------------------------------------------------------------- TmyDBGrid

TmyDBGrid::TmyDBGrid(QWidget* parent) : TmyCustomDBGrid(parent) {}

} // namespace controls
