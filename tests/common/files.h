#pragma once
// Files the suites write into their temporary folders and read back.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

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

// Every name in the folder, hidden ones too, sorted: what a test may have
// left behind.
inline QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// `size` bytes full of CR LF pairs and NUL bytes, which a text-mode transfer
// or a C-string copy would change.
inline QByteArray awkwardBytes(qsizetype size) {
    QByteArray out;
    out.reserve(size + 3);
    for (qsizetype i = 0; out.size() < size; ++i) {
        out += char(i % 251);
        if (i % 7 == 0)
            out += "\r\n";
        if (i % 13 == 0)
            out += '\0';
    }
    out.truncate(size);
    return out;
}

} // namespace testsupport
