// qk_mariadb_fixture start|stop FILE: the MariaDB server that a ctest run
// shares. start: a fresh server in FILE's folder, its process id and port
// written to FILE ("pid=", "port="); a server that cannot start writes
// "error=" and fails only under CI=true (elsewhere the server tests skip).
// stop: the server of FILE stopped by its process id, folder and FILE removed.
#include "common/mariadb_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

qint64 pidIn(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("pid=")) return line.mid(4).toLongLong();
    return 0;
}

// Only a server started in our own folder is ours to stop.
bool ours(qint64 pid, const QString& folder) {
    QFile cmd(QString("/proc/%1/cmdline").arg(pid));
    return pid > 0 && cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(folder.toLocal8Bit());
}

void write(const QString& file, const QByteArray& text) {
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != "start" && args[1] != "stop")) {
        std::fputs("usage: qk_mariadb_fixture start|stop FILE\n", stderr);
        return 2;
    }
    const QString file = QFileInfo(args[2]).absoluteFilePath();
    const QString folder = QFileInfo(file).absolutePath() + "/server";
    // a server left by an interrupted run goes first
    if (const qint64 old = pidIn(file); ours(old, folder)) qktest::stopMariaDb(old);
    QFile::remove(file);
    QDir(folder).removeRecursively();
    if (args[1] == "stop") return 0;

    QDir().mkpath(folder);
    const qktest::MariaDbProcess p = qktest::startMariaDb(folder);
    if (!p.error.isEmpty()) {
        write(file, "error=" + p.error.simplified().toUtf8() + '\n');
        std::fprintf(stderr, "MariaDB test server did not start: %s\n", qPrintable(p.error));
        return qEnvironmentVariable("CI") == QLatin1String("true") ? 1 : 0;
    }
    write(file, QString("pid=%1\nport=%2\n").arg(p.pid).arg(p.port).toUtf8());
    std::printf("MariaDB test server: pid %lld, port %d\n", p.pid, p.port);
    return 0;
}
