// Card windows built offscreen from decks: the geometry their widgets get,
// the styles, closing, the frame's tab set, what a failed build leaves.
#include "runtime/cardfixture.h"
#include "runtime/windows/myfrm.h"
#include "runtime/document/runhost.h"
#include "runtime/run/runsession.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using cardtest::Doc;
using cardtest::flushDeletes;

// A document set up so that a modal card answers Ok by itself and lays its text out in DejaVu Sans
// 10. The tests compute their expected widths and heights from CardFont("DejaVu Sans", 10), so the
// font set here and the one measured there must change together.
struct WindowDoc : Doc {
    cardtest::Windows& host = windows;
    WindowDoc() {
        host.answer = RunHost::Close::Ok;
        wap.FontName = QStringLiteral("DejaVu Sans");
        wap.FontSize = 10;
    }
    // Runs a deck whose first card is "c" with the given attributes.
    void run(const QString& body, const QString& attrs = QStringLiteral("title=\"Window\"")) {
        // The card is built and shown inside Run. A modal window is over by the time Run returns,
        // so checks on it belong in host.look, which has to be set before this call; an XDI window
        // is still there afterwards and is reached through the card's NEO.
        load(cardtest::deck(body, attrs));
        wap.Run();
    }
};

// Walks the whole application's widgets, hidden and nested ones included, so a form that any
// earlier step left behind counts too. A form whose deletion is only scheduled is still listed,
// which is why callers run flushDeletes before they expect an empty list.
QList<TMyForm*> openForms() {
    QList<TMyForm*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TMyForm*>(w))
            out << f;
    return out;
}

// Compares the text exactly, case included, so "i" and "I" are two labels. Searches all depths
// below the widget, returns the first match and null when there is none; callers assert on the
// result before they use it.
QLabel* labelWithText(QWidget* in, const QString& text) {
    for (QLabel* l : in->findChildren<QLabel*>())
        if (l->text() == text)
            return l;
    return nullptr;
}

// The widget's rectangle in the panel's coordinates, whatever containers lie between them. mapTo
// needs the panel to be an ancestor of the widget.
QRect rectIn(QWidget* w, QWidget* panel) { return QRect(w->mapTo(panel, QPoint(0, 0)), w->size()); }

