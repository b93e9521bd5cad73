#include "editor/remain.h"

#include "calc/mysys.h"
#include "editor/documentfile.h"
#include "editor/documentpanel.h"
#include "editor/outputpane.h"
#include "editor/palettes.h"
#include "editor/schemes.h"
#include "platform/codepage/codepage.h"
#include "platform/db/dbtypes.h"
#include "platform/dialogs/dialogs.h"
#include "platform/forms/framegeometry.h"
#include "platform/printers/printers.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/xml.h"
#include "platform/xml/xmlformat.h"
#include "runtime/document/DataMod.h"
#include "runtime/document/errors.h"
#include "runtime/document/mywap.h"
#include "runtime/document/scopeguard.h"
#include "runtime/run/runcommand.h"
#include "runtime/run/runsession.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <optional>

namespace {

const QString kFileFilter = QStringLiteral(
    "WML Files (*.wml);;HTM Files (*.html *.htm);;CSS Files (*.css);;INI Files (*.ini);;TXT Files (*.txt)");

constexpr int kPanelWidths[] = {150, 100, 100, 150, 50};

// The desktop's icon theme gives the tool bar its pictures. Without one that
// holds the standard names (no desktop, or a theme of its own names only)
// they resolve nowhere and the style has pictures for few of them: the
// Adwaita theme that install-deps brings stands in.
void useAnIconThemeWithTheStandardNames() {
    if (QIcon::hasThemeIcon(QStringLiteral("edit-cut")))
        return;
    QStringList paths = QIcon::themeSearchPaths();
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        if (const QString icons = dir + QStringLiteral("/icons"); !paths.contains(icons))
            paths << icons;
    QIcon::setThemeSearchPaths(paths);
    const QString before = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    if (!QIcon::hasThemeIcon(QStringLiteral("edit-cut")))
        QIcon::setThemeName(before);
}

QString notFound(const QString& text) {
    return QStringLiteral("Search string '%1' not found").arg(text);
}

QString lineEnd(const QsciScintilla* view) {
    switch (view->eolMode()) {
    case QsciScintilla::EolWindows: return QStringLiteral("\r\n");
    case QsciScintilla::EolMac: return QStringLiteral("\r");
    default: return QStringLiteral("\n");
    }
}

} // namespace

ToolDialogs ToolDialogs::real() {
    ToolDialogs d;
    d.search = [](QWidget* parent, const findreplace::DialogRequest& request) {
        return findreplace::execSearchDialog(parent, request);
    };
    d.pageSetup = [](QWidget* parent, QPrinter& printer) {
        QPageSetupDialog dlg(&printer, parent);
        return dlg.exec() == QDialog::Accepted;
    };
    d.preview = [](QWidget* parent, QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
        QPrintPreviewDialog dlg(&printer, parent);
        dlg.setObjectName(QStringLiteral("PreviewDialog"));
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&paint](QPrinter* p) { paint(p); });
        dlg.exec();
    };
    return d;
}

TMainForm::TMainForm(dialogs::Service* dialogs, QWidget* parent) : QMainWindow(parent) {
    if (!dialogs) {
        FOwnDialogs = std::make_unique<dialogs::QtService>(this);
        dialogs = FOwnDialogs.get();
    }
    FDialogs = dialogs;
    setObjectName(QStringLiteral("MainForm"));
    // Files dropped from the desktop are not taken.
    setAcceptDrops(false);

    FDocuments = new QTabWidget(this);
    FDocuments->setObjectName(QStringLiteral("DocumentTabs"));
    FDocuments->setTabsClosable(true);
    FDocuments->setMovable(true);
    FDocuments->setDocumentMode(true);
    setCentralWidget(FDocuments);
    connect(FDocuments, &QTabWidget::currentChanged, this, &TMainForm::DocPanelEnter);
    connect(FDocuments, &QTabWidget::tabCloseRequested, this, &TMainForm::DocPanelCloseQuery);

    createDocks();
    createActions();
    // The clipboard's contents decide whether Paste can run.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ActionList2Update(); });

    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFixedWidth(kPanelWidths[i]);
        if (i == 1 || i == 2)
            label->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(label);
        FStatus << label;
    }
}

TMainForm::~TMainForm() {
    // The run's windows first, then its document object and connection,
    // while the window that owns the document object still stands.
    FRun.reset();
}

// ---- window parts -----------------------------------------------------------

