/*
 * Implements a list over the rows of a lookup dataset and a combo that drops such a list down,
 * both writing the chosen key to a field of another dataset. The list keeps a key and a display
 * text and finds its highlighted row by comparing keys. The drop-down works on the combo's link,
 * so choosing a row edits the combo's field; the combo then takes over the text and writes the
 * value when the list closes. closing_ and loading_ tell the combo's own hides and text changes
 * from the user's.
 */
#include "controls/myDBLookup.h"

#include "controls/fontobject.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/rtl/sysutils.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace controls {

namespace {

const char* const kDuplicateSources = "Unable to use duplicate DataSource and LookupSource";

// Two different sources over one dataset count as the same. A null source matches nothing, and
// neither do two sources that both lack a dataset.
bool sameSources(db::DataSource* a, db::DataSource* b) {
    if (!a || !b)
        return false;
    return a == b || (a->dataSet() && a->dataSet() == b->dataSet());
}

bool isNavigationKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
}

// Paints the list's highlighted row as selected; the view itself selects nothing.
class HighlightDelegate : public QStyledItemDelegate {
public:
    explicit HighlightDelegate(TDBLookupList* list) : QStyledItemDelegate(list), list_(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The state is cleared and set again because the highlight follows the key or a dragged
        // row, not Qt's current index.
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (list_->isHighlighted(index.row())) {
            option->state |= QStyle::State_Selected;
            if (list_->hasFocus())
                option->state |= QStyle::State_HasFocus;
        }
    }

private:
    TDBLookupList* list_;
};

} // namespace

// With 16 pixel rows, no lines, 8 items and a title, 3 records give 16 * (3 + 1) + 4 = 68, while
// 20 records give 16 * (8 + 1) + 2 = 146. A negative record count is taken as 0.
int lookupListHeight(int rowHeight, bool rowLines, int itemCount, int titleOffset, int rowCount) {
    const int line = rowHeight + (rowLines ? 1 : 0);
    if (rowCount < itemCount)
        return line * (std::max(0, rowCount) + titleOffset) + 4;
    return line * (itemCount + titleOffset) + 2;
}

// With the combo at top 500, 20 high, a list of 100 and a screen from 0 to 600, the list would end
// at 620, so it goes above, at 400. When it does not fit above either, it stays below. The left
// edge is the combo's, without a check against the screen.
QPoint lookupListPosition(const QRect& combo, QSize list, const QRect& screen) {
    const int below = combo.top() + combo.height();
    int y = below;
    if (y + list.height() > screen.top() + screen.height()) {
        y = combo.top() - list.height();
        if (y < screen.top())
            y = below;
    }
    return QPoint(combo.left(), y);
}

// ---------------------------------------------------------------- TDBLookupList

TDBLookupList::TDBLookupList(QWidget* parent) : QTableView(parent), base_(this, this), model_(&base_) {
    base_.setColorRole(QPalette::Base, clWindow);
    setModel(&model_);
    // A view does not own its delegate, so the delegate gets the list as its parent and is
    // destroyed with it.
    setItemDelegate(new HighlightDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::StyledPanel);
    fontChanged();
    resize(sizes::lookupList);
    link_.control = this;
    link_.onDataChange = [this] { base_.run([this] { showFieldValue(); }); };
    link_.onActiveChange = [this] {
        base_.run([this] {
            // The key is emptied first because showFieldValue can raise on a circular source,
            // which would otherwise leave the old key highlighted.
            if (lookupActive())
                setValue(QString());
            showFieldValue();
        });
    };
    link_.onUpdateData = [this] { field()->setAsString(value_); };
    model_.onActiveChange = [this] { base_.run([this] { lookupActiveChanged(); }); };
    model_.onLayoutChange = [this] { base_.run([this] { lookupActiveChanged(); }); };
    model_.onScroll = [this] { viewport()->update(); };
}

TDBLookupList::~TDBLookupList() {
    // The model's link goes with the model; nothing may call back into a
    // half-destroyed list.
    model_.onActiveChange = nullptr;
    model_.onLayoutChange = nullptr;
    model_.onScroll = nullptr;
}

// The test comes before the assignment, so a refused source leaves the present one in place.
void TDBLookupList::setDataSource(db::DataSource* src) {
    if (sameSources(src, lookupSource()))
        throw rtl::EInvalidOperation(kDuplicateSources);
    valueLink().setDataSource(src);
}

void TDBLookupList::setLookupSource(db::DataSource* src) {
    if (sameSources(src, valueLink().dataSource()))
        throw rtl::EInvalidOperation(kDuplicateSources);
    model_.setDataSource(src);
    // Also when both sources were active and no activity changed.
    lookupActiveChanged();
}

