#include "platform/rtl/files.h"

#include <QFile>
#include <QSaveFile>

namespace rtl {

bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* error) {
    bytes.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString());
        return false;
    }
    bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        bytes.clear();
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool WriteWholeFile(const QString& path, QByteArrayView bytes, QString* error) {
    QSaveFile f(path);
    return WriteWholeFile(f, bytes, error);
}

bool WriteWholeFile(QSaveFile& f, QByteArrayView bytes, QString* error) {
    // Nothing is committed unless every byte went out: the new file is
    // dropped and the old one stays whole.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), bytes.size()) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(f.fileName(), f.errorString());
        f.cancelWriting();
        return false;
    }
    return true;
}

} // namespace rtl
