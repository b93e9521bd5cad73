// Reports with windows about, offscreen: the record dialog and its Cancel,
// and the busy guard that keeps the document's windows and timers still
// while a report runs.
#include "reportdoc.h"

#include "controls/mydbctrls.h"
#include "runtime/cardfixture.h"
#include "runtime/reports/MyPrgres.h"
#include "runtime/windows/myfrm.h"
#include "runtime/windows/textstyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using reporttest::ReportDoc;

// Customer a has two records and b has one, so a group on cust changes once, between ids 2 and 3.
const char* const kCustomers =
    "CREATE TABLE T (id INTEGER, cust VARCHAR(10), note VARCHAR(40));"
    "INSERT INTO T VALUES (1, 'a', 'first'), (2, 'a', 'second'), (3, 'b', 'third')";

// Hidden windows are top-level widgets too, so a null result means that the dialog is gone, not
// merely out of sight.
TMyDlg* recordDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TMyDlg*>(w))
            return d;
    return nullptr;
}

using cardtest::flushDeletes;

// What the record dialog showed, read from inside the report.
struct Look {
    bool seen = false;
    QSize size;
    bool modal = false;
    QStringList labels;  // "slot:text@x,y blue|other"
    QStringList values;  // "slot:text@x,y"
    QRect cancel;

    // Everything is copied out, because the dialog is freed when the report ends and the checks
    // run after that. A slot without a label or text adds nothing to the lists, and the slot
    // number at the start of each entry shows where the gap was.
    void take(TMyDlg* d) {
        seen = true;
        size = d->size();
        modal = d->isVisible() && d->windowModality() == Qt::ApplicationModal;
        cancel = d->CancelButton->geometry();
        for (int k = 0; k < 3; ++k) {
            if (auto* l = d->findChild<QLabel*>(QStringLiteral("Label%1").arg(k)))
                labels << QStringLiteral("%1:%2@%3,%4 %5")
                              .arg(k)
                              .arg(l->text())
                              .arg(l->geometry().right() + 1)
                              .arg(l->y())
                              .arg(l->palette().color(QPalette::WindowText) == Qt::blue ? "blue" : "other");
            if (auto* v = d->findChild<controls::TDBText*>(QStringLiteral("Value%1").arg(k)))
                values << QStringLiteral("%1:%2@%3,%4").arg(k).arg(v->text()).arg(v->x()).arg(v->y());
        }
    }
};

// Before the document's run: DLG answers the first data-aware text of the
// record dialog (empty without one); LOOK records what the dialog shows.
void addDialogProbes(ReportDoc& doc, Look& look) {
    // The earlier hook is kept as base and called first, so the fixture's own preparation still
    // takes place. Look is held by reference and must live until the run is over.
    doc.beforeRun = [&look, base = doc.beforeRun](TWap& wap) {
        base(wap);
        wap.Evaluator->AddFunction0Param(QStringLiteral("DLG"), [] {
            TMyDlg* d = recordDialog();
            auto* v = d ? d->findChild<controls::TDBText*>() : nullptr;
            return var::Variant(v ? v->text() : QString());
        });
        wap.Evaluator->AddFunction0Param(QStringLiteral("LOOK"), [&look] {
            TMyDlg* d = recordDialog();
            // LOOK is called for each record, but the first call alone is kept; the expected texts
            // are therefore those of record 1.
            if (d && !look.seen)
                look.take(d);
            return var::Variant(1);
        });
    };
}

