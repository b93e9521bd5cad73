#pragma once
// The lookup list and combo: a field's value picked from the records of a
// second dataset, the lookup source. The list shows the lookup records (key
// field LookupField, columns LookupDisplay, the first of them the display
// field) and highlights the row whose key is its value; the combo is an edit
// with a drop-down button that opens the list as a pop-up (TPopupGrid).
//
// Combo predicates:
//   CanEdit:  no data source, or the list's key field is its display field
//             and Style is not csDropDownList;
//   Editable: no data source, or the field link edits and CanEdit holds.
// The combo is Qt-read-only (no caret) only while it cannot edit; otherwise
// it is gated like the data edits.
//
// Close-up (hide the list; when a field is linked, edit if CanEdit and, when
// the link then edits, write Value into the field; then OnCloseUp) runs on
// Escape with the list open, on the button while open, on mouse up in the
// list, when the list is closed from outside, and on exit, before the exit's
// write and OnExit. A change of active window is no exit and closes nothing
// up; a deactivated window closes its open list.
#include "controls/controlbase.h"
#include "controls/datasettablemodel.h"
#include "platform/db/datasource.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableView>

class QToolButton;

namespace controls {

class TDBLookupCombo;

// Height of the drop-down: (row height + 1 with row lines) x (item count +
// title offset) + 2; a list with fewer rows than the item count is sized for
// its rows, + 4 instead of + 2.
int lookupListHeight(int rowHeight, bool rowLines, int itemCount, int titleOffset, int rowCount);
// Where the drop-down opens: at the combo's left edge directly below it;
// above when below would pass the bottom of the screen, below again when
// above would pass the top.
QPoint lookupListPosition(const QRect& comboOnScreen, QSize list, const QRect& screen);

class TDBLookupList : public QTableView, public Control {
    Q_OBJECT
public:
    enum TDBLookupListOption { loColLines = 1, loRowLines = 2, loTitles = 4 };
    Q_DECLARE_FLAGS(TDBLookupListOptions, TDBLookupListOption)
    Q_FLAG(TDBLookupListOptions)
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)

private:
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(db::DataSource* LookupSource READ lookupSource WRITE setLookupSource)
    Q_PROPERTY(QString LookupDisplay READ lookupDisplay WRITE setLookupDisplay)
    Q_PROPERTY(QString LookupField READ lookupField WRITE setLookupField)
    Q_PROPERTY(TDBLookupListOptions Options READ options WRITE setOptions)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(TBorderStyle BorderStyle READ borderStyle WRITE setBorderStyle)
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
    explicit TDBLookupList(QWidget* parent = nullptr);
    ~TDBLookupList() override;

    // The field that receives the key (the combo's, for its drop-down).
    db::DataSource* dataSource() const { return valueLink().dataSource(); }
    void setDataSource(db::DataSource* src);   // raises the duplicate-source error
    QString dataField() const { return valueLink().fieldName(); }
    void setDataField(const QString& name) { valueLink().setFieldName(name); }
    bool readOnly() const { return valueLink().readOnly(); }
    void setReadOnly(bool on) { valueLink().setReadOnly(on); }
    db::DataSource* lookupSource() const { return model_.dataSource(); }
    void setLookupSource(db::DataSource* src);   // raises the duplicate-source error
    QString lookupDisplay() const { return lookupDisplay_; }
    void setLookupDisplay(const QString& names);   // raises "Field '%s' not found"
    QString lookupField() const { return lookupField_; }
    void setLookupField(const QString& name);      // raises "Field '%s' not found"
    TDBLookupListOptions options() const { return options_; }
    void setOptions(TDBLookupListOptions o);
    TBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TBorderStyle s);

    db::Field* field() const { return valueLink().field(); }
    QString Value() const { return value_; }
    void setValue(const QString& v);
    QString DisplayValue() const { return displayValue_; }
    void setDisplayValue(const QString& text);
    db::Field* valueField() const { return valueFld_; }
    db::Field* displayField() const { return displayFld_; }
    bool lookupActive() const { return model_.active(); }
    int titleOffset() const { return (options_ & loTitles) ? 1 : 0; }
    // The row painted as selected while the user selects, -1 for none.
    int hiliteRow() const { return hiliteRow_; }
    bool isHighlighted(int row) const;
    // The row under selection or, failing that, the lookup cursor's row when
    // its key is the value; -1 for none.
    int highlightedRow() const;
    int defaultRowHeight() const;
    int lookupRowCount() const { return model_.rowCount(); }
    DataSetTableModel& lookupModel() { return model_; }

    // The list may edit: no data source, or the field link edits.
    bool canEdit() const;
    // Rule 7: the row's texts become the display text and the value.
    void chooseRow(int row);
    // A navigation key (Up, Down, Page Up, Page Down, Home, End).
    void navigate(int key);
    // Both links active on one source or dataset: "Unable to use duplicate
    // DataSource and LookupSource".
    void checkNotCircular() const;
    // The lookup source became active or inactive, or its fields changed.
    std::function<void()> onLookupChange;

protected:
    friend class TDBLookupCombo;
    virtual db::FieldDataLink& valueLink() const { return link_; }
    // Re-finds the key and display fields; missing ones raise when asked.
    void resolveFields(bool report);
    void showFieldValue();
    void lookupActiveChanged();
    void layoutColumns();

    void keyDownRules(int& key, Qt::KeyboardModifiers shift) override;
    void charRules(QChar& key) override;
    bool exitControl() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void fontChanged() override;
    void resized() override { layoutColumns(); }
    int rowAtPoint(const QPoint& p) const;
    void pressRow(const QPoint& viewportPos);
    void dragRow(const QPoint& viewportPos);
    bool releaseRow();

    ControlBase base_;
    DataSetTableModel model_;
    mutable db::FieldDataLink link_;
    QString lookupDisplay_, lookupField_;
    QPointer<db::Field> valueFld_, displayFld_;
    QString value_, displayValue_;
    int hiliteRow_ = -1;
    bool foundValue_ = false;
    bool inCellSelect_ = false;
    bool selecting_ = false;
    TDBLookupListOptions options_;
    TBorderStyle borderStyle_ = bsSingle;
};

