// The print preview over a three-page report: navigation, zoom, fit modes,
// two-page mode, the grid, the hints, the hand tool, and printing through
// the dialog service into PDF printers, with the status form's progress and
// Cancel; the go-to-page dialog, the status form and the record dialog.
#include "runtime/preview/Gopage.h"
#include "runtime/reports/MyPrgres.h"
#include "runtime/preview/PreviewForm.h"
#include "runtime/preview/PrintStatusForm.h"
#include "runtime/output/myHtm.h"
#include "runtime/document/mywap.h"
#include "runtime/run/runcommand.h"

#include "platform/dialogs/dialogs.h"
#include "platform/html/htmlhost.h"
#include "platform/printers/printers.h"

#include "common/pdfinfo.h"
#include "common/qtprint.h"

#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Ends a printed page, so that the number of pages follows from the text and not from how much
// fits on a sheet.
const QString Break = QStringLiteral("<div style=\"page-break-after: always\"></div>\r\n");

// Builds a document with a known page count: report(3) holds three headings, twelve paragraphs
// under each, and two breaks. The tests rely on a page's twelve lines fitting on one sheet of the
// papers they use.
QString report(int pages) {
    QString html = QStringLiteral("<html><body>");
    for (int i = 1; i <= pages; ++i) {
        // The break goes before each page but the first. One after the last page could open an
        // empty page and upset the counts.
        if (i > 1)
            html += Break;
        html += QStringLiteral("<h1>Page %1</h1>").arg(i);
        for (int line = 0; line < 12; ++line)
            html += QStringLiteral("<p>Line %1 of page %2 of the report, long enough to show as a grey bar.</p>")
                        .arg(line)
                        .arg(i);
    }
    return html + QStringLiteral("</body></html>");
}

// The limit of 100 counts text and leaves out light greys such as the grid's 0xC0, which is 192.
int darkPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 100;
    return n;
}

// Where the page holds ink (anything darker than a light grey).
QRect inkBox(const QImage& img) {
    // A default QRect is null, and uniting it with a pixel gives that pixel's rectangle. The box
    // therefore starts at the first dark pixel and stays empty for a blank picture, which callers
    // can test with isEmpty().
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The print dialog as a user answers it: OK, with what `edit` changes.
class PrintAnswers : public dialogs::Service {
public:
    // May stay unset; the dialog is then answered with the settings it was offered.
    std::function<void(dialogs::PrintSettings&)> edit;
    QList<dialogs::Request> asked;
    dialogs::Reply ask(const dialogs::Request& r) override {
        asked << r;
        dialogs::Reply reply;
        // The answer starts from the settings in the request, so an edit has to name just the
        // fields it changes and the rest stay as the preview proposed them.
        reply.print = r.print;
        if (r.kind == dialogs::Kind::Print && edit)
            edit(reply.print);
        return reply;
    }
};

// Presses the status form's Cancel as soon as its label shows `text`.
class CancelAt : public QObject {
public:
    // The filter sits on the application object because the status form is created inside the
    // preview code, where a test has no pointer to it. From there the filter sees the events of
    // widgets that do not exist yet.
    explicit CancelAt(QString text) : text_(std::move(text)) { qApp->installEventFilter(this); }
    ~CancelAt() override { qApp->removeEventFilter(this); }
    // The label texts in the order they were painted. A text that is replaced before a paint does
    // not appear here.
    QStringList seen;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Paint is the event watched because it shows that the text reached the screen, not merely
        // that it was set.
        if (e->type() == QEvent::Paint && o->objectName() == u"StatusLabel") {
            const QString t = static_cast<QLabel*>(o)->text();
            // Compares with the last entry alone, so repeated paints of one text give one entry,
            // while a text that came back later would be listed again.
            if (seen.isEmpty() || seen.last() != t)
                seen << t;
            if (t == text_)
                if (auto* form = qobject_cast<TPrnStatusForm*>(static_cast<QWidget*>(o)->window()))
                    QMetaObject::invokeMethod(form->CancelButton, &QPushButton::click, Qt::QueuedConnection);
        }
        // False lets the event go on to the label; true would swallow its paint.
        return false;
    }

private:
    QString text_;
};

class PreviewGui : public ::testing::Test {
protected:
    // Provides two PDF printers that differ in file and paper, so a test can tell from the file
    // name which one printed. The first is the one selected at the start. One test calls this
    // again for each of its rows to get an untouched service.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::vector<printers::PrinterEntry> list{
            printers::PrinterEntry::pdf(QStringLiteral("PDF A4"), dir.filePath(QStringLiteral("a4.pdf"))),
            printers::PrinterEntry::pdf(QStringLiteral("PDF Letter"), dir.filePath(QStringLiteral("letter.pdf")),
                                        {1, QPageLayout::Portrait, QPageSize(QPageSize::Letter)})};
        printers = std::make_unique<printers::PrinterService>(std::move(list));
    }

    // The preview of `pages` pages, shown.
    TPreviewForm& open(int pages, dialogs::Service* service = nullptr) {
        // The document must be loaded first, because CreateIt lays out its pages.
        host.load(report(pages));
        // Starts as true so that the check below proves CreateIt has set it to false.
        bool abort = true;
        form = TPreviewForm::CreateIt(nullptr, host, printers.get(), service ? *service : scripted, abort);
        EXPECT_FALSE(abort);
        form->show();
        // Sizes, scroll bars and fitted zooms are settled once the window is on screen; measuring
        // before that would give other numbers.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }

    // Does what a user's choice in the box does. setCurrentIndex alone does not emit activated,
    // which Qt keeps for user interaction, so the signal is emitted by hand.
    void chooseZoom(int index) {
        form->ZoomBox->setCurrentIndex(index);
        emit form->ZoomBox->activated(index);
    }

    QImage grab(QWidget* w) { return w->grab().toImage(); }

    QTemporaryDir dir;
    std::unique_ptr<printers::PrinterService> printers;
    dialogs::ScriptedService scripted;
    html::HtmlHost host;
    // Declared last so that it is destroyed first: the form is created with the host, the printers
    // and the dialog service, and these must outlive it. A service that a test passes in from its
    // own scope has to be looked after in the test.
    std::unique_ptr<TPreviewForm> form;
};

