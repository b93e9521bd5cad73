// The Help menu's web commands from the editor's window, with its browser
// and fetch injected: one case per command and message (the weblinks
// unit's own suite covers the rest).
#include "common/webconfig.h"
#include "editor_fixture.h"

#include <QGuiApplication>

using editortest::EditorFixture;
using testsupport::RecordedWeb;

namespace {

class HelpMenuGui : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        testsupport::removeWebSettings();
        form->setWebServices(web.services());
        start();
        home = qEnvironmentVariable("HOME");
        before = testsupport::folderState(home);
    }
    void TearDown() override {
        testsupport::removeWebSettings();
        EditorFixture::TearDown();
    }
    QStringList opened() const {
        QStringList out;
        for (const QUrl& u : web.opened)
            out << u.toString();
        return out;
    }
    RecordedWeb web;
    QString home;
    QStringList before;
};

TEST_F(HelpMenuGui, HelpAndHomePageOpenTheirSettingsOnlyWebPages) {
    ASSERT_TRUE(testsupport::writeWebSettings({"HelpPage=https://example.test/support/", "HomePage=https://example.test/"}));
    before = testsupport::folderState(home);
    trigger("QuindleHelp1");
    trigger("QuindleHomePage1");
    EXPECT_EQ(opened(), QStringList({"https://example.test/support/", "https://example.test/"}));
    EXPECT_TRUE(asked().isEmpty());
    ASSERT_TRUE(testsupport::writeWebSettings({"HelpPage=", "HomePage=file:///etc/passwd"}));
    before = testsupport::folderState(home);
    web.opened.clear();
    trigger("QuindleHelp1");
    trigger("QuindleHomePage1");
    EXPECT_TRUE(web.opened.isEmpty());
    EXPECT_EQ(asked(), QStringList({"message: No web address is set for this item (Web/HelpPage in quindlekit.conf)",
                                    "error: Only web pages are opened: file:///etc/passwd"}));
    EXPECT_EQ(testsupport::folderState(home), before);
}

TEST_F(HelpMenuGui, CheckForUpdatesAsksOpensOrSaysUpToDateFetchingOnce) {
    ASSERT_TRUE(testsupport::writeWebSettings({"UpdateInfo=https://example.test/quindlekit.inf"}));
    before = testsupport::folderState(home);
    bool disabled = false, waiting = false;
    web.duringFetch = [&] {
        disabled = !action("Update")->isEnabled();
        waiting = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    const QString current = GetVersionString();
    const struct {
        const char* what;
        weblinks::FetchResult answer;
        dialogs::Choice choice;
        QStringList opened;
        QString said;
    } cases[] = {
        {"newer, Yes", {true, "[Update]\nVersion=99.0\nPage=https://example.test/download/\n", {}}, dialogs::Choice::Yes,
         {"https://example.test/download/"},
         "yesno: QuindleKit 99.0 is available (this is " + current + "). Open the download page?"},
        {"newer, No", {true, "[Update]\nVersion=99.0\nPage=https://example.test/download/\n", {}}, dialogs::Choice::No, {},
         "yesno: QuindleKit 99.0 is available (this is " + current + "). Open the download page?"},
        {"current", {true, "[Update]\nVersion=" + current.toUtf8() + "\n", {}}, dialogs::Choice::Ok, {},
         "message: QuindleKit is up to date (version " + current + ")."},
        {"404", {false, {}, "HTTP status 404"}, dialogs::Choice::Ok, {}, "error: The update check failed"},
        {"no version", {true, "[Update]\nPage=https://example.test/\n", {}}, dialogs::Choice::Ok, {},
         "error: The update check failed"},
        {"a file as the page", {true, "[Update]\nVersion=99.0\nPage=file:///tmp/x\n", {}}, dialogs::Choice::Yes, {},
         "yesno: QuindleKit 99.0 is available (this is " + current +
             "). Open the download page?|error: Only web pages are opened: file:///tmp/x"},
    };
    for (const auto& c : cases) {
        answers({c.choice});
        web.fetched.clear();
        web.opened.clear();
        web.answer = c.answer;
        disabled = waiting = false;
        trigger("Update");
        EXPECT_EQ(web.fetched, QStringList({"https://example.test/quindlekit.inf"})) << c.what;
        EXPECT_EQ(opened(), c.opened) << c.what;
        EXPECT_EQ(asked().join(u'|'), c.said) << c.what;
        EXPECT_TRUE(disabled && waiting) << c.what;
        EXPECT_TRUE(action("Update")->isEnabled()) << c.what;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.what;
    }
    EXPECT_EQ(testsupport::folderState(home), before);
}

TEST_F(HelpMenuGui, AnUpdateAddressThatIsNotHttpsIsRefusedWithoutARequest) {
    ASSERT_TRUE(testsupport::writeWebSettings({"UpdateInfo=http://example.test/quindlekit.inf"}));
    trigger("Update");
    ASSERT_EQ(dlg.transcript().size(), 1);
    EXPECT_EQ(dlg.transcript()[0].request.text, "The update check failed");
    EXPECT_EQ(dlg.transcript()[0].request.detail, "only https addresses are fetched: http://example.test/quindlekit.inf");
    EXPECT_TRUE(web.fetched.isEmpty());
}

} // namespace
