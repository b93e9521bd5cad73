// The dialog, output, registry and access statements: out, bug, alert,
// prompt, confirm, sleep, getreg, setreg and author, with scripted dialogs
// and a registry store in a temporary file.
#include "common/files.h"
#include "common/variant_print.h"
#include "platform/registry/registry.h"
#include "runtime/cardfixture.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using cardtest::deck;
using cardtest::Doc;

struct OutCase {
    const char* body;
    const char* html;
    QStringList log;
};

TEST(OutputStatements, OutAppendsItsFirstChildAndBugLogsItsText) {
    const OutCase cases[] = {
        {"<out>  total  </out>", "total", {}},
        {"<out>\t$n </out>", "O'Hara", {}},
        {"<out><![CDATA[ <b>$n</b> ]]></out>", "<b>O'Hara</b>", {}},
        {"<out><b>x</b>tail</out>", "", {}},  // an element first gives nothing
        {"<out>a<b>x</b>tail</out>", "a", {}},
        {"<out/>", "", {}},
        {"<bug>select * from t where name=$n</bug>", "", {"000002=select * from t where name='O''Hara'"}},
        {"<bug message=\"for $n\"/>", "", {"000002=for O'Hara"}},
        {"<bug message=\"gone\">id = $(1+1)</bug>", "", {"000002=id = 2"}},
        {"<bug message=\"m\" cnd=\"0\"/>", "", {}},
        {"<bug message=\"m\" cnd=\"g = 1\"/>", "", {"000002=m"}},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.ev().SetVar("n", var::Variant("O'Hara"));
        doc.ev().SetVar("g", var::Variant(1));
        doc.load(deck(c.body));
        EXPECT_EQ(doc.wap.Run(), QString::fromUtf8(c.html)) << c.body;
        EXPECT_EQ(doc.log.lines(), c.log) << c.body;
        EXPECT_TRUE(doc.shown().isEmpty()) << c.body;
    }
}

struct DialogCase {
    const char* body;
    QList<dialogs::Choice> choices;
    QStringList texts;  // typed into prompts
    QStringList shown;  // "kind: text"
    QString title;      // of the first dialog
    QString defaultText;
    var::Variant r;
};

TEST(DialogStatements, AskAndSteerByTheAnswer) {
    using dialogs::Choice;
    const var::Variant unset("unset");
    const DialogCase cases[] = {
        {"<alert message=\"Saved $n\"/>", {}, {}, {"message: Saved O'Hara"}, "", "", unset},
        // the content, substituted as SQL Server literals, replaces the message
        {"<alert message=\"gone\">Saved\n<![CDATA[ $n]]></alert>", {}, {}, {"message: Saved\n 'O''Hara'"}, "", "", unset},
        {"<alert message=\"x\" cnd=\"0\"/>", {}, {}, {}, "", "", unset},
        {"<prompt message=\"Name?\" default=\"$n\" result=\"r\"/>", {}, {"Bea"}, {"prompt: Name?"}, "Prompt", "O'Hara",
         var::Variant("Bea")},
        {"<prompt message=\"Name?\" default=\"$n\" result=\"r\"/>", {}, {}, {"prompt: Name?"}, "Prompt", "O'Hara",
         var::Variant("O'Hara")},
        {"<prompt message=\"Name?\" default=\"$n\" result=\"r\"/>", {Choice::Cancel}, {}, {"prompt: Name?"}, "Prompt",
         "O'Hara", var::Variant("")},
        {"<prompt message=\"Name?\"/>", {}, {"Bea"}, {"prompt: Name?"}, "Prompt", "", unset},
        {"<confirm message=\"Sure?\" ok=\"1\" cancel=\"0\" result=\"r\"/>", {Choice::Yes}, {}, {"yesno: Sure?"},
         "Confirm", "", var::Variant("1")},
        {"<confirm message=\"Sure?\" ok=\"1\" cancel=\"0\" result=\"r\"/>", {Choice::No}, {}, {"yesno: Sure?"},
         "Confirm", "", var::Variant("0")},
        {"<confirm message=\"Sure?\" ok=\"yes $n\" result=\"r\"/>", {Choice::Yes}, {}, {"yesno: Sure?"}, "Confirm", "",
         var::Variant("yes O'Hara")},
        {"<confirm message=\"Sure?\" ok=\"1\" cancel=\"0\" result=\"r\" cnd=\"0\"/>", {}, {}, {}, "", "", unset},
        // Two guard groups: bug and alert test the guard as written (a
        // "$g" that does not evaluate), prompt and confirm its interpolated
        // text ("1").
        {"<alert message=\"a\" cnd=\"$g\"/><prompt message=\"p\" result=\"r\" cnd=\"$g\"/>", {}, {"typed"},
         {"prompt: p"}, "Prompt", "", var::Variant("typed")},
    };
    for (const auto& c : cases) {
        Doc doc;
        for (dialogs::Choice choice : c.choices)
            doc.dialogs.addChoice(choice);
        for (const QString& text : c.texts)
            doc.dialogs.addText(text);
        doc.ev().SetVar("n", var::Variant("O'Hara"));
        doc.ev().SetVar("g", var::Variant(1));
        doc.ev().SetVar("r", var::Variant("unset"));
        doc.load(deck(c.body));
        doc.wap.Run();
        EXPECT_EQ(doc.shown(), c.shown) << c.body;
        if (!doc.dialogs.transcript().isEmpty()) {
            EXPECT_EQ(doc.dialogs.transcript()[0].request.title, c.title) << c.body;
            EXPECT_EQ(doc.dialogs.transcript()[0].request.defaultText, c.defaultText) << c.body;
        }
        const var::Variant r = doc.ev().GetVar(u"r");
        EXPECT_TRUE(r.identical(c.r)) << c.body << ": " << testsupport::describe(r);
        EXPECT_TRUE(doc.log.lines().isEmpty()) << c.body;
    }
}

