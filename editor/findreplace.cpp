/*
 * Finds and replaces text through Scintilla's target range, and asks for the search arguments in a
 * modal dialog. findNext and replaceNext hand their arguments to nextMatch, which works out where
 * to begin; search then leaves its match as the view's target, and replaceTarget overwrites that
 * target. The target is state kept in the view, so nothing may move it between the search and the
 * replacement. replaceAll runs search in its own loop, within the bounds it is given. Positions
 * and lengths are UTF-8 bytes, not characters.
 */
#include "editor/findreplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

namespace findreplace {

namespace {

using Sci = QsciScintillaBase;

// Removing the text before putting it in front keeps the entries distinct and moves a repeated one
// to the top. Empty text, such as a replacement that deletes, is not recorded.
void addToHistory(QStringList& history, const QString& text) {
    if (text.isEmpty())
        return;
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > TSearchOptions::kHistoryLength)
        history.removeLast();
}

int searchFlags(int options) {
    int flags = 0;
    if (options & MatchCase)
        flags |= Sci::SCFIND_MATCHCASE;
    if (options & WholeWords)
        flags |= Sci::SCFIND_WHOLEWORD;
    // The second flag picks the C++11 regex engine and has an effect only together with the first.
    if (options & RegularExpression)
        flags |= Sci::SCFIND_REGEXP | Sci::SCFIND_CXX11REGEX;
    return flags;
}

long textLength(QsciScintilla* view) {
    return long(view->SendScintilla(Sci::SCI_GETLENGTH));
}

// The first match (the last one going backward) between `from` and `limit`,
// passing over matches of no characters; leaves it as the view's target.
bool search(QsciScintilla* view, const SearchArgs& args, long from, long limit, long* start, long* end) {
    if (args.text.isEmpty())
        return false;
    const QByteArray expr = args.text.toUtf8();
    view->SendScintilla(Sci::SCI_SETSEARCHFLAGS, searchFlags(args.options));
    const bool backward = args.direction == SearchDirection::Backward;
    for (;;) {
        // Stepping past an empty match can carry `from` beyond the limit. Without this test the
        // target would be turned round and searched in the other direction.
        if (backward ? from < limit : from > limit)
            return false;
        // A target whose start lies after its end makes Scintilla search backward, so `from` and
        // `limit` go in as they are for both directions.
        view->SendScintilla(Sci::SCI_SETTARGETRANGE, from, limit);
        const long pos = long(view->SendScintilla(Sci::SCI_SEARCHINTARGET, expr.size(), expr.constData()));
        if (pos < 0)
            return false;
        // The end is read from the view because a regular expression can match a different number
        // of bytes than the pattern has.
        const long e = long(view->SendScintilla(Sci::SCI_GETTARGETEND));
        if (e > pos) {
            *start = pos;
            *end = e;
            return true;
        }
        // An empty match: look again from the next character.
        if (backward) {
            // An empty match at the limit leaves nowhere to step to. Elsewhere the step goes by
            // whole characters, so it does not land inside a multi-byte one.
            if (pos <= limit)
                return false;
            from = long(view->SendScintilla(Sci::SCI_POSITIONBEFORE, pos));
        } else {
            if (pos >= limit)
                return false;
            from = long(view->SendScintilla(Sci::SCI_POSITIONAFTER, pos));
        }
    }
}

// The next match from the args' origin: from the caret, past the selection
// or (`takeSelection`) taking it in.
bool nextMatch(QsciScintilla* view, const SearchArgs& args, bool takeSelection, long* start, long* end) {
    const bool backward = args.direction == SearchDirection::Backward;
    long from;
    if (args.start == SearchStart::EntireScope)
        from = backward ? textLength(view) : 0;
    else
        from = long(view->SendScintilla(backward == takeSelection ? Sci::SCI_GETSELECTIONEND
                                                                  : Sci::SCI_GETSELECTIONSTART));
    return search(view, args, from, backward ? 0 : textLength(view), start, end);
}

void moveCaret(QsciScintilla* view, long pos) {
    view->SendScintilla(Sci::SCI_GOTOPOS, pos);
    int line = 0, index = 0;
    view->lineIndexFromPosition(int(pos), &line, &index);
    // Unfolds the line if it is hidden in a fold.
    view->ensureLineVisible(line);
}

void selectAndShow(QsciScintilla* view, long start, long end) {
    view->SendScintilla(Sci::SCI_SETSEL, start, end);
    int line = 0, index = 0;
    view->lineIndexFromPosition(int(start), &line, &index);
    view->ensureLineVisible(line);
    view->SendScintilla(Sci::SCI_SCROLLCARET);
}

// Replaces the view's target (the last match); answers the replacement's length.
long replaceTarget(QsciScintilla* view, const SearchArgs& args) {
    const QByteArray with = args.replacement.toUtf8();
    // The regular expression form fills in \1...\9 from the last search, so the length answered is
    // that of the text after substitution, not that of `with`.
    const int cmd = (args.options & RegularExpression) ? Sci::SCI_REPLACETARGETRE : Sci::SCI_REPLACETARGET;
    return long(view->SendScintilla(cmd, with.size(), with.constData()));
}

} // namespace