void TMainForm::createActions() {
    useAnIconThemeWithTheStandardNames();
    // Where neither has the name, the style's picture of the same thing, or
    // none (the caption) rather than another thing's picture.
    auto icon = [this](const char* theme, std::optional<QStyle::StandardPixmap> fallback = std::nullopt) {
        return QIcon::fromTheme(QString::fromLatin1(theme), fallback ? style()->standardIcon(*fallback) : QIcon());
    };
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key = {},
                         const QIcon& ic = {}) {
        auto* a = new QAction(ic, caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        return a;
    };
    QAction* fileNew = action("FileNewCmd", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N),
                              icon("document-new", QStyle::SP_FileIcon));
    QAction* fileOpen = action("FileOpenCmd", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                               icon("document-open", QStyle::SP_DialogOpenButton));
    QAction* fileSave = action("FileSaveCmd", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
                               icon("document-save", QStyle::SP_DialogSaveButton));
    QAction* fileSaveAs = action("FileSaveAsCmd", QStringLiteral("Save &As..."));
    QAction* fileRun = action("FileRunCmd", QStringLiteral("Run"), QKeySequence(Qt::Key_F9),
                              icon("media-playback-start", QStyle::SP_MediaPlay));
    fileRun->setToolTip(QStringLiteral("Run current file"));
    fileRun->setStatusTip(QStringLiteral("Run current file"));
    QAction* filePrint = action("FilePrintCmd", QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
                                icon("document-print"));
    QAction* filePreview = action("FilePreview", QStringLiteral("Preview"));
    QAction* filePageSetup = action("FilePageSetup", QStringLiteral("Page Setup"));
    QAction* fileExit = action("FileExitCmd", QStringLiteral("E&xit"), QKeySequence(Qt::ALT | Qt::Key_X));
    QAction* undo = action("actUndo", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                           icon("edit-undo", QStyle::SP_ArrowBack));
    QAction* redo = action("actRedo", QStringLiteral("&Redo"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z),
                           icon("edit-redo", QStyle::SP_ArrowForward));
    QAction* cut = action("EditCutCmd", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
                          icon("edit-cut"));
    QAction* copy = action("EditCopyCmd", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                           icon("edit-copy"));
    QAction* paste = action("EditPasteCmd", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                            icon("edit-paste"));
    QAction* find = action("actFind", QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction* replace = action("actReplace", QStringLiteral("Replace"), QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction* again = action("actSearchAgain", QStringLiteral("Search Again"), QKeySequence(Qt::Key_F3));
    QAction* gotoLine = action("actGotoLine", QStringLiteral("Go to Line Number"), QKeySequence(Qt::ALT | Qt::Key_G));
    QAction* help = action("QuindleHelp1", QStringLiteral("Quindle Help"));
    QAction* home = action("QuindleHomePage1", QStringLiteral("Quindle Home Page"));
    QAction* update = action("Update", QStringLiteral("Check for updates"));
    QAction* about = action("HelpAboutItem", QStringLiteral("&About"));
    QAction* format = action("FileFormat", QString(), QKeySequence(Qt::CTRL | Qt::Key_D));
    QAction* tags = action("FileTag", QString(), QKeySequence(Qt::CTRL | Qt::Key_T));
    FClipboardActions = {cut, copy, paste};

    // Every command runs through guarded: nothing it raises leaves the slot.
    auto run = [this](QAction* a, void (TMainForm::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    connect(fileNew, &QAction::triggered, this, [this] { guarded([this] { FileNew(); }); });
    connect(fileOpen, &QAction::triggered, this, [this] { guarded([this] { FileOpen(); }); });
    connect(fileSave, &QAction::triggered, this, [this] { guarded([this] { FileSave(); }); });
    connect(fileSaveAs, &QAction::triggered, this, [this] { guarded([this] { FileSaveAs(); }); });
    run(fileRun, &TMainForm::FileRunCmdExecute);
    connect(fileExit, &QAction::triggered, this, &QWidget::close);
    run(about, &TMainForm::HelpAbout);
    run(filePrint, &TMainForm::FilePrint);
    run(filePreview, &TMainForm::FilePreviewExecute);
    run(filePageSetup, &TMainForm::FilePageSetupExecute);
    run(undo, &TMainForm::actUndoExecute);
    run(redo, &TMainForm::actRedoExecute);
    run(cut, &TMainForm::EditCut);
    run(copy, &TMainForm::EditCopy);
    run(paste, &TMainForm::EditPaste);
    run(find, &TMainForm::actFindExecute);
    run(replace, &TMainForm::actReplaceExecute);
    run(again, &TMainForm::actSearchAgainExecute);
    run(gotoLine, &TMainForm::actGotoLineExecute);
    run(help, &TMainForm::QuindleHelp1Click);
    run(home, &TMainForm::QuindleHomePage1Click);
    run(update, &TMainForm::UpdateClick);
    run(format, &TMainForm::FormatXMLClick);
    run(tags, &TMainForm::FileTagClick);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addActions({fileNew, fileOpen, fileSave, fileSaveAs});
    file->addSeparator();
    file->addActions({fileRun, filePrint, filePreview, filePageSetup});
    file->addSeparator();
    file->addAction(fileExit);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    edit->addActions({undo, redo});
    edit->addSeparator();
    edit->addActions({cut, copy, paste});
    edit->addSeparator();
    edit->addActions({find, replace, again, gotoLine});
    connect(edit, &QMenu::aboutToShow, this, [this] { ActionList2Update(); });

    FLanguageMenu = menuBar()->addMenu(QStringLiteral("E&ncoding"));
    FLanguageMenu->setObjectName(QStringLiteral("LanguageMenu"));
    FillEncodingMenu();

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    helpMenu->addActions({help, home, update, about});

    QToolBar* bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("StandardToolBar"));
    bar->addActions({fileNew, fileOpen, fileSave, filePrint});
    bar->addSeparator();
    bar->addActions({cut, copy, paste});
    bar->addSeparator();
    bar->addActions({undo, redo});
    bar->addSeparator();
    bar->addAction(fileRun);
    ActionList2Update();
}

void TMainForm::createDocks() {
    auto dock = [this](const char* name, const QString& title, QWidget* content) {
        auto* d = new QDockWidget(title, this);
        d->setObjectName(QString::fromLatin1(name));
        d->setWidget(content);
        d->hide();
        FDocks << d;
        return d;
    };
    FMemo1 = new OutputPane(this);
    FMemo1->setObjectName(QStringLiteral("Memo1"));
    connect(FMemo1, &OutputPane::sourceLineClicked, this, &TMainForm::GotoSourceLine);
    FMemo2 = new QPlainTextEdit(this);
    FMemo2->setObjectName(QStringLiteral("Memo2"));
    FMemo2->setReadOnly(true);
    FListBox2 = new TTagList(this);
    FListBox2->setObjectName(QStringLiteral("ListBox2"));
    FListBox2->addItems(TagPaletteLines());
    connect(FListBox2, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { guarded([this, item] { ListBox2DblClick(item); }); });
    FListBox3 = new QListWidget(this);
    FListBox3->setObjectName(QStringLiteral("ListBox3"));
    FListBox3->addItems(FunctionPaletteLines());
    connect(FListBox3, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { guarded([this, item] { ListBox3DblClick(item); }); });
    FCalendar = new QCalendarWidget(this);
    FCalendar->setObjectName(QStringLiteral("MonthCalendar1"));
    FBrower = new QTextBrowser(this);
    FBrower->setObjectName(QStringLiteral("Brower"));

    dock("pnlOutput", QStringLiteral("Output"), FMemo1);
    dock("pnlResult", QStringLiteral("Result"), FMemo2);
    dock("pnlSiteStructure", QStringLiteral("Tags"), FListBox2);
    dock("pnlBluePanel", QStringLiteral("Functions"), FListBox3);
    dock("pnlStartPage", QStringLiteral("Start page"), FBrower);
    dock("pnlCalendar", QStringLiteral("Calendar"), FCalendar);
    dock("pnlGreenPanel", QString(), new QWidget(this));
    dock("pnlTealPanel", QString(), new QWidget(this));
}

void TMainForm::ApplyDesignLayout() {
    auto find = [this](const char* name) { return findChild<QDockWidget*>(QString::fromLatin1(name)); };
    QDockWidget* teal = find("pnlTealPanel");
    QDockWidget* calendar = find("pnlCalendar");
    QDockWidget* green = find("pnlGreenPanel");
    QDockWidget* tags = find("pnlSiteStructure");
    QDockWidget* functions = find("pnlBluePanel");
    QDockWidget* start = find("pnlStartPage");
    QDockWidget* output = find("pnlOutput");
    QDockWidget* result = find("pnlResult");

    // Left: a group of three, hidden (reached through the docks' menu).
    addDockWidget(Qt::LeftDockWidgetArea, teal);
    tabifyDockWidget(teal, calendar);
    tabifyDockWidget(teal, green);
    // Right of the documents: Tags and Functions, hidden; the start page too.
    addDockWidget(Qt::RightDockWidgetArea, tags);
    tabifyDockWidget(tags, functions);
    addDockWidget(Qt::RightDockWidgetArea, start);
    // Below: Output and Result, Output in front.
    addDockWidget(Qt::BottomDockWidgetArea, output);
    tabifyDockWidget(output, result);
    for (QDockWidget* d : {teal, calendar, green, tags, functions, start})
        d->hide();
    output->show();
    result->show();
    output->raise();
    resizeDocks({teal, tags}, {217, 217}, Qt::Horizontal);
    resizeDocks({output}, {170}, Qt::Vertical);
}

void TMainForm::FillEncodingMenu() {
    FLanguageMenu->clear();
    FCodePages.clear();
    QAction* detect = FLanguageMenu->addAction(QStringLiteral("Unicode (autodetect)"));
    detect->setData(-1);
    connect(detect, &QAction::triggered, this, [this] { guarded([this] { LanguageMenuClick(-1); }); });
    const QList<codepage::PageInfo> pages = codepage::supportedPages();
    for (int i = 0; i < pages.size(); ++i) {
        FCodePages << pages[i].codePage;
        QAction* a = FLanguageMenu->addAction(pages[i].description);
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] { guarded([this, i] { LanguageMenuClick(i); }); });
    }
}