TEST(DialogStatements, ARawGuardThatDoesNotEvaluateStopsBug) {
    Doc doc;
    doc.ev().SetVar("g", var::Variant(1));
    doc.load(deck("<bug message=\"m\" cnd=\"$g\"/>"));
    const QString html = doc.wap.Run();
    // The failed guard counts as false and says so as a paragraph of the
    // output; nothing is logged.
    EXPECT_TRUE(html.startsWith("<p>")) << html.toStdString();
    EXPECT_TRUE(doc.log.lines().isEmpty());
}

TEST(DialogStatements, AlertOnTheServerPlatformFillsTheTemplatesBlock) {
    const QString tps = QStringLiteral("<!-- alert.prefix --><script>alert('$alert')</script><!-- alert.suffix -->");
    Doc doc;
    doc.wap.FPlaform = TPlaform::Srv;
    doc.wap.TPS = tps;
    doc.wap.TPL.add(QStringLiteral("alert.prefix=1"));
    doc.wap.TPL.add(QStringLiteral("alert.suffix=%1").arg(tps.size()));
    doc.load(deck("<alert message=\"Saved\"/><alert message=\"never\" cnd=\"0\"/>"));
    EXPECT_EQ(doc.wap.Run(), "<!-- alert.prefix --><script>alert('Saved')</script><!-- alert.suffix -->");
    EXPECT_EQ(doc.ev().GetVar(u"alert").toString(), "Saved");
    EXPECT_TRUE(doc.shown().isEmpty());
}

TEST(SleepStatement, PausesForTheCountAndNeverForEver) {
    for (const char* count : {"-5", "0", "-2147483648"}) {
        Doc doc;
        doc.load(deck(QStringLiteral("<sleep milliseconds=\"%1\"/>").arg(count)));
        QElapsedTimer t;
        t.start();
        doc.wap.Run();
        EXPECT_LT(t.elapsed(), 1000) << count;
    }
    Doc doc;
    doc.load(deck("<sleep milliseconds=\"100\"/><sleep milliseconds=\"5000\" cnd=\"0\"/>"));
    QElapsedTimer t;
    t.start();
    doc.wap.Run();
    EXPECT_GE(t.elapsed(), 100);
    EXPECT_LT(t.elapsed(), 4000);

    Doc bad;
    bad.load(deck("<sleep milliseconds=\"1.5\"/>"));
    EXPECT_EQ(testsupport::errorOf([&] { bad.wap.Run(); }), "'1.5' is not a valid integer value");
}

// A document whose registry is a store in a temporary file.
struct RegDoc : Doc {
    QTemporaryDir dir;
    QString path = dir.filePath("Tarvesk/registry.conf");
    registry::FileStore store{path};
    RegDoc() { wap.Registry = &store; }
};

struct RegCase {
    const char* body;
    const char* r;  // the variable afterwards
};

