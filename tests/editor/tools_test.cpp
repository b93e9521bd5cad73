// The window's editor tools: XML formatting, the clipboard and undo,
// printing and preview, the Files list and the code page, and pictures of
// the palettes and the find dialog.
#include "common/outsidereaders.h"
#include "common/pdfinfo.h"
#include "editor/palettes.h"
#include "editor_fixture.h"
#include "platform/printers/printers.h"
#include "platform/xml/xml.h"
#include "platform/xml/xmlformat.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QDockWidget>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <Qsci/qsciprinter.h>

using editortest::EditorFixture;

namespace {

// Exercises the editor window's tools with scripted dialogs in place of a user. Tests on this
// fixture get a started window, make documents with newDocument, trigger commands and compare the
// text, the undo history and the boxes shown. The corpus test needs no window and calls the XML
// formatter directly. Printing has a fixture of its own, whose only printer writes a PDF that the
// tests read back, with PrintAnswers standing in for the print dialog. Tests that replace a dialog
// do so through ToolDialogs, starting from the real set and changing single entries.
class ToolsGui : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        start();
        answers();
    }
    // Gives -1 when the caret is not at the start of its line, so a single comparison checks both
    // line and column.
    int caretLine() const {
        int line = 0, index = 0;
        form->Editor()->getCursorPosition(&line, &index);
        return index == 0 ? line : -1;
    }
};

// ---- formatting ----------------------------------------------------------------------

