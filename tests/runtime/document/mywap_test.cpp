#include "runtime/document/DataMod.h"
#include "runtime/document/mywap.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The yy of every element, depth first, as "name:yy".
QStringList lines(xml::Node n) {
    QStringList out;
    for (xml::Node c : n.children())
        if (c.isElement()) {
            out << c.name() + u':' + c.attribute("yy").value_or("-");
            out += lines(c);
        }
    return out;
}

struct ParseCase {
    const char* deck;
    QStringList want;
};

TEST(WapParse, EveryElementGetsTheLineOfItsStartTagEnd) {
    const ParseCase cases[] = {
        // the same deck with CR LF, LF and CR line ends
        {"<?xml version=\"1.0\"?>\r\n<wml>\r\n<card id=\"a\">\r\n</card>\r\n\r\n\r\n<card id=\"b\"/>\r\n</wml>",
         {"wml:2", "card:3", "card:7"}},
        {"<?xml version=\"1.0\"?>\n<wml>\n<card id=\"a\">\n</card>\n\n\n<card id=\"b\"/>\n</wml>",
         {"wml:2", "card:3", "card:7"}},
        {"<?xml version=\"1.0\"?>\r<wml>\r<card id=\"a\">\r</card>\r\r\r<card id=\"b\"/>\r</wml>",
         {"wml:2", "card:3", "card:7"}},
        // a start tag over lines 4 to 6 gives 6
        {"<wml>\n<card id=\"a\">\n<p/>\n<input\n  name=\"x\"\n  size=\"3\"/>\n<br/></card></wml>",
         {"wml:1", "card:2", "p:3", "input:6", "br:7"}},
        // a three-line comment moves what follows down by two
        {"<wml><card id=\"a\">\n<p/>\n<!-- one\ntwo\nthree -->\n<p/></card></wml>",
         {"wml:1", "card:1", "p:2", "p:6"}},
        // a line break inside a quoted value counts
        {"<wml><card id=\"a\" title=\"two\nlines\">\n<p/></card></wml>", {"wml:1", "card:2", "p:3"}},
        // no declaration, a document type: numbered all the same
        {"<!DOCTYPE wml>\n<wml>\n<card id=\"a\"/></wml>", {"wml:2", "card:3"}},
        // text, CDATA and blank runs between tags do not shift anything
        {"<wml><card id=\"a\">text<![CDATA[\n]]>\n   \n<p/>more\n<b/></card></wml>",
         {"wml:1", "card:1", "p:4", "b:5"}},
    };
    for (const auto& c : cases) {
        TWap wap;
        const QString text = QString::fromUtf8(c.deck);
        wap.LoadFromString(text);
        wap.Parse(text);
        EXPECT_EQ(lines(wap.XML.documentNode()), c.want) << c.deck;
    }
}

TEST(WapParse, LineIsTheLastAttributeAndReplacesOneWritten) {
    TWap wap;
    const QString text = "<wml>\n<card id=\"a\" yy=\"99\" title=\"t\"/>\n<p x=\"1\"/></wml>";
    wap.LoadFromString(text);
    wap.Parse(text);
    const xml::Node card = wap.XML.documentElement().firstChild();
    QStringList attrs;
    for (xml::Attribute a : card.attributes())
        attrs << a.name() + u'=' + a.value();
    EXPECT_EQ(attrs, QStringList({"id=a", "yy=2", "title=t"}));
    attrs.clear();
    for (xml::Attribute a : card.nextSibling().attributes())
        attrs << a.name() + u'=' + a.value();
    EXPECT_EQ(attrs, QStringList({"x=1", "yy=3"}));
}

TEST(WapLoad, MalformedDeckRaisesWithFileLineAndColumn) {
    TWap wap;
    wap.FFileName = "/decks/a.wml";
    try {
        wap.LoadFromString("<wml>\n<card id=\"a\" id=\"b\"/></wml>");
        FAIL() << "no error";
    } catch (const EDeckError& e) {
        EXPECT_EQ(e.message(), "/decks/a.wml:2:14: Duplicate attribute 'id'");
        EXPECT_EQ(e.error().line, 2);
    }
    TWap unnamed;
    try {
        unnamed.LoadFromString("<wml>");
        FAIL() << "no error";
    } catch (const EDeckError& e) {
        EXPECT_EQ(e.message(), "1:5: Start-end tags mismatch");
    }
}

TEST(WapLoad, StreamReplacesTheDeckAndDetectsTheEncoding) {
    TWap wap;
    wap.LoadFromString("<wml><card id=\"old\" type=\"SUB\"/></wml>");
    wap.Run();
    ASSERT_EQ(wap.FDeck->Count(), 1);
    QByteArray bytes("<?xml version=\"1.0\" encoding=\"big5\"?><wml><card id=\"x\" title=\"\xA4\xA4\"/></wml>");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    wap.LoadFromStream(buffer);
    EXPECT_EQ(wap.FDeck->Count(), 0);
    EXPECT_EQ(wap.XML.documentElement().firstChild().attribute("title").value_or(""), QString::fromUtf8("\u4e2d"));
}

