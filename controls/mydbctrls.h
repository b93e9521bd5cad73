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
#include "controls/finddialog.h"
#include "controls/fontobject.h"
#include "controls/maskedit.h"
#include "controls/radiogroup.h"
#include "platform/db/datasource.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <array>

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

// ---------------------------------------------------------------- navigator

class TDBNavigator;
struct NavigatorLayout;

// One button of the navigator. Prior and Next repeat while held (400 ms,
// then every 100 ms); a click that fails releases a held button until the
// mouse goes up. The button takes no focus: the navigator marks the focused
// one with a focus rectangle inset 3 pixels, 1 pixel lower right while it is
// pressed.
class TNavButton : public QToolButton {
    Q_OBJECT
public:
    TNavButton(TDBNavigator* navigator, int index);
    int Index() const { return index_; }
    // Stops the repeat and lets the button up.
    void releaseHold();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    TDBNavigator* nav_;
    int index_;
    bool released_ = false;
};

// The navigator's link: its button states follow the source's dataset.
class TNavDataLink : public db::DataLink {
public:
    explicit TNavDataLink(TDBNavigator* navigator) : nav_(navigator) {}

protected:
    void activeChanged() override;
    void dataSetChanged() override;
    void editingChanged() override;

private:
    TDBNavigator* nav_;
};

// The bar of twelve buttons that moves through the records of a data
// source, inserts, deletes, edits, posts, cancels and refreshes them, and
// offers apply-updates and locate (the find dialog; F3 repeats its last
// search). The buttons are placed by hand: every size set through Width,
// Height or SetBounds is cut at once to what the visible buttons fill, and
// a size imposed from outside is raised to the least the buttons need.
//
// Button states, while the navigator is enabled and its link is active
// (otherwise all are disabled):
//   First, Prior   not at the beginning of the dataset
//   Next, Last     not at its end
//   Delete         the dataset can be modified and is not both at the
//                  beginning and at the end
//   Insert, Refresh   the dataset can be modified
//   Edit           can be modified and not editing
//   Post, Cancel   can be modified and editing
//   Apply, Locate  always
class TDBNavigator : public QWidget, public Control {
    Q_OBJECT
public:
    enum TNavigateBtn {
        nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh,
        nbApplyUpdates, nbCancelUpdates,   // nbCancelUpdates is the locate button
    };
    Q_ENUM(TNavigateBtn)
    // Members of a button set: bit n stands for the button of ordinal n.
    enum TNavButtonBit {
        nbsFirst = 0x001, nbsPrior = 0x002, nbsNext = 0x004, nbsLast = 0x008, nbsInsert = 0x010,
        nbsDelete = 0x020, nbsEdit = 0x040, nbsPost = 0x080, nbsCancel = 0x100, nbsRefresh = 0x200,
        nbsApplyUpdates = 0x400, nbsCancelUpdates = 0x800,
    };
    Q_DECLARE_FLAGS(TNavButtonSet, TNavButtonBit)
    Q_FLAG(TNavButtonSet)
    enum TDBNavigatorKind { dbnHorizontal, dbnVertical };
    Q_ENUM(TDBNavigatorKind)
    // The platform's alignments; any but alNone only stops the width cut.
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
    Q_ENUM(TAlign)

    static constexpr int ButtonCount = 12;
    static constexpr QSize MinBtnSize{20, 18};
    static TNavButtonSet bit(TNavigateBtn b) { return TNavButtonSet::fromInt(1 << int(b)); }
    // nbFirst to nbRefresh.
    static constexpr TNavButtonSet::Int DefaultButtons = 0x3FF;
    // "First record" ... "Locate data", in button order.
    static const QStringList& defaultHints();

    using ENavClick = std::function<void(QObject* Sender, TNavigateBtn Button)>;

private:
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(TNavButtonSet VisibleButtons READ visibleButtons WRITE setVisibleButtons)
    Q_PROPERTY(int MaxErrors MEMBER MaxErrors)
    Q_PROPERTY(bool Flat READ flat WRITE setFlat)
    Q_PROPERTY(QStringList Hints READ hints WRITE setHints)
    Q_PROPERTY(TDBNavigatorKind Kind READ kind WRITE setKind)
    Q_PROPERTY(bool ConfirmDelete MEMBER ConfirmDelete)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(TAlign Align READ align WRITE setAlign)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)

