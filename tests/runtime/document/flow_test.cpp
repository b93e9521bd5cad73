// Variables, parameters and flow control, each through a small deck run as an
// inline card.
#include "common/tabledataset.h"
#include "common/variant_print.h"
#include "platform/component/component.h"
#include "platform/db/field.h"
#include "runtime/document/DataMod.h"
#include "runtime/cardfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using cardtest::deck;
using cardtest::Doc;
using cardtest::kRed;

// Checks what variable, parameter, branch, loop, template and timer statements do when a small
// deck runs. A typical test walks a table of cases and builds a fresh Doc for each, so variables,
// log lines and break flags cannot leak from one case to the next. Variables, functions, datasets
// and windows are set up before the run, because the statements look them up while they execute.
// Afterwards the test compares the returned HTML with the expected text and reads side effects
// from the evaluator, the log, the card or the live controls. A few tests then run the card again,
// or hand it a single statement, to see what state survives a run.
struct HtmlCase {
    const char* what;
    const char* body;
    const char* html;
};

// Takes a half-open range, so callers pass std::begin and std::end of their table. The log must
// stay empty for every case; a deck that is expected to log an error needs its own Doc outside
// this helper, as the Switch test does.
void runHtml(const HtmlCase* begin, const HtmlCase* end) {
    for (const HtmlCase* c = begin; c != end; ++c) {
        Doc doc;
        // Cases write $one where they need interpolation: the text "$one = 1" becomes "1 = 1"
        // before it is evaluated.
        doc.ev().SetVar("one", var::Variant(1));
        doc.load(deck(QString::fromUtf8(c->body)));
        EXPECT_EQ(doc.wap.Run(), QString::fromUtf8(c->html)) << c->what;
        EXPECT_TRUE(doc.log.lines().isEmpty()) << c->what << ": " << doc.log.lines().join('|').toStdString();
    }
}

struct SetvarCase {
    const char* what;
    const char* body;
    const char* name;  // variable to read afterwards
    // Null and the empty value are different outcomes here: a guard that fails leaves no variable
    // and expects null(), while a failed expression does store something and expects Variant().
    var::Variant want; // Null: no such variable
    // The defaults of this field and the next make silence the rule: a case that leaves them out
    // demands no output and no log line.
    const char* html = "";
    QStringList log = {};
};

TEST(Setvar, ValueByKindAndSlot) {
    // Two cases hang on number kinds. 3000000000 is above 2147483647, the largest 32-bit integer,
    // so it arrives as a floating-point number. The variable "one" already holds the integer 1, so
    // storing 2.5 gives 2; that input gives the same result whether the fraction is cut off or a
    // half is rounded to even, so the case does not settle which of the two applies.
    const SetvarCase cases[] = {
        {"a whole number", "<setvar name=\"x\" val=\"5\"/>", "x", var::Variant(5)},
        {"blanks and a sign", "<setvar name=\"x\" val=\" -7\"/>", "x", var::Variant(-7)},
        {"hexadecimal with $ (written $$)", "<setvar name=\"x\" val=\"$$FF\"/>", "x", var::Variant(255)},
        {"hexadecimal with 0x", "<setvar name=\"x\" val=\"0x10\"/>", "x", var::Variant(16)},
        {"a number beyond 32 bits is a floating-point number", "<setvar name=\"x\" val=\"3000000000\"/>", "x",
         var::Variant(3000000000.0)},
        {"a fraction", "<setvar name=\"x\" val=\"2.5\"/>", "x", var::Variant(2.5)},
        {"a text", "<setvar name=\"x\" val=\"abc\"/>", "x", var::Variant("abc")},
        {"neither val nor an expression: the empty text", "<setvar name=\"x\"/>", "x", var::Variant(QString())},
        {"the expression wins over val", "<setvar name=\"x\" val=\"1\" value=\"2+3\"/>", "x", var::Variant(5)},
        {"exp is the same slot", "<setvar name=\"x\" exp=\"'a'+'b'\"/>", "x", var::Variant("ab")},
        {"the later of value and exp wins", "<setvar name=\"x\" value=\"2+3\" exp=\"4\"/>", "x", var::Variant(4)},
        {"the later of exp and value wins", "<setvar name=\"x\" exp=\"4\" value=\"2+3\"/>", "x", var::Variant(5)},
        {"an interpolated expression", "<setvar name=\"x\" value=\"$one+1\"/>", "x", var::Variant(2)},
        {"a failed expression stores the empty value and is logged", "<setvar name=\"x\" value=\"1+\"/>", "x",
         var::Variant(), "<font color=\"#ff0000\">@</font>", {"000002=Stack count error"}},
        {"a guard that holds", "<setvar name=\"x\" val=\"1\" cnd=\"$one = 1\"/>", "x", var::Variant(1)},
        {"a guard that fails", "<setvar name=\"x\" val=\"1\" cnd=\"one = 2\"/>", "x", var::Variant::null()},
        {"names are upper-cased: the same variable", "<setvar name=\"x\" val=\"1\"/><setvar name=\"X\" val=\"2\"/>",
         "x", var::Variant(2)},
        {"an existing integer keeps its kind", "<setvar name=\"one\" val=\"2.5\"/>", "one", var::Variant(2)},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.ev().SetVar("one", var::Variant(1));
        doc.load(deck(QString::fromUtf8(c.body)));
        // The variable can be read only after this call, since the run is what executes the
        // setvar. For the failed expression the returned text is the red mark alone.
        EXPECT_EQ(doc.wap.Run(), QString::fromUtf8(c.html)) << c.what;
        EXPECT_EQ(doc.ev().GetVar(QString::fromUtf8(c.name)), c.want) << c.what;
        EXPECT_EQ(doc.log.lines(), c.log) << c.what;
    }
}