TEST(WapLoad, FileThatCannotBeOpenedRaises) {
    QTemporaryDir dir;
    TWap wap;
    const QString path = dir.filePath("missing.wml");
    try {
        wap.LoadFromFile(path);
        FAIL() << "no error";
    } catch (const EDeckError& e) {
        EXPECT_TRUE(e.message().startsWith(path + ":1:1: ")) << e.message().toStdString();
    }
}

struct KeyCase {
    int line;
    const char* key;
};

TEST(WapLog, KeyIsTheLineWithAtLeastSixDigits) {
    const KeyCase cases[] = {{5, "000005"}, {0, "000000"}, {123456, "123456"}, {1234567, "1234567"}};
    for (const auto& c : cases)
        EXPECT_EQ(TWap::LineKey(c.line), c.key) << c.line;
}

TEST(WapLog, FirstMessageOfALineWinsEmptyAddsNothing) {
    TWap wap;
    MemoryLogSink sink;
    wap.FLogMessage = &sink;
    wap.SetCurrentLine(5);
    wap.msg("");
    wap.msg("first");
    wap.msg("second");
    wap.SetCurrentLine(7);
    wap.msg("other line");
    wap.SetCurrentLine(5);
    wap.msg("third");
    EXPECT_EQ(sink.lines(), QStringList({"000005=first", "000007=other line"}));

    TWap silent;  // no sink: nothing happens, nothing fails
    silent.msg("lost");
    EXPECT_EQ(silent.FLogMessage, nullptr);
}

TEST(WapCreate, Defaults) {
    TWap wap;
    EXPECT_EQ(wap.FState, -1);
    EXPECT_EQ(wap.Template, -1);
    EXPECT_EQ(wap.FFormStyle, "SDI");
    EXPECT_EQ(wap.Range, "A1..Z256");
    EXPECT_EQ(wap.Zoom, 100);
    EXPECT_EQ(wap.FontSize, 0);
    EXPECT_TRUE(wap.HTML.isEmpty());
    EXPECT_EQ(wap.FPlaform, TPlaform::Cli);
    EXPECT_NE(wap.DM(), nullptr);
    EXPECT_TRUE(wap.OpenTables.empty());
}

} // namespace

#include "calc/myexp.h"
#include "calc/mysys.h"

namespace {

TEST(WapCreate, EvaluatorReadsTheDocumentsDataAndTheSessionsUser) {
    SessionList().setValue("username", "admin");
    SessionList().setValue("password", "pw8chars");
    TWap wap;
    SessionList().clear();
    ASSERT_NE(wap.Evaluator, nullptr);
    EXPECT_EQ(wap.Evaluator->DM(), static_cast<QObject*>(wap.DM()));
    EXPECT_EQ(wap.Evaluator->DataSets(), &wap.DataSets);
    wap.Evaluator->setExpression("username + '/' + password");
    ASSERT_TRUE(wap.Evaluator->AnalyzeExpression()) << wap.Evaluator->Error().toStdString();
    EXPECT_EQ(wap.Evaluator->Value().toString(), "admin/pw8chars");
}

} // namespace

#include <QThread>

namespace {

TEST(WapBusy, ScopesCountAndThePumpRunsAtMostEvery20Ms) {
    TWap wap;
    QList<QEventLoop::ProcessEventsFlags> pumped;
    wap.EventPump = [&](QEventLoop::ProcessEventsFlags flags) { pumped << flags; };
    {
        TWap::BusyScope outer(&wap);
        {
            TWap::BusyScope inner(&wap);
            EXPECT_EQ(wap.BusyCount, 2);
            inner.pump(false);  // the first call pumps
            inner.pump(true);   // too soon
            EXPECT_EQ(pumped.size(), 1);
            QThread::msleep(25);
            inner.pump(true);
        }
        EXPECT_EQ(wap.BusyCount, 1);
        // Also while an error unwinds.
        try {
            TWap::BusyScope raising(&wap);
            throw std::runtime_error("x");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(wap.BusyCount, 1);
    }
    EXPECT_EQ(wap.BusyCount, 0);
    // Input waits unless a window of the loop is up.
    EXPECT_EQ(pumped, QList<QEventLoop::ProcessEventsFlags>(
                          {QEventLoop::ExcludeUserInputEvents, QEventLoop::AllEvents}));
}

} // namespace

TEST(WapTextLines, UnreadLinesCountsWhatIsLeftOfTheList) {
    TWap wap;
    EXPECT_EQ(wap.UnreadLines(), 0);  // no list outside a text-file card
    wap.CSV = std::make_unique<positional::Lines>(false, 1252);
    EXPECT_EQ(wap.UnreadLines(), 0);
    for (const char16_t* line : {u"a", u"b", u"c"})
        wap.CSV->addText(QStringView(line));
    EXPECT_EQ(wap.UnreadLines(), 3);
    wap.CSVNO = 2;
    EXPECT_EQ(wap.UnreadLines(), 1);
    wap.CSVNO = 3;
    EXPECT_EQ(wap.UnreadLines(), 0);
    wap.CSV.reset();
    EXPECT_EQ(wap.UnreadLines(), 0);
}
