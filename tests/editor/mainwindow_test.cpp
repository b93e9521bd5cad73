// The main window offscreen: start-up, document names, the status bar, the
// design layout, the docking layout's application data and the output
// pane's click.
#include "editor/outputpane.h"
#include "editor/schemes.h"
#include "editor_fixture.h"
#include "platform/xml/xml.h"
#include "qkversion.h"

#include <QDockWidget>
#include <Qsci/qscilexer.h>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QInputMethodEvent>
#include <QTextBlock>
#include <QImage>
#include <QToolBar>

using editortest::EditorFixture;

namespace {

TEST(SchemeForExt, ExtensionsIgnoringCaseFirstMatchWmlIsXml) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.cpp", "CPP"},   {"A.H", "CPP"},       {"a.hpp", "CPP"},  {"a.c", "C"},       {"a.pm", "Perl"},
        {"a.htm", "HTML"},  {"a.HTML", "HTML"},   {"a.LOG", "Text"}, {"a.txt", "Text"},  {"a.asp", "ASP_VB"},
        {"a.WML", "XML"},   {"a.wml", "XML"},     {"a.js", "JavaScript"}, {"a.rex", "Rexx"}, {"a.sql", "SQL"},
        {"a.xyz", ""},      {"noext", ""},        {"/x.cpp/a", ""},
    };
    for (const auto& [file, scheme] : cases)
        EXPECT_EQ(SchemeForFile(file), scheme) << file;
}

TEST(SchemeForExt, LexersOnlyForTheSchemesThatColour) {
    QObject owner;
    for (const char* scheme : {"XML", "HTML", "PHP", "ASP_VB", "CPP", "C", "JavaScript", "Perl", "Python", "TCL",
                               "Lua", "Pascal", "CSS", "SQL"})
        EXPECT_NE(LexerForScheme(scheme, &owner), nullptr) << scheme;
    for (const char* scheme : {"Text", "VB", "Rexx", "DFM", ""})
        EXPECT_EQ(LexerForScheme(scheme, &owner), nullptr) << scheme;
    EXPECT_STREQ(LexerForScheme("XML", &owner)->language(), "XML");
}

class MainWindowGui : public EditorFixture {};

TEST_F(MainWindowGui, StartUpOpensTheArgumentThenTheAboutDeckInANewDocument) {
    ASSERT_TRUE(testsupport::writeFile(path("x.wml"), "<wml/>\n"));
    start({path("x.wml")});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("QuindleKit " QK_VERSION_STRING));
    EXPECT_TRUE(QRegularExpression("^QuindleKit \\d+\\.\\d+\\.\\d+\\.\\d+$").match(form->windowTitle()).hasMatch());
    EXPECT_EQ(form->size(), form->screen()->size());
    EXPECT_EQ(tabTexts(), QStringList({"x.wml", "quindle1.wml"}));
    EXPECT_EQ(form->Documents()->tabToolTip(0), path("x.wml"));
    EXPECT_EQ(form->Documents()->tabToolTip(1), "quindle1.wml");
    EXPECT_EQ(form->Documents()->currentIndex(), 1);
    EXPECT_EQ(form->Panels()[0]->view()->text(), "<wml/>\n");
    EXPECT_EQ(form->Editor()->text(), TMainForm::AboutDeck());
    EXPECT_TRUE(TMainForm::AboutDeck().contains("<card id=\"about\""));
    EXPECT_FALSE(form->Panels()[1]->isModified());
    EXPECT_EQ(form->StatusText(0), "Cur: (1: 1)");
    EXPECT_EQ(form->StatusText(1), "");
    EXPECT_EQ(form->StatusText(2), "Insert");
    EXPECT_EQ(form->StatusText(3), "Encoding: Unicode (UTF-8)");
    EXPECT_TRUE(dlg.transcript().isEmpty());
}

TEST_F(MainWindowGui, ArgumentThatIsNoFileOpensNothing) {
    for (const QString& arg : {path("none.wml"), dir.path()}) {
        form = std::make_unique<TMainForm>(&dlg);
        start({arg});
        EXPECT_EQ(tabTexts(), QStringList({"quindle1.wml"})) << arg.toStdString();
    }
}

