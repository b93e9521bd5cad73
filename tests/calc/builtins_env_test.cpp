#include "builtins_fixture.h"

#include "common/files.h"
#include "common/loopback_http_server.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

namespace builtintest {
namespace {

TEST_F(BuiltinsTest, GetUrlContentReadsTheBodyAsUtf8) {
    testsupport::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.route("/doc", testsupport::CannedResponse::ok("h\xC3\xA9"));
    testsupport::CannedResponse missing = testsupport::CannedResponse::ok("not here");
    missing.status = 404;
    server.route("/missing", missing);
    // A port nothing listens on: taken from the system, then released.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    calc::Services s = calc::services();
    s.getUrl = calc::Services::defaults().getUrl;
    calc::ScopedServices real(std::move(s));
    parser.SetVar("ok", Variant(server.url("/doc")));
    parser.SetVar("missing", Variant(server.url("/missing")));
    parser.SetVar("closed", Variant(QStringLiteral("http://127.0.0.1:%1/doc").arg(closedPort)));
    parser.SetVar("scheme", Variant(QStringLiteral("file:///etc/hostname")));
    run({
        {"GetUrlContent(ok)", val(ansi("hé"))},
        {"LEN(GetUrlContent(ok))", val(2)},
        {"GetUrlContent(missing)", err("Numeric error")},
        {"GetUrlContent(closed)", err("Numeric error")},
        {"GetUrlContent(scheme)", err("Numeric error")}, // http, https and ftp only
    });
}

TEST_F(BuiltinsTest, MemoryFunctionsReadTheMemoryStatus) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString meminfo = dir.filePath("meminfo");
    ASSERT_TRUE(testsupport::writeFile(meminfo, "MemTotal:        2097152 kB\nMemFree:          100000 kB\n"
                                                "MemAvailable:    1300000 kB\nBuffers:           1000 kB\n"));
    const calc::MemoryStatus m = calc::readMemoryStatus(meminfo);
    EXPECT_EQ(m.totalKB, 2097152u);
    EXPECT_EQ(m.availableKB, 1300000u);
    {
        calc::Services s = calc::services();
        s.memoryStatus = [meminfo] { return calc::readMemoryStatus(meminfo); };
        calc::ScopedServices fixture(std::move(s));
        run({
            {"GetPhysMem", val(str("2,097,152 KB"))},
            {"GetFreeRes", val(str("38 %"))}, // 797152 of 2097152 kB in use
        });
    }
    // Kernels without MemAvailable: free, buffers and cache count as available.
    ASSERT_TRUE(testsupport::writeFile(meminfo, "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n"));
    EXPECT_EQ(calc::readMemoryStatus(meminfo).availableKB, 400u);
    EXPECT_EQ(calc::readMemoryStatus(dir.filePath("absent")).totalKB, 0u);

    calc::Services live = calc::services();
    live.memoryStatus = calc::Services::defaults().memoryStatus;
    calc::ScopedServices real(std::move(live));
    for (const char* expr : {"GetFreeRes", "GetPhysMem"}) {
        parser.setExpression(expr);
        ASSERT_TRUE(parser.AnalyzeExpression()) << parser.Error().toStdString();
        const QString text = parser.Value().toString();
        const QRegularExpression shape(QString(expr) == "GetFreeRes" ? "^\\d{1,3} %$" : "^[\\d,]+ KB$");
        EXPECT_TRUE(shape.match(text).hasMatch()) << expr << ": " << text.toStdString();
    }
}

TEST_F(BuiltinsTest, MacAddressOfTheFirstAdapter) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    auto adapter = [&](const char* name, const char* type, const char* index, const char* address) {
        QDir(root.path()).mkpath(name);
        ASSERT_TRUE(testsupport::writeFile(root.filePath(QString(name) + "/type"), type));
        ASSERT_TRUE(testsupport::writeFile(root.filePath(QString(name) + "/ifindex"), index));
        ASSERT_TRUE(testsupport::writeFile(root.filePath(QString(name) + "/address"), address));
    };
    adapter("lo", "772\n", "1\n", "00:00:00:00:00:00\n");
    adapter("dummy0", "1\n", "2\n", "00:00:00:00:00:00\n"); // no address of its own
    adapter("eth1", "1\n", "4\n", "11:22:33:44:55:66\n");
    adapter("eth0", "1\n", "3\n", "AA:bb:0c:dd:ee:0f\n");
    adapter("tun0", "65534\n", "5\n", "\n");
    EXPECT_EQ(calc::readMacAddress(root.path()), QByteArray::fromHex("aabb0cddee0f"));
    {
        calc::Services s = calc::services();
        s.macAddress = [path = root.path()] { return calc::readMacAddress(path); };
        calc::ScopedServices fixture(std::move(s));
        run({{"GetMacPhysicalAddress", val(str("aa-bb-0c-dd-ee-0f"))}});
    }
    QTemporaryDir onlyLoopback;
    ASSERT_TRUE(onlyLoopback.isValid());
    EXPECT_EQ(calc::readMacAddress(onlyLoopback.path()), QByteArray(6, '\0'));
    {
        calc::Services s = calc::services();
        s.macAddress = [path = onlyLoopback.path()] { return calc::readMacAddress(path); };
        calc::ScopedServices fixture(std::move(s));
        run({{"GetMacPhysicalAddress", val(str("00-00-00-00-00-00"))}});
    }
    calc::Services live = calc::services();
    live.macAddress = calc::Services::defaults().macAddress;
    calc::ScopedServices real(std::move(live));
    parser.setExpression("GetMacPhysicalAddress");
    ASSERT_TRUE(parser.AnalyzeExpression()) << parser.Error().toStdString();
    EXPECT_TRUE(QRegularExpression("^([0-9a-f]{2}-){5}[0-9a-f]{2}$").match(parser.Value().toString()).hasMatch());
}

TEST_F(BuiltinsTest, BeepGoesThroughTheServices) {
    run({{"Beep", val(Variant())}, {"Beep", val(Variant())}});
    EXPECT_EQ(beeps, 2);
    calc::Services live = calc::services();
    live.beep = calc::Services::defaults().beep;
    calc::ScopedServices real(std::move(live));
    run({{"Beep", val(Variant())}}); // offscreen: no sound, no failure
}

} // namespace
} // namespace builtintest