// The name is stored before it is resolved, so it stays set even when an unknown field raises.
// With the lookup dataset closed nothing is looked up or raised; the name is resolved when the
// dataset opens.
void TDBLookupList::setLookupField(const QString& name) {
    lookupField_ = name;
    resolveFields(true);
    showFieldValue();
}

void TDBLookupList::setLookupDisplay(const QString& names) {
    lookupDisplay_ = names;
    // The old text belongs to the former display field, so key and text are dropped before the
    // fields are resolved; showFieldValue then loads the key again.
    value_.clear();
    displayValue_.clear();
    resolveFields(true);
    showFieldValue();
}

void TDBLookupList::setOptions(TDBLookupListOptions o) {
    options_ = o;
    horizontalHeader()->setVisible(o & loTitles);
    setShowGrid(o & (loColLines | loRowLines));
    // Row lines add a pixel to the row height and titles can widen the columns, so both are worked
    // out again.
    fontChanged();
}

void TDBLookupList::setBorderStyle(TBorderStyle s) {
    borderStyle_ = s;
    setFrameShape(s == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

// Without a data source the list stands alone and rows can be chosen freely; with one, only in
// edit state.
bool TDBLookupList::canEdit() const {
    return !valueLink().dataSource() || valueLink().editing();
}

// The setters compare the sources only when they are called. A source that gets its dataset later
// is caught here, once both links are active.
void TDBLookupList::checkNotCircular() const {
    const db::FieldDataLink& l = valueLink();
    if (l.active() && model_.active() &&
        (l.dataSource() == model_.dataSource() || l.dataSet() == model_.dataSet()))
        throw rtl::EInvalidOperation(kDuplicateSources);
}

// Looks up the key field and the columns by name. report is true for property writes, which raise
// on a missing key field or first display field, and false when the dataset opens or closes, where
// the field just stays null. " Name; City ;" gives the columns Name and City with Name as the
// display field; a missing name after the first is skipped in both cases. With no display names
// the key field is shown.
void TDBLookupList::resolveFields(bool report) {
    valueFld_ = nullptr;
    displayFld_ = nullptr;
    QList<db::Field*> columns;
    db::DataSet* ds = model_.dataSet();
    if (lookupActive() && ds) {
        if (!lookupField_.isEmpty()) {
            valueFld_ = ds->findField(lookupField_);
            if (!valueFld_ && report) {
                // The columns are emptied before raising, so the view does not keep those of the
                // previous setting.
                model_.setFields({});
                db::raise(QString(db::msg::FieldNotFound).arg(lookupField_));
            }
        }
        QStringList names;
        for (const QString& n : lookupDisplay_.split(u';'))
            if (!n.trimmed().isEmpty())
                names << n.trimmed();
        if (names.isEmpty()) {
            displayFld_ = valueFld_;
            if (valueFld_)
                columns << valueFld_;
        } else {
            displayFld_ = ds->findField(names[0]);
            if (!displayFld_ && report) {
                model_.setFields({});
                db::raise(QString(db::msg::FieldNotFound).arg(names[0]));
            }
            for (const QString& n : names)
                if (db::Field* f = ds->findField(n))
                    columns << f;
        }
    }
    model_.setFields(columns);
    layoutColumns();
}

// Field pointers and row numbers belong to the earlier state of the lookup dataset, so they are
// replaced before anything reads them. The key is cleared directly because setValue does nothing
// while the lookup is closed. onLookupChange comes last, so the combo finds the fields resolved.
void TDBLookupList::lookupActiveChanged() {
    resolveFields(false);
    value_.clear();
    displayValue_.clear();
    hiliteRow_ = -1;
    showFieldValue();
    if (onLookupChange)
        onLookupChange();
}

void TDBLookupList::showFieldValue() {
    // The drop-down's value is the combo's to show.
    if (qobject_cast<TPopupGrid*>(this))
        return;
    db::Field* f = valueLink().field();
    if (f && lookupActive())
        checkNotCircular();
    setValue(f ? f->asString() : QString());
}

// Takes a key without searching for its record. The display text is known at once only when key
// and display are one field; otherwise it stays empty until a row is chosen. With the lookup
// closed or no key field nothing changes.
void TDBLookupList::setValue(const QString& v) {
    if (!lookupActive() || !valueFld_)
        return;
    value_ = v;
    hiliteRow_ = -1;
    foundValue_ = false;
    displayValue_ = displayFld_ == valueFld_ ? v : QString();
    viewport()->update();
}

// A text can stand for a key only when both are one field. With separate fields no key can be told
// from it, so key and text are emptied.
void TDBLookupList::setDisplayValue(const QString& text) {
    if (!lookupActive() || !displayFld_)
        return;
    hiliteRow_ = -1;
    foundValue_ = false;
    if (displayFld_ == valueFld_) {
        displayValue_ = text;
        value_ = text;
    } else {
        displayValue_.clear();
        value_.clear();
    }
    viewport()->update();
}

// A row marked by dragging, or by browsing without edit state, wins over the key. Otherwise every
// row whose key text equals value_ is highlighted, so duplicate keys light up together.
bool TDBLookupList::isHighlighted(int row) const {
    if (hiliteRow_ >= 0)
        return row == hiliteRow_;
    if (!valueFld_ || value_.isEmpty())
        return false;
    return model_.textAt(row, valueFld_) == value_;
}

// Only the cursor's row is compared, without a search, so the answer is -1 when the cursor stands
// elsewhere, even if another row carries the key.
int TDBLookupList::highlightedRow() const {
    if (hiliteRow_ >= 0)
        return hiliteRow_;
    db::DataSet* ds = model_.dataSet();
    if (!ds || !valueFld_ || value_.isEmpty())
        return -1;
    const int row = ds->currentRow();
    return row >= 0 && model_.textAt(row, valueFld_) == value_ ? row : -1;
}

int TDBLookupList::defaultRowHeight() const {
    return QFontMetrics(font()).height() + 3;
}

void TDBLookupList::fontChanged() {
    const int h = defaultRowHeight() + ((options_ & loRowLines) ? 1 : 0);
    // Lowered so that the style's minimum section size cannot stand above the row height of a
    // small font.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(h);
    layoutColumns();
}

// A column is as wide as its display width in zeros plus 4 pixels: 10 characters of 7 pixels give
// 74. With titles shown it is at least as wide as its title.
void TDBLookupList::layoutColumns() {
    const QList<db::Field*> fields = model_.fields();
    if (fields.isEmpty())
        return;
    const QFontMetrics fm(font());
    const int zero = fm.horizontalAdvance(u'0');
    QList<int> widths;
    for (db::Field* f : fields) {
        int w = f->displayWidth() * zero + 4;
        if (options_ & loTitles)
            w = std::max(w, fm.horizontalAdvance(f->displayName()) + 4);
        widths << w;
    }
    // The last column fills the client width when the others leave 15 pixels.
    const int client = viewport()->width() > 0 ? viewport()->width() : width() - 2 * frameWidth();
    int others = 0;
    for (int i = 0; i + 1 < int(widths.size()); ++i)
        others += widths[i];
    // With 200 pixels of client width and 74 taken by the others, the last column gets at least
    // 126. With 190 taken only 10 are left, and it keeps its own width.
    if (client - others >= 15)
        widths.last() = std::max(widths.last(), client - others);
    for (int i = 0; i < int(widths.size()); ++i)
        setColumnWidth(i, widths[i]);
}

void TDBLookupList::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    layoutColumns();
}

int TDBLookupList::rowAtPoint(const QPoint& p) const {
    return rowAt(p.y());
}

// Makes a row the chosen one: moves the lookup cursor there, reads key and display text, marks the
// link modified and then calls click(), so a click handler finds everything in place. It does
// nothing for a row out of range or when the field is not being edited.
void TDBLookupList::chooseRow(int row) {
    if (row < 0 || row >= model_.rowCount() || !canEdit())
        return;
    db::DataSet* ds = model_.dataSet();
    // The cursor has to stand on the chosen row, because highlightedRow() looks nowhere else.
    if (ds->currentRow() != row)
        ds->moveTo(row);
    displayValue_ = displayFld_ ? model_.textAt(row, displayFld_) : QString();
    value_ = valueFld_ == displayFld_ ? displayValue_ : model_.textAt(row, valueFld_);
    hiliteRow_ = -1;
    foundValue_ = true;
    valueLink().modified();
    viewport()->update();
    click();
}

void TDBLookupList::navigate(int key) {
    const int n = model_.rowCount();
    if (n == 0)
        return;
    // With no highlighted row the target is row 0, whichever navigation key came in.
    const int current = highlightedRow();
    int target = 0;
    if (current >= 0) {
        // A viewport of 100 pixels with rows of 20 makes a page of 5, so Page Down goes from row 3
        // to row 8, or to the last row if there are fewer. Both divisors and results are kept at 1
        // or more, so a page key moves even in a very low list.
        const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)));
        switch (key) {
        case Qt::Key_Up: target = current - 1; break;
        case Qt::Key_Down: target = current + 1; break;
        case Qt::Key_PageUp: target = current - page; break;
        case Qt::Key_PageDown: target = current + page; break;
        case Qt::Key_Home: target = 0; break;
        case Qt::Key_End: target = n - 1; break;
        default: return;
        }
        target = std::clamp(target, 0, n - 1);
    }
    inCellSelect_ = true;
    // The guard lowers the flag also when chooseRow raises.
    struct Done { bool& b; ~Done() { b = false; } } done{inCellSelect_};
    // Without edit state only the highlight moves; the lookup cursor and the key stay where they
    // are.
    if (canEdit())
        chooseRow(target);
    else
        hiliteRow_ = target;
    scrollTo(model_.index(target, 0));
    viewport()->update();
}

