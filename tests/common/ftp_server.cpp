#include "common/ftp_server.h"

#include "common/files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpServer>

namespace qktest {

namespace {

// argv: root, user, bytes a second; the password comes in the environment,
// so that it shows in no process list.
const char* const kScript = R"PY(
import logging, os, sys, threading, time
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

root, user, rate = sys.argv[1], sys.argv[2], int(sys.argv[3])
logging.basicConfig(level=logging.CRITICAL)
parent = os.getppid()

def watchdog():
    ends = time.time() + 120
    while time.time() < ends and os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)

threading.Thread(target=watchdog, daemon=True).start()
auth = DummyAuthorizer()
auth.add_user(user, os.environ["QK_FTP_PASSWORD"], root, perm="elradfmwMT")
handler = type("Handler", (FTPHandler,), {"authorizer": auth, "banner": "test server",
                                          "auth_failed_timeout": 0})
if rate > 0:
    handler.dtp_handler = type("Throttled", (ThrottledDTPHandler,), {"read_limit": rate, "write_limit": rate})
server = FTPServer(("127.0.0.1", 0), handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever()
)PY";

} // namespace

FtpServer::FtpServer(const Options& options) : options_(options) {
    if (!root_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable()) {
        error_ = python + QStringLiteral(" not found");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QK_FTP_PASSWORD"), options_.password);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(python, {QStringLiteral("-c"), QString::fromUtf8(kScript), root_.path(), options_.user,
                            QString::number(options_.bytesPerSecond)});
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("python3 did not start: ") + process_.errorString();
        return;
    }
    QDeadlineTimer deadline(10000);
    QByteArray line;
    while (!deadline.hasExpired() && !process_.canReadLine() && process_.state() == QProcess::Running)
        process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    if (process_.canReadLine())
        line = process_.readLine().trimmed();
    if (line.startsWith("PORT "))
        port_ = line.mid(5).toInt();
    if (port_ <= 0) {
        error_ = QStringLiteral("no port from pyftpdlib: ") +
                 QString::fromLocal8Bit(line + process_.readAllStandardError()).left(600);
        port_ = 0;
    }
}

FtpServer::~FtpServer() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool FtpServer::put(const QString& relative, const QByteArray& bytes) const {
    const QString path = QDir(root_.path()).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return testsupport::writeFile(path, bytes);
}

int closedPort() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    const int port = s.serverPort();
    s.close();
    return port;
}

} // namespace qktest
