#pragma once
// Runs build/tools/wmlrun on a deck, as the end-to-end suites do. Header
// only: the suites' own build gives QK_BINARY_DIR.
#include "common/files.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace testsupport {

struct WmlrunResult {
    int status = -1;  // the exit status; -1 when it crashed or hung
    QByteArray out;
    QByteArray err;
};

// The runner with these arguments, without the environment variables named
// in `unset`, with those of `set`.
inline WmlrunResult runWmlrun(const QStringList& args, const QStringList& unset = {},
                              const QList<QPair<QString, QString>>& set = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset)
        env.remove(name);
    for (const auto& [name, value] : set)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QK_BINARY_DIR "/tools/wmlrun"), args);
    WmlrunResult r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// What the runner's process used: its peak resident size and its processor
// time (user and system), which a loaded machine does not stretch.
struct WmlrunUsage {
    long peakKb = 0;
    long cpuMs = 0;
};

// The runner with these arguments as bytes (a file name need not be text),
// measured by wait4 on its own process.
inline WmlrunResult runWmlrunBytes(const std::vector<QByteArray>& args, WmlrunUsage& usage) {
    WmlrunResult r;
    QTemporaryDir dir;
    const QByteArray outPath = dir.filePath("out").toLocal8Bit(), errPath = dir.filePath("err").toLocal8Bit();
    const QByteArray program = QK_BINARY_DIR "/tools/wmlrun";
    std::vector<QByteArray> argBytes{program};
    argBytes.insert(argBytes.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    int status = 0;
    rusage ru{};
    QElapsedTimer clock;
    clock.start();
    pid_t done = 0;
    while ((done = wait4(pid, &status, WNOHANG, &ru)) == 0 && clock.elapsed() < 60000)
        QThread::msleep(5);
    if (done == 0) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &ru);
        return r;
    }
    usage.peakKb = ru.ru_maxrss;
    usage.cpuMs = long(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000 +
                  long(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(dir.filePath("out"));
    r.err = readFile(dir.filePath("err"));
    return r;
}

// The runner with these arguments, as runWmlrun, measured.
inline WmlrunResult runWmlrunMeasured(const QStringList& args, WmlrunUsage& usage) {
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    return runWmlrunBytes(bytes, usage);
}

} // namespace testsupport
