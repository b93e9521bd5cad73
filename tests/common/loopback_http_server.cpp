#include "common/loopback_http_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qsizetype kMaxRecorded = 1000;

QByteArray reasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

bool sendAll(int fd, QByteArrayView data) {
    while (!data.isEmpty()) {
        const ssize_t n = ::send(fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data = data.sliced(n);
    }
    return true;
}

QByteArray findHeader(const QList<QPair<QByteArray, QByteArray>>& headers, QByteArrayView name) {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second.isNull() ? QByteArray("") : h.second;
    }
    return {};
}

} // namespace

CannedResponse CannedResponse::ok(QByteArray body, QByteArray contentType) {
    CannedResponse r;
    r.body = std::move(body);
    r.headers.append({"Content-Type", std::move(contentType)});
    return r;
}

CannedResponse CannedResponse::redirect(QByteArray location, int status) {
    CannedResponse r;
    r.status = status;
    r.headers.append({"Location", std::move(location)});
    r.body = "moved";
    return r;
}

QByteArray RecordedRequest::header(QByteArrayView name) const { return findHeader(headers, name); }

bool RecordedRequest::hasHeader(QByteArrayView name) const { return !header(name).isNull(); }

LoopbackHttpServer::LoopbackHttpServer() {
    // Loopback requests must not go through a proxy that the environment names.
    QByteArray noProxy = qgetenv("no_proxy");
    if (!noProxy.contains("127.0.0.1"))
        qputenv("no_proxy", noProxy.isEmpty() ? QByteArray("127.0.0.1") : noProxy + ",127.0.0.1");

    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return;
    }
    port_ = ntohs(addr.sin_port);
    listenFd_ = fd;
    thread_ = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_ = true;
    if (stopPipe_[1] >= 0) {
        const char b = 0;
        (void)!::write(stopPipe_[1], &b, 1);
    }
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    for (int fd : stopPipe_) {
        if (fd >= 0)
            ::close(fd);
    }
}

QString LoopbackHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

void LoopbackHttpServer::route(const QByteArray& path, const CannedResponse& r) {
    std::lock_guard lock(mutex_);
    routes_.insert(path, r);
}

QList<RecordedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

bool LoopbackHttpServer::waitReadable(int fd, int timeoutMs) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
    }
}

void LoopbackHttpServer::sleepUnlessStopped(int ms) const {
    pollfd fd = {stopPipe_[0], POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now()).count();
        if (left <= 0 || ::poll(&fd, 1, int(left)) > 0)
            return;
    }
}

void LoopbackHttpServer::run() {
    while (!stopping_) {
        if (!waitReadable(listenFd_, -1))
            return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        serve(fd);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

void LoopbackHttpServer::serve(int fd) {
    QByteArray head;
    qsizetype end = -1;
    while ((end = head.indexOf("\r\n\r\n")) < 0) {
        if (head.size() > kMaxHead) {
            sendAll(fd, "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n");
            return;
        }
        if (!waitReadable(fd, idleMs_))
            return;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, n);
    }

    RecordedRequest req;
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    CannedResponse r;
    const qsizetype query = req.target.indexOf('?');
    const QByteArray path = query < 0 ? req.target : req.target.left(query);
    {
        std::lock_guard lock(mutex_);
        if (requests_.size() < kMaxRecorded)
            requests_.append(req);
        auto it = routes_.constFind(path);
        if (it != routes_.constEnd()) {
            r = it.value();
        } else {
            r.status = 404;
            r.body = "Not Found";
        }
    }

    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' +
                     (r.reason.isEmpty() ? reasonFor(r.status) : r.reason) + "\r\n";
    for (const auto& h : r.headers)
        out += h.first + ": " + h.second + "\r\n";
    if (r.framing == CannedResponse::Framing::ContentLength)
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    else if (r.framing == CannedResponse::Framing::Chunked)
        out += "Transfer-Encoding: chunked\r\n";
    out += "Connection: close\r\n\r\n";
    if (!sendAll(fd, out))
        return;
    if (r.stallMs > 0)
        sleepUnlessStopped(r.stallMs);
    if (stopping_)
        return;

    const QByteArray body = r.cutAfter >= 0 ? r.body.left(r.cutAfter) : r.body;
    if (r.framing == CannedResponse::Framing::Chunked) {
        const qsizetype step = std::max<qsizetype>(1, r.chunkSize);
        for (qsizetype at = 0; at < body.size(); at += step) {
            const QByteArray piece = body.mid(at, step);
            if (!sendAll(fd, QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"))
                return;
        }
        if (r.cutAfter < 0)
            sendAll(fd, "0\r\n\r\n");
    } else {
        sendAll(fd, body);
    }
}

} // namespace testsupport