void TDBLookupList::keyDownRules(int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Insert) {
        key = 0;
    } else if (isNavigationKey(key)) {
        // Up and Down do not ask for edit state when there is none, so they only browse; the page
        // keys, Home and End do ask, and choose the row if it is granted.
        if ((key != Qt::Key_Up && key != Qt::Key_Down) || canEdit())
            valueLink().edit();
        navigate(key);
        key = 0;
    }
}

// Escape resets the link and is swallowed. Printable characters, from the space on, ask for edit
// state and are passed on.
void TDBLookupList::charRules(QChar& key) {
    const char16_t c = key.unicode();
    if (c == 0x1B) {
        valueLink().reset();
        key = QChar();
    } else if (c >= 0x20) {
        valueLink().edit();
    }
}

bool TDBLookupList::exitControl() {
    valueLink().updateRecord();
    return true;
}

// A press only marks the row; the choice is made on release. Edit state is asked for here, so that
// canEdit() can hold by the time releaseRow calls chooseRow.
void TDBLookupList::pressRow(const QPoint& p) {
    const int row = rowAtPoint(p);
    if (row < 0)
        return;
    valueLink().edit();
    selecting_ = true;
    hiliteRow_ = row;
    viewport()->update();
}

// Does nothing unless a press on a row began the drag. Off the rows, the last marked one stays
// marked.
void TDBLookupList::dragRow(const QPoint& p) {
    if (!selecting_)
        return;
    const int row = rowAtPoint(p);
    if (row >= 0 && row != hiliteRow_) {
        hiliteRow_ = row;
        viewport()->update();
    }
}

