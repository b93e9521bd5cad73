#include "common/loopback_http_server.h"
#include "common/tls_loopback_server.h"
#include "platform/net/http.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <gtest/gtest.h>

using testsupport::CannedResponse;
using testsupport::LoopbackHttpServer;

namespace {

CannedResponse chunked(QByteArray body, qsizetype chunk) {
    CannedResponse r = CannedResponse::ok(std::move(body));
    r.framing = CannedResponse::Framing::Chunked;
    r.chunkSize = chunk;
    return r;
}

CannedResponse withStatus(int status, QByteArray body) {
    CannedResponse r = CannedResponse::ok(std::move(body), "text/html");
    r.status = status;
    return r;
}

} // namespace

TEST(Http, ResponsesOfTheLoopbackServer) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    CannedResponse untilClose = CannedResponse::ok("no length here");
    untilClose.framing = CannedResponse::Framing::UntilClose;
    server.route("/doc", CannedResponse::ok("hello"));
    server.route("/empty", CannedResponse::ok(""));
    server.route("/chunked", chunked("abcdefghij", 3));
    server.route("/close", untilClose);
    server.route("/old", CannedResponse::redirect("/doc"));
    server.route("/older", CannedResponse::redirect(server.url("/old").toUtf8(), 301));
    server.route("/gone", CannedResponse::redirect("/missing"));
    server.route("/boom", withStatus(500, "<h1>error</h1>"));

    struct Case {
        const char* path;
        bool successOnly;
        long status;
        qint64 length;
        QByteArray body;
        bool ok;
    } cases[] = {
        {"/doc", false, 200, 5, "hello", true},
        {"/empty", false, 200, 0, "", true},
        {"/chunked", false, 200, -1, "abcdefghij", true},
        {"/close", false, 200, -1, "no length here", true},
        {"/old", false, 200, 5, "hello", true},   // the redirect's own body is not kept
        {"/older", false, 200, 5, "hello", true}, // two hops, absolute and relative
        {"/missing", false, 404, 9, "Not Found", false},
        {"/missing", true, 404, 9, "", false},
        {"/gone", true, 404, 9, "", false},
        {"/boom", true, 500, 14, "", false},
        {"/boom", false, 500, 14, "<h1>error</h1>", false},
    };
    for (const auto& c : cases) {
        net::Request req;
        req.url = server.url(c.path);
        req.successOnly = c.successOnly;
        QByteArray body;
        const net::Response r = net::get(req, &body);
        EXPECT_TRUE(r.completed) << c.path << " " << r.error.toStdString();
        EXPECT_TRUE(r.isHttp) << c.path;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.contentLength, c.length) << c.path;
        EXPECT_EQ(body, c.body) << c.path;
        EXPECT_EQ(r.bodyBytes, body.size()) << c.path;
        EXPECT_EQ(r.ok(), c.ok) << c.path;
        EXPECT_TRUE(r.error.isEmpty()) << c.path;
    }
}

TEST(Http, FinalResponsesHeaders) {
    LoopbackHttpServer server;
    server.route("/doc", CannedResponse::ok("hello", "image/jpeg"));
    server.route("/old", CannedResponse::redirect("/doc"));
    net::Request req;
    req.url = server.url("/old");
    QByteArray body;
    const net::Response r = net::get(req, &body);
    EXPECT_EQ(r.header("content-type"), "image/jpeg");
    EXPECT_EQ(r.header("Content-Length"), "5");
    EXPECT_TRUE(r.header("Location").isNull()); // that was the first response's
}

