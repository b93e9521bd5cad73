#pragma once
// The record grid of card windows: the rows of one dataset, one column per
// field (or per column the card adds), titles, a record indicator, in-place
// editing, multi-row selection, check-box columns, lookup columns whose
// drop-down list comes from a second dataset, and the close-up event.
//
// The grid is a QTableView over the rows of its dataset, read by position
// (DataSetTableModel): nothing is copied, the cursor moves only when the row
// changes (DataSet::moveTo), and painting reads the visible cells only, each
// under a row context of its own row.
//
// The selected column is the grid's own state, so that the old column is
// still selected while ColExit runs: a column move writes the editor's
// pending text, runs ColExit, changes the column, then runs ColEnter. A move
// to another row posts through the dataset's browse-mode check; moving
// between the cells of one row posts nothing.
//
// Editor mode: Enter writes an open editor's text and closes it, or opens
// it on a cell without one, and the mode carries over to the next cell the
// grid moves to (without dgAlwaysShowEditor). F2, a printable character and
// a click on the current cell open the editor. Escape drops the editor's
// pending text; with none, it cancels the record.
//
// Keys typed into the editor reach the grid's key pipeline first (OnKeyDown,
// then the grid's rules); Up, Down, Page Up, Page Down, Escape, Insert and
// Ctrl+Delete are the grid's, Left, Right, Home and End only at the text's
// edge under dgAlwaysShowEditor. An open drop-down list takes the keys
// before anything else: Enter accepts, Escape closes, Alt+Up or Alt+Down
// toggle, the others move its highlight.
//
// Errors of the grid's own work (a refused toggle, a post failing on a row
// change, a missing key field) go through the services' runner once; the
// view then follows the dataset's record again.
#include "controls/controlbase.h"
#include "controls/datasettablemodel.h"
#include "controls/fontobject.h"
#include "controls/maskedit.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/rowselection.h"

#include <QHeaderView>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>

class QIODevice;
class QListWidget;
class QToolButton;

namespace controls {

class TmyCustomDBGrid;
class TmyColumn;
class TDBGridColumns;
class TDBGridInplaceEdit;
class TDBLookupList;

// ---------------------------------------------------------------- columns

class TmyColumnTitle : public QObject {
    Q_OBJECT
    Q_PROPERTY(db::Alignment Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::FontObject* Font READ font CONSTANT)

public:
    explicit TmyColumnTitle(TmyColumn* column);
    TmyColumn* column() const { return column_; }

    db::Alignment alignment() const;
    void setAlignment(db::Alignment a);
    QString caption() const;
    void setCaption(const QString& text);
    TColor color() const;
    void setColor(TColor c);
    // Follows DefaultFont until a property of it is written.
    FontObject* font() const;

