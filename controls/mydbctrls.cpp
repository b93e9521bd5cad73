/*
 * Binds Qt widgets to a database field or dataset, both showing its value and writing the user's
 * changes back. Each field control hangs callbacks on its link_: a data change refreshes the
 * widget, while user input first asks link_.edit() and then reports link_.modified(). Leaving a
 * control calls link_.updateRecord(), and the update callback puts the widget's value into the
 * field. Flags such as loading_, inSetValue_ and loaded_ keep values set by the program from
 * counting as edits. The navigator works on the whole dataset instead: it lays out and enables its
 * buttons from the dataset's state and turns clicks and keys into dataset calls.
 */
#include "controls/mydbctrls.h"

#include "platform/db/dbtypes.h"
#include "platform/db/field.h"
#include "platform/rtl/strutils.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace controls {

// Splits on semicolons and trims each part, so "Yes; Y" gives "Yes" and "Y". Empty parts are kept:
// "a;;b" has three entries, the middle one empty.
QStringList valueList(const QString& text) {
    QStringList out = text.split(u';');
    for (QString& s : out)
        s = s.trimmed();
    return out;
}

// ---------------------------------------------------------------- DataEdit

DataEdit::DataEdit(QWidget* parent) : MaskEdit(parent), base_(this, this) {
    base_.clicksOnRelease = true;
    link_.control = this;
    link_.onDataChange = [this] { dataChange(); };
    link_.onEditingChange = [this] { editingChange(); };
    link_.onUpdateData = [this] { updateData(); };
    link_.onActiveChange = [this] { followLink(); };
    resize(sizes::editWidth, sizeHint().height());
    // Qt emits textEdited for the user's edits but not for setText, so this is where typing marks
    // the text dirty and tells the link. The loading_ test also shuts out anything that arrives
    // while showText is filling the edit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (loading_)
            return;
        dirty_ = true;
        link_.modified();
    });
    // Unlike textEdited, textChanged also follows setText, so OnChange runs for values loaded from
    // the field as well as for typed ones.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            base_.run([this] { OnChange(this); });
    });
    dataChange();
}

DataEdit::~DataEdit() = default;

void DataEdit::setDataSource(db::DataSource* src) {
    link_.setDataSource(src);
    followLink();
}

void DataEdit::setReadOnly(bool on) {
    link_.setReadOnly(on);
    followLink();
}

// Zero, or a negative number turned into zero, means no limit was chosen; Qt then gets its own
// default of 32767. dataChange relies on that zero to know that it may take the limit from the
// size of a string field.
void DataEdit::setMaxLengthSetting(int n) {
    maxLength_ = std::max(0, n);
    setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void DataEdit::followLink() {
    // Read-only for Qt only while nothing can be written: a gated edit keeps its caret.
    const bool ro = !link_.canModify();
    if (isReadOnly() != ro)
        QLineEdit::setReadOnly(ro);
}

// loaded_ is the text last taken from the field and dirty_ says the edit may no longer show it.
// Suppose "10" was loaded and the user typed "12": once the field holds "12" and sends it back,
// the second test finds it already on screen, so only the bookkeeping changes. Calling setText
// there would move the caret and drop the undo history.
void DataEdit::showText(const QString& text) {
    if (loadedOnce_ && text == loaded_ && !dirty_)
        return;
    if (loadedOnce_ && !isMasked() && text == QLineEdit::text()) {
        // Already shown (the value typed was written): caret and undo stay.
        loaded_ = text;
        dirty_ = false;
        return;
    }
    loaded_ = text;
    loadedOnce_ = true;
    dirty_ = false;
    loading_ = true;
    setText(text);
    loading_ = false;
}

void DataEdit::dataChange() {
    db::Field* f = link_.field();
    Qt::Alignment align = Qt::AlignLeft;
    if (f) {
        // With the focus the text stays left aligned whatever the field asks for; the field's own
        // alignment comes back when the focus leaves.
        if (!focused_) {
            switch (f->alignment()) {
            case db::taRightJustify: align = Qt::AlignRight; break;
            case db::taCenter: align = Qt::AlignHCenter; break;
            case db::taLeftJustify: break;
            }
        }
        if (f->editMask() != editMask()) {
            setEditMask(f->editMask());
            dirty_ = true;   // the shown text is re-read under the new mask
        }
        if ((f->dataType() == db::FieldType::String || f->dataType() == db::FieldType::WideString) &&
            maxLength_ == 0 && f->size > 0)
            setMaxLengthSetting(f->size);
        // The plain editing form is shown only to a focused user who can modify the field;
        // otherwise the formatted display text appears. focused_ must therefore be up to date
        // before a refresh.
        showText(focused_ && link_.canModify() ? f->editText() : f->displayText());
    } else {
        if (!editMask().isEmpty()) {
            setEditMask(QString());
            dirty_ = true;
        }
        showText(QString());
    }
    align |= Qt::AlignVCenter;
    if (alignment() != align)
        setAlignment(align);
    followLink();
}

void DataEdit::editingChange() { followLink(); }

// The gap check comes before the write, so an incomplete masked value leaves the field as it was.
// The throw abandons the running update, and pendingCaret_ tells afterRefocus where the caret
// belongs.
void DataEdit::updateData() {
    const int missing = missingPosition();
    if (missing >= 0) {
        // Incomplete: not written, no message; the caret goes to the gap.
        pendingCaret_ = missing;
        base_.beep();
        throw db::AbortSignal{};
    }
    link_.field()->setAsString(Text());
}

void DataEdit::setFocused(bool on) {
    if (focused_ == on)
        return;
    // The flag changes before the reset, so that a refresh coming from the reset already picks the
    // text form and alignment for the new focus state.
    focused_ = on;
    link_.reset();
}

void DataEdit::enterControl(Qt::FocusReason reason) {
    setFocused(true);
    // A mouse click places the caret itself, so selecting everything is kept for focus gained in
    // other ways, such as Tab.
    if (autoSelect && reason != Qt::MouseFocusReason)
        selectAll();
}

bool DataEdit::exitControl() {
    // A stale caret position is cleared first, since updateData may set a new one during
    // updateRecord. If updateRecord throws, setFocused(false) is not reached and the control goes
    // on treating itself as focused, which suits a focus that has to return.
    pendingCaret_ = -1;
    link_.updateRecord();
    setFocused(false);
    return true;
}

void DataEdit::afterRefocus() {
    if (pendingCaret_ >= 0)
        setCursorPosition(pendingCaret_);
    else
        selectAll();
    pendingCaret_ = -1;
}

// Delete and Shift+Insert (paste) alter the text without passing through charRules as characters,
// so the link is put into edit mode here, ahead of the change. The key itself is left for the edit
// to handle.
void DataEdit::keyDownRules(int& key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_Delete || (key == Qt::Key_Insert && (shift & Qt::ShiftModifier)))
        link_.edit();
}

