// The statement interpreter: interpolation, the echo of elements, block walks
// with the band, exit and break flags, expressions and guards, each through a
// small deck run as an inline card.
#include "common/tabledataset.h"
#include "platform/rtl/formatsettings.h"
#include "runtime/cardfixture.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using cardtest::deck;
using cardtest::Doc;
using cardtest::kRed;

// Checks how card text and elements turn into output, and where their errors go. Tables of cases
// pass through runCases, which compares the HTML, the log and the dialogs of one run. Other tests
// first run a deck, often an empty one, to get a prepared card, and then call its interpolation,
// expression, guard, block or line methods directly. The HTML grows from run to run of a card, so
// expected texts after a second run contain the first output as well. Errors take different ways:
// failed expressions are logged, with a red mark on inline cards, while failed guards are shown
// and count as false.
struct DeckCase {
    const char* what;
    const char* body;  // the card's statements, from line 2
    QString html;
    QStringList log;
    // Empty by default, so a case that does not mention dialogs demands that none was shown.
    QStringList dialogs = {};
};

// Runs each case as the only card of a deck, with a = 1 and b = 2.
void runCases(const DeckCase* begin, const DeckCase* end, const QString& attrs = "type=\"SUB\" title=\"Cap\"") {
    for (const DeckCase* c = begin; c != end; ++c) {
        Doc doc;
        doc.ev().SetVar("a", var::Variant(1));
        doc.ev().SetVar("b", var::Variant(2));
        // The default attributes give the card the title "Cap", which is what the $title cases
        // print.
        doc.load(deck(QString::fromUtf8(c->body), attrs));
        EXPECT_EQ(doc.wap.Run(), c->html) << c->what;
        EXPECT_EQ(doc.log.lines(), c->log) << c->what;
        EXPECT_EQ(doc.shown(), c->dialogs) << c->what;
    }
}

TEST(Interpolation, DollarFormsInText) {
    // The red mark goes to the output while the text is still being put together, so it stands
    // before the whole text: "[$nope]" gives the mark and then "[]". In "x$(1+2" the closing
    // parenthesis is missing, the last character is dropped, and "1+" fails. Where one line has
    // several errors, each leaves a mark but only the first is logged.
    const DeckCase cases[] = {
        {"$$ is one dollar", "Total $$5", "Total $5", {}},
        {"two names side by side", "$a$b", "12", {}},
        {"nested parentheses", "$(1+(2*3))x", "7x", {}},
        {"no closing parenthesis: the rest but its last character",
         "x$(1+2", kRed + "x", {"000002=Stack count error"}},
        {"TITLE in any case is the caption", "$title|$TITLE|$Title", "Cap|Cap|Cap", {}},
        {"a dotted name is no caption", "$title.x", kRed, {"000002=DataSet not found:title"}},
        {"dollar before a blank", "$ 5", " 5", {}},
        {"lone dollar at the end", "end$", "end", {}},
        {"dollar before a brace; braces mean nothing", "${x}a{b}", "{x}a{b}", {}},
        {"Booleans", "$(1=1)$(1=2)", "TRUEFALSE", {}},
        {"an integer", "$(3+4)", "7", {}},
        {"a name runs over letters, digits, _ and ., nothing else", "$a-$b!", "1-2!", {}},
        // text carries no line of its own: its messages go under the last
        // line taken, here the card's
        {"unknown name: logged, red mark, nothing inserted", "[$nope]", kRed + "[]",
         {"000002=Unknown function identifier:nope"}},
        {"the first message of a line wins", "<div t=\"$x1$x2\"/>\n<div t=\"$x3\"/>",
         kRed + kRed + "<div t=\"\"/>" + kRed + "<div t=\"\"/>",
         {"000002=Unknown function identifier:x1", "000003=Unknown function identifier:x3"}},
        {"CDATA is interpolated text", "<![CDATA[<b>$a</b>]]>", "<b>1</b>", {}},
        {"comments do nothing", "<!-- $nope -->x", "x", {}},
    };
    runCases(std::begin(cases), std::end(cases));
}

struct KindCase {
    var::Variant value;
    const char* text;
};

