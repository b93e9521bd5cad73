#pragma once
// A small HTTP/1.1 server on 127.0.0.1 and a free port, for download tests.
// It answers GET requests from a table of canned responses (404 for any
// other path), one connection at a time, each closed after its answer, and
// records the requests it saw. It runs on a thread of its own, because the
// clients under test block the calling thread while they transfer.
//
// Bounded: a request head over 64 KiB gets 431, a client that sends nothing
// for 5 s is dropped, at most 1000 requests are recorded, and a stalled
// answer ends as soon as the server stops.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

namespace testsupport {

struct CannedResponse {
    enum class Framing {
        ContentLength, // a Content-Length header with the body's size
        Chunked,       // Transfer-Encoding: chunked, in pieces of chunkSize
        UntilClose,    // no length at all: closing the connection ends the body
    };
    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Framing framing = Framing::ContentLength;
    qsizetype chunkSize = 4;
    // Sends only this many bytes of the body and then closes, as a broken
    // connection does; -1 sends it all.
    qsizetype cutAfter = -1;
    // Waits this long after the header before sending the body.
    int stallMs = 0;

    static CannedResponse ok(QByteArray body, QByteArray contentType = "text/plain");
    static CannedResponse redirect(QByteArray location, int status = 302);
};

struct RecordedRequest {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The first header of that name, ignoring case; null when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool isListening() const { return listenFd_ >= 0; }
    quint16 port() const { return port_; }
    // "http://127.0.0.1:PORT" + path.
    QString url(const QString& path) const;

    // Answers requests for path (the target without its query) with r.
    void route(const QByteArray& path, const CannedResponse& r);
    QList<RecordedRequest> requests() const;
    void clearRequests();
    // Connections accepted so far, whether or not they sent a request.
    int connections() const { return connections_; }
    // How long a connection may stay silent before it is dropped (5 s).
    void setIdleTimeoutMs(int ms) { idleMs_ = ms; }

private:
    void run();
    void serve(int fd);
    bool waitReadable(int fd, int timeoutMs) const;
    void sleepUnlessStopped(int ms) const;

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> idleMs_{5000};
    mutable std::mutex mutex_;
    QHash<QByteArray, CannedResponse> routes_;
    QList<RecordedRequest> requests_;
    std::thread thread_;
};

} // namespace testsupport
