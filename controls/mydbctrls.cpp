#include "controls/mydbctrls.h"

#include "platform/db/dbtypes.h"
#include "platform/db/field.h"
#include "platform/rtl/strutils.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>

namespace controls {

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
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (loading_)
            return;
        dirty_ = true;
        link_.modified();
    });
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
    focused_ = on;
    link_.reset();
}

void DataEdit::enterControl(Qt::FocusReason reason) {
    setFocused(true);
    if (autoSelect && reason != Qt::MouseFocusReason)
        selectAll();
}

bool DataEdit::exitControl() {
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

void DataEdit::keyDownRules(int& key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_Delete || (key == Qt::Key_Insert && (shift & Qt::ShiftModifier)))
        link_.edit();
}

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
    connect(this, &QCheckBox::stateChanged, this, [this] { base_.run([this] { Control::click(); }); });
    dataChange();
}

TDBCheckBox::~TDBCheckBox() = default;

void TDBCheckBox::setCaption(const QString& text) {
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

void TDBCheckBox::updateData() {
    db::Field* f = link_.field();
    if (checkState() == Qt::PartiallyChecked)
        f->clear();
    else if (f->dataType() == db::FieldType::Boolean)
        f->setAsBoolean(Checked());
    else
        f->setAsString(valueList(Checked() ? valueChecked_ : valueUnchecked_).value(0));
}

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
    link_.onUpdateData = [this] { link_.field()->setAsString(value_); };
}

TDBRadioGroup::~TDBRadioGroup() = default;

QString TDBRadioGroup::buttonValue(int i) const {
    if (i >= 0 && i < values_.size() && !values_[i].isEmpty())
        return values_[i];
    if (i >= 0 && i < items().size())
        return items()[i];
    return {};
}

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
    selectValue();
}

void TDBRadioGroup::setValues(const QStringList& values) {
    values_ = values;
    dataChange();
    selectValue();
}

bool TDBRadioGroup::canModify() { return link_.edit(); }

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
    base_.watch(viewport());
    setTabChangesFocus(true);
    resize(sizes::memo);
    link_.control = this;
    link_.onDataChange = [this] { dataChange(); };
    link_.onEditingChange = [this] { editingChange(); };
    link_.onActiveChange = [this] { editingChange(); };
    link_.onUpdateData = [this] { updateData(); };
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
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (t == toPlainText())
        return;
    loading_ = true;
    setPlainText(t);
    loading_ = false;
}

void TDBMemo::dataChange() {
    db::Field* f = link_.field();
    if (!f) {
        showText(QString());
        loaded_ = false;
    } else if (f->isBlob()) {
        if (autoDisplay_ || (link_.editing() && loaded_)) {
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

void TDBMemo::updateData() {
    QString t = toPlainText();
    link_.field()->setAsString(t.replace(u'\n', QStringLiteral("\r\n")));
}

void TDBMemo::enterControl(Qt::FocusReason) {
    focused_ = true;
    if (!link_.field() || !link_.field()->isBlob())
        link_.reset();
}

bool TDBMemo::exitControl() {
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

} // namespace controls