// Printable characters are first checked against the field, and a refused one beeps and is
// replaced by a null character. Backspace (0x08), Ctrl+V (0x16), Ctrl+X (0x18) and accepted
// characters start an edit, while Escape (0x1B) reloads the field's value. Ctrl+C (0x03) matches
// neither branch, so copying never opens an edit.
void DataEdit::charRules(QChar& key) {
    const char16_t c = key.unicode();
    if (c >= 0x20 && link_.field() && !link_.field()->isValidChar(key)) {
        base_.beep();
        key = QChar();
        return;
    }
    if (c == 0x08 || c == 0x16 || c == 0x18 || c >= 0x20) {
        link_.edit();
    } else if (c == 0x1B) {
        link_.reset();
        selectAll();
        key = QChar();
    }
}

bool DataEdit::mayChange() { return link_.edit(); }

void DataEdit::fontChanged() { resize(width(), sizeHint().height()); }


QMenu* DataEdit::contextMenu() { return base_.editMenu(this); }

void DataEdit::contextMenuEvent(QContextMenuEvent* e) {
    // The caller owns the menu that contextMenu() returns. exec blocks until the menu closes, so
    // the unique_ptr deletes it only after the chosen action has been picked.
    std::unique_ptr<QMenu> menu(contextMenu());
    menu->exec(e->globalPos());
}

// ---------------------------------------------------------------- TDBText

TDBText::TDBText(QWidget* parent) : QLabel(parent), base_(this, this) {
    base_.setUpLabel(this);
    link_.control = this;
    link_.onDataChange = [this] { dataChange(); };
}

TDBText::~TDBText() = default;

void TDBText::dataChange() {
    db::Field* f = link_.field();
    const QString t = f ? base_.readQuietly([f] { return f->displayText(); }) : QString();
    // Comparing first spares a relayout and resize on refreshes that bring the same text, as often
    // happens when scrolling through records.
    if (t != text()) {
        setText(t);
        adjustBounds();
    }
}

void TDBText::setAutoSize(bool on) {
    autoSize_ = on;
    adjustBounds();
}

void TDBText::adjustBounds() {
    if (!autoSize_)
        return;
    const QFontMetrics fm(font());
    // An empty text is measured as a single space, so the label keeps the height of one line
    // instead of collapsing. The first line counts with the full font height and each further one
    // with the line spacing: three lines at height 15 and spacing 16 give 15 + 2 * 16 = 47.
    const QStringList lines = (text().isEmpty() ? QStringLiteral(" ") : text()).split(u'\n');
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    resize(w, fm.height() + (int(lines.size()) - 1) * fm.lineSpacing());
}

// ---------------------------------------------------------------- TDBCheckBox

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent), base_(this, this) {
    base_.setColorRole(QPalette::Window, clBtnFace);
    resize(sizes::checkBoxWidth, sizeHint().height());
    link_.control = this;
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateData(); };
    // stateChanged also follows setState, so the click event fires when a new record changes the
    // box, not only when the user does. setState returns early on an equal state, which keeps a
    // refresh without change silent.
    connect(this, &QCheckBox::stateChanged, this, [this] { base_.run([this] { Control::click(); }); });
    dataChange();
}

TDBCheckBox::~TDBCheckBox() = default;

void TDBCheckBox::setCaption(const QString& text) {
    // caption_ keeps the text as it was given, because the button's own text has gone through
    // literalAmpersands; Qt reads a single ampersand there as a shortcut mark.
    caption_ = text;
    setText(literalAmpersands(text));
}

void TDBCheckBox::setValueChecked(const QString& values) {
    valueChecked_ = values;
    dataChange();
}

void TDBCheckBox::setValueUnchecked(const QString& values) {
    valueUnchecked_ = values;
    dataChange();
}

void TDBCheckBox::setState(Qt::CheckState s) {
    if (s == checkState())
        return;
    // Partially checked turns Qt's tristate flag on; nextCheckState ignores it.
    setCheckState(s);
}

