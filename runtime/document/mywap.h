#pragma once
// The card runtime: the document object of one run (TWap), its deck of cards
// (TDeck) and the card (TCard) whose members every tag handler works on.
//
// A caller runs a deck in this order: create a TWap; set Driver, the
// connection, FormStyle, Style, SessionName, FileName, FontName, FontSize,
// LogMessage (and State, Caption where they apply); LoadFromString with the
// deck text; Parse with the same text; Run, which answers the HTML of the
// run; delete the TWap (an NDI window deletes its own).
#include "controls/controlbase.h"
#include "platform/db/dataset.h"
#include "platform/dialogs/dialogs.h"
#include "platform/registry/registry.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/areaindex.h"
#include "platform/strings/stringlist.h"
#include "platform/variant/variant.h"
#include "platform/xml/xml.h"
#include "runtime/document/errors.h"
#include "runtime/document/logsink.h"
#include "runtime/data/positional.h"
#include "runtime/reports/bands.h"
#include "runtime/statements/handles.h"
#include "runtime/windows/layout.h"
#include "runtime/windows/textstyle.h"
#include "runtime/windows/weblinks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QAction;
class QFrame;
class QIODevice;
class QMenuBar;
class QScrollArea;
class QStatusBar;
class QTabBar;
class QTabWidget;
class QTimer;
class QWidget;

class PreviewService;
class RunHost;
class TCard;
class TDeck;
class TParser;
class TWap;

// Classes of later layers that cards and documents hold; their own code
// creates them.
class TDM;             // the document's data module
class TGrp;            // group collection of a running report
class THtmForm;        // hidden host of the HTML viewer (print, preview)
class TJPEGImageList;  // the run's picture list
class TMyDlg;          // report field dialog
class TMenuItem;       // an item of a card menu
class TStringGrid;     // cells of a cross table
class TPageControl;    // a page control of a card window
namespace controls {
class TmyColumn;
class TmyDBGrid;       // the card window's data grid
}
namespace sheet {
class Workbook;
class Worksheet;
}
namespace sqlsubst {
struct Template;
}
namespace db {
class Connection;
class DataSource;
}
namespace printers {
class PrinterService;
}
namespace chart {
struct Description;
}

enum class TPlaform { Cli, Srv };

constexpr int kTableSlots = 100;  // event and function blocks per card run

class TCard : public QObject {
    Q_OBJECT
public:
    explicit TCard(TDeck* ADeck);
    ~TCard() override;
    // Frees the card (it leaves its deck).
    void Delete();

    // Binds the card to its card or template element.
    void LoadTag(xml::Node Node);
    // Runs the card with the name=value parameters of its caller (null for
    // the start card and timers), read from a copy of its own (FParams);
    // true only when a native window closed with OK. Resets the run state, reads the card's device and print attributes
    // and produces the output on the device; errors raised by a statement
    // unwind through it (a modal card's own datasets are closed all the same).
    bool Run(strings::StringList* Params);

    // ---- statement interpreter ---------------------------------------------
    // Output mode of a handler call: native (device "WAP" on the desktop:
    // controls on the card window), otherwise HTML text; within HTML,
    // spreadsheet cells on the device "XLS".
    bool IsNative() const;
    bool IsSheet() const;
    // Writes text into cell (row, col) of the active sheet, both from 1. A text
    // longer than a cell holds is cut there, and the log says so.
    void WriteCell(int row, int col, const QString& text);

    // Runs one node of a card as a statement: a comment does nothing, CDATA
    // goes into the output as text, text runs the label handler, an element
    // goes to the handler of its name (exact case), unknown names are echoed.
    // Always answers false.
    bool ParseStatement(xml::Node Node);
    // Runs the children of Node as statements, with the report band rules of
    // "group" and "page", the enable flag, the exit flag and the break flag
    // of the innermost loop.
    void ParseBlock(xml::Node Node);
    // Echoes Node as markup, its attributes interpolated, its children run as
    // statements between the start and end tags. Nothing in native mode.
    void ParseHTML(xml::Node Node);
    // Interpolation of an attribute value or text: "$$", "$(expression)",
    // "$name" ("TITLE" the caption, "DO" the buttons' HTML). A text without
    // "$" comes back as it is, shared, not copied.
    QString EV(const QString& Str);
    // EV(Str) appended to out.
    void AppendEV(QString& out, const QString& Str);
    // Evaluates Str with the evaluator's null replacement switch set to N.
    // Success: Result := the value, answers true. Failure: logs the error
    // under the current line, marks the output with a red "@" outside native
    // mode, Result := empty, answers false. An empty Str does nothing and
    // answers false.
    bool Expression(const QString& Str, bool N, var::Variant& Result);
    // Expression(Part, true, Result) over a part of an interpolated text.
    bool EvaluatePart(QStringView Part, var::Variant& Result);
    // Tests a guard: empty is false; a guard that fails to evaluate is false,
    // its error kept in the document's Error and shown (a message box on a
    // native card, a paragraph of the output otherwise), never logged.
    bool Condiction(const QString& Str);
    // The text that interpolation writes for a value: integers in decimal,
    // floating kinds in the short general form, dates as the short date and
    // the long time, texts as they are, Booleans "TRUE"/"FALSE"; empty, null,
    // single, 8-bit signed, unsigned 32- and 64-bit values and arrays give
    // nothing.
    static void AppendValueText(QString& Out, const var::Variant& Value);

