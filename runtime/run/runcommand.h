#pragma once
// One run of a deck as the editor's Run command makes it, shared by the
// editor and the headless runner: the settings file "quindle.ini" of the
// deck's folder into the session values, the database connection that it
// names, the template "quindle.htm", a document object set up for the run,
// loading, source lines, the run, and the one place where an error raised
// out of the run is logged and shown.
#include "platform/xml/xml.h"
#include "runtime/run/runconnection.h"
#include "runtime/run/runsession.h"
#include "runtime/windows/weblinks.h"

#include <QString>
#include <memory>

class LogSink;
class PreviewService;
class QObject;
class RunHost;
class TWap;
namespace dialogs {
class Service;
}

class RunCommand {
public:
    enum class Status { Done, Failed, Refused };
    struct Outcome {
        Status status = Status::Done;
        QString html;               // the HTML of the run, as far as it got
        QString error;              // Failed: the message of the error
        xml::LoadError loadError;   // Refused: where the deck is not well-formed
        bool settingsRead = false;  // the folder's settings file was applied
        bool connectionFailed = false;  // "Database Engine Error" was shown
        // The run's document object and connection when windows of the run
        // are still open; null when both are freed already. Dropping it
        // closes those windows and frees both.
        std::unique_ptr<RunSession> session;
    };

    dialogs::Service* dialogs = nullptr;  // where the run's dialogs go (required)
    LogSink* log = nullptr;                // the output pane; cleared when settings are read
    RunHost* host = nullptr;               // windows and prints; null: interactive
    PreviewService* preview = nullptr;     // where previews are shown; null: the preview form
    QObject* owner = nullptr;              // owner of the document object
    const weblinks::Services* web = nullptr;  // the browser and the fetch of card menus; null: the real ones
    RunConnector* connector;               // opens the run's connection (the default one)
    // The headless runner's differences: source lines, the log and the
    // result even without a settings file, and FileName always the deck's.
    bool headless = false;
    // The session password the run hands to decks.
    QString sessionPassword;

    RunCommand();

    // Runs `text`, the deck of `fileName` in `folder`. A deck that is not
    // well-formed is Refused; an error raised out of the run is logged under
    // the current line, shown once through the error dialog (after the
    // document object and the connection are freed, unless windows of the
    // run keep them) and Failed; the silent abort ends the run as Done. A
    // connection that cannot be opened shows "Database Engine Error" with the
    // reason as its detail, and the run goes on without one.
    Outcome run(const QString& fileName, const QString& folder, const QString& text);

    // Reads the settings file of `folder` into the session values and the
    // process's date formats, as the Run command does.
    static RunSettings readSettings(const QString& folder, const QString& sessionPassword);
};

// The session password of the program's configuration: the user's file
// (<config folder>/QuindleKit/quindlekit.conf, readable by the user only),
// which takes the value of the default file installed beside the program
// (quindlekit.conf) on first use. Empty when neither holds one.
QString sessionPasswordSetting();
// The same with the default file named; the user's file as above.
QString sessionPasswordSetting(const QString& defaultsFile);
// Where the two files are: defaultConfigFile() and userConfigFile() of
// runtime/windows/weblinks.h.
