#pragma once
// An HTTPS server on loopback (127.0.0.1) with a self-signed certificate
// (tests/common/tls) that no system store trusts. It runs on a thread of its
// own and answers each request with the response routed to its path, else
// "200 ok". certificateFile() names the certificate, for a client told to
// trust it.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <atomic>

namespace testsupport {

class TlsLoopbackServer : public QThread {
public:
    TlsLoopbackServer();
    ~TlsLoopbackServer() override;

    quint16 port() const { return port_; }
    QString url(const QString& path) const;
    // The whole response (status line, headers, body) for a path.
    void route(const QByteArray& path, const QByteArray& response);
    // Requests that reached the server over a finished handshake.
    int requests() const { return requests_; }

    static QString certificateFile();

protected:
    void run() override;

private:
    QByteArray responseFor(const QByteArray& request) const;

    QSemaphore ready_;
    std::atomic<quint16> port_{0};
    std::atomic<int> requests_{0};
    mutable QMutex mutex_;
    QHash<QByteArray, QByteArray> routes_;
};

} // namespace testsupport