// A missing field or a null value shows as grayed, and a Boolean field is read directly. Other
// types are compared with the entries of the two lists, the checked list first, so a value found
// in both counts as checked. With valueChecked_ "Yes;Y" the text "Y" gives Checked, and a text in
// neither list gives PartiallyChecked.
Qt::CheckState TDBCheckBox::fieldState() const {
    db::Field* f = link_.field();
    if (!f || f->isNull())
        return Qt::PartiallyChecked;
    if (f->dataType() == db::FieldType::Boolean)
        return f->asBoolean() ? Qt::Checked : Qt::Unchecked;
    const QString text = f->editText();
    auto matches = [&](const QString& list) {
        for (const QString& v : valueList(list))
            if (rtl::SameUpper(v, text))
                return true;
        return false;
    };
    if (matches(valueChecked_))
        return Qt::Checked;
    if (matches(valueUnchecked_))
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

void TDBCheckBox::dataChange() { setState(fieldState()); }

// The reverse of fieldState: grayed becomes null, and a non-Boolean field receives the first entry
// of the matching list. With "Yes;Y" a record that held "Y" reads as checked, but ticking the box
// again writes "Yes". The order of the entries therefore decides what is stored.
void TDBCheckBox::updateData() {
    db::Field* f = link_.field();
    if (checkState() == Qt::PartiallyChecked)
        f->clear();
    else if (f->dataType() == db::FieldType::Boolean)
        f->setAsBoolean(Checked());
    else
        f->setAsString(valueList(Checked() ? valueChecked_ : valueUnchecked_).value(0));
}

// Replaces Qt's own cycle. The link is asked before anything moves, so a refused edit leaves the
// box unchanged. With allowGrayed the cycle is unchecked, grayed, checked; without it the user
// cannot reach grayed, but a box grayed by a null field still goes on to checked.
void TDBCheckBox::nextCheckState() {
    base_.run([this] {
        if (!link_.edit())
            return;
        switch (checkState()) {
        case Qt::Unchecked: setState(allowGrayed ? Qt::PartiallyChecked : Qt::Checked); break;
        case Qt::Checked: setState(Qt::Unchecked); break;
        case Qt::PartiallyChecked: setState(Qt::Checked); break;
        }
        link_.modified();
    });
}

bool TDBCheckBox::exitControl() {
    link_.updateRecord();
    return true;
}

void TDBCheckBox::charRules(QChar& key) {
    const char16_t c = key.unicode();
    if (c == 0x08 || c == u' ')
        link_.edit();
    else if (c == 0x1B)
        link_.reset();
}

void TDBCheckBox::fontChanged() { resize(width(), sizeHint().height()); }

// ---------------------------------------------------------------- TDBRadioGroup

TDBRadioGroup::TDBRadioGroup(QWidget* parent) : CustomRadioGroup(parent) {
    link_.control = this;
    link_.onDataChange = [this] { dataChange(); };
    // Writes value_ rather than the text of the selected button, so a value that belongs to no
    // button is kept as it is.
    link_.onUpdateData = [this] { link_.field()->setAsString(value_); };
}

TDBRadioGroup::~TDBRadioGroup() = default;

// An entry in values_ stands for the button when there is one and it is not empty; otherwise the
// caption does. Items "Low" and "High" with the single value "1" give "1" for the first button and
// "High" for the second. An index out of range gives an empty string.
QString TDBRadioGroup::buttonValue(int i) const {
    if (i >= 0 && i < values_.size() && !values_[i].isEmpty())
        return values_[i];
    if (i >= 0 && i < items().size())
        return items()[i];
    return {};
}

// The first button with an equal value wins, and -1 leaves none selected when no button fits.
// inSetValue_ is raised around setItemIndex so that changed() does not take this selection for the
// user's.
void TDBRadioGroup::selectValue() {
    int index = -1;
    for (int i = 0; i < buttonCount(); ++i)
        if (buttonValue(i) == value_) {
            index = i;
            break;
        }
    inSetValue_ = true;
    setItemIndex(index);
    inSetValue_ = false;
}

void TDBRadioGroup::setValue(const QString& v) {
    if (v == value_)
        return;
    value_ = v;
    selectValue();
    if (OnChange)
        OnChange(this);
}

void TDBRadioGroup::dataChange() {
    db::Field* f = link_.field();
    setValue(f ? f->editText() : QString());
}

void TDBRadioGroup::setItems(const QStringList& items) {
    CustomRadioGroup::setItems(items);
    dataChange();
    // Needed although dataChange has just run: setValue returns early when the value is the same,
    // yet the new captions can put that value on another button or on none.
    selectValue();
}

void TDBRadioGroup::setValues(const QStringList& values) {
    values_ = values;
    dataChange();
    selectValue();
}

bool TDBRadioGroup::canModify() { return link_.edit(); }

// Handles a selection made by the user. value_ is brought up to date before the link hears of the
// change, because the update callback writes value_. The nested selectValue inside setValue does
// not come back here, since inSetValue_ is raised.
void TDBRadioGroup::changed() {
    if (inSetValue_)
        return;
    click();
    if (itemIndex() >= 0)
        setValue(buttonValue(itemIndex()));
    if (link_.editing())
        link_.modified();
}

bool TDBRadioGroup::exitControl() {
    link_.updateRecord();
    return true;
}

void TDBRadioGroup::charRules(QChar& key) {
    const char16_t c = key.unicode();
    if (c == 0x08 || c == u' ')
        link_.edit();
    else if (c == 0x1B)
        link_.reset();
}

// ---------------------------------------------------------------- TDBMemo

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), base_(this, this) {
    base_.clicksOnRelease = true;
    // In a QPlainTextEdit the mouse events go to the viewport, not to the widget itself, so the
    // viewport has to be watched too.
    base_.watch(viewport());
    setTabChangesFocus(true);
    resize(sizes::memo);
    link_.control = this;
    link_.onDataChange = [this] { dataChange(); };
    link_.onEditingChange = [this] { editingChange(); };
    link_.onActiveChange = [this] { editingChange(); };
    link_.onUpdateData = [this] { updateData(); };
    // Any change made outside showText counts as memo text. It is reported as a modification only
    // if the field's text was already loaded; otherwise it just marks the memo as loaded. OnChange
    // runs in both cases, and for loads as well.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) {
            if (loaded_)
                link_.modified();
            loaded_ = true;
        }
        if (OnChange)
            base_.run([this] { OnChange(this); });
    });
    dataChange();
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::setAutoDisplay(bool on) {
    if (autoDisplay_ == on)
        return;
    autoDisplay_ = on;
    if (on && link_.field() && link_.field()->isBlob())
        LoadMemo();
}