TEST(CardWindowGui, ModalCardGetsTheGeometryOfItsLayout) {
    WindowDoc d;
    const QFont plain = CardFont("DejaVu Sans", 10);
    QFont bold = plain;
    bold.setBold(true);
    const QFontMetrics fm(plain), fb(bold);
    const int h = fm.height();
    // Lines follow each other at the font's height plus 2. With a height of 16 the lines start at
    // 0, 18, 36 and so on.
    const int line = h + 2;

    bool looked = false;
    // Runs while the modal window is up. A failing ASSERT leaves only this lambda, not the test,
    // and a callback that is never called would check nothing at all; the flag tested after the
    // run rules out the latter.
    d.host.look = [&](QWidget* window) {
        looked = true;
        auto* form = qobject_cast<TMyForm*>(window);
        ASSERT_NE(form, nullptr);
        QWidget* panel = form->RecordPanel();
        const int wName = fm.horizontalAdvance("Name:"), wCentre = fm.horizontalAdvance("Centre");
        const int wA = fm.horizontalAdvance("A:"), wLonger = fm.horizontalAdvance("Longer:");
        const int wBold = fb.horizontalAdvance("Bold"), wAfter = fm.horizontalAdvance("after");
        // "Bold" and "after" share a line, so their widths add up. "A:" is left out because it
        // sits right-aligned inside the width of "Longer:".
        const int maxWidth = std::max({wName, wCentre, wLonger, wBold + wAfter});
        // Four lines in the plain font, then one that mixes two fonts and is as high as the taller
        // of them, plus its gap. With both heights at 16 this gives 4 * 18 + 16 + 2 = 90.
        const int maxHeight = 4 * line + std::max(fb.height(), h) + 2;

        struct Want {
            const char* text;
            QRect rect;
            bool bold;
        };
        // One row for each placement rule: a paragraph centred with the odd pixel dropped,
        // fieldset labels right-aligned to the widest of them, and labels of unequal height
        // centred on their shared line. With "Longer:" 50 wide and "A:" 14 wide, "A:" starts at x
        // = 36.
        const Want want[] = {
            {"Name:", QRect(0, 0, wName, h), false},
            {"Centre", QRect((maxWidth - wCentre) / 2, line, wCentre, h), false},
            {"A:", QRect(wLonger - wA, 2 * line, wA, h), false},
            {"Longer:", QRect(0, 3 * line, wLonger, h), false},
            {"Bold", QRect(0, 4 * line + (std::max(fb.height(), h) - fb.height()) / 2, wBold, fb.height()), true},
            {"after", QRect(wBold, 4 * line + (std::max(fb.height(), h) - h) / 2, wAfter, h), false},
        };
        for (const Want& w : want) {
            QLabel* label = labelWithText(panel, w.text);
            ASSERT_NE(label, nullptr) << w.text;
            EXPECT_EQ(rectIn(label, panel), w.rect) << w.text;
            EXPECT_EQ(label->font().bold(), w.bold) << w.text;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
        // The client area: content plus the record panel's margins and the
        // button strip's 41, which counts also when hidden, less 2.
        EXPECT_EQ(form->size(), QSize(maxWidth + 10, maxHeight + 51 - 2));
        EXPECT_EQ(form->minimumSize(), form->maximumSize());  // a dialog border
        // The panel takes up the hidden button strip's height as well. For a content height of 90
        // the form is 139 high and the panel 129, which leaves the margin of 5 above and below.
        EXPECT_EQ(panel->geometry(), QRect(5, 5, maxWidth, maxHeight + 41 - 2));
        EXPECT_FALSE(form->ButtonPanel()->isVisible());
        EXPECT_TRUE(form->isModal());
    };
    d.run("Name:<br/><p align=\"center\">Centre<br/></p><fieldset>A:<br/>Longer:<br/></fieldset>"
          "<b>Bold</b>after<br/>");
    EXPECT_TRUE(looked);
    EXPECT_EQ(d.host.shown, QStringList({"Window modal"}));
    // Closing only schedules the form's deletion, so the pending deletes have to run before the
    // application can be free of forms.
    flushDeletes();
    EXPECT_EQ(d.card("c")->NEO, nullptr);
    EXPECT_TRUE(openForms().isEmpty());
}

// Text written up to a closing tag on a line of its own ends with a line
// break: the window and its labels are laid out as without it, each label
// one line high on the line it shares.
TEST(CardWindowGui, ALineEndClosingATextAddsNoLine) {
    struct Layout {
        QSize window;
        QRect bold, plain;
    };
    // Lays out one body in a fresh document and copies the numbers out while the window exists.
    // The ASSERT macros need a function that returns void, so they sit in the inner lambda and not
    // in this one, which returns the layout.
    auto layoutOf = [](const QString& body) {
        Layout out;
        WindowDoc d;
        d.host.look = [&](QWidget* window) {
            auto* form = qobject_cast<TMyForm*>(window);
            ASSERT_NE(form, nullptr);
            out.window = form->size();
            QLabel* bold = labelWithText(form->RecordPanel(), "Bold");
            ASSERT_NE(bold, nullptr);
            out.bold = rectIn(bold, form->RecordPanel());
            // Matches by prefix, so the label is found whether or not its text still carries the
            // line end that closed it.
            for (QLabel* l : form->RecordPanel()->findChildren<QLabel*>())
                if (l->text().startsWith("plain"))
                    out.plain = rectIn(l, form->RecordPanel());
        };
        d.run(body, "title=\"t\"");
        flushDeletes();
        return out;
    };
    const Layout plain = layoutOf("\n<b>Bold</b> plain");
    const int h = QFontMetrics(CardFont("DejaVu Sans", 10)).height();
    // Also proves that the label was found: a rectangle never assigned has height 0, and two
    // missing labels would otherwise compare as equal below.
    EXPECT_EQ(plain.plain.height(), h);
    // A single line feed, a carriage return with line feed, and several line feeds in a row must
    // each give the layout of the body that has none.
    for (const char* body : {"\n<b>Bold</b> plain\n", "\n<b>Bold</b> plain\r\n", "\n<b>Bold</b> plain\n\n\n"}) {
        const Layout l = layoutOf(body);
        EXPECT_EQ(l.window, plain.window) << body;
        EXPECT_EQ(l.bold, plain.bold) << body;
        EXPECT_EQ(l.plain, plain.plain) << body;
    }
}

TEST(CardWindowGui, LabelsTakeTheLabelFontOfTheirPlace) {
    WindowDoc d;
    struct Want {
        const char* text;
        bool bold;
        int size;
        const char* family;
        QColor color;  // invalid: the palette's own
    };
    // Each row is a label of the deck below and the font in force at its place. An end tag undoes
    // its style at once, even inside an outer tag of the same kind, so "y" is plain. Each nested
    // big adds one point and its end takes one off: 10, 11, 12, 11, 10.
    const Want want[] = {
        {"B1", true, 10, "DejaVu Sans", {}},  {"B2", true, 10, "DejaVu Sans", {}},
        {"y", false, 10, "DejaVu Sans", {}},  // the inner end removed bold
        {"after", false, 10, "DejaVu Sans", {}}, {"G1", false, 11, "DejaVu Sans", {}},
        {"G2", false, 12, "DejaVu Sans", {}},  {"G3", false, 11, "DejaVu Sans", {}},
        {"G4", false, 10, "DejaVu Sans", {}},  {"F", false, 14, "DejaVu Serif", QColor(255, 0, 0)},
        {"Z", false, 10, "DejaVu Sans", {}},  // the card's control font again
        {"I", false, 10, "DejaVu Sans", {}},
    };
    d.host.look = [&](QWidget* window) {
        for (const Want& w : want) {
            QLabel* label = labelWithText(window, w.text);
            ASSERT_NE(label, nullptr) << w.text;
            EXPECT_EQ(label->font().bold(), w.bold) << w.text;
            EXPECT_EQ(label->font().pointSize(), w.size) << w.text;
            EXPECT_EQ(label->font().family(), w.family) << w.text;
            // A default QColor is invalid, so rows without a colour fall back to the window's own
            // text colour, which depends on the palette in use and cannot be written into the
            // table.
            const QColor wantColor = w.color.isValid() ? w.color : window->palette().color(QPalette::WindowText);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), wantColor) << w.text;
        }
        QLabel* italic = labelWithText(window, "i");
        ASSERT_NE(italic, nullptr);
        EXPECT_TRUE(italic->font().italic() && italic->font().underline() && italic->font().strikeOut());
        // Uses the label without a null check because the loop above has already asserted that "I"
        // exists. It shows that the three styles end with their tags.
        EXPECT_FALSE(labelWithText(window, "I")->font().italic());
        // Blanks and control characters before a label's text go; "&" is a character.
        QLabel* lead = labelWithText(window, "lead & more");
        ASSERT_NE(lead, nullptr);
        // The width is that of the trimmed text alone, so the tab, line feed and blank in front of
        // it take no room in the layout either.
        EXPECT_EQ(lead->width(), QFontMetrics(CardFont("DejaVu Sans", 10)).horizontalAdvance("lead & more"));
    };
    d.run("<b>B1<b>B2</b>y</b>after<br/><big>G1<big>G2</big>G3</big>G4<br/>"
          "<font size=\"14\" color=\"#FF0000\" name=\"DejaVu Serif\">F</font>Z<br/>"
          "<i><u><s>i</s></u></i>I<br/>\t\n lead &amp; more<br/>");
    EXPECT_EQ(d.host.shown.size(), 1);
}

