#include "platform/net/ftp.h"

#include "platform/net/curlsetup.h"

#include <QIODevice>
#include <QUrl>

namespace net {

namespace {

struct Target {
    QByteArray url;  // without user information
    QString error;
};

bool isPort(QStringView text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port > 0 && port <= 65535 && !text.startsWith(u'+');
}

// "ftp://host:port" for the request's host, or the reason why not. Only a
// host name or an address gets through, so nothing in `host` can add user
// information, a path or another scheme to the address.
QString hostPart(const QString& host, QByteArray* out) {
    const QString h = host.trimmed();
    if (h.isEmpty())
        return QStringLiteral("No FTP host given");
    const QString invalid = QStringLiteral("The FTP host \"%1\" is not valid").arg(h);
    QString name, port = QStringLiteral("21");
    if (h.startsWith(u'[')) {
        const qsizetype close = h.indexOf(u']');
        if (close < 0)
            return invalid;
        name = h.mid(1, close - 1);
        const QStringView rest = QStringView(h).mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':') || !isPort(rest.mid(1)))
                return invalid;
            port = rest.mid(1).toString();
        }
        for (QChar c : name)
            if (!(c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f') || c == u':' || c == u'.'))
                return invalid;
        if (name.isEmpty())
            return invalid;
        *out = "ftp://[" + name.toLatin1() + "]:" + port.toLatin1();
        return {};
    }
    const qsizetype colon = h.indexOf(u':');
    if (colon >= 0 && h.indexOf(u':', colon + 1) >= 0) {
        // More than one colon: an IPv6 address without a port.
        for (QChar c : h)
            if (!(c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f') || c == u':' || c == u'.'))
                return invalid;
        *out = "ftp://[" + h.toLatin1() + "]:21";
        return {};
    }
    name = colon >= 0 ? h.left(colon) : h;
    if (colon >= 0) {
        port = h.mid(colon + 1);
        if (!isPort(port))
            return invalid;
    }
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_'))
            return invalid;
    const QByteArray ace = QUrl::toAce(name);
    if (ace.isEmpty())
        return invalid;
    *out = "ftp://" + ace + ':' + port.toLatin1();
    return {};
}

// The path part of the address: each segment percent-encoded; an absolute
// path starts with "%2F", libcurl's mark for the server's root.
QByteArray pathPart(const QString& path) {
    const bool absolute = path.startsWith(u'/') || path.startsWith(u'\\');
    QByteArray out = absolute ? QByteArray("/%2F") : QByteArray("/");
    bool first = true;
    for (const QString& segment : QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        if (!first)
            out += '/';
        out += QUrl::toPercentEncoding(segment);
        first = false;
    }
    return out;
}

Target targetOf(const FtpRequest& request) {
    Target t;
    QByteArray host;
    t.error = hostPart(request.host, &host);
    if (t.error.isEmpty())
        t.url = host + pathPart(request.path);
    return t;
}

struct Transfer {
    const Progress* progress = nullptr;
    bool upload = false;
    QIODevice* source = nullptr;
    qint64 sourceSize = -1;
    const Sink* sink = nullptr;
    qint64 bytes = 0;
    bool readFailed = false;
    bool sinkStopped = false;
    bool stopped = false;
};

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = t->source->read(buffer, qint64(size * count));
    if (n < 0) {
        t->readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    t->bytes += n;
    return size_t(n);
}

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (n == 0)
        return 0;
    if (!(*t->sink)(QByteArrayView(data, qsizetype(n)))) {
        t->sinkStopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    t->bytes += qint64(n);
    return n;
}

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (!*t->progress)
        return 0;
    qint64 done = t->upload ? qint64(ulnow) : qint64(dlnow);
    qint64 total = t->upload ? (t->sourceSize >= 0 ? t->sourceSize : qint64(ultotal)) : qint64(dltotal);
    if (total <= 0)
        total = -1;
    if (!(*t->progress)(done, total)) {
        t->stopped = true;
        return 1;
    }
    return 0;
}

FtpResult perform(const FtpRequest& request, Transfer& t) {
    FtpResult result;
    const Target target = targetOf(request);
    if (!target.error.isEmpty()) {
        result.error = maskSecret(target.error, request.password);
        return result;
    }
    detail::initCurl();
    detail::CurlHandle curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("Cannot start a transfer");
        return result;
    }
    CURL* h = curl.get();
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();

    curl_easy_setopt(h, CURLOPT_URL, target.url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    if (!request.user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    detail::setCommonOptions(h, request.connectTimeoutSec, request.lowSpeedTimeSec, errorText);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(request.lowSpeedTimeSec));
    // Passive (EPSV, then PASV), binary and no folders made: libcurl's
    // defaults, written down so that they stay.
    curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    if (t.upload) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(h, CURLOPT_READDATA, &t);
        if (t.sourceSize >= 0)
            curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(t.sourceSize));
    } else {
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onWrite);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    }

    const CURLcode code = curl_easy_perform(h);
    result.bytes = t.bytes;
    if (code == CURLE_OK) {
        result.completed = true;
        return result;
    }
    if (t.stopped)
        result.error = QStringLiteral("The transfer was cancelled");
    else if (t.readFailed)
        result.error = QStringLiteral("The file could not be read. ") + t.source->errorString();
    else if (t.sinkStopped)
        result.error = QStringLiteral("The transfer was stopped");
    else
        result.error = detail::curlErrorText(code, errorText);
    result.error = maskSecret(result.error, request.password);
    return result;
}

} // namespace

QString ftpRequestError(const FtpRequest& request) {
    return maskSecret(targetOf(request).error, request.password);
}

FtpResult ftpUpload(const FtpRequest& request, QIODevice& source, const Progress& progress) {
    Transfer t;
    t.progress = &progress;
    t.upload = true;
    t.source = &source;
    if (!source.isSequential())
        t.sourceSize = source.size() - source.pos();
    return perform(request, t);
}

FtpResult ftpDownload(const FtpRequest& request, const Sink& sink, const Progress& progress) {
    Transfer t;
    t.progress = &progress;
    t.sink = &sink;
    return perform(request, t);
}

bool splitFtpAddress(const QString& address, QString* host, QString* path) {
    if (!address.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        return false;
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    QString h = url.host(QUrl::FullyEncoded);
    if (h.contains(u':'))
        h = u'[' + h + u']';
    if (url.port() > 0)
        h += u':' + QString::number(url.port());
    QString p = url.path(QUrl::FullyDecoded);
    if (p.startsWith(u'/'))
        p.remove(0, 1);
    *host = h;
    *path = p;
    return true;
}

QString maskSecret(QString text, const QString& secret) {
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}

} // namespace net