void TDBMemo::showText(const QString& text) {
    // The platform's memo text breaks lines with CR LF; the document with LF.
    QString t = text;
    // The pairs must be replaced before the lone CRs, or each CR LF would turn into two line
    // breaks. The comparison with the document comes after this, since toPlainText uses LF:
    // "a\r\nb" then equals a shown "a\nb" and caret and undo survive.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (t == toPlainText())
        return;
    loading_ = true;
    setPlainText(t);
    loading_ = false;
}

// loaded_ tells whether the memo shows real field content. A blob is read at once with
// autoDisplay_, or again while editing a memo already loaded; otherwise the field's name in
// parentheses stands in for it. In that state loaded_ is false, which makes charRules and
// mayChange refuse input to the placeholder. Fields that are not blobs always count as loaded.
void TDBMemo::dataChange() {
    db::Field* f = link_.field();
    if (!f) {
        showText(QString());
        loaded_ = false;
    } else if (f->isBlob()) {
        if (autoDisplay_ || (link_.editing() && loaded_)) {
            // LoadMemo returns at once when loaded_ is set, so the flag is dropped here to force a
            // new read.
            loaded_ = false;
            LoadMemo();
        } else {
            showText(QStringLiteral("(%1)").arg(f->displayName()));
            loaded_ = false;
        }
    } else {
        const bool edit = focused_ && link_.canModify();
        showText(base_.readQuietly([f, edit] { return edit ? f->editText() : f->displayText(); }));
        loaded_ = true;
    }
    editingChange();
}

void TDBMemo::LoadMemo() {
    db::Field* f = link_.field();
    if (loaded_ || !f || !f->isBlob())
        return;
    showText(base_.readQuietly([f] { return f->asString(); }));
    loaded_ = true;
    editingChange();
}

void TDBMemo::editingChange() {
    const bool ro = !link_.canModify();
    if (isReadOnly() != ro)
        QPlainTextEdit::setReadOnly(ro);
}

// Turns the line breaks back into CR LF, the reverse of showText: "a\nb" is stored as "a\r\nb".
// The work is done on a copy, so the document is not touched.
void TDBMemo::updateData() {
    QString t = toPlainText();
    link_.field()->setAsString(t.replace(u'\n', QStringLiteral("\r\n")));
}

void TDBMemo::enterControl(Qt::FocusReason) {
    focused_ = true;
    // Only fields that are not blobs have separate editing and display texts, so only they need a
    // reload on focus. For a blob loaded by hand, a refresh without autoDisplay_ would put the
    // placeholder back.
    if (!link_.field() || !link_.field()->isBlob())
        link_.reset();
}

bool TDBMemo::exitControl() {
    // The write comes while focused_ is still true. If it throws, the flag stays set and the text
    // is not switched to its display form.
    link_.updateRecord();
    focused_ = false;
    if (!link_.field() || !link_.field()->isBlob())
        link_.reset();
    return true;
}

void TDBMemo::afterRefocus() {}

void TDBMemo::keyDownRules(int& key, Qt::KeyboardModifiers shift) {
    if (loaded_ && (key == Qt::Key_Delete || (key == Qt::Key_Insert && (shift & Qt::ShiftModifier))))
        link_.edit();
}

void TDBMemo::charRules(QChar& key) {
    const char16_t c = key.unicode();
    if (!loaded_) {
        // Not loaded: Enter loads it; nothing is typed.
        if (c == u'\r')
            LoadMemo();
        key = QChar();
        return;
    }
    if (c >= 0x20 && link_.field() && !link_.field()->isValidChar(key)) {
        base_.beep();
        key = QChar();
        return;
    }
    if (c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x16 || c == 0x18 || c >= 0x20)
        link_.edit();
    else if (c == 0x1B)
        link_.reset();
}

// loaded_ is tested first, so a memo that still shows the placeholder does not even start an edit.
bool TDBMemo::mayChange() { return loaded_ && link_.edit(); }

void TDBMemo::dblClick() {
    if (!loaded_)
        LoadMemo();
    else
        Control::dblClick();
}

QMenu* TDBMemo::contextMenu() { return base_.editMenu(this); }

void TDBMemo::contextMenuEvent(QContextMenuEvent* e) {
    std::unique_ptr<QMenu> menu(contextMenu());
    menu->exec(e->globalPos());
}

// ---------------------------------------------------------------- navigator