void TSearchOptions::remember(const SearchArgs& args, bool replace) {
    addToHistory(SearchHistory, args.text);
    if (replace)
        addToHistory(ReplaceHistory, args.replacement);
    Options = args.options;
    Direction = args.direction;
    // The bounds are kept for a replace alone: a find dialog has no scope to choose and would
    // reset the remembered one to the whole text.
    Start = args.start;
    if (replace)
        ReplaceAllBounds = args.bounds;
}

bool findNext(QsciScintilla* view, const SearchArgs& args) {
    long start = 0, end = 0;
    if (!nextMatch(view, args, false, &start, &end))
        return false;
    selectAndShow(view, start, end);
    return true;
}

bool replaceNext(QsciScintilla* view, const SearchArgs& args) {
    if (view->isReadOnly())
        return false;
    // A selected match is the next one: the search takes in the selection.
    long start = 0, end = 0;
    // The match is not selected first; it is replaced through the target that the search left.
    if (!nextMatch(view, args, true, &start, &end))
        return false;
    const long len = replaceTarget(view, args);
    // The caret past the replacement, so that the next one is searched beyond it.
    moveCaret(view, args.direction == SearchDirection::Backward ? start : start + len);
    return true;
}

int replaceAll(QsciScintilla* view, const SearchArgs& args, long from, long to) {
    if (view->isReadOnly())
        return 0;
    // The bound arithmetic below holds only going forward. The origin and bounds in `args` play no
    // part here; `from` and `to` alone set the range.
    SearchArgs forward = args;
    forward.direction = SearchDirection::Forward;
    // The view does work in proportion to the text on every change it is
    // told of, so thousands of replacements (and their undo) would take
    // minutes. The replacements run untold, as one undo group; then the
    // group is undone untold and its result put in as one change: one
    // undo step that is quick both ways, with the view's own substitution
    // of \1...\9.
    const long first = from, last = to;
    const long mask = long(view->SendScintilla(Sci::SCI_GETMODEVENTMASK));
    // No change is reported to the view from here until the mask is restored, so every path must
    // reach that restore.
    view->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0L);
    int count = 0;
    long caret = -1;
    view->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    long start = 0, end = 0;
    while (search(view, forward, from, to, &start, &end)) {
        const long len = replaceTarget(view, forward);
        ++count;
        // The bounds move with the text replaced; the search goes on after
        // the replacement, so a replacement holding the text is not searched.
        to += len - (end - start);
        from = start + len;
        caret = from;
    }
    view->SendScintilla(Sci::SCI_ENDUNDOACTION);
    QByteArray result;
    // With no replacement the undo group is empty, and an undo would take back the user's previous
    // edit instead.
    if (count > 0) {
        result.resize(to - first + 1);  // and the terminating NUL
        // Copied before the undo, while the replaced text is still in the view; `to` has grown or
        // shrunk with it, whereas `first` has not moved.
        view->SendScintilla(Sci::SCI_GETTEXTRANGE, first, to, result.data());
        result.chop(1);
        view->SendScintilla(Sci::SCI_UNDO);
    }
    // Restored before the final replacement, so that the view hears of that one change and can
    // update itself.
    view->SendScintilla(Sci::SCI_SETMODEVENTMASK, mask);
    if (count > 0) {
        // The undo brought back the original text, so the original bounds fit again. `caret` was
        // measured in the replaced text, which is in place once more when it is used.
        view->SendScintilla(Sci::SCI_SETTARGETRANGE, first, last);
        view->SendScintilla(Sci::SCI_REPLACETARGET, result.size(), result.constData());
        moveCaret(view, caret);
    }
    return count;
}

QString initialSearchText(QsciScintilla* view, const TSearchOptions& options) {
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    view->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // Without a selection the line numbers come back equal, so comparing them is not enough. An
    // empty history gives an empty string.
    if (view->hasSelectedText() && lineFrom == lineTo)
        return view->selectedText();
    return options.SearchHistory.value(0);
}

// ---- the dialog ---------------------------------------------------------------------

