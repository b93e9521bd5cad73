#pragma once
// The editor's main window: document tabs with a syntax editor each, the
// docked panes and palettes, the menus, tool bar and status bar, the file
// and encoding commands, the Run command and the editor tools.
#include "editor/findreplace.h"
#include "platform/strings/stringlist.h"
#include "runtime/windows/weblinks.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class DocumentPanel;
class OutputPane;
class QAction;
class QCalendarWidget;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QListWidgetItem;
class QPlainTextEdit;
class QPrinter;
class QTabWidget;
class QTextBrowser;
class QsciPrinter;
class QsciScintilla;
class RunSession;
class TTagList;
namespace dialogs {
class QtService;
class Service;
}
namespace printers {
class PrinterService;
}
namespace xml {
class Document;
struct LoadError;
}

// The dialogs of the editor tools that do not go through the dialog
// service; the real ones by default, so that tests can put in their own.
struct ToolDialogs {
    // The find or replace dialog.
    std::function<findreplace::DialogResult(QWidget* parent, const findreplace::DialogRequest&)> search;
    // The page set-up dialog on the printer; true when accepted.
    std::function<bool(QWidget* parent, QPrinter& printer)> pageSetup;
    // The preview of `printer`, whose pages `paint` paints on the printer it is given.
    std::function<void(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter*)>& paint)> preview;

    static ToolDialogs real();
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Every box and file dialog goes through `dialogs`; none given: real ones
    // on this window.
    explicit TMainForm(dialogs::Service* dialogs = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Start-up as the window is first shown: the file named by the first
    // argument (after the program's name) when it exists, the design layout,
    // caption and size, and a new document holding the About deck. Runs once;
    // showing the window runs it with the application's arguments.
    void FormShow(const QStringList& arguments);

    // File commands. Those that save answer whether the document was saved.
    void FileNew();
    void FileOpen();
    bool FileSave();
    bool FileSaveAs();
    // Opens `file` in a new document panel; false (with the platform's
    // message shown) when it cannot be read.
    bool LoadDocument(const QString& file);
    // The Run command on the current document.
    void FileRunCmdExecute();
    void HelpAbout();

    // The editor tools. Those that work on the document return at once
    // while none is open.
    void FilePrint();
    void FilePreviewExecute();
    void FilePageSetupExecute();
    void actUndoExecute();
    void actRedoExecute();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void actFindExecute();
    void actReplaceExecute();
    void actSearchAgainExecute();
    // Does nothing (the command has no behaviour).
    void actGotoLineExecute();
    void FormatXMLClick();
    void FileTagClick();
    // Enables Cut, Copy and Paste for the current view and the clipboard.
    void ActionList2Update();
    void ListBox2DblClick(QListWidgetItem* item);
    void ListBox3DblClick(QListWidgetItem* item);
    // The Help menu's web pages and the update check (a version check only).
    void QuindleHelp1Click();
    void QuindleHomePage1Click();
    void UpdateClick();

    // An item of the Encoding menu: -1 detects the encoding again, any other
    // tag is the index of a page in the menu's list.
    void LanguageMenuClick(int tag);

    // The docking layout's application data: the window's bounds as an
    // element "application" with "left", "top", "width" and "height" under
    // the layout's root, and the bounds taken back from such an element.
    void DockManagerWriteAppInfo(xml::Document& layout) const;
    void DockManagerReadAppInfo(const xml::Document& layout);

    // The current document; null when none is open.
    DocumentPanel* DockPanel() const { return FDockPanel; }
    QsciScintilla* Editor() const;
    QString FileName() const;
    QTabWidget* Documents() const { return FDocuments; }
    QList<DocumentPanel*> Panels() const;
    OutputPane* Memo1() const { return FMemo1; }
    QPlainTextEdit* Memo2() const { return FMemo2; }
    QString StatusText(int panel) const;
    // The code page of each Encoding menu entry, by the entry's tag.
    const QList<int>& CodePages() const { return FCodePages; }
    // The code page last chosen in the Encoding menu with a document open
    // (the detected one after autodetect); 0 before any choice.
    int CodePage() const { return FCodePage; }
    // One line per document created or opened: its file name, with its
    // panel as object (null once the panel is closed).
    const strings::StringList& Files() const { return FFiles; }
    TTagList* ListBox2() const { return FListBox2; }
    QListWidget* ListBox3() const { return FListBox3; }
    findreplace::TSearchOptions& SearchOptions() { return FSearchOptions; }
    // The window's printer, which Page Setup sets up for later prints and previews.
    QsciPrinter& Printer();
    // The printers the print dialog starts from; not owned. None given: the system's.
    void setPrinters(printers::PrinterService* service) { FPrinters = service; }
    void setToolDialogs(ToolDialogs dialogs) { FToolDialogs = std::move(dialogs); }
    // The browser and the fetch of the Help menu; the real ones by default.
    void setWebServices(weblinks::Services services) { FWeb = std::move(services); }

    // The run whose windows are still open; null when none.
    RunSession* ActiveRun() const { return FRun.get(); }
    // The About deck shown at start-up and run by the About command.
    static QString AboutDeck();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void createActions();
    void createDocks();
    void FillEncodingMenu();
    void ApplyDesignLayout();
    DocumentPanel* NewDocPanel();
    void SetFileName(DocumentPanel* panel, const QString& name);
    bool SaveDocument(DocumentPanel* panel);
    bool SaveDocumentAs(DocumentPanel* panel);
    bool WriteDocument(DocumentPanel* panel, const QString& file);
    bool QuerySave(DocumentPanel* panel);
    void DocPanelEnter(int index);
    void DocPanelCloseQuery(int index);
    void UpdateStatusBar();
    void UpdateCursorPos();
    void GotoSourceLine(int line);
    printers::PrinterService& Printers();
    // The markup error of the current document's text, as a run shows it.
    void ShowMarkupError(const xml::LoadError& error);
    // Runs a command, showing an error it raises on the error display.
    template <typename F>
    void guarded(F&& f);

    std::unique_ptr<dialogs::QtService> FOwnDialogs;
    dialogs::Service* FDialogs;
    QTabWidget* FDocuments = nullptr;
    DocumentPanel* FDockPanel = nullptr;
    OutputPane* FMemo1 = nullptr;
    QPlainTextEdit* FMemo2 = nullptr;
    TTagList* FListBox2 = nullptr;
    QListWidget* FListBox3 = nullptr;
    QCalendarWidget* FCalendar = nullptr;
    QTextBrowser* FBrower = nullptr;
    QList<QDockWidget*> FDocks;
    QMenu* FLanguageMenu = nullptr;
    QList<int> FCodePages;
    QList<QLabel*> FStatus;
    int FNextDocId = 0;
    int FCodePage = 0;
    strings::StringList FFiles;
    findreplace::TSearchOptions FSearchOptions;
    ToolDialogs FToolDialogs = ToolDialogs::real();
    weblinks::Services FWeb = weblinks::Services::real();
    std::unique_ptr<QsciPrinter> FPrinter;
    std::unique_ptr<printers::PrinterService> FOwnPrinters;
    printers::PrinterService* FPrinters = nullptr;
    QList<QAction*> FClipboardActions;  // Cut, Copy, Paste
    bool FShown = false;
    std::unique_ptr<RunSession> FRun;
};