NavigatorLayout navigatorLayout(QSize size, TNavButtonSet visible, TDBNavigator::TDBNavigatorKind kind,
                                bool aligned) {
    // Computes the bar's final size and a rectangle for each button without touching a widget, so
    // SetBounds, resizeEvent and the constructor share the same rules.
    const bool horizontal = kind == TDBNavigator::dbnHorizontal;
    int count = 0;
    for (int i = 0; i < TDBNavigator::ButtonCount; ++i)
        if (visible.testFlag(TDBNavigator::TNavButtonBit(1 << i)))
            ++count;
    // With no visible button the count is still one, which keeps the divisions below from dividing
    // by zero.
    count = std::max(count, 1);

    int width = size.width(), height = size.height();
    // Along the bar and across it.
    int& length = horizontal ? width : height;
    int& thickness = horizontal ? height : width;
    const QSize minimum = TDBNavigator::MinBtnSize;
    length = std::max(length, count * (horizontal ? minimum.width() : minimum.height()));
    thickness = std::max(thickness, horizontal ? minimum.height() : minimum.width());
    // A bar that is not aligned is cut to a whole number of equal buttons: 245 pixels for ten
    // buttons become 240. The cut cannot go below the minimum, because the length was already at
    // least count times the minimum. An aligned bar keeps its length and has to spread the
    // remainder.
    if (!aligned)
        length = length / count * count;

    NavigatorLayout out;
    out.size = QSize(width, height);
    const int space = length / count;
    const int extra = length - count * space;
    out.buttonWidth = horizontal ? space : width;
    out.buttonHeight = horizontal ? height : space;
    // Spreads the leftover pixels evenly instead of giving them all to the last buttons. For
    // length 243 and ten buttons, space is 24 and extra is 3; counter runs 5, 2, then -1, which
    // wraps to 9 and widens the second button. The sixth and ninth follow, so three buttons get 25
    // pixels and the total is exactly 243.
    int counter = count / 2;
    int pos = 0;
    for (int i = 0; i < TDBNavigator::ButtonCount; ++i) {
        QRect& r = out.buttons[size_t(i)];
        if (!visible.testFlag(TDBNavigator::TNavButtonBit(1 << i))) {
            // A hidden button is parked just past the edge of the bar, and uses up neither
            // position nor a share of the leftover pixels.
            r = horizontal ? QRect(width + 1, 0, out.buttonWidth, out.buttonHeight)
                           : QRect(0, height + 1, out.buttonWidth, out.buttonHeight);
            continue;
        }
        int own = space;
        if (extra != 0) {
            counter -= extra;
            if (counter < 0) {
                counter += count;
                ++own;
            }
        }
        r = horizontal ? QRect(pos, 0, own, height) : QRect(0, pos, width, own);
        pos += own;
    }
    return out;
}

namespace {

// The outline of a glyph on a 16 x 16 cell.
QPainterPath glyphPath(TNavigateBtn b) {
    QPainterPath p;
    QPainterPathStroker pen;
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    auto triangle = [&p](QPointF a, QPointF b, QPointF c) {
        p.addPolygon(QPolygonF({a, b, c, a}));
        p.closeSubpath();
    };
    // Turns a line into the outline of its stroke. glyphImage fills with a brush and no pen, so a
    // bare line would not show.
    auto stroke = [&](const QPainterPath& line, qreal width) {
        pen.setWidth(width);
        p.addPath(pen.createStroke(line));
    };
    switch (b) {
    case TDBNavigator::nbFirst:
        p.addRect(3, 4, 2, 8);
        triangle({11, 4}, {11, 12}, {6, 8});
        break;
    case TDBNavigator::nbPrior:
        triangle({10, 4}, {10, 12}, {5, 8});
        break;
    case TDBNavigator::nbNext:
        triangle({6, 4}, {6, 12}, {11, 8});
        break;
    case TDBNavigator::nbLast:
        triangle({5, 4}, {5, 12}, {10, 8});
        p.addRect(11, 4, 2, 8);
        break;
    case TDBNavigator::nbInsert:
        p.addRect(7, 3, 2, 10);
        p.addRect(3, 7, 10, 2);
        break;
    case TDBNavigator::nbDelete:
        p.addRect(3, 7, 10, 2);
        break;
    case TDBNavigator::nbEdit:
        triangle({4, 11}, {12, 11}, {8, 5});
        break;
    case TDBNavigator::nbPost: {
        QPainterPath check(QPointF(3.5, 8.5));
        check.lineTo(6.5, 11.5);
        check.lineTo(12.5, 4.5);
        stroke(check, 2);
        break;
    }
    case TDBNavigator::nbCancel: {
        QPainterPath cross(QPointF(4.5, 4.5));
        cross.lineTo(11.5, 11.5);
        cross.moveTo(11.5, 4.5);
        cross.lineTo(4.5, 11.5);
        stroke(cross, 2);
        break;
    }
    case TDBNavigator::nbRefresh: {
        QPainterPath arc;
        arc.arcMoveTo(3.5, 3.5, 9, 9, 60);
        arc.arcTo(3.5, 3.5, 9, 9, 60, 270);
        stroke(arc, 1.6);
        triangle({9.5, 1.5}, {13.5, 5.5}, {8.5, 6.5});
        break;
    }
    case TDBNavigator::nbApplyUpdates: {
        // A database with a check under it.
        QPainterPath drum;
        drum.addEllipse(3.5, 2.5, 9, 3);
        drum.moveTo(3.5, 4);
        drum.lineTo(3.5, 9);
        drum.moveTo(12.5, 4);
        drum.lineTo(12.5, 9);
        // Qt measures angles counterclockwise from three o'clock, so starting at 180 and sweeping
        // 180 draws the lower half of the ellipse, from the left wall to the right one.
        drum.arcMoveTo(3.5, 7.5, 9, 3, 180);
        drum.arcTo(3.5, 7.5, 9, 3, 180, 180);
        stroke(drum, 1.2);
        QPainterPath check(QPointF(5.5, 13));
        check.lineTo(7.5, 14.5);
        check.lineTo(11, 11.5);
        stroke(check, 1.6);
        break;
    }
    case TDBNavigator::nbCancelUpdates: {
        QPainterPath glass;
        glass.addEllipse(2.5, 2.5, 8, 8);
        stroke(glass, 1.6);
        QPainterPath handle(QPointF(9.5, 9.5));
        handle.lineTo(13.5, 13.5);
        stroke(handle, 2.4);
        break;
    }
    }
    // Parts of a glyph may overlap, as the two bars of nbInsert do in the middle. Under the
    // default odd-even rule that square would be left as a hole.
    p.setFillRule(Qt::WindingFill);
    return p;
}

QPixmap glyphImage(const QPainterPath& path, bool enabled) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (enabled) {
        painter.setBrush(ColorToQColor(clBtnText));
        painter.drawPath(path);
    } else {
        // Engraved: a light copy one pixel lower right under a grey one.
        painter.setBrush(ColorToQColor(clBtnHighlight));
        painter.drawPath(path.translated(1, 1));
        painter.setBrush(ColorToQColor(clBtnShadow));
        painter.drawPath(path);
    }
    return pm;
}

} // namespace

