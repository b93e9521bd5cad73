/*
 * Adapts Qt's edit, memo, check box and button widgets to the shared Control interface, each with
 * its own ControlBase. The constructors set default sizes and, for the check box and the buttons,
 * route Qt's signals through base_.run to Control::click. Captions are stored as given, while the
 * widget shows them after literalAmpersands.
 */
#include "controls/stdctrls.h"

namespace controls {

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(QWidget* parent) : QLineEdit(parent), base_(this, this) {
    base_.clicksOnRelease = true;
    resize(sizes::editWidth, sizeHint().height());
}

TEdit::~TEdit() = default;

void TEdit::setMaxLengthSetting(int n) {
    maxLength_ = std::max(0, n);
    // Zero or less means no limit of its own, and QLineEdit's default maximum applies: -5 is
    // stored as 0 and sets 32767.
    setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TEdit::enterControl(Qt::FocusReason reason) {
    // A mouse click places the caret, which selecting everything would undo, so only other ways
    // in, such as Tab, select.
    if (autoSelect && reason != Qt::MouseFocusReason)
        selectAll();
}

void TEdit::fontChanged() { resize(width(), sizeHint().height()); }

// ---------------------------------------------------------------- TMaskEdit

TMaskEdit::TMaskEdit(QWidget* parent) : MaskEdit(parent), base_(this, this) {
    base_.clicksOnRelease = true;
    resize(sizes::editWidth, sizeHint().height());
}

TMaskEdit::~TMaskEdit() = default;

void TMaskEdit::enterControl(Qt::FocusReason reason) {
    if (autoSelect && reason != Qt::MouseFocusReason)
        selectAll();
}

void TMaskEdit::fontChanged() { resize(width(), sizeHint().height()); }

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), base_(this, this) {
    base_.clicksOnRelease = true;
    // In a scroll area the mouse events go to the viewport, not to the memo itself.
    base_.watch(viewport());
    // Tab moves to the next control, as in a memo that wants no tabs.
    setTabChangesFocus(true);
    resize(sizes::memo);
    setScrollBars(ssNone);
}

TMemo::~TMemo() = default;

// Each line break becomes two characters, so positions here run ahead of the editor's: with three
// one-letter lines the last letter is at 6, not 4.
QString TMemo::Text() const {
    QString t = toPlainText();
    return t.replace(u'\n', QStringLiteral("\r\n"));
}

void TMemo::setText(const QString& text) {
    QString t = text;
    // The pairs go first; replacing single CRs first would turn each CR LF into two line breaks.
    setPlainText(t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'));
}

void TMemo::setScrollBars(TScrollStyle s) {
    scrollBars_ = s;
    const bool vertical = s == ssVertical || s == ssBoth;
    const bool horizontal = s == ssHorizontal || s == ssBoth;
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent), base_(this, this) {
    base_.setColorRole(QPalette::Window, clBtnFace);
    resize(sizes::checkBoxWidth, sizeHint().height());
    // stateChanged also fires when code changes the state, so that counts as a click too. The
    // Control:: prefix matters because Qt's buttons have a click() of their own.
    connect(this, &QCheckBox::stateChanged, this, [this] { base_.run([this] { Control::click(); }); });
}

TCheckBox::~TCheckBox() = default;

void TCheckBox::setCaption(const QString& text) {
    caption_ = text;
    setText(literalAmpersands(text));
}

void TCheckBox::fontChanged() { resize(width(), sizeHint().height()); }

// ---------------------------------------------------------------- TButton

TButton::TButton(QWidget* parent) : QPushButton(parent), base_(this, this) {
    base_.setColorRole(QPalette::Button, clBtnFace);
    // In a dialog a push button is auto-default, and Enter could then press it.
    setAutoDefault(false);
    setDefault(false);
    resize(sizes::button);
    connect(this, &QPushButton::clicked, this, [this] { base_.run([this] { Control::click(); }); });
}

TButton::~TButton() = default;

void TButton::setCaption(const QString& text) {
    caption_ = text;
    setText(literalAmpersands(text));
}

// ---------------------------------------------------------------- TSpeedButton

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent), base_(this, this) {
    base_.setColorRole(QPalette::Button, clBtnFace);
    // Pressing the button leaves the focus where it is, so the control in use is not left.
    setFocusPolicy(Qt::NoFocus);
    resize(sizes::speedButton);
    connect(this, &QToolButton::clicked, this, [this] { base_.run([this] { Control::click(); }); });
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::setCaption(const QString& text) {
    caption_ = text;
    setText(literalAmpersands(text));
}

// ---------------------------------------------------------------- TRadioGroup

TRadioGroup::TRadioGroup(QWidget* parent) : CustomRadioGroup(parent) {}

TRadioGroup::~TRadioGroup() = default;

} // namespace controls