bool TDBLookupList::releaseRow() {
    if (!selecting_)
        return false;
    selecting_ = false;
    const int row = hiliteRow_;
    // The mark is taken off before choosing, since chooseRow returns early without edit state and
    // would leave the dragged row highlighted.
    hiliteRow_ = -1;
    chooseRow(row);
    viewport()->update();
    return true;
}

void TDBLookupList::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = viewport()->mapFrom(this, e->position().toPoint());
    base_.run([&] { pressRow(p); });
}

void TDBLookupList::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton)
        dragRow(viewport()->mapFrom(this, e->position().toPoint()));
}

void TDBLookupList::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        base_.run([&] { releaseRow(); });
}

// ---------------------------------------------------------------- TPopupGrid

TPopupGrid::TPopupGrid(TDBLookupCombo* combo) : TDBLookupList(combo), combo_(combo) {
    setWindowFlags(Qt::Popup);
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(combo);
    base_.setTabStop(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(false);
    installEventFilter(this);   // after the control's own: runs first
    viewport()->installEventFilter(this);
}

// Sends the list's edit(), modified() and canEdit() to the combo's field, so the inherited
// choosing and navigating code works unchanged in the drop-down.
db::FieldDataLink& TPopupGrid::valueLink() const { return combo_->link_; }

bool TPopupGrid::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // The combo keeps the keyboard: every key goes to it.
        QCoreApplication::sendEvent(combo_, event);
        return true;
    default:
        return false;
    }
}

// Each way of hiding the list ends here, also when Qt closes the popup by itself; listHidden
// decides whether closing work is still due.
void TPopupGrid::hideEvent(QHideEvent* e) {
    TDBLookupList::hideEvent(e);
    combo_->listHidden();
}

void TPopupGrid::mousePressEvent(QMouseEvent* e) {
    const QPoint global = e->globalPosition().toPoint();
    if (!rect().contains(e->position().toPoint())) {
        // A press outside closes the list; one on the combo's button must not
        // open it again when Qt replays the press there.
        QWidget* holder = combo_->buttonHolder();
        const bool onButton = QRect(holder->mapToGlobal(QPoint(0, 0)), holder->size()).contains(global);
        // Written at each press outside, so a press that falls elsewhere lifts the block set by an
        // earlier one on the button.
        setAttribute(Qt::WA_NoMouseReplay, onButton);
        // QWidget's own handler is called because it is the one that closes a popup on a press
        // outside it.
        QWidget::mousePressEvent(e);
        return;
    }
    TDBLookupList::mousePressEvent(e);
}

// The row is chosen before CloseUp, which writes the chosen value to the field. A release outside
// the list still chooses the last marked row but leaves the list open.
void TPopupGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const bool inside = rect().contains(e->position().toPoint());
    base_.run([&] {
        releaseRow();
        if (inside)
            combo_->CloseUp();
    });
}

// ---------------------------------------------------------------- TDBLookupCombo