TEST(RegistryStatements, ValuesKeptByName) {
    const RegCase cases[] = {
        {"<setreg name=\"k\" value=\"'abc'\"/><getreg name=\"K\" result=\"r\"/>", "abc"},
        {"<getreg name=\"never\" result=\"r\"/>", "unset"},
        {"<setreg name=\"k\" value=\"1+1\"/><getreg name=\"k\" result=\"r\" value=\"ignored\"/>", "2"},
        {"<setreg name=\"k\" value=\"'a'\"/><setreg name=\"k\" value=\"\"/><getreg name=\"k\" result=\"r\"/>", "a"},
        {"<setreg name=\"k\" value=\"'a'\"/><setreg name=\"k\"/><getreg name=\"k\" result=\"r\"/>", "a"},
        {"<setreg name=\"k\" value=\"'a'\"/><setreg name=\"k\" value=\"nosuch(\"/><getreg name=\"k\" result=\"r\"/>", "a"},
        {"<setreg name=\"$n\" value=\"'v'\"/><getreg name=\"O'HARA\" result=\"r\"/>", "v"},
        {"<setreg name=\"k\" value=\"'a'\" cnd=\"$g = 2\"/><getreg name=\"k\" result=\"r\"/>", "unset"},
        {"<setreg name=\"k\" value=\"'a'\"/><getreg name=\"k\" result=\"r\" cnd=\"$g = 1\"/>", "a"},
    };
    for (const auto& c : cases) {
        RegDoc doc;
        doc.ev().SetVar("r", var::Variant("unset"));
        doc.ev().SetVar("n", var::Variant("O'Hara"));
        doc.ev().SetVar("g", var::Variant(1));
        doc.load(deck(c.body));
        doc.wap.Run();
        EXPECT_EQ(doc.ev().GetVar(u"r").toString(), QString::fromUtf8(c.r)) << c.body;
    }
}

TEST(RegistryStatements, NamesThatLookLikePathsAreValuesOfTheirOwn) {
    RegDoc doc;
    const QStringList names = {"a/b", "a\\b", "a%b", "@", ""};
    QString body;
    for (int i = 0; i < names.size(); ++i)
        body += QStringLiteral("<setreg name=\"%1\" value=\"%2\"/>").arg(names[i]).arg(i + 1);
    for (int i = 0; i < names.size(); ++i)
        body += QStringLiteral("<getreg name=\"%1\" result=\"r%2\"/>").arg(names[i]).arg(i + 1);
    doc.load(deck(body));
    doc.wap.Run();
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(doc.ev().GetVar(QStringLiteral("r%1").arg(i + 1)).toString(), QString::number(i + 1))
            << names[i].toStdString();
    const QSettings file(doc.path, QSettings::IniFormat);
    EXPECT_TRUE(file.childGroups().isEmpty());
    EXPECT_EQ(file.childKeys().size(), 5);
    EXPECT_EQ(testsupport::folderEntries(doc.dir.path()), QStringList{"Tarvesk"});
}

TEST(RegistryStatements, AStoreThatRefusesTheWriteEndsTheRun) {
    RegDoc doc;
    doc.store.write("k", "old");
    QFile::setPermissions(doc.path, QFileDevice::ReadOwner);
    doc.load(deck("<setreg name=\"k\" value=\"'new'\"/><setvar name=\"after\" value=\"1\"/>"));
    EXPECT_EQ(testsupport::errorOf([&] { doc.wap.Run(); }), "Failed to set data for 'k'");
    EXPECT_EQ(var::VarToStr(doc.ev().GetVar(u"after")), "");
    EXPECT_TRUE(doc.log.lines().isEmpty());  // the entry point logs it
    EXPECT_EQ(doc.store.read("k"), std::optional<QString>("old"));
}

TEST(AuthorStatement, OpensABlockForASufficientLevel) {
    const struct {
        int state;
        const char* body;
        bool writable;  // afterwards
    } cases[] = {
        {-1, "<author level=\"-5\"><setvar name=\"inside\" value=\"1\"/></author>", false},
        {-1, "<authorization level=\"0\" cnd=\"0\"><setvar name=\"inside\" value=\"1\"/></authorization>", false},
        {1, "<permission id=\"x\" level=\"5\"><setvar name=\"inside\" value=\"1\"/></permission>", true},
        {-1, "<setvar name=\"inside\" value=\"1\"/>", true},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.wap.FState = c.state;
        doc.load(deck(c.body));
        doc.wap.Run();
        // The children run whatever the level, and the guard is not tested.
        EXPECT_EQ(doc.ev().GetVar(u"inside").toString(), "1") << c.body;
        EXPECT_EQ(doc.card("c")->Writable, c.writable) << c.body;
    }
    Doc doc;
    doc.load(deck("<author level=\"high\"/>"));
    EXPECT_EQ(testsupport::errorOf([&] { doc.wap.Run(); }), "'high' is not a valid integer value");
}

} // namespace