TEST_F(MainWindowGui, NewDocumentsAreNumberedInOrderNeverReused) {
    start();
    trigger("FileNewCmd");
    EXPECT_EQ(form->FileName(), "quindle2.wml");
    EXPECT_EQ(form->DockPanel()->scheme, "XML");
    EXPECT_EQ(form->DockPanel()->codePage, 65001);
    form->Documents()->tabCloseRequested(1);  // not modified: no question
    EXPECT_TRUE(dlg.transcript().isEmpty());
    trigger("FileNewCmd");
    EXPECT_EQ(tabTexts(), QStringList({"quindle1.wml", "quindle3.wml"}));
    EXPECT_EQ(form->Documents()->tabToolTip(1), "quindle3.wml");
}

TEST_F(MainWindowGui, StatusBarFollowsCursorModifiedFlagAndOverwriteMode) {
    start();
    form->show();  // the editor reports its state as it paints
    trigger("FileNewCmd");
    QsciScintilla* view = form->Editor();
    QTest::keyClicks(view, "abc");
    QCoreApplication::processEvents();
    EXPECT_EQ(form->StatusText(0), "Cur: (1: 4)");
    EXPECT_EQ(form->StatusText(1), "Modified");
    EXPECT_EQ(form->StatusText(2), "Insert");
    QTest::keyClick(view, Qt::Key_Return);
    // text typed through an input method
    QInputMethodEvent ime;
    ime.setCommitString(QString::fromUtf8("中a"));
    QCoreApplication::sendEvent(view, &ime);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->text(), QString::fromUtf8("abc\n中a"));
    EXPECT_EQ(form->StatusText(0), "Cur: (2: 3)");  // characters, not bytes
    QTest::keyClick(view, Qt::Key_Insert);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->StatusText(2), "Overwrite");
    // back to the saved text: not modified
    while (view->isUndoAvailable())
        view->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->text(), "");
    EXPECT_EQ(form->StatusText(1), "");
    // the status follows the current document
    form->Documents()->setCurrentIndex(0);
    EXPECT_EQ(form->StatusText(2), "Insert");
    form->hide();
}

TEST_F(MainWindowGui, DesignLayoutDocksAndHidesThePanels) {
    start();
    struct Dock {
        const char* name;
        const char* title;
        Qt::DockWidgetArea area;
        bool hidden;
    } docks[] = {
        {"pnlOutput", "Output", Qt::BottomDockWidgetArea, false},
        {"pnlResult", "Result", Qt::BottomDockWidgetArea, false},
        {"pnlSiteStructure", "Tags", Qt::RightDockWidgetArea, true},
        {"pnlBluePanel", "Functions", Qt::RightDockWidgetArea, true},
        {"pnlStartPage", "Start page", Qt::RightDockWidgetArea, true},
        {"pnlCalendar", "Calendar", Qt::LeftDockWidgetArea, true},
        {"pnlGreenPanel", "", Qt::LeftDockWidgetArea, true},
        {"pnlTealPanel", "", Qt::LeftDockWidgetArea, true},
    };
    for (const Dock& d : docks) {
        auto* w = form->findChild<QDockWidget*>(d.name);
        ASSERT_NE(w, nullptr) << d.name;
        EXPECT_EQ(w->windowTitle(), d.title) << d.name;
        EXPECT_EQ(form->dockWidgetArea(w), d.area) << d.name;
        EXPECT_EQ(w->isHidden(), d.hidden) << d.name;
    }
    auto dock = [this](const char* name) { return form->findChild<QDockWidget*>(name); };
    QDockWidget* output = dock("pnlOutput");
    EXPECT_EQ(output->widget(), form->Memo1());
    EXPECT_EQ(form->Memo1()->font().family(), "Courier New");
    form->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(output->visibleRegion().isEmpty());  // Output in front of Result
    EXPECT_TRUE(dock("pnlResult")->visibleRegion().isEmpty());
    // the groups, shown as the docks' menu would show them
    for (const char* name : {"pnlSiteStructure", "pnlBluePanel", "pnlTealPanel", "pnlCalendar", "pnlGreenPanel"})
        dock(name)->show();
    EXPECT_EQ(form->tabifiedDockWidgets(output), QList<QDockWidget*>({dock("pnlResult")}));
    EXPECT_EQ(form->tabifiedDockWidgets(dock("pnlSiteStructure")), QList<QDockWidget*>({dock("pnlBluePanel")}));
    EXPECT_EQ(form->tabifiedDockWidgets(dock("pnlTealPanel")),
              QList<QDockWidget*>({dock("pnlCalendar"), dock("pnlGreenPanel")}));
    EXPECT_EQ(dock("pnlSiteStructure")->width(), 217);
    EXPECT_EQ(form->statusBar()->y() - output->y(), 170);  // the dock and its tabs
    form->hide();
}