struct NavState {
    QString label;
    bool next, previous, goTo;
};

// Reads the buttons that change with the page. The pairs are compared first, and so one button of
// each pair is enough for the returned state.
NavState navState(const TPreviewForm& f) {
    // Each pair of buttons moves together.
    EXPECT_EQ(f.NextPageBut->isEnabled(), f.NextPageSpeed->isEnabled());
    EXPECT_EQ(f.NextPageBut->isEnabled(), f.LastPageSpeed->isEnabled());
    EXPECT_EQ(f.PrevPageBut->isEnabled(), f.PrevPageSpeed->isEnabled());
    EXPECT_EQ(f.PrevPageBut->isEnabled(), f.FirstPageSpeed->isEnabled());
    return {f.CurPageLabel->text(), f.NextPageBut->isEnabled(), f.PrevPageBut->isEnabled(),
            f.PageNumSpeed->isEnabled()};
}

} // namespace

TEST_F(PreviewGui, OpensMaximisedOnTheFirstPageFittedToTheWidth) {
    TPreviewForm& f = open(3);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Preview Form"));
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(host.pages().count(), 3);
    EXPECT_EQ(f.ZoomBox->currentText(), QStringLiteral("Fit To Width"));
    EXPECT_EQ(f.UnitsBox->currentText(), QStringLiteral("Inches"));
    EXPECT_TRUE(f.HandCursorBut->isChecked());
    EXPECT_TRUE(f.OnePageBut->isChecked());
    EXPECT_TRUE(f.FitWidthBut->isChecked());
    EXPECT_FALSE(f.FitPageBut->isChecked());
    EXPECT_FALSE(f.PB2->isVisible());
    EXPECT_EQ(f.CurPageLabel->text(), QStringLiteral("Page 1 of 3"));
    // The viewport is measured, not the scroll box, because the room taken by scroll bars and
    // frame does not count for the fit.
    const QSize client = f.ScrollBox1->viewport()->size();
    EXPECT_NEAR(f.PB1->width(), client.width() - 20, 1);
    EXPECT_EQ(f.ZoomLabel->text(), preview::zoomLabel(f.CurrentZoom()));
    // The page is drawn: text on white.
    const QImage page = grab(f.PB1);
    EXPECT_GT(darkPixels(page), 500);
    // This pixel lies in the page margin, where no text can be, so it shows the paper's own
    // colour.
    EXPECT_EQ(QColor(page.pixel(5, 5)), QColor(Qt::white));
    EXPECT_GT(darkPixels(grab(&f)), 500);
}

// The steps build on each other: each starts on the page the one before it reached. Reordering or
// removing a row changes what the following rows must expect.
TEST_F(PreviewGui, NavigationMovesThroughThePagesAndEnablesWhatCanMove) {
    TPreviewForm& f = open(3);
    const struct {
        const char* press;
        // A pointer to member lets the table name a button without taking it from a particular
        // form; the start row has none and presses nothing.
        QToolButton* TPreviewForm::*button;
        int page;
        NavState state;
    } steps[] = {
        {"(start)", nullptr, 0, {"Page 1 of 3", true, false, true}},
        {"next", &TPreviewForm::NextPageBut, 1, {"Page 2 of 3", true, true, true}},
        {"next (status bar)", &TPreviewForm::NextPageSpeed, 2, {"Page 3 of 3", false, true, true}},
        {"previous", &TPreviewForm::PrevPageBut, 1, {"Page 2 of 3", true, true, true}},
        {"previous (status bar)", &TPreviewForm::PrevPageSpeed, 0, {"Page 1 of 3", true, false, true}},
        {"last", &TPreviewForm::LastPageSpeed, 2, {"Page 3 of 3", false, true, true}},
        {"first", &TPreviewForm::FirstPageSpeed, 0, {"Page 1 of 3", true, false, true}},
    };
    QImage before = grab(f.PB1);
    for (const auto& s : steps) {
        if (s.button)
            (f.*s.button)->click();
        const NavState got = navState(f);
        EXPECT_EQ(f.CurPage(), s.page) << s.press;
        EXPECT_EQ(got.label, s.state.label) << s.press;
        EXPECT_EQ(got.next, s.state.next) << s.press;
        EXPECT_EQ(got.previous, s.state.previous) << s.press;
        EXPECT_EQ(got.goTo, s.state.goTo) << s.press;
        // Another page shows another picture.
        const QImage now = grab(f.PB1);
        // The start row is left out because nothing was pressed, and its picture is the same as
        // the one taken before the loop.
        if (s.button) {
            EXPECT_NE(now, before) << s.press;
        }
        before = now;
    }
}

TEST_F(PreviewGui, AOnePageDocumentDisablesEveryWayToMove) {
    TPreviewForm& f = open(1);
    const NavState s = navState(f);
    EXPECT_EQ(s.label, QStringLiteral("Page 1 of 1"));
    EXPECT_FALSE(s.next);
    EXPECT_FALSE(s.previous);
    EXPECT_FALSE(s.goTo);
}

