#include "calc/md5.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cstring>

namespace calc {

Md5Digest md5(const void* data, std::size_t size) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArrayView(static_cast<const char*>(data), qsizetype(size)));
    const QByteArray result = hash.result();
    Md5Digest digest{};
    std::memcpy(digest.data(), result.constData(), digest.size());
    return digest;
}

Md5Digest md5OfText(const QString& text) {
    // Little-endian code units written out explicitly, then the first
    // text.size() bytes of them.
    const qsizetype n = text.size();
    QByteArray bytes(n * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        bytes[2 * i] = char(u & 0xFF);
        bytes[2 * i + 1] = char(u >> 8);
    }
    return md5(bytes.constData(), std::size_t(n));
}

QString md5Print(const Md5Digest& digest) {
    QString out;
    out.reserve(32);
    for (unsigned char b : digest) {
        out.append(QChar(u"0123456789ABCDEF"[b >> 4]));
        out.append(QChar(u"0123456789ABCDEF"[b & 15]));
    }
    return out;
}

} // namespace calc
