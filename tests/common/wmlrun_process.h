#pragma once
// Runs build/tools/wmlrun on a deck, as the end-to-end suites do. Header
// only: the suites' own build gives QK_BINARY_DIR.
#include "common/files.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

struct WmlrunResult {
    int status = -1;  // the exit status; -1 when it crashed or hung
    QByteArray out;
    QByteArray err;
};

// The runner with these arguments, without the environment variables named
// in `unset`.
inline WmlrunResult runWmlrun(const QStringList& args, const QStringList& unset = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset)
        env.remove(name);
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

} // namespace testsupport
