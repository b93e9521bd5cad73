#pragma once
// Find and replace in the editor: the window's search options, a search
// controller that runs find, replace next and replace all on a view without
// any dialog, and the dialog that asks what to search.
//
// Matches of no characters (a regular expression such as "x*") are passed
// over and never replaced, so every search and replace loop advances and
// ends. There is no wrap-around.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QsciScintilla;

namespace findreplace {

enum Option { MatchCase = 0x1, WholeWords = 0x2, RegularExpression = 0x4 };
enum class SearchDirection { Forward, Backward };
// Where a search starts: at the caret (after the selection going forward,
// before it going backward), or at the start or end of the text.
enum class SearchStart { FromCursor, EntireScope };
// What Replace All works on.
enum class ReplaceBounds { Selection, WholeText };

// One search as the dialog asks for it.
struct SearchArgs {
    QString text;
    QString replacement;
    int options = 0;
    SearchDirection direction = SearchDirection::Forward;
    SearchStart start = SearchStart::FromCursor;
    ReplaceBounds bounds = ReplaceBounds::WholeText;
};

// The window's search options: what the dialog starts from and what it
// leaves behind. Not saved between sessions.
struct TSearchOptions {
    static constexpr int kHistoryLength = 20;
    QStringList SearchHistory;   // newest first, distinct
    QStringList ReplaceHistory;  // newest first, distinct
    ReplaceBounds ReplaceAllBounds = ReplaceBounds::WholeText;
    int Options = 0;
    SearchDirection Direction = SearchDirection::Forward;
    SearchStart Start = SearchStart::FromCursor;
    int LastNumberOfReplacements = 0;
    bool WasReplaceAllChosen = false;

    // Takes what an accepted dialog asked: the texts into the histories
    // (replacement too when `replace`), and its options.
    void remember(const SearchArgs& args, bool replace);
};

// What a view repeats on Search Again.
struct LastSearch {
    enum class Op { None, Find, Replace };
    Op op = Op::None;
    SearchArgs args;
};

// ---- the controller -----------------------------------------------------------

// Selects the next match from the origin and makes it visible; false when
// there is none (the selection is left as it was).
bool findNext(QsciScintilla* view, const SearchArgs& args);
// Replaces the next match from the origin, a selected match included, and
// leaves the caret past the replacement (before it going backward); false
// when there is none. Regular expressions may use \1...\9.
bool replaceNext(QsciScintilla* view, const SearchArgs& args);
// Replaces every match between the byte positions `from` and `to` as one
// undo step; answers how many. The caret ends after the last replacement.
int replaceAll(QsciScintilla* view, const SearchArgs& args, long from, long to);
// The text a search starts with: the selection when it lies within one
// line, else the newest entry of the history.
QString initialSearchText(QsciScintilla* view, const TSearchOptions& options);

// ---- the dialog -----------------------------------------------------------------

enum class DialogKind { Find, Replace };

struct DialogRequest {
    DialogKind kind = DialogKind::Find;
    const TSearchOptions* options = nullptr;
    QString initialText;
    bool hasSelection = false;  // the scope "Selected text" can be chosen
};

struct DialogResult {
    enum class Action { Cancel, Find, Replace, ReplaceAll };
    Action action = Action::Cancel;
    SearchArgs args;
};

// "Search text" (find) or "Replace text" (replace): the search text with its
// history, the replacement with its history, case, whole words, regular
// expression, direction, origin, and for replace the scope.
class TSearchDialog : public QDialog {
    Q_OBJECT
public:
    TSearchDialog(const DialogRequest& request, QWidget* parent = nullptr);
    // What the user chose; Cancel until a button other than Cancel is pressed.
    DialogResult result() const { return FResult; }

    QComboBox* SearchText() const { return FSearchText; }
    QComboBox* ReplaceText() const { return FReplaceText; }

private:
    void choose(DialogResult::Action action);

    DialogKind FKind;
    QComboBox* FSearchText = nullptr;
    QComboBox* FReplaceText = nullptr;
    QCheckBox* FCase = nullptr;
    QCheckBox* FWholeWords = nullptr;
    QCheckBox* FRegExp = nullptr;
    QRadioButton* FBackward = nullptr;
    QRadioButton* FEntireScope = nullptr;
    QRadioButton* FSelectedText = nullptr;
    DialogResult FResult;
};

// Shows the dialog modally on `parent` and answers the choice.
DialogResult execSearchDialog(QWidget* parent, const DialogRequest& request);

} // namespace findreplace