TEST_F(PreviewGui, GoToPageOffersOneToTheCountAndMovesThere) {
    TPreviewForm& f = open(3);
    // Starts on the second page, so the number offered is 2 and cannot be mistaken for the minimum
    // of 1.
    f.NextPageBut->click();
    const struct {
        const char* name;
        QString typed;  // "" leaves the number as offered
        bool ok;
        int page;
    } cases[] = {
        {"OK as offered", QString(), true, 1},
        {"to page 3", QStringLiteral("3"), true, 2},
        {"0 is not a page: the number stays", QStringLiteral("0"), true, 2},
        {"past the last page", QStringLiteral("9"), true, 2},
        {"cancelled", QStringLiteral("1"), false, 2},
    };
    // The page before each row, counted from 0. The dialog counts from 1, so it must offer start +
    // 1.
    int start = f.CurPage();
    for (const auto& c : cases) {
        int offered = -1, min = -1, max = -1;
        QString title;
        // The click on the page number button returns only when the dialog has closed, so the
        // answer is arranged beforehand. The timer fires inside the dialog's own event loop, where
        // the dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TGoPageForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            title = dlg->windowTitle();
            offered = dlg->PageNum->value();
            min = dlg->PageNum->minimum();
            max = dlg->PageNum->maximum();
            if (!c.typed.isEmpty()) {
                // Emptied first, so that the typed digit replaces the offered number and does not
                // join it: 2 followed by a typed 3 would otherwise read 23.
                dlg->PageNum->clear();
                QTest::keyClicks(dlg->PageNum, c.typed);
            }
            if (c.ok)
                QTest::keyClick(dlg->PageNum, Qt::Key_Return);  // Enter presses OK
            else
                dlg->CancelBtn->click();
        });
        f.PageNumSpeed->click();
        EXPECT_EQ(title, QStringLiteral("Go to Page Number")) << c.name;
        EXPECT_EQ(offered, start + 1) << c.name;
        EXPECT_EQ(min, 1) << c.name;
        EXPECT_EQ(max, 3) << c.name;
        EXPECT_EQ(f.CurPage(), c.page) << c.name;
        EXPECT_EQ(f.CurPageLabel->text(), QStringLiteral("Page %1 of 3").arg(c.page + 1)) << c.name;
        start = f.CurPage();
    }
}

TEST_F(PreviewGui, ZoomEntriesScaleThePaintedPage) {
    TPreviewForm& f = open(3);
    const struct {
        int index;
        double zoom;
        const char* label;
    } cases[] = {{6, 1.0, "100%"}, {9, 2.0, "200%"}, {3, 0.25, "25%"}, {11, 4.0, "400%"}, {7, 1.25, "125%"}};
    // A4 at 96 pixels to the inch.
    const QSizeF at100(8.27 * 96, 11.69 * 96);
    for (const auto& c : cases) {
        chooseZoom(c.index);
        EXPECT_EQ(f.ZoomLabel->text(), QString::fromLatin1(c.label));
        EXPECT_DOUBLE_EQ(f.CurrentZoom(), c.zoom);
        // The size is cut to whole pixels after the zoom is applied. At 200% that gives 793.92 * 2
        // = 1587.84, so 1587, while doubling the 793 of 100% would give 1586.
        EXPECT_EQ(f.PB1->width(), int(at100.width() * c.zoom)) << c.label;
        EXPECT_EQ(f.PB1->height(), int(at100.height() * c.zoom)) << c.label;
        // A fixed zoom is neither of the fit modes, so both of their buttons must come up.
        EXPECT_FALSE(f.FitPageBut->isChecked());
        EXPECT_FALSE(f.FitWidthBut->isChecked());
    }
    // The picture scales with the page: the text ends at the same place
    // relative to the page at every zoom (at the right margin, 0.7 inch in).
    for (int index : {4, 6, 9}) {
        chooseZoom(index);
        const QImage img = grab(f.PB1);
        const QRect ink = inkBox(img);
        ASSERT_FALSE(ink.isEmpty()) << index;
        // The left and top margins are checked as shares of the page, 0.7 / 8.27 or about 0.085
        // across, which makes one expectation serve for three zooms. Text painted at a fixed size
        // would drift away from it.
        EXPECT_NEAR(double(ink.left()) / img.width(), 0.7 / 8.27, 0.01) << index;
        EXPECT_NEAR(double(ink.top()) / img.height(), 0.7 / 11.69, 0.01) << index;
        EXPECT_LT(double(ink.right()) / img.width(), 1 - 0.7 / 8.27) << index;
        // A lower bound as well, so that text shrunk into the left part of the page does not pass
        // as lying within the margin.
        EXPECT_GT(double(ink.right()) / img.width(), 0.6) << index;
    }
}

