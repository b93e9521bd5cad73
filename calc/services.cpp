#include "calc/services.h"

#include "platform/net/http.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <memory>
#include <random>

namespace calc {

namespace {

Services& current() {
    static Services s = Services::defaults();
    return s;
}

QByteArray readSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.read(4096).trimmed();
}

// "aa:bb:cc:dd:ee:ff" to its six bytes; empty for anything else.
QByteArray parseMac(const QByteArray& text) {
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 6)
        return QByteArray();
    QByteArray bytes;
    for (const QByteArray& p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok, 16);
        if (!ok || p.size() != 2 || v > 255)
            return QByteArray();
        bytes.append(char(v));
    }
    return bytes;
}

UrlContent defaultGetUrl(const QString& url) {
    net::Request request;
    request.url = url;
    request.userAgent = "QuindleKit";
    request.schemes = net::Schemes::WebAndFtp;
    request.successOnly = true;
    UrlContent result;
    const net::Response response = net::get(request, &result.body);
    result.ok = response.ok();
    if (!result.ok) {
        result.body.clear();
        result.error = QStringLiteral("Cannot open URL %1").arg(net::displayUrl(url));
    }
    return result;
}

} // namespace

MemoryStatus readMemoryStatus(const QString& meminfoPath) {
    MemoryStatus m;
    QFile f(meminfoPath);
    if (!f.open(QIODevice::ReadOnly))
        return m;
    // Files under /proc report a size of 0: read to the end, not by size.
    const QByteArray content = f.read(1 << 16);
    bool haveAvailable = false;
    quint64 free = 0, buffers = 0, cached = 0;
    for (const QByteArray& line : content.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        const QList<QByteArray> rest = line.mid(colon + 1).simplified().split(' ');
        const quint64 kb = rest.isEmpty() ? 0 : rest.first().toULongLong();
        if (key == "MemTotal")
            m.totalKB = kb;
        else if (key == "MemAvailable")
            m.availableKB = kb, haveAvailable = true;
        else if (key == "MemFree")
            free = kb;
        else if (key == "Buffers")
            buffers = kb;
        else if (key == "Cached")
            cached = kb;
    }
    if (!haveAvailable) // kernels before 3.14
        m.availableKB = free + buffers + cached;
    return m;
}

QByteArray readMacAddress(const QString& netClassDir) {
    QDir dir(netClassDir);
    QByteArray best(6, '\0');
    qint64 bestIndex = -1;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString base = dir.filePath(name) + u'/';
        if (readSmallFile(base + QStringLiteral("type")) == "772") // ARPHRD_LOOPBACK
            continue;
        const QByteArray mac = parseMac(readSmallFile(base + QStringLiteral("address")));
        if (mac.isEmpty() || mac.count('\0') == 6)
            continue;
        bool ok = false;
        const qint64 index = readSmallFile(base + QStringLiteral("ifindex")).toLongLong(&ok);
        if (!ok)
            continue;
        if (bestIndex < 0 || index < bestIndex) {
            bestIndex = index;
            best = mac;
        }
    }
    return best;
}

Services Services::defaults() {
    Services s;
    s.now = [] { return QDateTime::currentDateTime(); };
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    // 53 random bits: never 1.0, which a distribution may round up to.
    s.random = [engine] { return double((*engine)() >> 11) * 0x1.0p-53; };
    s.getUrl = defaultGetUrl;
    s.memoryStatus = [] { return readMemoryStatus(); };
    s.macAddress = [] { return readMacAddress(); };
    s.beep = [] {
        // Only a widget application can sound it; headless runs stay silent.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
    };
    return s;
}

const Services& services() { return current(); }

void setServices(Services s) { current() = std::move(s); }

ScopedServices::ScopedServices(Services s) : previous_(current()) { current() = std::move(s); }

ScopedServices::~ScopedServices() { current() = std::move(previous_); }

} // namespace calc