    // The handler convention: `yy` (unless NoLine) into the current line,
    // then every other attribute in document order, its value interpolated
    // (the guard `cnd` as written with RawGuard, the attributes named in
    // Raw as written), handed to Take(name, value). Answers the guard text.
    enum { NoLine = 1, RawGuard = 2 };
    template <class Take>
    QString ReadAttributes(xml::Node Node, unsigned Flags, Take&& take,
                           std::initializer_list<std::string_view> Raw = {});
    // A guard that is empty or holds.
    bool GuardPasses(const QString& Guard) { return Guard.isEmpty() || Condiction(Guard); }
    // `yy` of Node into the current line, when it has one.
    void TakeLine(xml::Node Node);

    // ---- variables, parameters and flow control -----------------------------
    void _setvar(xml::Node Node);
    void _param(xml::Node Node);
    void _if(xml::Node Node);
    void _switch(xml::Node Node);
    void _while(xml::Node Node);
    void _break(xml::Node Node);
    void _exit(xml::Node Node);
    void _function(xml::Node Node);
    void _section(xml::Node Node);
    void _validate(xml::Node Node);
    void ParseEXT(xml::Node Node);
    void _redirect(xml::Node Node);
    void _timer(xml::Node Node);
    void _newpage(xml::Node Node);

    // ---- the card run's devices ----------------------------------------------
    // What a print, preview or spreadsheet card was asked for by its
    // attributes (printer text, copies; -1: not given).
    struct TPrintJob {
        QString Printer;
        int Copies = -1;
    };
    // Output framed by the template's prefix and suffix: "PRV", "PRN", "XLS".
    void RunFramed(const TPrintJob& Job);
    // The positional text file of a device that names a file. OuterIO is
    // the document's IO before this card set its own: a text-file card
    // running this one gets it back, with its lines, when this one ends.
    void RunTextFile(const QString& OuterIO);
    // Appends the cut list of the template text S to the document's TPL.
    void ParseTemplate(const QString& S);
    // The interpolated text of a template block, or the missing-block markup.
    QString Section(const QString& Name);

    // ---- database layer ------------------------------------------------------
    // Which classes of datasets the run's driver makes (TWap::FDriver,
    // compared exactly): "MYDAC" and "MSDAC" the Devart family, "DBX" none,
    // any other text the database engine's.
    enum class TFamily { Devart, Engine, None };
    TFamily Family() const;
    // Makes a table of the family, owned by the data module and registered in
    // DataSets under Name (no check for an existing entry), not opened.
    // Devart: OrderFields := IndexName, the LockMode session value;
    // engine: IndexName. A name the data module refuses raises. "DBX": the
    // name is registered without a dataset and nil answered.
    db::DataSet* CreateTable(const QString& Name, const QString& TableName, const QString& IndexName,
                             const QString& IndexFieldNames, bool ReadOnly);
    // A named query: a registered one is reused (its statement replaced,
    // closed and opened again), a new one made and registered, not opened.
    // An empty Name: the statements run as commands and nil is answered.
    // A failing command, a refused statement, a dataset query of several
    // statements and a name registered to a dataset that is no query are
    // logged under the current line and set IsExit; nil is answered then.
    // "DBX": nil. Warnings of the compiled text are logged once it ran.
    db::DataSet* CreateQuery(const sqlsubst::Template& Sql, const QString& Name, bool ReadOnly);
    // The statement text scanned and its values evaluated in each style (the
    // null replacement on for MySQL, off for SQL Server); text() of the
    // answer is the text as the style writes it.
    sqlsubst::Template MySQL(const QString& Str);
    sqlsubst::Template MSSQL(const QString& Str);
    // The dataset of the current data source (Sources[SL]); nil when none.
    db::DataSet* GetPrimaryDataSet() const;
    // The field of that dataset a control tag names: by display label (or
    // name, ignoring case) first, then by field name; nil without one.
    db::Field* FindCardField(const QString& Name) const;
    // The dataset registered under Name; nil when none or without a dataset.
    db::DataSet* GetTable(const QString& Name) const;
    // Closes what the card declared in this run, from the end of each list
    // down to SrcPos, LnkPos and LupPos: data sources are unlisted (their
    // window keeps them); tables and Devart queries in edit or insert state
    // are posted, then every dataset is closed and freed with its fields;
    // lookup queries and their data sources go in pairs. Entries that event
    // blocks add during the posts are closed too. A failing post raises and
    // leaves the entries not yet closed registered.
    void CloseTables();
    // Posts the pending edits of the card's datasets, the last first; a post
    // that fails is cancelled and raised again.
    void UpdateTables();

    // ---- events ----------------------------------------------------------------
    // Runs the block registered under Key.
    void DoEvent(const QString& Key);
    // The card's timer ticked: runs the card its `ontimer` names ("#" and a
    // card of the deck), once: the timer stops first. Any other target, or
    // an unknown card, does nothing and the timer goes on.
    void DoTimer();
    // The shared lookup source of a lookup specification ("sql;KEY;SELECT"
    // or "TABLE;FIELD;..."): made and opened on first use, then found by its
    // key. Null when it cannot be opened (logged, IsExit set) and on a run
    // without datasets ("DBX", logged); callers then leave the control
    // unbound.
    db::DataSource* MyLookup(const QString& Str);
    // Navigation: "@name" runs the card's function block of that name,
    // then, independently, "#name" runs the deck's card of that name with
    // the parameters after "?" ("&"-separated name=expression pieces, each
    // giving a line NAME=text of its value, upper-cased). An unknown block
    // or card shows its name followed by " not found"; a target with
    // neither mark does nothing. Each block and card run counts one level of
    // the event nesting; beyond the limit the target does not run.
    void Go(const QString& Url);