TEST_F(PreviewGui, FitModesFillTheScrollBoxLessTwentyPixels) {
    TPreviewForm& f = open(3);
    // Leaves the fitted zoom the form opens with, so that the click below has something to change.
    chooseZoom(6);
    f.FitPageBut->click();
    EXPECT_EQ(f.ZoomBox->currentText(), QStringLiteral("Fit To Page"));
    EXPECT_TRUE(f.FitPageBut->isChecked());
    EXPECT_FALSE(f.FitWidthBut->isChecked());
    EXPECT_NEAR(f.PB1->height(), f.ScrollBox1->viewport()->height() - 20, 1);
    // Half of the twenty pixels lies above the page, which centres it.
    EXPECT_EQ(f.PagePanel->y(), 10);
    f.FitWidthBut->click();
    EXPECT_EQ(f.ZoomBox->currentText(), QStringLiteral("Fit To Width"));
    EXPECT_TRUE(f.FitWidthBut->isChecked());
    EXPECT_FALSE(f.FitPageBut->isChecked());
    EXPECT_NEAR(f.PB1->width(), f.ScrollBox1->viewport()->width() - 20, 1);
    // Fitted to the page, the page fits the box: no scroll bars.
    f.FitPageBut->click();
    EXPECT_FALSE(f.ScrollBox1->verticalScrollBar()->isVisible());
    EXPECT_FALSE(f.ScrollBox1->horizontalScrollBar()->isVisible());
    chooseZoom(9);
    EXPECT_TRUE(f.ScrollBox1->verticalScrollBar()->isVisible());
    EXPECT_TRUE(f.ScrollBox1->horizontalScrollBar()->isVisible());
    // Fitted to the width, only the height needs scrolling, and the page
    // fits the room the vertical bar leaves.
    f.FitWidthBut->click();
    EXPECT_TRUE(f.ScrollBox1->verticalScrollBar()->isVisible());
    EXPECT_FALSE(f.ScrollBox1->horizontalScrollBar()->isVisible());
    // The viewport is measured again here because the vertical bar has made it narrower than it
    // was without bars.
    EXPECT_NEAR(f.PB1->width(), f.ScrollBox1->viewport()->width() - 20, 1);
}

// The second page box follows the first: it shows the page after the current one, in the same
// size, twenty pixels to the right. Two-page mode brings Fit To Page with it, and leaving that
// zoom ends the mode.
TEST_F(PreviewGui, TwoPageModeShowsTheNextPageAndNothingAfterTheLast) {
    TPreviewForm& f = open(3);
    f.TwoPageBut->click();
    EXPECT_EQ(f.ZoomBox->currentText(), QStringLiteral("Fit To Page"));
    ASSERT_TRUE(f.PB2->isVisible());
    EXPECT_EQ(f.PB2->size(), f.PB1->size());
    EXPECT_EQ(f.PagePanel2->x(), f.PagePanel->x() + f.PB1->width() + 20);
    EXPECT_EQ(f.PagePanel2->y(), f.PagePanel->y());
    EXPECT_GT(darkPixels(grab(f.PB2)), 100);
    // With the third page in the first box the second would need a fourth, which does not exist;
    // it stays visible but blank.
    f.LastPageSpeed->click();
    EXPECT_GT(darkPixels(grab(f.PB1)), 100);
    EXPECT_EQ(darkPixels(grab(f.PB2)), 0) << "past the last page nothing is painted";
    // Any zoom but Fit To Page goes back to one page.
    chooseZoom(6);
    EXPECT_TRUE(f.OnePageBut->isChecked());
    EXPECT_FALSE(f.PB2->isVisible());
    f.TwoPageBut->click();
    // Going back to one page by its button leaves the zoom entry as it is, unlike choosing another
    // zoom, which changes both.
    f.OnePageBut->click();
    EXPECT_FALSE(f.PB2->isVisible());
    EXPECT_EQ(f.ZoomBox->currentText(), QStringLiteral("Fit To Page"));
}