TDBLookupCombo::TDBLookupCombo(QWidget* parent) : QLineEdit(parent), base_(this, this) {
    base_.clicksOnRelease = true;
    link_.control = this;
    link_.onDataChange = [this] { base_.run([this] { dataChange(); }); };
    link_.onEditingChange = [this] { updateLook(); };
    link_.onActiveChange = [this] { base_.run([this] { activeChange(); }); };
    link_.onUpdateData = [this] { updateData(); };
    holder_ = new QWidget(this);
    holder_->setFocusPolicy(Qt::NoFocus);
    button_ = new QToolButton(holder_);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QToolButton::pressed, this, [this] { base_.run([this] { buttonPressed(); }); });
    grid_ = new TPopupGrid(this);
    base_.addFollower(&grid_->controlBase());
    grid_->OnClick = [this](QObject*) { listChosen(); };
    grid_->onLookupChange = [this] { lookupChanged(); };
    // textEdited comes only from the user's typing, textChanged also from setText, so OnChange
    // hears of loaded values too while textChange sees just the typing.
    connect(this, &QLineEdit::textEdited, this, [this] { textChange(); });
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            base_.run([this] { OnChange(this); });
    });
    // The button holder, the button and the list must exist by now: fontChanged gives the list its
    // font and places the button.
    fontChanged();
    resize(sizes::lookupCombo);
    placeButton();
    updateLook();
}

// The list is deleted here, not left to the parent's child cleanup, because hiding it calls back
// into the combo, which must still be whole at that moment.
TDBLookupCombo::~TDBLookupCombo() {
    grid_->OnClick = nullptr;
    grid_->onLookupChange = nullptr;
    closing_ = true;   // the drop-down's hide on the way out closes nothing up
    delete grid_;
}

void TDBLookupCombo::checkSources(db::DataSource* data, db::DataSource* lookup) const {
    if (sameSources(data, lookup))
        throw rtl::EInvalidOperation(kDuplicateSources);
}

void TDBLookupCombo::setDataSource(db::DataSource* src) {
    checkSources(src, lookupSource());
    link_.setDataSource(src);
    updateLook();
}

void TDBLookupCombo::setLookupSource(db::DataSource* src) {
    checkSources(dataSource(), src);
    grid_->setLookupSource(src);
    // The same field value can have another text under the new lookup source, so it is shown
    // again.
    dataChange();
    updateLook();
}

void TDBLookupCombo::setLookupDisplay(const QString& names) {
    grid_->setLookupDisplay(names);
    dataChange();
    updateLook();
}

void TDBLookupCombo::setLookupField(const QString& name) {
    grid_->setLookupField(name);
    dataChange();
    updateLook();
}

void TDBLookupCombo::setComboStyle(TDBLookupComboStyle s) {
    style_ = s;
    updateLook();
}

