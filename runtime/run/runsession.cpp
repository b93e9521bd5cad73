#include "runtime/run/runsession.h"

#include "platform/db/connection.h"
#include "runtime/document/mywap.h"

#include <QEvent>
#include <QWidget>

RunSession::RunSession(RunHost* outer, QObject* parent) : QObject(parent), outer_(outer) {}

RunSession::~RunSession() {
    if (released_)
        return;
    for (qsizetype i = windows_.size() - 1; i >= 0; --i)
        if (QWidget* w = windows_[i])
            w->close();
    release(false);
}

void RunSession::setConnection(std::unique_ptr<db::Connection> connection) {
    connection_ = std::move(connection);
}

void RunSession::setWap(TWap* wap) {
    wap_ = wap;
}

TWap* RunSession::wap() const {
    return wap_.data();
}

void RunSession::keepWindow(QWidget* window) {
    if (!window || released_ || windows_.contains(window))
        return;
    windows_.append(window);
    window->installEventFilter(this);
    // Checked once the window is gone for good: its destructor may still use
    // the document object while it runs.
    connect(window, &QObject::destroyed, this, [this] { checkLater(); });
}

int RunSession::openWindows() const {
    int n = 0;
    for (const QPointer<QWidget>& w : windows_)
        if (w && w->isVisible())
            ++n;
    return n;
}

void RunSession::runReturned() {
    returned_ = true;
    check();
}

bool RunSession::closeWindows() {
    // The last window shown first: children of a frame before the frame.
    for (qsizetype i = windows_.size() - 1; i >= 0; --i) {
        QWidget* w = windows_[i];
        if (w && w->isVisible() && !w->close())
            return false;
    }
    check();
    return released_;
}

bool RunSession::eventFilter(QObject* watched, QEvent* event) {
    // A close may still be refused by the window: look once it is handled.
    if (event->type() == QEvent::Close)
        checkLater();
    return QObject::eventFilter(watched, event);
}

void RunSession::checkLater() {
    QMetaObject::invokeMethod(this, &RunSession::check, Qt::QueuedConnection);
}

void RunSession::check() {
    if (returned_ && !released_ && openWindows() == 0)
        release(true);
}

void RunSession::release(bool notify) {
    released_ = true;
    // Windows first (closed, perhaps waiting for their deferred deletion),
    // then the document object, then the connection.
    for (qsizetype i = windows_.size() - 1; i >= 0; --i) {
        if (QWidget* w = windows_[i]) {
            w->removeEventFilter(this);
            delete w;
        }
    }
    windows_.clear();
    // Menu documents whose windows are gone may be waiting for their
    // deferred deletion: deleting them now is safe, and they go before the
    // document and the connection they use.
    for (qsizetype i = documents_.size() - 1; i >= 0; --i)
        delete documents_[i].data();
    documents_.clear();
    delete wap_.data();
    connection_.reset();
    if (notify)
        emit released();
}

RunHost::Close RunSession::windowShown(QWidget* window, const QString& caption, bool modal) {
    const Close answer = outer_ ? outer_->windowShown(window, caption, modal) : Close::LeaveOpen;
    if (!modal)
        keepWindow(window);
    return answer;
}

void RunSession::workbookSaved(const QString& path) {
    if (outer_)
        outer_->workbookSaved(path);
}

QString RunSession::printFile(const QString& cardName) {
    return outer_ ? outer_->printFile(cardName) : QString();
}

void RunSession::printed(const QString& path, int pages) {
    if (outer_)
        outer_->printed(path, pages);
}

bool RunSession::previewed(int pages) {
    return outer_ ? outer_->previewed(pages) : false;
}

void RunSession::documentOpened(TWap* document) {
    if (document && !released_ && !documents_.contains(document))
        documents_.append(document);
}

int RunSession::openDocuments() const {
    int n = 0;
    for (const QPointer<TWap>& d : documents_)
        n += !d.isNull();
    return n;
}
