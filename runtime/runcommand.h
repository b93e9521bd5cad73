#pragma once
// One run of a deck as the editor's Run command makes it, shared by the
// editor and the headless runner: the settings file "quindle.ini" of the
// deck's folder into the session values, the template "quindle.htm", a
// document object set up for the run, loading, source lines, the run, and
// the one place where an error raised out of the run is logged and shown.
#include "platform/xml/xml.h"

#include <QString>

class LogSink;
class PreviewService;
class QObject;
class RunHost;
class TWap;
namespace dialogs {
class Service;
}

// What a settings file gives a run. Each run starts from empty values.
struct RunSettings {
    bool found = false;  // the folder holds the settings file
    QString driver, server, database, userName, password;
    bool unicode = false;
    QString dateFormat;
    QString templateText;  // "quindle.htm", when the folder holds one
};

class RunCommand {
public:
    enum class Status { Done, Failed, Refused };
    struct Outcome {
        Status status = Status::Done;
        QString html;               // the HTML of the run, as far as it got
        QString error;              // Failed: the message of the error
        xml::LoadError loadError;   // Refused: where the deck is not well-formed
        bool settingsRead = false;  // the folder's settings file was applied
    };

    dialogs::Service* dialogs = nullptr;  // where the run's dialogs go (required)
    LogSink* log = nullptr;                // the output pane; cleared when settings are read
    RunHost* host = nullptr;               // windows and prints; null: interactive
    PreviewService* preview = nullptr;     // where previews are shown; null: the preview form
    QObject* owner = nullptr;              // owner of the document object
    // The headless runner's differences: source lines, the log and the
    // result even without a settings file, and FileName always the deck's.
    bool headless = false;
    // The session password the run hands to decks.
    QString sessionPassword;

    // Runs `text`, the deck of `fileName` in `folder`. A deck that is not
    // well-formed is Refused; an error raised out of the run is logged under
    // the current line, shown once through the error dialog and Failed; the
    // silent abort ends the run as Done.
    Outcome run(const QString& fileName, const QString& folder, const QString& text);

    // Reads the settings file of `folder` into the session values and the
    // process's date formats, as the Run command does.
    static RunSettings readSettings(const QString& folder, const QString& sessionPassword);
};

// The session password of the editor's settings ("7romelka" until changed).
QString sessionPasswordSetting();