// Zero or less means no limit of its own, which is given to Qt as 32767, the default of QLineEdit.
void TDBLookupCombo::setMaxLengthSetting(int n) {
    maxLength_ = std::max(0, n);
    setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TDBLookupCombo::setReadOnly(bool on) {
    link_.setReadOnly(on);
    updateLook();
}

// Typing makes sense only when the text is the key itself. With the key in one field and a name
// shown from another, a typed name could not be stored, so the combo then takes choices from the
// list only. Without a data source typing is open.
bool TDBLookupCombo::canEdit() const {
    return !link_.dataSource() ||
           (grid_->valueField() == grid_->displayField() && style_ != csDropDownList);
}

// Adds edit state to canEdit(): the first tells whether typing is possible at all, this one
// whether a change may be made right now.
bool TDBLookupCombo::editable() const {
    return !link_.dataSource() || (link_.editing() && canEdit());
}

QString TDBLookupCombo::Value() const {
    return canEdit() ? text() : grid_->Value();
}

void TDBLookupCombo::setDisplayValue(const QString& t) {
    if (grid_->lookupActive() && t != text()) {
        grid_->setDisplayValue(t);
        setTextQuietly(grid_->DisplayValue());
    }
}

bool TDBLookupCombo::listVisible() const { return grid_->isVisible(); }

// loading_ marks the change as not typed; textChanged still fires, so OnChange is called. An equal
// text is left alone, which also keeps the cursor and the selection.
void TDBLookupCombo::setTextQuietly(const QString& t) {
    if (t == text())
        return;
    loading_ = true;
    setText(t);
    loading_ = false;
    update();
}

// Finds the display text for a key through the lookup dataset. The result is converted by the
// display field's data type before it becomes text; a key without a record gives an empty text.
QString TDBLookupCombo::displayOfKey(const QString& key) {
    db::Field* vf = grid_->valueField();
    db::Field* df = grid_->displayField();
    db::DataSet* ds = grid_->lookupModel().dataSet();
    if (!vf || !df || !ds || key.isEmpty())
        return {};
    return base_.readQuietly([&] {
        const QVariant v = ds->lookup(vf->fieldName(), key, df->fieldName());
        return v.isValid() ? db::storage::toVariant(df->dataType(), v).toString() : QString();
    });
}

// Shows a field value: the raw key while the lookup is closed, else its display text. For key "7"
// with a separate name field, setValue leaves the display text empty and displayOfKey supplies the
// name.
void TDBLookupCombo::showValue(const QString& v) {
    if (!grid_->lookupActive()) {
        setTextQuietly(v);
        return;
    }
    grid_->checkNotCircular();
    QString shown = grid_->DisplayValue();
    // Skips the lookup when the key and its text already stand. An empty display text does not
    // count, since with separate fields it may only mean that the text has not been looked up.
    if (v == grid_->Value() && text() == shown && !shown.isEmpty())
        return;
    grid_->setValue(v);
    shown = grid_->DisplayValue();
    // The key is stored, another field shows: its text in the lookup records.
    if (grid_->displayField() && grid_->displayField() != grid_->valueField())
        shown = displayOfKey(v);
    setTextQuietly(shown);
}

void TDBLookupCombo::dataChange() {
    db::Field* f = link_.field();
    if (f)
        showValue(f->asString());
    else
        setTextQuietly(QString());
    updateLook();
}

void TDBLookupCombo::activeChange() {
    // Emptying the list's key keeps showValue from taking its early return on a key left from
    // before the change.
    if (grid_->lookupActive())
        grid_->setValue(QString());
    dataChange();
}

void TDBLookupCombo::lookupChanged() {
    if (!grid_->lookupActive() && grid_->isVisible()) {
        // The lookup records went away under the open list: closed, nothing written.
        closing_ = true;
        grid_->hide();
        closing_ = false;
    }
    base_.run([this] { dataChange(); });
}

void TDBLookupCombo::updateData() {
    link_.field()->setAsString(canEdit() ? text() : grid_->Value());
}

void TDBLookupCombo::updateLook() {
    // Read-only follows canEdit(), not the edit state, so that typing can itself bring the field
    // into edit state. QLineEdit's setter is named in full because the combo's own setReadOnly
    // sets the link.
    const bool ro = !canEdit();
    if (isReadOnly() != ro)
        QLineEdit::setReadOnly(ro);
    update();
}

void TDBLookupCombo::fontChanged() {
    const int appHeight = QFontMetrics(QApplication::font()).height();
    const QFontMetrics fm(font());
    // With an application font 16 pixels high and a combo font of 20, the margin is 4 and the
    // minimum height 20 + 4 + 5 = 29.
    textMargin_ = std::min(appHeight, fm.height()) / 4;
    const int minimum = fm.height() + textMargin_ + 5;
    setMinimumHeight(minimum);
    resize(width(), std::max(minimum, sizeHint().height()));
    grid_->setFont(font());
    placeButton();
}

void TDBLookupCombo::placeButton() {
    // The holder fills the right edge over the client height (2 pixels of client edge).
    const int side = sizes::lookupButton;
    holder_->setGeometry(width() - 2 - side, 2, side, std::max(0, height() - 4));
    button_->setGeometry(0, 0, side, holder_->height());
    // The right margin keeps the edited text from running under the button.
    setTextMargins(0, 0, side + 2, 0);
}

void TDBLookupCombo::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    placeButton();
}

void TDBLookupCombo::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        button_->setEnabled(isEnabled());
}

// The combo can be moved to another window between two openings, so the filter is taken off the
// former window and put on the present one.
void TDBLookupCombo::watchWindow() {
    QWidget* w = window();
    if (w == watchedWindow_)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = w;
    if (w)
        w->installEventFilter(this);
}

bool TDBLookupCombo::eventFilter(QObject* watched, QEvent* e) {
    // closing_ is not set here, so the hide runs through listHidden and the value is written. The
    // event itself goes on to the window.
    if (watched == watchedWindow_ && e->type() == QEvent::WindowDeactivate && grid_->isVisible())
        grid_->hide();   // closes up
    return false;
}

bool TDBLookupCombo::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride && grid_->isVisible()) {
        // The open list's keys are the combo's, not the window's.
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
        case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Return: case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Accepting the override makes Qt deliver the key as an ordinary key press instead of
            // firing a shortcut of the window.
            e->accept();
            return true;
        default: break;
        }
    }
    return QLineEdit::event(e);
}