// The index may be a number, an expression, an interpolated text or nothing. With i = 1, "a[i+1]"
// reaches element 2, "a[$i]" is first turned into "a[1]", and "a[]" reaches element 0.
TEST(Setvar, ArrayElements) {
    struct Case {
        const char* body;
        // One entry per element, in index order; {} is the empty value of an element that the
        // statement must leave alone.
        std::vector<var::Variant> want;
    } cases[] = {
        {"<setvar name=\"a[2]\" value=\"7\"/>", {{}, {}, var::Variant(7), {}}},
        {"<setvar name=\"a[i+1]\" val=\"x\"/>", {{}, {}, var::Variant("x"), {}}},
        {"<setvar name=\"a[$i]\" value=\"1=1\"/>", {{}, var::Variant(true), {}, {}}},
        {"<setvar name=\"a[]\" val=\"9\"/>", {var::Variant(9), {}, {}, {}}},
    };
    for (const auto& c : cases) {
        Doc doc;
        // The bounds are inclusive, so 0 to 3 makes four elements, which is where the 4 in the
        // loop below comes from.
        doc.ev().SetVar("a", var::Variant::array(0, 3));
        doc.ev().SetVar("i", var::Variant(1));
        doc.load(deck(c.body));
        doc.wap.Run();
        const var::Variant a = doc.ev().GetVar(u"a");
        // A setvar that replaced the whole array by a plain value would show up here, before any
        // element is read.
        ASSERT_TRUE(a.isArray()) << c.body;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(a.element(k), c.want[size_t(k)]) << c.body << " element " << k;
        EXPECT_TRUE(doc.log.lines().isEmpty()) << c.body;
    }
}

// When the name matches a field of the data module, ignoring case, the value goes into that field
// and no variable of that name comes into being. The failing guard shows the starting point:
// Browse state with the name "Ann".
TEST(Setvar, FieldOfTheDataModuleTakesTheValueAndNoVariable) {
    struct Case {
        const char* what;
        const char* body;
        db::DataSetState state;  // afterwards
        const char* name;        // field value afterwards
        // Kept apart from the state because the two can differ: writing "Ann" over "Ann" opens the
        // edit, yet the dataset does not count as modified.
        bool modified;
    } cases[] = {
        {"a new value puts the dataset into edit state", "<setvar name=\"T1Name\" val=\"Bob\"/>",
         db::DataSetState::Edit, "Bob", true},
        {"the same value: edit state, field untouched", "<setvar name=\"t1name\" val=\"Ann\"/>",
         db::DataSetState::Edit, "Ann", false},
        {"a guard that fails leaves all", "<setvar name=\"T1Name\" val=\"Bob\" cnd=\"1=2\"/>",
         db::DataSetState::Browse, "Ann", false},
    };
    for (const auto& c : cases) {
        Doc doc;
        // Built after doc because it needs doc.wap, and before the load so that the field is there
        // when the statement runs.
        cardtest::NameTable t(doc.wap);
        doc.load(deck(c.body));
        doc.wap.Run();
        EXPECT_EQ(t.ds.state(), c.state) << c.what;
        EXPECT_EQ(t.name->value().toString(), c.name) << c.what;
        EXPECT_EQ(t.ds.modified(), c.modified) << c.what;
        EXPECT_TRUE(doc.ev().GetVar(u"T1Name").isNull()) << c.what;
    }
}

