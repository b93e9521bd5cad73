#include "common/tls_loopback_server.h"

#include <QFile>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <memory>

namespace testsupport {

TlsLoopbackServer::TlsLoopbackServer() {
    start();
    ready_.acquire();
}

TlsLoopbackServer::~TlsLoopbackServer() {
    quit();
    wait();
}

QString TlsLoopbackServer::certificateFile() { return QStringLiteral(QK_SOURCE_DIR "/tests/common/tls/loopback-cert.pem"); }

QString TlsLoopbackServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

void TlsLoopbackServer::route(const QByteArray& path, const QByteArray& response) {
    const QMutexLocker lock(&mutex_);
    routes_.insert(path, response);
}

QByteArray TlsLoopbackServer::responseFor(const QByteArray& request) const {
    // "GET /path HTTP/1.1"
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QMutexLocker lock(&mutex_);
    if (words.size() >= 2 && routes_.contains(words[1]))
        return routes_.value(words[1]);
    return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
}

void TlsLoopbackServer::run() {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    QFile cert(certificateFile());
    QFile key(QStringLiteral(QK_SOURCE_DIR "/tests/common/tls/loopback-key.pem"));
    if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
        conf.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
        conf.setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
    }
    QSslServer server;
    server.setSslConfiguration(conf);
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            auto seen = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s, seen] {
                if (!seen->append(s->readAll()).contains("\r\n\r\n"))
                    return;
                ++requests_;
                s->write(responseFor(*seen));
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    if (server.listen(QHostAddress::LocalHost, 0))
        port_ = server.serverPort();
    ready_.release();
    exec();
}

} // namespace testsupport