TEST(ReportDialogGui, LabelsAndDataAwareTextsPerNameWithAnEmptySlotForAMissingField) {
    ReportDoc doc(QString::fromUtf8(kCustomers));
    Look look;
    addDialogProbes(doc, look);
    const QString html =
        doc.html("<dbquery name=\"T\">SELECT * FROM T ORDER BY id</dbquery>"
                 "<report dataset=\"T\" dialog=\"id;nosuch;note\"><group><ext exp=\"LOOK\"/>"
                 "R$T.id=$DLG;</group></report>");
    // the first text follows the current record
    EXPECT_EQ(html, "R1=1;R2=2;R3=3;");
    ASSERT_TRUE(look.seen);
    EXPECT_TRUE(look.modal);
    // Sizes are worked out from the card's own font rather than written as numbers, since text
    // widths differ between machines.
    const QFontMetrics fm(CardFont(doc.wap->FontName, doc.wap->FontSize));
    const int zero = fm.horizontalAdvance("0"), line = fm.height() + 5;
    const int L = std::max(fm.horizontalAdvance("id:"), fm.horizontalAdvance("note:"));
    const int V = zero * doc.ds("T")->fieldByName("note")->displayWidth();
    // The value column is as wide as its widest field. This makes sure that note is that field, so
    // V can be taken from it alone.
    ASSERT_GT(doc.ds("T")->fieldByName("note")->displayWidth(), doc.ds("T")->fieldByName("id")->displayWidth());
    const int width = V + L + 20;
    ASSERT_GE(width, 200);
    // The height counts three lines although "nosuch" has no controls: its slot stays empty, and
    // note therefore sits at 2 * line + 5 and not at line + 5.
    EXPECT_EQ(look.size, QSize(width, 3 * line + 70));
    EXPECT_EQ(look.labels, (QStringList{QStringLiteral("0:id:@%1,5 blue").arg(L + 5),
                                        QStringLiteral("2:note:@%1,%2 blue").arg(L + 5).arg(2 * line + 5)}));
    EXPECT_EQ(look.values, (QStringList{QStringLiteral("0:1@%1,5").arg(L + 5),
                                        QStringLiteral("2:first@%1,%2").arg(L + 5).arg(2 * line + 5)}));
    EXPECT_EQ(look.cancel.x(), (width - look.cancel.width()) / 2);
    // The lower edge of the button is 35 pixels above the bottom of the dialog, whatever the
    // height of the button.
    EXPECT_EQ(look.cancel.y(), 3 * line + 70 - look.cancel.height() - 35);
    // freed at the report's end
    EXPECT_EQ(recordDialog(), nullptr);
    EXPECT_EQ(doc.card()->MyDlg, nullptr);
    EXPECT_EQ(doc.logText(), "");
}

TEST(ReportDialogGui, ANarrowDialogIs160Wide) {
    ReportDoc doc(QString::fromUtf8(kCustomers));
    Look look;
    addDialogProbes(doc, look);
    doc.html("<dbquery name=\"T\">SELECT * FROM T ORDER BY id</dbquery>"
             "<report dataset=\"T\" dialog=\"id\"><group><ext exp=\"LOOK\"/></group></report>");
    const QFontMetrics fm(CardFont(doc.wap->FontName, doc.wap->FontSize));
    // This checks the precondition: the width worked out from the contents must be under 200, or
    // the fixed width of 160 would not be what is tested. The id column counts as 11 digits here.
    ASSERT_LT(fm.horizontalAdvance("0") * 11 + fm.horizontalAdvance("id:") + 20, 200);
    EXPECT_EQ(look.size, QSize(160, fm.height() + 5 + 70));
}

TEST(ReportDialogGui, CancelClosingOrEscapeEndTheWalkAfterTheCurrentRecord) {
    // Cancel leaves the dialog on the screen until the report ends, whereas closing it or pressing
    // Escape hides it at once. All three must stop the walk in the same way.
    const struct {
        const char* what;
        std::function<void(TMyDlg*)> act;
        bool hides;
    } cases[] = {
        {"Cancel", [](TMyDlg* d) { d->CancelButton->click(); }, false},
        {"the close button", [](TMyDlg* d) { d->close(); }, true},
        {"Escape", [](TMyDlg* d) { QTest::keyClick(d, Qt::Key_Escape); }, true},
    };
    for (const auto& c : cases) {
        ReportDoc doc(QString::fromUtf8(kCustomers));
        // The guarded pointer turns null when the dialog is deleted, which is how the end of the
        // test knows that it was freed and not just hidden.
        QPointer<TMyDlg> dialog;
        bool hidden = false;
        doc.beforeRun = [&, base = doc.beforeRun](TWap& wap) {
            base(wap);
            // ALIVE() answers whether the card's dialog is the one shown
            wap.Evaluator->AddFunction0Param(QStringLiteral("ALIVE"), [&] {
                // This is evaluated in the report footer. TRUE needs the card to hold the very
                // dialog that was acted on, with its stop flag set, so a dialog freed or replaced
                // too early would print something else.
                TCard* card = wap.FDeck->GetCard(0);
                return var::Variant(dialog && card->MyDlg == dialog.data() && dialog->FStop);
            });
            // posted before the run: the report's first pump takes it
            QTimer::singleShot(0, [&] {
                dialog = recordDialog();
                if (dialog)
                    c.act(dialog);
                // This is read straight after the action, while the report is still running; later
                // the dialog no longer exists.
                hidden = dialog && dialog->isHidden();
            });
        };
        const QString html = doc.html(
            "<dbquery name=\"T\">SELECT * FROM T ORDER BY id</dbquery>"
            "<report dataset=\"T\" dialog=\"cust\">RH;<group change=\"T.cust\">G$T.cust;<group>R$T.id;"
            "<cross><x><i>T.cust</i></x><y><i>'n'</i></y><z><i format=\"%.0f\">T.id</i></z></cross></group>"
            "g$T.id;</group>RF$ALIVE;</report>");
        EXPECT_EQ(hidden, c.hides) << c.what;
        // one record, its footer, the report footer with the dialog still
        // there, then the cross pass, also stopped after one record
        EXPECT_TRUE(html.startsWith("RH;Ga;R1;g1;RFTRUE;R1;<table")) << c.what << ": " << html.left(60).toStdString();
        // The cell holds 1, the id of the first record, because the cross pass ended there too.
        EXPECT_TRUE(html.contains("<th>n</th>\r\n<td align=\"right\">1</td>")) << c.what;
        EXPECT_TRUE(dialog.isNull()) << c.what;
        EXPECT_EQ(doc.logText(), "") << c.what;
    }
}

