#pragma once
// The data-aware controls card windows place for fields of a dataset: the
// edit, the label, the check box, the radio group and the memo. Each binds
// one field through its own db::FieldDataLink, published as DataSource and
// DataField (the runtime sets both by name).
//
// Edits are gated rather than made read-only: a data edit stays writable and
// lets no change in (keys, paste, cut, drop, input method, the context menu's
// Undo, Redo, Cut, Paste and Delete) unless its link answers edit(); it is
// Qt-read-only only while the link cannot modify, so the caret stays.
#include "controls/controlbase.h"
#include "controls/fontobject.h"
#include "controls/maskedit.h"
#include "controls/radiogroup.h"
#include "platform/db/datasource.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

class QMenu;

namespace controls {

// The platform's data-aware edit: edit text while focused and able to
// modify, display text otherwise; the field's edit mask on every data
// change; MaxLength from a string field's size while it is 0; the field's
// alignment while not focused; Escape resets and selects all; characters the
// field refuses beep; the value is written on exit, and a write that fails
// keeps the focus in the edit with its text selected (OnExit does not run).
class DataEdit : public MaskEdit, public Control {
    Q_OBJECT
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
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
    explicit DataEdit(QWidget* parent = nullptr);
    ~DataEdit() override;

    db::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(db::DataSource* src);
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    bool readOnly() const { return link_.readOnly(); }
    void setReadOnly(bool on);
    int maxLengthSetting() const { return maxLength_; }
    void setMaxLengthSetting(int n);
    bool autoSelect = true;

    db::Field* field() const { return link_.field(); }
    db::FieldDataLink& dataLink() { return link_; }
    // The text the field receives (without literals when the mask saves none).
    QString Text() const { return fieldText(); }
    // The standard menu with its text-changing actions behind the edit gate.
    QMenu* contextMenu();

    TNotifyEvent OnChange;

protected:
    void enterControl(Qt::FocusReason reason) override;
    bool exitControl() override;
    void afterRefocus() override;
    void keyDownRules(int& key, Qt::KeyboardModifiers shift) override;
    void charRules(QChar& key) override;
    bool changesValue(const QKeyEvent& e) const override { return changesText(e, false); }
    bool mayChange() override;
    void fontChanged() override;

    void contextMenuEvent(QContextMenuEvent* e) override;

    // Shows the field's value (the platform's DataChange).
    virtual void dataChange();
    void updateData();
    void editingChange();
    bool focused() const { return focused_; }
    void setFocused(bool on);

    db::FieldDataLink link_;
    ControlBase base_;

private:
    void showText(const QString& text);
    void followLink();

    int maxLength_ = 0;
    bool focused_ = false;
    bool loading_ = false;
    bool dirty_ = false;        // typed into since the last load
    bool loadedOnce_ = false;
    QString loaded_;
    int pendingCaret_ = -1;     // where a refused incomplete text puts the caret
};

class TDBEdit : public DataEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr) : DataEdit(parent) {}
};

// The field's display text as a plain-text label; AutoSize (false by
// default) sizes the label to its text whenever the text or font changes.
class TDBText : public QLabel, public Control {
    Q_OBJECT
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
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
    explicit TDBText(QWidget* parent = nullptr);
    ~TDBText() override;

    db::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(db::DataSource* src) { link_.setDataSource(src); }
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    db::Field* field() const { return link_.field(); }

protected:
    void applyTabStop(bool) override {}   // a label takes no focus
    void fontChanged() override { adjustBounds(); }

private:
    void dataChange();
    void adjustBounds();

    db::FieldDataLink link_;
    ControlBase base_;
    bool autoSize_ = false;
};

// Null shows as partially checked without turning Qt's tristate clicking on.
// OnClick fires on every state change, also those a scroll makes.
class TDBCheckBox : public QCheckBox, public Control {
    Q_OBJECT
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(QString ValueChecked READ valueChecked WRITE setValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ valueUnchecked WRITE setValueUnchecked)
    Q_PROPERTY(bool AllowGrayed MEMBER allowGrayed)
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
    explicit TDBCheckBox(QWidget* parent = nullptr);
    ~TDBCheckBox() override;

