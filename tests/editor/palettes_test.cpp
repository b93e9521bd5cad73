// The tag and function palettes: their lines, what a double click inserts,
// moving tag lines, and the tag listing of a document.
#include "calc/myexp.h"
#include "editor/palettes.h"
#include "editor_fixture.h"

#include <QTest>

using editortest::EditorFixture;

namespace {

class PalettesGui : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        start();
    }
    QStringList lines(QListWidget* list) const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Double-clicks the line of that text, as the list reports it.
    void doubleClick(QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        emit list->itemDoubleClicked(found[0]);
    }
    int caret() const { return int(form->Editor()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)); }
};

TEST_F(PalettesGui, TagPaletteHoldsItsLinesInOrder) {
    const QStringList want = QStringLiteral(
        "[Text] b big em i small strong u [Paragraphs] br p table tr td [image] a img [AAA] do onevent [task] go "
        "prev [SYSTEM] setvar timer [data] dbtable dbquery datasource dbnavigator dbgrid [control] fieldset input "
        "select option textarea pagecontrol tabsheet [report] report group page newpage block [internet] session "
        "mail redirect [condiction] if switch while [method] invoke function import export [dialog] alert confirm "
        "prompt").split(u' ');
    ASSERT_EQ(want.size(), 63);
    EXPECT_EQ(lines(form->ListBox2()), want);
}

TEST_F(PalettesGui, DoubleClickOnATagInsertsItsTagsAtTheCaretTitlesCommentsAndXmlNothing) {
    QsciScintilla* view = newDocument("ab");
    view->setCursorPosition(0, 1);
    form->ListBox2()->addItems({"//x", "xml"});
    doubleClick(form->ListBox2(), "table");
    EXPECT_EQ(view->text(), "a<table></table>b");
    EXPECT_EQ(caret(), 8);  // between the tags
    EXPECT_TRUE(view->isModified());
    for (const char* line : {"[Text]", "//x", "xml"})
        doubleClick(form->ListBox2(), line);
    EXPECT_EQ(view->text(), "a<table></table>b");
    EXPECT_EQ(caret(), 8);
    // one step, as typing it would be
    view->undo();
    EXPECT_EQ(view->text(), "ab");
    EXPECT_FALSE(view->isModified());
}

TEST_F(PalettesGui, InsertingKeepsTheSelectedTextAndDropsTheSelection) {
    QsciScintilla* view = newDocument("abc");
    view->setSelection(0, 0, 0, 2);  // "ab", caret after it
    doubleClick(form->ListBox2(), "b");
    EXPECT_EQ(view->text(), "ab<b></b>c");
    EXPECT_FALSE(view->hasSelectedText());
    EXPECT_EQ(caret(), 5);
    // the function palette the same way
    view->setSelection(0, 0, 0, 1);
    doubleClick(form->ListBox3(), "FORMAT\t");
    EXPECT_EQ(view->text(), "aFORMATb<b></b>c");
    EXPECT_FALSE(view->hasSelectedText());
    EXPECT_EQ(caret(), 7);
}

TEST_F(PalettesGui, NothingIsInsertedIntoAReadOnlyViewOrWithoutADocument) {
    QsciScintilla* view = newDocument("ab");
    form->DockPanel()->setReadOnly(true);
    doubleClick(form->ListBox2(), "p");
    doubleClick(form->ListBox3(), "LEN\t");
    EXPECT_EQ(view->text(), "ab");
    EXPECT_FALSE(view->isModified());
    for (DocumentPanel* p : form->Panels()) {
        p->view()->setModified(false);
        form->Documents()->tabCloseRequested(0);
    }
    ASSERT_EQ(form->Editor(), nullptr);
    doubleClick(form->ListBox2(), "p");
    doubleClick(form->ListBox3(), "LEN\t");
    EXPECT_TRUE(dlg.transcript().isEmpty());
}

