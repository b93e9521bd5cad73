// Find, Replace and Search Again through the window's commands, with the
// dialog's answers scripted, and the real dialog once.
#include "editor/findreplace.h"
#include "editor_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using editortest::EditorFixture;
using findreplace::DialogRequest;
using findreplace::DialogResult;
using findreplace::SearchArgs;
using Action = findreplace::DialogResult::Action;

namespace {

// Drives the search commands without opening a dialog. A test queues replies, triggers a command,
// and the hook in SetUp hands out the next reply while recording the request the window made.
// Messages shown afterwards go through the scripted dialogs of the base class, so asked() lists
// those and not the search dialogs.
class FindReplaceGui : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // Starts from the real tools and swaps only the search dialog, so the other entries stay
        // as in the program.
        ToolDialogs tools = ToolDialogs::real();
        tools.search = [this](QWidget*, const DialogRequest& r) {
            // A stored request holds a pointer to the options and not a copy of them, so reading
            // through it later shows what the options hold at that moment.
            requests << r;
            requestTexts << r.initialText;
            if (replies.isEmpty()) {
                ADD_FAILURE() << "a search dialog nobody expected";
                // A default result counts as a cancelled dialog, so after recording the failure
                // the command ends without searching.
                return DialogResult{};
            }
            return replies.takeFirst();
        };
        form->setToolDialogs(tools);
        start();
        // Drops anything asked during the start, so each test begins with an empty transcript.
        answers();
    }
    // Direction, starting point and bounds keep their defaults here; a test that needs others
    // changes them on the result before queueing it.
    static DialogResult reply(Action action, const QString& text, const QString& with = {}, int options = 0) {
        DialogResult r;
        r.action = action;
        r.args.text = text;
        r.args.replacement = with;
        r.args.options = options;
        return r;
    }
    void find(const QString& text, int options = 0) {
        // The reply has to be queued before the trigger, since the command asks for it at once.
        // When trigger returns, the search has already run.
        replies << reply(Action::Find, text, {}, options);
        trigger("actFind");
    }
    // The selection as [start, end) in characters of one line.
    std::pair<int, int> selection() const {
        // Line numbers are read but dropped, so this suits matches within one line only. Without a
        // selection the view reports -1 for each, giving {-1, -1}.
        int l0, i0, l1, i1;
        form->Editor()->getSelection(&l0, &i0, &l1, &i1);
        return {i0, i1};
    }

    QList<DialogResult> replies;
    QList<DialogRequest> requests;
    QStringList requestTexts;
};

// One replacement on the text "a b a". said is the whole transcript after it, and an empty string
// means that nothing may be shown.
struct ReplaceCase {
    const char* what;
    int selectTo;  // characters 0..selectTo selected; 0: nothing selected
    Action action;
    const char* find;
    const char* with;
    int options;
    const char* text;  // afterwards
    const char* said;
};

TEST_F(FindReplaceGui, ReplaceOnAbA) {
    // In the third case each a becomes "a a" and the count is still 2, so inserted text is not
    // searched again. "x*" could match only the empty string here, and that counts as not found.
    // The group pattern matches "a b" once and turns it into "b_a", leaving the last a alone.
    const ReplaceCase cases[] = {
        {"all, nothing selected", 0, Action::ReplaceAll, "a", "x", 0, "x b x", "message: Ok. Number of replacements: 2"},
        {"all in the selection", 3, Action::ReplaceAll, "a", "x", 0, "x b a", "message: Ok. Number of replacements: 1"},
        {"a replacement holding the text", 0, Action::ReplaceAll, "a", "a a", 0, "a a b a a",
         "message: Ok. Number of replacements: 2"},
        {"an expression that matches nothing", 0, Action::ReplaceAll, "x*", "y", findreplace::RegularExpression,
         "a b a", "message: Search string 'x*' not found"},
        {"groups of an expression", 0, Action::ReplaceAll, "(a) (b)", "\\2_\\1", findreplace::RegularExpression,
         "b_a a", "message: Ok. Number of replacements: 1"},
        {"no match", 0, Action::ReplaceAll, "zz", "y", 0, "a b a", "message: Search string 'zz' not found"},
        {"whole words", 0, Action::ReplaceAll, "b", "c", findreplace::WholeWords, "a c a",
         "message: Ok. Number of replacements: 1"},
        {"case", 0, Action::ReplaceAll, "A", "c", findreplace::MatchCase, "a b a", "message: Search string 'A' not found"},
        {"next only, no count", 0, Action::Replace, "a", "x", 0, "x b a", ""},
    };
    for (const auto& c : cases) {
        QsciScintilla* view = newDocument("a b a");
        // selectTo 3 selects "a b", so only the first a lies within the bounds and the count is 1.
        if (c.selectTo)
            view->setSelection(0, 0, 0, c.selectTo);
        answers();
        DialogResult r = reply(c.action, c.find, c.with, c.options);
        // The reply carries the bounds a user would have accepted; further down they are compared
        // with those the window proposed.
        r.args.bounds = c.selectTo ? findreplace::ReplaceBounds::Selection : findreplace::ReplaceBounds::WholeText;
        replies << r;
        trigger("actReplace");
        EXPECT_EQ(view->text(), c.text) << c.what;
        EXPECT_EQ(asked().join(u'|'), c.said) << c.what;
        // the bounds set before the dialog opened
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests.last().options->ReplaceAllBounds, r.args.bounds) << c.what;
        EXPECT_EQ(requests.last().hasSelection, c.selectTo > 0) << c.what;
        // one Undo gives the whole text back
        view->undo();
        EXPECT_EQ(view->text(), "a b a") << c.what;
    }
    // Nothing left over means that no command skipped its dialog.
    EXPECT_TRUE(replies.isEmpty());
}

