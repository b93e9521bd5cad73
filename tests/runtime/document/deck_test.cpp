#include "runtime/document/mywap.h"
#include "runtime/reports/stringgrid.h"

#include <gtest/gtest.h>

namespace {

// Runs `deck` with the form style "NDI": the start card of every level is
// the one that takes the document's form style, the others keep "SDI".
QStringList started(TWap& wap, const QString& deck) {
    wap.FFormStyle = "NDI";
    wap.LoadFromString(deck);
    wap.Parse(deck);
    wap.Run();
    QStringList out;
    for (int i = 0; i < wap.FDeck->Count(); ++i) {
        const TCard* c = wap.FDeck->GetCard(i);
        out << c->Name() + (c->MyStyle() == "NDI" ? "*" : "");
    }
    return out;
}

struct StartCase {
    const char* deck;
    QStringList want;  // cards in registration order, "*" on those started
};

TEST(DeckRegistration, StartCardPerLevel) {
    const StartCase cases[] = {
        {"<wml><card id=\"a\"/><card id=\"b\"/></wml>", {"a*", "b"}},
        {"<wml><!-- c --><head><meta/></head><card id=\"a\"/><card id=\"b\"/></wml>", {"a*", "b"}},
        {"<wml><group><card id=\"a\"/></group><card id=\"b\"/></wml>", {"a*", "b*"}},
        {"<wml><group><card id=\"a\"/><card id=\"a2\"/><group><card id=\"c\"/></group></group><card id=\"b\"/></wml>",
         {"a*", "a2", "c*", "b*"}},
        // cards and templates are not descended into
        {"<wml><card id=\"a\"><card id=\"inner\"/></card></wml>", {"a*"}},
        // templates are cards but never start
        {"<wml><template id=\"t\"/><card id=\"a\"/></wml>", {"t", "a*"}},
        {"<wml><template/></wml>", {""}},
        {"<wml><p>no cards</p></wml>", {}},
    };
    for (const auto& c : cases) {
        TWap wap;
        EXPECT_EQ(started(wap, QString::fromUtf8(c.deck)), c.want) << c.deck;
    }
}

TEST(DeckRegistration, TemplateIndexIsItsPositionAmongItsSiblings) {
    TWap wap;
    started(wap, "<wml><card id=\"a\"/><!-- x --><template id=\"t\" title=\"T\"/></wml>");
    EXPECT_EQ(wap.Template, 2);
    EXPECT_EQ(wap.FDeck->GetCard(1)->Caption(), "T");
}

TEST(DeckRegistration, DeckWithoutCardsAnswersTheOutputText) {
    TWap wap;
    wap.HTML = "<p>kept</p>";
    wap.LoadFromString("<wml/>");
    EXPECT_EQ(wap.Run(), "<p>kept</p>");
    EXPECT_EQ(wap.FDeck->Count(), 0);
    EXPECT_EQ(wap.Template, -1);
}

TEST(DeckRegistration, CardWithoutIdEndsTheRunAtItsLine) {
    TWap wap;
    wap.FFormStyle = "NDI";
    const QString deck = "<wml>\n<card id=\"a\"/>\n\n<card title=\"no id\"/>\n<card id=\"b\"/></wml>";
    wap.LoadFromString(deck);
    wap.Parse(deck);
    try {
        wap.Run();
        FAIL() << "no error";
    } catch (const ERuntimeError& e) {
        EXPECT_EQ(e.message(), "card without id");
    }
    EXPECT_EQ(wap.CurrentLine(), 4);
    ASSERT_EQ(wap.FDeck->Count(), 1);
    EXPECT_EQ(wap.FDeck->GetCard(0)->MyStyle(), "SDI");  // the level's start card did not run
}

TEST(Deck, IndexOfAnswersTheLastMatchIgnoringCase) {
    TWap wap;
    TDeck& deck = *wap.FDeck;
    deck.Add("main");
    deck.Add("other");
    EXPECT_EQ(deck.IndexOf("MAIN"), 0);
    deck.Add("Main");
    EXPECT_EQ(deck.IndexOf("main"), 2);
    EXPECT_EQ(deck.IndexOf("mai"), -1);
    EXPECT_EQ(deck.IndexOf(""), -1);
    deck.Add("");
    EXPECT_EQ(deck.IndexOf(""), 3);
}

TEST(Deck, IndexByNameAnswersTheLastCaptionContainingTheText) {
    TWap wap;
    TDeck& deck = *wap.FDeck;
    deck.Add("a")->SetCaption("Order entry");
    deck.Add("b")->SetCaption("Order list");
    deck.Add("c")->SetCaption("Customers");
    EXPECT_EQ(deck.IndexByName("Order"), 1);
    EXPECT_EQ(deck.IndexByName("entry"), 0);
    EXPECT_EQ(deck.IndexByName("order"), -1);  // case-sensitive
    EXPECT_EQ(deck.IndexByName(""), -1);
}

TEST(Deck, GetCardOutsideTheDeckRaises) {
    TWap wap;
    TDeck& deck = *wap.FDeck;
    EXPECT_EQ(deck.FirstCard(), nullptr);
    EXPECT_EQ(deck.LastCard(), nullptr);
    TCard* a = deck.Add("a");
    TCard* b = deck.Add("b");
    EXPECT_EQ(deck.GetCard(1), b);
    for (int bad : {-1, 2}) {
        try {
            deck.GetCard(bad);
            ADD_FAILURE() << bad;
        } catch (const ERuntimeError& e) {
            EXPECT_EQ(e.message(), "Index out of range");
        }
    }
    EXPECT_EQ(deck.FirstCard(), a);
    EXPECT_EQ(deck.LastCard(), b);
    EXPECT_EQ(b->Index(), 1);
    deck.Delete(a);
    EXPECT_EQ(b->Index(), 0);
    EXPECT_EQ(deck.Count(), 1);
    deck.Clear();
    EXPECT_EQ(deck.Count(), 0);
}

TEST(Card, LoadTagTakesItsAttributesAsWritten) {
    TWap wap;
    wap.LoadFromString("<wml><card id=\"$x\" title=\"T\" apply=\"\" ontimer=\"#next\" type=\"sub\"/></wml>");
    TCard* card = wap.FDeck->Add("before");
    card->LoadTag(wap.XML.documentElement().firstChild());
    EXPECT_EQ(card->Name(), "$x");
    EXPECT_EQ(card->Caption(), "T");
    EXPECT_EQ(card->FApply, "yes");  // an empty value is skipped
    EXPECT_EQ(card->OnTimer(), "#next");
    EXPECT_EQ(card->Device(), "");    // read when the card runs
    EXPECT_EQ(card->MyTag, wap.XML.documentElement().firstChild());
}

TEST(Card, CreatedWithTheDocumentsFontAndTheInitialState) {
    TWap wap;
    wap.FontName = "DejaVu Sans";
    wap.FontSize = 12;
    TCard* card = wap.FDeck->Add("c");
    EXPECT_EQ(card->Font().family(), "DejaVu Sans");
    EXPECT_EQ(card->Font().pointSize(), 12);
    EXPECT_EQ(card->LabelFont(), card->Font());
    EXPECT_EQ(card->Wap(), &wap);
    EXPECT_EQ(card->GetOwner(), &wap);
    EXPECT_EQ(card->DM, wap.DM());
    EXPECT_EQ(card->MyStyle(), "SDI");
    EXPECT_TRUE(card->Enable);
    EXPECT_TRUE(card->Writable);
    EXPECT_FALSE(card->IsExit);
    EXPECT_EQ(card->xTitle, 1);
    EXPECT_EQ(card->yTitle, 1);
    ASSERT_TRUE(card->Ole.isArray());
    EXPECT_EQ(card->Ole.arrayLow(), 0);
    EXPECT_EQ(card->Ole.arrayHigh(), 255);
    ASSERT_NE(card->Grid, nullptr);

    TCard loose(nullptr);
    EXPECT_EQ(loose.Index(), -1);
}

TEST(Card, TablesRefuseRegistrationsBeyondTheirHundredSlots) {
    TWap wap;
    MemoryLogSink sink;
    wap.FLogMessage = &sink;
    wap.LoadFromString("<wml><card id=\"c\"><onevent type=\"a\"/><onevent type=\"b\"/></card></wml>");
    TCard* card = wap.FDeck->Add("c");
    const xml::Node first = wap.XML.documentElement().firstChild().firstChild();
    const xml::Node second = first.nextSibling();
    wap.SetCurrentLine(12);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(card->RegisterEvent(QStringLiteral("k%1").arg(i), i == 5 ? second : first));
    EXPECT_FALSE(card->RegisterEvent("k100", second));
    EXPECT_TRUE(card->RegisterFunction("f0", first));
    for (int i = 1; i < 100; ++i)
        card->RegisterFunction(QStringLiteral("f%1").arg(i), first);
    EXPECT_FALSE(card->RegisterFunction("f100", second));
    EXPECT_EQ(card->EventNames().count(), 100);
    EXPECT_EQ(card->FunNames().count(), 100);
    EXPECT_EQ(card->FindEvent("K5"), second);
    EXPECT_TRUE(card->FindEvent("k100").isNull());
    EXPECT_TRUE(card->FindFunction("f100").isNull());
    EXPECT_EQ(sink.lines(), QStringList({"000012=too many event blocks in card c"}));
    wap.SetCurrentLine(13);
    card->RegisterFunction("f101", second);
    EXPECT_EQ(sink.lines().last(), "000013=too many function blocks in card c");
}

TEST(Card, DuplicateKeysStayAndTheFirstWins) {
    TWap wap;
    wap.LoadFromString("<wml><a/><b/></wml>");
    TCard* card = wap.FDeck->Add("c");
    const xml::Node a = wap.XML.documentElement().firstChild();
    const xml::Node b = a.nextSibling();
    card->RegisterEvent("Edit1onexit", a);
    card->RegisterEvent("EDIT1ONEXIT", b);
    EXPECT_EQ(card->EventNames().count(), 2);
    EXPECT_EQ(card->FindEvent("edit1onexit"), a);
}

} // namespace

namespace {

TEST(StringGrid, ResizeKeepsTheCellsThatStayInside) {
    TStringGrid g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    g.SetCells(1, 2, "x");
    g.SetCells(4, 4, "corner");
    g.SetColCount(3);
    g.SetRowCount(8);
    EXPECT_EQ(g.Cells(1, 2), "x");
    EXPECT_EQ(g.Cells(4, 4), "");  // outside now
    g.SetColCount(5);
    EXPECT_EQ(g.Cells(4, 4), "");  // cut cells do not come back
    g.SetCells(9, 0, "ignored");
    EXPECT_EQ(g.Cells(9, 0), "");
    EXPECT_EQ(g.Cells(-1, 0), "");
    g.Clear();
    EXPECT_EQ(g.Cells(1, 2), "");
    EXPECT_EQ(g.RowCount(), 8);
}

} // namespace