TEST_F(PreviewGui, TheZoomToolZoomsByHalfUpToItsLimitsAndCentresTheClick) {
    TPreviewForm& f = open(3);
    // The two tools exclude each other, so choosing this one releases the hand.
    f.ZoomCursorBut->click();
    EXPECT_FALSE(f.HandCursorBut->isChecked());
    const double start = f.CurrentZoom();
    // The point at 60% across and down comes to the middle of the scroll box.
    const QPoint at(f.PB1->width() * 6 / 10, f.PB1->height() * 6 / 10);
    QTest::mouseClick(f.PB1, Qt::LeftButton, {}, at);
    EXPECT_EQ(f.ZoomBox->currentText(), QStringLiteral("Custom"));
    EXPECT_DOUBLE_EQ(f.CurrentZoom(), start * 1.5);
    EXPECT_EQ(f.ZoomLabel->text(), preview::zoomLabel(start * 1.5));
    // The width comes from the zoom itself, not from the earlier width in pixels, so rounding does
    // not add up from click to click.
    EXPECT_EQ(f.PB1->width(), int(96 * start * 1.5 * 8.27));
    // Takes the same relative point on the enlarged page and asks where in the viewport it now
    // lies. Two pixels of tolerance cover the rounding of page size and scroll position.
    const QPoint shown = f.PB1->mapTo(f.ScrollBox1->viewport(), QPoint(f.PB1->width() * 6 / 10, f.PB1->height() * 6 / 10));
    const QSize client = f.ScrollBox1->viewport()->size();
    EXPECT_NEAR(shown.x(), client.width() / 2, 2);
    EXPECT_NEAR(shown.y(), client.height() / 2, 2);

    // In until the zoom no longer grows: it stops at the first step past 20.
    double zoom = f.CurrentZoom();
    // The count merely keeps the loop finite. Twenty steps of 1.5 multiply the zoom by more than
    // 3000, far more than is needed to reach the limit.
    for (int i = 0; i < 20; ++i) {
        QTest::mouseClick(f.PB1, Qt::LeftButton, {}, QPoint(5, 5));
        if (f.CurrentZoom() == zoom)
            break;
        zoom = f.CurrentZoom();
    }
    // The limit is tested before a step is taken, not after, so the last step may overshoot: from
    // 15 a click still leads to 22.5, and the next one changes nothing. Hence the zoom is at least
    // 20, and the one before it was below 20.
    EXPECT_GE(zoom, 20);
    EXPECT_LT(zoom / 1.5, 20);
    QTest::mouseClick(f.PB1, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_DOUBLE_EQ(f.CurrentZoom(), zoom);

    // Out until it no longer shrinks: it stops at the first step under 0.1.
    for (int i = 0; i < 40; ++i) {
        // The click is close to the corner because the page shrinks to a few dozen pixels, and a
        // point further in could fall outside it.
        QTest::mouseClick(f.PB1, Qt::RightButton, {}, QPoint(1, 1));
        if (f.CurrentZoom() == zoom)
            break;
        zoom = f.CurrentZoom();
    }
    EXPECT_LE(zoom, 0.1);
    // The mirror of the upper limit: one step earlier the zoom was still above 0.1, so that step
    // was allowed.
    EXPECT_GT(zoom * 1.5, 0.1);
    EXPECT_EQ(f.ZoomBox->currentText(), QStringLiteral("Custom"));
}

TEST_F(PreviewGui, TheHandToolPansByTheDistanceDragged) {
    TPreviewForm& f = open(3);
    chooseZoom(9);
    QScrollBar* h = f.ScrollBox1->horizontalScrollBar();
    QScrollBar* v = f.ScrollBox1->verticalScrollBar();
    // Both bars start away from zero so that a movement in the wrong direction would show as well.
    h->setValue(100);
    v->setValue(100);
    QTest::mousePress(f.PB1, Qt::LeftButton, {}, QPoint(300, 300));
    // The page follows the pointer: 40 pixels to the left and 30 up move the bars forward by the
    // same amounts, from 100 to 140 and from 100 to 130.
    QTest::mouseMove(f.PB1, QPoint(260, 270));
    EXPECT_EQ(h->value(), 140);
    EXPECT_EQ(v->value(), 130);
    QTest::mouseRelease(f.PB1, Qt::LeftButton, {}, QPoint(260, 270));
    // The same kind of movement without a pressed button; a form that forgot to end the drag at
    // the release would scroll on.
    QTest::mouseMove(f.PB1, QPoint(200, 200));
    EXPECT_EQ(h->value(), 140) << "no pan after the button is up";
    EXPECT_DOUBLE_EQ(f.CurrentZoom(), 2.0) << "the hand tool does not zoom";
}

TEST_F(PreviewGui, TheGridMarksEveryInchOrCentimetre) {
    TPreviewForm& f = open(1);
    chooseZoom(6);
    // Columns of the page that are mostly the grid's colour.
    auto gridColumns = [&] {
        const QImage img = grab(f.PB1);
        std::vector<int> cols;
        for (int x = 0; x < img.width(); ++x) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                n += img.pixel(x, y) == qRgb(0xC0, 0xC0, 0xC0);
            // More than half the height is asked for, not all of it, because text may cover parts
            // of a vertical line. A horizontal line adds too few pixels to a column to make it
            // count.
            if (n > img.height() / 2)
                cols.push_back(x);
        }
        return cols;
    };
    EXPECT_TRUE(gridColumns().empty());
    f.GridBut->click();
    // A4 at 1200 dpi is 9924 printer pixels across; the page shows them in PB1's width.
    auto shown = [&](int printerX) { return printerX * double(f.PB1->width()) / 9924; };
    // 8.27 inches hold eight full inches. With a page 793 pixels wide the first line is expected
    // at 1200 * 793 / 9924, about pixel 96.
    const std::vector<int> inches = gridColumns();
    ASSERT_EQ(inches.size(), 8u);
    for (size_t i = 0; i < inches.size(); ++i)
        EXPECT_NEAR(inches[i], shown(1200 * int(i + 1)), 1) << i;
    f.UnitsBox->setCurrentIndex(1);
    // Setting the index does not emit activated, so the signal is sent by hand, as for the zoom
    // box.
    emit f.UnitsBox->activated(1);
    const std::vector<int> cm = gridColumns();
    // The paper is 8.27 * 2.54 = 21.006 cm wide, so the last line falls just inside: 1200 * 21 /
    // 2.54 rounds to 9921 of 9924 printer pixels.
    ASSERT_EQ(cm.size(), 21u);
    for (size_t i = 0; i < cm.size(); ++i)
        EXPECT_NEAR(cm[i], shown(int(std::nearbyint(1200 * double(i + 1) / 2.54))), 1) << i;
    f.GridBut->click();
    EXPECT_TRUE(gridColumns().empty());
}

TEST_F(PreviewGui, HintsOfTheControlsShowInTheHintLabel) {
    TPreviewForm& f = open(3);
    const struct {
        QWidget* w;
        const char* hint;
    } cases[] = {
        {f.PrintBut, "Print the Current Document"},
        {f.PrevPageBut, "Move to Previous Page in Document"},
        {f.NextPageSpeed, "Advance to Next Page in Document"},
        {f.FirstPageSpeed, "Go to First Page in Document"},
        {f.LastPageSpeed, "Go to Last Page in Document"},
        {f.PageNumSpeed, "Go to Page by Page Number"},
        {f.FitPageBut, "Fit to Page"},
        {f.FitWidthBut, "Fit to Width"},
        {f.GridBut, "Show/Hide Grid"},
        {f.ZoomCursorBut, "Selects the Zoom Tool to zoom in or out"},
        {f.HandCursorBut, "Selects the Hand Tool to pan across the Page"},
        {f.OnePageBut, "Display One page at a time"},
        {f.TwoPageBut, "Display Two pages side by side"},
        {f.CloseBut, "Close the Print Preview window"},
        {f.CurPageLabel, "Displays the Current Page of the Document"},
        {f.ZoomLabel, "Displays the Current Zoom Level (100% = normal)"},
        {f.HintLabel, "Displays Help for the object beneath the mouse"},
        {f.PB1, "Page View.  With Zoom Tool, left or right click to zoom in/out.  Click & drag with Hand Tool to pan."},
    };
    for (const auto& c : cases) {
        // The events are sent straight to the widget, so the result does not depend on where the
        // real mouse pointer is.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(c.w, &enter);
        EXPECT_EQ(f.HintLabel->text(), QString::fromUtf8(c.hint));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.w, &leave);
        // Leaving must clear the label; otherwise the hint of the last control would stay while
        // the mouse is over nothing.
        EXPECT_EQ(f.HintLabel->text(), QString()) << c.hint;
    }
}