// A setvar whose name matches a control of the card's window sets both the control and the
// variable. Text controls take the value as text, so 2*3 shows as "6" while the variable keeps the
// integer 6. For the check box an empty text means unchecked.
TEST(Setvar, ControlOfTheCardWindowAndTheVariable) {
    struct Case {
        const char* body;
        const char* edit;  // the edit's text afterwards
        bool checked;      // the check box afterwards
        const char* combo; // the lookup combo's text afterwards
        // Spelled in the other case for some rows ("E1" for "e1"), which also checks that variable
        // names ignore case.
        const char* var;   // a variable that must hold the value
        var::Variant want;
    } cases[] = {
        {"<setvar name=\"e1\" value=\"2*3\"/>", "6", true, "", "E1", var::Variant(6)},
        {"<setvar name=\"c1\" val=\"x\"/>", "", true, "", "c1", var::Variant("x")},
        {"<setvar name=\"c1\" val=\"\"/>", "", false, "", "c1", var::Variant(QString())},
        {"<setvar name=\"l1\" val=\"pick\"/>", "", true, "pick", "L1", var::Variant("pick")},
    };
    for (const auto& c : cases) {
        Doc doc;
        QWidget window;
        auto* edit = new QLineEdit(&window);
        edit->setObjectName("e1");
        auto* box = new QCheckBox(&window);
        box->setObjectName("c1");
        // Checked at the start so that an unchecked box afterwards can only come from the
        // statement.
        box->setChecked(true);
        auto* combo = new QComboBox(&window);
        combo->setObjectName("l1");
        // The combo has no items, and a QComboBox that is not editable cannot show a text missing
        // from its list; "pick" would not appear.
        combo->setEditable(true);
        // The same list serves the registration and the removal, so the two stay matched when a
        // control is added to the test.
        const QList<QObject*> controls = {edit, box, combo};
        for (QObject* o : controls)
            component::insertComponent(&window, o);
        // Must be set before the run: this window is where the statement finds the controls.
        doc.wap.FMyForm = &window;  // the start card's window
        doc.load(deck(c.body));
        doc.wap.Run();
        EXPECT_EQ(edit->text(), c.edit) << c.body;
        EXPECT_EQ(box->isChecked(), c.checked) << c.body;
        EXPECT_EQ(combo->currentText(), c.combo) << c.body;
        EXPECT_EQ(doc.ev().GetVar(QString::fromUtf8(c.var)), c.want) << c.body;
        for (QObject* o : controls)
            component::removeComponent(&window, o);
    }
}

// The value attribute picks the kind of the variable by its form: "0" reads a whole number, "0.0"
// a floating-point number, and an empty or absent value the plain text. A value such as "int"
// matches none of these and stores nothing. The conversion errors are raised to the caller, and
// the variable then stays absent.
TEST(Param, ParametersOfTheRunByKind) {
    struct Case {
        const char* what;
        const char* param;  // the param element
        const char* params; // the run's parameters, "" for none (the start card)
        var::Variant want;
        const char* error;  // the conversion error raised, "" for none
    } cases[] = {
        {"a whole number", "<param name=\"n\" value=\"0\"/>", "N=12", var::Variant(12), ""},
        {"a floating-point number", "<param name=\"n\" value=\"0.0\"/>", "N=2.5", var::Variant(2.5), ""},
        {"a text", "<param name=\"n\"/>", "N=12", var::Variant("12"), ""},
        {"the name ignores case", "<param name=\"N\" value=\"\"/>", "n=ab", var::Variant("ab"), ""},
        {"an absent parameter as text is empty", "<param name=\"n\"/>", "M=12", var::Variant(QString()), ""},
        {"any other kind stores nothing", "<param name=\"n\" value=\"int\"/>", "N=12", var::Variant::null(), ""},
        {"the start card has no parameters", "<param name=\"n\" value=\"0\"/>", "", var::Variant::null(),
         "'' is not a valid integer value"},
        {"a text that is no whole number", "<param name=\"n\" value=\"0\"/>", "N=1.5", var::Variant::null(),
         "'1.5' is not a valid integer value"},
        {"a text that is no number", "<param name=\"n\" value=\"0.0\"/>", "N=1,5", var::Variant::null(),
         "'1,5' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.load("<wml>\n<card id=\"start\" type=\"SUB\"/>\n<card id=\"b\" type=\"SUB\">\n" +
                 QString::fromUtf8(c.param) + "\n</card></wml>");
        // Runs the start card, which is empty; card b is run by hand below so that the test can
        // choose its parameters.
        doc.wap.Run();
        strings::StringList params;
        params.setText(QString::fromUtf8(c.params));
        TCard* b = doc.card("b");
        // A null list stands for a card started without parameters, which is different from a list
        // that lacks the name: the first makes "0" fail on an empty text, the second gives an
        // empty text for the text kind.
        const std::string error = testsupport::errorOf([&] { b->Run(*c.params ? &params : nullptr); });
        EXPECT_EQ(error, *c.error ? c.error : "(no exception)") << c.what;
        EXPECT_EQ(doc.ev().GetVar(u"n"), c.want) << c.what;
        // Holds for the failing cases too, so the line is taken before the conversion can raise
        // its error.
        EXPECT_EQ(doc.wap.CurrentLine(), 4) << c.what;
    }
}

