#include "editor/remain.h"

#include "calc/mysys.h"
#include "editor/documentfile.h"
#include "editor/documentpanel.h"
#include "editor/outputpane.h"
#include "editor/schemes.h"
#include "platform/codepage/codepage.h"
#include "platform/db/dbtypes.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/files.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/xml.h"
#include "runtime/document/mywap.h"
#include "runtime/run/runcommand.h"
#include "runtime/run/runsession.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <Qsci/qsciscintilla.h>

static void initEditorResources() {
    Q_INIT_RESOURCE(editor);
}

namespace {

const QString kFileFilter = QStringLiteral(
    "WML Files (*.wml);;HTM Files (*.html *.htm);;CSS Files (*.css);;INI Files (*.ini);;TXT Files (*.txt)");

constexpr int kPanelWidths[] = {150, 100, 100, 150, 50};

} // namespace

TMainForm::TMainForm(dialogs::Service* dialogs, QWidget* parent) : QMainWindow(parent) {
    initEditorResources();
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
    auto icon = [this](const char* theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(theme), style()->standardIcon(fallback));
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
    // The commands of the editor tools (printing, clipboard and undo, search,
    // help, XML formatting and the tag list) stay disabled here.
    auto tool = [&](QAction* a) {
        a->setEnabled(false);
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
    QAction* filePrint = tool(action("FilePrintCmd", QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
                                     icon("document-print", QStyle::SP_FileDialogDetailedView)));
    QAction* filePreview = tool(action("FilePreview", QStringLiteral("Preview")));
    QAction* filePageSetup = tool(action("FilePageSetup", QStringLiteral("Page Setup")));
    QAction* fileExit = action("FileExitCmd", QStringLiteral("E&xit"), QKeySequence(Qt::ALT | Qt::Key_X));
    QAction* undo = tool(action("actUndo", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                                icon("edit-undo", QStyle::SP_ArrowBack)));
    QAction* redo = tool(action("actRedo", QStringLiteral("&Redo"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z),
                                icon("edit-redo", QStyle::SP_ArrowForward)));
    QAction* cut = tool(action("EditCutCmd", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
                               icon("edit-cut", QStyle::SP_DialogDiscardButton)));
    QAction* copy = tool(action("EditCopyCmd", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                                icon("edit-copy", QStyle::SP_FileDialogNewFolder)));
    QAction* paste = tool(action("EditPasteCmd", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                                 icon("edit-paste", QStyle::SP_DialogApplyButton)));
    QAction* find = tool(action("actFind", QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F)));
    QAction* replace = tool(action("actReplace", QStringLiteral("Replace"), QKeySequence(Qt::CTRL | Qt::Key_R)));
    QAction* again = tool(action("actSearchAgain", QStringLiteral("Search Again"), QKeySequence(Qt::Key_F3)));
    QAction* gotoLine = tool(action("actGotoLine", QStringLiteral("Go to Line Number"), QKeySequence(Qt::ALT | Qt::Key_G)));
    QAction* help = tool(action("QuindleHelp1", QStringLiteral("Quindle Help")));
    QAction* home = tool(action("QuindleHomePage1", QStringLiteral("Quindle Home Page")));
    QAction* update = tool(action("Update", QStringLiteral("Check for updates")));
    QAction* about = action("HelpAboutItem", QStringLiteral("&About"));
    tool(action("FileFormat", QString(), QKeySequence(Qt::CTRL | Qt::Key_D)));
    tool(action("FileTag", QString(), QKeySequence(Qt::CTRL | Qt::Key_T)));

    connect(fileNew, &QAction::triggered, this, [this] { guarded([this] { FileNew(); }); });
    connect(fileOpen, &QAction::triggered, this, [this] { guarded([this] { FileOpen(); }); });
    connect(fileSave, &QAction::triggered, this, [this] { guarded([this] { FileSave(); }); });
    connect(fileSaveAs, &QAction::triggered, this, [this] { guarded([this] { FileSaveAs(); }); });
    connect(fileRun, &QAction::triggered, this, [this] { guarded([this] { FileRunCmdExecute(); }); });
    connect(fileExit, &QAction::triggered, this, &QWidget::close);
    connect(about, &QAction::triggered, this, [this] { guarded([this] { HelpAbout(); }); });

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
    FListBox2 = new QListWidget(this);
    FListBox2->setObjectName(QStringLiteral("ListBox2"));
    FListBox3 = new QListWidget(this);
    FListBox3->setObjectName(QStringLiteral("ListBox3"));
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
    if (const QScreen* s = screen())
        resize(s->size());
    FileNew();
    FDockPanel->setLoadedText(AboutDeck());
    UpdateStatusBar();
    UpdateCursorPos();
}

QString TMainForm::AboutDeck() {
    QFile f(QStringLiteral(":/editor/about.wml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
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
    DocumentPanel* panel = NewDocPanel();
    panel->setScheme(SchemeForFile(path));
    const docfile::Decoded decoded = docfile::decode(bytes);
    panel->codePage = decoded.codePage;
    panel->byteOrderMark = decoded.byteOrderMark;
    panel->loadedBytes = bytes;
    panel->setLoadedText(decoded.text);
    SetFileName(panel, path);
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