TEST_F(ToolsGui, FormattingReplacesTheTextAsOneUndoStepCaretAtItsLine) {
    QsciScintilla* view = newDocument("<a><b>t</b><c/></a>");
    // Column 8 lies inside the closing b tag. After formatting, the caret is expected at the start
    // of its line, not at the same character.
    view->setCursorPosition(0, 8);
    form->FormatXMLClick();
    EXPECT_EQ(view->text(), "<a>\n  <b>t</b>\n  <c/>\n</a>\n");
    EXPECT_EQ(caretLine(), 0);
    EXPECT_TRUE(view->isModified());
    view->undo();
    EXPECT_EQ(view->text(), "<a><b>t</b><c/></a>");
    // One undo brought the old text back and nothing is left to undo, so the replacement was a
    // single step and the loaded text was none.
    EXPECT_FALSE(view->isUndoAvailable());
    // a CR LF document stays CR LF; the caret on its line when it still is one
    view = newDocument("<a>\r\n<b/>\r\n\r\n\r\n\r\n<c/></a>");
    view->setCursorPosition(2, 0);
    form->FormatXMLClick();
    EXPECT_EQ(view->text(), "<a>\r\n  <b/>\r\n  <c/>\r\n</a>\r\n");
    EXPECT_EQ(caretLine(), 2);
    // the text got shorter than the caret's line: the last line
    view = newDocument("<a>\n\n\n\n\n\n<b/></a>");
    view->setCursorPosition(5, 0);
    form->FormatXMLClick();
    EXPECT_EQ(caretLine(), view->lines() - 1);
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(ToolsGui, FormattedTextIsLeftAloneAndCtrlDFormats) {
    QsciScintilla* view = newDocument("<a>\n  <b/>\n</a>\n");
    form->FormatXMLClick();
    // Formatting that changes nothing must not write the text back, or the document would count as
    // modified and gain an empty undo step.
    EXPECT_FALSE(view->isModified());
    EXPECT_FALSE(view->isUndoAvailable());
    view = newDocument("<a><b/></a>");
    form->show();
    view->setFocus();
    // Qt matches shortcuts only in the active window. Scintilla has its own use for Ctrl+D,
    // duplicating text, so the expected result also shows that the window's command wins.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(view->text(), "<a>\n  <b/>\n</a>\n");
}

TEST_F(ToolsGui, MarkupThatDoesNotLoadIsShownAndTheTextKeepsItsStateAndHistory) {
    // Columns count from 1: the entity starts at column 4, right after the a tag, and column 9 is
    // the name within the closing tag that does not match. The %1 takes the number in the
    // document's name.
    const std::pair<const char*, const char*> cases[] = {
        {"<a>&nbsp;</a>", "quindle%1.wml:1:4: Undeclared entity 'nbsp'"},
        {"<a><b></a>", "quindle%1.wml:1:9: Start-end tags mismatch"},
    };
    for (const auto& [text, error] : cases) {
        QsciScintilla* view = newDocument("");
        view->insert(QString::fromUtf8(text));  // as typed: modified, one step to undo
        ASSERT_TRUE(view->isModified());
        answers();
        form->FormatXMLClick();
        // No panel is closed in this test, so the number of open panels equals the number given to
        // the newest document.
        EXPECT_EQ(asked(), QStringList{"error: " + QString::fromUtf8(error).arg(form->Panels().size())}) << text;
        EXPECT_EQ(view->text(), text);
        EXPECT_TRUE(view->isModified());
        // A single undo must empty the view again; a failed formatting that left a step of its own
        // would show here.
        view->undo();
        EXPECT_EQ(view->text(), "") << text;
        EXPECT_FALSE(view->isUndoAvailable()) << text;
    }
}

// "kind name [attributes] value" of every node below `n`, depth first.
QStringList dump(xml::Node n, int depth = 0) {
    QStringList out;
    for (xml::Node c : n.children()) {
        // The indent by depth makes the parent part of the line, so a node that moved to another
        // level changes the list even if its name and value stay the same.
        QString line = QString(depth, u' ') + QString::number(int(c.kind())) + u' ' + c.name();
        for (xml::Attribute a : c.attributes())
            line += u' ' + a.name() + u'=' + a.value();
        line += u'|' + c.value();
        out << line << dump(c, depth + 1);
    }
    return out;
}

TEST(FormattingCorpus, EveryDeckFormatsStablyIntoTheSameNodes) {
    QStringList files;
    for (const char* folder : {"examples", "tests", "editor", "runtime"}) {
        QDirIterator it(QStringLiteral(QK_SOURCE_DIR "/") + folder, {"*.wml"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    ASSERT_GE(files.size(), 3);  // the welcome deck, the About deck, this suite's deck
    // Counts the decks that load. One that does not is skipped in the loop, so the others are
    // still checked, but the comparison after the loop then fails.
    int loaded = 0;
    for (const QString& file : files) {
        QString text;
        ASSERT_TRUE(xml::Document::decode(testsupport::readFile(file), &text)) << file.toStdString();
        xml::Document original;
        if (!original.loadFromString(text))
            continue;
        ++loaded;
        QString once, twice;
        ASSERT_TRUE(xml::formatMarkup(text, "\n", &once)) << file.toStdString();
        // Formatting the result again must change nothing; otherwise a document would shift each
        // time the command is used.
        ASSERT_TRUE(xml::formatMarkup(once, "\n", &twice)) << file.toStdString();
        EXPECT_EQ(twice, once) << file.toStdString();
        xml::Document formatted;
        ASSERT_TRUE(formatted.loadFromString(once)) << file.toStdString();
        // Whitespace added for layout must not appear as nodes, and no name, attribute or value
        // may differ from the original.
        EXPECT_EQ(dump(formatted.documentNode()), dump(original.documentNode())) << file.toStdString();
    }
    EXPECT_EQ(loaded, files.size());
    // the deck written for this check formats as a reader expects
    QString text;
    xml::Document::decode(testsupport::readFile(QK_TEST_DIR "/formatting.wml"), &text);
    QString once;
    ASSERT_TRUE(xml::formatMarkup(text, "\n", &once));
    // The value that holds double quotes stays in single quotes, the spaces around the equals sign
    // stay, and the continued attribute line is indented four columns deeper than its tag.
    EXPECT_TRUE(once.contains("\n  <card id=\"main\" title='Say \"hi\"' onload = \"x&gt;1\"\n      device=\"wap\">\n"));
    // Text mixed with inline elements stays on one line, and entity and character references stay
    // as written instead of being replaced by their characters.
    EXPECT_TRUE(once.contains("\n    <p>Hello <b>&co;</b> world &#65;&#x42; &lt;tag&gt;</p>\n"));
    // An empty element may be a pair of tags or a single closed tag; the expected text has both
    // forms side by side.
    EXPECT_TRUE(once.contains("\n    <textarea></textarea>\n    <setvar name=\"n\" value=\"1\"/>\n    <br></br>\n"));
    EXPECT_TRUE(once.contains("\n    <fieldset label=\"&sign;\">\n      <input name=\"a\" value=\"\"/>\n"));
    EXPECT_TRUE(once.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE wml [\n  <!-- an entity"));
    EXPECT_TRUE(once.endsWith("  </card>\n</wml>\n<!-- after the root -->\n"));
}

// ---- clipboard and undo -----------------------------------------------------------

TEST_F(ToolsGui, CutCopyAndPasteAreEnabledByTheViewAndTheClipboard) {
    QClipboard* clip = QApplication::clipboard();
    QsciScintilla* view = newDocument("abc");
    // Reads the three actions anew at each call and gives a letter for enabled or a dash, in the
    // order cut, copy, paste: "--V" means only paste is on.
    auto state = [this] {
        return QString("%1%2%3")
            .arg(action("EditCutCmd")->isEnabled() ? 'X' : '-')
            .arg(action("EditCopyCmd")->isEnabled() ? 'C' : '-')
            .arg(action("EditPasteCmd")->isEnabled() ? 'V' : '-');
    };
    // The clipboard is shared by the whole process, so the test sets its content instead of
    // relying on what was there.
    clip->setText("zz");
    EXPECT_EQ(state(), "--V");
    view->setSelection(0, 0, 0, 2);
    EXPECT_EQ(state(), "XCV");
    form->DockPanel()->setReadOnly(true);
    // A read-only view can still be copied from, but takes neither cut nor paste, even with a
    // selection and text on the clipboard.
    EXPECT_EQ(state(), "-C-");
    form->DockPanel()->setReadOnly(false);
    clip->clear();
    EXPECT_EQ(state(), "XC-");
    view->setSelection(0, 0, 0, 0);
    EXPECT_EQ(state(), "---");
    // without a document all three are off, every other command on
    clip->setText("zz");
    // Text on the clipboard and a selection would turn all three on, so the lack of a document is
    // the only reason left for them to be off.
    view->selectAll();
    for (DocumentPanel* p : form->Panels()) {
        p->view()->setModified(false);
        // The tabs that remain move down after each closing, so index 0 is right every time.
        form->Documents()->tabCloseRequested(0);
    }
    ASSERT_EQ(form->Editor(), nullptr);
    EXPECT_EQ(state(), "---");
    int commands = 0;
    for (QAction* a : form->actions()) {
        const QString name = a->objectName();
        if (name == "EditCutCmd" || name == "EditCopyCmd" || name == "EditPasteCmd")
            continue;
        ++commands;
        EXPECT_TRUE(a->isEnabled()) << name.toStdString();
    }
    // The exact count keeps the loop from passing on a short or empty list; a command added to the
    // window has to be counted here too.
    EXPECT_EQ(commands, 21);
}

TEST_F(ToolsGui, ClipboardAndUndoCommandsActOnTheView) {
    QsciScintilla* view = newDocument("abc");
    view->setSelection(0, 0, 0, 1);
    trigger("EditCopyCmd");
    EXPECT_EQ(QApplication::clipboard()->text(), "a");
    // Cuts the b out of abc. Pasting it at column 2 gives acb, and the two undo steps then take
    // back the paste and the cut in turn.
    view->setSelection(0, 1, 0, 2);
    trigger("EditCutCmd");
    EXPECT_EQ(view->text(), "ac");
    EXPECT_EQ(QApplication::clipboard()->text(), "b");
    view->setCursorPosition(0, 2);
    trigger("EditPasteCmd");
    EXPECT_EQ(view->text(), "acb");
    trigger("actUndo");
    EXPECT_EQ(view->text(), "ac");
    trigger("actUndo");
    EXPECT_EQ(view->text(), "abc");
    // Redo brings back only the step undone last, the cut, so the text is ac and not acb.
    trigger("actRedo");
    EXPECT_EQ(view->text(), "ac");
    // a read-only view: the commands change nothing even when called
    form->DockPanel()->setReadOnly(true);
    view->selectAll();
    // Called directly, since the disabled actions would not get as far as the methods and their
    // own check for a read-only view.
    form->EditCut();
    form->EditPaste();
    EXPECT_EQ(view->text(), "ac");
}

TEST_F(ToolsGui, WithoutADocumentEveryDocumentCommandReturnsAtOnce) {
    for (DocumentPanel* p : form->Panels()) {
        p->view()->setModified(false);
        form->Documents()->tabCloseRequested(0);
    }
    ASSERT_EQ(form->Editor(), nullptr);
    // Counts calls of the search and the preview dialog alike; neither may open when there is no
    // document.
    int searchDialogs = 0;
    ToolDialogs tools = ToolDialogs::real();
    tools.search = [&](QWidget*, const findreplace::DialogRequest&) {
        ++searchDialogs;
        return findreplace::DialogResult{};
    };
    tools.preview = [&](QWidget*, QPrinter&, const std::function<void(QPrinter*)>&) { ++searchDialogs; };
    form->setToolDialogs(tools);
    // The entries of the list before the commands run. Their number is compared afterwards, as
    // FileTag is among the commands and must not add one.
    const QStringList listed = [&] {
        QStringList l;
        for (int i = 0; i < form->ListBox2()->count(); ++i)
            l << form->ListBox2()->item(i)->text();
        return l;
    }();
    for (const char* name : {"FilePrintCmd", "FilePreview", "actUndo", "actRedo", "actFind", "actReplace",
                             "actSearchAgain", "actGotoLine", "FileFormat", "FileTag", "FileSaveCmd", "FileSaveAsCmd",
                             "FileRunCmd"}) {
        // Triggering a disabled action does nothing, so the command has to be enabled for the next
        // line to prove anything.
        EXPECT_TRUE(action(name)->isEnabled()) << name;
        EXPECT_NO_THROW(trigger(name)) << name;
    }
    EXPECT_EQ(searchDialogs, 0);
    EXPECT_EQ(form->ListBox2()->count(), listed.size());
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_TRUE(form->Panels().isEmpty());
}

// ---- printing -----------------------------------------------------------------------

// The print dialog as the user answers it: OK with what `edit` changes, or Cancel.
class PrintAnswers : public dialogs::ScriptedService {
public:
    // Changes a reply that is already filled with the settings the window asked with, so a test
    // sets only the fields it cares about. Left empty, it accepts them as they are.
    std::function<void(dialogs::PrintSettings&)> edit;
    bool cancel = false;
    QList<dialogs::PrintSettings> shown;
    // Print requests are kept in shown and never reach the base class, which handles all other
    // kinds. The transcript therefore holds no print dialogs, and an empty one after printing
    // means that no error box appeared.
    dialogs::Reply ask(const dialogs::Request& r) override {
        if (r.kind != dialogs::Kind::Print)
            return ScriptedService::ask(r);
        shown << r.print;
        dialogs::Reply reply;
        reply.answer = cancel ? dialogs::Answer::Cancel : dialogs::Answer::Ok;
        reply.print = r.print;
        if (edit)
            edit(reply.print);
        return reply;
    }
};

// A window with one 200 line document, enough for several pages, and a printer service whose
// single entry is the PDF file that printed() reads.
class PrintingGui : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TMainForm>(&answers);
        // The window is handed the service before it is shown, so that it works with the PDF
        // printer and not with those of the machine.
        form->setPrinters(&service);
        form->FormShow({"quindlekit"});
        form->FileNew();
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines << QStringLiteral("line %1 of the deck").arg(i);
        form->DockPanel()->setLoadedText(lines.join(u'\n'));
    }
    // Reads the file of the latest print, since each print goes to the same path. EXPECT is used
    // because an ASSERT can only leave a function that returns nothing; when the file can't be
    // read, the result is empty.
    std::optional<qktest::PdfInfo> printed() {
        QString error;
        auto info = qktest::pdfInfo(pdf, &error);
        EXPECT_TRUE(info) << error.toStdString();
        return info;
    }

    // The folder comes first because the path and the printer entry are built from it.
    QTemporaryDir dir;
    QString pdf = dir.filePath("printed.pdf");
    printers::PrinterService service{{printers::PrinterEntry::pdf("PDF", dir.filePath("printed.pdf"))}};
    PrintAnswers answers;
    // Declared last and so destroyed first, while the service and the dialog answers it was given
    // pointers to still exist.
    std::unique_ptr<TMainForm> form;
};

TEST_F(PrintingGui, PrintWritesEveryLineOnAsManyPagesAsItTakes) {
    form->findChild<QAction*>("FilePrintCmd")->trigger();
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].printerName, "PDF");
    EXPECT_EQ(answers.shown[0].minPage, 1);
    EXPECT_EQ(answers.shown[0].maxPage, 9999);
    // A first page of 0 means that no range is chosen, and the whole text is printed.
    EXPECT_EQ(answers.shown[0].fromPage, 0);
    const auto info = printed();
    ASSERT_TRUE(info);
    EXPECT_GE(info->pages, 2);
    EXPECT_TRUE(qktest::pdfPageText(pdf, 1).contains("line 1 of the deck"));
    EXPECT_TRUE(qktest::pdfPageText(pdf, info->pages).contains("line 200 of the deck"));
    // the text keeps off the paper's edge (15 mm is 42.5 points)
    QProcess bbox;
    // The tool lists each word with its box in points, measured from the top left corner of the
    // page. Only page 1 is read, so the first match is the first word printed.
    bbox.start("/usr/bin/pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    bbox.waitForFinished(30000);
    const QRegularExpressionMatch first =
        QRegularExpression(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)")re").match(QString::fromUtf8(bbox.readAllStandardOutput()));
    ASSERT_TRUE(first.hasMatch());
    EXPECT_NEAR(first.captured(1).toDouble(), 42.5, 3);
    EXPECT_NEAR(first.captured(2).toDouble(), 42.5, 3);
    EXPECT_TRUE(answers.transcript().isEmpty());  // no error
    // Kept now, because the next print overwrites the file.
    const int all = info->pages;

    answers.edit = [](dialogs::PrintSettings& s) {
        s.fromPage = 2;
        s.toPage = 2;
    };
    form->FilePrint();
    EXPECT_EQ(printed()->pages, 1);
    EXPECT_FALSE(qktest::pdfPageText(pdf, 1).contains("line 1 of the deck"));

    // Replaces the earlier edit, and with it the page range: all pages are printed again, twice
    // over in one file.
    answers.edit = [](dialogs::PrintSettings& s) { s.copies = 2; };
    form->FilePrint();
    EXPECT_EQ(printed()->pages, 2 * all);
}

TEST_F(PrintingGui, PageSetupSetsThePaperOfTheNextPrint) {
    ToolDialogs tools = ToolDialogs::real();
    tools.pageSetup = [](QWidget*, QPrinter& p) {
        p.setPageSize(QPageSize(QPageSize::A5));
        p.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    form->setToolDialogs(tools);
    form->findChild<QAction*>("FilePageSetup")->trigger();
    form->FilePrint();
    const auto info = printed();
    ASSERT_TRUE(info);
    // A5 is 148 by 210 mm. On its side it is 210 mm or 595 points wide and 148 mm or about 420
    // points high.
    EXPECT_NEAR(info->pageSize.width(), 595, 2);
    EXPECT_NEAR(info->pageSize.height(), 420, 2);
    // The print dialog must also be offered the orientation chosen in page setup.
    EXPECT_EQ(answers.shown.last().orientation, QPageLayout::Landscape);
}

TEST_F(PrintingGui, ACancelledPrintDialogWritesNothingAFailedPrintSaysSo) {
    answers.cancel = true;
    form->FilePrint();
    // Nothing has been printed before in this test, so any file here would come from the cancelled
    // dialog.
    EXPECT_FALSE(QFileInfo::exists(pdf));
    answers.cancel = false;
    // The folders in this path do not exist, so the output file can't be created and the print has
    // to report it.
    answers.edit = [this](dialogs::PrintSettings& s) { s.outputFile = dir.filePath("no/such/folder/x.pdf"); };
    form->FilePrint();
    QStringList said;
    for (const auto& e : answers.transcript())
        said << dialogs::kindName(e.request.kind) + ": " + e.request.text;
    // The transcript covers both prints; a single entry also shows that cancelling raised no
    // message.
    EXPECT_EQ(said, QStringList({"error: Printing failed"}));
}

TEST_F(PrintingGui, PreviewShowsThePagesOfAPrint) {
    form->FilePrint();
    const int pages = printed()->pages;
    // the real preview dialog, closed as soon as it shows
    int previewed = -1;
    // The preview runs its own event loop and blocks the trigger below until it is closed. The
    // timer is therefore set first and fires inside that loop. If no preview is found, previewed
    // keeps -1 and the comparison fails.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        if (auto* w = dlg->findChild<QPrintPreviewWidget*>())
            previewed = w->pageCount();
        dlg->reject();
    });
    form->findChild<QAction*>("FilePreview")->trigger();
    EXPECT_EQ(previewed, pages);
}

TEST_F(PrintingGui, TheRealPageSetupDialogOpensAndCloses) {
    bool seen = false;
    // Set before the dialog opens, for the same reason as in the preview test: the call returns
    // only after the dialog has been closed from within its event loop.
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget())) {
            seen = true;
            dlg->reject();
        }
    });
    const QPageLayout before = form->Printer().pageLayout();
    form->FilePageSetupExecute();
    EXPECT_TRUE(seen);
    // Rejecting the dialog must leave the page layout as it was.
    EXPECT_TRUE(form->Printer().pageLayout().isEquivalentTo(before));
}