TEST(ReportDialogGui, APumpTakesAllEventsOnlyWhileTheDialogIsUp) {
    for (const bool withDialog : {false, true}) {
        ReportDoc doc(QString::fromUtf8(kCustomers));
        QList<QEventLoop::ProcessEventsFlags> pumps;
        doc.beforeRun = [&, base = doc.beforeRun](TWap& wap) {
            base(wap);
            // The pump is replaced by one that notes the flags and handles no events, so no input
            // can disturb the run.
            wap.EventPump = [&](QEventLoop::ProcessEventsFlags flags) { pumps << flags; };
        };
        doc.html(QStringLiteral("<dbquery name=\"T\">SELECT * FROM T</dbquery><report dataset=\"T\"%1><group>R;</group>"
                                "</report>")
                     .arg(withDialog ? " dialog=\"id\"" : ""));
        // the first record pumps; the next two come within 20 ms
        ASSERT_FALSE(pumps.isEmpty()) << withDialog;
        // With the dialog up, user input has to get through or a click on Cancel would not arrive
        // until the report was over. Without it, input is held back.
        for (const auto flags : pumps)
            EXPECT_EQ(flags, withDialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) << withDialog;
    }
}

TEST(ReportNativeGui, BandsMakeTheWindowsControlsAndAMissingDatasetShowsABox) {
    ReportDoc doc(QString::fromUtf8(kCustomers));
    doc.formStyle = QStringLiteral("XDI");
    doc.run(QStringLiteral("<dbquery name=\"T\">SELECT * FROM T ORDER BY id</dbquery>"
                           "<report dataset=\"T\"><group change=\"T.cust\">Customer $T.cust<br/><group>Order $T.id<br/>"
                           "</group></group></report>"),
            QStringLiteral("title=\"Window\""));
    // NEO holds the window the card made; the guarded pointer also allows for its deletion.
    QPointer<TMyForm> form = qobject_cast<TMyForm*>(doc.card()->NEO);
    ASSERT_TRUE(form);
    QStringList texts;
    for (const QLabel* l : form->findChildren<QLabel*>())
        if (l->text().startsWith("Customer") || l->text().startsWith("Order"))
            texts << l->text();
    // The outer band runs when T.cust changes and the inner one for each record, so "Customer a"
    // is followed by orders 1 and 2, and "Customer b" by order 3.
    EXPECT_EQ(texts, (QStringList{"Customer a", "Order 1", "Order 2", "Customer b", "Order 3"}));
    EXPECT_EQ(doc.wap->HTML, "");
    EXPECT_TRUE(form->close());

    // the message in a box, no output; the card stops there, as after
    // exit, so its window is not shown
    ReportDoc missing(QString::fromUtf8(kCustomers));
    missing.formStyle = QStringLiteral("XDI");
    missing.run(QStringLiteral("before<br/><report dataset=\"X\"><group/></report>after"), QStringLiteral("title=\"Window\""));
    // This has to be an ASSERT, since the next check reads the first entry.
    ASSERT_EQ(missing.dialogs.transcript().size(), 1);
    EXPECT_EQ(missing.dialogs.transcript()[0].request.shownText(), "dataset not found: X");
    EXPECT_EQ(missing.wap->HTML, "");
    EXPECT_EQ(missing.card()->NEO, nullptr);
    flushDeletes();
}

// ---- the busy guard -----------------------------------------------------------------------