// ---- start-up -----------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* e) {
    if (!FShown)
        FormShow(QCoreApplication::arguments());
    QMainWindow::showEvent(e);
}

void TMainForm::FormShow(const QStringList& arguments) {
    if (FShown)
        return;
    FShown = true;
    if (arguments.size() > 1 && QFileInfo(arguments[1]).isFile())
        LoadDocument(arguments[1]);
    ApplyDesignLayout();
    setWindowTitle(QStringLiteral("QuindleKit ") + GetVersionString());
    // The screen's size for the whole window, title bar included: the
    // status bar stays on the screen under a window manager.
    forms::fitFrameToScreen(this);
    FileNew();
    FDockPanel->setLoadedText(AboutDeck());
    UpdateStatusBar();
    UpdateCursorPos();
}

QString TMainForm::AboutDeck() {
    // The same deck as the card menus' About item.
    return TDM::AboutDeck();
}

// ---- documents ----------------------------------------------------------------

template <typename F>
void TMainForm::guarded(F&& f) {
    // No exception leaves a Qt slot: what a command raises goes to the error display.
    try {
        f();
    } catch (const db::AbortSignal&) {
    } catch (const std::exception& e) {
        FDialogs->error(QString::fromUtf8(e.what()));
    }
}

QsciScintilla* TMainForm::Editor() const {
    return FDockPanel ? FDockPanel->view() : nullptr;
}