TEST(If, Branches) {
    // Loose statements between branches belong to the branch before them. In the "CE" case A, B
    // and D are passed over because both conditions are false, then the else runs C and the E
    // after it. In the "BC" case the else is already running, so B and C appear and the following
    // elseif ends the whole statement, which drops F as well.
    const HtmlCase cases[] = {
        {"false, then a true elseif and an else: only the elseif",
         "<if cnd=\"0\">A<elseif cnd=\"1\">B</elseif><else>C</else></if>", "B"},
        {"without cnd nothing runs, not even the else", "<if>A<else>C</else></if>", ""},
        {"an empty cnd is none", "<if cnd=\"\">A<else>C</else></if>", ""},
        {"true: the then-branch up to the first elseif", "<if cnd=\"1\">A<elseif cnd=\"1\">B</elseif>D</if>", "A"},
        {"statements between branches run with the branch before them",
         "<if cnd=\"0\">A<elseif cnd=\"0\">B</elseif>D<else>C</else>E</if>", "CE"},
        {"after the else: the next elseif ends the statement",
         "<if cnd=\"0\">A<else>B</else>C<elseif cnd=\"1\">D</elseif>F</if>", "BC"},
        {"true then else", "<if cnd=\"1\">A<else>B</else></if>", "A"},
        {"an elseif without cnd is skipped", "<if cnd=\"0\"><elseif>X</elseif><else>Y</else></if>", "Y"},
        {"an elseif cnd is interpolated", "<if cnd=\"0\"><elseif cnd=\"$one = 1\">X</elseif></if>", "X"},
        {"the first true elseif wins", "<if cnd=\"0\"><elseif cnd=\"1\">X</elseif><elseif cnd=\"1\">Y</elseif></if>", "X"},
        {"exit ends the branch", "<if cnd=\"1\">A<exit/>B</if>C", "A"},
        {"nested ifs", "<if cnd=\"1\"><if cnd=\"0\">A<else>B</else></if>C</if>", "BC"},
        {"a condition over a string", "<if cnd=\"'b' &gt; 'a'\">A</if>", "A"},
    };
    runHtml(std::begin(cases), std::end(cases));
}