TEST_F(PreviewGui, CaptionsAreThoseOfTheOriginal) {
    TPreviewForm& f = open(3);
    EXPECT_EQ(f.PrintBut->text(), QStringLiteral("&Print..."));
    EXPECT_EQ(f.PrevPageBut->text(), QStringLiteral("Pre&v"));
    EXPECT_EQ(f.NextPageBut->text(), QStringLiteral("&Next"));
    EXPECT_EQ(f.OnePageBut->text(), QStringLiteral("&1"));
    EXPECT_EQ(f.TwoPageBut->text(), QStringLiteral("&2"));
    EXPECT_EQ(f.CloseBut->text(), QStringLiteral("&Close"));
    f.CloseBut->click();
    EXPECT_FALSE(f.isVisible());
    // Closing hides the form but does not destroy it, because the fixture still owns it. It can be
    // shown again to try the second way out.
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible()) << "Escape closes the preview";
}

TEST_F(PreviewGui, PrintingFromThePreviewGivesTheSamePages) {
    TPreviewForm& f = open(3);
    f.PrintBut->click();
    // An ASSERT, because front() on an empty list would be undefined.
    ASSERT_EQ(scripted.transcript().size(), 1);
    const dialogs::Request& r = scripted.transcript().front().request;
    EXPECT_EQ(r.kind, dialogs::Kind::Print);
    EXPECT_EQ(r.print.printerName, QStringLiteral("PDF A4"));
    EXPECT_EQ(r.print.minPage, 1);
    // The upper bound is a fixed number, not the page count of the document.
    EXPECT_EQ(r.print.maxPage, 9999);
    EXPECT_EQ(r.print.fromPage, 0) << "all pages unless the user chooses a range";
    QString error;
    const auto info = qktest::pdfInfo(dir.filePath(QStringLiteral("a4.pdf")), &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->pages, host.pages().count());
    EXPECT_EQ(info->pages, 3);
    // A4 in points: 8.27 * 72 is about 595.
    EXPECT_NEAR(info->pageSize.width(), 595, 1);
}