TEST_F(PalettesGui, TagLinesMoveToTheLineTheyAreDroppedOnNotBelowTheLast) {
    TTagList* list = form->ListBox2();
    TTagList::MoveLine(list, 0, 5);
    EXPECT_EQ(list->item(5)->text(), "[Text]");
    EXPECT_EQ(list->item(0)->text(), "b");
    EXPECT_EQ(list->count(), 63);
    // by points, as a drop gives them: line 0 dropped on line 2
    list->clear();
    list->addItems({"one", "two", "three"});
    list->resize(200, 300);
    const QPoint on0 = list->visualItemRect(list->item(0)).center();
    const QPoint on2 = list->visualItemRect(list->item(2)).center();
    list->DropLine(on0, on2);
    EXPECT_EQ(lines(list), QStringList({"two", "three", "one"}));
    const QPoint below(on2.x(), list->visualItemRect(list->item(2)).bottom() + 20);
    ASSERT_FALSE(list->indexAt(below).isValid());
    list->DropLine(on0, below);
    EXPECT_EQ(lines(list), QStringList({"two", "three", "one"}));
}

TEST_F(PalettesGui, FunctionPaletteListsEveryNameThatComputesByGroup) {
    const QStringList all = lines(form->ListBox3());
    ASSERT_EQ(all.size(), 150);
    QStringList titles, names;
    for (const QString& line : all) {
        EXPECT_TRUE(line.endsWith(u'\t')) << line.toStdString();
        (line.startsWith(u'[') ? titles : names) << line.chopped(1);
    }
    EXPECT_EQ(titles, QStringList({"[日期與時間]", "[文字]", "[位元組函數]", "[數學]", "[邏輯與檢查]", "[環境]"}));
    TParser parser;
    for (const QString& name : names) {
        const int i = parser.FindIdent(name);
        ASSERT_GE(i, 0) << name.toStdString();
        EXPECT_EQ(parser.Ident(i).Kind, TParser::ikFunction) << name.toStdString();
    }
    const QStringList computeNothing = {"CODE", "ISTEXT", "REPT", "FIX", "LOG"};
    int registered = 0;
    for (int i = 0; i < parser.IdentCount(); ++i) {
        const QString name = parser.Ident(i).Name;
        if (parser.Ident(i).Kind != TParser::ikFunction)
            continue;
        ++registered;
        EXPECT_EQ(names.filter(QRegularExpression("^" + name + "$", QRegularExpression::CaseInsensitiveOption)).size(),
                  computeNothing.contains(name) ? 0 : 1)
            << name.toStdString();
    }
    EXPECT_EQ(registered, 149);
    // the start of the first group and its order, as the library's table has it
    EXPECT_EQ(names.mid(0, 5), QStringList({"DATE", "TODAY", "NOW", "TIME", "DAY"}));
}

TEST_F(PalettesGui, TagListingListsNamesOnceCommentsEveryTime) {
    const std::pair<const char*, const char*> cases[] = {
        {"<?xml version=\"1.0\"?><wml><!--x--><card id=\"a\"><p>t</p></card><card id=\"b\"/><Card/><!--x--></wml>",
         "xml wml //x card p //x"},
        {"<!--h--><!DOCTYPE Deck [<!ENTITY co \"Co\">]>\n<wml><![CDATA[x]]><p>&co;</p></wml>", "//h Deck wml p"},
        {"<!DOCTYPE wml SYSTEM \"wml.dtd\"><wml/>", "wml"},
    };
    for (const auto& [deck, want] : cases) {
        newDocument(QString::fromUtf8(deck));
        form->FileTagClick();
        EXPECT_EQ(lines(form->ListBox2()).join(u' '), want) << deck;
    }
    EXPECT_TRUE(dlg.transcript().isEmpty());
}

TEST_F(PalettesGui, TagListingOfATextThatDoesNotLoadShowsTheMarkupErrorAndLeavesThePaletteEmpty) {
    newDocument("<a><b></a>");
    form->FileTagClick();
    EXPECT_EQ(form->ListBox2()->count(), 0);
    EXPECT_EQ(asked(), QStringList({"error: quindle2.wml:1:9: Start-end tags mismatch"}));
}

TEST_F(PalettesGui, CtrlTInTheEditorListsTheTags) {
    form->show();
    QsciScintilla* view = newDocument("<wml><card id=\"a\"/></wml>");
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(lines(form->ListBox2()), QStringList({"wml", "card"}));
    EXPECT_EQ(view->text(), "<wml><card id=\"a\"/></wml>");
}

} // namespace