void TDBLookupCombo::DropDown() {
    if (grid_->isVisible() || width() < 21)
        return;
    // Runs before anything is measured, so a handler may still change the lookup records, the
    // options or the drop-down size.
    if (OnDropDown)
        OnDropDown(this);
    const int count = dropDownCount_ > 0 ? dropDownCount_ : 1;
    const int h = lookupListHeight(grid_->defaultRowHeight(), grid_->options() & TDBLookupList::loRowLines,
                                   count, grid_->titleOffset(), grid_->lookupRowCount());
    // A width of zero or less follows the combo, 2 pixels wider than it.
    const int w = dropDownWidth_ > 0 ? dropDownWidth_ : width() + 2;
    const QScreen* s = screen();
    const QRect screenRect = s ? s->geometry() : QRect(0, 0, 800, 600);
    const QPoint at = lookupListPosition(QRect(mapToGlobal(QPoint(0, 0)), size()), QSize(w, h), screenRect);
    if (lookupField().isEmpty())
        grid_->setDisplayValue(text());
    // Puts the lookup cursor on the record that matches the text before the list shows, because
    // highlightedRow() below compares only the cursor's row.
    locateText();
    grid_->setGeometry(QRect(at, QSize(w, h)));
    watchWindow();
    grid_->show();
    grid_->layoutColumns();
    // Scrolling waits until the list has its geometry and is shown, since the position depends on
    // the viewport's height.
    const int row = grid_->highlightedRow();
    if (row >= 0)
        grid_->scrollTo(grid_->lookupModel().index(row, 0), QAbstractItemView::PositionAtTop);
}

// Searches the key field for a record that starts with the text, ignoring case, and gives the list
// that record's full key: with "ab" typed, a record "Abel" is highlighted. The text in the combo
// stays as typed. Without a match the list's key is left alone.
void TDBLookupCombo::locateText() {
    db::Field* vf = grid_->valueField();
    db::DataSet* ds = grid_->lookupModel().dataSet();
    if (!grid_->lookupActive() || !vf || !ds)
        return;
    if (ds->locate(vf->fieldName(), text(), db::loCaseInsensitive | db::loPartialKey))
        grid_->setDisplayValue(vf->asString());
}

// Writes the value to the field, but only in edit state. A combo that can be typed in asks for
// that state here; for the others listChosen has asked already, so closing without a choice in
// browse state writes nothing. OnCloseUp runs even without a field.
void TDBLookupCombo::closeUpWork() {
    if (link_.field()) {
        if (canEdit())
            link_.edit();
        if (link_.editing())
            link_.field()->setAsString(Value());
    }
    if (OnCloseUp)
        OnCloseUp(this);
}

// closing_ silences the hide event, so the closing work runs once, from here. It also runs when
// the list was not open.
void TDBLookupCombo::CloseUp() {
    if (grid_->isVisible()) {
        closing_ = true;
        grid_->hide();
        closing_ = false;
    }
    closeUpWork();
}

// Does the closing work for hides that CloseUp did not start, such as a press outside the list or
// the window losing activation.
void TDBLookupCombo::listHidden() {
    if (closing_)
        return;
    base_.run([this] { closeUpWork(); });
}

void TDBLookupCombo::listChosen() {
    link_.edit();
    // With a data source that did not enter edit state the choice is refused and the text stays;
    // without one it is taken over directly.
    if (link_.dataSource() && !link_.editing())
        return;
    link_.modified();
    loading_ = true;
    setText(grid_->DisplayValue());
    loading_ = false;
    if (hasFocus() && canEdit())
        selectAll();
}

void TDBLookupCombo::textChange() {
    if (loading_)
        return;
    // While the list is open the highlight follows the typing: the text is located again and the
    // list scrolled to the match.
    if (grid_->isVisible())
        base_.run([this] {
            locateText();
            const int row = grid_->highlightedRow();
            if (row >= 0)
                grid_->scrollTo(grid_->lookupModel().index(row, 0));
        });
    if (link_.editing())
        link_.modified();
}

void TDBLookupCombo::buttonPressed() {
    // The list opens only for a focused combo, since its keys are sent there. If the focus cannot
    // be had, nothing opens.
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        if (!hasFocus())
            return;
    }
    if (grid_->isVisible())
        CloseUp();
    else
        DropDown();
}

// Entering by mouse selects nothing here, because the press goes on to place the text cursor.
void TDBLookupCombo::enterControl(Qt::FocusReason reason) {
    if (autoSelect && canEdit() && reason != Qt::MouseFocusReason)
        selectAll();
}

bool TDBLookupCombo::exitControl() {
    // CloseUp writes the text or the chosen key to the field, so it has to come before the link
    // updates the record.
    CloseUp();
    link_.updateRecord();
    update();
    return true;
}

// Editing keys ask for edit state and are dropped if it is refused. Left, Right, Home and End pass
// only where the text can be edited. Up, Down and the page keys belong to the list: they move in
// it when it is open and open it otherwise, and do not reach the line edit.
void TDBLookupCombo::keyDownRules(int& key, Qt::KeyboardModifiers) {
    switch (key) {
    case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Insert:
        if (canEdit())
            link_.edit();
        if (!editable())
            key = 0;
        return;
    case Qt::Key_End: case Qt::Key_Home: case Qt::Key_Left: case Qt::Key_Right:
        if (!canEdit())
            key = 0;
        return;
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Up: case Qt::Key_Down:
        if (grid_->isVisible()) {
            link_.edit();
            // Moving in the list chooses a row, so with a data source it needs edit state.
            if (!link_.dataSource() || link_.editing())
                grid_->navigate(key);
        } else {
            DropDown();
        }
        key = 0;
        return;
    default:
        return;
    }
}