TEST_F(FindReplaceGui, ReplaceAllOfManyMatchesIsOneChangeToTheViewAndToItsUndo) {
    // The view spends time in proportion to the text on each change it is
    // told of: thousands of them took minutes.
    QString text;
    // Every line holds one match of the pattern, "a b", which becomes "ba", so 2000 lines must
    // give 2000 replacements.
    for (int i = 0; i < 2000; ++i)
        text += "<p>a b a</p>\n";
    QsciScintilla* view = newDocument(text);
    int changes = 0;
    QObject::connect(view, &QsciScintillaBase::SCN_MODIFIED, view, [&](int, int type, const char*, int, int, int, int, int, int, int) {
        // The view also signals changes that leave the text alone, such as styling; the mask
        // counts insertions and deletions only.
        if (type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))
            ++changes;
    });
    replies << reply(Action::ReplaceAll, "(a) (b)", "\\2\\1", findreplace::RegularExpression);
    trigger("actReplace");
    EXPECT_EQ(asked(), QStringList({"message: Ok. Number of replacements: 2000"}));
    EXPECT_TRUE(view->text().startsWith("<p>ba a</p>\n<p>ba a</p>\n"));
    EXPECT_EQ(view->text().count("ba a"), 2000);
    // Two are enough for one deletion of the old text and one insertion of the new, however many
    // matches there were.
    EXPECT_LE(changes, 2);
    EXPECT_TRUE(view->isModified());
    changes = 0;
    view->undo();
    EXPECT_EQ(view->text(), text);
    EXPECT_LE(changes, 2);
    EXPECT_FALSE(view->isModified());
    // With the one step undone nothing remains to undo, which shows that the replacements did not
    // leave a step each.
    EXPECT_FALSE(view->isUndoAvailable());
    view->redo();
    EXPECT_EQ(view->text().count("ba a"), 2000);
}

TEST_F(FindReplaceGui, FindSelectsTheNextMatchNotFoundSaysSo) {
    QsciScintilla* view = newDocument("a b a");
    find("zz");
    EXPECT_EQ(asked(), QStringList({"message: Search string 'zz' not found"}));
    EXPECT_FALSE(view->hasSelectedText());
    answers();
    find("a");
    EXPECT_EQ(selection(), std::make_pair(0, 1));
    // Goes on from the end of the selected match at 0 to 1, so it finds the a at 4 and not the
    // same one again.
    trigger("actSearchAgain");
    EXPECT_EQ(selection(), std::make_pair(4, 5));
    EXPECT_TRUE(asked().isEmpty());
    trigger("actSearchAgain");
    EXPECT_EQ(asked(), QStringList({"message: Search string 'a' not found"}));
    EXPECT_EQ(selection(), std::make_pair(4, 5));  // no wrap: the last match stays selected
    EXPECT_EQ(view->text(), "a b a");
}