TEST(Switch, Cases) {
    // What follows a case depends on whether something matched. In the "CY" case X comes before a
    // match and is dropped, the empty value is passed over, 3 matches and gives C, and Y then
    // runs. In the "DE" case nothing matched, so the default runs with the E after it; had a case
    // matched, the default would end the statement and E would be lost.
    const HtmlCase cases[] = {
        {"only the first matching case", "<switch exp=\"2\"><case value=\"1\">A</case><case value=\"2\">B</case>"
                                         "<case value=\"2\">C</case></switch>", "B"},
        {"a default after a matched case ends the statement",
         "<switch exp=\"2\"><case value=\"2\">B</case><default>D</default>E</switch>", "B"},
        {"nothing matched: the default and what follows it",
         "<switch exp=\"3\"><case value=\"2\">B</case><default>D</default>E</switch>", "DE"},
        {"statements before any match do not run; an empty case never matches",
         "<switch exp=\"3\">X<case value=\"\">B</case><case value=\"3\">C</case>Y</switch>", "CY"},
        {"texts", "<switch exp=\"'a'\"><case value=\"'b'\">B</case><case value=\"'a'\">A</case></switch>", "A"},
        {"case values are expressions", "<switch exp=\"4\"><case value=\"2*2\">A</case></switch>", "A"},
        {"case values are interpolated", "<switch exp=\"1\"><case value=\"$one\">A</case></switch>", "A"},
        {"a guard that fails", "<switch exp=\"2\" cnd=\"0\"><default>D</default></switch>", ""},
        {"no exp does nothing", "<switch><default>D</default></switch>", ""},
    };
    runHtml(std::begin(cases), std::end(cases));

    // Kept out of the table because it logs an error, which runHtml does not accept. The case
    // value that cannot be evaluated counts as no match, so the red mark is written and the
    // default still runs.
    Doc doc;
    doc.load(deck("<switch exp=\"2\"><case value=\"1+\">A</case><default>D</default></switch>"));
    EXPECT_EQ(doc.wap.Run(), kRed + "D");
    EXPECT_EQ(doc.log.lines(), QStringList({"000002=Stack count error"}));
}

TEST(While, LoopsAndBreaks) {
    // Trace of the nested case: i becomes 1 and the inner loop writes "10", then x; with j = 1 it
    // writes "11", j becomes 2 and the break skips x. The outer body goes on to E, since the break
    // ended just the inner loop. The second round gives "20x21E" in the same way, and i < 2 then
    // fails.
    const HtmlCase cases[] = {
        {"a counting loop",
         "<setvar name=\"i\" val=\"0\"/><while cnd=\"i &lt; 3\">$i<setvar name=\"i\" value=\"i+1\"/></while>", "012"},
        {"no cnd: the body never runs", "<while>A</while>B", "B"},
        {"break ends the loop and the rest of its body",
         "<setvar name=\"i\" val=\"0\"/><while cnd=\"1\">$i<setvar name=\"i\" value=\"i+1\"/>"
         "<break cnd=\"i = 2\"/>x</while>E", "0x1E"},
        {"a break in the inner of two loops ends only the inner",
         "<setvar name=\"i\" val=\"0\"/><while cnd=\"i &lt; 2\"><setvar name=\"i\" value=\"i+1\"/>"
         "<setvar name=\"j\" val=\"0\"/><while cnd=\"1\">$i$j<setvar name=\"j\" value=\"j+1\"/>"
         "<break cnd=\"j = 2\"/>x</while>E</while>", "10x11E20x21E"},
        {"a break inside an if of the body", "<while cnd=\"1\">A<if cnd=\"1\"><break/></if>B</while>C", "AC"},
        {"a loop after a loop starts with its flag clear",
         "<while cnd=\"1\">A<break/></while><while cnd=\"1\">B<break/></while>C", "ABC"},
    };
    runHtml(std::begin(cases), std::end(cases));
}

// A loop whose condition stays true is cut off after 1000001 rounds. The cut is silent: no log
// line and no dialog, and the statement after the loop still runs, which is how $n gets printed.
TEST(While, ConditionStaysTrue) {
    Doc doc;
    doc.ev().SetVar("n", var::Variant(0));
    doc.load(deck("<while cnd=\"1\"><setvar name=\"n\" value=\"n+1\"/></while>$n"));
    EXPECT_EQ(doc.wap.Run(), "1000001");
    EXPECT_TRUE(doc.log.lines().isEmpty());
    EXPECT_TRUE(doc.shown().isEmpty());
}

// After exit the body writes nothing more, but the loop still evaluates its condition until it
// turns false. TICK gives 1, 2 and 3: the first test lets A out, the second passes with no output,
// and 3 < 3 ends the loop. C is missing because exit also stops the enclosing block. A condition
// with side effects is therefore evaluated more often than the output suggests.
TEST(While, ExitInTheBodyKeepsTestingTheCondition) {
    Doc doc;
    int tests = 0;
    doc.ev().AddFunction0Param("TICK", [&tests] { return var::Variant(++tests); });
    doc.load(deck("<while cnd=\"TICK &lt; 3\">A<exit/>B</while>C"));
    EXPECT_EQ(doc.wap.Run(), "A");
    EXPECT_EQ(tests, 3);
}