void TDBLookupCombo::charRules(QChar& key) {
    const char16_t c = key.unicode();
    db::Field* f = link_.field();
    // Tested before edit state is asked for, so a character the field refuses does not start an
    // edit.
    if (c >= 0x20 && canEdit() && f && !f->isValidChar(key)) {
        base_.beep();
        key = QChar();
        return;
    }
    // Backspace (0x08), paste (0x16) and cut (0x18) change the text just as printable characters
    // do, so they need edit state too.
    if (c == 0x08 || c == 0x16 || c == 0x18 || c >= 0x20) {
        if (canEdit())
            link_.edit();
        if (!editable()) {
            key = QChar();
            return;
        }
    } else if (c == u'\r') {
        key = QChar();
        return;
    } else if (c == 0x1B) {
        // On an open list Escape goes through CloseUp, which still runs the closing work; only
        // with the list closed does it reset the link.
        if (grid_->isVisible()) {
            CloseUp();
        } else {
            link_.reset();
            selectAll();
        }
        key = QChar();
        return;
    }
    // Letters A to Z, digits, the dot and the underscore open the list. A space or an accented
    // letter is typed without opening it.
    const bool opens = c == u'.' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'a' && c <= u'z');
    if (opens && !grid_->isVisible())
        DropDown();
}

// Asking has an effect: the field is brought into edit state first if it can be.
bool TDBLookupCombo::mayChange() {
    if (canEdit())
        link_.edit();
    return editable();
}

void TDBLookupCombo::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && !canEdit()) {
        // A combo that cannot edit opens and closes like its button.
        base_.run([this] { buttonPressed(); });
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void TDBLookupCombo::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt reports the second of two quick presses as a double click, so it is treated as a press;
    // otherwise the list would miss that toggle.
    if (e->button() == Qt::LeftButton && !canEdit()) {
        mousePressEvent(e);
        return;
    }
    QLineEdit::mouseDoubleClickEvent(e);
}

void TDBLookupCombo::mouseMoveEvent(QMouseEvent* e) {
    if ((e->buttons() & Qt::LeftButton) && grid_->isVisible()) {
        // Dragging over the open list hands the press to it.
        const QPoint global = e->globalPosition().toPoint();
        // The combo keeps the mouse while the button is down, so the move arrives here and must be
        // mapped over global coordinates.
        const QPoint in = grid_->viewport()->mapFromGlobal(global);
        if (grid_->viewport()->rect().contains(in)) {
            // The first move inside the list counts as the press that starts the selection; later
            // ones only drag it.
            if (!grid_->selecting_)
                base_.run([&] { grid_->pressRow(in); });
            else
                grid_->dragRow(in);
            return;
        }
    }
    QLineEdit::mouseMoveEvent(e);
}

void TDBLookupCombo::paintEvent(QPaintEvent* e) {
    if (canEdit()) {
        QLineEdit::paintEvent(e);
        return;
    }
    // The face of a combo that cannot edit: a frame, the control colour and
    // the text clipped short of the button, highlighted while focused.
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(clWindowFrame));
    QColor face = ColorToQColor(base_.color());
    if (!face.isValid())
        face = palette().color(QPalette::Base);
    p.fillRect(rect().adjusted(1, 1, -1, -1), face);
    // Ends 2 pixels short of the button: with the holder at x 100 the width is 96, so the area
    // covers 2 to 97.
    QRect area(2, 2, std::max(0, holder_->x() - 2 - 2), std::max(0, height() - 4));
    QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    // While the list is open the highlight is shown there, so the combo's face is drawn plain even
    // with the focus.
    if (hasFocus() && !grid_->isVisible()) {
        p.fillRect(area, palette().color(QPalette::Highlight));
        ink = palette().color(QPalette::HighlightedText);
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        fr.rect = area;
        fr.backgroundColor = palette().color(QPalette::Highlight);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }
    p.setClipRect(area);
    p.setPen(ink);
    p.setFont(font());
    const QRect textRect(area.left() + 1, textMargin_, area.width() - 1, height() - textMargin_);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
}

QMenu* TDBLookupCombo::contextMenu() { return base_.editMenu(this); }

void TDBLookupCombo::contextMenuEvent(QContextMenuEvent* e) {
    // exec blocks until the menu closes, and the pointer then deletes it.
    std::unique_ptr<QMenu> menu(contextMenu());
    menu->exec(e->globalPos());
}

} // namespace controls
