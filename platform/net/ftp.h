#pragma once
// FTP upload and download: plain FTP (no TLS), passive mode, binary
// transfers, no redirects and no other scheme.
//
// The user and the password go to the server as login options, never into
// an address; nothing here logs, and no error text carries the password
// (a server's reply that quotes it has it replaced by "***"). Transfers may
// run on a worker thread; the callbacks then run there too.
#include "platform/net/http.h"

#include <QString>
#include <functional>

class QIODevice;

namespace net {

struct FtpRequest {
    // "name", "name:port" or "[IPv6]:port"; port 21 when none is given.
    QString host;
    // "/" and "\" separate folders. A path that starts with a separator is
    // absolute on the server; any other is relative to the login folder.
    QString path;
    QString user;  // empty: anonymous
    QString password;
    int connectTimeoutSec = kConnectTimeoutSec;
    // Gives up once less than one byte a second moves for this long, and
    // when the server leaves a command unanswered for this long.
    int lowSpeedTimeSec = kLowSpeedTimeSec;
};

// Bytes moved so far and the total when known (-1 otherwise). Called often,
// also while nothing moves; false stops the transfer.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct FtpResult {
    bool completed = false;
    qint64 bytes = 0;  // how many bytes moved
    QString error;     // why the transfer failed; "" when it did not
};

// Why the request cannot be sent ("No FTP host given", a host that is no
// host name or address); "" when it can.
QString ftpRequestError(const FtpRequest& request);

// The whole of source (from its current position) to request.path; a
// remote file of that name is replaced, missing folders are not created.
FtpResult ftpUpload(const FtpRequest& request, QIODevice& source, const Progress& progress = {});
// The remote file request.path into the sink, in pieces as they arrive.
FtpResult ftpDownload(const FtpRequest& request, const Sink& sink, const Progress& progress = {});

// An address "ftp://HOST[:PORT]/PATH" (the scheme in any case) as the host
// ("HOST[:PORT]") and the path of an FtpRequest. As in any FTP address the
// path is relative to the login folder, and "%2F" at its start makes it
// absolute; user information is dropped. False for any other text.
bool splitFtpAddress(const QString& address, QString* host, QString* path);

// The text with every occurrence of secret replaced by "***".
QString maskSecret(QString text, const QString& secret);

} // namespace net
