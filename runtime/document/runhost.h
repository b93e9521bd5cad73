#pragma once
// What a run tells the program that hosts it, beyond log lines and dialogs:
// windows shown, workbooks saved, pages printed or previewed. The editor
// hosts runs without one (windows stay up for the user); the headless runner
// passes one that reports each event and closes windows itself.
#include <QString>

class QWidget;
class TWap;

class RunHost {
public:
    enum class Close { LeaveOpen, Ok, Cancel };

    virtual ~RunHost();

    // A card window was shown. For a modal window the answer says how to
    // close it at once (LeaveOpen: the user closes it); non-modal windows are
    // the host's to close after the run.
    virtual Close windowShown(QWidget* window, const QString& caption, bool modal) = 0;
    // A spreadsheet card saved its workbook.
    virtual void workbookSaved(const QString& path) = 0;
    // The file a print card writes its pages to, instead of a printer; empty:
    // the printer chosen as usual. `cardName` is the printing card's id.
    virtual QString printFile(const QString& cardName) = 0;
    // A card printed `pages` pages (to `path`, when printFile gave one).
    virtual void printed(const QString& path, int pages) = 0;
    // A card built a preview of `pages` pages. Answers whether the preview is
    // closed at once instead of being shown.
    virtual bool previewed(int pages) = 0;
    // An error raised out of the run ended it (after it was logged and shown).
    virtual void runFailed(const QString& message) {}
    // TWap.Run has returned (or an error ended it); the document still lives.
    virtual void runEnded() {}
    // A card menu opened a document of its own that shares the run's
    // connection; the host that owns the run frees it, if it is still there,
    // before the connection.
    virtual void documentOpened(TWap* document) {}
};