const char* const kMany =
    "CREATE TABLE T (id INTEGER, cust INTEGER);"
    "WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < 5000) "
    "INSERT INTO T SELECT x, x / 50 FROM s";

TEST(ReportBusyGui, WindowsStayAndTimersWaitWhileAReportRuns) {
    // The table has 5000 records. x / 50 is an integer division, so x 1 to 49 give cust 0, x 50 to
    // 99 give cust 1, and the last record alone gives 100.
    ReportDoc doc(QString::fromUtf8(kMany));
    doc.formStyle = QStringLiteral("XDI");  // a window that does not wait
    // Card t adds one to ticks each time it runs, and card r prints ticks after its report. The
    // number printed thus tells whether the timer's card ran in the middle of the report.
    doc.moreCards = QStringLiteral(
        "<card id=\"t\" type=\"SUB\"><setvar name=\"ticks\" value=\"ticks + 1\"/></card>\n"
        "<card id=\"r\" type=\"SUB\"><setvar name=\"n\" value=\"0\"/><report dataset=\"T\"><group change=\"T.cust\">"
        "<group><setvar name=\"n\" value=\"n + 1\"/></group></group>end $n $ticks</report></card>\n");
    // This card opens the dataset that card r later walks, and it owns the window and the timer
    // whose ticks run card t.
    doc.run(QStringLiteral("<setvar name=\"ticks\" value=\"0\"/><dbquery name=\"T\">SELECT * FROM T ORDER BY id</dbquery>"
                           "<timer value=\"0.1\"/>x"),
            QStringLiteral("title=\"Window\" ontimer=\"#t\""));
    TCard* c = doc.card();
    QPointer<TMyForm> form = qobject_cast<TMyForm*>(c->NEO);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->isVisible());
    ASSERT_TRUE(c->FTimer);
    int tickedDuring = 0;
    bool busy = false;
    // Adding the flag counts a tick as 1 while the report is pumping and as 0 otherwise.
    QObject::connect(c->FTimer, &QTimer::timeout, [&] { tickedDuring += busy; });
    // each pump waits a little, so that the timer ticks during the report
    doc.wap->EventPump = [&](QEventLoop::ProcessEventsFlags flags) {
        busy = true;
        QThread::msleep(15);  // longer than the timer's interval
        QCoreApplication::processEvents(flags);
    };
    // The close is queued, not called, so it is delivered by a pump inside the report, when the
    // card is busy and has to refuse it.
    QMetaObject::invokeMethod(form, "close", Qt::QueuedConnection);
    // The log is emptied so that the refused close is the one line expected in it.
    doc.log->clear();
    const QString out = doc.runCard("r");
    busy = false;

    // All 5000 records were walked and ticks is still 0, so card t did not run in between.
    EXPECT_EQ(out, "end 5000 0");
    // Without this the 0 above would prove little: the timer really did fire during the report,
    // and its card was held back.
    EXPECT_GT(tickedDuring, 0);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    // logged under the line the report was at
    EXPECT_EQ(doc.logLines(), QStringList{"000006=c stays open while its card is busy"});
    EXPECT_EQ(doc.wap->BusyCount, 0);
    // the first tick after the report runs the timer's card
    QElapsedTimer wait;
    wait.start();
    // The loop looks every 10 ms and gives up after two seconds, so a timer that stays silent
    // fails the check below instead of hanging the test.
    while (doc.var("ticks") == "0" && wait.elapsed() < 2000)
        QTest::qWait(10);
    EXPECT_EQ(doc.var("ticks"), "1");
    // The same close that was refused during the report is accepted now that the card is no longer
    // busy.
    EXPECT_TRUE(form->close());
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST(ReportBusyGui, AFrameStaysWhileADocumentInItsAreaIsBusy) {
    cardtest::Doc frameDoc;
    frameDoc.load(cardtest::deck("", "type=\"MDI\""));
    frameDoc.wap.Run();
    QPointer<TMDIFrame> frame = qobject_cast<TMDIFrame*>(frameDoc.card("c")->NEO);
    ASSERT_TRUE(frame);
    MemoryLogSink childLog;
    // The child is not deleted here. Closing the frame has to do that, and the guarded pointer
    // beside it shows at the end whether it happened.
    auto* child = new TWap();
    QPointer<TWap> alive(child);
    child->Dialogs = &frameDoc.dialogs;
    child->FLogMessage = &childLog;
    child->FFormStyle = QStringLiteral("NDI");
    // Sharing the tab set is what places the child's window in the frame's area; the check for one
    // subwindow below relies on it.
    child->TabSet = frameDoc.wap.TabSet;
    child->LoadFromString(cardtest::deck("x<br/>", "title=\"x\""));
    child->Run();
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    QPointer<QMdiSubWindow> sub = frame->MdiArea()->subWindowList()[0];
    {
        // Just the child is marked busy, not the frame's own document. The frame must refuse all
        // the same, because closing it would take the child's window along. The mark ends with
        // this block.
        const TWap::BusyScope busy(child);
        EXPECT_FALSE(frame->close());
        EXPECT_FALSE(sub->close());
        ASSERT_TRUE(alive);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(sub->isVisible());
        // Each refusal is logged by the document whose window was asked to close: the frame's in
        // its own log, the subwindow's in the child's.
        EXPECT_EQ(frameDoc.log.lines(), QStringList{"000002=c stays open while its card is busy"});
        EXPECT_EQ(childLog.lines(), QStringList{"000000=c stays open while its card is busy"});
    }
    EXPECT_TRUE(frame->close());
    // The windows and the child are deleted later and not inside close(), so the pending deletes
    // must run before the pointers can be expected to be null.
    flushDeletes();
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(alive.isNull());
}