QString TMainForm::FileName() const {
    return FDockPanel ? FDockPanel->fileName : QString();
}

QList<DocumentPanel*> TMainForm::Panels() const {
    QList<DocumentPanel*> list;
    for (int i = 0; i < FDocuments->count(); ++i)
        if (auto* p = qobject_cast<DocumentPanel*>(FDocuments->widget(i)))
            list << p;
    return list;
}

DocumentPanel* TMainForm::NewDocPanel() {
    auto* panel = new DocumentPanel(FDocuments);
    QsciScintilla* view = panel->view();
    auto ifCurrent = [this, panel](auto fn) {
        return [this, panel, fn] {
            if (panel == FDockPanel)
                (this->*fn)();
        };
    };
    connect(view, &QsciScintilla::modificationChanged, this, ifCurrent(&TMainForm::UpdateStatusBar));
    connect(view, &QsciScintilla::SCN_UPDATEUI, this, ifCurrent(&TMainForm::UpdateStatusBar));
    connect(view, &QsciScintilla::cursorPositionChanged, this, ifCurrent(&TMainForm::UpdateCursorPos));
    connect(view, &QsciScintilla::selectionChanged, this, ifCurrent(&TMainForm::ActionList2Update));
    connect(panel, &DocumentPanel::readOnlyChanged, this, ifCurrent(&TMainForm::ActionList2Update));
    const int index = FDocuments->addTab(panel, QString());
    FDocuments->setCurrentIndex(index);
    DocPanelEnter(index);
    return panel;
}

void TMainForm::FileNew() {
    DocumentPanel* panel = NewDocPanel();
    const QString name = QStringLiteral("quindle%1.wml").arg(++FNextDocId);
    panel->setScheme(SchemeForFile(name));
    SetFileName(panel, name);
    FFiles.addObject(name, panel);
    panel->view()->setFocus();
    panel->view()->setModified(false);
    panel->codePage = codepage::Utf8;
    UpdateStatusBar();
    UpdateCursorPos();
}

void TMainForm::FileOpen() {
    const QString file = FDialogs->openFile(QStringLiteral("Open"), kFileFilter);
    if (!file.isEmpty())
        LoadDocument(file);
}