TEST(Interpolation, ValueTextByKind) {
    // Number and date texts depend on process-wide format settings, so the test starts from the
    // defaults.
    rtl::FormatSettings::reset();
    // Date values count days: 45000.75 is three quarters into its day and prints 18:00:00, while a
    // value without a fraction prints the date alone. The kinds at the end of the table, from
    // Single on, print as nothing and log nothing.
    const KindCase cases[] = {
        {var::Variant::fromSmallint(-5), "-5"},
        {var::Variant(7), "7"},
        {var::Variant(qint64(1000000000000)), "1000000000000"},
        {var::Variant::fromByte(200), "200"},
        {var::Variant::fromWord(65535), "65535"},
        {var::Variant(0.1), "0.1"},
        {var::Variant(1.0 / 3), "0.333333333333333"},
        {var::Variant(1e20), "1E20"},
        {var::Variant::fromCurrencyTicks(15000), "1.5"},
        {var::Variant::fromFMTBcd("12.345"), "12.345"},
        {var::Variant::fromSQLTimeStampOffset(45000.5, 60), "45000.5"},
        {var::Variant::fromDate(45000.0), "2023/03/15"},
        {var::Variant::fromDate(45000.75), "2023/03/15 18:00:00"},
        {var::Variant::fromSQLTimeStamp(45000.25), "2023/03/15 06:00:00"},
        {var::Variant("text"), "text"},
        {var::Variant(true), "TRUE"},
        {var::Variant(false), "FALSE"},
        {var::Variant(), ""},
        {var::Variant::null(), ""},
        {var::Variant::fromSingle(1.5f), ""},
        {var::Variant::fromShortInt(5), ""},
        {var::Variant::fromLongWord(5), ""},
        {var::Variant::fromUInt64(5), ""},
        {var::Variant::arrayOf({var::Variant(1)}), ""},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.ev().SetVar("v", c.value);
        doc.load(deck("[$v]"));
        // The brackets make an empty text visible, and the kind number tells apart the cases whose
        // expected text is empty.
        EXPECT_EQ(doc.wap.Run(), "[" + QString::fromUtf8(c.text) + "]") << c.text << " kind " << c.value.type();
        EXPECT_TRUE(doc.log.lines().isEmpty());
    }
}

// A currency value prints as the float text of its value does: edges of
// every magnitude and a sweep of values of all lengths, both signs, and the
// separator of the process.
TEST(Interpolation, CurrencyTextIsTheFloatTextOfItsValue) {
    rtl::FormatSettings::reset();
    // A tick is a ten-thousandth, so 15000 means 1.5. The smallest value is taken plus one because
    // the check also negates each entry, and the true minimum has no positive counterpart in 64
    // bits.
    std::vector<qint64> ticks = {0, 1, 5, 10, 9999, 10000, 10001, 15000, 99990000, 123456789,
                                 999999999999999, 1000000000000000, 1000000000000001, 123456789012345678,
                                 std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() + 1};
    // A fixed seed gives the same sequence on every run. It must not be zero, since xorshift would
    // then yield nothing but zeros.
    quint64 x = 88172645463325252ull;  // xorshift: values of every length
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Shifting right by 0 to 59 bits spreads the values over all lengths, from a few digits to
        // the full range.
        ticks.push_back(qint64(x >> (x % 60)));
    }
    // Stops at the first difference, as one wrong rule could otherwise report hundreds of
    // thousands of failures. The return leaves just the lambda, so the settings are still reset at
    // the end of the test.
    auto check = [&] {
        for (const qint64 t : ticks)
            for (const qint64 v : {t, -t}) {
                // Declared inside the loop because AppendValueText adds to the string it is given.
                QString got;
                TCard::AppendValueText(got, var::Variant::fromCurrencyTicks(v));
                const QString want = rtl::FloatToStr(var::Variant::fromCurrencyTicks(v).toDouble());
                if (got != want) {
                    ADD_FAILURE() << v << ": " << got.toStdString() << " instead of " << want.toStdString();
                    return;
                }
            }
    };
    check();
    // The second pass shows that the separator is read at the time of the call and not kept from
    // the first pass.
    rtl::FormatSettings::global().decimalSeparator = u',';
    check();
    rtl::FormatSettings::reset();
}

TEST(Interpolation, FieldReadsAndTheButtonsText) {
    auto table = qktest::MemTable::make("id:i,Name:s20,qty:i");
    table->add({1, "Ann", QVariant()});
    // Declared before doc, so the dataset is still alive when doc, which holds a pointer to it, is
    // destroyed.
    qktest::TableDataSet ds(table);
    ds.open();
    Doc doc;
    doc.wap.DataSets.addObject("Table1", &ds);
    // a null integer field with null replacement gives the replacement's 0
    doc.load(deck("$Table1.Name/$table1.NAME/$Table1.qty/$Table1.Nope"));
    EXPECT_EQ(doc.wap.Run(), kRed + "Ann/Ann/0/");
    EXPECT_EQ(doc.log.lines(), QStringList({"000002=Field not found:Nope"}));

    TCard* card = doc.card("c");
    // "$do" in either case stands for this text of the card; it is set by hand here, and EV is
    // called directly to read it back.
    card->BtnStr = "<input type=\"button\"/>";
    EXPECT_EQ(card->EV("[$do][$DO]"), "[<input type=\"button\"/>][<input type=\"button\"/>]");
}

