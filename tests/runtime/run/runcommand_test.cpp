#include "calc/mysys.h"
#include "common/files.h"
#include "platform/rtl/formatsettings.h"
#include "platform/codepage/codepage.h"
#include "runtime/document/mywap.h"
#include "runtime/data/positional.h"
#include "runtime/run/runcommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RunSettingsTest : public ::testing::Test {
protected:
    // The session list belongs to the process, not to a run: lines left by another test would
    // satisfy or upset the checks here.
    void SetUp() override { SessionList().clear(); }
    // Formats and code page are global too. A test that sets code page 950 or a DATEFORMAT would
    // otherwise change how later tests in the same process decode and format.
    void TearDown() override {
        SessionList().clear();
        rtl::FormatSettings::reset();
        codepage::resetSystemCodePage();
    }
    QTemporaryDir dir;
};

// One ini file with what must come out of it. The session list may hold more lines than those
// listed, since each wanted line is only looked up.
struct SettingsCase {
    QByteArray ini;
    QString driver, database;
    bool unicode;
    QStringList session;  // name=value lines the session must hold
};

TEST_F(RunSettingsTest, KeysIgnoringCaseAndTheSessionValuesTheCommandAdds) {
    // UNICODE=0 gives true because the presence of the key counts, not its value. DATABASE=a=b
    // splits at the first equals sign and leaves "a=b". Without DATEFORMAT the mask is the bare
    // "!;1;", while yyyy/mm/dd becomes 9999/99/99 inside it. The byte order mark is a literal of
    // its own because the D and A of DATABASE are hex digits and would be read as part of the \xBF
    // escape.
    const SettingsCase cases[] = {
        {"driver=MYDAC\r\nDataBase=shop\r\nUNICODE=0\r\nLANGUAGE=tw\r\n", "MYDAC", "shop", true,
         {"driver=MYDAC", "LANGUAGE=tw", "username=admin", "password=secret8x", "editor=yes",
          "FONTNAME=Default", "FONTSIZE=10", "EditMask=!;1;"}},
        {"\xEF\xBB\xBF" "DATABASE=a=b\nFONTNAME=Arial\nFONTSIZE=12\nDATEFORMAT=yyyy/mm/dd\n", "", "a=b", false,
         {"FONTNAME=Arial", "FONTSIZE=12", "EditMask=!9999/99/99;1;"}},
    };
    // The session list is deliberately not cleared between the cases, so the second read works on
    // top of what the first left behind.
    for (const auto& c : cases) {
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.ini"), c.ini));
        const RunSettings s = RunCommand::readSettings(dir.path(), "secret8x");
        EXPECT_TRUE(s.found);
        EXPECT_EQ(s.driver, c.driver) << c.ini.constData();
        EXPECT_EQ(s.database, c.database) << c.ini.constData();
        EXPECT_EQ(s.unicode, c.unicode) << c.ini.constData();
        const QStringList lines = SessionList().toStringList();
        for (const QString& want : c.session)
            EXPECT_TRUE(lines.contains(want)) << want.toStdString() << " in " << lines.join('|').toStdString();
    }
    // FONTSIZE from an earlier run does not stay
    EXPECT_EQ(SessionList().value(u"FONTSIZE"), "12");
    // This ini names no font, so the values 12 and Arial of the previous read must fall back to
    // the defaults 10 and Default.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.ini"), "DRIVER=DBX\n"));
    RunCommand::readSettings(dir.path(), "x");
    EXPECT_EQ(SessionList().value(u"FONTSIZE"), "10");
    EXPECT_EQ(SessionList().value(u"FONTNAME"), "Default");
}

TEST_F(RunSettingsTest, DateFormatSetsTheProcessFormats) {
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.ini"), "DATEFORMAT=dd-mm-yy\n"));
    RunCommand::readSettings(dir.path(), "x");
    const rtl::FormatSettings& f = rtl::FormatSettings::global();
    EXPECT_EQ(f.shortDateFormat, "dd-mm-yy");
    EXPECT_EQ(f.longDateFormat, "dd-mm-yy");
    // The separator is a slash even though the format itself is written with dashes; it is not
    // derived from DATEFORMAT.
    EXPECT_EQ(f.dateSeparator, u'/');
    EXPECT_EQ(f.longTimeFormat, "hh:nn:ss");
    EXPECT_EQ(f.shortTimeFormat, "hh:nn:ss");
    // Letters of the date format become 9 and the dashes stay, so dd-mm-yy gives 99-99-99 between
    // "!" and ";1;".
    EXPECT_EQ(SessionList().value(u"EditMask"), "!99-99-99;1;");
}

TEST_F(RunSettingsTest, WithoutTheFileNothingIsTouched) {
    SessionList().add("kept=1");
    // The template exists here on purpose: its text must stay empty because the missing ini ends
    // the reading before it.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.htm"), "<html/>"));
    const RunSettings s = RunCommand::readSettings(dir.path(), "x");
    EXPECT_FALSE(s.found);
    EXPECT_TRUE(s.templateText.isEmpty());
    EXPECT_EQ(SessionList().toStringList(), QStringList({"kept=1"}));
}