TEST(CardWindowGui, TheDoEventRunsAfterAModalOkAndAfterANonModalShow) {
    // One way to show the card and end it: the window style, how the host answers the show, what
    // the card's Run must return, and whether the "do" event must have run.
    struct Case {
        const char* style;
        RunHost::Close close;
        bool answer;
        bool doRan;
    };
    const Case cases[] = {
        {"SDI", RunHost::Close::Ok, true, true},
        {"SDI", RunHost::Close::Cancel, false, false},
        {"XDI", RunHost::Close::LeaveOpen, true, true},
    };
    for (const Case& c : cases) {
        WindowDoc d;
        d.host.answer = c.close;
        // The setvar in "blocks" serves as the body of the "do" event, so the variable "ran" tells
        // afterwards whether that event fired.
        d.load("<wml>\n<card id=\"c\" title=\"W\">x<br/></card>\n"
               "<card id=\"blocks\" type=\"SUB\"><setvar name=\"ran\" val=\"yes\"/></card></wml>");
        d.wap.FFormStyle = c.style;
        d.wap.Run();  // registers the cards
        TCard* card = d.card("c");
        // The first run may leave an XDI window open, and a card whose window is open refuses to
        // run again. It has to be closed before the run under test.
        if (card->NEO)
            card->NEO->close();
        // The "do" block, as the card's event declarations register it.
        d.host.look = [&](QWidget*) { card->RegisterEvent("do", d.card("blocks")->MyTag); };
        EXPECT_EQ(card->Run(nullptr), c.answer) << c.style;
        const var::Variant ran = d.ev().GetVar(u"ran");
        // A variable never set reads as null, so the null test comes first and stands for "did not
        // run".
        EXPECT_EQ(!ran.isNull() && ran.toString() == "yes", c.doRan) << c.style;
        if (card->NEO)
            card->NEO->close();
        flushDeletes();
        EXPECT_TRUE(openForms().isEmpty()) << c.style;
    }
}