public:
    explicit TDBNavigator(QWidget* parent = nullptr);
    ~TDBNavigator() override;

    db::DataSource* dataSource() const { return link_.dataSource(); }
    // Also the find dialog's source.
    void setDataSource(db::DataSource* src);
    TNavButtonSet visibleButtons() const { return visible_; }
    void setVisibleButtons(TNavButtonSet set);
    bool flat() const { return flat_; }
    void setFlat(bool on);
    // The user's hints: line i, when not empty, replaces the hint of button
    // i. Writing the default hints clears them.
    QStringList hints() const { return hints_; }
    void setHints(const QStringList& lines);
    TDBNavigatorKind kind() const { return kind_; }
    // A change swaps width and height.
    void setKind(TDBNavigatorKind k);
    bool tabStop() const { return base_.tabStop(); }
    void setTabStop(bool on) { base_.setTabStop(on); }
    bool showHint() const { return base_.showHint(); }
    // Each button's hint is its tool tip while on.
    void setShowHint(bool on);
    TAlign align() const { return align_; }
    void setAlign(TAlign a);
    bool visibleFlag() const { return !isHidden(); }
    void setLeft(int v) { SetBounds(v, y(), width(), height()); }
    void setTop(int v) { SetBounds(x(), v, width(), height()); }
    void setWidth(int v) { SetBounds(x(), y(), v, height()); }
    void setHeight(int v) { SetBounds(x(), y(), width(), v); }
    // Places the bar at the size its buttons fill (see navigatorLayout).
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    int MaxErrors = -1;
    bool ConfirmDelete = true;
    // Each with the navigator and the button. BeforeAction only when the
    // source is active, before the action; OnClick after it, always.
    ENavClick BeforeAction;
    ENavClick OnClick;

    // The action of a button on the source's dataset, when the source is
    // active: BeforeAction, the action, then OnClick (also without an active
    // source). Delete asks "Delete record?" first while ConfirmDelete.
    virtual void BtnClick(TNavigateBtn Index);

    TNavButton* button(TNavigateBtn b) const { return buttons_[size_t(b)]; }
    // The hint the button shows.
    QString buttonHint(TNavigateBtn b) const { return buttonHints_[size_t(b)]; }
    FindDialog* findDialog() const { return find_; }
    int ButtonWidth() const { return buttonWidth_; }
    int ButtonHeight() const { return buttonHeight_; }
    TNavigateBtn FocusedButton() const { return focused_; }

    const Services& services() const { return base_.services(); }
    void setServices(const Services& s);
    ControlBase& controlBase() override { return base_; }

protected:
    // Gives the button its two images, normal and disabled; buttons without
    // one get it when the bar is first polished.
    virtual void LoadGlyph(TNavigateBtn Index);

    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // Left and Right move the focus mark over the visible buttons, Space
    // clicks the focused button when enabled, F3 repeats the last search.
    void keyDownRules(int& key, Qt::KeyboardModifiers shift) override;
    // False: no focus at all (neither Tab nor a click), true: strong focus.
    void applyTabStop(bool on) override;

private:
    friend class TNavButton;
    friend class TNavDataLink;
    void activeChanged();
    void dataChanged();
    void editingChanged();
    bool enabledFlag() const;
    // The dataset the button rules read: none unless the bar is enabled and
    // its link active.
    db::DataSet* ruledDataSet() const;
    void applyHints();
    void placeButtons(const NavigatorLayout& layout);
    void buttonPressed(TNavButton* b);
    void buttonClicked(TNavButton* b);
    void moveFocusMark(TNavigateBtn to);

    TNavDataLink link_{this};
    ControlBase base_;
    std::array<TNavButton*, ButtonCount> buttons_{};
    std::array<QString, ButtonCount> buttonHints_;
    FindDialog* find_ = nullptr;
    TNavButtonSet visible_ = TNavButtonSet::fromInt(DefaultButtons);
    QStringList hints_;
    TDBNavigatorKind kind_ = dbnHorizontal;
    TAlign align_ = alNone;
    bool flat_ = false;
    int buttonWidth_ = 0, buttonHeight_ = 0;
    TNavigateBtn focused_ = nbFirst;
    bool inLayout_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBNavigator::TNavButtonSet)

using TNavigateBtn = TDBNavigator::TNavigateBtn;
using TNavButtonSet = TDBNavigator::TNavButtonSet;

// Where the navigator's buttons go, from the size asked for, the visible
// set, the kind and whether the bar is aligned:
// 1. count = the visible buttons, at least 1;
// 2. the bar is at least count x 20 by 18 (vertical: 20 by count x 18) and,
//    not aligned, its length is cut down to a multiple of count;
// 3. a button is length div count long and as thick as the bar;
// 4. the pixels left over (aligned bars only) go one each to spread-out
//    buttons: a counter starts at count div 2, falls by the extra for each
//    visible button, and a button whose turn takes it below 0 is 1 pixel
//    longer (the counter rises by count);
// 5. visible buttons edge to edge from the left (top); hidden ones parked
//    just outside the bar at the normal button size.
struct NavigatorLayout {
    QSize size;
    int buttonWidth = 0, buttonHeight = 0;
    std::array<QRect, TDBNavigator::ButtonCount> buttons;
};
NavigatorLayout navigatorLayout(QSize size, TNavButtonSet visible, TDBNavigator::TDBNavigatorKind kind,
                                bool aligned);

// The glyph of a button, drawn here: its normal and its disabled image.
QIcon navigatorGlyph(TNavigateBtn b);

} // namespace controls