TEST(Interpolation, PlainTextComesBackShared) {
    Doc doc;
    doc.load(deck(""));
    doc.wap.Run();
    const QString plain = QString::fromUtf8("a value without a dollar {sign}");  // on the heap
    const QString got = doc.card("c")->EV(plain);
    EXPECT_EQ(got, plain);
    // Equal content would not prove this: the text must come back as the same buffer, without a
    // copy, when there is nothing to replace.
    EXPECT_TRUE(got.isSharedWith(plain));
    EXPECT_TRUE(doc.card("c")->EV(QString()).isEmpty());
}

// The parts of a text are evaluated where they lie; the evaluator holds on
// to none of them once the text is gone, also after a part that failed.
TEST(Interpolation, TheEvaluatorKeepsNothingOfTheText) {
    Doc doc;
    doc.ev().SetVar("a", var::Variant(1));
    doc.load(deck(""));
    doc.wap.Run();
    TCard* card = doc.card("c");
    // One text for each way an evaluation can go: a bare name, an expression in parentheses, and a
    // name that fails.
    const std::pair<const char*, const char*> cases[] = {{"[$a]", "[1]"}, {"[$(a+1)]", "[2]"}, {"[$nope]", "[]"}};
    for (const auto& [text, want] : cases) {
        // Owned through a pointer so that the text can be destroyed before the checks. The result
        // is compared after that, so it may not lean on the text's memory either.
        auto owned = std::make_unique<QString>(QString::fromUtf8(text));
        const QString got = card->EV(*owned);
        owned.reset();
        EXPECT_TRUE(doc.ev().Expression().isEmpty()) << text;
        EXPECT_EQ(got, QString::fromUtf8(want)) << text;
    }
}


