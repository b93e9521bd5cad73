#pragma once
// What the built-in functions read from outside the process: the clock, the
// random source, HTTP GET, the memory status, the adapter address and the
// beep. The functions are plain routines with fixed signatures, so they find
// these through one replaceable set; the defaults use the real sources and
// tests install their own (ScopedServices).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace calc {

struct MemoryStatus {
    quint64 totalKB = 0;
    quint64 availableKB = 0;
};

struct UrlContent {
    bool ok = false;  // transferred, and for HTTP a final status in 200-299
    QByteArray body;
    QString error;    // why not, without the URL's secrets
};

struct Services {
    std::function<QDateTime()> now;                   // local date and time
    std::function<double()> random;                   // uniform in [0, 1)
    std::function<UrlContent(const QString& url)> getUrl;
    std::function<MemoryStatus()> memoryStatus;
    std::function<QByteArray()> macAddress;           // 6 bytes, zeros when none
    std::function<void()> beep;

    // The real sources.
    static Services defaults();
};

// The set the built-in functions use now.
const Services& services();
void setServices(Services s);

// Installs a set for the lifetime of the object, then puts the previous back.
class ScopedServices {
public:
    explicit ScopedServices(Services s);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    Services previous_;
};

// The readers behind the defaults, taking their sources so tests can feed
// fixtures: a meminfo file ("MemTotal:  2048 kB" lines) and a folder laid out
// like /sys/class/net (one folder per interface with "address", "ifindex"
// and "type"). The first non-loopback interface by ifindex with a non-zero
// six-byte address wins.
MemoryStatus readMemoryStatus(const QString& meminfoPath = QStringLiteral("/proc/meminfo"));
QByteArray readMacAddress(const QString& netClassDir = QStringLiteral("/sys/class/net"));

} // namespace calc