TEST(Http, RequestHeadersSent) {
    LoopbackHttpServer server;
    server.route("/doc", CannedResponse::ok("hello"));
    net::Request req;
    req.url = server.url("/doc?x=1");
    req.userAgent = "WebImage";
    req.headers = {"Pragma: no-cache", "X-Extra: two words"};
    QByteArray body;
    ASSERT_TRUE(net::get(req, &body).ok());

    req.url = server.url("/文件 1");
    req.userAgent = "MyApp";
    req.headers.clear();
    net::get(req, &body);

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/doc?x=1");
    EXPECT_EQ(seen[0].header("User-Agent"), "WebImage");
    EXPECT_EQ(seen[0].header("Pragma"), "no-cache");
    EXPECT_EQ(seen[0].header("X-Extra"), "two words");
    // The body must arrive as sent, so that it matches its length.
    EXPECT_FALSE(seen[0].hasHeader("Accept-Encoding"));
    EXPECT_EQ(seen[1].target, "/%E6%96%87%E4%BB%B6%201");
    EXPECT_EQ(seen[1].header("User-Agent"), "MyApp");
    EXPECT_FALSE(seen[1].hasHeader("Pragma"));
}

TEST(Http, BrokenTransfersKeepWhatArrived) {
    LoopbackHttpServer server;
    CannedResponse cut = CannedResponse::ok("abcdefghij");
    cut.cutAfter = 4;
    server.route("/cut", cut);
    CannedResponse cutChunked = chunked("abcdefghij", 2);
    cutChunked.cutAfter = 6;
    server.route("/cutchunked", cutChunked);

    struct Case {
        const char* path;
        QByteArray arrived;
    } cases[] = {{"/cut", "abcd"}, {"/cutchunked", "abcdef"}};
    for (const auto& c : cases) {
        net::Request req;
        req.url = server.url(c.path);
        QByteArray body = "kept:";
        const net::Response r = net::get(req, &body);
        EXPECT_FALSE(r.completed) << c.path;
        EXPECT_FALSE(r.ok()) << c.path;
        EXPECT_FALSE(r.error.isEmpty()) << c.path;
        EXPECT_EQ(body, "kept:" + c.arrived) << c.path;
    }
}

TEST(Http, BodyIsBounded) {
    LoopbackHttpServer server;
    server.route("/long", CannedResponse::ok(QByteArray(20, 'x')));
    server.route("/longchunked", chunked(QByteArray(20, 'x'), 4));
    for (const char* path : {"/long", "/longchunked"}) {
        net::Request req;
        req.url = server.url(path);
        req.maxBodyBytes = 8;
        QByteArray body;
        const net::Response r = net::get(req, &body);
        EXPECT_FALSE(r.completed) << path;
        EXPECT_FALSE(r.error.isEmpty()) << path;
        EXPECT_LE(body.size(), 8) << path;
    }
    net::Request req;
    req.url = server.url("/long");
    req.maxBodyBytes = 20; // exactly the size is fine
    QByteArray body;
    EXPECT_TRUE(net::get(req, &body).ok());
    EXPECT_EQ(body.size(), 20);
}

TEST(Http, OnlyWebSchemesUnlessFtpIsAllowedHttpsAloneWhenAsked) {
    LoopbackHttpServer server;
    server.setIdleTimeoutMs(300);
    server.route("/tofile", CannedResponse::redirect("file:///etc/hostname"));
    server.route("/toftp", CannedResponse::redirect(server.url("/x").replace("http:", "ftp:").toUtf8()));
    const QString ftpUrl = server.url("/x").replace("http:", "ftp:");

    struct Case {
        QString url;
        net::Schemes schemes;
        int connections; // how many reach the server
    } cases[] = {
        {"file:///etc/hostname", net::Schemes::WebAndFtp, 0},
        {"gopher://127.0.0.1:1/", net::Schemes::WebAndFtp, 0},
        {ftpUrl, net::Schemes::Web, 0},
        {server.url("/tofile"), net::Schemes::WebAndFtp, 1},
        {server.url("/toftp"), net::Schemes::WebAndFtp, 1}, // redirects stay on the web
        {ftpUrl, net::Schemes::WebAndFtp, 1}, // let through (the server then speaks no FTP)
        {server.url("/tofile"), net::Schemes::Https, 0},
        {ftpUrl, net::Schemes::Https, 0},
    };
    for (const auto& c : cases) {
        const int before = server.connections();
        net::Request req;
        req.url = c.url;
        req.schemes = c.schemes;
        req.lowSpeedTimeSec = 2;
        QByteArray body;
        const net::Response r = net::get(req, &body);
        EXPECT_FALSE(r.ok()) << c.url.toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << c.url.toStdString();
        EXPECT_TRUE(body.isEmpty()) << c.url.toStdString();
        EXPECT_EQ(server.connections() - before, c.connections) << c.url.toStdString();
    }
}