TEST_F(RunSettingsTest, TemplateByItsByteOrderMarkElseTheSystemCodePage) {
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.ini"), "DRIVER=DBX\n"));
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    // Both cases spell U+4E2D. E4 B8 AD is its UTF-8 form and is chosen by the mark in spite of
    // code page 950; A4 A4 is its form in 950 and has no mark.
    const std::pair<QByteArray, QString> cases[] = {
        {"\xEF\xBB\xBF<b>\xE4\xB8\xAD</b>", QString::fromUtf8("<b>\u4e2d</b>")},
        {"<b>\xA4\xA4</b>", QString::fromUtf8("<b>\u4e2d</b>")},
    };
    for (const auto& [bytes, want] : cases) {
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.htm"), bytes));
        EXPECT_EQ(RunCommand::readSettings(dir.path(), "x").templateText, want);
    }
}

// The template and a text-file card read a file through the same reader: a
// file starting FF FE 00 00 is UTF-16LE (two bytes of mark, then a NUL
// character) in both, never UTF-32.
TEST_F(RunSettingsTest, TemplateAndTextFileCardReadAMarkTheSameWay) {
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.ini"), "DRIVER=DBX\n"));
    ASSERT_TRUE(codepage::setSystemCodePage(1252));
    const QString body = QStringLiteral("<b>\u4e2d</b>");
    // The length 4 has to be given, since a QByteArray built from the bare literal would end at
    // the first NUL and lose the two zero bytes.
    const QByteArray bytes = QByteArray("\xFF\xFE\x00\x00", 4) + codepage::fromUnicode(body, codepage::Utf16LE);
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.htm"), bytes));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("in.txt"), bytes));
    // FF FE is consumed as the mark, 00 00 remains as the character U+0000, and the body follows.
    // A UTF-32 reading would consume all four bytes and drop that character.
    const QString want = QChar(u'\0') + body;
    EXPECT_EQ(RunCommand::readSettings(dir.path(), "x").templateText, want);
    positional::Lines lines(false, codepage::systemCodePage());
    lines.load(dir.filePath("in.txt"), false);
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.text(0), want);
}

struct RunCase {
    const char* what;
    bool headless;
    bool settings;
    QStringList log;
};

TEST_F(RunSettingsTest, ErrorOutOfTheRunIsLoggedOnlyWhereTheRunLogs) {
    // The log is written when there are settings or the run is headless. It is cleared only when
    // there are settings, so the third case keeps the earlier line and adds its own.
    const RunCase cases[] = {
        {"editor without settings: no log", false, false, {}},
        {"editor with settings: cleared, then logged", false, true, {"000002=card without id"}},
        {"runner without settings: logged", true, false, {"000002=card without id"}},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case keeps the ini of the second case from being found by the
        // third.
        QTemporaryDir folder;
        if (c.settings)
            ASSERT_TRUE(testsupport::writeFile(folder.filePath("quindle.ini"), "DRIVER=DBX\n"));
        MemoryLogSink log;
        // Declared after the log it points to, so it is destroyed first.
        TWap earlier;  // a line left in the pane by an earlier run
        earlier.FLogMessage = &log;
        earlier.SetCurrentLine(1);
        earlier.msg("earlier");
        dialogs::ScriptedService dlg;
        RunCommand run;
        run.dialogs = &dlg;
        run.log = &log;
        run.headless = c.headless;
        // The deck comes from the text argument; d.wml is never written. The card without an id
        // stands on the second line, hence the prefix 000002 in the log.
        const auto out = run.run(folder.filePath("d.wml"), folder.path(), "<wml>\n<card/></wml>");
        EXPECT_EQ(out.status, RunCommand::Status::Failed) << c.what;
        EXPECT_EQ(out.error, "card without id") << c.what;
        QStringList want = c.log;
        if (!c.settings)
            want.prepend("000001=earlier");
        EXPECT_EQ(log.lines(), want) << c.what;
        // The error box appears in all three cases, whether or not the run logs.
        ASSERT_EQ(dlg.transcript().size(), 1) << c.what;
        EXPECT_EQ(dlg.transcript()[0].request.kind, dialogs::Kind::Error);
    }
}

TEST_F(RunSettingsTest, DeckThatIsNotWellFormedIsRefused) {
    dialogs::ScriptedService dlg;
    RunCommand run;
    run.dialogs = &dlg;
    run.headless = true;
    const auto out = run.run("/x/d.wml", dir.path(), "<wml><card id='a' id='b'/></wml>");
    EXPECT_EQ(out.status, RunCommand::Status::Refused);
    // Line and column count from 1: the second id attribute begins at the nineteenth character of
    // the deck.
    EXPECT_EQ(out.error, "/x/d.wml:1:19: Duplicate attribute 'id'");
    EXPECT_EQ(out.loadError.line, 1);
    // Unlike a failed run, a refused one shows no box; the caller gets the message in the result.
    EXPECT_TRUE(dlg.transcript().isEmpty());
}

} // namespace