    db::Alignment DefaultAlignment() const { return db::taLeftJustify; }
    TColor DefaultColor() const;
    QFont DefaultFont() const;
    TColor DefaultFontColor() const;
    // The field's display name (its label, else its name); the field name
    // without a field.
    QString DefaultCaption() const;
    void RestoreDefaults();
    void Assign(const TmyColumnTitle& source);

private:
    TmyColumn* column_;
    QString caption_;
    TColor color_ = clBtnFace;
    db::Alignment alignment_ = db::taLeftJustify;
    FontObject* font_;
    bool syncing_ = false;
};

class TmyColumn : public QObject {
    Q_OBJECT
public:
    // Stored by name; the ordinals are the grid's own.
    enum TmyColumnButtonStyle : quint8 { cbsCheck, cbsLookup, cbsEllipsis, cbsAuto, cbsNone };
    Q_ENUM(TmyColumnButtonStyle)
    // Which appearance properties were written (the rest follow field and grid).
    enum TmyColumnValue {
        cvColor = 1 << 0, cvWidth = 1 << 1, cvFont = 1 << 2, cvAlignment = 1 << 3, cvReadOnly = 1 << 4,
        cvTitleColor = 1 << 5, cvTitleCaption = 1 << 6, cvTitleAlignment = 1 << 7, cvTitleFont = 1 << 8,
        cvImeMode = 1 << 9, cvImeName = 1 << 10,
    };
    Q_DECLARE_FLAGS(TmyColumnValues, TmyColumnValue)
    Q_FLAG(TmyColumnValues)
    // Stored only: Qt's input method support serves the editor.
    enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata,
                    imChinese, imSHanguel, imHanguel };
    Q_ENUM(TImeMode)

private:
    Q_PROPERTY(db::Alignment Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(TmyColumnButtonStyle ButtonStyle READ buttonStyle WRITE setButtonStyle)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(int DropDownRows READ dropDownRows WRITE setDropDownRows)
    Q_PROPERTY(int DropDownWidth READ dropDownWidth WRITE setDropDownWidth)
    Q_PROPERTY(bool Expanded READ expanded WRITE setExpanded)
    Q_PROPERTY(QString FieldName READ fieldName WRITE setFieldName)
    Q_PROPERTY(controls::FontObject* Font READ font CONSTANT)
    Q_PROPERTY(TImeMode ImeMode READ imeMode WRITE setImeMode)
    Q_PROPERTY(QString ImeName READ imeName WRITE setImeName)
    Q_PROPERTY(QStringList PickList READ pickList WRITE setPickList)
    Q_PROPERTY(QObject* PopupMenu READ popupMenu WRITE setPopupMenu)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(controls::TmyColumnTitle* Title READ title CONSTANT)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(bool Visible READ visible WRITE setVisible)
    Q_PROPERTY(db::DataSet* LookupDataSet READ lookupDataSet WRITE setLookupDataSet)
    Q_PROPERTY(QString LookupKeyFields READ lookupKeyFields WRITE setLookupKeyFields)
    Q_PROPERTY(QString LookupResultField READ lookupResultField WRITE setLookupResultField)
    Q_PROPERTY(QString KeyFields READ keyFields WRITE setKeyFields)

public:
    explicit TmyColumn(TDBGridColumns* collection);
    ~TmyColumn() override;

    TDBGridColumns* collection() const { return collection_; }
    TmyCustomDBGrid* grid() const;
    int index() const;
    void setIndex(int i);
    // Run-unique number the card runtime keys the column's events by; 0
    // until it gives one.
    quint64 identity = 0;
    // Made by the user (Add), not from the dataset's fields.
    bool isStored() const { return stored_; }

    db::Field* field() const;
    // Binds to a field (its name becomes FieldName).
    void setField(db::Field* f);
    QString fieldName() const { return fieldName_; }
    void setFieldName(const QString& name);

    db::Alignment alignment() const;
    void setAlignment(db::Alignment a);
    TmyColumnButtonStyle buttonStyle() const { return buttonStyle_; }
    void setButtonStyle(TmyColumnButtonStyle s);
    TColor color() const;
    void setColor(TColor c);
    int dropDownRows() const { return dropDownRows_; }
    void setDropDownRows(int n) { dropDownRows_ = n; }
    int dropDownWidth() const { return dropDownWidth_; }
    void setDropDownWidth(int w) { dropDownWidth_ = w; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool on) { expanded_ = on; }
    FontObject* font() const;
    TImeMode imeMode() const;
    void setImeMode(TImeMode m);
    QString imeName() const;
    void setImeName(const QString& n);
    QStringList pickList() const { return pickList_; }
    void setPickList(const QStringList& lines) { pickList_ = lines; }
    // The list as one text: each line followed by CR LF.
    QString pickListText() const;
    void setPickListText(const QString& text);
    QObject* popupMenu() const { return popupMenu_; }
    void setPopupMenu(QObject* m) { popupMenu_ = m; }
    bool readOnly() const;
    void setReadOnly(bool on);
    TmyColumnTitle* title() const { return title_; }
    int width() const;
    void setWidth(int w);
    bool visible() const { return visible_; }
    void setVisible(bool on);
    db::DataSet* lookupDataSet() const { return lookupDataSet_; }
    void setLookupDataSet(db::DataSet* ds) { lookupDataSet_ = ds; }
    QString lookupKeyFields() const { return lookupKeyFields_; }
    void setLookupKeyFields(const QString& s) { lookupKeyFields_ = s; }
    QString lookupResultField() const { return lookupResultField_; }
    void setLookupResultField(const QString& s) { lookupResultField_ = s; }
    QString keyFields() const { return keyFields_; }
    void setKeyFields(const QString& s) { keyFields_ = s; }

    TmyColumnValues AssignedValues() const { return assigned_; }
    db::Alignment DefaultAlignment() const;
    TColor DefaultColor() const;
    QFont DefaultFont() const;
    TColor DefaultFontColor() const;
    TImeMode DefaultImeMode() const { return imDontCare; }
    QString DefaultImeName() const { return {}; }
    bool DefaultReadOnly() const;
    int DefaultWidth() const;
    // Nesting below an object field; always 0 (no object fields here).
    int Depth() const { return 0; }
    void RestoreDefaults();
    // Copies FieldName, the appearance values the source assigned, the
    // title, DropDownRows, ButtonStyle, PickList, PopupMenu, Visible and
    // Expanded; not DropDownWidth and not the lookup properties.
    void Assign(const TmyColumn& source);

private:
    friend class TmyColumnTitle;
    friend class TDBGridColumns;
    friend class TmyCustomDBGrid;
    void changed(bool layout);
    void markAssigned(TmyColumnValue v) { assigned_ |= v; }

    TDBGridColumns* collection_;
    mutable QPointer<db::Field> field_;
    QString fieldName_;
    TColor color_ = clWindow;
    int width_ = 64;
    TmyColumnTitle* title_;
    FontObject* font_;
    TImeMode imeMode_ = imDontCare;
    QString imeName_;
    QStringList pickList_;
    QPointer<QObject> popupMenu_;
    int dropDownRows_ = 7;
    int dropDownWidth_ = 0;
    TmyColumnButtonStyle buttonStyle_ = cbsAuto;
    db::Alignment alignment_ = db::taLeftJustify;
    bool readOnly_ = false;
    TmyColumnValues assigned_;
    bool visible_ = true;
    bool expanded_ = true;
    bool stored_ = true;
    QPointer<db::DataSet> lookupDataSet_;
    QString keyFields_, lookupKeyFields_, lookupResultField_;
};

// The grid's columns. Default state: one column per visible field of the
// dataset, made again whenever its fields are; customised state: the
// columns the user added. An empty collection is in the default state.
class TDBGridColumns : public QObject {
    Q_OBJECT
public:
    enum TDBGridColumnsState { csDefault, csCustomized };
    Q_ENUM(TDBGridColumnsState)

