#include "common/mariadb_server.h"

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
#include <csignal>
#include <cerrno>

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

MariaDbServer& MariaDbServer::instance() {
    static MariaDbServer server;
    return server;
}

MariaDbServer::MariaDbServer() { start(); }

MariaDbServer::~MariaDbServer() {
    if (pid_ <= 0) return;
    ::kill(pid_t(pid_), SIGTERM);
    QDeadlineTimer deadline(15000);
    while (alive(pid_) && !deadline.hasExpired()) QThread::msleep(50);
    if (alive(pid_)) ::kill(pid_t(pid_), SIGKILL);
}

void MariaDbServer::start() {
    if (!dir_.isValid()) {
        error_ = "no temporary folder";
        return;
    }
    const QString install = findProgram("mariadb-install-db");
    const QString server = findProgram("mariadbd");
    if (install.isEmpty() || server.isEmpty()) {
        error_ = "mariadb-install-db or mariadbd not found";
        return;
    }
    const QString data = dir_.filePath("data");
    // A temporary folder of its own: servers bootstrapping side by side in the
    // shared /tmp collide on their temporary table names.
    const QString tmp = dir_.filePath("tmp");
    QDir().mkpath(tmp);
    QProcess init;
    init.setProcessChannelMode(QProcess::MergedChannels);
    init.start(install, {"--no-defaults", "--datadir=" + data, "--tmpdir=" + tmp,
                         "--auth-root-authentication-method=normal", "--skip-test-db", "--user=root"});
    if (!init.waitForFinished(120000) || init.exitCode() != 0) {
        error_ = "mariadb-install-db failed: " + QString::fromLocal8Bit(init.readAll()).left(600);
        return;
    }
    port_ = freePort();
    if (!port_) {
        error_ = "no free port";
        return;
    }
    const QStringList args = {"--no-defaults", "--datadir=" + data, "--tmpdir=" + tmp, "--socket=" + dir_.filePath("sock"),
                              "--bind-address=127.0.0.1", QString("--port=%1").arg(port_), "--user=root",
                              "--pid-file=" + dir_.filePath("pid"), "--log-error=" + dir_.filePath("err.log"),
                              "--innodb-buffer-pool-size=32M", "--skip-log-bin"};
    if (!QProcess::startDetached(server, args, dir_.path(), &pid_) || pid_ <= 0) {
        error_ = "mariadbd did not start";
        pid_ = 0;
        return;
    }
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (!alive(pid_)) break;
        if (rootExec("SELECT 1").isEmpty()) return;
        QThread::msleep(100);
    }
    QFile log(dir_.filePath("err.log"));
    log.open(QIODevice::ReadOnly);
    error_ = "mariadbd was not ready: " + QString::fromLocal8Bit(log.readAll()).right(600);
}

QString MariaDbServer::rootExec(const QString& sql) const {
    const QString name = QString("qk_root_%1").arg(quintptr(this));
    QString err;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            QSqlDatabase::isDriverAvailable("QMARIADB") ? "QMARIADB" : "QMYSQL", name);
        db.setHostName(host());
        db.setPort(port_);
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

QString MariaDbServer::createDatabase() {
    const QString name = QString("qk_test_%1").arg(++databases_);
    const QString err = rootExec("CREATE DATABASE " + name + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");
    if (!err.isEmpty()) ADD_FAILURE() << err.toStdString();
    return name;
}

} // namespace qktest
