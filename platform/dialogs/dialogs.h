#pragma once
// The one dialog service: every message box, question, prompt, file and print
// dialog and the error display of the system goes through a Service that the
// caller hands in. QtService shows real boxes; ScriptedService answers from a
// queue of choices (or its default) and keeps a transcript, so that tests and
// the headless runner never block on a modal box.
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace dialogs {

enum class Kind { Message, YesNo, YesNoCancel, YesCancel, OkCancel, Prompt, Open, Save, Print, Error };

// "message", "yesno", "yesnocancel", "yescancel", "okcancel", "prompt", "open",
// "save", "print", "error".
QString kindName(Kind kind);

enum class Answer { Ok, Cancel, Yes, No };

struct PrintSettings {
    QString printerName;  // empty: the default printer
    int fromPage = 0;     // 0 and 0: all pages
    int toPage = 0;
    int minPage = 1;
    int maxPage = 9999;
    int copies = 1;
    QPageSize pageSize;   // the paper; invalid: the printer's own
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QString outputFile;   // printing to a file: the file; empty: to the printer
};

struct Request {
    Kind kind = Kind::Message;
    QString title;        // window title; what a file or print dialog shows as its title
    QString text;         // the message, the prompt's label, the error message
    QString detail;       // the error's detail text
    QString defaultText;  // the prompt's initial text
    QString fileName;     // file dialogs: initial file or folder
    QString filter;       // file dialogs: "Decks (*.wml);;All files (*)"
    QString defaultSuffix;        // save: added to a name typed without one ("wml")
    bool confirmOverwrite = true; // save: the dialog itself asks before choosing an existing file
    PrintSettings print;  // print dialog: the settings it starts from

    // The message, the prompt's label, or the file or print dialog's title.
    QString shownText() const;
};

struct Reply {
    Answer answer = Answer::Ok;
    QString text;         // prompt: the text entered; open and save: the file (empty: none)
    PrintSettings print;  // print: the settings chosen
};

class Service {
public:
    virtual ~Service();
    virtual Reply ask(const Request& request) = 0;

    // Shorthands over ask().
    void message(const QString& text, const QString& title = {});
    Answer question(Kind kind, const QString& text, const QString& title = {});
    std::optional<QString> prompt(const QString& label, const QString& defaultText,
                                  const QString& title = {});
    QString openFile(const QString& title, const QString& filter = {}, const QString& fileName = {});
    QString saveFile(const QString& title, const QString& filter = {}, const QString& fileName = {});
    std::optional<PrintSettings> print(const PrintSettings& defaults, const QString& title = {});
    void error(const QString& text, const QString& detail = {}, const QString& title = {});
};

// Real modal boxes on `parent` (none: application-modal).
class QtService : public Service {
public:
    explicit QtService(QWidget* parent = nullptr) : parent_(parent) {}
    Reply ask(const Request& request) override;

private:
    QWidget* parent_;
};

// The process's default service for interactive use.
Service& qtService();

// What a scripted dialog is told to press. First column (Ok, Yes) and
// second column (No, Cancel) mean, per kind: message OK, OK; yesno Yes, No;
// yesnocancel Yes, No (Cancel gives Cancel); yescancel Yes, Cancel; okcancel
// OK, Cancel; prompt the default text, Cancel (unless a text was queued with
// addText); open and save no file either way (unless a file was queued with
// addFile); print OK with the defaults, Cancel; error OK, OK.
enum class Choice { Ok, Yes, No, Cancel };

std::optional<Choice> parseChoice(const QString& word);  // "ok", "yes", "no", "cancel"

class ScriptedService : public Service {
public:
    struct Entry {
        Request request;
        Reply reply;
    };

    ScriptedService() = default;
    // Choices used one per dialog; the last one repeats. Without any, every
    // dialog takes the first column.
    explicit ScriptedService(QList<Choice> choices) : choices_(std::move(choices)) {}
    void addChoice(Choice c) { choices_.append(c); }
    // The file the next open or save dialog picks (answer OK), whatever the
    // choice; files are used one per file dialog, in order. An empty name
    // stands for a dialog that is cancelled.
    void addFile(const QString& path) { files_.append(path); }
    // The text the next prompt is answered with (OK), whatever the choice;
    // texts are used one per prompt, in order. Without one, OK answers the
    // prompt's default text.
    void addText(const QString& text) { texts_.append(text); }

    Reply ask(const Request& request) override;
    // The next choice of the queue, as a dialog takes it (for what else the
    // script answers, such as card windows that must be closed).
    Choice takeChoice();

    const QList<Entry>& transcript() const { return transcript_; }
    void clearTranscript() { transcript_.clear(); }

    // Called for every dialog as it is answered.
    std::function<void(const Request&, const Reply&)> onDialog;

    static Reply replyFor(const Request& request, Choice choice);

private:
    QList<Choice> choices_;
    QList<QString> files_;
    QList<QString> texts_;
    QList<Entry> transcript_;
};

} // namespace dialogs