TEST_F(MainWindowGui, MenusCaptionsAndShortcuts) {
    start();
    struct Row {
        const char* name;
        const char* caption;
        const char* key;
    } rows[] = {
        {"FileNewCmd", "&New", "Ctrl+N"},         {"FileOpenCmd", "&Open...", "Ctrl+O"},
        {"FileSaveCmd", "&Save", "Ctrl+S"},       {"FileSaveAsCmd", "Save &As...", ""},
        {"FileRunCmd", "Run", "F9"},              {"FilePrintCmd", "Print", "Ctrl+P"},
        {"FileExitCmd", "E&xit", "Alt+X"},        {"actUndo", "&Undo", "Ctrl+Z"},
        {"actRedo", "&Redo", "Ctrl+Shift+Z"},     {"EditCutCmd", "Cu&t", "Ctrl+X"},
        {"actGotoLine", "Go to Line Number", "Alt+G"}, {"HelpAboutItem", "&About", ""},
        {"FileFormat", "", "Ctrl+D"},             {"FileTag", "", "Ctrl+T"},
    };
    for (const Row& r : rows) {
        QAction* a = action(r.name);
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->text(), r.caption) << r.name;
        EXPECT_EQ(a->shortcut().toString(), r.key) << r.name;
    }
    EXPECT_EQ(action("FileRunCmd")->toolTip(), "Run current file");
    // The Encoding menu: autodetect first, then the pages in the list's order.
    auto* menu = form->findChild<QMenu*>("LanguageMenu");
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    const QList<codepage::PageInfo> pages = codepage::supportedPages();
    ASSERT_EQ(items.size(), pages.size() + 1);
    EXPECT_EQ(items[0]->text(), "Unicode (autodetect)");
    EXPECT_EQ(items[0]->data().toInt(), -1);
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(items[i + 1]->text(), pages[i].description);
        EXPECT_EQ(items[i + 1]->data().toInt(), i);
        EXPECT_EQ(form->CodePages()[i], pages[i].codePage);
    }
}

// Each tool bar action shows the picture of its own icon name, also where no
// desktop sets an icon theme (as here): no two show the same picture.
TEST_F(MainWindowGui, ToolBarActionsShowTheirOwnPictures) {
    start();
    auto* bar = form->findChild<QToolBar*>("StandardToolBar");
    ASSERT_NE(bar, nullptr);
    const std::pair<const char*, const char*> want[] = {
        {"FileNewCmd", "document-new"}, {"FileOpenCmd", "document-open"}, {"FileSaveCmd", "document-save"},
        {"FilePrintCmd", "document-print"}, {"EditCutCmd", "edit-cut"},   {"EditCopyCmd", "edit-copy"},
        {"EditPasteCmd", "edit-paste"},   {"actUndo", "edit-undo"},       {"actRedo", "edit-redo"},
        {"FileRunCmd", "media-playback-start"},
    };
    QList<QImage> pictures;
    for (const auto& [name, icon] : want) {
        QAction* a = action(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(bar->actions().contains(a)) << name;
        EXPECT_EQ(a->icon().name(), icon) << name;
        const QImage picture = a->icon().pixmap(24, 24).toImage();
        ASSERT_FALSE(picture.isNull()) << name;
        for (qsizetype i = 0; i < pictures.size(); ++i)
            EXPECT_NE(picture, pictures[i]) << name << " shows the picture of " << want[i].first;
        pictures << picture;
    }
}

TEST_F(MainWindowGui, EditorTakesNeitherCtrlDNorCtrlT) {
    start();
    QsciScintilla* view = form->Editor();
    view->setText("one\n");
    view->setCursorPosition(0, 1);
    QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier);  // would duplicate the line
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);  // would swap lines
    EXPECT_EQ(view->text(), "one\n");
}