    db::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(db::DataSource* src) { link_.setDataSource(src); }
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    bool readOnly() const { return link_.readOnly(); }
    void setReadOnly(bool on) { link_.setReadOnly(on); }
    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    // Each may hold several values separated by ";"; setting one shows the
    // field's state again.
    QString valueChecked() const { return valueChecked_; }
    void setValueChecked(const QString& values);
    QString valueUnchecked() const { return valueUnchecked_; }
    void setValueUnchecked(const QString& values);
    bool allowGrayed = false;

    db::Field* field() const { return link_.field(); }
    bool Checked() const { return checkState() == Qt::Checked; }
    Qt::CheckState State() const { return checkState(); }
    // Sets the state as the platform does: a change is a click.
    void setState(Qt::CheckState s);

protected:
    void nextCheckState() override;
    bool exitControl() override;
    void charRules(QChar& key) override;
    void fontChanged() override;

private:
    Qt::CheckState fieldState() const;
    void dataChange();
    void updateData();

    db::FieldDataLink link_;
    ControlBase base_;
    QString caption_;
    QString valueChecked_ = QStringLiteral("True");
    QString valueUnchecked_ = QStringLiteral("False");
};

// Value of button i: line i of Values when it exists and is not empty, else
// line i of Items. Showing a field's text selects the first button whose value
// equals it exactly, or none. Every change of the value fires OnChange.
class TDBRadioGroup : public CustomRadioGroup {
    Q_OBJECT
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(QStringList Values READ values WRITE setValues)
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
    explicit TDBRadioGroup(QWidget* parent = nullptr);
    ~TDBRadioGroup() override;

    db::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(db::DataSource* src) { link_.setDataSource(src); }
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    bool readOnly() const { return link_.readOnly(); }
    void setReadOnly(bool on) { link_.setReadOnly(on); }
    // Setting either reloads the selection from the field.
    void setItems(const QStringList& items);
    QStringList values() const { return values_; }
    void setValues(const QStringList& values);

    db::Field* field() const { return link_.field(); }
    QString Value() const { return value_; }
    void setValue(const QString& v);
    QString buttonValue(int i) const;

    TNotifyEvent OnChange;

protected:
    bool canModify() override;
    void changed() override;
    bool exitControl() override;
    void charRules(QChar& key) override;

private:
    void dataChange();
    void selectValue();

    db::FieldDataLink link_;
    QStringList values_;
    QString value_;
    bool inSetValue_ = false;
};

// For a blob field the memo loads the field's text when AutoDisplay is on
// (or when it is loaded already and the dataset edits); otherwise it shows
// the field's label in parentheses until Enter or a double click loads it.
// Another field shows its edit text while focused and able to modify, its
// display text otherwise. It lets no typing in until its link edits.
class TDBMemo : public QPlainTextEdit, public Control {
    Q_OBJECT
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(bool AutoDisplay READ autoDisplay WRITE setAutoDisplay)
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
    explicit TDBMemo(QWidget* parent = nullptr);
    ~TDBMemo() override;

    db::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(db::DataSource* src) { link_.setDataSource(src); }
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    bool readOnly() const { return link_.readOnly(); }
    void setReadOnly(bool on) { link_.setReadOnly(on); }
    bool autoDisplay() const { return autoDisplay_; }
    void setAutoDisplay(bool on);

    db::Field* field() const { return link_.field(); }
    bool memoLoaded() const { return loaded_; }
    // Loads a blob field's text when it is not loaded yet.
    virtual void LoadMemo();
    QString Text() const { return toPlainText(); }
    // The standard menu with its text-changing actions behind the edit gate.
    QMenu* contextMenu();

    TNotifyEvent OnChange;

protected:
    void enterControl(Qt::FocusReason reason) override;
    bool exitControl() override;
    void afterRefocus() override;
    void keyDownRules(int& key, Qt::KeyboardModifiers shift) override;
    void charRules(QChar& key) override;
    bool changesValue(const QKeyEvent& e) const override { return changesText(e, true); }
    bool mayChange() override;
    void dblClick() override;

    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void dataChange();
    void editingChange();
    void updateData();
    void showText(const QString& text);

    db::FieldDataLink link_;
    ControlBase base_;
    bool autoDisplay_ = true;
    bool loaded_ = false;
    bool focused_ = false;
    bool loading_ = false;
};

// The values of a ";"-separated list, each trimmed.
QStringList valueList(const QString& text);

} // namespace controls