TEST(CardWindowGui, RunningACardWhoseWindowIsOpenIsRefused) {
    WindowDoc d;
    d.run("x<br/>");  // registers the card
    TCard* card = d.card("c");
    // The nested call passes a parameter that the outer run does not have. Had the refused run got
    // as far as taking its parameters, the card's FParams would show it.
    strings::StringList params;
    params.add("A=1");
    // Starts as true, so the false expected below can come only from the nested call.
    bool again = true;
    d.host.look = [&](QWidget* window) {
        // Runs the card from inside its own modal show, while NEO still holds the window. The call
        // must return false and leave the open window, and the card's link to it, as they were.
        again = card->Run(&params);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(card->NEO, window);
        EXPECT_TRUE(card->FParams.isEmpty());  // nothing of the run was reset
    };
    // Drops what the first run logged, so the list compared below holds the refusal alone.
    d.log.clear();
    EXPECT_TRUE(card->Run(nullptr));
    EXPECT_FALSE(again);
    EXPECT_EQ(d.log.lines(), QStringList({"000002=c is already open"}));  // the card's line
}

TEST(CardWindowGui, PageControlSheetsAreAsWideAsTheWidestSheet) {
    WindowDoc d;
    d.wap.FFormStyle = QStringLiteral("XDI");  // shown without a modal loop
    d.load(cardtest::deck("<pagecontrol name=\"pc\" activepageindex=\"1\">"
                          "<tabsheet name=\"one\" caption=\"One\">First<br/></tabsheet>"
                          "<tabsheet name=\"two\" caption=\"Two\">Second page<br/>2<br/></tabsheet>"
                          "</pagecontrol>",
                          "title=\"Pages\""));
    d.wap.Run();
    TCard* card = d.card("c");
    auto* form = qobject_cast<TMyForm*>(card->NEO);
    ASSERT_NE(form, nullptr);
    // Delivers the pending show and layout events, without which the geometry read below might not
    // be final.
    QCoreApplication::processEvents();
    const QFontMetrics fm(CardFont("DejaVu Sans", 10));
    // Both sheets get the width of the widest text on either of them, not each its own.
    const int maxWidth = std::max(fm.horizontalAdvance("First"), fm.horizontalAdvance("Second page"));
    auto* pc = form->findChild<TPageControl*>("pc");
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->count(), 2);
    EXPECT_EQ(pc->currentIndex(), 1);
    EXPECT_EQ(pc->tabText(0), "One");
    EXPECT_EQ(pc->widget(1)->objectName(), "two");
    // Begins with the page that is already active and then switches to the other, because a page
    // that was never shown may not have been laid out. The events are processed after each switch
    // for the same reason.
    for (int i : {1, 0}) {
        pc->setCurrentIndex(i);
        QCoreApplication::processEvents();
        // A QLabel is a QFrame as well. findChild looks through the direct children before it goes
        // deeper, so it returns the sheet's panel and not a label inside it.
        auto* panel = pc->widget(i)->findChild<QFrame*>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->width(), maxWidth) << i;
        EXPECT_EQ(panel->geometry().topLeft(), QPoint(5, 5)) << i;
    }
    QLabel* two = labelWithText(pc->widget(1), "2");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->pos(), QPoint(0, fm.height() + 2));
    form->close();
    flushDeletes();
    EXPECT_TRUE(openForms().isEmpty());
}