// ---- Files and CodePage ---------------------------------------------------------------

TEST_F(ToolsGui, FilesHasALinePerDocumentAndKeepsClosedOnes) {
    ASSERT_TRUE(testsupport::writeFile(path("x.wml"), "<wml/>"));
    ASSERT_TRUE(testsupport::writeFile(path("y.wml"), "<wml/>"));
    // Replaces the window from SetUp, which was already started without files, by a new one that
    // gets x.wml at the start.
    form = std::make_unique<TMainForm>(&dlg);
    start({path("x.wml")});
    // Queues the answer the open dialog gives when the next command asks for a file.
    dlg.addFile(path("y.wml"));
    trigger("FileOpenCmd");
    trigger("FileNewCmd");
    const strings::StringList& files = form->Files();
    ASSERT_EQ(files.toStringList(), QStringList({path("x.wml"), "quindle1.wml", path("y.wml"), "quindle2.wml"}));
    const QList<DocumentPanel*> panels = form->Panels();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(files.object(i), panels[i]) << i;
    form->Documents()->tabCloseRequested(2);
    ASSERT_EQ(files.count(), 4);
    EXPECT_EQ(files.object(2), nullptr);
    EXPECT_EQ(files.object(3), panels[3]);
}

TEST_F(ToolsGui, CodePageIsTheLastChoiceWithADocumentOpen) {
    EXPECT_EQ(form->CodePage(), 0);
    const int big5 = int(form->CodePages().indexOf(950));
    // An index of -1 would mean not found, and passed to LanguageMenuClick it would choose
    // autodetection instead, so it must be ruled out first.
    ASSERT_GE(big5, 0);
    form->LanguageMenuClick(big5);
    EXPECT_EQ(form->CodePage(), 950);
    // autodetect: the page found in the loaded bytes
    ASSERT_TRUE(testsupport::writeFile(path("u.wml"), "<a>\xE4\xB8\xAD</a>"));
    form->LoadDocument(path("u.wml"));
    form->LanguageMenuClick(-1);
    EXPECT_EQ(form->CodePage(), 65001);
    for (DocumentPanel* p : form->Panels()) {
        p->view()->setModified(false);
        form->Documents()->tabCloseRequested(0);
    }
    // With no document left the choice is ignored, and the last page, 65001, stays in force.
    form->LanguageMenuClick(big5);
    EXPECT_EQ(form->CodePage(), 65001);
}