    // ---- control events ----------------------------------------------------------
    // What the controls of the card's window call (Sender is the control).
    // Input buttons, speed buttons and hyperlink labels: Go with the hint.
    void DoClick(QObject* Sender);
    // The `do` buttons: the block registered under the button's name.
    virtual void BtnClick(QObject* Sender);
    // Enter's character is swallowed.
    void DoEditKeyPress(QObject* Sender, QChar& Key);
    // Enter (Return or the keypad's) moves to the next control as Tab does;
    // F4 repeats the field's value of the record an insert started from.
    void DoEditKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    // The block of the control's name + "onenter".
    void DoEditEnter(QObject* Sender);
    // The variable named after the control takes the control's value when
    // it differs, then the block of name + "onexit" runs.
    void DoEditExit(QObject* Sender);
    // Check boxes (not while is_click): a data check box's value into its
    // variable, then the block of name + "onclick".
    void DoEditClick(QObject* Sender);
    // A lookup combo closed: a text that is not empty into its variable,
    // then the block of name + "oncloseup".
    void DoLookupComboCloseUp(QObject* Sender);
    // The F4 step of edits and grids: a browsing dataset goes into edit
    // state; a field at a position below 256 takes the Ole entry there (an
    // entry never filled clears it) and true is answered; otherwise nothing
    // is written and false answered. No focus moves here.
    bool RepeatFieldValue(db::Field* field);
    // A handler for a control's event member: it holds the card weakly
    // and runs the member under the error rule of live windows.
    controls::TNotifyEvent Handler(void (TCard::*Member)(QObject*));
    controls::TKeyEvent Handler(void (TCard::*Member)(QObject*, int&, Qt::KeyboardModifiers));
    controls::TKeyPressEvent Handler(void (TCard::*Member)(QObject*, QChar&));

    // The grid's events. Sender is the grid; a column's events run the
    // block of its column key (its identity) + the event word, the others
    // the grid's name + "ondblclick".
    void DBGridDblClick(QObject* Sender);
    void DBGridColEnter(QObject* Sender);
    void DBGridColExit(QObject* Sender);
    void DBGridColCloseUp(QObject* Sender);
    // Go with the selected column's pick-list text (its dialog target), trimmed.
    void DBGridEditButtonClick(QObject* Sender);
    // Enter: a Tab for the grid itself (its next cell); F4: the selected
    // field's value of the record an insert started from, then a Tab.
    void DBGridKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    // The colours of the grid element's column children whose guard holds
    // for the painted row, then the default drawing. Never opens a dialog:
    // a guard that fails to evaluate counts as false and is logged under
    // its child's line. The current line and the null switch stay as they
    // were.
    void DBGridDrawColumnCell(QObject* Sender, const QRect& Rect, int DataCol, controls::TmyColumn* Column,
                              int State);

    // Handlers of the datasets, fields and data sources the card declares.
    // They run the block registered under the component's name followed by
    // the event word.
    void DoFieldValidate(db::Field& Sender);
    void DoFieldChange(db::Field& Sender);
    void DoNewRecord(db::DataSet& DataSet);
    // The event, then the values of the record the insert starts from into
    // Ole, by field position.
    void DoBeforeInsert(db::DataSet& DataSet);
    void DoAfterInsert(db::DataSet& DataSet);
    void DoBeforeEdit(db::DataSet& DataSet);
    void DoAfterEdit(db::DataSet& DataSet);
    // Unless the document's State is 1 the delete is given up silently.
    void DoBeforeDelete(db::DataSet& DataSet);
    void DoAfterDelete(db::DataSet& DataSet);
    void DoBeforePost(db::DataSet& DataSet);
    void DoAfterPost(db::DataSet& DataSet);
    void DoBeforeCancel(db::DataSet& DataSet);
    void DoAfterCancel(db::DataSet& DataSet);
    void DoBeforeScroll(db::DataSet& DataSet);
    void DoAfterScroll(db::DataSet& DataSet);
    // Assigns the calculated fields from the `field` children of the
    // declaration registered under the dataset's name + "oncalcfields".
    void DoCalcFields(db::DataSet& DataSet);
    // Cancels the dataset's pending changes; the error still goes on.
    void DoPostError(db::DataSet& DataSet, const db::DatabaseError& E, db::DataAction& Action);
    // Runs the function block "statechange".
    void DoStateChange(db::DataSource& Sender);

    // Wires the dataset event named by Word (one of the thirteen dataset
    // event words) to its handler on this card; false for any other word.
    bool WireDataSetEvent(db::DataSet& DataSet, QStringView Word);
    // The four events every declared dataset has: before-insert, after-post,
    // after-delete and post-error.
    void WireDataSet(db::DataSet& DataSet);
    void WireCalcFields(db::DataSet& DataSet);
    // A field's "onvalidate" or "onchange"; false for any other word.
    bool WireFieldEvent(db::Field& Field, QStringView Word);
    void WireStateChange(db::DataSource& Source);