QIcon navigatorGlyph(TNavigateBtn b) {
    const QPainterPath path = glyphPath(b);
    QIcon icon;
    icon.addPixmap(glyphImage(path, true), QIcon::Normal);
    icon.addPixmap(glyphImage(path, false), QIcon::Disabled);
    return icon;
}

// ---- the button

TNavButton::TNavButton(TDBNavigator* navigator, int index)
    : QToolButton(navigator), nav_(navigator), index_(index) {
    // The buttons never take the focus; the bar holds it and remembers in focused_ which button
    // carries the mark.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    // Only the two single-step moves repeat while held: the first repeat comes after 400 ms, then
    // one every 100 ms.
    if (index == TDBNavigator::nbPrior || index == TDBNavigator::nbNext) {
        setAutoRepeat(true);
        setAutoRepeatDelay(400);
        setAutoRepeatInterval(100);
    }
    connect(this, &QAbstractButton::clicked, navigator, [this] { nav_->buttonClicked(this); });
}

void TNavButton::releaseHold() {
    released_ = true;
    setDown(false);   // also stops the repeat; the release then clicks nothing
}

void TNavButton::mousePressEvent(QMouseEvent* e) {
    released_ = false;
    // Runs before Qt handles the press, so if the bar takes the focus, the control losing it gets
    // its focus-out event before the click is acted on.
    nav_->buttonPressed(this);
    QToolButton::mousePressEvent(e);
}

void TNavButton::mouseMoveEvent(QMouseEvent* e) {
    // A released button stays up while the mouse is still held over it.
    if (released_) {
        e->accept();
        return;
    }
    QToolButton::mouseMoveEvent(e);
}

void TNavButton::mouseReleaseEvent(QMouseEvent* e) {
    QToolButton::mouseReleaseEvent(e);
    released_ = false;
}