bool TMainForm::LoadDocument(const QString& file) {
    const QString path = QFileInfo(file).absoluteFilePath();
    QByteArray bytes;
    QString error;
    if (!rtl::ReadWholeFile(path, bytes, &error)) {
        FDialogs->error(error);
        return false;
    }
    const docfile::Decoded decoded = docfile::decode(bytes);
    if (decoded.fault.offset >= 0) {
        // Read on, the bytes would become U+FFFD, and a save would write
        // those over the file: nothing opens.
        xml::LoadError where;
        where.line = decoded.fault.line;
        where.column = decoded.fault.column;
        where.message = codepage::undecodableMessage(decoded.fault, decoded.encoding);
        FDialogs->error(EDeckError(path, where).message());
        return false;
    }
    DocumentPanel* panel = NewDocPanel();
    panel->setScheme(SchemeForFile(path));
    panel->codePage = decoded.codePage;
    panel->byteOrderMark = decoded.byteOrderMark;
    panel->loadedBytes = bytes;
    panel->setLoadedText(decoded.text);
    SetFileName(panel, path);
    FFiles.addObject(path, panel);
    panel->view()->setFocus();
    UpdateStatusBar();
    UpdateCursorPos();
    return true;
}

void TMainForm::SetFileName(DocumentPanel* panel, const QString& name) {
    panel->fileName = name;
    const int index = FDocuments->indexOf(panel);
    FDocuments->setTabText(index, QFileInfo(name).fileName().replace(u'&', QStringLiteral("&&")));
    FDocuments->setTabToolTip(index, name);
}

bool TMainForm::FileSave() {
    return FDockPanel && SaveDocument(FDockPanel);
}

bool TMainForm::FileSaveAs() {
    return FDockPanel && SaveDocumentAs(FDockPanel);
}

// Each panel is saved with its own text under its own name, whichever panel
// is current.
bool TMainForm::SaveDocument(DocumentPanel* panel) {
    if (!panel->hasFolder())
        return SaveDocumentAs(panel);
    return WriteDocument(panel, panel->fileName);
}

bool TMainForm::SaveDocumentAs(DocumentPanel* panel) {
    dialogs::Request r;
    r.kind = dialogs::Kind::Save;
    r.title = QStringLiteral("Save As");
    r.filter = kFileFilter;
    r.fileName = panel->fileName;
    r.defaultSuffix = QStringLiteral("wml");
    r.confirmOverwrite = false;  // asked below, in the system's own words
    const dialogs::Reply reply = FDialogs->ask(r);
    if (reply.answer != dialogs::Answer::Ok || reply.text.isEmpty())
        return false;
    const QString file = QFileInfo(reply.text).absoluteFilePath();
    if (QFileInfo::exists(file) &&
        FDialogs->question(dialogs::Kind::YesNo, QStringLiteral("OK to overwrite %1").arg(file)) != dialogs::Answer::Yes)
        return false;
    if (!WriteDocument(panel, file))
        return false;
    SetFileName(panel, file);
    return true;
}

bool TMainForm::WriteDocument(DocumentPanel* panel, const QString& file) {
    const QString text = panel->view()->text();
    if (!codepage::canEncode(text, panel->codePage)) {
        // Characters the code page cannot hold would be written as "?".
        const QString question =
            QStringLiteral("Some characters of %1 cannot be saved in the encoding %2 and would be written as \"?\". "
                           "Save anyway?")
                .arg(QFileInfo(file).fileName(), codepage::description(panel->codePage));
        if (FDialogs->question(dialogs::Kind::YesNo, question) != dialogs::Answer::Yes)
            return false;
    }
    QString error;
    if (!rtl::WriteWholeFile(file, docfile::encode(text, panel->codePage, panel->byteOrderMark), &error)) {
        FDialogs->error(error);
        return false;
    }
    panel->view()->setModified(false);
    if (panel == FDockPanel)
        UpdateStatusBar();
    return true;
}

// True when the panel may close: saved, or its changes discarded.
bool TMainForm::QuerySave(DocumentPanel* panel) {
    if (!panel->isModified())
        return true;
    switch (FDialogs->question(dialogs::Kind::YesNoCancel, QStringLiteral("Save changes to %1?").arg(panel->fileName))) {
    case dialogs::Answer::Yes:
        // A save that is cancelled or fails keeps the document open.
        return SaveDocument(panel);
    case dialogs::Answer::No:
        return true;
    default:
        return false;
    }
}

void TMainForm::DocPanelEnter(int index) {
    FDockPanel = index >= 0 ? qobject_cast<DocumentPanel*>(FDocuments->widget(index)) : nullptr;
    UpdateStatusBar();
    UpdateCursorPos();
    ActionList2Update();
}

void TMainForm::DocPanelCloseQuery(int index) {
    guarded([this, index] {
        auto* panel = qobject_cast<DocumentPanel*>(FDocuments->widget(index));
        if (!panel || !QuerySave(panel))
            return;
        FDocuments->removeTab(FDocuments->indexOf(panel));
        delete panel;
    });
}

void TMainForm::closeEvent(QCloseEvent* e) {
    for (DocumentPanel* panel : Panels()) {
        if (!QuerySave(panel)) {
            e->ignore();
            return;
        }
    }
    // The run's windows close first; then its document object and connection go.
    if (FRun && !FRun->closeWindows()) {
        e->ignore();
        return;
    }
    FRun.reset();
    e->accept();
}

