// Opening, saving and closing documents: the bytes on disk in each code
// page, the questions asked and what each answer does.
#include "editor/documentfile.h"
#include "editor_fixture.h"

#include <QFileInfo>
#include <QMenu>
#include <QTest>

using dialogs::Choice;
using editortest::EditorFixture;
using testsupport::readFile;

namespace {

class DocumentsGui : public EditorFixture {
protected:
    // Picks the Encoding menu item of a page through the menu itself.
    void chooseEncoding(int codePage) {
        auto* menu = form->findChild<QMenu*>("LanguageMenu");
        for (QAction* a : menu->actions()) {
            const int tag = a->data().toInt();
            if (tag >= 0 && form->CodePages()[tag] == codePage) {
                a->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item for " << codePage;
    }
    void chooseAutodetect() { form->findChild<QMenu*>("LanguageMenu")->actions()[0]->trigger(); }
};

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

struct OpenCase {
    const char* what;
    QByteArray bytes;
    const char* text;  // UTF-8
    int codePage;
    const char* status;
    QByteArray saved;  // after typing "x" at the end and saving
};

TEST_F(DocumentsGui, OpenDetectsTheEncodingAndSaveWritesInItKeepingTheMark) {
    codepage::setSystemCodePage(950);
    const OpenCase cases[] = {
        {"UTF-8 with its mark", hex("efbbbf") + "<a>\xE4\xB8\xAD</a>", "<a>中</a>", 65001, "Unicode (UTF-8)",
         hex("efbbbf") + "<a>\xE4\xB8\xAD</a>x"},
        {"UTF-8 without a mark", "<a>\xE4\xB8\xAD</a>", "<a>中</a>", 65001, "Unicode (UTF-8)", "<a>\xE4\xB8\xAD</a>x"},
        {"Big5 declared", "<?xml version=\"1.0\" encoding=\"big5\"?><a>\xA4\xA4</a>",
         "<?xml version=\"1.0\" encoding=\"big5\"?><a>中</a>", 950, "Chinese Traditional (Big5)",
         "<?xml version=\"1.0\" encoding=\"big5\"?><a>\xA4\xA4</a>x"},
        {"system page for what is no UTF-8", "<a>\xA4\xA4</a>\r\n", "<a>中</a>\r\n", 950, "Chinese Traditional (Big5)",
         "<a>\xA4\xA4</a>\r\nx"},
        {"UTF-16 with its mark", hex("fffe3c0061003e002d4e"), "<a>中", 1200, "Unicode", hex("fffe3c0061003e002d4e7800")},
        {"undecodable declaration read as UTF-8", "<?xml version=\"1.0\" encoding=\"x-none\"?><a>\xE4\xB8\xAD</a>",
         "<?xml version=\"1.0\" encoding=\"x-none\"?><a>中</a>", 65001, "Unicode (UTF-8)",
         "<?xml version=\"1.0\" encoding=\"x-none\"?><a>\xE4\xB8\xAD</a>x"},
    };
    start();
    for (const auto& c : cases) {
        const QString file = path("doc.wml");
        ASSERT_TRUE(testsupport::writeFile(file, c.bytes));
        dlg.addFile(file);
        trigger("FileOpenCmd");
        ASSERT_EQ(form->FileName(), file) << c.what;
        EXPECT_EQ(form->Editor()->text(), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(form->DockPanel()->codePage, c.codePage) << c.what;
        EXPECT_EQ(form->StatusText(3), QString("Encoding: ") + c.status) << c.what;
        EXPECT_EQ(form->StatusText(1), "") << c.what;
        QsciScintilla* view = form->Editor();
        view->setCursorPosition(view->lines() - 1, view->text(view->lines() - 1).size());
        QTest::keyClicks(view, "x");
        EXPECT_EQ(form->StatusText(1), "Modified");
        trigger("FileSaveCmd");
        EXPECT_EQ(readFile(file).toHex(), c.saved.toHex()) << c.what;
        EXPECT_FALSE(form->DockPanel()->isModified()) << c.what;
        EXPECT_EQ(form->StatusText(1), "") << c.what;
    }
    EXPECT_TRUE(dlg.transcript().size() == int(std::size(cases))) << asked().join(" | ").toStdString();
}

TEST_F(DocumentsGui, NewDocumentSavedInADoubleBytePage) {
    start();
    trigger("FileNewCmd");
    form->Editor()->setText(QString::fromUtf8("中文€"));
    chooseEncoding(950);
    EXPECT_EQ(form->StatusText(3), "Encoding: Chinese Traditional (Big5)");
    dlg.addFile(path("t.wml"));
    trigger("FileSaveCmd");  // no folder yet: Save As
    EXPECT_EQ(readFile(path("t.wml")).toHex(), "a4a4a4e5a3e1");
    EXPECT_EQ(form->FileName(), path("t.wml"));
    EXPECT_EQ(tabTexts().last(), "t.wml");
    EXPECT_EQ(asked(), QStringList({"save: Save As"}));
    const dialogs::Request& r = dlg.transcript()[0].request;
    EXPECT_EQ(r.defaultSuffix, "wml");
    EXPECT_FALSE(r.confirmOverwrite);
    EXPECT_TRUE(r.filter.startsWith("WML Files (*.wml);;HTM Files (*.html *.htm);;")) << r.filter.toStdString();
    EXPECT_EQ(r.fileName, "quindle2.wml");
}

TEST_F(DocumentsGui, APageThatCannotHoldTheTextIsRefusedUnlessTheUserAgrees) {
    start();
    trigger("FileNewCmd");
    form->Editor()->setText(QString::fromUtf8("a中€"));
    chooseEncoding(1252);
    answers({Choice::No});
    dlg.addFile(path("w.wml"));
    trigger("FileSaveAsCmd");
    EXPECT_FALSE(QFileInfo::exists(path("w.wml")));
    EXPECT_TRUE(form->DockPanel()->isModified());
    EXPECT_EQ(form->FileName(), "quindle2.wml");
    ASSERT_EQ(dlg.transcript().size(), 2);
    EXPECT_EQ(dlg.transcript()[1].request.kind, dialogs::Kind::YesNo);
    EXPECT_TRUE(dlg.transcript()[1].request.text.contains("\"?\"")) << dlg.transcript()[1].request.text.toStdString();

    answers({Choice::Yes});
    dlg.addFile(path("w.wml"));
    trigger("FileSaveAsCmd");
    EXPECT_EQ(readFile(path("w.wml")).toHex(), "613f80");
    EXPECT_FALSE(form->DockPanel()->isModified());
}

TEST_F(DocumentsGui, AutodetectTakesThePageOfTheBytesAsLoaded) {
    codepage::setSystemCodePage(950);
    start();
    ASSERT_TRUE(testsupport::writeFile(path("b.wml"), "<a>\xA4\xA4</a>"));
    ASSERT_TRUE(form->LoadDocument(path("b.wml")));
    chooseEncoding(65001);
    EXPECT_EQ(form->DockPanel()->codePage, 65001);
    chooseAutodetect();
    EXPECT_EQ(form->DockPanel()->codePage, 950);
    EXPECT_EQ(form->StatusText(3), "Encoding: Chinese Traditional (Big5)");
    // a new document's bytes are none: UTF-8
    trigger("FileNewCmd");
    chooseEncoding(950);
    chooseAutodetect();
    EXPECT_EQ(form->DockPanel()->codePage, 65001);
    // choosing a page changes how the file is saved, not the text
    EXPECT_EQ(form->Panels()[1]->view()->text(), QString::fromUtf8("<a>中</a>"));
}

TEST_F(DocumentsGui, SaveAsOverAnExistingFileOnlyWithYes) {
    start();
    ASSERT_TRUE(testsupport::writeFile(path("old.wml"), "old bytes"));
    trigger("FileNewCmd");
    form->Editor()->setText("new text");
    answers({Choice::No});
    dlg.addFile(path("old.wml"));
    trigger("FileSaveAsCmd");
    EXPECT_EQ(readFile(path("old.wml")), "old bytes");
    EXPECT_TRUE(form->DockPanel()->isModified());
    EXPECT_EQ(asked(), QStringList({"save: Save As", "yesno: OK to overwrite " + path("old.wml")}));

    answers({Choice::Yes});
    dlg.addFile(path("old.wml"));
    trigger("FileSaveAsCmd");
    EXPECT_EQ(readFile(path("old.wml")), "new text");
    EXPECT_FALSE(form->DockPanel()->isModified());
    EXPECT_EQ(form->Documents()->tabToolTip(form->Documents()->currentIndex()), path("old.wml"));
}

struct CloseCase {
    const char* what;
    bool opened;                 // a file with a folder, else a new document
    QList<Choice> answers;       // the question, then any overwrite question
    QString saveAs;              // file the Save As dialog picks; "" cancels it
    bool closed;
    QByteArray fileAfter;        // of the opened file, or of saveAs
};

TEST_F(DocumentsGui, ClosingADocumentAsksAndDoesWhatTheAnswerSays) {
    const CloseCase cases[] = {
        {"Yes saves an opened file in place", true, {Choice::Yes}, "", true, "edited"},
        {"No discards the changes", true, {Choice::No}, "", true, "on disk"},
        {"Cancel keeps it open", true, {Choice::Cancel}, "", false, "on disk"},
        {"Yes on a new document asks for a name", false, {Choice::Yes}, "saved.wml", true, "edited"},
        {"Yes, then Save As cancelled: still open", false, {Choice::Yes}, "", false, "(missing)"},
        {"Yes, then overwrite refused: still open", false, {Choice::Yes, Choice::No}, "taken.wml", false, "taken"},
    };
    start();
    for (const auto& c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(testsupport::writeFile(folder.filePath("doc.wml"), "on disk"));
        ASSERT_TRUE(testsupport::writeFile(folder.filePath("taken.wml"), "taken"));
        if (c.opened)
            ASSERT_TRUE(form->LoadDocument(folder.filePath("doc.wml")));
        else
            trigger("FileNewCmd");
        form->Editor()->setText("edited");
        const int before = form->Documents()->count();
        answers(c.answers);
        if (!c.opened)
            dlg.addFile(c.saveAs.isEmpty() ? QString() : folder.filePath(c.saveAs));
        const QString name = form->FileName();
        form->Documents()->tabCloseRequested(form->Documents()->currentIndex());
        EXPECT_EQ(form->Documents()->count(), c.closed ? before - 1 : before) << c.what;
        ASSERT_FALSE(dlg.transcript().isEmpty()) << c.what;
        EXPECT_EQ(dlg.transcript()[0].request.kind, dialogs::Kind::YesNoCancel) << c.what;
        EXPECT_EQ(dlg.transcript()[0].request.text, "Save changes to " + name + "?") << c.what;
        const QString file = c.opened ? folder.filePath("doc.wml") : folder.filePath(c.saveAs.isEmpty() ? "saved.wml" : c.saveAs);
        EXPECT_EQ(readFile(file), c.fileAfter) << c.what;
        if (!c.closed) {
            EXPECT_TRUE(form->DockPanel()->isModified()) << c.what;
            form->Editor()->setModified(false);
            form->Documents()->tabCloseRequested(form->Documents()->currentIndex());
        }
    }
}

TEST_F(DocumentsGui, ClosingTheWindowSavesEachDocumentUnderItsOwnName) {
    start();
    ASSERT_TRUE(testsupport::writeFile(path("a.wml"), "A on disk"));
    ASSERT_TRUE(testsupport::writeFile(path("b.wml"), "B on disk"));
    ASSERT_TRUE(form->LoadDocument(path("b.wml")));
    form->Editor()->setText("B edited");
    ASSERT_TRUE(form->LoadDocument(path("a.wml")));
    form->Editor()->setText("A edited");  // A is current
    form->Panels()[0]->view()->setModified(false);  // the About deck

    // Cancel at the second question: the window stays, the first answer held
    answers({Choice::Yes, Choice::Cancel});
    EXPECT_FALSE(form->close());
    EXPECT_EQ(readFile(path("b.wml")), "B edited");
    EXPECT_EQ(readFile(path("a.wml")), "A on disk");
    EXPECT_EQ(form->FileName(), path("a.wml"));

    form->Panels()[1]->view()->setText("B again");
    answers({Choice::Yes, Choice::No});  // B, then A
    EXPECT_TRUE(form->close());
    EXPECT_EQ(readFile(path("b.wml")), "B again");
    EXPECT_EQ(readFile(path("a.wml")), "A on disk");
    EXPECT_EQ(asked(), QStringList({"yesnocancel: Save changes to " + path("b.wml") + "?",
                                    "yesnocancel: Save changes to " + path("a.wml") + "?"}));
}

TEST_F(DocumentsGui, SaveThatFailsReportsAndKeepsWhatIsOnDiskAndTheChanges) {
    start();
    ASSERT_TRUE(testsupport::writeFile(path("d.wml"), "old"));
    ASSERT_TRUE(form->LoadDocument(path("d.wml")));
    form->Editor()->setText("new");
    // the file's place is taken by a folder: the new file cannot replace it
    ASSERT_TRUE(QFile::remove(path("d.wml")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("d.wml"));
    ASSERT_TRUE(testsupport::writeFile(path("d.wml/inside"), "kept"));
    trigger("FileSaveCmd");
    EXPECT_EQ(readFile(path("d.wml/inside")), "kept");
    EXPECT_EQ(QDir(path("d.wml")).entryList(QDir::Files), QStringList({"inside"}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());  // no temporary file left
    EXPECT_TRUE(form->DockPanel()->isModified());
    ASSERT_EQ(dlg.transcript().size(), 1);
    EXPECT_EQ(dlg.transcript()[0].request.kind, dialogs::Kind::Error);
    EXPECT_TRUE(dlg.transcript()[0].request.text.startsWith("Cannot create file \"" + path("d.wml") + "\". "))
        << dlg.transcript()[0].request.text.toStdString();

    // Yes to the save question, the save fails: the document stays open
    answers({dialogs::Choice::Yes});
    const int before = form->Documents()->count();
    form->Documents()->tabCloseRequested(form->Documents()->currentIndex());
    EXPECT_EQ(form->Documents()->count(), before);
    EXPECT_EQ(asked().size(), 2);
}

TEST_F(DocumentsGui, OpeningAFileTwiceGivesTwoPanelsAndAMissingOneNone) {
    start();
    ASSERT_TRUE(testsupport::writeFile(path("d.wml"), "<wml/>"));
    dlg.addFile(path("d.wml"));
    dlg.addFile(path("d.wml"));
    dlg.addFile("");
    trigger("FileOpenCmd");
    trigger("FileOpenCmd");
    trigger("FileOpenCmd");  // cancelled
    EXPECT_EQ(tabTexts(), QStringList({"quindle1.wml", "d.wml", "d.wml"}));
    EXPECT_FALSE(form->LoadDocument(path("gone.wml")));
    EXPECT_EQ(form->Documents()->count(), 3);
    EXPECT_TRUE(dlg.transcript().last().request.text.startsWith("Cannot open file \"" + path("gone.wml") + "\". "));
}

// A file whose bytes do not read in its encoding (a deck declared UTF-8 but
// saved in Big5) opens nothing: the message names the first such byte, and
// no text with U+FFFD in it can be saved over the file.
TEST_F(DocumentsGui, BytesThatDoNotReadInTheEncodingOpenNothing) {
    struct Case {
        QByteArray bytes;
        const char* where;  // after the path
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<wml>\n<p>\xE4\xB8\xAD \xA4\xA4</p>\n</wml>\n",
         ":3:6: Byte 0xA4 cannot be read as UTF-8"},
        {hex("efbbbf") + "<a>\r\n\r\nx\xC0\xAF</a>", ":3:2: Byte 0xC0 cannot be read as Unicode (UTF-8)"},
        {"<?xml version=\"1.0\" encoding=\"big5\"?><a>\xA4\xA4\xA4</a>", ":1:42: Byte 0xA4 cannot be read as big5"},
    };
    start();
    for (const Case& c : cases) {
        answers();
        const QString file = path("doc.wml");
        ASSERT_TRUE(testsupport::writeFile(file, c.bytes));
        const int before = form->Documents()->count();
        EXPECT_FALSE(form->LoadDocument(file));
        EXPECT_EQ(form->Documents()->count(), before);
        EXPECT_EQ(asked(), QStringList({"error: " + file + c.where}));
        EXPECT_EQ(readFile(file), c.bytes);
    }
}

TEST(DocumentFile, EncodeWritesTheMarkOfWidePagesAlwaysOfUtf8OnRequest) {
    struct Case {
        int page;
        bool mark;
        const char* hex;
    } cases[] = {
        {65001, false, "61"}, {65001, true, "efbbbf61"}, {1200, false, "fffe6100"},
        {1201, false, "feff0061"}, {12000, false, "fffe000061000000"}, {950, true, "61"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(docfile::encode("a", c.page, c.mark).toHex(), QByteArray(c.hex)) << c.page;
}

} // namespace