// Loops nested `levels` deep, one per line from line 3, each running its
// body once; the innermost writes X.
QString nested(int levels) {
    QString body = "\n";
    // The innermost loop gets no line break after it, which keeps its X directly behind the tag.
    for (int i = 0; i < levels; ++i)
        body += i + 1 < levels ? "<while cnd=\"1\">\n" : "<while cnd=\"1\">";
    body += "X<break/>";
    // With a condition of 1, each outer loop needs its own break after the inner loop has ended,
    // or it would start another round.
    for (int i = 0; i < levels; ++i)
        body += "<break/></while>";
    return body;
}

// Pins the limit from both sides: 99 nested loops run, the 100th is refused.
TEST(While, NestedDeeperThan99IsRefused) {
    Doc ok;
    ok.load(deck(nested(99)));
    EXPECT_EQ(ok.wap.Run(), "X");
    EXPECT_TRUE(ok.log.lines().isEmpty());

    Doc deep;
    deep.load(deck(nested(100)));
    EXPECT_EQ(deep.wap.Run(), "");
    EXPECT_EQ(deep.log.lines(), QStringList({"000102=while nested too deep"}));
    // The depth counter must be back at zero after a refusal; a leftover would lower the limit for
    // later loops of this card.
    EXPECT_EQ(deep.card("c")->BrkCtn, 0);
}

// Both errors are raised out of the run from two loops deep. The counter and the flags must still
// be put back while the exception passes, or the next run of the same card would start at a wrong
// depth or with a break already set.
TEST(While, AnErrorInTheBodyOrTheConditionLeavesNoDepthOrFlagBehind) {
    // The first body fails because the start card has no parameters, so the whole number is read
    // from an empty text; the second fails in the inner loop's condition.
    const char* bodies[] = {
        "<while cnd=\"1\"><while cnd=\"1\"><param name=\"n\" value=\"0\"/></while></while>",
        "<while cnd=\"1\"><while cnd=\"'x' + 1\">A</while></while>",
    };
    for (const char* body : bodies) {
        Doc doc;
        doc.load(deck(body));
        EXPECT_ANY_THROW(doc.wap.Run()) << body;
        TCard* card = doc.card("c");
        EXPECT_EQ(card->BrkCtn, 0) << body;
        for (bool flag : card->BrkAry)
            EXPECT_FALSE(flag) << body;
    }
}

TEST(Function, KnownOnceReachedAndOnlyInThisRun) {
    Doc doc;
    // The card is looked up inside the callback, at call time, because no deck is loaded yet when
    // the function is registered.
    doc.ev().AddFunction0Param("KNOWN", [&doc] {
        return var::Variant(!doc.wap.FDeck->GetCard(0)->FindFunction("f").isNull());
    });
    doc.load(deck("$(KNOWN)<function id=\"f\">F</function>$(KNOWN)<function>G</function>"));
    EXPECT_EQ(doc.wap.Run(), "FALSETRUE");  // the block does not run where it stands
    TCard* card = doc.card("c");
    // A function without an id is entered too, under the empty name.
    EXPECT_EQ(card->FunNames().toStringList(), QStringList({"f", ""}));
    // A second run builds the list afresh: two names again, not four.
    card->Run(nullptr);
    EXPECT_EQ(card->FunNames().toStringList(), QStringList({"f", ""}));
    // The lookup ignores case: "F" finds the block declared as "f".
    EXPECT_EQ(card->FindFunction("F").firstChild().value(), "F");
}

TEST(Section, TemplateBlocksByNameWithTheGuard) {
    const QString tps = QStringLiteral("head<!-- main.prefix -->[$one]<!-- main.suffix -->tail");
    // Positions in the block list count from 1, hence the + 1: "head" takes 1 to 4 and the prefix
    // comment starts at 5.
    const int prefix = int(tps.indexOf("<!--")) + 1;
    // Adding 3 to the 0-based start of the closing mark gives the 1-based position of its last
    // character, here 50 of the 54 in the text.
    const int suffix = int(tps.lastIndexOf("-->")) + 3;
    // Block names are matched with their case, so "Main" is missing while "main" is found. The
    // block comes out with both of its marker comments and with $one replaced; ".prefix" gives the
    // text before the first marker.
    struct Case {
        const char* body;
        QString html;
    } cases[] = {
        {"<include name=\"main\"/>", "<!-- main.prefix -->[1]<!-- main.suffix -->"},
        {"<section name=\"main\"/>", "<!-- main.prefix -->[1]<!-- main.suffix -->"},
        {"<include name=\"Main\"/>", "<font color=\"red\"># Template block \"Main\" not found #</font>"},
        {"<include name=\".prefix\"/>", "head"},
        {"<include name=\"main\" cnd=\"0\"/>", ""},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.ev().SetVar("one", var::Variant(1));
        doc.wap.TPS = tps;
        for (const QString& line : {QStringLiteral(".prefix=1"), QStringLiteral("main.prefix=%1").arg(prefix),
                                    QStringLiteral("main.suffix=%1").arg(suffix),
                                    QStringLiteral(".suffix=%1").arg(tps.size())})
            doc.wap.TPL.add(line);
        doc.load(deck(c.body));
        EXPECT_EQ(doc.wap.Run(), c.html) << c.body;
    }
    // With no template set at all, the outcome is the same message as for an unknown name.
    Doc none;
    none.load(deck("<section name=\"main\"/>"));
    EXPECT_EQ(none.wap.Run(), "<font color=\"red\"># Template block \"main\" not found #</font>");
}