TEST(Http, StalledServerTimesOut) {
    LoopbackHttpServer server;
    CannedResponse slow = CannedResponse::ok("late");
    slow.stallMs = 10000;
    server.route("/slow", slow);
    net::Request req;
    req.url = server.url("/slow");
    req.lowSpeedTimeSec = 1;
    QByteArray body;
    QElapsedTimer clock;
    clock.start();
    const net::Response r = net::get(req, &body);
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(body.isEmpty());
    EXPECT_LT(clock.elapsed(), 8000);
}

TEST(Http, FailuresNeverShowTheAddressSecrets) {
    quint16 closedPort;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    net::Request req;
    req.url = QStringLiteral("http://alice:s3cret@127.0.0.1:%1/x?token=abc").arg(closedPort);
    QByteArray body;
    const net::Response r = net::get(req, &body);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(r.error.contains("s3cret"));
    EXPECT_FALSE(r.error.contains("token"));

    struct Case {
        const char* url;
        const char* shown;
    } cases[] = {
        {"http://alice:s3cret@example.com/a/b?token=abc#top", "http://example.com/a/b"},
        {"https://example.com:8443/deck.wml", "https://example.com:8443/deck.wml"},
        {"ftp://bob@files.example.com/pub/x.txt", "ftp://files.example.com/pub/x.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(net::displayUrl(c.url), c.shown) << c.url;
}

TEST(Http, SinkCanStopTheTransfer) {
    LoopbackHttpServer server;
    server.route("/chunked", chunked("abcdefghij", 2));
    net::Request req;
    req.url = server.url("/chunked");
    QByteArray got;
    const net::Response r = net::get(req, [&](QByteArrayView piece) {
        got.append(piece);
        return got.size() < 4;
    });
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_LT(got.size(), 10);
}

TEST(Http, ResponseHookSeesTheFinalResponseBeforeAnyBodyByte) {
    LoopbackHttpServer server;
    CannedResponse png = CannedResponse::ok("0123456789", "image/png");
    server.route("/pic", png);
    server.route("/empty", CannedResponse::ok("", "image/gif"));
    server.route("/moved", CannedResponse::redirect("/pic"));
    server.route("/chunks", chunked("abcdefghij", 3));

    struct Case {
        const char* path;
        bool answer;
        long status;
        qint64 length;
        QByteArray type;
        QByteArray body;
        bool completed;
    } cases[] = {
        {"/pic", true, 200, 10, "image/png", "0123456789", true},
        {"/moved", true, 200, 10, "image/png", "0123456789", true},   // the final response only
        {"/pic", false, 200, 10, "image/png", "", false},
        {"/empty", true, 200, 0, "image/gif", "", true},               // after the transfer
        {"/empty", false, 200, 0, "image/gif", "", false},
        {"/chunks", true, 200, -1, "text/plain", "abcdefghij", true},
        {"/missing", true, 404, -1, "", "Not Found", true},
    };
    for (const auto& c : cases) {
        net::Request req;
        req.url = server.url(c.path);
        int calls = 0;
        qint64 bodyAtCall = -1;
        long status = 0;
        qint64 length = -2;
        QByteArray type;
        QByteArray body;
        req.onResponse = [&](const net::Response& r) {
            ++calls;
            bodyAtCall = body.size();
            status = r.status;
            length = r.contentLength;
            type = r.header("Content-Type");
            return c.answer;
        };
        const net::Response r = net::get(req, &body);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(bodyAtCall, 0);
        EXPECT_EQ(status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(length, c.length);
            EXPECT_EQ(type, c.type);
        }
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(r.completed, c.completed);
        EXPECT_EQ(r.error.isEmpty(), c.completed);
    }
}

TEST(Http, CancelTestEndsATransferAlsoWhileTheServerStalls) {
    LoopbackHttpServer server;
    CannedResponse slow = CannedResponse::ok("late");
    slow.stallMs = 20000;
    server.route("/slow", slow);
    server.route("/doc", CannedResponse::ok("hello"));

    // Never cancelled: the transfer is not disturbed.
    net::Request plain;
    plain.url = server.url("/doc");
    int asked = 0;
    plain.cancelled = [&] {
        ++asked;
        return false;
    };
    QByteArray body;
    EXPECT_TRUE(net::get(plain, &body).ok());
    EXPECT_EQ(body, "hello");

    std::atomic<bool> cancel{false};
    net::Request req;
    req.url = server.url("/slow");
    req.cancelled = [&] { return cancel.load(); };
    QElapsedTimer clock;
    clock.start();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    body.clear();
    const net::Response r = net::get(req, &body);
    const qint64 took = clock.elapsed();
    canceller.join();
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(body.isEmpty());
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 3000);
}

TEST(Http, CertificatesAreVerified) {
    if (!QSslSocket::supportsSsl())
        GTEST_FAIL() << "Qt has no TLS backend";
    testsupport::TlsLoopbackServer server;
    ASSERT_NE(server.port(), 0);

    // The server itself works for a client that does not check it...
    QSslSocket probe;
    probe.setPeerVerifyMode(QSslSocket::VerifyNone);
    probe.connectToHostEncrypted("127.0.0.1", server.port());
    ASSERT_TRUE(probe.waitForEncrypted(5000)) << probe.errorString().toStdString();
    probe.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (probe.waitForReadyRead(5000))
        answer += probe.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    EXPECT_EQ(server.requests(), 1);

    // ...and ours refuses it: no request is sent.
    net::Request req;
    req.url = QStringLiteral("https://127.0.0.1:%1/").arg(server.port());
    QByteArray body;
    const net::Response r = net::get(req, &body);
    EXPECT_FALSE(r.completed);
    EXPECT_TRUE(r.error.contains("certificate", Qt::CaseInsensitive)) << r.error.toStdString();
    EXPECT_TRUE(body.isEmpty());
    EXPECT_EQ(server.requests(), 1);
}

TEST(Http, HttpsOnlyRefusesPlainAddressesAndRedirectsToThem) {
    if (!QSslSocket::supportsSsl())
        GTEST_FAIL() << "Qt has no TLS backend";
    LoopbackHttpServer plain;
    plain.route("/deck", CannedResponse::ok("plain"));
    testsupport::TlsLoopbackServer tls;
    ASSERT_NE(tls.port(), 0);
    tls.route("/down", "HTTP/1.1 302 Found\r\nLocation: " + plain.url("/deck").toUtf8() +
                           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    tls.route("/up", "HTTP/1.1 302 Found\r\nLocation: " + tls.url("/").toUtf8() +
                         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    struct Case {
        QString url;
        net::Schemes schemes;
        bool ok;
        QByteArray body;
    };
    const Case cases[] = {
        {tls.url("/"), net::Schemes::Https, true, "ok"},      // the trusted server itself
        {tls.url("/up"), net::Schemes::Https, true, "ok"},    // https to https is followed
        {plain.url("/deck"), net::Schemes::Https, false, ""},  // refused before connecting
        {tls.url("/down"), net::Schemes::Https, false, ""},   // not followed to http
        {tls.url("/down"), net::Schemes::Web, true, "plain"},  // the web set follows it
    };
    for (const Case& c : cases) {
        const int before = plain.connections();
        net::Request req;
        req.url = c.url;
        req.schemes = c.schemes;
        req.caFile = testsupport::TlsLoopbackServer::certificateFile();
        QByteArray body;
        const net::Response r = net::get(req, &body);
        EXPECT_EQ(r.ok(), c.ok) << c.url.toStdString() << " " << r.error.toStdString();
        EXPECT_EQ(body, c.body) << c.url.toStdString();
        EXPECT_EQ(plain.connections() - before, c.body == "plain" ? 1 : 0) << c.url.toStdString();
    }
}
