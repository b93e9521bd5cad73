#pragma once
// HTTP(S) GET into the caller's sink. platform/net is the one place that
// talks to libcurl (FTP is in ftp.h).
//
// Certificates are always verified. Redirects are followed, to http and https
// only; the status, length and headers reported are those of the final
// response. Nothing here logs, and error texts never carry the URL, so user
// names, passwords and query strings cannot leak through them.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace net {

// How long a transfer waits for a connection (an FTP server's greeting
// included), and how long it goes on below one byte a second.
inline constexpr int kConnectTimeoutSec = 60;
inline constexpr int kLowSpeedTimeSec = 180;

// The URL schemes a request may use. Addresses that come from a deck are
// fetched over the web schemes only; what is run or trusted once fetched
// (decks of a menu, update descriptions) over https alone, its redirects
// included.
enum class Schemes { Web, WebAndFtp, Https };

struct Response;

struct Request {
    QString url;
    QByteArray userAgent;
    QList<QByteArray> headers; // extra "Name: value" lines
    Schemes schemes = Schemes::Web;
    // The certificate authorities (a PEM file) that https servers are
    // checked against instead of the system's store; empty: the system's.
    // Certificates and host names are verified either way.
    QString caFile;
    int connectTimeoutSec = kConnectTimeoutSec;
    // Gives up once less than one byte a second arrives for this long.
    int lowSpeedTimeSec = kLowSpeedTimeSec;
    int maxRedirects = 20;
    // A larger body stops the transfer (it fails).
    qint64 maxBodyBytes = qint64(64) << 20;
    // With an HTTP final status outside 200-299 no byte of the body reaches
    // the sink; the transfer stops there and the status is reported.
    bool successOnly = false;
    // Called once with the final response's status, length and headers
    // before its first body byte reaches the sink (or after the transfer
    // when no body byte came). False stops the transfer there: nothing more
    // reaches the sink.
    std::function<bool(const Response&)> onResponse;
    // Asked again and again while the transfer runs, also while it waits for
    // a server that sends nothing; true ends the transfer within a moment.
    std::function<bool()> cancelled;
};

using Header = QPair<QByteArray, QByteArray>;

struct Response {
    // The transfer ran to its end, or was stopped on purpose by successOnly.
    bool completed = false;
    bool isHttp = false;
    long status = 0;           // final status (HTTP), last reply code (FTP), 0 for none
    qint64 contentLength = -1; // the final response's declared length; -1 when absent
    QList<Header> headers;     // the final response's header lines, in order
    qint64 bodyBytes = 0;      // how much reached the sink
    QString error;             // why the transfer failed; "" when it did not

    // The first header of that name, ignoring case; null when absent.
    QByteArray header(QByteArrayView name) const;
    // Completed, and for HTTP a final status in 200-299.
    bool ok() const;
};

// Receives the body in pieces as they arrive; false stops the transfer.
using Sink = std::function<bool(QByteArrayView piece)>;

Response get(const Request& request, const Sink& sink);
// Appends the body to *body as it arrives.
Response get(const Request& request, QByteArray* body);

// The URL without user information, query and fragment: safe for messages.
QString displayUrl(const QString& url);

} // namespace net
