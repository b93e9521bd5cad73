#include "platform/net/http.h"

#include "platform/net/curlsetup.h"

#include <QFile>
#include <QUrl>
#include <memory>

namespace net {

namespace {

// What one transfer keeps while libcurl calls back into it.
struct Transfer {
    CURL* curl = nullptr;
    const Request* request = nullptr;
    const Sink* sink = nullptr;
    Response* response = nullptr;
    bool statusChecked = false;
    bool refusedStatus = false; // stopped by successOnly
    bool tooLarge = false;
    bool sinkStopped = false;
    bool responseReported = false;
    bool responseRefused = false; // the onResponse hook said no
    bool cancelled = false;
    qsizetype headerBytes = 0;
};

// Headers of one response are kept up to this much; a server cannot make
// us hold more.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

bool isHttpScheme(CURL* curl) {
    const char* scheme = nullptr;
    curl_easy_getinfo(curl, CURLINFO_SCHEME, &scheme);
    return scheme && (qstricmp(scheme, "http") == 0 || qstricmp(scheme, "https") == 0);
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    QByteArrayView line(data, qsizetype(n));
    line = line.trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response begins (after a redirect or a 100 Continue).
        t->response->headers.clear();
        t->headerBytes = 0;
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || t->headerBytes + line.size() > kMaxHeaderBytes)
        return n;
    t->headerBytes += line.size();
    t->response->headers.append(
        {line.first(colon).trimmed().toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    return n;
}

// The final response's status and length, as far as libcurl knows them.
void takeStatus(Transfer* t) {
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t->response->status = status;
    t->response->contentLength = length;
    t->response->isHttp = isHttpScheme(t->curl);
}

// Answers false when the caller's hook refused the response.
bool reportResponse(Transfer* t) {
    if (t->responseReported || !t->request->onResponse)
        return true;
    t->responseReported = true;
    takeStatus(t);
    if (!t->request->onResponse(*t->response))
        t->responseRefused = true;
    return !t->responseRefused;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->request->cancelled && t->request->cancelled()) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!reportResponse(t))
        return CURL_WRITEFUNC_ERROR;
    if (!t->statusChecked) {
        t->statusChecked = true;
        if (t->request->successOnly && isHttpScheme(t->curl)) {
            long status = 0;
            curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
            if (status < 200 || status > 299) {
                t->refusedStatus = true;
                return CURL_WRITEFUNC_ERROR;
            }
        }
    }
    if (t->response->bodyBytes + qint64(n) > t->request->maxBodyBytes) {
        t->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (n == 0)
        return 0;
    if (!(*t->sink)(QByteArrayView(data, qsizetype(n)))) {
        t->sinkStopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    t->response->bodyBytes += qint64(n);
    return n;
}

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

QByteArray Response::header(QByteArrayView name) const {
    for (const Header& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second.isNull() ? QByteArray("") : h.second;
    }
    return {};
}

bool Response::ok() const {
    return completed && (!isHttp || (status >= 200 && status <= 299));
}

Response get(const Request& request, const Sink& sink) {
    detail::initCurl();
    Response response;
    detail::CurlHandle curl(curl_easy_init());
    if (!curl) {
        response.error = QStringLiteral("Cannot start a transfer");
        return response;
    }
    CURL* h = curl.get();

    // Non-ASCII characters and blanks travel percent-encoded, as browsers send them.
    const QByteArray url = QUrl(request.url, QUrl::TolerantMode).toEncoded();
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const QByteArray& line : request.headers) {
        curl_slist* next = curl_slist_append(headers.get(), line.constData());
        if (!next) {
            response.error = QStringLiteral("Cannot start a transfer");
            return response;
        }
        (void)headers.release();
        headers.reset(next);
    }
    char errorText[CURL_ERROR_SIZE] = {};
    Transfer t;
    t.curl = h;
    t.request = &request;
    t.sink = &sink;
    t.response = &response;

    const bool httpsOnly = request.schemes == Schemes::Https;
    const char* schemes = httpsOnly ? "https" : request.schemes == Schemes::WebAndFtp ? "http,https,ftp" : "http,https";
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, schemes);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, httpsOnly ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(request.maxRedirects));
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.constData());
    if (headers)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    detail::setCommonOptions(h, request.connectTimeoutSec, request.lowSpeedTimeSec, errorText);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = QFile::encodeName(request.caFile);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    if (request.cancelled) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    // No Accept-Encoding: the body arrives as sent, so it matches its length.

    const CURLcode code = curl_easy_perform(h);
    // A response without a body byte is reported now.
    if (code == CURLE_OK)
        reportResponse(&t);
    takeStatus(&t);

    if (t.responseRefused) {
        response.error = QStringLiteral("The transfer was stopped");
    } else if (t.cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
        response.error = QStringLiteral("The transfer was cancelled");
    } else if (code == CURLE_OK) {
        response.completed = true;
    } else if (t.refusedStatus) {
        response.completed = true; // the status is the answer
    } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.error = QStringLiteral("The document is larger than %1 bytes").arg(request.maxBodyBytes);
    } else if (t.sinkStopped) {
        response.error = QStringLiteral("The transfer was stopped");
    } else {
        response.error = detail::curlErrorText(code, errorText);
    }
    return response;
}

Response get(const Request& request, QByteArray* body) {
    return get(request, [body](QByteArrayView piece) {
        body->append(piece);
        return true;
    });
}

QString displayUrl(const QString& url) {
    QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid())
        return QStringLiteral("(invalid address)");
    return u.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace net
