#pragma once
// The editor's main window: document tabs with a syntax editor each, the
// docked panes and palettes, the menus, tool bar and status bar, the file
// and encoding commands and the Run command.
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <memory>

class DocumentPanel;
class OutputPane;
class QAction;
class QCalendarWidget;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTextBrowser;
class QsciScintilla;
class RunSession;
namespace dialogs {
class QtService;
class Service;
}
namespace xml {
class Document;
}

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
    // Runs a command, showing an error it raises on the error display.
    template <typename F>
    void guarded(F&& f);

    std::unique_ptr<dialogs::QtService> FOwnDialogs;
    dialogs::Service* FDialogs;
    QTabWidget* FDocuments = nullptr;
    DocumentPanel* FDockPanel = nullptr;
    OutputPane* FMemo1 = nullptr;
    QPlainTextEdit* FMemo2 = nullptr;
    QListWidget* FListBox2 = nullptr;
    QListWidget* FListBox3 = nullptr;
    QCalendarWidget* FCalendar = nullptr;
    QTextBrowser* FBrower = nullptr;
    QList<QDockWidget*> FDocks;
    QMenu* FLanguageMenu = nullptr;
    QList<int> FCodePages;
    QList<QLabel*> FStatus;
    int FNextDocId = 0;
    bool FShown = false;
    std::unique_ptr<RunSession> FRun;
};