    // ---- handlers of the other tag families -----------------------------------
    void _label(xml::Node Node);
    void _webcopy(xml::Node Node);
    void _br(xml::Node Node);
    void _p(xml::Node Node);
    void _fieldset(xml::Node Node);
    void _pagecontrol(xml::Node Node);
    void _tabsheet(xml::Node Node);
    void _mainmenu(xml::Node Node);
    void _menuitem(xml::Node Node);
    // The click of a menu item (a TMenuItem): its target opens a web page,
    // runs the update check, or opens a deck in a tab of the frame.
    void DoMenuClick(QObject* Sender);
    // A cross table in a report's record band: in the first pass (Level 0)
    // it collects the column and row keys and its settings, in the second
    // it adds the record's value into the grid.
    void _cross(xml::Node Node);
    // Adds Value into the grid cell of column key c and row key r (their
    // indexes in CX and CY); a value that is no number adds nothing.
    void CrossCell(int c, int r, const var::Variant& Value);
    void _table(xml::Node Node);
    void _tr(xml::Node Node);
    void _td(xml::Node Node);
    void _text(xml::Node Node);
    void _font(xml::Node Node);
    void _a(xml::Node Node);
    void _anchor(xml::Node Node);
    void _img(xml::Node Node);
    void _do(xml::Node Node);
    void _onevent(xml::Node Node);
    void _opendialog(xml::Node Node);
    void _go(xml::Node Node);
    void _prev(xml::Node Node);
    void _refresh(xml::Node Node);
    // Where a spreadsheet picture of Width x Height pixels goes in a cell
    // range of RangeWidth x RangeHeight points (each rounded half to even):
    // scaled to fit within 3 points of the range's edges, centred along the
    // side it does not fill; X and Y from the range's top left.
    struct TPictureFit {
        int X = 0, Y = 0, Width = 0, Height = 0;
    };
    static TPictureFit FitPicture(double RangeWidth, double RangeHeight, int Width, int Height);
    // The target a go or an anchor's go hands on: Href, then each field as
    // "?" (the first) or "&", the name, "=" and the value.
    static QString GoAddress(const QString& Href, const QList<QPair<QString, QString>>& Fields);
    void _input(xml::Node Node);
    void _select(xml::Node Node);
    void _dbgrid(xml::Node Node);
    void _dbchart(xml::Node Node);
    // The chart a dbchart element describes, read in the handler's mode. In
    // HTML mode it also clears DS, takes `dataset` into it and makes a
    // dataset of that name the card's DataSet. Errors of the element's
    // numbers and values are raised.
    chart::Description ReadChart(xml::Node Node);
    void _navigator(xml::Node Node);
    void _datasource(xml::Node Node);
    void _dbquery(xml::Node Node);
    void _insert(xml::Node Node);
    void _import(xml::Node Node);
    void _export(xml::Node Node);
    // An `item` of import or export: `field`, `pos` and `size` (0 when
    // missing; a size below 0 counts as 0), `format`. A pos below 1 is
    // logged and reads as 0 (the item is skipped).
    struct TItem {
        QString Field;
        int Pos = 0;
        int Size = 0;
        QString Format;
    };
    TItem ReadItem(xml::Node Node);
    bool TextStatementRuns(xml::Node Node, QStringView Direction);
    void _call(xml::Node Node);
    void _invoke(xml::Node Node);
    // The arguments of a method call, unassigned at the start of each
    // statement.
    static constexpr int kCallArgs = 10;
    using TCallArgs = std::array<var::Variant, kCallArgs>;
    // What a method runs on: a component the statement named (a dataset, a
    // field), or one of a dataset's collections.
    struct TCallTarget {
        enum class Kind { Component, Fields, FieldDefs, Param, Params };
        Kind kind = Kind::Component;
        QObject* object = nullptr;  // the component, or the dataset of the collection
    };
    // The method dispatchers of call and invoke: the method of that name
    // (upper-cased in ASCII) for the target's class, by the classes' order
    // (fields, field definitions, blob field, dataset, parameter,
    // parameters). Result keeps what it holds unless the method answers; an
    // unknown class or method does nothing. Object results are handles
    // (TWap::Handles). The dataset layer's errors raise.
    void CallMethod(const TCallTarget& Target, QStringView Method, TCallArgs& Args, var::Variant& Result);
    void InvokeMethod(const TCallTarget& Target, QStringView Method, TCallArgs& Args, var::Variant& Result);
    void _alert(xml::Node Node);
    void _sleep(xml::Node Node);
    void _prompt(xml::Node Node);
    void _confirm(xml::Node Node);
    void _copy(xml::Node Node);
    void _getprop(xml::Node Node);
    void _setprop(xml::Node Node);
    void _getreg(xml::Node Node);
    void _setreg(xml::Node Node);
    void _bug(xml::Node Node);
    void _out(xml::Node Node);
    void _authorization(xml::Node Node);
    // A banded report over a dataset or the lines of a text file. It keeps
    // the bands of a report it runs inside (its own state goes back as the
    // enclosing one had it), holds the document busy while it runs, and
    // writes nothing itself but its error paragraph and the cross table.
    void _report(xml::Node Node);
    // The group list of a report element (depth first; a `page` element
    // becomes the document's page element), into Grp.
    void BuildGroups(xml::Node Node);
    // The due group headers, outermost first (a `newpage` group that broke
    // before breaks the page), the record band, and the due group footers,
    // innermost first.
    void ParseGroupHeaders();
    void ParseRecord();
    void ParseGroupFooters();
    // The band parts of an element: ParsePrefix runs it from the start with
    // the band switch on (the part before its `group`, a header),
    // ParseSuffix with it off (the part after it, a footer).
    void ParsePrefix(xml::Node Node);
    void ParseSuffix(xml::Node Node);
    // Ends the output page and starts the next: the page element's footer
    // (TWap::Pager), the page-break markup (none on a "WAP" card), the page
    // count and PAGE, the row counters and LINE back to 0; on an "XLS" card
    // a new worksheet with the card's set-up; then the page element's
    // header. NEWPAGE is 1 while it runs. Enable stays as the bands leave
    // it. A worksheet call that fails raises sheet::AutomationError and the
    // steps after it do not run.
    void NewPage();

    // Event and function tables: a name list and the element of the same
    // slot. A registration beyond slot 99 is refused and logged ("too many
    // event blocks in card NAME"), storing neither name nor element, so the
    // two stay parallel. Answers whether it was stored.
    bool RegisterEvent(const QString& key, xml::Node block);
    bool RegisterFunction(const QString& name, xml::Node block);
    // The element registered under the first equal name (ignoring case);
    // null when none.
    xml::Node FindEvent(const QString& key) const;
    xml::Node FindFunction(const QString& name) const;