// The combo's drop-down: the list as a pop-up window, not a tab stop; keys go
// to the combo, which keeps the keyboard focus.
class TPopupGrid : public TDBLookupList {
    Q_OBJECT
public:
    explicit TPopupGrid(TDBLookupCombo* combo);
    TDBLookupCombo* combo() const { return combo_; }

protected:
    db::FieldDataLink& valueLink() const override;
    void applyTabStop(bool) override {}   // never a tab stop
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TDBLookupCombo* combo_;
};

class TDBLookupCombo : public QLineEdit, public Control {
    Q_OBJECT
public:
    enum TDBLookupComboStyle { csDropDown, csDropDownList };
    Q_ENUM(TDBLookupComboStyle)

private:
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(db::DataSource* LookupSource READ lookupSource WRITE setLookupSource)
    Q_PROPERTY(QString LookupDisplay READ lookupDisplay WRITE setLookupDisplay)
    Q_PROPERTY(QString LookupField READ lookupField WRITE setLookupField)
    Q_PROPERTY(controls::TDBLookupList::TDBLookupListOptions Options READ options WRITE setOptions)
    Q_PROPERTY(TDBLookupComboStyle Style READ comboStyle WRITE setComboStyle)
    Q_PROPERTY(bool AutoSelect MEMBER autoSelect)
    Q_PROPERTY(int DropDownCount READ dropDownCount WRITE setDropDownCount)
    Q_PROPERTY(int DropDownWidth READ dropDownWidth WRITE setDropDownWidth)
    Q_PROPERTY(int MaxLength READ maxLengthSetting WRITE setMaxLengthSetting)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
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
    explicit TDBLookupCombo(QWidget* parent = nullptr);
    ~TDBLookupCombo() override;

    db::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(db::DataSource* src);   // raises the duplicate-source error
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    db::DataSource* lookupSource() const { return grid_->lookupSource(); }
    void setLookupSource(db::DataSource* src);
    QString lookupDisplay() const { return grid_->lookupDisplay(); }
    void setLookupDisplay(const QString& names);
    QString lookupField() const { return grid_->lookupField(); }
    void setLookupField(const QString& name);
    TDBLookupList::TDBLookupListOptions options() const { return grid_->options(); }
    void setOptions(TDBLookupList::TDBLookupListOptions o) { grid_->setOptions(o); }
    // Style (QWidget has a style() of its own).
    TDBLookupComboStyle comboStyle() const { return style_; }
    void setComboStyle(TDBLookupComboStyle s);
    bool autoSelect = true;
    int dropDownCount() const { return dropDownCount_; }
    void setDropDownCount(int n) { dropDownCount_ = std::max(0, n); }
    int dropDownWidth() const { return dropDownWidth_; }
    void setDropDownWidth(int w) { dropDownWidth_ = std::max(0, w); }
    int maxLengthSetting() const { return maxLength_; }
    void setMaxLengthSetting(int n);
    bool readOnly() const { return link_.readOnly(); }
    void setReadOnly(bool on);

    db::Field* field() const { return link_.field(); }
    db::FieldDataLink& dataLink() { return link_; }
    TPopupGrid* grid() const { return grid_; }
    QWidget* buttonHolder() const { return holder_; }
    QToolButton* button() const { return button_; }
    int textMargin() const { return textMargin_; }

    bool canEdit() const;
    bool editable() const;
    // The key: the typed text when the combo can edit it, else the list's value.
    QString Value() const;
    QString DisplayValue() const { return text(); }
    void setDisplayValue(const QString& text);
    bool listVisible() const;

    void DropDown();
    void CloseUp();

    TNotifyEvent OnChange, OnCloseUp, OnDropDown;

    // The standard menu with its text-changing actions behind the gate.
    QMenu* contextMenu();

protected:
    friend class TPopupGrid;
    void enterControl(Qt::FocusReason reason) override;
    bool exitControl() override;
    void keyDownRules(int& key, Qt::KeyboardModifiers shift) override;
    void charRules(QChar& key) override;
    bool changesValue(const QKeyEvent& e) const override { return changesText(e, false); }
    bool mayChange() override;
    void fontChanged() override;
    void resized() override { placeButton(); }

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void dataChange();
    void updateData();
    void activeChange();
    void lookupChanged();
    QString displayOfKey(const QString& key);
    void locateText();
    void showValue(const QString& v);
    void setTextQuietly(const QString& t);
    void textChange();
    void listChosen();
    void listHidden();
    void buttonPressed();
    void placeButton();
    void updateLook();
    void closeUpWork();
    void watchWindow();
    void checkSources(db::DataSource* data, db::DataSource* lookup) const;

    db::FieldDataLink link_;
    ControlBase base_;
    TPopupGrid* grid_;
    QWidget* holder_;
    QToolButton* button_;
    TDBLookupComboStyle style_ = csDropDown;
    int dropDownCount_ = 8;
    int dropDownWidth_ = 0;
    int maxLength_ = 0;
    int textMargin_ = 0;
    bool loading_ = false;
    bool closing_ = false;
    QPointer<QWidget> watchedWindow_;
};

} // namespace controls

Q_DECLARE_OPERATORS_FOR_FLAGS(controls::TDBLookupList::TDBLookupListOptions)