// A page control covers what was placed before it: the strip of its tab row
// right of the tabs is painted in the panel's colour, as the platform's page
// control paints it, with no text of the labels below showing through.
TEST(CardWindowGui, ThePageControlsTabRowHidesTheLabelsBelowIt) {
    WindowDoc d;
    d.wap.FFormStyle = QStringLiteral("XDI");
    // Two long labels come first, and the text on the sheet is longer still, so the page control
    // is wide and its tab row reaches far beyond its one short tab, over the labels.
    d.run("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW<br/>WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW<br/>"
          "<pagecontrol name=\"pc\"><tabsheet caption=\"a\">"
          "inside the sheet, wider than the labels before it<br/></tabsheet></pagecontrol>");
    auto* form = qobject_cast<TMyForm*>(d.card("c")->NEO);
    ASSERT_NE(form, nullptr);
    QCoreApplication::processEvents();
    auto* pc = form->findChild<TPageControl*>("pc");
    ASSERT_NE(pc, nullptr);
    QWidget* panel = pc->parentWidget();
    // Grabs the panel and not the page control, so that whatever the control lets through from the
    // widgets beneath it is in the picture.
    const QImage picture = panel->grab().toImage();
    const QTabBar* bar = pc->tabBar();
    // The strip: right of the last tab, above the sheet's frame.
    const QRect strip(QPoint(bar->mapTo(panel, bar->tabRect(bar->count() - 1).topRight()).x() + 4,
                             pc->mapTo(panel, QPoint(0, 0)).y()),
                      QPoint(pc->mapTo(panel, QPoint(pc->width() - 1, 0)).x(),
                             bar->mapTo(panel, QPoint(0, bar->height() - 3)).y()));
    // Guards for the pixel count: an empty strip would have no differing pixels and pass without
    // proving anything. The intersection test below guards in the same way against labels that lie
    // elsewhere.
    ASSERT_GT(strip.width(), 100);
    ASSERT_GT(strip.height(), 5);
    // The labels' text lies under the strip.
    QLabel* below = labelWithText(panel, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    ASSERT_NE(below, nullptr);
    ASSERT_TRUE(rectIn(below, panel).intersects(strip));
    const QColor colour = panel->palette().color(panel->backgroundRole());
    // On a scaled display the picture has more pixels than the widget has units. With a ratio of
    // 2, the point x = 10 is read at pixel 20.
    const qreal ratio = picture.devicePixelRatio();
    int other = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            other += picture.pixelColor(int(x * ratio), int(y * ratio)) != colour;
    EXPECT_EQ(other, 0) << "of " << strip.width() * strip.height() << " pixels";
    form->close();
    flushDeletes();
}

TEST(CardWindowGui, ActivePageIndexZeroLeavesTheFirstPage) {
    // Page 0 is where a page control starts anyway, so that case shows that the attribute moves
    // nothing; with "2" the last of the three sheets must be in front.
    for (const auto& [index, want] : {std::pair{"0", 0}, std::pair{"2", 2}}) {
        WindowDoc d;
        d.wap.FFormStyle = QStringLiteral("XDI");
        d.run(QStringLiteral("<pagecontrol activepageindex=\"%1\"><tabsheet caption=\"a\">a<br/></tabsheet>"
                             "<tabsheet caption=\"b\">b<br/></tabsheet><tabsheet caption=\"c\">c<br/></tabsheet>"
                             "</pagecontrol>")
                  .arg(index));
        auto* pc = d.card("c")->NEO->findChild<TPageControl*>();
        ASSERT_NE(pc, nullptr);
        EXPECT_EQ(pc->currentIndex(), want) << index;
        d.card("c")->NEO->close();
        flushDeletes();
    }
}

TEST(CardWindowGui, WindowWidthAndHeightAreTheClientSize) {
    WindowDoc d;
    d.wap.FFormStyle = QStringLiteral("XDI");
    d.run("x<br/>", "width=\"500\" height=\"300\"");
    QWidget* form = d.card("c")->NEO;
    ASSERT_NE(form, nullptr);
    // The attributes give the size of the whole client area, margins included. Nothing is added
    // for the content's border, and the form does not shrink to its short text.
    EXPECT_EQ(form->size(), QSize(500, 300));
    form->close();
    flushDeletes();
}

TEST(CardWindowGui, AMenuSitsAboveTheClientArea) {
    WindowDoc d;
    d.wap.FFormStyle = QStringLiteral("XDI");
    d.run("x<br/>", "width=\"300\" height=\"200\"");
    auto* form = qobject_cast<TMyForm*>(d.card("c")->NEO);
    ASSERT_NE(form, nullptr);
    auto* menu = new QMenuBar();
    menu->addMenu("File");
    form->SetMenu(menu);
    // The height passed in is that of the area below the menu, so the form grows by the bar. With
    // a bar of 22 the form becomes 300 by 222, and the record panel starts at y = 27 and keeps its
    // height of 190.
    form->SetClientSize(300, 200, true);
    const int bar = menu->sizeHint().height();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(form->size(), QSize(300, 200 + bar));
    EXPECT_EQ(menu->geometry(), QRect(0, 0, 300, bar));
    EXPECT_EQ(form->RecordPanel()->geometry(), QRect(5, bar + 5, 290, 200 - 10));  // no buttons: the strip is hidden
    form->close();
    flushDeletes();
}

TEST(CardWindowGui, EnterAndEscapeDoNotCloseTheWindowAltF4Does) {
    WindowDoc d;
    d.wap.FFormStyle = QStringLiteral("XDI");
    d.run("x<br/>");
    auto* form = qobject_cast<TMyForm*>(d.card("c")->NEO);
    ASSERT_NE(form, nullptr);
    // A button as the button tags make them: a dialog would press it on Enter.
    auto* button = new QPushButton("OK", form->ButtonPanel());
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    form->activateWindow();
    // The keys are meant for an active window, as when a user types; without waiting for
    // activation the outcome could depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form, Qt::Key_Return);
    QTest::keyClick(form, Qt::Key_Enter);
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(clicks, 0);
    // Closing takes two steps: the card lets go of the window at once, while the form object lives
    // until the deferred deletes run. The pointer that clears itself shows the second step.
    QPointer<TMyForm> alive(form);
    QTest::keyClick(form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(d.card("c")->NEO, nullptr);
    flushDeletes();
    EXPECT_TRUE(alive.isNull());
}

TEST(CardWindowGui, ExitDuringTheBuildShowsNothing) {
    WindowDoc d;
    // The card runs twice, once through the document and once directly. The host's list must stay
    // empty after both, so neither run showed the half-built window.
    d.run("x<br/><exit/>y<br/>");
    EXPECT_FALSE(d.card("c")->Run(nullptr));
    EXPECT_TRUE(d.host.shown.isEmpty());
    flushDeletes();
    EXPECT_EQ(d.card("c")->NEO, nullptr);
    EXPECT_TRUE(openForms().isEmpty());
}

TEST(CardWindowGui, FailedBuildFreesTheHalfBuiltWindow) {
    // Four ways to fail in the middle of a build: a name used twice, a name that starts with a
    // digit, a font size that is no number and a colour that cannot be read.
    for (const char* body : {"<label name=\"x\">a</label><label name=\"x\">b</label>",
                             "<label name=\"1x\">a</label>", "<font size=\"big\">a</font>",
                             "<font color=\"red\">a</font>"}) {
        WindowDoc d;
        EXPECT_ANY_THROW(d.run(body)) << body;
        EXPECT_TRUE(d.host.shown.isEmpty()) << body;
        // The exception has already left Run here, and the card must hold no pointer into the
        // window that is about to be freed. The form itself goes with the deferred deletes.
        EXPECT_EQ(d.card("c")->NEO, nullptr) << body;
        EXPECT_EQ(d.card("c")->RecordPanel, nullptr) << body;
        flushDeletes();
        EXPECT_TRUE(openForms().isEmpty()) << body;
    }
}

TEST(CardWindowGui, NdiWindowOpensATabInTheFrameAndItsCloseFreesTheDocumentOnce) {
    WindowDoc frameDoc;
    // A card of type MDI opens the frame and returns with it still open. The frame's tab set is
    // kept in the document, and child documents are given it from there before they run.
    frameDoc.run("", "type=\"MDI\"");
    auto* frame = qobject_cast<TMDIFrame*>(frameDoc.card("c")->NEO);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frameDoc.wap.TabSet, frame->TabSet());
    EXPECT_TRUE(frame->windowTitle().startsWith("Quindle "));

    // A document as a menu opens it: no owner, freed by its window.
    auto* child = new TWap();
    QPointer<TWap> alive(child);
    int freed = 0;
    QObject::connect(child, &QObject::destroyed, [&] { ++freed; });
    child->Dialogs = &frameDoc.dialogs;
    child->FFormStyle = QStringLiteral("NDI");
    child->FCaption = QStringLiteral("Orders");
    child->TabSet = frameDoc.wap.TabSet;
    child->FontName = QStringLiteral("DejaVu Sans");
    child->FontSize = 10;
    child->LoadFromString(cardtest::deck("Order:<br/>", "title=\"Order entry\""));
    child->Run();
    ASSERT_EQ(frame->TabSet()->count(), 1);
    // The tab shows the document's FCaption, "Orders", while the window's title comes from the
    // card, "Order entry".
    EXPECT_EQ(frame->TabSet()->tabText(0), "Orders");
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    auto* form = qobject_cast<TMyForm*>(frame->MdiArea()->subWindowList()[0]->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Order entry");
    EXPECT_NE(labelWithText(form, "Order:"), nullptr);

    // The window keeps working after the run returned.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(freed, 0);

    form->CloseWindow();
    flushDeletes();
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(frame->TabSet()->count(), 0);
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());

    frame->close();
    flushDeletes();
    EXPECT_EQ(frameDoc.card("c")->NEO, nullptr);
    // The document's tab set belongs to the frame. It must be null once the frame has gone, or a
    // document opened later would be given a dead pointer.
    EXPECT_EQ(frameDoc.wap.TabSet, nullptr);
}

TEST(CardWindowGui, NdiRunUnderTheRunOwnerReturnsAndItsCloseFreesTheDocumentOnce) {
    WindowDoc frameDoc;
    frameDoc.run("", "type=\"MDI\"");
    auto* frame = qobject_cast<TMDIFrame*>(frameDoc.card("c")->NEO);
    ASSERT_NE(frame, nullptr);

    RunSession session;
    bool released = false;
    QObject::connect(&session, &RunSession::released, [&] { released = true; });
    auto* wap = new TWap();
    int freed = 0;
    QObject::connect(wap, &QObject::destroyed, [&] { ++freed; });
    // The session has to know the document, and the document its host, before Run, since the
    // window opened during the run is counted by the session.
    session.setWap(wap);
    wap->Host = &session;
    wap->Dialogs = &frameDoc.dialogs;
    wap->FFormStyle = QStringLiteral("NDI");
    wap->FCaption = QStringLiteral("Stock");
    wap->TabSet = frameDoc.wap.TabSet;
    wap->LoadFromString(cardtest::deck("<![CDATA[result]]>Item:<br/>", "title=\"Stock\""));
    const QString html = wap->Run();
    // Tells the session that the run is over. With one window still open it stays active and keeps
    // the document; the close further down is what releases it.
    session.runReturned();
    EXPECT_EQ(html, "result");  // what the result pane shows
    EXPECT_TRUE(session.active());
    EXPECT_EQ(session.openWindows(), 1);
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    auto* form = qobject_cast<TMyForm*>(frame->MdiArea()->subWindowList()[0]->widget());
    ASSERT_NE(form, nullptr);

    // Still working after the run: its card answers, its controls are there.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Card->Name(), "c");
    EXPECT_NE(labelWithText(form, "Item:"), nullptr);
    EXPECT_EQ(freed, 0);

    form->CloseWindow();
    flushDeletes();
    // A second round for deletions that were posted while the first one was at work.
    flushDeletes();
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(released);
    EXPECT_EQ(session.wap(), nullptr);
    EXPECT_EQ(frame->TabSet()->count(), 0);
    frame->close();
    flushDeletes();
}

TEST(CardWindowGui, TabsFollowTheActiveChildAndShowTheirChild) {
    WindowDoc frameDoc;
    frameDoc.run("", "type=\"MDI\"");
    auto* frame = qobject_cast<TMDIFrame*>(frameDoc.card("c")->NEO);
    ASSERT_NE(frame, nullptr);
    QList<QPointer<TWap>> docs;
    for (const char* caption : {"One", "Two"}) {
        auto* doc = new TWap();
        doc->Dialogs = &frameDoc.dialogs;
        doc->FFormStyle = QStringLiteral("NDI");
        doc->FCaption = caption;
        doc->TabSet = frameDoc.wap.TabSet;
        doc->LoadFromString(cardtest::deck("x<br/>", "title=\"x\""));
        doc->Run();
        docs << doc;
    }
    // The list comes in order of creation, so subs[0] belongs to "One" and subs[1] to "Two", the
    // same order as their tabs.
    const QList<QMdiSubWindow*> subs = frame->MdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(frame->TabSet()->currentIndex(), 1);
    // Both directions are tried: choosing a tab must bring its window to the front, and activating
    // a window must select its tab.
    frame->TabSet()->setCurrentIndex(0);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), subs[0]);
    frame->MdiArea()->setActiveSubWindow(subs[1]);
    EXPECT_EQ(frame->TabSet()->currentIndex(), 1);
    frame->close();  // closes the children, which free their documents
    flushDeletes();
    for (const QPointer<TWap>& doc : docs)
        EXPECT_TRUE(doc.isNull());
    EXPECT_TRUE(openForms().isEmpty());
}