    explicit TDBGridColumns(TmyCustomDBGrid* grid);
    ~TDBGridColumns() override;
    TmyCustomDBGrid* grid() const { return grid_; }

    // A new column at the end; the default columns make way first.
    TmyColumn* Add();
    void Clear();
    int Count() const { return int(items_.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    TmyColumn* Items(int index) const;
    void SetItems(int index, TmyColumn* value) { Items(index)->Assign(*value); }
    TDBGridColumnsState State() const;
    void setState(TDBGridColumnsState s);
    void RestoreDefaults();
    // The customised state with one column per field of the dataset.
    void RebuildColumns();

    // A JSON document of every column's published properties (the button
    // style by name); loading assigns each column through Assign.
    void SaveToStream(QIODevice& out) const;
    void LoadFromStream(QIODevice& in);
    void SaveToFile(const QString& path) const;
    void LoadFromFile(const QString& path);

    const QList<TmyColumn*>& list() const { return items_; }

    // Holds the grid's relayout back until the last holder goes.
    class Update {
    public:
        explicit Update(TDBGridColumns* c);
        ~Update();
        Update(const Update&) = delete;
        Update& operator=(const Update&) = delete;

    private:
        TDBGridColumns* c_;
    };

private:
    friend class TmyColumn;
    friend class TmyCustomDBGrid;
    TmyColumn* addColumn(bool stored);
    void remove(TmyColumn* c);
    void move(int from, int to);
    void columnChanged(TmyColumn* c, bool layout);
    void changed();

    TmyCustomDBGrid* grid_;
    QList<TmyColumn*> items_;
    int updating_ = 0;
    bool pending_ = false;
};

// ---------------------------------------------------------------- grid

// The rows the user selected under dgMultiSelect, by bookmark, in the
// dataset's order.
class TBookmarkList {
public:
    explicit TBookmarkList(TmyCustomDBGrid* grid) : grid_(grid) {}
    int Count() const { return int(items_.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    db::Bookmark Items(int index) const;
    // Deletes every selected row from the dataset, the last first, with the
    // dataset's controls off; each entry goes once its row is deleted.
    void Delete();
    void Clear();
    bool CurrentRowSelected() const;
    void setCurrentRowSelected(bool on);
    bool contains(quint64 rowId) const { return ids_.contains(rowId); }
    void select(const db::Bookmark& b, bool on);
    // Drops the entries whose rows are gone.
    void prune();

private:
    db::DataSet* dataSet() const;
    TmyCustomDBGrid* grid_;
    QList<db::Bookmark> items_;
    QSet<quint64> ids_;
};

// What the cell painting paints with; a handler of OnDrawColumnCell may set
// the colours and font before calling DefaultDrawColumnCell.
struct TGridCanvas {
    QPainter* Painter = nullptr;
    QColor FontColor;
    QColor BrushColor;
    QFont Font;
};

class TmyCustomDBGrid : public QTableView, public Control, public db::RowSelection {
    Q_OBJECT
    Q_INTERFACES(db::RowSelection)
public:
    enum TDBGridOption {
        dgEditing = 1 << 0, dgAlwaysShowEditor = 1 << 1, dgTitles = 1 << 2, dgIndicator = 1 << 3,
        dgColumnResize = 1 << 4, dgColLines = 1 << 5, dgRowLines = 1 << 6, dgTabs = 1 << 7,
        dgRowSelect = 1 << 8, dgAlwaysShowSelection = 1 << 9, dgConfirmDelete = 1 << 10,
        dgCancelOnExit = 1 << 11, dgMultiSelect = 1 << 12, dgTitleClick = 1 << 13, dgTitleHotTrack = 1 << 14,
    };
    Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
    Q_FLAG(TDBGridOptions)
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)
    enum TGridDrawStateItem { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
    using TGridDrawState = int;
    enum TEditStyle { esSimple, esEllipsis, esPickList };

    static constexpr quint16 kDefaultOptions = 27901;   // 0x6CFD

    explicit TmyCustomDBGrid(QWidget* parent = nullptr);
    ~TmyCustomDBGrid() override;

    db::DataSource* dataSource() const { return model_->dataSource(); }
    void setDataSource(db::DataSource* src);
    db::DataSet* dataSet() const { return model_->dataSet(); }
    bool linkActive() const { return model_->active(); }

    // The set by number (bit n for ordinal n).
    quint16 options() const { return options_; }
    void setOptions(quint16 o);
    TDBGridOptions optionSet() const { return TDBGridOptions(options_); }
    void setOptionSet(TDBGridOptions o) { setOptions(quint16(int(o))); }
    bool hasOption(TDBGridOption o) const { return options_ & o; }
    quint16 OriginalOptions() const { return originalOptions_; }

    TDBGridColumns* Columns() const { return columns_; }
    // Index in Columns of the selected column; -1 without columns.
    int SelectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int i);
    TmyColumn* selectedColumn() const;
    db::Field* SelectedField() const;
    TBookmarkList& SelectedRows() { return selectedRows_; }

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    bool defaultDrawing() const { return defaultDrawing_; }
    void setDefaultDrawing(bool on) { defaultDrawing_ = on; viewport()->update(); }
    TColor fixedColor() const { return fixedColor_; }
    void setFixedColor(TColor c);
    TBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TBorderStyle s);
    FontObject* titleFont() const { return titleFont_; }
    TColor color() const;
    void setColor(TColor c);
    // True: the value follows the parent's; writing the value clears it.
    bool parentColor() const { return parentColor_; }
    void setParentColor(bool on);
    bool parentFont() const;
    void setParentFont(bool on);
    bool showHint() const;
    void setShowHint(bool on);
    bool parentShowHint() const { return parentShowHint_; }
    void setParentShowHint(bool on);
    // The place among the parent's controls in the window's focus chain.
    int tabOrder() const;
    void setTabOrder(int n);

    // Paints one data cell the default way on the canvas being painted: a
    // check box over the cell for a check-box column, else the field's
    // display text aligned by the column's alignment.
    void DefaultDrawColumnCell(const QRect& rect, int dataCol, TmyColumn* column, TGridDrawState state);
    TGridCanvas* Canvas() const { return canvas_; }

    // The cell editor's style for the selected column; raises the data
    // layer's error for a lookup column's missing key field.
    TEditStyle editorStyle();
    // The editor, made on first use; null before.
    TDBGridInplaceEdit* InplaceEditor() const { return editor_; }
    bool editorMode() const { return editorMode_; }
    bool editorShowing() const;
    void ShowEditor();
    void HideEditor();

    // The check-box rules.
    static bool isChecked(const db::Field* f);
    // Puts the dataset into edit state and writes the toggled value.
    void toggleField(db::Field* f);

    // What the grid's owner keeps with it (the card runtime: the element
    // the grid was made from).
    QVariant tag;

    // Fields read for painting cells since the grid was made.
    qint64 cellReads() const { return cellReads_; }
    int defaultRowHeight() const;

    // db::RowSelection
    int selectedRowCount() const override { return selectedRows_.Count(); }
    db::Bookmark selectedRow(int index) const override { return selectedRows_.Items(index); }

    using TDrawColumnCellEvent =
        std::function<void(QObject* Sender, const QRect& Rect, int DataCol, TmyColumn* Column, TGridDrawState State)>;
    using TDrawDataCellEvent =
        std::function<void(QObject* Sender, const QRect& Rect, db::Field* Field, TGridDrawState State)>;
    using TMovedEvent = std::function<void(QObject* Sender, int FromIndex, int ToIndex)>;
    using TDBGridClickEvent = std::function<void(TmyColumn* Column)>;

    // OnCellClick is never raised: a cell click serves the check-box toggle.
    TDBGridClickEvent OnCellClick, OnTitleClick;
    TNotifyEvent OnColCloseUp, OnColEnter, OnColExit, OnEditButtonClick;
    TMovedEvent OnColumnMoved;
    TDrawColumnCellEvent OnDrawColumnCell;
    TDrawDataCellEvent OnDrawDataCell;

    // The accessors every control publishes, Color and ShowHint above.
    void setLeft(int v) { base_.setLeft(v); }
    void setTop(int v) { base_.setTop(v); }
    void setWidth(int v) { base_.setWidth(v); }
    void setHeight(int v) { base_.setHeight(v); }
    bool visibleFlag() const { return !isHidden(); }
    QString hint() const { return base_.hint(); }
    void setHint(const QString& t) { base_.setHint(t); }
    bool tabStop() const { return base_.tabStop(); }
    void setTabStop(bool on) { base_.setTabStop(on); }
    FontObject* fontObject() const { return base_.font(); }
    const Services& services() const { return base_.services(); }
    void setServices(const Services& s) { base_.setServices(s); }
    ControlBase& controlBase() override { return base_; }

    // Which cell a point of the viewport is, (-1, -1) for none.
    QPoint cellAt(const QPoint& viewportPos) const;
    // The key handling of the grid (the platform's KeyDown), on a key that
    // OnKeyDown already saw.
    void gridKeyDown(int& key, Qt::KeyboardModifiers shift);

protected:
    friend class TDBGridColumns;
    friend class TmyColumn;
    friend class TBookmarkList;
    friend class TDBGridInplaceEdit;
    friend class GridDelegate;
    friend class GridHeader;

    // The changed operations of the platform's grid.
    virtual void ColEnter();
    virtual void ColExit();
    virtual void CellClick(TmyColumn* column);
    virtual void DrawCell(QPainter* p, const QRect& rect, int row, int col);

    void enterControl(Qt::FocusReason reason) override;
    bool exitControl() override;
    void keyDownRules(int& key, Qt::KeyboardModifiers shift) override;
    void charRules(QChar& key) override;
    bool changesValue(const QKeyEvent& e) const override;
    bool mayChange() override;
    void fontChanged() override;

    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void showEvent(QShowEvent* e) override;

private:
    class GridModel;
    void drawIndicator(QPainter* p, const QRect& rect, int row) const;
    void repaintCells();
    // Moves: a row by the dataset, a column by the grid's own rule.
    void moveToRow(int row);
    void moveCol(int col);
    void nextRow();
    void priorRow();
    void tab(bool forward);
    void doSelection(bool select, int direction, Qt::KeyboardModifiers shift);
    void clearSelection();
    void extendSelection(int fromRow, int toRow);
    int visibleRowCount() const;
    int nextVisibleColumn(int from, int direction) const;
    bool focusInside() const;
    void syncCurrent();
    void rebuildDefaultColumns();
    void fieldsChanged();
    void columnsChanged();
    void sizeColumns();
    void columnMoved(int from, int to);
    void updateRowHeight();
    void applyOptions(quint16 old);
    void activeChanged_();
    void dataSetChanged_();
    void scrolled();
    void recordChanged_(db::Field* f);
    void updateData();
    bool canEditShow() const;
    bool canEditModify();
    void makeEditor();
    void loadEditor();
    void placeEditor();
    void hideEditorWidget();
    void showEditorChar(QChar c);
    void deleteRecords();
    bool canModifyDataSet() const;
    QColor cellHighlight(bool text) const;
    // A read for painting: a failure paints nothing and is logged once per
    // source while the dataset stays open; no dialog opens.
    QString quietRead(const std::function<QString()>& read, const void* source);

    ControlBase base_;
    DataSetTableModel* model_;   // a GridModel
    TDBGridColumns* columns_;
    TBookmarkList selectedRows_;
    TDBGridInplaceEdit* editor_ = nullptr;
    FontObject* titleFont_;
    TGridCanvas* canvas_ = nullptr;
    quint16 options_ = kDefaultOptions;
    quint16 originalOptions_ = 0;
    bool checkEntered_ = false;   // the selection entered a check-box column by a move
    int selectedIndex_ = -1;
    bool editorMode_ = false;
    bool editorModified_ = false;   // the editor's text is not in the field yet
    bool readOnly_ = false;
    bool defaultDrawing_ = true;
    bool parentColor_ = false;
    bool parentShowHint_ = true;
    bool showHint_ = false;
    bool titleFontSet_ = false;
    TColor fixedColor_ = clBtnFace;
    TBorderStyle borderStyle_ = bsSingle;
    bool syncing_ = false;
    bool sizing_ = false;
    bool rebuilding_ = false;
    bool inColExit_ = false;
    bool selecting_ = false;   // Shift and arrows extend from anchor_
    db::Bookmark anchor_;
    int anchorRow_ = -1;      // where a Shift+click extends from
    int wheelRest_ = 0;
    bool pressedOnCell_ = false;
    qint64 cellReads_ = 0;
    QSet<const void*> failedReads_;
};

// The published grid.
class TmyDBGrid : public TmyCustomDBGrid {
    Q_OBJECT
    Q_PROPERTY(controls::TmyCustomDBGrid::TBorderStyle BorderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::TDBGridColumns* Columns READ Columns CONSTANT)
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(bool DefaultDrawing READ defaultDrawing WRITE setDefaultDrawing)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(TColor FixedColor READ fixedColor WRITE setFixedColor)
    Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)
    Q_PROPERTY(controls::TmyCustomDBGrid::TDBGridOptions Options READ optionSet WRITE setOptionSet)
    Q_PROPERTY(bool ParentColor READ parentColor WRITE setParentColor)
    Q_PROPERTY(bool ParentFont READ parentFont WRITE setParentFont)
    Q_PROPERTY(bool ParentShowHint READ parentShowHint WRITE setParentShowHint)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(int TabOrder READ tabOrder WRITE setTabOrder)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
    Q_PROPERTY(controls::FontObject* TitleFont READ titleFont CONSTANT)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)

public:
    explicit TmyDBGrid(QWidget* parent = nullptr);
};

// ---------------------------------------------------------------- editor

// The grid's cell editor: a line edit under the field's mask, with a drop
// button (pick list or lookup list) or a "..." button whose click, like
// Ctrl+Enter, raises the grid's OnEditButtonClick.
class TDBGridInplaceEdit : public MaskEdit {
    Q_OBJECT
public:
    explicit TDBGridInplaceEdit(TmyCustomDBGrid* grid, QWidget* parent);
    ~TDBGridInplaceEdit() override;