TEST_F(FindReplaceGui, WholeWordsCaseAndBackward) {
    QsciScintilla* view = newDocument("ab A a");
    // In "ab A a" the a at 0 is part of a word, so the first whole word is the A at 3, case being
    // ignored. With MatchCase added, the search from the start passes it and stops at 5.
    find("a", findreplace::WholeWords);
    EXPECT_EQ(selection(), std::make_pair(3, 4));
    view->setCursorPosition(0, 0);
    find("a", findreplace::MatchCase | findreplace::WholeWords);
    EXPECT_EQ(selection(), std::make_pair(5, 6));
    // backward from the end, and Search Again goes on backward
    view->setCursorPosition(0, 6);
    DialogResult back = reply(Action::Find, "a");
    back.args.direction = findreplace::SearchDirection::Backward;
    replies << back;
    trigger("actFind");
    EXPECT_EQ(selection(), std::make_pair(5, 6));
    trigger("actSearchAgain");
    EXPECT_EQ(selection(), std::make_pair(3, 4));
    trigger("actSearchAgain");
    // This reply asks for no whole words, so going backward the a inside "ab" is a match too.
    EXPECT_EQ(selection(), std::make_pair(0, 1));
    // the entire scope starts at the far end whatever the caret
    DialogResult entire = reply(Action::Find, "a");
    entire.args.start = findreplace::SearchStart::EntireScope;
    replies << entire;
    // With the caret at the end, a forward search from there would find nothing; the match at 0
    // shows that the caret was not used.
    view->setCursorPosition(0, 6);
    trigger("actFind");
    EXPECT_EQ(selection(), std::make_pair(0, 1));
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(FindReplaceGui, SearchAgainRepeatsAReplaceAndDoesNothingBeforeAnySearch) {
    QsciScintilla* view = newDocument("a b a");
    // With no search made yet in this document the command stays silent, without even a "not
    // found" message.
    trigger("actSearchAgain");
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(view->text(), "a b a");
    replies << reply(Action::Replace, "a", "x");
    trigger("actReplace");
    EXPECT_EQ(view->text(), "x b a");
    // The repeat is a replacement and not just a search: the second a is changed without a new
    // dialog, and only the third attempt, with no a left, brings a message.
    trigger("actSearchAgain");
    EXPECT_EQ(view->text(), "x b x");
    EXPECT_TRUE(asked().isEmpty());
    trigger("actSearchAgain");
    EXPECT_EQ(asked(), QStringList({"message: Search string 'a' not found"}));
    EXPECT_EQ(view->text(), "x b x");
}

TEST_F(FindReplaceGui, ACancelledDialogChangesNothingAndSearchAgainStaysAsItWas) {
    QsciScintilla* view = newDocument("a b a");
    find("a");
    // Two default results cancel the Replace and the Find dialog in turn.
    replies << DialogResult{} << DialogResult{};
    trigger("actReplace");
    trigger("actFind");
    EXPECT_EQ(view->text(), "a b a");
    EXPECT_EQ(form->SearchOptions().SearchHistory, QStringList({"a"}));
    // Had the cancelled Replace become the last action, this would change the text; it moves the
    // selection on to the second a instead.
    trigger("actSearchAgain");
    EXPECT_EQ(selection(), std::make_pair(4, 5));
    EXPECT_EQ(view->text(), "a b a");
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(FindReplaceGui, SearchAgainBelongsToEachDocument) {
    newDocument("a a");
    find("a");
    QsciScintilla* second = newDocument("b b");
    trigger("actSearchAgain");  // nothing searched in this one yet
    EXPECT_FALSE(second->hasSelectedText());
    // Goes back to the first of the two new documents, the last but one tab, where the search for
    // a is still remembered and goes on to the second a.
    form->Documents()->setCurrentIndex(form->Documents()->count() - 2);
    trigger("actSearchAgain");
    EXPECT_EQ(selection(), std::make_pair(2, 3));
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(FindReplaceGui, HistoriesKeepTheNewestFirstAndTheDialogStartsWithTheSelectionOrTheNewest) {
    QsciScintilla* view = newDocument("one two\nthree");
    // Searching "one" again moves the entry to the front instead of adding a second one, so the
    // history is then one, two.
    for (const char* t : {"one", "two", "one"})
        find(t);
    replies << reply(Action::Replace, "two", "2") << reply(Action::Replace, "three", "3");
    trigger("actReplace");
    trigger("actReplace");
    // the second "one" was not found after "two", which stayed selected and
    // is the first match of the replace
    EXPECT_EQ(view->text(), "one 2\n3");
    const findreplace::TSearchOptions& o = form->SearchOptions();
    EXPECT_EQ(o.SearchHistory, QStringList({"three", "two", "one"}));
    EXPECT_EQ(o.ReplaceHistory, QStringList({"3", "2"}));
    EXPECT_FALSE(o.WasReplaceAllChosen);
    EXPECT_EQ(o.LastNumberOfReplacements, 1);
    // what each dialog started with: nothing, the matches selected, then
    // without a selection the newest entry
    EXPECT_EQ(requestTexts, QStringList({"", "one", "two", "two", "two"}));
    view->setSelection(0, 4, 1, 2);  // over two lines: the newest entry
    find("x");
    EXPECT_EQ(requestTexts.last(), "three");
    // at most 20, distinct
    for (int i = 0; i < 25; ++i)
        find(QString::number(i));
    // Searches without a match are remembered as well: none of these numbers occurs in the text. o
    // refers to the window's own options, so it shows the new entries without being fetched again.
    EXPECT_EQ(o.SearchHistory.size(), 20);
    EXPECT_EQ(o.SearchHistory.first(), "24");
}

TEST_F(FindReplaceGui, ReplaceAllIsRememberedWithItsCount) {
    newDocument("a b a");
    replies << reply(Action::ReplaceAll, "a", "x");
    trigger("actReplace");
    EXPECT_TRUE(form->SearchOptions().WasReplaceAllChosen);
    // The count is kept in the options besides being shown in the message, so it can be read after
    // the command has ended.
    EXPECT_EQ(form->SearchOptions().LastNumberOfReplacements, 2);
}

TEST_F(FindReplaceGui, GoToLineNumberChangesNothing) {
    QsciScintilla* view = newDocument("a\nb\nc");
    view->setCursorPosition(1, 1);
    trigger("actGotoLine");
    form->show();
    view->setFocus();
    // A shortcut reaches its window only while that window is active, so the test shows it and
    // waits before pressing Alt+G. Otherwise the key press would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(view, Qt::Key_G, Qt::AltModifier);
    int line = 0, index = 0;
    view->getCursorPosition(&line, &index);
    EXPECT_EQ(std::make_pair(line, index), std::make_pair(1, 1));
    EXPECT_EQ(view->text(), "a\nb\nc");
    EXPECT_FALSE(view->isModified());
    EXPECT_TRUE(action("actGotoLine")->isEnabled());
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(FindReplaceGui, TheRealDialogAsksAndAnswers) {
    findreplace::TSearchOptions options;
    options.SearchHistory = {"old"};
    options.ReplaceHistory = {"new"};
    options.Options = findreplace::MatchCase;
    DialogRequest request;
    request.kind = findreplace::DialogKind::Replace;
    request.options = &options;
    request.initialText = "sel";
    request.hasSelection = true;
    QString title;
    // execSearchDialog blocks in its own event loop until the dialog closes. The timer is set
    // beforehand so that its function runs inside that loop and can work the open dialog.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<findreplace::TSearchDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        title = dlg->windowTitle();
        // The given text is shown rather than the newest history entry, while the replacement, for
        // which none is given, starts with its history.
        EXPECT_EQ(dlg->SearchText()->currentText(), "sel");
        EXPECT_EQ(dlg->SearchText()->itemText(0), "old");
        EXPECT_EQ(dlg->ReplaceText()->currentText(), "new");
        dlg->SearchText()->setEditText("b+");
        // Takes the first check box in child order. It starts checked because of MatchCase in the
        // options, and clearing it is why the result must hold RegularExpression alone.
        dlg->findChild<QCheckBox*>()->setChecked(false);  // case
        for (QRadioButton* r : dlg->findChildren<QRadioButton*>())
            if (r->text().remove(u'&') == "Backward" || r->text().remove(u'&') == "Selected text")
                r->setChecked(true);
        for (QCheckBox* c : dlg->findChildren<QCheckBox*>())
            if (c->text().remove(u'&') == "Regular expressions")
                c->setChecked(true);
        // The click ends the dialog, so everything it should report must be set before this point.
        dlg->findChild<QPushButton*>("ReplaceAllButton")->click();
    });
    const DialogResult r = findreplace::execSearchDialog(nullptr, request);
    EXPECT_EQ(title, "Replace text");
    EXPECT_EQ(r.action, Action::ReplaceAll);
    EXPECT_EQ(r.args.text, "b+");
    EXPECT_EQ(r.args.replacement, "new");
    EXPECT_EQ(r.args.options, findreplace::RegularExpression);
    EXPECT_EQ(r.args.direction, findreplace::SearchDirection::Backward);
    EXPECT_EQ(r.args.bounds, findreplace::ReplaceBounds::Selection);
    // the find dialog, cancelled
    request.kind = findreplace::DialogKind::Find;
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<findreplace::TSearchDialog*>(QApplication::activeModalWidget())) {
            title = dlg->windowTitle();
            // The Find dialog must have no such button at all, not merely a disabled one.
            EXPECT_EQ(dlg->findChild<QPushButton*>("ReplaceAllButton"), nullptr);
            dlg->findChild<QPushButton*>("CancelButton")->click();
        }
    });
    EXPECT_EQ(findreplace::execSearchDialog(nullptr, request).action, Action::Cancel);
    // The title is set inside the timer's function, so the new value also proves that the second
    // dialog was opened and worked.
    EXPECT_EQ(title, "Search text");
}

} // namespace