void TNavButton::paintEvent(QPaintEvent* e) {
    QToolButton::paintEvent(e);
    if (!nav_->hasFocus() || nav_->FocusedButton() != index_)
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Always drawn while the bar has the focus, however it got it.
    option.state |= QStyle::State_KeyboardFocusChange;
    option.rect = rect().adjusted(3, 3, -3, -3);
    if (isDown())
        option.rect.translate(1, 1);
    option.backgroundColor = palette().color(QPalette::Button);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

// ---- the data link

void TNavDataLink::activeChanged() { nav_->activeChanged(); }
void TNavDataLink::dataSetChanged() { nav_->dataChanged(); }
void TNavDataLink::editingChanged() { nav_->editingChanged(); }

// ---- the bar

const QStringList& TDBNavigator::defaultHints() {
    // The position in this list is the button's number. applyHints reads one entry for each index
    // below ButtonCount, so the order and length must match the button numbering.
    static const QStringList hints = {
        QStringLiteral("First record"), QStringLiteral("Prior record"), QStringLiteral("Next record"),
        QStringLiteral("Last record"),  QStringLiteral("Insert record"), QStringLiteral("Delete record"),
        QStringLiteral("Edit record"),  QStringLiteral("Post edit"),     QStringLiteral("Cancel edit"),
        QStringLiteral("Refresh data"), QStringLiteral("Apply updates"), QStringLiteral("Locate data"),
    };
    return hints;
}

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent), base_(this, this) {
    find_ = new FindDialog(this);
    find_->FindMode = FindDialog::fmAnyPart;
    find_->FindScore = FindDialog::fsFromFirst;
    find_->FindOption |= db::loCaseInsensitive;
    find_->services = base_.services();
    // The buttons must exist before the calls below, since applyHints, setFlat, placeButtons and
    // activeChanged all go through buttons_.
    for (int i = 0; i < ButtonCount; ++i) {
        buttons_[size_t(i)] = new TNavButton(this, i);
        buttons_[size_t(i)]->setHidden(!visible_.testFlag(TNavButtonBit(1 << i)));
    }
    applyHints();
    base_.setTabStop(false);
    setFlat(false);
    // A new bar keeps its size until a size is set or it is shown.
    resize(sizes::navigator);
    placeButtons(navigatorLayout(size(), visible_, kind_, align_ != alNone));
    // Without a source every button is disabled from the start.
    activeChanged();
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::setServices(const Services& s) {
    base_.setServices(s);
    find_->services = base_.services();
}

void TDBNavigator::setDataSource(db::DataSource* src) {
    link_.setDataSource(src);
    find_->setDataSource(src);
    activeChanged();
}

void TDBNavigator::setVisibleButtons(TNavButtonSet set) {
    visible_ = set;
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[size_t(i)]->setHidden(!set.testFlag(TNavButtonBit(1 << i)));
    // The same bounds are passed on purpose: the new set of buttons can need a longer bar and
    // always needs a new division of the space. Setting equal geometry brings no resize event, so
    // SetBounds places the buttons itself.
    SetBounds(x(), y(), width(), height());
}

void TDBNavigator::setFlat(bool on) {
    flat_ = on;
    for (TNavButton* b : buttons_)
        b->setAutoRaise(on);
    // A raised bar paints as a panel; a flat one lets its parent show.
    setAutoFillBackground(!on);
    update();
}

void TDBNavigator::setHints(const QStringList& lines) {
    // A list equal to the defaults is stored as empty, so an empty hints_ means the default hints
    // are in use.
    hints_ = lines == defaultHints() ? QStringList() : lines;
    applyHints();
}

void TDBNavigator::applyHints() {
    const QStringList& defaults = defaultHints();
    for (int i = 0; i < ButtonCount; ++i) {
        QString hint = defaults[i];
        // Fallback works entry by entry: a list with an empty first entry and "Back" second keeps
        // "First record", shows "Back" and leaves the rest at their defaults. buttonHints_ holds
        // the text even while tooltips are switched off.
        if (i < hints_.size() && !hints_[i].isEmpty())
            hint = hints_[i];
        buttonHints_[size_t(i)] = hint;
        buttons_[size_t(i)]->setToolTip(showHint() ? hint : QString());
    }
}

void TDBNavigator::setShowHint(bool on) {
    base_.setShowHint(on);
    applyHints();
}

void TDBNavigator::setKind(TDBNavigatorKind k) {
    if (k == kind_)
        return;
    kind_ = k;
    // Width and height change places, so a 240 by 25 bar turns into a 25 by 240 one before the
    // layout applies its minimums.
    SetBounds(x(), y(), height(), width());
    update();
}

void TDBNavigator::setAlign(TAlign a) {
    align_ = a;
    SetBounds(x(), y(), width(), height());
}

void TDBNavigator::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const NavigatorLayout layout = navigatorLayout(QSize(AWidth, AHeight), visible_, kind_, align_ != alNone);
    {
        // setGeometry can call resizeEvent at once, which would lay the bar out a second time. The
        // guard makes that call return early and is lifted again at the end of the block.
        const QScopedValueRollback guard(inLayout_, true);
        setGeometry(ALeft, ATop, layout.size.width(), layout.size.height());
    }
    placeButtons(layout);
}

void TDBNavigator::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (inLayout_)
        return;
    // A size from outside (a parent's layout, the user): raised to what the
    // buttons need and cut like any other.
    const NavigatorLayout layout = navigatorLayout(size(), visible_, kind_, align_ != alNone);
    if (layout.size != size()) {
        const QScopedValueRollback guard(inLayout_, true);
        resize(layout.size);
    }
    placeButtons(layout);
}

void TDBNavigator::placeButtons(const NavigatorLayout& layout) {
    buttonWidth_ = layout.buttonWidth;
    buttonHeight_ = layout.buttonHeight;
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[size_t(i)]->setGeometry(layout.buttons[size_t(i)]);
}

bool TDBNavigator::event(QEvent* e) {
    // The glyphs are made when the widget is polished, just before it is first shown. A button
    // that already has an icon keeps it.
    if (e->type() == QEvent::Polish)
        for (int i = 0; i < ButtonCount; ++i)
            if (buttons_[size_t(i)]->icon().isNull())
                LoadGlyph(TNavigateBtn(i));
    return QWidget::event(e);
}

void TDBNavigator::LoadGlyph(TNavigateBtn Index) { button(Index)->setIcon(navigatorGlyph(Index)); }

// Qt sets this attribute when the widget itself is disabled, not when only its parent is, so the
// button rules follow the bar's own setting.
bool TDBNavigator::enabledFlag() const { return !testAttribute(Qt::WA_ForceDisabled); }

void TDBNavigator::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        activeChanged();
}

void TDBNavigator::activeChanged() {
    if (enabledFlag() && link_.active()) {
        dataChanged();
        editingChanged();
    } else {
        for (TNavButton* b : buttons_)
            b->setEnabled(false);
    }
}

// Each rule reads no more than bof, eof, the editing state and canModify:
// they run on every scroll. Apply and locate follow the active link (an
// editing change that a close brings must not enable them).
db::DataSet* TDBNavigator::ruledDataSet() const {
    return enabledFlag() && link_.active() ? link_.dataSet() : nullptr;
}

// Covers what depends on the cursor's position. The null test in "on" comes first in each
// condition, so ds is not touched when there is no dataset. bof and eof together mean an empty
// dataset, which rules out deleting; on the first of several records only bof is true, so First
// and Prior go off while Delete stays available.
void TDBNavigator::dataChanged() {
    db::DataSet* ds = ruledDataSet();
    const bool on = ds;
    const bool up = on && !ds->bof();
    const bool down = on && !ds->eof();
    button(nbFirst)->setEnabled(up);
    button(nbPrior)->setEnabled(up);
    button(nbNext)->setEnabled(down);
    button(nbLast)->setEnabled(down);
    button(nbDelete)->setEnabled(on && ds->canModify() && !(ds->bof() && ds->eof()));
    button(nbApplyUpdates)->setEnabled(on);
    button(nbCancelUpdates)->setEnabled(on);
}