    TmyCustomDBGrid* grid() const { return grid_; }
    TmyCustomDBGrid::TEditStyle editStyle() const { return style_; }
    // Asks the grid for the selected column's style and readies the lists.
    void UpdateContents();
    // Puts the editor's own key handling before the grid's key pipeline.
    void listenFirst();
    bool listVisible() const { return listVisible_; }
    bool usesDataList() const { return useDataList_; }
    // Opens the active list of the selected cell.
    void DropDown();
    // Closes the open list; Accept takes its highlighted entry.
    void CloseUp(bool accept);
    TDBLookupList* dataList() const { return dataList_; }
    QListWidget* pickList() const { return pickList_; }
    QToolButton* button() const { return button_; }
    db::DataSource* lookupSource() const { return lookupSource_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TmyCustomDBGrid;
    void makeDataList();
    void makePickList();
    void placeButton();
    void buttonClicked();
    void listKey(QKeyEvent* e);
    void listHidden();

    TmyCustomDBGrid* grid_;
    QToolButton* button_;
    TmyCustomDBGrid::TEditStyle style_ = TmyCustomDBGrid::esSimple;
    bool useDataList_ = false;
    bool listVisible_ = false;
    bool closing_ = false;
    TDBLookupList* dataList_ = nullptr;
    QListWidget* pickList_ = nullptr;
    std::unique_ptr<db::DataSource> lookupSource_;
};

// The check-box toggle's new value of a field, by the toggle rule; an
// invalid value for a kind of field it does not change.
QVariant toggledValue(const db::Field* f);

} // namespace controls

Q_DECLARE_OPERATORS_FOR_FLAGS(controls::TmyColumn::TmyColumnValues)
Q_DECLARE_OPERATORS_FOR_FLAGS(controls::TmyCustomDBGrid::TDBGridOptions)