    // Properties.
    const QString& Name() const { return FName; }
    void SetName(const QString& s) { FName = s; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& s) { FCaption = s; }
    const QString& OnTimer() const { return FOnTimer; }
    const QString& Device() const { return FDevice; }
    const QString& MyStyle() const { return FMyStyle; }
    void SetMyStyle(const QString& s) { FMyStyle = s; }
    // The setters copy the font, colour included.
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& f) { FFont = f; }
    const TFont& LabelFont() const { return FLabelFont; }
    void SetLabelFont(const TFont& f) { FLabelFont = f; }
    TColor ReadOnlyColor() const { return FReadOnlyColor; }
    void SetReadOnlyColor(TColor c) { FReadOnlyColor = c; }
    // Position in the deck; -1 without one.
    int Index() const;
    TWap* Wap() const { return FWap; }
    TDeck* Deck() const { return FDeck; }
    const strings::StringList& EventNames() const { return FEventNames; }
    const strings::StringList& FunNames() const { return FFunNames; }
    TGrp* Grp() const { return FGrp; }
    void SetGrp(TGrp* g) { FGrp = g; }
    // The owner of a card is its document.
    TWap* GetOwner() const { return FWap; }

    // ---- native card window ------------------------------------------------
    // Builds the card's window in its style, runs the card's statements that
    // fill it, lays it out and shows it ("SDI" modally). Answers true when a
    // modal window closed with OK and for the non-modal styles; false for
    // the MDI frame and when `exit` ran during the build. A failure during
    // the build frees the half-built window and unwinds.
    bool ParseForm(xml::Node Node);
    // Ends the current line of the window's layout.
    void ParseBR();
    // The window's handlers.
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void FormShow(QWidget* Sender);
    bool FormCloseQuery(QWidget* Sender);
    void FormClose(QWidget* Sender);
    // The frame's tab set selected a tab: its MDI child is shown.
    void TabSetChange(int NewTab);
    // Frees the card's window with what its build made (markers, buttons,
    // panels) and clears NEO.
    void FreeWindow();
    // Clears the card's window fields (NEO, panels, pen, buttons) without
    // freeing anything.
    void ForgetWindow();
    // The card's window is being destroyed without having been closed (its
    // frame went): the card lets go of it, and an NDI window's document
    // goes with it, as on a close.
    void WindowDestroyed(QWidget* Window);
    // True when layout and control tags have a record panel to go on; else
    // logs that `tag` is ignored (an MDI frame, a card whose window is gone).
    bool WindowTag(const char* tag);
    // After the layout pass: a chart that is the only control of its panel
    // fills the panel and follows its size.
    void AlignLoneCharts();

    // ---- fields, in the order of the design --------------------------------
    TWap* FWap = nullptr;
    TDeck* FDeck = nullptr;
    TGrp* FGrp = nullptr;
    QString FName;
    QString FCaption;
    QString FApply;
    QString FMyStyle = QStringLiteral("SDI");
    QString FDevice;
    // The device as the card wrote it: the name of a text-file device
    // (file names are case-sensitive here; FDevice is upper-cased).
    QString FDeviceText;
    QString FOnTimer;
    QTimer* FTimer = nullptr;
    std::array<xml::Node, kTableSlots> FEventArray{};
    strings::StringList FEventNames;
    std::array<xml::Node, kTableSlots> FFunArray{};
    strings::StringList FFunNames;
    // The parameters of the run, copied from the caller's: a window that
    // outlives the run still reads them, until the card's next run. A run
    // nested in another run of the card puts the outer run's back.
    strings::StringList FParams;
    int FRunDepth = 0;
    // While the card's window is built (its statements and "onenterforward"
    // run before the show), a second run of the card would rebuild and free
    // the window under the first.
    bool FBuilding = false;
    strings::StringList FList;
    // The layout markers of the window (FControlList) and the pen of its
    // tag pass (XX, YY, DX, DY, SP, the field set, maxWidth, maxHeight, FW,
    // FH, the open tables with their measures); the layout pass has a pen of
    // its own.
    layout::TagPen Pen;
    // How the window measures text (the window's canvas).
    const layout::TextMeasurer* Measurer = nullptr;
    QList<QWidget*> FBtnList;
    bool Writable = true;
    db::Bookmark SavePlace;
    TFont FFont;
    TFont FLabelFont;
    TColor FReadOnlyColor = 0;
    QScrollArea* ScrollBox = nullptr;
    QFrame* RecordPanel = nullptr;
    QFrame* ButtonPanel = nullptr;
    TPageControl* PageControl = nullptr;
    QWidget* TabSheet = nullptr;
    QWidget* ActiveBox = nullptr;
    TDM* DM = nullptr;
    db::DataSource* MasterSource = nullptr;
    xml::Node MyTag;
    QString BtnStr;
    QString FLabelText, FLabelSpare;  // storage for the text runs _label reads and interpolates
    // The dataset of the card's last report; none once it is freed.
    QPointer<db::DataSet> DataSet;
    int SrcPos = 0, LnkPos = 0, LupPos = 0;
    var::Variant Ole;
    QWidget* NEO = nullptr;
    int frmWidth = 0, frmHeight = 0;
    QString DS;
    std::array<db::DataSource*, kTableSlots> Sources{};
    int SL = 0;
    std::array<QAction*, kTableSlots> MenuItemArray{};
    int MenuItemLayer = 0;
    QAction* Menu = nullptr;
    QAction* Item = nullptr;
    // The cell cursor of a spreadsheet card, from 0: the worksheet's row
    // and column.
    int Row = 0, Col = 0;
    // The cells of the last table cell written ("B2..C3"), for pictures.
    QString Range;
    // The dataset whose fields the server's pictures show: the last one an
    // img named, none after a name the run does not know.
    QPointer<db::DataSet> ImgDataSet;
    int PW = 0, PH = 0;  // window client size minus record panel size
    bool IsExit = false;
    int BrkCtn = 0;
    std::array<bool, kTableSlots> BrkAry{};
    TMyDlg* MyDlg = nullptr;
    std::unique_ptr<TStringGrid> Grid;
    bool Enable = true;
    QString ExpEnd, ExpDel;
    int Level = 0;
    int GX = 0, GY = 0;
    // The column and row keys of the cross table.
    bands::KeyList CX, CY;
    QString PX, PY, PZ;
    int crRow = 0, crCol = 0, xWidth = 0, xTitle = 1, yTitle = 1;
    std::array<int, kTableSlots> yWidth{};
    QString zFormat;
    quint16 zType = 0;
    int click = 0;
    bool is_click = false;
    // The last grid the card made; none once its window is gone, and none
    // after a grid outside native mode.
    QPointer<controls::TmyDBGrid> mydbgrid;