// Covers what depends on the editing state: Edit is offered only outside an edit, Post and Cancel
// only during one, and all of them need a dataset that can be modified.
void TDBNavigator::editingChanged() {
    db::DataSet* ds = ruledDataSet();
    const bool on = ds;
    const bool canModify = on && ds->canModify();
    const bool editing = link_.editing();
    button(nbInsert)->setEnabled(canModify);
    button(nbRefresh)->setEnabled(canModify);
    button(nbEdit)->setEnabled(canModify && !editing);
    button(nbPost)->setEnabled(canModify && editing);
    button(nbCancel)->setEnabled(canModify && editing);
    button(nbApplyUpdates)->setEnabled(on);
    button(nbCancelUpdates)->setEnabled(on);
}

void TDBNavigator::BtnClick(TNavigateBtn Index) {
    // BeforeAction may run code that deletes the source or gives it another dataset. The QPointer
    // turns null in the first case, and the dataset is fetched only after the event, so the action
    // runs on what is current. OnClick fires even without an active source, but not when the
    // action throws.
    const QPointer<db::DataSource> src = dataSource();
    if (src && src->state() != db::DataSetState::Inactive) {
        if (BeforeAction)
            BeforeAction(this, Index);
        if (db::DataSet* ds = src ? src->dataSet() : nullptr) {
            switch (Index) {
            case nbFirst: ds->first(); break;
            case nbPrior: ds->prior(); break;
            case nbNext: ds->next(); break;
            case nbLast: ds->last(); break;
            case nbInsert: ds->insert(); break;
            case nbDelete:
                // With ConfirmDelete off the question is skipped and the record goes at once.
                // Otherwise any answer but Cancel lets the deletion proceed.
                if (!ConfirmDelete ||
                    services().dialogs->question(dialogs::Kind::OkCancel, tr("Delete record?")) !=
                        dialogs::Answer::Cancel)
                    ds->remove();
                break;
            case nbEdit: ds->edit(); break;
            case nbPost: ds->post(); break;
            case nbCancel: ds->cancel(); break;
            case nbRefresh: ds->refresh(); break;
            case nbApplyUpdates:
                // No dataset of this layer applies cached updates (MaxErrors
                // would be their error limit): only the events fire.
                break;
            case nbCancelUpdates: find_->Execute(); break;
            }
        }
    }
    if (OnClick)
        OnClick(this, Index);
}

void TDBNavigator::buttonClicked(TNavButton* b) {
    // The handlers run by BtnClick may destroy the button. Its index is copied beforehand and the
    // QPointer is tested before the release, so the button is not used after it is gone. The
    // rethrow leaves the error to base_.run.
    const QPointer<TNavButton> held(b);
    const TNavigateBtn index = TNavigateBtn(b->Index());
    base_.run([&] {
        try {
            BtnClick(index);
        } catch (...) {
            // The repeat stops before the error is shown.
            if (held)
                held->releaseHold();
            throw;
        }
    });
}

void TDBNavigator::buttonPressed(TNavButton* b) {
    const TNavigateBtn old = focused_;
    focused_ = TNavigateBtn(b->Index());
    // When the bar gains the focus here, focusInEvent repaints the newly marked button and the old
    // one showed no mark, so nothing else is needed. If the bar already had the focus, both
    // buttons must be repainted.
    if (tabStop() && !hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    if (hasFocus() && old != focused_) {
        button(old)->update();
        b->update();
    }
}

void TDBNavigator::moveFocusMark(TNavigateBtn to) {
    const TNavigateBtn old = focused_;
    focused_ = to;
    button(old)->update();
    button(to)->update();
}

void TDBNavigator::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    button(focused_)->update();
}

void TDBNavigator::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    button(focused_)->update();
}

// The arrows step to the nearest visible button, enabled or not, and do not wrap around: with only
// First and Last visible, Right goes from one straight to the other. Setting key to 0 marks it as
// used, even when the mark had nowhere to go.
void TDBNavigator::keyDownRules(int& key, Qt::KeyboardModifiers) {
    switch (key) {
    case Qt::Key_Right:
        for (int i = focused_ + 1; i < ButtonCount; ++i)
            if (visible_.testFlag(TNavButtonBit(1 << i))) {
                moveFocusMark(TNavigateBtn(i));
                break;
            }
        key = 0;
        break;
    case Qt::Key_Left:
        for (int i = focused_ - 1; i >= 0; --i)
            if (visible_.testFlag(TNavButtonBit(1 << i))) {
                moveFocusMark(TNavigateBtn(i));
                break;
            }
        key = 0;
        break;
    case Qt::Key_Space:
        // BtnClick does not look at the button's enabled state, so the keyboard path has to test
        // it here; for mouse clicks Qt does that.
        if (button(focused_)->isEnabled())
            BtnClick(focused_);
        key = 0;
        break;
    case Qt::Key_F3:
        // The last search again, as an exact match; nothing before a search.
        if (db::DataSet* ds = link_.dataSet(); ds && !find_->FindByField.isEmpty())
            ds->locate(find_->FindByField, find_->FindValue, find_->FindOption);
        key = 0;
        break;
    default:
        break;
    }
}

void TDBNavigator::applyTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

} // namespace controls
