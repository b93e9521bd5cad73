// The headless runner end to end: decks written to a temporary folder, run
// through build/tools/wmlrun, with its standard output, standard error and
// exit status checked.
#include "common/wmlrun_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Result = testsupport::WmlrunResult;

Result runner(const QStringList& args, const QStringList& unset = {}) { return testsupport::runWmlrun(args, unset); }


struct UsageCase {
    QStringList args;
};

TEST(WmlrunE2E, UsageErrorsExitTwoWithTheUsageLine) {
    const UsageCase cases[] = {
        {{}},
        {{"--answer", "yes"}},
        {{"--answer"}},
        {{"--answer", "maybe", "deck.wml"}},
        {{"--answer", "YES", "deck.wml"}},
        {{"--verbose", "deck.wml"}},
        {{"a.wml", "b.wml"}},
        {{"deck.wml", "--answer", "ok", "extra"}},
    };
    for (const auto& c : cases) {
        const Result r = runner(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("wmlrun: usage: ")) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

struct RefusedCase {
    QByteArray deck;
    const char* where;  // LINE:COLUMN: TEXT after the path
};

TEST(WmlrunE2E, DeckThatIsNotWellFormedExitsTwoWithItsPosition) {
    const RefusedCase cases[] = {
        {"<?xml version=\"1.0\"?>\n<wml>\n  <card id=\"a\" id=\"b\"/>\n</wml>\n", "3:16: Duplicate attribute 'id'"},
        {"<wml>\n<card id=\"a\">\n</wml>", "3:3: Start-end tags mismatch"},
        {"<wml/>\n<wml/>", "2:1: More than one root element"},
        {"<wml><card id=\"a\">&nbsp;</card></wml>", "1:19: Undeclared entity 'nbsp'"},
        {"<?xml version=\"1.0\" encoding=\"x-none\"?><wml/>", "1:31: Unsupported encoding 'x-none'"},
        // bytes that do not read in the encoding: at the first of them
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<wml>\n<card id=\"c\" type=\"SUB\">\n"
         "<p>ok \xe4\xb8\xad \xa4\xa4\xa4\xe5</p>\n</card>\n</wml>\n",
         "4:9: Byte 0xA4 cannot be read as UTF-8"},
        {"\xef\xbb\xbf<wml><card id=\"c\" type=\"SUB\">x\xff</card></wml>", "1:31: Byte 0xFF cannot be read as Unicode (UTF-8)"},
        {"<?xml version=\"1.0\" encoding=\"Big5\"?>\n<wml><card id=\"c\" type=\"SUB\">\xa4\xa4\xa4\n</card></wml>",
         "2:31: Byte 0xA4 cannot be read as Big5"},
        // NUL is no character of XML, wherever it stands
        {QByteArray("\0<wml>\n<card id=\"c\" type=\"SUB\">\nx\n</card>\n</wml>\n", 49), "1:1: Invalid character"},
        {QByteArray("<wml>\n<card id=\"c\" type=\"SUB\">\nx\n</card>\n</wml>\0\n", 49), "5:7: Invalid character"},
        {QByteArray("<wml>\n<card id=\"c\" type=\"SUB\">\nx\0y\n</card>\n</wml>\n", 50), "3:2: Invalid character"},
        {QByteArray("<wml><card id=\"c\" x=\"1\" x=\"2\">\0</card></wml>", 44), "1:25: Duplicate attribute 'x'"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("deck.wml");
        ASSERT_TRUE(testsupport::writeFile(path, c.deck));
        const Result r = runner({path});
        EXPECT_EQ(r.status, 2) << c.deck.constData();
        EXPECT_EQ(QString::fromUtf8(r.err).toStdString(), ("wmlrun: " + path + ":" + c.where + "\n").toStdString())
            << c.deck.constData();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// A deck whose file name is not text in the locale's encoding (Big5 bytes
// under UTF-8) is opened by the name's bytes.
TEST(WmlrunE2E, AFileNameOfOtherBytesNamesTheDeck) {
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.path()) + "/\xa4\xa4\xa4\xe5.wml";
    {
        std::FILE* f = std::fopen(name.constData(), "wb");
        ASSERT_NE(f, nullptr);
        const QByteArray deck = "<wml><card id=\"c\" type=\"SUB\">found</card></wml>";
        std::fwrite(deck.constData(), 1, size_t(deck.size()), f);
        std::fclose(f);
    }
    testsupport::WmlrunUsage used;
    const Result r = testsupport::runWmlrunBytes({name}, used);
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "found");
    EXPECT_EQ(r.err, "");
}

TEST(WmlrunE2E, MissingDeckExitsTwo) {
    QTemporaryDir dir;
    const QString path = dir.filePath("none.wml");
    const Result r = runner({path});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.startsWith(("wmlrun: " + path + ":1:1: Cannot open file: ").toUtf8())) << r.err.constData();
    EXPECT_EQ(r.err.count('\n'), 1);
    EXPECT_TRUE(r.out.isEmpty());
}

TEST(WmlrunE2E, DeckWithoutOutputPrintsNothingButItsWindowAndExitsZero) {
    QTemporaryDir dir;
    const QString path = dir.filePath("deck.wml");
    ASSERT_TRUE(testsupport::writeFile(path, "<?xml version=\"1.0\" encoding=\"big5\"?>\r\n<wml>\r\n<card id=\"a\" title=\"\xA4\xA4\"/>\r\n</wml>\r\n"));
    // Without a display or a platform named it runs offscreen, and Qt's own
    // notes (no runtime folder) stay off standard error.
    const Result r = runner({"--answer", "no", path},
                            {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, "window: \xE4\xB8\xAD\n");
}

struct FailedCase {
    const char* what;
    QByteArray deck;
    QByteArray ini;  // quindle.ini beside the deck; none when empty
    const char* err;
};

TEST(WmlrunE2E, ErrorOutOfTheRunIsLoggedShownAndExitsOne) {
    const FailedCase cases[] = {
        {"a card without id ends the run at its line", "<wml>\n<card id=\"a\"/>\n\n<card title=\"x\"/>\n</wml>", "",
         "log: 000004=card without id\n"
         "dialog: error: card without id\n"
         "error: card without id\n"},
        // the settings file is read: a font size that is no whole number fails
        // the run; its backslash is written escaped
        {"the settings file of the deck's folder is read", "<wml><card id=\"a\"/></wml>",
         "\xEF\xBB\xBF" "DRIVER=DBX\r\nFONTSIZE=1\\2\r\n",
         "log: 000000='1\\\\2' is not a valid integer value\n"
         "dialog: error: '1\\\\2' is not a valid integer value\n"
         "error: '1\\\\2' is not a valid integer value\n"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("deck.wml");
        ASSERT_TRUE(testsupport::writeFile(path, c.deck));
        if (!c.ini.isEmpty())
            ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.ini"), c.ini));
        const Result r = runner({path});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(QString::fromUtf8(r.err), QString::fromUtf8(c.err)) << c.what;
        EXPECT_TRUE(r.out.isEmpty()) << c.what;
    }
}

} // namespace

namespace {

struct WindowCase {
    const char* what;
    QByteArray deck;
    QStringList args;
    QByteArray out;
    QByteArray err;  // without the frame's caption line, which names the version
    bool frame;
};

TEST(WmlrunE2E, CardWindowsAreReportedAndClosed) {
    const WindowCase cases[] = {
        {"a modal card, closed by the first answer", "<wml><card id=\"a\" title=\"Customer\"><![CDATA[out]]>Name:<br/></card></wml>",
         {"--answer", "cancel"}, "out", "window: Customer\n", false},
        {"a modal card without answers is closed with OK", "<wml><card id=\"a\" title=\"Customer\">Name:<br/></card></wml>",
         {}, "", "window: Customer\n", false},
        {"an MDI frame stays up until the run returns; text on it is logged and ignored",
         "<wml>\n<card id=\"m\" type=\"MDI\" title=\"Frame\">\nText\n<br/></card></wml>", {}, "",
         "log: 000002=label ignored: the card has no window for controls\n", true},
        {"an MDI frame with a main menu runs to its end; its menu is not clicked",
         "<wml>\n<card id=\"m\" type=\"MDI\">\n<mainmenu><menuitem caption=\"Decks\">"
         "<menuitem name=\"o\" caption=\"Orders\" onclick=\"orders.wml\"/></menuitem></mainmenu>\n"
         "<![CDATA[after the menu]]></card></wml>",
         {}, "after the menu", "", true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("deck.wml");
        ASSERT_TRUE(testsupport::writeFile(path, c.deck));
        const Result r = runner(c.args + QStringList{path});
        EXPECT_EQ(r.status, 0) << c.what << r.err.constData();
        EXPECT_EQ(r.out, c.out) << c.what;
        QByteArray err = r.err;
        if (c.frame) {
            const qsizetype at = err.indexOf("window: Quindle ");
            ASSERT_GE(at, 0) << c.what << err.constData();
            err.remove(at, err.indexOf('\n', at) - at + 1);
        }
        EXPECT_EQ(err, c.err) << c.what;
    }
}

} // namespace

// The sample decks beside the welcome deck must keep running over the sample
// database: the browsing window builds without a log line, and its report
// card, run on its own, previews its page.
TEST(WmlrunE2E, TheSampleTagsDeckRunsOverTheSampleDatabase) {
    const QDir examples(QStringLiteral(QK_SOURCE_DIR "/examples"));
    const Result window = runner({examples.filePath("tags.wml")});
    EXPECT_EQ(window.status, 0) << window.err.constData();
    EXPECT_EQ(window.out, "");
    EXPECT_EQ(window.err, "window: Tags of the sample database\n");

    QTemporaryDir dir;
    for (const char* name : {"quindle.ini", "quindle.db"})
        ASSERT_TRUE(QFile::copy(examples.filePath(name), dir.filePath(name))) << name;
    QFile sample(examples.filePath("tags.wml"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray deck = sample.readAll();
    const qsizetype first = deck.indexOf("<card id=\"tags\"");
    const qsizetype second = deck.indexOf("<card id=\"list\"");
    ASSERT_TRUE(first > 0 && second > first);
    deck.remove(first, second - first);
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("list.wml"), deck));
    const Result report = runner({dir.filePath("list.wml")});
    EXPECT_EQ(report.status, 0) << report.err.constData();
    EXPECT_EQ(report.err, "preview: 1 pages\n");
}