private:
    bool ParseFrame(xml::Node Node);
    // The img tag on a card window, in desktop HTML (downloaded pictures,
    // placed on the sheet of a spreadsheet card) and on the server (field
    // pictures written as files).
    void NativeImage(xml::Node Node);
    void HtmlImage(xml::Node Node);
    void ServerImage(xml::Node Node);
    void PlaceSheetPicture(const QByteArray& Bytes);
    // The name and value of each postfield child, interpolated.
    QList<QPair<QString, QString>> PostFields(xml::Node Node);
    // A hyperlink label of the text, going to Target when clicked.
    void PlaceLink(const QString& Text, const QString& Target, const char* Tag);
    // A log line of the menu tags, keyed by the element's own line.
    void MenuLog(xml::Node Node, const QString& Text);
    // Makes a menu item of this card's window (of the main menu itself when
    // the card has none): named, captioned, with its image index.
    TMenuItem* NewMenuItem(const QString& Name, const QString& Caption, int ImageIndex, QObject* Holder);
    // The deck of a menu item in a new document of its own.
    void OpenMenuDeck(const QString& Caption, const QString& Target, int Level);
    bool registerBlock(strings::StringList& names, std::array<xml::Node, kTableSlots>& blocks,
                       const QString& name, xml::Node block, const char* what);
};

template <class Take>
QString TCard::ReadAttributes(xml::Node Node, unsigned Flags, Take&& take,
                              std::initializer_list<std::string_view> Raw) {
    // The line first, so that whatever the values log is keyed by this
    // statement's line (the markup reader puts `yy` last).
    if (!(Flags & NoLine))
        TakeLine(Node);
    QString guard;
    for (xml::Attribute a : Node.attributes()) {
        const std::string_view name = a.nameUtf8();
        if (name == "yy")
            continue;
        if (name == "cnd") {
            guard = (Flags & RawGuard) ? a.value() : EV(a.value());
            continue;
        }
        bool raw = false;
        for (std::string_view r : Raw)
            raw = raw || r == name;
        take(name, raw ? a.value() : EV(a.value()));
    }
    return guard;
}

class TDeck {
public:
    explicit TDeck(TWap* AWap) : FWap(AWap) {}
    ~TDeck();
    TDeck(const TDeck&) = delete;
    TDeck& operator=(const TDeck&) = delete;

    // A new card of this deck, appended, named S.
    TCard* Add(const QString& S);
    // Frees every card, the last first.
    void Clear();
    // Frees ACard; it leaves the list as it goes.
    void Delete(TCard* ACard);
    // Index of the LAST card whose name equals S ignoring case; -1 when none.
    int IndexOf(const QString& S) const;
    // Index of the LAST card whose caption contains S (case-sensitive); -1
    // when none or when S is empty.
    int IndexByName(const QString& S) const;
    // Raises "Index out of range" unless 0 <= Index < Count.
    TCard* GetCard(int Index) const;

    int Count() const { return int(FDeck.size()); }
    TCard* FirstCard() const { return FDeck.empty() ? nullptr : FDeck.front(); }
    TCard* LastCard() const { return FDeck.empty() ? nullptr : FDeck.back(); }
    TWap* Wap() const { return FWap; }

private:
    friend class TCard;
    TWap* FWap;
    std::vector<TCard*> FDeck;
};

class TWap : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER FCaption)
    Q_PROPERTY(QString Style MEMBER FStyle)
    Q_PROPERTY(QString FormStyle MEMBER FFormStyle)
    Q_PROPERTY(int State MEMBER FState)
    Q_PROPERTY(QString Driver MEMBER FDriver)
    Q_PROPERTY(QString User MEMBER FUser)
    Q_PROPERTY(QString FileName MEMBER FFileName)
    Q_PROPERTY(QString SessionName MEMBER FSessionName)
    Q_PROPERTY(QString Error MEMBER FError)