TEST_F(MainWindowGui, LayoutApplicationDataIsWrittenAndReadBack) {
    start();
    form->move(40, 30);
    form->resize(640, 480);
    xml::Document layout;
    ASSERT_TRUE(layout.loadFromString("<layout><site/></layout>"));
    form->DockManagerWriteAppInfo(layout);
    const xml::Node app = layout.documentElement().lastChild();
    ASSERT_TRUE(app.nameIs("application"));
    QStringList attrs;
    for (xml::Attribute a : app.attributes())
        attrs << a.name() + "=" + a.value();
    EXPECT_EQ(attrs, QStringList({"left=40", "top=30", "width=640", "height=480"}));

    struct ReadCase {
        const char* layout;
        QRect want;
    } cases[] = {
        {"<layout><application left=\"5\" top=\"6\" width=\"300\" height=\"200\"/></layout>", QRect(5, 6, 300, 200)},
        // anything less than four whole numbers leaves the window as it is
        {"<layout><application left=\"5\" top=\"6\" width=\"300\"/></layout>", QRect(40, 30, 640, 480)},
        {"<layout><application left=\"5\" top=\"x\" width=\"300\" height=\"200\"/></layout>", QRect(40, 30, 640, 480)},
        {"<layout><site/></layout>", QRect(40, 30, 640, 480)},
    };
    for (const auto& c : cases) {
        form->move(40, 30);
        form->resize(640, 480);
        xml::Document doc;
        ASSERT_TRUE(doc.loadFromString(c.layout));
        form->DockManagerReadAppInfo(doc);
        EXPECT_EQ(QRect(form->x(), form->y(), form->width(), form->height()), c.want) << c.layout;
    }
    // what was written reads back
    form->move(0, 0);
    form->resize(100, 100);
    form->DockManagerReadAppInfo(layout);
    EXPECT_EQ(QRect(form->x(), form->y(), form->width(), form->height()), QRect(40, 30, 640, 480));
}

// Clicks the pane's line `index` (0-based).
void clickLine(QPlainTextEdit* pane, int index) {
    QTextCursor c(pane->document()->findBlockByNumber(index));
    const QRect r = pane->cursorRect(c);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, r.center() + QPoint(2, 0));
}

TEST_F(MainWindowGui, ClickOnALogLineMovesTheEditorToItsSourceLine) {
    start();
    form->show();
    QsciScintilla* view = form->Editor();
    view->setText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n");
    OutputPane* pane = form->Memo1();
    pane->add("000004", "bad expression");
    pane->add("000012", "some message");
    pane->appendPlainText("no number here");
    pane->appendPlainText("00001");
    QCoreApplication::processEvents();
    struct Click {
        int paneLine;
        int editorLine;  // 0-based; where the caret is afterwards
    } clicks[] = {{1, 11}, {0, 3}, {2, 3}, {3, 3}};
    for (const Click& c : clicks) {
        clickLine(pane, c.paneLine);
        int line = -1, index = -1;
        view->getCursorPosition(&line, &index);
        EXPECT_EQ(line, c.editorLine) << "pane line " << c.paneLine;
    }
    form->hide();
}

TEST(OutputPane, SourceLineIsTheFirstSixCharactersAsAWholeNumber) {
    const std::pair<const char*, int> cases[] = {
        {"000012=some message", 12}, {"000004=x", 4}, {"1234567=x", 123456}, {"000000=x", 0},
        {"00001", 0},                {"abc123=x", 0}, {"", 0},               {"  0012=x", 12},
    };
    for (const auto& [line, want] : cases)
        EXPECT_EQ(OutputPane::sourceLineOf(line), want) << line;
}

} // namespace