// The expression reaches the evaluator as written, so KEEP receives the four characters "$one" and
// not "1". It is evaluated even where the guard is 0. The guard is not interpolated either: the
// dollar in the last case makes it fail, and the error is shown as a paragraph.
TEST(Ext, RawExpressionEvaluatedWhateverTheGuard) {
    struct Case {
        const char* body;
        const char* kept;  // the argument KEEP received
        const char* html;
    } cases[] = {
        {"<ext exp=\"KEEP('$one')\"/>", "$one", ""},
        {"<ext exp=\"KEEP('x')\" cnd=\"0\"/>", "x", ""},
        {"<ext txt=\"t\" exp=\"KEEP('y')\" cnd=\"$one = 1\"/>", "y", "<p>Invalid character:$</p>"},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.ev().SetVar("one", var::Variant(1));
        // Starts empty in each case, so a KEEP that was not called would be noticed in the
        // comparison below.
        QString kept;
        doc.ev().AddFunction1Param("KEEP", [&kept](const var::Variant& v) {
            kept = v.toString();
            return v;
        });
        doc.load(deck(c.body));
        EXPECT_EQ(doc.wap.Run(), c.html) << c.body;
        EXPECT_EQ(kept, c.kept) << c.body;
    }
}

// The address is left in the Redirect field after its $one has been replaced. The cnd of 0 is
// there to show that it has no influence.
TEST(Redirect, TakesTheInterpolatedAddress) {
    Doc doc;
    doc.ev().SetVar("one", var::Variant(1));
    doc.load(deck("<redirect href=\"next.htm?n=$one\" cnd=\"0\"/>"));
    doc.wap.Run();
    EXPECT_EQ(doc.wap.Redirect, "next.htm?n=1");  // no guard
}

// The value times 100 gives the interval in milliseconds: 2.5 becomes 250 and 0.1 becomes 10,
// while 0.004 comes to 0.4 and ends as 0.
TEST(Timer, OneTimerPerCardInTenthsOfASecond) {
    struct Case {
        const char* body;
        int interval;
        // False for interval 0: a QTimer started with 0 would fire on every pass of the event
        // loop, so it must stay inactive instead.
        bool fires;
    } cases[] = {
        {"<timer value=\"10\"/>", 1000, true},
        {"<timer value=\"5\"/>", 500, true},
        {"<timer value=\"2.5\"/>", 250, true},
        {"<timer value=\"0.1\"/>", 10, true},
        // interval 0: the timer exists and never fires
        {"<timer/>", 0, false},
        {"<timer value=\"0\"/>", 0, false},
        {"<timer value=\"0.004\"/>", 0, false},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.load(deck(c.body));
        doc.wap.Run();
        QTimer* t = doc.card("c")->FTimer;
        ASSERT_NE(t, nullptr) << c.body;
        EXPECT_EQ(t->interval(), c.interval) << c.body;
        EXPECT_EQ(t->isActive(), c.fires) << c.body;
        EXPECT_EQ(doc.wap.HTML, "") << c.body;
        // Waits just for the short intervals; the longer ones are judged by isActive alone to keep
        // the test quick.
        if (c.interval <= 10) {
            int ticks = 0;
            QObject::connect(t, &QTimer::timeout, [&ticks] { ++ticks; });
            QElapsedTimer clock;
            clock.start();
            // A QTimer fires only while events are processed, so the loop pumps them for 100 ms,
            // time enough for several ticks of 10 ms.
            while (clock.elapsed() < 100)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (c.fires)
                EXPECT_GT(ticks, 0) << c.body;
            else
                EXPECT_EQ(ticks, 0) << c.body;
        }
    }
    Doc doc;
    doc.load(deck("<timer value=\"10\"/>"));
    doc.wap.Run();
    TCard* card = doc.card("c");
    // A QPointer turns null when its object is deleted, so the check below can accept an old timer
    // that is gone as well as one that is merely stopped.
    const QPointer<QTimer> first = card->FTimer;
    card->Run(nullptr);
    // If the old timer is already deleted, first.data() is null and this line still demands that a
    // new timer exists.
    EXPECT_NE(card->FTimer, first.data());
    EXPECT_TRUE(first.isNull() || !first->isActive());

    Doc bad;
    bad.load(deck("<timer value=\"soon\"/>"));
    EXPECT_EQ(testsupport::errorOf([&] { bad.wap.Run(); }), "'soon' is not a valid floating point value");
}