// The range counts from 1 and includes both ends, so 2 to 3 gives two pages.
TEST_F(PreviewGui, APageRangePrintsThosePagesOnly) {
    PrintAnswers answers;
    answers.edit = [](dialogs::PrintSettings& s) {
        s.fromPage = 2;
        s.toPage = 3;
    };
    TPreviewForm& f = open(3, &answers);
    f.PrintBut->click();
    const auto info = qktest::pdfInfo(dir.filePath(QStringLiteral("a4.pdf")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 2);
}

TEST_F(PreviewGui, ACancelledPrintDialogPrintsNothing) {
    // The answer has to be queued before the button is pressed, since the dialog service is asked
    // during the click.
    scripted.addChoice(dialogs::Choice::Cancel);
    TPreviewForm& f = open(3);
    f.PrintBut->click();
    EXPECT_EQ(scripted.transcript().size(), 1);
    // No file at all, not an empty one: after Cancel the printer must not even be started.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a4.pdf"))));
}

TEST_F(PreviewGui, AnotherPrinterOrPaperLaysThePagesOutAgain) {
    const struct {
        const char* name;
        std::function<void(dialogs::PrintSettings&)> edit;
        const char* file;
        QSizeF paper;  // inches
        QSizeF points;
    } cases[] = {
        {"another printer with its own paper",
         [](dialogs::PrintSettings& s) {
             s.printerName = QStringLiteral("PDF Letter");
             s.pageSize = QPageSize(QPageSize::Letter);
         },
         "letter.pdf", {8.5, 11}, {612, 792}},
        {"the same printer, another paper",
         [](dialogs::PrintSettings& s) { s.pageSize = QPageSize(QPageSize::A5); }, "a4.pdf", {5.83, 8.27},
         {420, 595}},
        {"the same printer turned to landscape",
         [](dialogs::PrintSettings& s) { s.orientation = QPageLayout::Landscape; }, "a4.pdf", {11.69, 8.27},
         {842, 595}},
    };
    for (const auto& c : cases) {
        // Gives each row a new printer service, because the row before has left another printer,
        // paper or orientation selected.
        SetUp();
        // The files of an earlier row would otherwise be read as this row's result. Failure is
        // ignored, as the file may not exist.
        QFile::remove(dir.filePath(QStringLiteral("a4.pdf")));
        QFile::remove(dir.filePath(QStringLiteral("letter.pdf")));
        PrintAnswers answers;
        answers.edit = c.edit;
        TPreviewForm& f = open(3, &answers);
        const QSize before = f.PB1->size();
        // At 100% a page measures 96 pixels to the inch, so the sizes below follow from the paper:
        // Letter becomes 816 by 1056.
        chooseZoom(6);
        f.PrintBut->click();
        EXPECT_NEAR(host.pages().geometry().paper.width(), c.paper.width(), 0.01) << c.name;
        EXPECT_NEAR(host.pages().geometry().paper.height(), c.paper.height(), 0.01) << c.name;
        // The preview shows the new pages at the zoom it had.
        EXPECT_NEAR(f.PB1->width(), 96 * c.paper.width(), 1) << c.name;
        EXPECT_NEAR(f.PB1->height(), 96 * c.paper.height(), 1) << c.name;
        EXPECT_NE(f.PB1->size(), before) << c.name;
        // The count is taken from the host and not fixed at 3, since another paper may need
        // another number of pages.
        EXPECT_EQ(f.CurPageLabel->text(), QStringLiteral("Page 1 of %1").arg(host.pages().count())) << c.name;
        const auto info = qktest::pdfInfo(dir.filePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->pages, host.pages().count()) << c.name;
        EXPECT_NEAR(info->pageSize.width(), c.points.width(), 1) << c.name;
        EXPECT_NEAR(info->pageSize.height(), c.points.height(), 1) << c.name;
        // The form refers to the answers declared inside the loop, so it must go before they do at
        // the end of the round.
        form.reset();
    }
}

TEST_F(PreviewGui, TheStatusFormsCancelStopsPrintingAfterTheCurrentPage) {
    TPreviewForm& f = open(3);
    CancelAt cancel(QStringLiteral("Page Number 2"));
    f.PrintBut->click();
    // The label's initial text is painted before the first page is reported. No "Page Number 3"
    // may appear, because the cancel is noticed before that page is begun.
    EXPECT_EQ(cancel.seen, (QStringList{"Status", "Page Number 1", "Page Number 2"}));
    const auto info = qktest::pdfInfo(dir.filePath(QStringLiteral("a4.pdf")));
    ASSERT_TRUE(info);
    // The page during which Cancel was pressed is still finished, so the file holds two pages and
    // not one.
    EXPECT_EQ(info->pages, 2);
    // The preview keeps its pages.
    EXPECT_EQ(host.pages().count(), 3);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(PreviewGui, CancelWhileFormattingAbortsThePreview) {
    // Written out here because open() expects a preview that was not aborted.
    host.load(report(3));
    CancelAt cancel(QStringLiteral("Formating"));
    // Starts as false, the opposite of the expected result, so that CreateIt has to set it.
    bool abort = false;
    form = TPreviewForm::CreateIt(nullptr, host, printers.get(), scripted, abort);
    EXPECT_TRUE(abort);
    EXPECT_TRUE(cancel.seen.contains(QStringLiteral("Formating")));
    // A form is returned even after an abort; it is the flag that tells the caller not to show it.
    EXPECT_FALSE(form->isVisible());
    // Layout stopped on the way, so the host holds fewer pages than the full document.
    EXPECT_LT(host.pages().count(), 3);
}

TEST(PrintStatusGui, ProgressTextsUntilCancel) {
    TPrnStatusForm status;
    status.show();
    EXPECT_EQ(status.StatusLabel->text(), QStringLiteral("Status"));
    EXPECT_EQ(status.CancelButton->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(status.size(), QSize(247, 96));
    const struct {
        int page;
        bool go;
        const char* text;
    } steps[] = {{0, true, "Formating"}, {1, true, "Page Number 1"}, {12, true, "Page Number 12"}};
    for (const auto& s : steps) {
        // Page 0 stands for the layout phase, and higher numbers are pages being printed. The
        // result tells the caller whether to go on.
        EXPECT_EQ(status.PageEvent(s.page), s.go);
        EXPECT_EQ(status.StatusLabel->text(), QString::fromLatin1(s.text));
    }
    QTest::keyClick(&status, Qt::Key_Escape);  // Escape is Cancel
    EXPECT_TRUE(status.Canceled);
    EXPECT_TRUE(status.isVisible()) << "Escape cancels the work, it does not close the form";
    // Once cancelled, the call returns false and leaves the label alone, so the form keeps showing
    // the last page that was reported before the cancel.
    EXPECT_FALSE(status.PageEvent(13));
    EXPECT_EQ(status.StatusLabel->text(), QStringLiteral("Page Number 12"));
}

TEST(PrintStatusGui, DoPrintReportsAbortAndPrintsTheRange) {
    QTemporaryDir dir;
    html::HtmlHost host;
    host.load(report(3));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    printer.setFullPage(true);
    TPrnStatusForm status;
    // Set to true beforehand, so DoPrint must clear it when the work runs to its end.
    bool abort = true;
    const html::PrintResult r = status.DoPrint(host, printer, 2, 3, abort);
    EXPECT_FALSE(abort);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.printed, 2);
    // DoPrint puts the form away itself when it is done.
    EXPECT_FALSE(status.isVisible());
    EXPECT_EQ(qktest::pdfInfo(printer.outputFileName())->pages, 2);
}

TEST(GoPageGui, EnteringTheNumberSelectsIt) {
    TGoPageForm dlg;
    dlg.PageNum->setMaximum(5);
    dlg.PageNum->setValue(4);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_TRUE(dlg.font().bold());
    // The spin box does not offer its inner edit field publicly, so it is looked up among its
    // children.
    auto* edit = dlg.PageNum->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Moves the focus away and drops any selection, so that a selection found later can only come
    // from the click.
    dlg.OKBtn->setFocus();
    edit->deselect();
    QTest::mouseClick(edit, Qt::LeftButton);
    // Runs whatever the click has queued before the selection is read.
    QApplication::processEvents();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("4"));
}

TEST(RecordDialogGui, StaysOnTopWithoutBlockingAndCancelSetsTheStop) {
    TMyDlg dlg;
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    dlg.show();
    // The dialog must not be modal, so that the rest of the program stays usable while it is up.
    EXPECT_FALSE(dlg.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dlg.size(), QSize(149, 97));
    EXPECT_EQ(dlg.CancelButton->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(dlg.FStop);
    dlg.CancelButton->click();
    // Cancel merely sets this flag; the running work has to look at it and stop by itself.
    EXPECT_TRUE(dlg.FStop);
}

TEST(RecordDialogGui, TheFontFallsBackToAFaceForItsChineseText) {
    const QFont font = TMyDlg().font();
    // family() gives the name that was asked for, whether or not such a font is installed.
    // QFontInfo below gives the face really used.
    EXPECT_EQ(font.family(), QStringLiteral("細明體"));
    // Whatever face stands in for it, it draws the family's own characters.
    const QString face = QFontInfo(font).family();
    EXPECT_TRUE(QRawFont::fromFont(QFont(face)).supportsCharacter(QChar(0x7D30))) << face.toStdString();
}

TEST_F(PreviewGui, TheRunsPreviewShowsPagesACardLaidOutWithoutLayingThemOutAgain) {
    TWap wap;
    THtmForm& viewer = *wap.Viewer();
    viewer.Viewer.load(report(3));
    // Lays the pages out for the paper of the selected printer, the one the preview is given
    // below, so that the preview can take them over as they are.
    ASSERT_TRUE(viewer.Viewer.paginate(html::PageGeometry::of(*printers->printer())));
    // Waits for a text that does not occur and so presses nothing; it serves to record whether a
    // status form was painted at all.
    CancelAt watch(QStringLiteral("no such text"));
    QString shown;
    bool modal = false;
    // Must be set up before ShowPreview, which returns only after the form has closed. Closing the
    // form in here is what lets the test go on.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        modal = true;
        shown = f->CurPageLabel->text();
        f->CloseBut->click();
    });
    previewForms().ShowPreview({wap, viewer, *printers, scripted});
    // Proves that the timer found the form while it was modal; without it an unopened preview
    // would show up merely as an empty label text.
    EXPECT_TRUE(modal);
    EXPECT_EQ(shown, QStringLiteral("Page 1 of 3"));
    EXPECT_TRUE(watch.seen.isEmpty()) << "no status form: the pages were there";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(PreviewRunGui, APreviewCardOfAnInteractiveRunOpensThePreviewForm) {
    QTemporaryDir dir;
    // Wraps the HTML in CDATA so that its tags reach the card as text and are not read as elements
    // of the deck.
    const auto cdata = [](const char* html) { return QStringLiteral("<![CDATA[") + html + QStringLiteral("]]>"); };
    // Two newpage elements between three pieces of text make three pages, which the labels read
    // below confirm.
    const QString deck = QStringLiteral("<wml>\n<card id=\"r\" type=\"PRV\">") + cdata("<p>page one</p>") +
                         QStringLiteral("<newpage/>") + cdata("<p>page two</p>") + QStringLiteral("<newpage/>") +
                         cdata("<p>page three</p>") + QStringLiteral("</card>\n</wml>");
    dialogs::ScriptedService answers;
    RunCommand run;
    run.dialogs = &answers;
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        seen << f->windowTitle() << f->CurPageLabel->text();
        f->LastPageSpeed->click();
        seen << f->CurPageLabel->text();
        f->CloseBut->click();
    });
    // The deck is handed over as text; the test writes no file under the path that goes with it.
    const RunCommand::Outcome out = run.run(dir.filePath(QStringLiteral("deck.wml")), dir.path(), deck);
    EXPECT_EQ(out.status, RunCommand::Status::Done) << out.error.toStdString();
    EXPECT_EQ(seen, (QStringList{"Preview Form", "Page 1 of 3", "Page 3 of 3"}));
}