public:
    // AOwner, when given, owns the document (it is freed with its owner).
    explicit TWap(QObject* AOwner = nullptr);
    ~TWap() override;

    // Loads the deck text into the markup document; the deck is not touched.
    // Raises EDeckError for a text that is not well-formed.
    void LoadFromString(const QString& Str);
    // Replaces the deck by an empty one, then loads bytes in the encoding the
    // shared detector finds. Raises EDeckError.
    void LoadFromStream(QIODevice& Stream);
    // LoadFromStream on the file; a file that cannot be read raises EDeckError.
    void LoadFromFile(const QString& FileName);
    // Puts the source line (attribute "yy") on every element of the loaded
    // document. S is the text that was loaded; the lines are those of the
    // loaded text itself.
    void Parse(const QString& S);
    // Registers every card and template and runs the start card of each
    // level; answers the HTML of the run. Errors raised by a card unwind.
    QString Run();
    // One log line for the current source line: key "%6.6d" of CurrentLine,
    // first message per key wins, nothing without a sink or for "".
    void msg(const QString& Str);
    // Settles unsaved edits of a dataset: with Apply posts them; otherwise
    // asks "資料尚未儲存, 是否離開?" (Yes: cancel them and answer true;
    // Cancel: keep them and answer false). Other states answer true.
    bool DataSetApplyUpdates(db::DataSet* DataSet, bool Apply);
    // The image request of the viewer: SRC downloaded; a ".BMP" or ".JPG"
    // address (ignoring case) gives the picture as a JPEG of the encoder's
    // default quality; any other address, a failed download or a picture
    // that cannot be decoded gives no picture (empty).
    QByteArray ViewerImageRequest(const QString& SRC);
    // Writes a picture of the server platform into the image folder (the
    // document's folder joined with the session value `image`), named by
    // the time of day "hhnnsszzz" and Extension (".jpg"); a name this run
    // wrote already gets "_2", "_3"... before the extension. Answers the
    // file name; a file that cannot be written raises.
    QString WriteServerPicture(const QByteArray& Bytes, const QString& Extension);
    // The hidden HTML host of print and preview cards, made on first use.
    THtmForm* Viewer();
    // The run's printer: the injected service, else the system's printers
    // (read on first use).
    printers::PrinterService& Printer();

    // The key of a source line in the log: six digits at least.
    static QString LineKey(int line);
    // The page-break markup of the platform, with its line end.
    QString PageBreak() const;

    // Errors raised out of deck code (a conversion, a database or an
    // automation error) unwind untouched to the outermost entry point: the
    // Run command for a run, the Qt event handler of a live window for an
    // event. There, and only there, they are shown: one log line under the
    // current line and one error dialog.
    void ShowError(const QString& Message);
    // The message of an error raised out of deck code.
    static QString ErrorMessage(const std::exception& E);
    // Runs the work of a Qt event handler of a live card window (control,
    // navigator, timer, menu) under that rule: an error ends the work and is
    // shown once; the silent abort (db::AbortSignal) ends it without a word.
    // Nothing leaves. Answers whether the work ran to its end.
    bool RunEvent(const std::function<void()>& Work) noexcept;
    // The number of an element of the document: run-unique and 64-bit,
    // handed out in order of first request from 2^32 + 1 (above any name a
    // deck writes, such as A1), the same for the element as long as the
    // document lives. Default control names are "A" and this number.
    quint64 ElementId(xml::Node Node);
    // The next number of the same counter, for identities of their own.
    quint64 NextId() { return FNextId++; }
    // What the controls of this run's windows call: the run's dialogs,
    // RunEvent for their event work, the evaluator's clock and beep, and the
    // log under the current line. Every tag hands it to the controls it makes.
    controls::Services ControlServices();

    int CurrentLine() const { return fCurrentLine; }
    void SetCurrentLine(int line) { fCurrentLine = line; }
    TDM* DM() const { return FDM; }

    // Where the dialogs, windows and prints of the run go. Dialogs default
    // to real boxes; without a host, windows stay up for the user.
    dialogs::Service* Dialogs = &dialogs::qtService();
    RunHost* Host = nullptr;
    // Printers and the print preview. Null printers: the system's; a null
    // preview: previews are built but cannot be shown (the run logs it).
    printers::PrinterService* Printers = nullptr;
    PreviewService* Preview = nullptr;
    // The browser and the fetch of web pages, the update check and the decks
    // that menus open.
    weblinks::Services Web = weblinks::Services::real();
    // The values decks keep between runs (getreg, setreg).
    registry::Store* Registry = &registry::userStore();
    // Gives a document opened from this one the same services.
    void ShareServices(TWap& Other) const;
    // The object references method calls handed out in this run.
    THandleTable Handles;

    // ---- properties' fields --------------------------------------------------
    std::unique_ptr<TDeck> FDeck;
    QString FCaption;
    QWidget* FMyForm = nullptr;
    THtmForm* FViewer = nullptr;  // made when a card first prints or previews
    TPlaform FPlaform = TPlaform::Cli;
    strings::StringList FWapes;
    QString FStyle;
    QString FFormStyle = QStringLiteral("SDI");
    int FState = -1;
    QString FDriver;
    QString FUser;
    QString FFileName;
    QString FSessionName;
    QString FError;
    LogSink* FLogMessage = nullptr;
    TJPEGImageList* FImages = nullptr;  // the run's pictures, made and freed with the document

    // ---- other fields ----------------------------------------------------------
    QWidget* FMainForm = nullptr;
    QTabBar* TabSet = nullptr;
    QStatusBar* StatusBar = nullptr;
    int Template = -1;
    // The database connection of the run, opened and closed by the caller;
    // null: none.
    db::Connection* Connection = nullptr;
    strings::StringList Map, MultiSelects, MyLst;
    strings::StringList DataSets;
    strings::StringList DataSources;
    std::unique_ptr<TParser> Evaluator;
    strings::StringList Lup, Luq;
    xml::Document XML;
    strings::StringList TPL;
    QString TPS, header, footer;
    xml::Node Pager;
    sheet::Workbook* Excelid = nullptr;
    int TextSize = 0;
    int Total = 0;
    // The lines of the running text-file card; null outside one.
    std::unique_ptr<positional::Lines> CSV;
    // The next line to import.
    int CSVNO = 0;
    // The lines left to import: none without a list.
    int UnreadLines() const { return CSV ? std::max(CSV->count() - CSVNO, 0) : 0; }
    QString IO, myEncoding;
    QString Orientation;
    int FPages = 0, FPageNumber = 0;
    int RowsPerPage = 0, RowCount = 0;
    QString Range = QStringLiteral("A1..Z256");
    QString FontName;
    int FontSize = 0;
    int RowHeight = 0, Zoom = 100;
    double LM = 0, TM = 0, RM = 0, BM = 0, HM = 0, FM = 0;
    // The main menu of the frame; documents opened from it share it, and it
    // goes with its window.
    QPointer<QMenuBar> MainMenu;
    // The HTML and spreadsheet table being written: rows per page and rows
    // on this page, alignment letters, border, the worksheet row it began
    // on, grid columns, the td count of the row, the widest column count
    // reached, and the colours of the current row. `oddevn` counts the rows
    // with odd or even colours over the whole run.
    int TableRowsPerPage = 0, TableRowCount = 0;
    QString TableAlign;
    int TableBorder = 0, TableRow = 0, TableColumns = 0, TableCol = 0, MaCol = 0;
    QString trcolor, oddcolor, evncolor;
    int oddevn = 0;
    // What a table nested in another saves of the one it is nested in.
    struct TTableState {
        int TableRowsPerPage = 0, TableRowCount = 0;
        QString TableAlign;
        int TableBorder = 0, TableRow = 0, TableColumns = 0, TableCol = 0, MaCol = 0;
        QString trcolor, oddcolor, evncolor;
    };
    TTableState TableState() const;
    void SetTableState(const TTableState& State);
    // One open HTML or spreadsheet table, innermost last: the state of the
    // table it is nested in, which its end puts back (none for a table that
    // is not nested), and the worksheet cells its spanned cells cover. A
    // table sees the covered cells of the tables around it too. A card run
    // starts with none open and puts back the ones it found.
    struct TOpenTable {
        std::optional<TTableState> Outer;
        sheet::AreaIndex Covered;
    };
    std::vector<TOpenTable> OpenTables;
    bool NP = false;
    int RW = 0, RH = 0;
    QString HTML;
    QString Redirect;
    int dpi = 96;
    // The busy guard. Loops that pump window events while they work (a
    // report, a copy, an FTP transfer) hold a BusyScope for their length.
    // While BusyCount is above zero the document's windows refuse to close
    // (an MDI frame also while a document with a window in its MDI area is
    // busy), its card timers skip their ticks, and user input waits.
    int BusyCount = 0;
    // The one event pump of those loops; tests replace it.
    std::function<void(QEventLoop::ProcessEventsFlags)> EventPump = [](QEventLoop::ProcessEventsFlags flags) {
        QCoreApplication::processEvents(flags);
    };
    class BusyScope {
    public:
        explicit BusyScope(TWap* wap);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        // Runs the pump on the first call, then once 20 ms have passed since
        // the last: all events while an application-modal window of the loop
        // is up (ModalUp), else all but user input, which stays queued.
        void pump(bool ModalUp);

    private:
        QPointer<TWap> wap_;
        QElapsedTimer last_;
    };

    // Statements running inside one another (ParseStatement), event blocks
    // included.
    int StatementDepth = 0;
    // Event blocks running inside one another (dataset events re-enter).
    int EventDepth = 0;
    static constexpr int kEventDepthLimit = 256;
    // Event blocks re-enter: an afterscroll block that moves its own dataset,
    // a statechange block that posts. Each entry that runs deck code counts
    // one level; beyond the limit the block is skipped (logged once per
    // refusal), so that an endless chain ends instead of overflowing the stack.
    class EventNesting {
    public:
        explicit EventNesting(TWap* wap);
        ~EventNesting();
        EventNesting(const EventNesting&) = delete;
        EventNesting& operator=(const EventNesting&) = delete;
        bool entered() const { return entered_; }

    private:
        TWap* wap_;
        bool entered_;
    };

    // The last name a file transfer made from the clock; the next one made
    // in the same second waits for the next.
    QString LastUniqueName;

    // The page set-up of a spreadsheet card on one of its sheets: the font
    // name (not "Default", the program's own word for the default font),
    // font size and row height of the range Range; landscape when
    // Orientation says so in any letter case; the print scale when Zoom is
    // not 100; centred both ways; the margins LM, TM, RM, BM, HM, FM
    // (centimetres) as the left, right, top, bottom, header and footer
    // margin. A call the spreadsheet refuses raises sheet::AutomationError
    // and the steps after it do not run.
    void SetUpSheet(sheet::Worksheet& Sheet) const;

    // The datasets whose event blocks are running, innermost last: a query
    // declared again inside an event of its own opens once (see CreateQuery).
    std::vector<const QObject*> EventDataSets;
    bool InEventOf(const QObject* dataSet) const {
        return std::find(EventDataSets.begin(), EventDataSets.end(), dataSet) != EventDataSets.end();
    }

private:
    void RegisterCards(xml::Node node);
    void loaded(bool ok, const xml::LoadError& error);
    void releaseDataSet(QObject* object);
    void releaseList(strings::StringList& list, strings::StringList* sources);


    TDM* FDM = nullptr;
    QByteArray FInputStream;  // picture handed to the HTML viewer
    QSet<QString> FServerPictures;  // file names WriteServerPicture wrote
    std::unique_ptr<printers::PrinterService> FSystemPrinters;
    int fCurrentLine = 0;
    QHash<xml::Node, quint64> FElementIds;
    quint64 FNextId = (quint64(1) << 32) + 1;
};
