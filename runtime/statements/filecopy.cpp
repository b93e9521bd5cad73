#include "runtime/statements/filecopy.h"

#include "runtime/document/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's umask, read without changing it (another thread may be
// creating a file).
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    }
    return 022;
}

// Publishes `from` as `to` unless `to` exists: 0, or the errno of the failure
// (EEXIST when `to` exists).
int publish(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a link refuses an existing name too.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

TCopyResult CopyWithoutReplacing(QIODevice& source, const QString& sourceName, const QString& target) {
    const QFileInfo info(target);
    if (info.exists() || info.isSymLink())
        return TCopyResult::TargetExists;
    const auto cannotCreate = [&](const QString& reason) {
        return ERuntimeError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, reason));
    };
    // Nobody else knows this name until it is published.
    QTemporaryFile temp(QDir(info.absolutePath()).filePath(QStringLiteral(".qk-copy-XXXXXX")));
    temp.setAutoRemove(true);
    if (!temp.open())
        throw cannotCreate(temp.errorString());
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0)
            throw ERuntimeError(QStringLiteral("Cannot read file \"%1\". %2").arg(sourceName, source.errorString()));
        if (n == 0)
            break;
        if (temp.write(buffer, n) != n)
            throw cannotCreate(temp.errorString());
    }
    if (!temp.flush())
        throw cannotCreate(temp.errorString());
    const int fd = temp.handle();
    if (::fchmod(fd, 0666 & ~currentUmask()) != 0 || ::fsync(fd) != 0)
        throw cannotCreate(QString::fromLocal8Bit(std::strerror(errno)));
    const int failed = publish(QFile::encodeName(temp.fileName()), QFile::encodeName(info.absoluteFilePath()));
    if (failed == EEXIST)
        return TCopyResult::TargetExists;  // the temporary file goes with `temp`
    if (failed != 0)
        throw cannotCreate(QString::fromLocal8Bit(std::strerror(failed)));
    temp.setAutoRemove(false);  // its name is the target's now
    return TCopyResult::Copied;
}
