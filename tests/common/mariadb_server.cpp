#include "common/mariadb_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace qktest {

namespace {

QString findProgram(const QString& name) {
    QString p = QStandardPaths::findExecutable(name);
    if (p.isEmpty()) p = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/usr/local/sbin"});
    return p;
}

int freePort() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    const int p = s.serverPort();
    s.close();
    return p;
}

bool alive(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

} // namespace

MariaDbProcess startMariaDb(const QString& folder) {
    MariaDbProcess out;
    const QString install = findProgram("mariadb-install-db");
    const QString server = findProgram("mariadbd");
    if (install.isEmpty() || server.isEmpty()) {
        out.error = "mariadb-install-db or mariadbd not found";
        return out;
    }
    const QDir dir(folder);
    const QString data = dir.filePath("data");
    // A temporary folder of its own: servers bootstrapping side by side in the
    // shared /tmp collide on their temporary table names.
    const QString tmp = dir.filePath("tmp");
    QDir().mkpath(tmp);
    QProcess init;
    init.setProcessChannelMode(QProcess::MergedChannels);
    init.start(install, {"--no-defaults", "--datadir=" + data, "--tmpdir=" + tmp,
                         "--auth-root-authentication-method=normal", "--skip-test-db", "--user=root"});
    if (!init.waitForFinished(120000) || init.exitCode() != 0) {
        out.error = "mariadb-install-db failed: " + QString::fromLocal8Bit(init.readAll()).left(600);
        return out;
    }
    const int port = freePort();
    if (!port) {
        out.error = "no free port";
        return out;
    }
    // A Unix socket path may not be longer than about 100 bytes.
    QString socket = dir.filePath("sock");
    if (socket.toLocal8Bit().size() > 100)
        socket = QDir::temp().filePath(QString("qk-mariadb-%1-%2.sock").arg(::getpid()).arg(port));
    const QStringList args = {"--no-defaults", "--datadir=" + data, "--tmpdir=" + tmp, "--socket=" + socket,
                              "--bind-address=127.0.0.1", QString("--port=%1").arg(port), "--user=root",
                              "--pid-file=" + dir.filePath("pid"), "--log-error=" + dir.filePath("err.log"),
                              "--innodb-buffer-pool-size=32M", "--skip-log-bin"};
    qint64 pid = 0;
    if (!QProcess::startDetached(server, args, folder, &pid) || pid <= 0) {
        out.error = "mariadbd did not start";
        return out;
    }
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (!alive(pid)) break;
        if (mariaDbRootExec(port, "SELECT 1").isEmpty()) {
            out.pid = pid;
            out.port = port;
            return out;
        }
        QThread::msleep(100);
    }
    stopMariaDb(pid);
    QFile log(dir.filePath("err.log"));
    log.open(QIODevice::ReadOnly);
    out.error = "mariadbd was not ready: " + QString::fromLocal8Bit(log.readAll()).right(600);
    return out;
}

void stopMariaDb(qint64 pid) {
    if (!alive(pid)) return;
    ::kill(pid_t(pid), SIGTERM);
    QDeadlineTimer deadline(15000);
    while (alive(pid) && !deadline.hasExpired()) QThread::msleep(50);
    if (alive(pid)) ::kill(pid_t(pid), SIGKILL);
}

QString mariaDbRootExec(int port, const QString& sql) {
    static std::atomic<int> serial{0};
    const QString name = QString("qk_root_%1").arg(++serial);
    QString err;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            QSqlDatabase::isDriverAvailable("QMARIADB") ? "QMARIADB" : "QMYSQL", name);
        db.setHostName("127.0.0.1");
        db.setPort(port);
        db.setUserName("root");
        db.setConnectOptions("MYSQL_OPT_CONNECT_TIMEOUT=2");
        if (!db.open()) {
            err = db.lastError().text();
        } else {
            QSqlQuery q(db);
            for (const QString& s : sql.split(";\n", Qt::SkipEmptyParts))
                if (!q.exec(s)) {
                    err = q.lastError().text();
                    break;
                }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return err.isEmpty() ? QString() : (err.trimmed().isEmpty() ? QStringLiteral("error") : err);
}

MariaDbServer& MariaDbServer::instance() {
    static MariaDbServer server;
    return server;
}

MariaDbServer::MariaDbServer() {
    if (useFixture()) return;
    if (!dir_.isValid()) {
        error_ = "no temporary folder";
        return;
    }
    const MariaDbProcess p = startMariaDb(dir_.path());
    pid_ = p.pid;
    port_ = p.port;
    error_ = p.error;
    owned_ = true;
}

// The ctest run's server, when its setup test wrote the file and the server
// still answers.
bool MariaDbServer::useFixture() {
#ifdef QK_MARIADB_FIXTURE_FILE
    QFile f(QStringLiteral(QK_MARIADB_FIXTURE_FILE));
    if (!f.open(QIODevice::ReadOnly)) return false;
    qint64 pid = 0;
    int port = 0;
    QString error;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("pid=")) pid = line.mid(4).toLongLong();
        else if (line.startsWith("port=")) port = line.mid(5).toInt();
        else if (line.startsWith("error=")) error = QString::fromUtf8(line.mid(6));
    }
    if (!error.isEmpty()) {
        // the setup test could not start one: no test program tries again
        error_ = error;
        return true;
    }
    if (!alive(pid) || !mariaDbRootExec(port, "SELECT 1").isEmpty()) return false;
    pid_ = pid;
    port_ = port;
    return true;
#else
    return false;
#endif
}

MariaDbServer::~MariaDbServer() {
    if (owned_) stopMariaDb(pid_);
}

QString MariaDbServer::uniqueName(const QString& prefix) {
    return QString("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++names_);
}

QString MariaDbServer::createDatabase() {
    const QString name = uniqueName("qk_test");
    const QString err = rootExec("CREATE DATABASE " + name + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");
    if (!err.isEmpty()) ADD_FAILURE() << err.toStdString();
    return name;
}

db::Connection::Settings MariaDbServer::rootSettings() {
    db::Connection::Settings s;
    s.kind = db::Connection::Kind::MySql;
    s.server = host();
    s.port = port_;
    s.user = "root";
    s.database = createDatabase();
    return s;
}

} // namespace qktest
