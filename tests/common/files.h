#pragma once
// Files the suites write into their temporary folders and read back.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// Writes bytes to path, replacing the file; false when it cannot.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The file's bytes; "(missing)" when it cannot be read, so that a comparison
// with what a file must hold says so.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace testsupport
