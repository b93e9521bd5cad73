#pragma once
// The plain controls card windows place for inputs bound to no field: the
// edit, the mask edit, the memo, the check box, the button, the speed button
// and the radio group. They share the layer's control base (services, events,
// the enter and exit rule, the published names) with the data-aware controls
// but are their siblings, never their bases: a cast to one class names one
// kind of control.
#include "controls/controlbase.h"
#include "controls/fontobject.h"
#include "controls/maskedit.h"
#include "controls/radiogroup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace controls {

class TEdit : public QLineEdit, public Control {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(int MaxLength READ maxLengthSetting WRITE setMaxLengthSetting)
    Q_PROPERTY(bool AutoSelect MEMBER autoSelect)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)
    QK_CONTROL_PROPERTIES

public:
    explicit TEdit(QWidget* parent = nullptr);
    ~TEdit() override;

    QString Text() const { return text(); }
    // 0: no limit.
    int maxLengthSetting() const { return maxLength_; }
    void setMaxLengthSetting(int n);
    bool autoSelect = true;

protected:
    void enterControl(Qt::FocusReason reason) override;
    bool changesValue(const QKeyEvent& e) const override { return changesText(e, false); }
    void fontChanged() override;

private:
    ControlBase base_;
    int maxLength_ = 0;
};

// An edit under a platform edit mask. Text is what a field would receive:
// the filled positions, the literals when the mask saves them, empty while
// nothing is filled.
class TMaskEdit : public MaskEdit, public Control {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QString EditText READ editText)
    Q_PROPERTY(QString EditMask READ editMask WRITE setEditMask)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool AutoSelect MEMBER autoSelect)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)
    QK_CONTROL_PROPERTIES

public:
    explicit TMaskEdit(QWidget* parent = nullptr);
    ~TMaskEdit() override;

    QString Text() const { return fieldText(); }
    bool autoSelect = true;

protected:
    void enterControl(Qt::FocusReason reason) override;
    bool changesValue(const QKeyEvent& e) const override { return changesText(e, false); }
    void fontChanged() override;

private:
    ControlBase base_;
};

// Text breaks its lines with CR LF, as the platform's memo does.
class TMemo : public QPlainTextEdit, public Control {
    Q_OBJECT
public:
    enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
    Q_ENUM(TScrollStyle)

private:
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(TScrollStyle ScrollBars READ scrollBars WRITE setScrollBars)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)
    QK_CONTROL_PROPERTIES

public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    QString Text() const;
    void setText(const QString& text);
    TScrollStyle scrollBars() const { return scrollBars_; }
    void setScrollBars(TScrollStyle s);

protected:
    bool changesValue(const QKeyEvent& e) const override { return changesText(e, true); }

private:
    ControlBase base_;
    TScrollStyle scrollBars_ = ssNone;
};

// OnClick fires on every change of the state, by the user or by code.
class TCheckBox : public QCheckBox, public Control {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE setChecked)
    Q_PROPERTY(bool AllowGrayed READ allowGrayed WRITE setAllowGrayed)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)
    QK_CONTROL_PROPERTIES

public:
    explicit TCheckBox(QWidget* parent = nullptr);
    ~TCheckBox() override;

    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    bool Checked() const { return checkState() == Qt::Checked; }
    bool allowGrayed() const { return isTristate(); }
    void setAllowGrayed(bool on) { setTristate(on); }

protected:
    void fontChanged() override;

private:
    ControlBase base_;
    QString caption_;
};

// Neither default nor auto-default: Enter in a card window is the controls'
// key, never a press of a button.
class TButton : public QPushButton, public Control {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)
    QK_CONTROL_PROPERTIES

public:
    explicit TButton(QWidget* parent = nullptr);
    ~TButton() override;

    QString caption() const { return caption_; }
    void setCaption(const QString& text);

private:
    ControlBase base_;
    QString caption_;
};

// A speed button never takes the focus: Tab and Enter pass it by, and a
// click leaves the focus where it was.
class TSpeedButton : public QToolButton, public Control {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)
    QK_CONTROL_PROPERTIES

public:
    explicit TSpeedButton(QWidget* parent = nullptr);
    ~TSpeedButton() override;

    QString caption() const { return caption_; }
    void setCaption(const QString& text);

protected:
    void applyTabStop(bool) override {}

private:
    ControlBase base_;
    QString caption_;
};

// The items are captions only; the selection is ItemIndex.
class TRadioGroup : public CustomRadioGroup {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(int ItemIndex READ itemIndex WRITE setItemIndex)
    Q_PROPERTY(int Columns READ columns WRITE setColumns)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)

public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    ~TRadioGroup() override;
};

} // namespace controls
