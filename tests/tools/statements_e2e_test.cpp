// Dialog, output, registry and method-call statements through the headless
// runner: dialogs answered from --answer, out in the result, bug and errors
// as log lines, and registry values kept between runs in the user's config
// folder, apart from the editor's own settings.
#include "common/wmlrun_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::runWmlrun;
using testsupport::writeFile;

namespace {

// Points the runner's config folder at a temporary one while it lives.
struct ConfigHome {
    // The members are initialized before the constructor's body runs, so saved holds the old value
    // before the variable is overwritten.
    QTemporaryDir dir;
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    ConfigHome() { qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit()); }
    // The body of the destructor runs before the members are destroyed, so the variable is put
    // back before the temporary folder is removed.
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", saved); }
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

// The file name is fixed, so a second deck in the same folder replaces the first. The body goes
// inside a SUB card, whose text is what the tests find in the output.
QString writeDeck(const QTemporaryDir& dir, const QString& body) {
    const QString path = dir.filePath("deck.wml");
    writeFile(path, ("<wml>\n<card id=\"main\" type=\"SUB\">\n" + body + "</card>\n</wml>\n").toUtf8());
    return path;
}

TEST(StatementsE2E, DialogsAreAnsweredFromTheCommandLine) {
    QTemporaryDir dir;
    const QString deck = writeDeck(dir,
                                   "<alert message=\"Saved\"/>\n"
                                   "<prompt message=\"Name?\" default=\"Ann\" result=\"n\"/>\n"
                                   "<confirm message=\"Sure?\" ok=\"1\" cancel=\"0\" result=\"c\"/>\n"
                                   "<out>  $n|$c  </out>\n"
                                   "<bug>select * from t where name=$n</bug>\n");
    // Answers are used up in the order of the dialogs: alert, prompt, confirm. With none given,
    // the prompt yields its default Ann and the confirm its ok value 1. A cancelled prompt leaves
    // n empty, and the last answer picks 1 for yes or 0 for no.
    const struct {
        QStringList answers;
        const char* out;
    } cases[] = {
        {{}, "Ann|1"},
        {{"--answer", "ok", "--answer", "ok", "--answer", "no"}, "Ann|0"},
        {{"--answer", "ok", "--answer", "cancel", "--answer", "yes"}, "|1"},
    };
    for (const auto& c : cases) {
        const testsupport::WmlrunResult r = runWmlrun(c.answers + QStringList{deck});
        EXPECT_EQ(r.status, 0) << r.err.constData();
        EXPECT_EQ(r.out, QByteArray(c.out));
        // The part before the bar is the value of n: Ann in the first two cases, empty in the
        // third.
        const QByteArray name = QByteArray(c.out).split('|').value(0);
        // The bug statement puts n into its text as a quoted literal, so an empty n is logged as
        // two quotes, while out writes the bare value with the outer spaces trimmed.
        EXPECT_EQ(r.err, "dialog: message: Saved\n"
                         "dialog: prompt: Name?\n"
                         "dialog: yesno: Sure?\n"
                         "log: 000007=select * from t where name='" + name + "'\n")
            << c.answers.join(' ').toStdString();
    }
}

// The deck declares nothing named x, yet the error is about the number of arguments. It ends the
// run, so the out statement after the call leaves no text.
TEST(StatementsE2E, ElevenArgumentsEndTheRunWithOneLogLine) {
    QTemporaryDir dir;
    const QString deck = writeDeck(dir, "<call name=\"x\" method=\"next\" params=\"1;2;3;4;5;6;7;8;9;10;11\"/>\n"
                                        "<out>never</out>\n");
    const testsupport::WmlrunResult r = runWmlrun({deck});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(r.err, "log: 000003=Variant or safe array index out of bounds\n"
                     "dialog: error: Variant or safe array index out of bounds\n"
                     "error: Variant or safe array index out of bounds\n");
}

// Two separate runs share one config folder, so the value can only reach the second through the
// file. The value is an expression in which a doubled quote stands for one, giving O'Hara, and the
// second run finds the name although its case differs.
TEST(StatementsE2E, RegistryValuesLastFromOneRunToTheNext) {
    ConfigHome home;
    QTemporaryDir dir;
    const testsupport::WmlrunResult first =
        runWmlrun({writeDeck(dir, "<setreg name=\"Last/Customer\" value=\"'O''Hara'\"/>\n")});
    EXPECT_EQ(first.status, 0) << first.err.constData();
    EXPECT_EQ(first.err, QByteArray());
    const QString file = home.file("Tarvesk/registry.conf");
    ASSERT_TRUE(QFileInfo::exists(file));
    // The mask 0x0777 keeps Qt's user, group and other bits and drops the owner bits at 0x7000,
    // which Qt reports as well. What remains must be access for the user alone.
    EXPECT_EQ(QFile::permissions(home.file("Tarvesk")) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_EQ(QFile::permissions(file) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);

    const testsupport::WmlrunResult second =
        runWmlrun({writeDeck(dir, "<getreg name=\"last/customer\" result=\"c\"/>\n<out>$c</out>\n")});
    EXPECT_EQ(second.status, 0) << second.err.constData();
    EXPECT_EQ(second.out, QByteArray("O'Hara"));
}

// Tries the editor's key with a slash, with a backslash and without its section, for reading and
// for writing. The variables start as unset, so any value that a read did find would show in the
// output.
TEST(StatementsE2E, TheEditorsSettingsAreOutOfReach) {
    ConfigHome home;
    ASSERT_TRUE(QDir(home.dir.path()).mkpath("QuindleKit"));
    const QString editorFile = home.file("QuindleKit/quindlekit.conf");
    const QByteArray settings("[Editor]\nSessionPassword=s3cr3t-Pw\n");
    ASSERT_TRUE(writeFile(editorFile, settings));
    QTemporaryDir dir;
    const testsupport::WmlrunResult r = runWmlrun({writeDeck(
        dir, "<setvar name=\"a\" val=\"unset\"/><setvar name=\"b\" val=\"unset\"/><setvar name=\"c\" val=\"unset\"/>\n"
             "<getreg name=\"Editor/SessionPassword\" result=\"a\"/>\n"
             "<getreg name=\"Editor\\SessionPassword\" result=\"b\"/>\n"
             "<getreg name=\"SessionPassword\" result=\"c\"/>\n"
             "<setreg name=\"Editor/SessionPassword\" value=\"'x'\"/>\n"
             "<setreg name=\"Editor\\SessionPassword\" value=\"'x'\"/>\n"
             "<setreg name=\"SessionPassword\" value=\"'x'\"/>\n"
             "<out>$a|$b|$c</out>\n")});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, QByteArray("unset|unset|unset"));
    // Compared as a whole, so a write that only reordered or added a line would fail too.
    EXPECT_EQ(readFile(editorFile), settings);
    EXPECT_FALSE(readFile(home.file("Tarvesk/registry.conf")).contains("s3cr3t"));
}

// The registry file exists beforehand with an old value and is made read-only, so the setreg
// statement fails and the statement after it is not reached.
TEST(StatementsE2E, ARegistryThatRefusesTheWriteEndsTheRun) {
    ConfigHome home;
    ASSERT_TRUE(QDir(home.dir.path()).mkpath("Tarvesk"));
    const QString file = home.file("Tarvesk/registry.conf");
    ASSERT_TRUE(writeFile(file, "[General]\nk=old\n"));
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    QTemporaryDir dir;
    const testsupport::WmlrunResult r =
        runWmlrun({writeDeck(dir, "<setreg name=\"k\" value=\"'new'\"/>\n<out>never</out>\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(r.err, "log: 000003=Failed to set data for 'k'\n"
                     "dialog: error: Failed to set data for 'k'\n"
                     "error: Failed to set data for 'k'\n");
    // The failed write must leave the old content as it was, neither emptied nor half replaced.
    EXPECT_EQ(readFile(file), QByteArray("[General]\nk=old\n"));
}

} // namespace