TEST_F(PreviewGui, CancelWhileLayingOutForAnotherPaperKeepsThePagesAndPrintsNothing) {
    PrintAnswers answers;
    answers.edit = [](dialogs::PrintSettings& s) {
        s.printerName = QStringLiteral("PDF Letter");
        s.pageSize = QPageSize(QPageSize::Letter);
    };
    TPreviewForm& f = open(3, &answers);
    // Moves off the first page, so that a preview which started over after the cancel would be
    // noticed.
    f.NextPageBut->click();
    const QSize before = f.PB1->size();
    // The new paper forces a new layout before anything is printed, and it is this layout that
    // gets cancelled, not the printing.
    CancelAt cancel(QStringLiteral("Formating"));
    f.PrintBut->click();
    EXPECT_TRUE(cancel.seen.contains(QStringLiteral("Formating")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("letter.pdf"))));
    EXPECT_EQ(host.pages().count(), 3);
    // Still the width of A4 and not the 8.5 inches of Letter: the old layout stays in force until
    // a new one is complete.
    EXPECT_NEAR(host.pages().geometry().paper.width(), 8.27, 0.01);
    EXPECT_EQ(f.PB1->size(), before);
    EXPECT_EQ(f.CurPageLabel->text(), QStringLiteral("Page 2 of 3"));
    // The kept pages must still be paintable, not just counted.
    EXPECT_GT(darkPixels(grab(f.PB1)), 100);
}