TEST(ReportBusyGui, ABandThatRaisesUnderTheDialogLeavesNothingBehind) {
    ReportDoc doc(QStringLiteral(
        "CREATE TABLE orders (id INTEGER); INSERT INTO orders VALUES (1), (2);"
        "CREATE TABLE lines (ord INTEGER, n INTEGER); INSERT INTO lines VALUES (1, 1), (1, 2), (2, 3)"));
    doc.formStyle = QStringLiteral("XDI");
    // The inner report fails on purpose at its second record. For n = 1 the timer value is an
    // empty text and passes; for n = 2 it is 'x', which cannot be read as a number. By then the
    // dialog is up and the outer report is still at its first order.
    doc.moreCards = QStringLiteral(
        "<card id=\"r\" type=\"SUB\"><report dataset=\"O\"><group>O$O.id;"
        "<report dataset=\"L\" dialog=\"n\"><group><timer value=\"$(IF(L.n = 2, 'x', ''))\"/></group></report>"
        "</group></report>after</card>\n");
    doc.run(QStringLiteral("<dbquery name=\"O\">SELECT * FROM orders ORDER BY id</dbquery>"
                           "<dbquery name=\"L\">SELECT * FROM lines ORDER BY n</dbquery>x"),
            QStringLiteral("title=\"Window\""));
    QPointer<TMyForm> form = qobject_cast<TMyForm*>(doc.card()->NEO);
    ASSERT_TRUE(form);
    bool dialogWasUp = false;
    // The pump notes whether the dialog was there, to prove that the error came with a dialog to
    // clean up. It still handles the events as usual.
    doc.wap->EventPump = [&](QEventLoop::ProcessEventsFlags flags) {
        dialogWasUp = dialogWasUp || recordDialog();
        QCoreApplication::processEvents(flags);
    };
    doc.log->clear();
    doc.dialogs.clearTranscript();
    // HTML is not emptied before the event, so its length is kept and just the part added after it
    // is compared.
    const qsizetype before = doc.wap->HTML.size();
    // the error rule of a live window's event: logged and shown once
    EXPECT_FALSE(doc.wap->RunEvent([&] { doc.wap->FDeck->GetCard(doc.wap->FDeck->IndexOf("r"))->Run(nullptr); }));
    EXPECT_TRUE(dialogWasUp);
    EXPECT_EQ(recordDialog(), nullptr);
    EXPECT_EQ(doc.logLines(), QStringList{"000005='x' is not a valid floating point value"});
    EXPECT_EQ(doc.dialogs.transcript().size(), 1);
    // The outer report stops as well: neither "O2;" nor the "after" behind it is written.
    EXPECT_EQ(doc.wap->HTML.mid(before), "O1;");
    // The busy count must be back at 0 even though the reports were left by an exception, or the
    // window could not be closed below.
    EXPECT_EQ(doc.wap->BusyCount, 0);
    TCard* r = doc.wap->FDeck->GetCard(doc.wap->FDeck->IndexOf("r"));
    EXPECT_EQ(r->Grp(), nullptr);
    EXPECT_EQ(r->MyDlg, nullptr);
    // The card is back on the outer report's dataset and not left on L, which the inner report was
    // walking when it failed.
    EXPECT_EQ(r->DataSet, doc.ds("O"));
    EXPECT_TRUE(form->close());
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

} // namespace