// On the server platform the statement creates no QTimer and writes a script instead. The address
// comes from evaluating the card's ontimer attribute, which is why it is a quoted text inside the
// quotes, and the timer value goes into setTimeout as the plain number 10.
TEST(Timer, ServerPlatformWritesTheScript) {
    Doc doc;
    doc.wap.FPlaform = TPlaform::Srv;
    doc.load(deck("<timer value=\"10\"/>", "type=\"SUB\" ontimer=\"'next.htm'\""));
    EXPECT_EQ(doc.wap.Run(), "\r\n<script language=\"JavaScript\">\r\n"
                             "function redirect() {window.location = 'next.htm'};\r\n"
                             "timer = setTimeout(\"redirect()\",10);\r\n</script>\r\n");
    EXPECT_EQ(doc.card("c")->FTimer, nullptr);
}

TEST(Newpage, BreakAndCounters) {
    struct Case {
        TPlaform platform;
        const char* body;
        QString html;
    } cases[] = {
        // NEWPAGE is an 8-bit integer, which interpolation leaves out
        {TPlaform::Cli, "A<newpage/>$PAGE,$LINE,[$NEWPAGE],$(NEWPAGE+0)",
         "A<div style=\"page-break-after: always\"></div>\r\n1,0,[],0"},
        {TPlaform::Srv, "A<newpage/><newpage/>$PAGE", "A<p class=\"newpage\"></p>\r\n<p class=\"newpage\"></p>\r\n2"},
        {TPlaform::Cli, "A<newpage cnd=\"0\"/>B", "AB"},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.wap.FPlaform = c.platform;
        // These four start with values other than zero so that a reset by the statement can be
        // seen.
        doc.wap.TableAlign = "LCR";
        doc.wap.TableColumns = 3;
        doc.wap.TableRowCount = 7;
        doc.wap.RowCount = 5;
        doc.load(deck(c.body));
        EXPECT_EQ(doc.wap.Run(), c.html) << c.body;
        // A case whose guard fails writes no break and must not be held to the reset of the row
        // count.
        if (c.html.contains("page-break") || c.html.contains("newpage")) {
            EXPECT_EQ(doc.wap.RowCount, 0) << c.body;
        }
        EXPECT_TRUE(doc.card("c")->Enable) << c.body;
    }

    // run where the band is off (as a report's page band runs it), the
    // statement leaves the band as it found it; the table fields are checked
    // on the statement itself (a card run puts back the ones it found)
    Doc doc;
    doc.load(deck("<newpage/>"));
    doc.wap.Run();
    TCard* card = doc.card("c");
    card->Enable = false;
    // Emptied because the statement appends to the HTML, which still holds the break of the run
    // before.
    doc.wap.HTML.clear();
    doc.wap.TableAlign = "LCR";
    doc.wap.TableColumns = 3;
    doc.wap.TableRowCount = 7;
    // Handed over directly, without a card run around it, so that the table fields can be read
    // exactly as the statement leaves them.
    card->ParseStatement(card->MyTag.firstChild());
    EXPECT_EQ(doc.wap.HTML, "<div style=\"page-break-after: always\"></div>\r\n");
    EXPECT_FALSE(card->Enable);
    EXPECT_EQ(doc.wap.TableAlign, "");
    EXPECT_EQ(doc.wap.TableColumns, 0);
    // Alignment and column count are cleared, but the table's row count stays at the 7 set above.
    EXPECT_EQ(doc.wap.TableRowCount, 7);
}

} // namespace
