#pragma once
// The owner of one run: its document object and its database connection.
// Windows that a run leaves open when TWap.Run returns (an MDI frame, NDI
// children, non-modal windows) still use both, so they are kept until the
// run has returned and the last of those windows has closed; then the
// document object is freed, then the connection.
//
// The session is the run's RunHost: it answers as an interactive user would
// (or as the host it wraps), and keeps every non-modal window the run shows.
// Documents that the run's menus open share its connection: the session
// keeps them too (weakly: their windows free them when they close) and frees
// those still there before the run's own document.
#include "runtime/document/runhost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;
class TWap;
namespace db {
class Connection;
}

class RunSession : public QObject, public RunHost {
    Q_OBJECT
public:
    // `outer`, when given, answers the run's host calls first (the headless
    // runner's host).
    explicit RunSession(RunHost* outer = nullptr, QObject* parent = nullptr);
    // Closes the windows still open, then frees the document object and the
    // connection.
    ~RunSession() override;

    // The run's connection; the session frees it after the document object.
    void setConnection(std::unique_ptr<db::Connection> connection);
    db::Connection* connection() const { return connection_.get(); }
    // The run's document object; the session frees it unless something else
    // (its owner, an NDI window) has freed it first.
    void setWap(TWap* wap);
    TWap* wap() const;

    // A window of the run that may outlive TWap.Run.
    void keepWindow(QWidget* window);
    // TWap.Run has returned (or an error ended it): releases at once unless a
    // kept window is still open.
    void runReturned();
    // Closes the kept windows, each of which may refuse; answers whether the
    // session is released now.
    bool closeWindows();
    // Not yet released: the run is going on or a window of it is open.
    bool active() const { return !released_; }
    int openWindows() const;

    // RunHost.
    Close windowShown(QWidget* window, const QString& caption, bool modal) override;
    void workbookSaved(const QString& path) override;
    QString printFile(const QString& cardName) override;
    void printed(const QString& path, int pages) override;
    bool previewed(int pages) override;
    void documentOpened(TWap* document) override;
    // The documents opened from the run's menus that are still there.
    int openDocuments() const;

signals:
    // The document object and the connection have been freed.
    void released();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();
    void checkLater();
    void release(bool notify);

    RunHost* outer_;
    QPointer<TWap> wap_;
    std::unique_ptr<db::Connection> connection_;
    QList<QPointer<QWidget>> windows_;
    QList<QPointer<TWap>> documents_;
    bool returned_ = false;
    bool released_ = false;
};