TEST(CardWindowGui, AFrameFreedWithItsChildrenOpenTakesTheirDocuments) {
    WindowDoc frameDoc;
    frameDoc.run("", "type=\"MDI\"");
    QPointer<QWidget> frame = frameDoc.card("c")->NEO;
    ASSERT_NE(frame, nullptr);
    auto* child = new TWap();
    QPointer<TWap> alive(child);
    child->Dialogs = &frameDoc.dialogs;
    child->FFormStyle = QStringLiteral("NDI");
    child->TabSet = frameDoc.wap.TabSet;
    child->LoadFromString(cardtest::deck("x<br/>", "title=\"x\""));
    child->Run();
    TCard* childCard = child->FDeck->GetCard(0);
    ASSERT_NE(childCard->NEO, nullptr);
    // Destroys the frame directly, so no close event reaches it or its children. The links to the
    // frame must be cleared by the destruction itself.
    delete frame.data();  // gone without a close
    EXPECT_EQ(frameDoc.card("c")->NEO, nullptr);
    EXPECT_EQ(frameDoc.wap.TabSet, nullptr);
    // The child document outlives the frame until the deferred deletes run, which is what makes it
    // valid to look at its card in the next check.
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(childCard->NEO, nullptr);
    flushDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(openForms().isEmpty());
}