TSearchDialog::TSearchDialog(const DialogRequest& request, QWidget* parent) : QDialog(parent), FKind(request.kind) {
    const bool replace = request.kind == DialogKind::Replace;
    const TSearchOptions empty;
    // A request without options gets the defaults and empty histories; `empty` must outlive the
    // reference to it.
    const TSearchOptions& options = request.options ? *request.options : empty;
    setObjectName(replace ? QStringLiteral("ReplaceDialog") : QStringLiteral("SearchDialog"));
    setWindowTitle(replace ? QStringLiteral("Replace text") : QStringLiteral("Search text"));

    auto combo = [this](const QStringList& history, const QString& text, const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        // Enter must not add the typed text to the list; the histories change in
        // TSearchOptions::remember.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(history);
        // Set after the items, because adding items to an empty combo box selects the first one
        // and shows its text.
        c->setEditText(text);
        c->setMinimumContentsLength(30);
        return c;
    };
    auto* form = new QFormLayout;
    FSearchText = combo(options.SearchHistory, request.initialText, "SearchText");
    form->addRow(QStringLiteral("&Text to find:"), FSearchText);
    if (replace) {
        FReplaceText = combo(options.ReplaceHistory, options.ReplaceHistory.value(0), "ReplaceText");
        form->addRow(QStringLiteral("Replace w&ith:"), FReplaceText);
    }

    auto* optionsBox = new QGroupBox(QStringLiteral("Options"), this);
    auto* ob = new QVBoxLayout(optionsBox);
    FCase = new QCheckBox(QStringLiteral("&Case sensitive"), optionsBox);
    FWholeWords = new QCheckBox(QStringLiteral("Whole w&ords only"), optionsBox);
    FRegExp = new QCheckBox(QStringLiteral("Regular e&xpressions"), optionsBox);
    FCase->setChecked(options.Options & MatchCase);
    FWholeWords->setChecked(options.Options & WholeWords);
    FRegExp->setChecked(options.Options & RegularExpression);
    for (QCheckBox* b : {FCase, FWholeWords, FRegExp})
        ob->addWidget(b);

    // Two radio buttons exclude each other by sharing the box as parent. Only the second is handed
    // out, as it being unchecked means the first is chosen.
    auto radios = [this](const QString& title, const QString& first, const QString& second, bool secondOn,
                         QRadioButton** secondOut) {
        auto* box = new QGroupBox(title, this);
        auto* l = new QVBoxLayout(box);
        auto* a = new QRadioButton(first, box);
        auto* b = new QRadioButton(second, box);
        (secondOn ? b : a)->setChecked(true);
        l->addWidget(a);
        l->addWidget(b);
        *secondOut = b;
        return box;
    };
    QGroupBox* direction = radios(QStringLiteral("Direction"), QStringLiteral("For&ward"), QStringLiteral("&Backward"),
                                  options.Direction == SearchDirection::Backward, &FBackward);
    QGroupBox* origin = radios(QStringLiteral("Origin"), QStringLiteral("From c&ursor"), QStringLiteral("&Entire scope"),
                               options.Start == SearchStart::EntireScope, &FEntireScope);

    auto* grid = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(optionsBox);
    auto* right = new QVBoxLayout;
    right->addWidget(direction);
    right->addWidget(origin);
    if (replace) {
        QGroupBox* scope = radios(QStringLiteral("Scope"), QStringLiteral("W&hole text"), QStringLiteral("&Selected text"),
                                  options.ReplaceAllBounds == ReplaceBounds::Selection && request.hasSelection,
                                  &FSelectedText);
        FSelectedText->setEnabled(request.hasSelection);
        left->addWidget(scope);
    }
    left->addStretch();
    right->addStretch();
    grid->addLayout(left);
    grid->addLayout(right);

    auto* buttons = new QDialogButtonBox(this);
    auto button = [&](const QString& caption, const char* name, DialogResult::Action action) {
        // A button in the action role does not close the dialog by itself, which lets choose keep
        // it open.
        QPushButton* b = buttons->addButton(caption, QDialogButtonBox::ActionRole);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, action] { choose(action); });
        return b;
    };
    QPushButton* first;
    if (replace) {
        first = button(QStringLiteral("&Replace"), "ReplaceButton", DialogResult::Action::Replace);
        button(QStringLiteral("Replace &All"), "ReplaceAllButton", DialogResult::Action::ReplaceAll);
    } else {
        first = button(QStringLiteral("&Find"), "FindButton", DialogResult::Action::Find);
    }
    first->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(grid);
    top->addWidget(buttons);
    FSearchText->setFocus();
    FSearchText->lineEdit()->selectAll();
}

// Reads the controls into FResult and closes the dialog as accepted. On empty text the action is
// left at Cancel, so closing the dialog afterwards still answers Cancel.
void TSearchDialog::choose(DialogResult::Action action) {
    SearchArgs& a = FResult.args;
    a.text = FSearchText->currentText();
    if (a.text.isEmpty())
        return;  // nothing to look for: the dialog stays
    // FReplaceText and FSelectedText are null in a find dialog, which then gives an empty
    // replacement and the whole text.
    a.replacement = FReplaceText ? FReplaceText->currentText() : QString();
    a.options = (FCase->isChecked() ? MatchCase : 0) | (FWholeWords->isChecked() ? WholeWords : 0) |
                (FRegExp->isChecked() ? RegularExpression : 0);
    a.direction = FBackward->isChecked() ? SearchDirection::Backward : SearchDirection::Forward;
    a.start = FEntireScope->isChecked() ? SearchStart::EntireScope : SearchStart::FromCursor;
    a.bounds = FSelectedText && FSelectedText->isChecked() ? ReplaceBounds::Selection : ReplaceBounds::WholeText;
    FResult.action = action;
    accept();
}

DialogResult execSearchDialog(QWidget* parent, const DialogRequest& request) {
    TSearchDialog dlg(request, parent);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    // TSearchDialog::result hides QDialog's own result, so this is the user's choice and not the
    // exit code.
    return dlg.result();
}

} // namespace findreplace