// ---- pictures -------------------------------------------------------------------------

bool nonBlank(const QImage& img) {
    // Looks at every third pixel in both directions and wants more than three colours. A plain
    // area gives one, and an image without pixels gives none, so both count as blank.
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            colours.insert(img.pixel(x, y));
    return colours.size() > 3;
}

TEST_F(ToolsGui, PicturesOfThePalettesAndTheFindDialog) {
    form->resize(1000, 700);
    form->show();
    for (const char* name : {"pnlSiteStructure", "pnlBluePanel"})
        form->findChild<QDockWidget*>(name)->show();
    QCoreApplication::processEvents();
    const QImage window = form->grab().toImage();
    // A grabbed picture is measured in device pixels, so the window's size is scaled by the ratio
    // before comparing.
    EXPECT_EQ(window.size(), form->size() * form->devicePixelRatio());
    EXPECT_TRUE(nonBlank(window));
    const QImage tags = form->ListBox2()->grab().toImage();
    EXPECT_TRUE(nonBlank(tags));
    EXPECT_GT(form->ListBox2()->width(), 50);
    // The file is for looking at; whether it could be saved is not checked.
    window.save(QStringLiteral(QK_BINARY_DIR "/screenshots/editor-palettes.png"));

    // Declared before the request, which only points to it, so that it outlives the dialog.
    findreplace::TSearchOptions options;
    findreplace::DialogRequest request;
    request.kind = findreplace::DialogKind::Replace;
    request.options = &options;
    findreplace::TSearchDialog dlg(request);
    dlg.show();
    QCoreApplication::processEvents();
    const QImage picture = dlg.grab().toImage();
    // The dialog must open at the size its content asks for, and never below its minimum.
    EXPECT_EQ(dlg.size(), dlg.sizeHint().expandedTo(dlg.minimumSizeHint()));
    EXPECT_EQ(picture.size(), dlg.size() * dlg.devicePixelRatio());
    EXPECT_TRUE(nonBlank(picture));
    picture.save(QStringLiteral(QK_BINARY_DIR "/screenshots/replace-dialog.png"));
}

} // namespace