TEST(CardWindowGui, AWindowOfABusyDocumentStaysOpen) {
    WindowDoc d;
    d.wap.FFormStyle = QStringLiteral("XDI");
    d.run("x<br/>");
    auto* form = qobject_cast<TMyForm*>(d.card("c")->NEO);
    ASSERT_NE(form, nullptr);
    d.log.clear();
    {
        // While this scope lives the document counts as busy, and both ways of closing, by call
        // and by keyboard, must be refused. The braces end the scope before the close that has to
        // succeed.
        const TWap::BusyScope busy(&d.wap);
        EXPECT_FALSE(form->close());
        QTest::keyClick(form, Qt::Key_F4, Qt::AltModifier);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(d.card("c")->NEO, form);
    }
    // Two closes were refused, yet the log has a single line.
    EXPECT_EQ(d.log.lines(), QStringList({"000002=c stays open while its card is busy"}));
    QPointer<TMyForm> alive(form);
    EXPECT_TRUE(form->close());
    flushDeletes();
    EXPECT_TRUE(alive.isNull());
}

TEST(CardWindowGui, WindowPicture) {
    WindowDoc d;
    QImage picture;
    QSize size;
    d.host.look = [&](QWidget* window) {
        size = window->size();
        picture = window->grab().toImage();
    };
    d.run("<p align=\"center\"><b>Customer</b><br/></p><fieldset>Name:<br/>Address:<br/></fieldset>");
    ASSERT_FALSE(picture.isNull());
    QFont bold = CardFont("DejaVu Sans", 10);
    bold.setBold(true);
    const QFontMetrics fm(CardFont("DejaVu Sans", 10)), fb(bold);
    const int maxWidth = std::max(fb.horizontalAdvance("Customer"), fm.horizontalAdvance("Address:"));
    // The bold heading's line plus two fieldset lines, each with its gap of 2. With both heights
    // at 16 this is 18 + 36 = 54, and the form is 54 + 49 = 103 high.
    const int maxHeight = fb.height() + 2 + 2 * (fm.height() + 2);
    EXPECT_EQ(size, QSize(maxWidth + 10, maxHeight + 51 - 2));
    EXPECT_EQ(picture.size(), size * picture.devicePixelRatio());
    // Some text was drawn: not every pixel has the background's colour.
    const QRgb background = picture.pixel(0, 0);
    int other = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            other += picture.pixel(x, y) != background;
    EXPECT_GT(other, 30);
}

} // namespace