// The line of a statement is its `yy` number; a value that does not read as
// a number (written so by hand, where no loader put the line) leaves the
// current line as it was, as reading the text as a number does.
TEST(Lines, AStatementTakesTheNumberOfItsYyValue) {
    // 77 stands for "unchanged", the line set before each call. "99999999999" belongs to that
    // group because it does not fit a 32-bit integer, while "1234567890" still does.
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {"-3", -3}, {"007", 7}, {"0", 0}, {"123456789", 123456789}, {"1234567890", 1234567890},
        {"+5", 5}, {"x", 77}, {"", 77}, {"-", 77}, {"12a", 77}, {"99999999999", 77}, {"1.5", 77},
    };
    Doc doc;
    doc.load(deck(""));
    doc.wap.Run();
    TCard* card = doc.card("c");
    for (const auto& [value, line] : cases) {
        xml::Document d;
        ASSERT_TRUE(d.loadFromString(QStringLiteral("<p a=\"1\"/>")));
        xml::Node p = d.documentElement();
        p.addAttribute(QStringLiteral("yy"), QString::fromUtf8(value));
        // Set again in every round, or the line taken by the previous case would hide one that
        // should stay as it was.
        doc.wap.SetCurrentLine(77);
        card->TakeLine(p);
        EXPECT_EQ(doc.wap.CurrentLine(), line) << value;
        // Cross-checks the table against Qt's own reading of the text, so the two cannot drift
        // apart.
        bool ok = false;
        const int asText = QString::fromUtf8(value).toInt(&ok);
        EXPECT_EQ(doc.wap.CurrentLine(), ok ? asText : 77) << value;
    }
}
TEST(Echo, ElementsNoHandlerTakes) {
    const DeckCase cases[] = {
        {"attributes in order, interpolated, yy left out, empty ones as name=\"\"",
         "<div a=\"1\" b=\"\" c=\"$a\"/>", "<div a=\"1\" b=\"\" c=\"1\"/>", {}},
        {"hr without children", "<hr size=\"$b\" noshade=\"\"/>", "<hr size=\"2\" noshade=\"\"/>", {}},
        {"hr with children", "<hr>x</hr>", "<hr>x</hr>", {}},
        {"text children between start and end tag", "<span class=\"k\">Hi $a</span>",
         "<span class=\"k\">Hi 1</span>", {}},
        {"nested elements run as statements", "<div><em2>$b</em2><br2/></div>", "<div><em2>2</em2><br2/></div>", {}},
        {"a guard of an echoed element is echoed, not tested", "<div cnd=\"0\">x</div>", "<div cnd=\"0\">x</div>", {}},
        {"values are written without escaping", "<div t=\"$('&lt;&amp;&gt;')\"/>", "<div t=\"<&>\"/>", {}},
        {"names that belong under other tags are echoed where they stand",
         "<case value=\"1\">c</case><else/><elseif cnd=\"1\"/><default/>",
         "<case value=\"1\">c</case><else/><elseif cnd=\"1\"/><default/>", {}},
        {"a card nested in a card is echoed", "<card id=\"n\">z</card>", "<card id=\"n\">z</card>", {}},
        {"names compare exactly", "<SetVar name=\"x\" val=\"1\"/>", "<SetVar name=\"x\" val=\"1\"/>", {}},
        {"a failed value marks the output before the tag and logs under the element's line",
         "<i2>x</i2>\n<div t=\"$(1+)\"/>", "<i2>x</i2>" + kRed + "<div t=\"\"/>", {"000003=Stack count error"}},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(Echo, NothingInNativeMode) {
    Doc doc;
    // Empty attributes leave out type="SUB", which makes this a window card. The failing "$(1+)"
    // is bait: an empty log afterwards shows that the attribute was not even evaluated.
    doc.load(deck("<div a=\"$(1+)\">text</div>", ""));
    doc.wap.Run();  // a window card: its window is built and closed
    TCard* card = doc.card("c");
    ASSERT_EQ(card->FDevice, "WAP");
    ASSERT_TRUE(card->IsNative());
    card->ParseBlock(card->MyTag);
    EXPECT_EQ(doc.wap.HTML, "");
    EXPECT_TRUE(doc.log.lines().isEmpty());
    // a native card's failed expression is logged without a mark
    var::Variant v;
    // Returns false for a failed expression; on an inline card the same failure would also write
    // the red mark.
    EXPECT_FALSE(card->Expression("1+", true, v));
    EXPECT_EQ(doc.wap.HTML, "");
    EXPECT_EQ(doc.log.lines().size(), 1);
}

TEST(Blocks, ExitBandAndBreakFlags) {
    const QString brk = QStringLiteral("<div style=\"page-break-after: always\"></div>\r\n");
    // In the "cd" case the first group turns the band off and a is dropped. The page still walks
    // its children: b is dropped, the inner group turns the band on, and c and d come out. No
    // break appears, as the page began with the band off and was not counted. Three counted pages
    // give two breaks, so $PAGE is 2.
    const DeckCase cases[] = {
        {"exit inside nested blocks ends every enclosing block",
         "<div>a<if cnd=\"1\">b<exit/>c</if>d</div>e<span>f</span>", "<div>ab</div>", {}},
        {"exit in a loop body: the enclosing blocks stop too",
         "<while cnd=\"1\">w<exit/>x</while>after", "w", {}},
        {"a group toggles the band; a page walks its children whatever the band",
         "<group/>a<page>b<group/>c</page>d", "cd", {}},
        {"pages count while the band is on: a break before every page but the first",
         "<page>1</page><page>2</page><page>3</page>|$PAGE|$LINE",
         "1" + brk + "2" + brk + "3|2|0", {}},
        {"a page in a disabled band is not counted",
         "<group/><page>1</page><group/><page>2</page><page>3</page>", "2" + brk + "3", {}},
        {"a break outside every loop stops the card's statements", "a<break/>b<div>c</div>", "a", {}},
        {"a guarded break that fails does nothing", "a<break cnd=\"0\"/>b", "ab", {}},
        {"exit with a false guard does nothing", "a<exit cnd=\"1=2\"/>b", "ab", {}},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(Blocks, ServerPlatformPageBreak) {
    Doc doc;
    doc.wap.FPlaform = TPlaform::Srv;
    doc.load(deck("<page>1</page><page>2</page>"));
    EXPECT_EQ(doc.wap.Run(), "1<p class=\"newpage\"></p>\r\n2");
}

TEST(Blocks, AfterExitNoBlockOfTheCardRunsUntilItRunsAgain) {
    // The guard of the exit hangs on a variable so that the same deck can stop in one run and pass
    // in the next.
    Doc doc;
    doc.ev().SetVar("stop", var::Variant(true));
    doc.load(deck("<function id=\"f\">F</function>A<exit cnd=\"stop\"/>B"));
    EXPECT_EQ(doc.wap.Run(), "A");
    TCard* card = doc.card("c");
    const xml::Node f = card->FindFunction("f");
    ASSERT_FALSE(f.isNull());
    // The flag set by exit outlives the run, so a block started from outside still writes nothing.
    card->ParseBlock(f);
    EXPECT_EQ(doc.wap.HTML, "A");
    doc.ev().SetVar("stop", var::Variant(false));
    // A new run clears the flag. It appends "AB" to the "A" already there.
    card->Run(nullptr);
    EXPECT_EQ(doc.wap.HTML, "AAB");
    // Looked up again because each run enters its functions anew.
    card->ParseBlock(card->FindFunction("f"));
    EXPECT_EQ(doc.wap.HTML, "AABF");
}

// A break outside a loop stops the rest of the card but must not carry over: the second run writes
// its "a" again and leaves the loop depth at 0.
TEST(Blocks, AStrayBreakLastsForOneRunOnly) {
    Doc doc;
    doc.load(deck("a<break/>b"));
    EXPECT_EQ(doc.wap.Run(), "a");
    TCard* card = doc.card("c");
    card->Run(nullptr);
    EXPECT_EQ(doc.wap.HTML, "aa");
    EXPECT_EQ(card->BrkCtn, 0);
}

TEST(Guards, FailedGuardIsFalseAndShownNotLogged) {
    // A guard that cannot be evaluated puts its message into the output as a paragraph and not
    // into the log. In the second case the single log line comes from "[$x]", which fails because
    // the setvar was skipped. The if statement interpolates its guard first, but validate hands it
    // over as written, so the dollar itself is the error.
    const DeckCase cases[] = {
        {"if", "<if cnd=\"1 =\">x</if>y", "<p>Stack count error</p>y", {}},
        {"a guarded statement does not run", "<setvar name=\"x\" val=\"1\" cnd=\"1 =\"/>[$x]",
         "<p>Stack count error</p>" + kRed + "[]", {"000002=Unknown function identifier:x"}},
        {"an interpolated guard", "<if cnd=\"$a = 1\">yes</if><if cnd=\"$b = 1\">no</if>", "yes", {}},
        {"validate tests its guard as written", "<validate cnd=\"$a = 1\" txt=\"t\"/>",
         "<p>Invalid character:$</p>", {}},
        {"validate with a guard that holds shows nothing", "<validate cnd=\"a = 1\" typ=\"n\"/>", "", {}},
        {"validate without a guard", "<validate txt=\"t\"/>", "", {}},
    };
    runCases(std::begin(cases), std::end(cases));

    Doc doc;
    doc.load(deck("<if cnd=\"1 &lt;\">x</if>"));
    doc.wap.Run();
    // The message is also kept in a field, where it can be read after the run.
    EXPECT_EQ(doc.wap.FError, "Stack count error");
}

TEST(Guards, NativeCardShowsTheGuardErrorInAMessageBox) {
    Doc doc;
    doc.load(deck("<setvar name=\"x\" val=\"1\" cnd=\"2 &gt;\"/><if cnd=\"1 =\">t</if>", ""));
    doc.wap.Run();  // the window's build runs the statements
    TCard* card = doc.card("c");
    ASSERT_TRUE(card->IsNative());
    // One box for each failed guard, in the order of the statements.
    EXPECT_EQ(doc.shown(), QStringList({"message: Stack count error", "message: Stack count error"}));
    EXPECT_EQ(doc.wap.HTML, "");
    EXPECT_TRUE(doc.log.lines().isEmpty());
    EXPECT_TRUE(doc.ev().GetVar(u"x").isNull());  // the statement did not run
}

// The second argument of Expression sets whether a null field reads as a replacement value, and
// that setting stays in force. Condiction does not set it, so the same guard on the same null
// field gives true or false depending on the evaluation before it. Code that relies on a guard
// over null fields must keep this order in mind.
TEST(Guards, NullSwitchStaysAsTheLastEvaluationLeftIt) {
    auto table = qktest::MemTable::make("id:i,qty:i");
    // The null quantity is the point of the row: it equals 0 only when nulls are replaced.
    table->add({1, QVariant()});
    qktest::TableDataSet ds(table);
    ds.open();
    Doc doc;
    doc.wap.DataSets.addObject("T", &ds);
    doc.load(deck(""));
    doc.wap.Run();
    TCard* card = doc.card("c");
    var::Variant v;
    card->Expression("1", true, v);
    EXPECT_TRUE(card->Condiction("T.qty = 0"));  // replaced by 0
    card->Expression("1", false, v);
    EXPECT_FALSE(card->Condiction("T.qty = 0"));  // Null
}

} // namespace