// ---- encoding and status ----------------------------------------------------------

void TMainForm::LanguageMenuClick(int tag) {
    if (!FDockPanel)
        return;
    if (tag < 0)
        FDockPanel->codePage = docfile::detectCodePage(FDockPanel->loadedBytes);
    else if (tag < FCodePages.size())
        FDockPanel->codePage = FCodePages[tag];
    else
        return;
    FCodePage = FDockPanel->codePage;
    UpdateStatusBar();
}

void TMainForm::UpdateStatusBar() {
    QsciScintilla* view = Editor();
    if (!view)
        return;
    FStatus[1]->setText(view->isModified() ? QStringLiteral("Modified") : QString());
    FStatus[2]->setText(view->overwriteMode() ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
    FStatus[3]->setText(QStringLiteral("Encoding: %1").arg(codepage::description(FDockPanel->codePage)));
}

void TMainForm::UpdateCursorPos() {
    QsciScintilla* view = Editor();
    if (!view)
        return;
    int line = 0, index = 0;
    view->getCursorPosition(&line, &index);
    FStatus[0]->setText(QStringLiteral("Cur: (%1: %2)").arg(line + 1).arg(index + 1));
}

QString TMainForm::StatusText(int panel) const {
    return panel >= 0 && panel < FStatus.size() ? FStatus[panel]->text() : QString();
}

void TMainForm::GotoSourceLine(int line) {
    if (QsciScintilla* view = Editor()) {
        view->setCursorPosition(line - 1, 0);
        view->ensureLineVisible(line - 1);
    }
}

// ---- layout application data ---------------------------------------------------------

void TMainForm::DockManagerWriteAppInfo(xml::Document& layout) const {
    xml::Node app = layout.documentElement().appendElement(QStringLiteral("application"));
    app.setAttribute(QStringLiteral("left"), QString::number(x()));
    app.setAttribute(QStringLiteral("top"), QString::number(y()));
    app.setAttribute(QStringLiteral("width"), QString::number(width()));
    app.setAttribute(QStringLiteral("height"), QString::number(height()));
}

void TMainForm::DockManagerReadAppInfo(const xml::Document& layout) {
    for (xml::Node n : layout.documentElement().children()) {
        if (!n.isElement() || !n.nameIs("application"))
            continue;
        int bounds[4] = {};
        const char* names[] = {"left", "top", "width", "height"};
        for (int i = 0; i < 4; ++i) {
            const std::optional<QString> v = n.attribute(QString::fromLatin1(names[i]));
            // An element with a bound missing or not a number changes nothing.
            if (!v || !rtl::TryStrToInt(*v, bounds[i]))
                return;
        }
        move(bounds[0], bounds[1]);
        resize(bounds[2], bounds[3]);
        return;
    }
}

// ---- run ------------------------------------------------------------------------------

void TMainForm::FileRunCmdExecute() {
    if (!FDockPanel)
        return;
    // One run at a time: a run whose windows are still open shares the
    // session values and the connection's name with a new one.
    if (FRun) {
        FDialogs->message(QStringLiteral("A run is still active: close its windows before running again."));
        return;
    }
    const QString name = FDockPanel->fileName;
    // A new document has no folder: its settings file is looked for in the
    // current directory.
    const QString folder = FDockPanel->hasFolder() ? QFileInfo(name).absolutePath() : QDir::currentPath();
    RunCommand run;
    run.dialogs = FDialogs;
    run.log = FMemo1;
    run.owner = this;
    run.web = &FWeb;  // card menus open pages and decks through the same browser and fetch
    run.sessionPassword = sessionPasswordSetting();
    RunCommand::Outcome out = run.run(name, folder, FDockPanel->view()->text());
    if (out.status == RunCommand::Status::Refused)
        FDialogs->error(out.error);
    // Without a settings file the result is dropped.
    if (out.settingsRead && !out.html.isEmpty())
        FMemo2->setPlainText(out.html);
    if (out.session) {
        FRun = std::move(out.session);
        connect(FRun.get(), &RunSession::released, this, [this] {
            if (FRun)
                FRun.release()->deleteLater();
        });
    }
}

void TMainForm::HelpAbout() {
    std::unique_ptr<TWap> wap(new TWap(this));
    wap->Dialogs = FDialogs;
    wap->FontName = QStringLiteral("Default");
    wap->FontSize = 10;
    wap->FState = 1;
    wap->FFormStyle = QStringLiteral("SDI");
    wap->LoadFromString(AboutDeck());
    wap->Run();
}

// ---- editor tools ---------------------------------------------------------------------

void TMainForm::ShowMarkupError(const xml::LoadError& error) {
    // The text a run of the same deck shows.
    FDialogs->error(EDeckError(FDockPanel ? FDockPanel->fileName : QString(), error).message());
}

void TMainForm::ListBox2DblClick(QListWidgetItem* item) {
    if (!item)
        return;
    const QString tag = TagPaletteInsertion(item->text());
    if (!tag.isEmpty())
        InsertAtCursor(Editor(), tag, int(tag.indexOf(QStringLiteral("</"))));
}

void TMainForm::ListBox3DblClick(QListWidgetItem* item) {
    if (!item)
        return;
    const QString name = rtl::Trim(item->text());
    InsertAtCursor(Editor(), name, int(name.size()));
}

void TMainForm::FileTagClick() {
    QsciScintilla* view = Editor();
    if (!view)
        return;
    FListBox2->clear();
    xml::Document doc;
    xml::LoadError error;
    if (!doc.loadFromString(view->text(), &error)) {
        ShowMarkupError(error);
        return;
    }
    FListBox2->addItems(TagListing(doc));
}

void TMainForm::FormatXMLClick() {
    QsciScintilla* view = Editor();
    if (!view || view->isReadOnly())
        return;
    const QString text = view->text();
    QString formatted;
    xml::LoadError error;
    if (!xml::formatMarkup(text, lineEnd(view), &formatted, &error)) {
        ShowMarkupError(error);
        return;
    }
    // Already formatted: not modified, no undo step.
    if (formatted == text)
        return;
    int line = 0, index = 0;
    view->getCursorPosition(&line, &index);
    view->beginUndoAction();
    view->selectAll();
    view->replaceSelectedText(formatted);
    view->endUndoAction();
    line = std::min(line, view->lines() - 1);
    view->setCursorPosition(line, 0);
    view->ensureLineVisible(line);
}

// ---- find and replace

void TMainForm::actFindExecute() {
    QsciScintilla* view = Editor();
    if (!view)
        return;
    findreplace::DialogRequest request;
    request.kind = findreplace::DialogKind::Find;
    request.options = &FSearchOptions;
    request.initialText = findreplace::initialSearchText(view, FSearchOptions);
    request.hasSelection = view->hasSelectedText();
    const findreplace::DialogResult chosen = FToolDialogs.search(this, request);
    if (chosen.action == findreplace::DialogResult::Action::Cancel)
        return;
    FSearchOptions.remember(chosen.args, false);
    FSearchOptions.WasReplaceAllChosen = false;
    const bool found = findreplace::findNext(view, chosen.args);
    // Search Again goes on from where this search stopped.
    FDockPanel->lastSearch.op = findreplace::LastSearch::Op::Find;
    FDockPanel->lastSearch.args = chosen.args;
    FDockPanel->lastSearch.args.start = findreplace::SearchStart::FromCursor;
    if (!found)
        FDialogs->message(notFound(chosen.args.text));
}

void TMainForm::actReplaceExecute() {
    QsciScintilla* view = Editor();
    if (!view)
        return;
    const bool selection = view->hasSelectedText();
    FSearchOptions.ReplaceAllBounds =
        selection ? findreplace::ReplaceBounds::Selection : findreplace::ReplaceBounds::WholeText;
    findreplace::DialogRequest request;
    request.kind = findreplace::DialogKind::Replace;
    request.options = &FSearchOptions;
    request.initialText = findreplace::initialSearchText(view, FSearchOptions);
    request.hasSelection = selection;
    const findreplace::DialogResult chosen = FToolDialogs.search(this, request);
    if (chosen.action == findreplace::DialogResult::Action::Cancel)
        return;
    FSearchOptions.remember(chosen.args, true);
    const bool all = chosen.action == findreplace::DialogResult::Action::ReplaceAll;
    FSearchOptions.WasReplaceAllChosen = all;
    int count = 0;
    if (all) {
        long from = 0;
        long to = long(view->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        if (chosen.args.bounds == findreplace::ReplaceBounds::Selection && selection) {
            from = long(view->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
            to = long(view->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
        }
        count = findreplace::replaceAll(view, chosen.args, from, to);
    } else {
        count = findreplace::replaceNext(view, chosen.args) ? 1 : 0;
    }
    FSearchOptions.LastNumberOfReplacements = count;
    FDockPanel->lastSearch.op = findreplace::LastSearch::Op::Replace;
    FDockPanel->lastSearch.args = chosen.args;
    FDockPanel->lastSearch.args.start = findreplace::SearchStart::FromCursor;
    if (count == 0)
        FDialogs->message(notFound(chosen.args.text));
    else if (all)
        FDialogs->message(QStringLiteral("Ok. Number of replacements: %1").arg(count));
}

void TMainForm::actSearchAgainExecute() {
    QsciScintilla* view = Editor();
    if (!view)
        return;
    const findreplace::LastSearch& last = FDockPanel->lastSearch;
    bool found = false;
    switch (last.op) {
    case findreplace::LastSearch::Op::None:
        return;
    case findreplace::LastSearch::Op::Find:
        found = findreplace::findNext(view, last.args);
        break;
    case findreplace::LastSearch::Op::Replace:
        found = findreplace::replaceNext(view, last.args);
        break;
    }
    if (!found)
        FDialogs->message(notFound(last.args.text));
}

void TMainForm::actGotoLineExecute() {}

// ---- clipboard and undo

void TMainForm::ActionList2Update() {
    if (FClipboardActions.size() != 3)
        return;
    QsciScintilla* view = Editor();
    const bool selected = view && view->hasSelectedText();
    const bool readOnly = view && view->isReadOnly();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const bool canPaste = view && view->SendScintilla(QsciScintillaBase::SCI_CANPASTE) && data && data->hasText();
    FClipboardActions[0]->setEnabled(selected && !readOnly);
    FClipboardActions[1]->setEnabled(selected);
    FClipboardActions[2]->setEnabled(canPaste);
}

void TMainForm::actUndoExecute() {
    if (QsciScintilla* view = Editor())
        view->undo();
}

void TMainForm::actRedoExecute() {
    if (QsciScintilla* view = Editor())
        view->redo();
}

void TMainForm::EditCut() {
    if (QsciScintilla* view = Editor(); view && !view->isReadOnly())
        view->cut();
}

void TMainForm::EditCopy() {
    if (QsciScintilla* view = Editor())
        view->copy();
}

void TMainForm::EditPaste() {
    if (QsciScintilla* view = Editor(); view && !view->isReadOnly())
        view->paste();
}

// ---- printing

QsciPrinter& TMainForm::Printer() {
    if (!FPrinter) {
        FPrinter = std::make_unique<QsciPrinter>(QPrinter::HighResolution);
        // Margins a printer can print within; Page Setup changes them.
        FPrinter->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    }
    return *FPrinter;
}

printers::PrinterService& TMainForm::Printers() {
    if (!FPrinters) {
        FOwnPrinters = printers::PrinterService::system();
        FPrinters = FOwnPrinters.get();
    }
    return *FPrinters;
}

void TMainForm::FilePrint() {
    QsciScintilla* view = Editor();
    if (!view)
        return;
    QsciPrinter& printer = Printer();
    printers::PrinterService& service = Printers();
    // The pages are known only once printed: the dialog offers 1 to 9999.
    dialogs::PrintSettings want;
    want.minPage = 1;
    want.maxPage = 9999;
    if (service.printerIndex() >= 0) {
        want.printerName = service.printerName();
        want.copies = std::max(1, service.copies());
    }
    want.pageSize = printer.pageLayout().pageSize();
    want.orientation = printer.pageLayout().orientation();
    const std::optional<dialogs::PrintSettings> chosen = FDialogs->print(want);
    if (!chosen)
        return;
    const printers::PrinterEntry* entry = nullptr;
    const QString name = chosen->printerName.isEmpty() ? service.printerName() : chosen->printerName;
    for (const printers::PrinterEntry& e : service.printers())
        if (e.name == name)
            entry = &e;
    printers::configurePrinter(printer, *chosen, entry);
    if (!printer.printRange(view))
        FDialogs->error(QStringLiteral("Printing failed"));
}

void TMainForm::FilePreviewExecute() {
    QsciScintilla* view = Editor();
    if (!view)
        return;
    QsciPrinter& printer = Printer();
    FToolDialogs.preview(this, printer, [&printer, view](QPrinter*) { printer.printRange(view); });
}

void TMainForm::FilePageSetupExecute() {
    FToolDialogs.pageSetup(this, Printer());
}

// ---- help

void TMainForm::QuindleHelp1Click() {
    weblinks::openHelp(*FDialogs, FWeb);
}

void TMainForm::QuindleHomePage1Click() {
    weblinks::openHomePage(*FDialogs, FWeb);
}

void TMainForm::UpdateClick() {
    // One short request on this thread: the command is off meanwhile, and
    // the cursor waits while the description is fetched.
    QAction* command = findChild<QAction*>(QStringLiteral("Update"));
    command->setEnabled(false);
    const Finally enable([command] { command->setEnabled(true); });
    weblinks::Services services = FWeb;
    services.fetch = [fetch = FWeb.fetch](const QString& url) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const Finally restore([] { QGuiApplication::restoreOverrideCursor(); });
        return fetch ? fetch(url) : weblinks::FetchResult{};
    };
    weblinks::checkForUpdates(*FDialogs, services);
}
