// The product's web pages and the update check, without any document: the
// settings as read per key, what reaches the browser, and the version check.
#include "runtime/windows/weblinks.h"

#include "calc/mysys.h"
#include "common/loopback_http_server.h"
#include "common/webconfig.h"
#include "platform/dialogs/dialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::RecordedWeb;

namespace {

class WebLinks : public ::testing::Test {
protected:
    void SetUp() override { testsupport::removeWebSettings(); }
    void TearDown() override { testsupport::removeWebSettings(); }
    // The dialogs shown so far, as "kind: text | detail".
    QStringList said() const {
        QStringList out;
        for (const auto& e : dlg.transcript())
            out << dialogs::kindName(e.request.kind) + ": " + e.request.text +
                       (e.request.detail.isEmpty() ? QString() : " | " + e.request.detail);
        return out;
    }
    dialogs::ScriptedService dlg;
    RecordedWeb web;
};

TEST_F(WebLinks, SettingsPerKeyTheUsersFileWinsEvenWhenEmpty) {
    QTemporaryDir dir;
    const QString beside = dir.filePath("quindlekit.conf");
    ASSERT_TRUE(testsupport::writeFile(beside, "[Web]\nHelpPage=https://beside.test/help/\nHomePage=https://beside.test/\n"));
    EXPECT_EQ(weblinks::setting("Web/HelpPage", beside), "https://beside.test/help/");
    ASSERT_TRUE(testsupport::writeWebSettings({"HelpPage=", "UpdateInfo=https://user.test/u.inf,v2"}));
    EXPECT_EQ(weblinks::setting("Web/HelpPage", beside), "");
    EXPECT_EQ(weblinks::setting("Web/HomePage", beside), "https://beside.test/");
    EXPECT_EQ(weblinks::setting("Web/UpdateInfo", beside), "https://user.test/u.inf,v2");
    EXPECT_EQ(weblinks::setting("Web/HomePage", dir.filePath("none.conf")), "");
    // read, never copied into the user's file
    EXPECT_FALSE(testsupport::readFile(userConfigFile()).contains("beside.test"));
}

TEST_F(WebLinks, OnlyWebPagesReachTheBrowser) {
    const struct {
        const char* line;
        const char* opened;  // empty: nothing
        const char* said;
    } cases[] = {
        {"HelpPage=https://example.test/support/", "https://example.test/support/", ""},
        {"HelpPage=http://example.test/support/", "http://example.test/support/", ""},
        {"HelpPage=", "", "message: No web address is set for this item (Web/HelpPage in quindlekit.conf)"},
        {"HelpPage=file:///etc/passwd", "", "error: Only web pages are opened: file:///etc/passwd"},
        {"HelpPage=javascript:alert(1)", "", "error: Only web pages are opened: javascript:alert(1)"},
        {"HelpPage=https://user:secret@example.test/?token=1", "https://user:secret@example.test/?token=1", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(testsupport::writeWebSettings({c.line}));
        dlg = dialogs::ScriptedService();
        web.opened.clear();
        weblinks::openHelp(dlg, web.services());
        EXPECT_EQ(web.opened.isEmpty() ? QString() : web.opened[0].toString(), c.opened) << c.line;
        EXPECT_EQ(said().join(u'|'), c.said) << c.line;
    }
    // a browser that cannot open the page says so, without the secrets
    ASSERT_TRUE(testsupport::writeWebSettings({"HomePage=https://user:secret@example.test/x?token=1"}));
    dlg = dialogs::ScriptedService();
    weblinks::Services refusing = web.services();
    refusing.open = [](const QUrl&) { return false; };
    weblinks::openHomePage(dlg, refusing);
    EXPECT_EQ(said(), QStringList({"error: The web page could not be opened: https://example.test/x"}));
}

TEST_F(WebLinks, VersionsComparePartByPartMissingPartsZero) {
    const struct {
        const char* a;
        const char* b;
        int order;
        bool ok;
    } cases[] = {
        {"1.0.0.1", "1.0.0.1", 0, true}, {"1.0", "1.0.0.0", 0, true}, {"1.10", "1.9", 1, true},
        {"2", "1.99.99", 1, true},       {"1.0.0.1", "1.0.0.2", -1, true}, {"99.0", "1.0.0.1", 1, true},
        {"1.x", "1.0", 0, false},        {"", "1.0", 0, false},          {"1..2", "1.0", 0, false},
        {"-1", "1", 0, false},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        const int order = weblinks::compareVersions(c.a, c.b, &ok);
        EXPECT_EQ(ok, c.ok) << c.a << " " << c.b;
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order) << c.a << " " << c.b;
    }
}

TEST_F(WebLinks, TheUpdateCheckComparesAndOffersTheDownloadPageOnly) {
    const QString current = GetVersionString();
    const struct {
        const char* what;
        weblinks::FetchResult answer;
        QList<dialogs::Choice> choices;
        const char* opened;
        QString said;
    } cases[] = {
        {"newer, Yes", {true, "[Update]\nVersion=99.0\nPage=https://example.test/download/\n", {}},
         {dialogs::Choice::Yes}, "https://example.test/download/",
         "yesno: QuindleKit 99.0 is available (this is " + current + "). Open the download page?"},
        {"newer, No", {true, "; description\r\n[Update]\r\nversion = 99.0\r\npage=https://example.test/download/\r\n", {}},
         {dialogs::Choice::No}, "",
         "yesno: QuindleKit 99.0 is available (this is " + current + "). Open the download page?"},
        {"the same", {true, "[Update]\nVersion=" + current.toUtf8() + "\nPage=https://example.test/download/\n", {}},
         {}, "", "message: QuindleKit is up to date (version " + current + ")."},
        {"older", {true, "[Update]\nVersion=0.9\n", {}}, {}, "",
         "message: QuindleKit is up to date (version " + current + ")."},
        {"failed fetch", {false, {}, "HTTP status 404"}, {}, "", "error: The update check failed | HTTP status 404"},
        {"no version", {true, "[Other]\nVersion=99.0\n[Update]\nPage=https://example.test/\n", {}}, {}, "",
         "error: The update check failed | the description holds no version"},
        {"not a version", {true, "[Update]\nVersion=latest\n", {}}, {}, "",
         "error: The update check failed | the description's version is not a version: latest"},
        {"a download page that is a file", {true, "[Update]\nVersion=99.0\nPage=file:///tmp/setup.sh\n", {}},
         {dialogs::Choice::Yes}, "",
         "yesno: QuindleKit 99.0 is available (this is " + current +
             "). Open the download page?|error: Only web pages are opened: file:///tmp/setup.sh"},
    };
    ASSERT_TRUE(testsupport::writeWebSettings({"UpdateInfo=https://example.test/quindlekit.inf"}));
    for (const auto& c : cases) {
        dlg = dialogs::ScriptedService(c.choices);
        web.opened.clear();
        web.fetched.clear();
        web.answer = c.answer;
        weblinks::checkForUpdates(dlg, web.services());
        EXPECT_EQ(web.fetched, QStringList({"https://example.test/quindlekit.inf"})) << c.what;
        EXPECT_EQ(web.opened.isEmpty() ? QString() : web.opened[0].toString(), c.opened) << c.what;
        EXPECT_EQ(said().join(u'|'), c.said) << c.what;
    }
}

TEST_F(WebLinks, AnUpdateAddressThatIsNotHttpsIsRefusedBeforeAnyRequest) {
    testsupport::LoopbackHttpServer server;
    server.route("/quindlekit.inf", testsupport::CannedResponse::ok("[Update]\nVersion=99.0\n"));
    const QString http = server.url("/quindlekit.inf?key=secret");
    ASSERT_TRUE(testsupport::writeWebSettings({"UpdateInfo=" + http}));
    weblinks::checkForUpdates(dlg, weblinks::Services::real());
    EXPECT_EQ(said(), QStringList({"error: The update check failed | only https addresses are fetched: " +
                                   server.url("/quindlekit.inf")}));
    EXPECT_EQ(server.connections(), 0);
    // an empty setting asks nothing either
    ASSERT_TRUE(testsupport::writeWebSettings({"UpdateInfo="}));
    dlg = dialogs::ScriptedService();
    weblinks::checkForUpdates(dlg, web.services());
    EXPECT_EQ(said(), QStringList({"message: No web address is set for this item (Web/UpdateInfo in quindlekit.conf)"}));
    EXPECT_TRUE(web.fetched.isEmpty());
}

TEST_F(WebLinks, TheRealFetchFailsOnAnHttpsServerItCannotVerify) {
    // No server answers TLS on this port: the fetch fails with a reason and
    // the check reports it.
    testsupport::LoopbackHttpServer server;
    server.setIdleTimeoutMs(300);
    const QString https = server.url("/u.inf").replace("http:", "https:");
    const weblinks::FetchResult r = weblinks::Services::real().fetch(https);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.body.isEmpty());
}

} // namespace
