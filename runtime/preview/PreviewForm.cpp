/*
 * Shows the viewer's laid-out pages in a window for paging, zooming, panning and printing.
 * CreateIt builds the form and lays the pages out first; the show event then picks the first page
 * and sizes the page boxes. Page changes go through SetCurPage, while zoom, page mode and resizing
 * go through ScrollBox1Resize to layOutPages, which takes its arithmetic from the preview
 * functions. The page boxes hand their paint and mouse events to the form. FMetrics has to
 * describe the paper the viewer is laid out for, so printing on another paper replaces both, or
 * puts both back when the layout is aborted.
 */
#include "runtime/preview/PreviewForm.h"

#include "platform/dialogs/dialogs.h"
#include "platform/printers/printers.h"
#include "platform/rtl/formatting.h"
#include "runtime/preview/Gopage.h"
#include "runtime/preview/PrintStatusForm.h"
#include "runtime/output/myHtm.h"
#include "runtime/document/mywap.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// ---- sizes -------------------------------------------------------------------------

namespace preview {

namespace {

// Delphi's Round: halves go to the even neighbour.
int roundEven(double v) { return int(std::nearbyint(v)); }

// In the order of the percentages in zoomItems: the first entry after Custom takes 0.25, the last
// 4.0. A value added here needs its text there, at the same place.
const double FixedZooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

} // namespace

// The paper comes in inches and is kept in printer pixels: 8.5 inches at 600 per inch give a
// paperW of 5100. Dividing by the same ppi gives the inches back.
PrinterMetrics PrinterMetrics::of(const html::PageGeometry& page, double ppiX, double ppiY) {
    return {ppiX, ppiY, page.paper.width() * ppiX, page.paper.height() * ppiY};
}

// The position of a text is the index zoomFactor switches on, so the order must not change on its
// own.
QStringList zoomItems() {
    return {QStringLiteral("Fit To Page"), QStringLiteral("Fit To Width"), QStringLiteral("Custom"),
            QStringLiteral("25%"),         QStringLiteral("50%"),          QStringLiteral("75%"),
            QStringLiteral("100%"),        QStringLiteral("125%"),         QStringLiteral("150%"),
            QStringLiteral("200%"),        QStringLiteral("300%"),         QStringLiteral("400%")};
}

// PBPaint tests for index 1 to draw the grid in centimeters.
QStringList unitItems() { return {QStringLiteral("Inches"), QStringLiteral("Centimeters")}; }

// A factor of 1 shows the paper at its real size for screenPpi. The fit cases first take off 20
// pixels, 10 for each edge: a client 836 wide at 96 per inch leaves 8.5 inches, which is 1.0 for
// paper 8.5 inches wide. A client below 20 pixels gives a negative factor, which layOutPages has
// to cope with. The paper size in m must not be zero.
double zoomFactor(int index, double custom, QSize client, double screenPpi, const PrinterMetrics& m) {
    switch (index) {
    case FitToPage: return ((client.height() - 20) / screenPpi) / (m.paperH / m.ppiY);
    case FitToWidth: return ((client.width() - 20) / screenPpi) / (m.paperW / m.ppiX);
    case Custom: return custom;
    default:
        // An index outside the list, negative ones included, falls through to 100%.
        if (index > Custom && index - Custom - 1 < int(std::size(FixedZooms)))
            return FixedZooms[index - Custom - 1];
        return 1.0;
    }
}

// Printer pixels become inches and then screen pixels: 5100 at 600 per inch, zoom 0.5 and 96 per
// inch give 408. Cutting the fraction off instead of rounding keeps a fitted page from growing
// past its room.
QSize pagePanelSize(const PrinterMetrics& m, double screenPpi, double zoom) {
    return {int(std::trunc(screenPpi * zoom * m.paperW / m.ppiX)),
            int(std::trunc(screenPpi * zoom * m.paperH / m.ppiY))};
}

// Each page takes 20 pixels more than its size, and a direction with room to spare is centred. One
// page of 816 x 1056 in a client of 1000 x 700 gives w = 836 and a container of 999 x 1076: left
// is 499 - 408 = 91, top stays 10. For two pages (w - 20) / 2 is half of both pages with the gap
// between them, so the pair is centred as a whole. The second position is filled in for one page
// too.
Placement placePages(QSize page, bool twoPages, QSize client, QSize box) {
    Placement p;
    int w = page.width() + 20;
    if (twoPages)
        w += page.width() + 20;
    const int h = page.height() + 20;
    p.container = {std::max(w, client.width() - 1), std::max(h, client.height() - 1)};
    const int top = p.container.height() > page.height() + 20 ? p.container.height() / 2 - page.height() / 2 : 10;
    const int left = w < p.container.width() ? p.container.width() / 2 - (w - 20) / 2 : 10;
    p.first = {left, top};
    p.second = {left + page.width() + 20, top};
    p.scrollBars = page.width() + 20 > box.width() || page.height() + 20 > box.height();
    return p;
}

// The limit is tested before the step, so the result can pass it once: 19 becomes 28.5, which is
// then left alone. Within the limits the two undo each other, as 1.0 to 1.5 and back.
double zoomIn(double zoom) { return zoom < 20 ? zoom * 1.5 : zoom; }
double zoomOut(double zoom) { return zoom > 0.1 ? zoom / 1.5 : zoom; }

QString zoomLabel(double zoom) {
    return rtl::Format(u"%1.0n", rtl::FormatArg::fromDouble(zoom * 100)) + u'%';
}

// Counts the whole units on the paper and places line i at i times the exact spacing, so that
// rounding errors do not add up. 5100 pixels at 600 per inch in centimeters are 21.59 units, so 22
// lines at 236, 472, 709 and so on. The count is rounded too, so the last line may lie past the
// paper's edge (5197 here), where the page box clips it.
std::vector<int> gridLines(double paper, double ppi, double factor) {
    std::vector<int> lines;
    const int n = roundEven(paper / ppi * factor);
    for (int i = 1; i <= n; ++i)
        lines.push_back(roundEven(i * ppi / factor));
    return lines;
}

} // namespace preview

// ---- glyphs ------------------------------------------------------------------------

namespace {

enum class Glyph { FitPage, FitWidth, Grid, Zoom, Hand, First, Prev, Next, Last, PageNum };

// 0.7071 is the cosine of 45 degrees: the handle starts on the rim at the lower right. `handle` is
// its extent along each axis, not its length; with centre 6.5, radius 4.5 and handle 6 it ends
// near 15.7, just inside a 16 pixel icon.
void drawLens(QPainter& p, QPointF centre, double radius, double handle) {
    p.drawEllipse(centre, radius, radius);
    const double d = radius * 0.7071;
    p.drawLine(QPointF(centre.x() + d, centre.y() + d), QPointF(centre.x() + d + handle, centre.y() + d + handle));
}

// Coordinates ending in .5 put the one pixel wide pen on whole pixels; on whole coordinates
// antialiasing would spread a line over two.
QIcon glyph(Glyph g) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    const QPolygonF left{{10, 3}, {10, 13}, {4, 8}}, right{{6, 3}, {6, 13}, {12, 8}};
    switch (g) {
    case Glyph::FitPage:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 13));
        break;
    case Glyph::FitWidth:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case Glyph::Grid:
        for (double x : {1.5, 6.5, 11.5})
            p.drawLine(QPointF(x, 1), QPointF(x, 15)), p.drawLine(QPointF(1, x), QPointF(15, x));
        break;
    case Glyph::Zoom:
        drawLens(p, {6.5, 6.5}, 4.5, 6);
        break;
    case Glyph::Hand: {
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3.5, 7.5, 9, 7), 2, 2);
        for (double x : {4.5, 7.0, 9.5})
            p.drawRoundedRect(QRectF(x, 2.5, 2, 6), 1, 1);
        p.drawRoundedRect(QRectF(12, 6.5, 2, 4), 1, 1);
        break;
    }
    case Glyph::First:
        p.setBrush(Qt::black);
        // Moved one pixel away from the bar, so that the tip does not run into it; Last mirrors
        // this.
        p.drawPolygon(left.translated(1, 0));
        p.drawLine(QPointF(3.5, 3), QPointF(3.5, 13));
        break;
    case Glyph::Prev:
        p.setBrush(Qt::black);
        p.drawPolygon(left);
        break;
    case Glyph::Next:
        p.setBrush(Qt::black);
        p.drawPolygon(right);
        break;
    case Glyph::Last:
        p.setBrush(Qt::black);
        p.drawPolygon(right.translated(-1, 0));
        p.drawLine(QPointF(12.5, 3), QPointF(12.5, 13));
        break;
    case Glyph::PageNum:
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("#"));
        break;
    }
    return QIcon(pm);
}

// The zoom tool's cursor: a magnifying glass with its hot spot in the lens.
QCursor zoomCursor() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The wide white pass goes first and stays visible as a rim around the narrower black one, so
    // the cursor shows on dark page content as well.
    p.setPen(QPen(Qt::white, 4));
    drawLens(p, {11, 11}, 8, 10);
    p.setPen(QPen(Qt::black, 2));
    drawLens(p, {11, 11}, 8, 10);
    p.drawLine(QPointF(7, 11), QPointF(15, 11));
    p.drawLine(QPointF(11, 7), QPointF(11, 15));
    return QCursor(pm, 11, 11);
}

// A caption of the original's labels: "&&" shows as "&", a lone "&" marks
// the mnemonic and is not shown.
QString shownCaption(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "Click && drag" becomes "Click & drag" and "&Print" becomes "Print". The extra step over
        // the second ampersand keeps it from being read as a mnemonic mark of its own; a lone one
        // at the end is dropped.
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The ampersand is doubled because the text reaches HintLabel through shownCaption, which would
// drop a single one.
const QString PageViewHint = QStringLiteral(
    "Page View.  With Zoom Tool, left or right click to zoom in/out.  Click && drag with Hand Tool to pan.");

} // namespace

// ---- the page boxes ----------------------------------------------------------------

class TPreviewForm::TPaintBox : public QWidget {
public:
    // The box keeps no page state: it passes its events to the form and names itself in the call,
    // so the form can tell the pages apart by offset.
    TPaintBox(TPreviewForm& form, int offset, QWidget* parent) : QWidget(parent), form_(form), offset(offset) {
        // Paper: white, whatever the scroll box around it shows.
        setBackgroundRole(QPalette::Base);
        setForegroundRole(QPalette::Text);
        QPalette pal = palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        setPalette(pal);
        setAutoFillBackground(true);
    }
    TPreviewForm& form_;
    const int offset;  // PB1 shows the current page, PB2 the one after it

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        form_.PBPaint(*this, p);
    }
    void mousePressEvent(QMouseEvent* e) override { form_.PBMouseDown(*this, e); }
    // Qt reports moves only while a button is held, as mouse tracking is not switched on here.
    void mouseMoveEvent(QMouseEvent* e) override { form_.PBMouseMove(*this, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { form_.PBMouseUp(*this, e); }
};

// ---- the form ----------------------------------------------------------------------

std::unique_ptr<TPreviewForm> TPreviewForm::CreateIt(QWidget* AOwner, html::HtmlHost& AViewer,
                                                     printers::PrinterService* APrinters,
                                                     dialogs::Service& ADialogs, bool& Abort) {
    std::unique_ptr<TPreviewForm> form(new TPreviewForm(AOwner, AViewer, APrinters, ADialogs));
    // May be null; layOut then takes a default page.
    QPrinter* p = form->printer();
    // Abort is set either way and the form is returned even after an abort, so the caller has to
    // test Abort before showing it.
    Abort = !form->layOut(p);
    return form;
}

TPreviewForm::TPreviewForm(QWidget* AOwner, html::HtmlHost& AViewer, printers::PrinterService* APrinters,
                           dialogs::Service& ADialogs)
    : QDialog(AOwner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      Viewer(&AViewer),
      FPrinters(APrinters),
      FDialogs(&ADialogs) {
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Preview Form"));
    // The controls have to exist before the lines below use them. Setting an index or a check mark
    // from code emits neither activated nor clicked, so no handler runs here: the hand cursors are
    // set by hand, and the first page layout waits for showEvent.
    buildControls();
    ZoomBox->setCurrentIndex(preview::FitToWidth);
    UnitsBox->setCurrentIndex(0);
    HandCursorBut->setChecked(true);
    PB1->setCursor(Qt::OpenHandCursor);
    PB2->setCursor(Qt::OpenHandCursor);
    setWindowState(Qt::WindowMaximized);
}

TPreviewForm::~TPreviewForm() = default;

void TPreviewForm::buildControls() {
    // The hint becomes the button's status tip. Qt sends it as a StatusTip event when the mouse
    // enters, and it climbs the parents until the form's event() puts it into HintLabel.
    auto tool = [this](const char* name, const QString& text, const QString& hint, QWidget* parent) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setStatusTip(hint);
        b->setAutoRaise(true);
        return b;
    };
    auto iconTool = [&](const char* name, Glyph g, const QString& hint, QWidget* parent) {
        QToolButton* b = tool(name, QString(), hint, parent);
        b->setIcon(glyph(g));
        return b;
    };

    auto* bar = new QWidget(this);
    auto* barBox = new QHBoxLayout(bar);
    barBox->setContentsMargins(2, 2, 2, 2);
    PrintBut = tool("PrintBut", QStringLiteral("&Print..."), QStringLiteral("Print the Current Document"), bar);
    PrevPageBut = tool("PrevPageBut", QStringLiteral("Pre&v"), QStringLiteral("Move to Previous Page in Document"), bar);
    PrevPageBut->setEnabled(false);
    NextPageBut = tool("NextPageBut", QStringLiteral("&Next"), QStringLiteral("Advance to Next Page in Document"), bar);
    ZoomBox = new QComboBox(bar);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    ZoomBox->addItems(preview::zoomItems());
    FitPageBut = iconTool("FitPageBut", Glyph::FitPage, QStringLiteral("Fit to Page"), bar);
    FitWidthBut = iconTool("FitWidthBut", Glyph::FitWidth, QStringLiteral("Fit to Width"), bar);
    GridBut = iconTool("GridBut", Glyph::Grid, QStringLiteral("Show/Hide Grid"), bar);
    UnitsBox = new QComboBox(bar);
    UnitsBox->setObjectName(QStringLiteral("UnitsBox"));
    UnitsBox->addItems(preview::unitItems());
    ZoomCursorBut = iconTool("ZoomCursorBut", Glyph::Zoom, QStringLiteral("Selects the Zoom Tool to zoom in or out"), bar);
    HandCursorBut = iconTool("HandCursorBut", Glyph::Hand, QStringLiteral("Selects the Hand Tool to pan across the Page"), bar);
    OnePageBut = tool("OnePageBut", QStringLiteral("&1"), QStringLiteral("Display One page at a time"), bar);
    TwoPageBut = tool("TwoPageBut", QStringLiteral("&2"), QStringLiteral("Display Two pages side by side"), bar);
    CloseBut = tool("CloseBut", QStringLiteral("&Close"), QStringLiteral("Close the Print Preview window"), bar);
    for (QToolButton* b : {FitPageBut, FitWidthBut, GridBut, ZoomCursorBut, HandCursorBut, OnePageBut, TwoPageBut})
        b->setCheckable(true);
    // Button groups are exclusive by default, so checking one button unchecks the other;
    // layOutPages relies on that to leave the two-page mode. The two fit buttons stay outside a
    // group because both are off at a fixed or custom zoom, and layOutPages sets them from
    // ZoomBox.
    auto* tools = new QButtonGroup(this);
    tools->addButton(ZoomCursorBut);
    tools->addButton(HandCursorBut);
    auto* modes = new QButtonGroup(this);
    modes->addButton(OnePageBut);
    modes->addButton(TwoPageBut);
    OnePageBut->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{PrintBut, PrevPageBut, NextPageBut, ZoomBox, FitPageBut,
                                                      FitWidthBut, GridBut, UnitsBox, ZoomCursorBut,
                                                      HandCursorBut, OnePageBut, TwoPageBut, CloseBut})
        barBox->addWidget(w);
    barBox->addStretch(1);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // layOutPages sizes ContainPanel itself; a resizable widget would be stretched by the scroll
    // area instead.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setStatusTip(PageViewHint);
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    // Created without a parent: setWidget below hands it to the scroll area, which then owns it
    // with the page panels inside.
    ContainPanel = new QWidget;
    ContainPanel->setObjectName(QStringLiteral("ContainPanel"));
    // Builds one page as a panel with its paint box inside, returns the panel and hands the box
    // out through the last parameter. Offset 0 is the current page, 1 the following one.
    auto page = [this](const char* panelName, const char* boxName, int offset, QWidget*& box) {
        auto* panel = new QWidget(ContainPanel);
        panel->setObjectName(QString::fromLatin1(panelName));
        box = new TPaintBox(*this, offset, panel);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setStatusTip(PageViewHint);
        return panel;
    };
    PagePanel = page("PagePanel", "PB1", 0, PB1);
    PagePanel2 = page("PagePanel2", "PB2", 1, PB2);
    PagePanel2->hide();
    ScrollBox1->setWidget(ContainPanel);
    ScrollBox1->installEventFilter(this);

    auto* status = new QWidget(this);
    auto* statusBox = new QHBoxLayout(status);
    statusBox->setContentsMargins(2, 0, 2, 2);
    MoveButPanel = new QWidget(status);
    MoveButPanel->setObjectName(QStringLiteral("MoveButPanel"));
    auto* moveBox = new QHBoxLayout(MoveButPanel);
    moveBox->setContentsMargins(0, 0, 0, 0);
    moveBox->setSpacing(0);
    FirstPageSpeed = iconTool("FirstPageSpeed", Glyph::First, QStringLiteral("Go to First Page in Document"), MoveButPanel);
    PrevPageSpeed = iconTool("PrevPageSpeed", Glyph::Prev, QStringLiteral("Move to Previous Page in Document"), MoveButPanel);
    NextPageSpeed = iconTool("NextPageSpeed", Glyph::Next, QStringLiteral("Advance to Next Page in Document"), MoveButPanel);
    LastPageSpeed = iconTool("LastPageSpeed", Glyph::Last, QStringLiteral("Go to Last Page in Document"), MoveButPanel);
    PageNumSpeed = iconTool("PageNumSpeed", Glyph::PageNum, QStringLiteral("Go to Page by Page Number"), MoveButPanel);
    for (QToolButton* b : {FirstPageSpeed, PrevPageSpeed, NextPageSpeed, LastPageSpeed, PageNumSpeed})
        moveBox->addWidget(b);
    auto label = [status](const char* name, const QString& hint) {
        auto* l = new QLabel(status);
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setStatusTip(hint);
        return l;
    };
    CurPageLabel = label("CurPageLabel", QStringLiteral("Displays the Current Page of the Document"));
    ZoomLabel = label("ZoomLabel", QStringLiteral("Displays the Current Zoom Level (100% = normal)"));
    HintLabel = label("HintLabel", QStringLiteral("Displays Help for the object beneath the mouse"));
    CurPageLabel->setMinimumWidth(120);
    ZoomLabel->setMinimumWidth(60);
    statusBox->addWidget(MoveButPanel);
    statusBox->addWidget(CurPageLabel);
    statusBox->addWidget(ZoomLabel);
    statusBox->addWidget(HintLabel, 1);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(bar);
    box->addWidget(ScrollBox1, 1);
    box->addWidget(status);

    connect(PrintBut, &QToolButton::clicked, this, &TPreviewForm::PrintButClick);
    // The handlers for next, previous, first and last do not check the range. They rely on
    // SetCurPage, which disables the buttons that would lead outside the document.
    connect(NextPageBut, &QToolButton::clicked, this, [this] { SetCurPage(FCurPage + 1); });
    connect(NextPageSpeed, &QToolButton::clicked, this, [this] { SetCurPage(FCurPage + 1); });
    connect(PrevPageBut, &QToolButton::clicked, this, [this] { SetCurPage(FCurPage - 1); });
    connect(PrevPageSpeed, &QToolButton::clicked, this, [this] { SetCurPage(FCurPage - 1); });
    connect(FirstPageSpeed, &QToolButton::clicked, this, [this] { SetCurPage(0); });
    connect(LastPageSpeed, &QToolButton::clicked, this, [this] { SetCurPage(Viewer->pages().count() - 1); });
    connect(PageNumSpeed, &QToolButton::clicked, this, &TPreviewForm::PageNumSpeedClick);
    connect(ZoomBox, &QComboBox::activated, this, &TPreviewForm::zoomBoxChange);
    connect(FitPageBut, &QToolButton::clicked, this, [this] { selectZoom(preview::FitToPage); });
    connect(FitWidthBut, &QToolButton::clicked, this, [this] { selectZoom(preview::FitToWidth); });
    connect(OnePageBut, &QToolButton::clicked, this, &TPreviewForm::pageMode);
    connect(TwoPageBut, &QToolButton::clicked, this, &TPreviewForm::pageMode);
    connect(GridBut, &QToolButton::toggled, this, &TPreviewForm::repaintPages);
    // The unit matters only to the grid, so without a grid there is nothing to redraw.
    connect(UnitsBox, &QComboBox::activated, this, [this] {
        if (GridBut->isChecked())
            repaintPages();
    });
    // The checked button is itself the record of the active tool, which PBMouseDown reads; just
    // the cursors are left to set.
    connect(ZoomCursorBut, &QToolButton::clicked, this, [this] {
        PB1->setCursor(zoomCursor());
        PB2->setCursor(zoomCursor());
    });
    connect(HandCursorBut, &QToolButton::clicked, this, [this] {
        PB1->setCursor(Qt::OpenHandCursor);
        PB2->setCursor(Qt::OpenHandCursor);
    });
    connect(CloseBut, &QToolButton::clicked, this, &QDialog::close);
}

// Null without a printer service or when the service has no printer, so callers must test it.
QPrinter* TPreviewForm::printer() const { return FPrinters ? FPrinters->printer() : nullptr; }

// Points the form at the target's paper and makes sure the viewer has pages for it; false means
// the user aborted. Without a target the default page geometry and the CSS pixel density stand in.
// FMetrics is replaced before the pages are laid out and stays replaced after an abort, so a
// caller that goes on using the form must put it back.
bool TPreviewForm::layOut(QPrinter* target) {
    const html::PageGeometry page = target ? html::PageGeometry::of(*target) : html::PageGeometry{};
    const double ppi = target ? target->resolution() : html::CssPixelsPerInch;
    FMetrics = preview::PrinterMetrics::of(page, ppi, ppi);
    // Pages a card already laid out for this paper are shown as they are.
    if (Viewer->laidOutFor(page))
        return true;
    // Passed the form as its parent; DoPreview does the layout and reports a cancel through abort.
    TPrnStatusForm status(this);
    bool abort = false;
    status.DoPreview(*Viewer, page, abort);
    return !abort;
}

void TPreviewForm::pagesChanged() {
    // A new layout may have fewer pages: index 11 becomes 7 when 8 are left. The inner max keeps
    // the upper bound at 0 for an empty document, as clamp needs bounds in order.
    SetCurPage(std::clamp(FCurPage, 0, std::max(0, Viewer->pages().count() - 1)));
    // The paper may have changed its size along with the page count.
    ScrollBox1Resize();
}

// n counts from 0 and is taken unchecked; the label counts from 1. The page buttons follow from n
// and the count: at n = 2 of 3 pages the forward ones go off and the backward ones stay on. With
// two pages shown a step is still one page, so the right page moves to the left.
void TPreviewForm::SetCurPage(int n) {
    FCurPage = n;
    const int count = Viewer->pages().count();
    CurPageLabel->setText(QStringLiteral("Page %1 of %2").arg(n + 1).arg(count));
    repaintPages();
    const bool next = FCurPage + 1 < count, previous = FCurPage >= 1;
    NextPageBut->setEnabled(next);
    NextPageSpeed->setEnabled(next);
    LastPageSpeed->setEnabled(next);
    PrevPageBut->setEnabled(previous);
    PrevPageSpeed->setEnabled(previous);
    FirstPageSpeed->setEnabled(previous);
    PageNumSpeed->setEnabled(count > 1);
}

void TPreviewForm::repaintPages() {
    PB1->update();
    PB2->update();
}

void TPreviewForm::ScrollBox1Resize() {
    // Scroll bars that come or go change the room the pages have: lay them
    // out once more in what is left (as a resize of the client area would).
    const QSize before = ScrollBox1->viewport()->size();
    // At most two passes, so scroll bars that keep changing each other cannot make this loop.
    layOutPages();
    if (ScrollBox1->viewport()->size() != before)
        layOutPages();
}

void TPreviewForm::layOutPages() {
    // No selection in the box counts as fit to page, and the box is set to say so.
    int index = ZoomBox->currentIndex();
    if (index < 0) {
        index = preview::FitToPage;
        ZoomBox->setCurrentIndex(index);
    }
    FitPageBut->setChecked(index == preview::FitToPage);
    FitWidthBut->setChecked(index == preview::FitToWidth);
    // The viewport leaves out visible scroll bars; ScrollBox1->size(), passed to placePages below,
    // includes them.
    const QSize client = ScrollBox1->viewport()->size();
    const double screenPpi = logicalDpiY();
    // Zoom goes in as the custom factor: only Custom uses it, while the other choices work out
    // their own.
    const double z = preview::zoomFactor(index, Zoom, client, screenPpi, FMetrics);
    // Two pages exist only at fit to page. Checking this button unchecks TwoPageBut through their
    // group, so it must come before that one is read.
    if (index != preview::FitToPage)
        OnePageBut->setChecked(true);
    const bool two = TwoPageBut->isChecked();
    // A viewport under 20 pixels makes the fit factor, and so the size, negative; it is raised to
    // 0, which PBPaint skips.
    const QSize page = preview::pagePanelSize(FMetrics, screenPpi, z).expandedTo(QSize(0, 0));
    const preview::Placement at = preview::placePages(page, two, client, ScrollBox1->size());
    ContainPanel->resize(at.container);
    // The panel is placed within ContainPanel, the box within its panel, hence the box's origin of
    // 0, 0.
    PagePanel->setGeometry(QRect(at.first, page));
    PB1->setGeometry(QRect(QPoint(0, 0), page));
    PagePanel2->setGeometry(QRect(at.second, page));
    PB2->setGeometry(QRect(QPoint(0, 0), page));
    PagePanel2->setVisible(two);
    // Allowed scroll bars show where the pages do not fit, decided here and
    // now so that the next pass sees the room they leave.
    bool horizontal = false, vertical = false;
    if (at.scrollBars) {
        const QSize room = ScrollBox1->contentsRect().size();
        const int bar = ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox1);
        // Each bar takes room from the other direction, so vertical is decided twice. With a room
        // of 1000 x 700 and bars of 16, a container of 1100 x 690 first needs just the horizontal
        // bar; that leaves 684 in height, so the vertical one is needed too.
        vertical = at.container.height() > room.height();
        horizontal = at.container.width() > room.width() - (vertical ? bar : 0);
        vertical = vertical || (horizontal && at.container.height() > room.height() - bar);
    }
    ScrollBox1->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Kept whatever the choice was, so that a zoom click goes on from the factor on screen: 1.2
    // from fit to width becomes 1.8.
    Zoom = z;
    ZoomLabel->setText(preview::zoomLabel(z));
}

void TPreviewForm::zoomBoxChange() {
    // Twice: the first pass may show or hide the scroll bars, which changes
    // the room the second one fits the page into.
    ScrollBox1Resize();
    ScrollBox1Resize();
}

// Setting the index from code does not emit activated, so the handler is called directly.
void TPreviewForm::selectZoom(int index) {
    ZoomBox->setCurrentIndex(index);
    zoomBoxChange();
}

// Runs after the group has switched the buttons. The zoom has to go to fit to page first, because
// layOutPages returns to one page at any other zoom.
void TPreviewForm::pageMode() {
    ZoomBox->setCurrentIndex(preview::FitToPage);
    ScrollBox1Resize();
}

// The first layout happens here and not in the constructor, since the room for the pages depends
// on the shown window.
void TPreviewForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    SetCurPage(0);
    ScrollBox1Resize();
}

bool TPreviewForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        HintLabel->setText(shownCaption(static_cast<QStatusTipEvent*>(e)->tip()));
        // Consumed, so the tip does not travel on to the owner window. Qt sends an empty tip when
        // the mouse leaves, which clears the label.
        return true;
    }
    return QDialog::event(e);
}

// Watches without consuming: the scroll area still gets its own resize event.
bool TPreviewForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ScrollBox1 && e->type() == QEvent::Resize)
        ScrollBox1Resize();
    return QDialog::eventFilter(watched, e);
}

// Draws the page in two coordinate systems, each inside its own save and restore so that the
// scales do not multiply: first the recorded page in its own units, then the grid in printer
// pixels. A box whose page lies past the end stays plain white, as the right one does on the last
// page.
void TPreviewForm::PBPaint(TPaintBox& box, QPainter& painter) {
    const html::PageRecords& pages = Viewer->pages();
    const int page = FCurPage + box.offset;
    if (page < 0 || page >= pages.count() || box.width() <= 0 || box.height() <= 0)
        return;
    const QSizeF paper = pages.pageSize();
    painter.save();
    // A page plays as on a printer, whose painter starts with a black pen
    // and no brush.
    painter.setPen(QPen(Qt::black));
    painter.setBrush(Qt::NoBrush);
    painter.scale(box.width() / paper.width(), box.height() / paper.height());
    pages.play(painter, page);
    painter.restore();
    // The paper sizes are divisors below, so empty metrics draw no grid.
    if (!GridBut->isChecked() || FMetrics.paperW <= 0 || FMetrics.paperH <= 0)
        return;
    const double factor = UnitsBox->currentIndex() == 1 ? 2.54 : 1.0;
    painter.save();
    painter.scale(box.width() / FMetrics.paperW, box.height() / FMetrics.paperH);
    QPen pen(QColor(0xC0, 0xC0, 0xC0));
    // A cosmetic pen stays one screen pixel wide. Scaled with the page, as 5100 units into 408
    // pixels, it would be under a tenth of a pixel.
    pen.setCosmetic(true);
    painter.setPen(pen);
    for (int x : preview::gridLines(FMetrics.paperW, FMetrics.ppiX, factor))
        painter.drawLine(QLineF(x, 0, x, FMetrics.paperH));
    for (int y : preview::gridLines(FMetrics.paperH, FMetrics.ppiY, factor))
        painter.drawLine(QLineF(0, y, FMetrics.paperW, y));
    painter.restore();
}

// With the hand tool a press starts a drag. With the zoom tool it changes the factor and brings
// the clicked point to the middle; that works on the first page alone, since leaving fit to page
// hides the second.
void TPreviewForm::PBMouseDown(TPaintBox& box, QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (!ZoomCursorBut->isChecked()) {
        DownX = at.x();
        DownY = at.y();
        Moving = true;
        return;
    }
    if (&box != PB1 || box.width() <= 0 || box.height() <= 0)
        return;
    // Taken as a share of the box before the layout resizes it: 204 of 408 is 0.5 and still marks
    // the same spot on the larger page.
    const double rx = double(at.x()) / box.width(), ry = double(at.y()) / box.height();
    // Other buttons leave the factor as it is, but the steps below still run.
    if (e->button() == Qt::LeftButton)
        Zoom = preview::zoomIn(Zoom);
    else if (e->button() == Qt::RightButton)
        Zoom = preview::zoomOut(Zoom);
    // Has to come before the layout, which would otherwise work out a factor from the old choice
    // and overwrite the new one.
    ZoomBox->setCurrentIndex(preview::Custom);
    ScrollBox1Resize();
    // The clicked point to the middle of the scroll box.
    const QSize client = ScrollBox1->viewport()->size();
    // The panel's position does not depend on scrolling, as it is relative to ContainPanel. With x
    // = 10, width 1224, a share of 0.5 and a client 1000 wide this is 622 - 500 = 122. The scroll
    // bar limits values outside its range, so near an edge the point stays off the middle.
    ScrollBox1->horizontalScrollBar()->setValue(
        int(PagePanel->x() + rx * PagePanel->width()) - client.width() / 2);
    ScrollBox1->verticalScrollBar()->setValue(
        int(PagePanel->y() + ry * PagePanel->height()) - client.height() / 2);
}

void TPreviewForm::PBMouseMove(TPaintBox&, QMouseEvent* e) {
    if (!Moving)
        return;
    const QPoint at = e->position().toPoint();
    QScrollBar* h = ScrollBox1->horizontalScrollBar();
    QScrollBar* v = ScrollBox1->verticalScrollBar();
    // DownX and DownY are not updated, because the page moves along with the mouse. Pressed at 100
    // and moved to 90, the bar advances by 10, the page shifts left by 10 and the mouse is over
    // 100 again.
    h->setValue(h->value() + DownX - at.x());
    v->setValue(v->value() + DownY - at.y());
}

// Ends the drag whichever button is released; after a zoom click there is none to end.
void TPreviewForm::PBMouseUp(TPaintBox&, QMouseEvent*) { Moving = false; }

void TPreviewForm::PageNumSpeedClick() {
    TGoPageForm dlg(this);
    // The maximum goes first: a spin box stops at 99 by default and would cut a higher page number
    // down.
    dlg.PageNum->setMaximum(Viewer->pages().count());
    dlg.PageNum->setValue(FCurPage + 1);
    if (dlg.exec() == QDialog::Accepted)
        SetCurPage(dlg.PageNum->value() - 1);
}

// Picks the printer for the dialog's answer. The service's printer is used when no output file is
// asked for and the chosen name is empty or known; otherwise a new one is made and stored in own.
// The returned pointer does not own the printer, so own must live as long as it is used.
QPrinter* TPreviewForm::printerFor(const dialogs::PrintSettings& chosen, std::unique_ptr<QPrinter>& own) {
    if (chosen.outputFile.isEmpty() && FPrinters && FPrinters->printer()) {
        const int index =
            chosen.printerName.isEmpty() ? FPrinters->printerIndex() : int(FPrinters->printerNames().indexOf(chosen.printerName));
        // A name the service does not list gives -1 and leads to the separate printer below.
        if (index >= 0) {
            // The dialog's choice stays the run's printer, as a choice in
            // the system's dialog would.
            if (index != FPrinters->printerIndex())
                FPrinters->setPrinterIndex(index);
            FPrinters->setCopies(chosen.copies);
            FPrinters->setOrientation(chosen.orientation);
            // The printer is fetched again here, after the selection may have changed.
            printers::configurePrinter(*FPrinters->printer(), chosen, &FPrinters->printers()[size_t(index)]);
            return FPrinters->printer();
        }
    }
    own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Full page mode puts the origin at the corner of the paper, not of the printable area.
    own->setFullPage(true);
    printers::configurePrinter(*own, chosen, nullptr);
    return own.get();
}

// Asks for the settings, lays the pages out again when the chosen paper differs, then prints.
// Without a selected printer the dialog starts from its own defaults for name and copies.
void TPreviewForm::PrintButClick() {
    dialogs::PrintSettings want;
    want.minPage = 1;
    want.maxPage = 9999;
    want.fromPage = 0;  // all pages unless a range is chosen
    want.toPage = 0;
    if (FPrinters && FPrinters->printerIndex() >= 0) {
        want.printerName = FPrinters->printerName();
        want.copies = std::max(1, FPrinters->copies());
    }
    if (const QPrinter* current = printer()) {
        want.pageSize = current->pageLayout().pageSize();
        want.orientation = current->pageLayout().orientation();
    }
    // Empty when the dialog was cancelled; no printer has been touched up to here.
    const std::optional<dialogs::PrintSettings> chosen = FDialogs->print(want);
    if (!chosen)
        return;
    // Declared at this level because target may point into it until DoPrint returns.
    std::unique_ptr<QPrinter> own;
    QPrinter* target = printerFor(*chosen, own);
    if (!Viewer->laidOutFor(html::PageGeometry::of(*target))) {
        // Another paper: the preview shows, and prints, the pages laid out for it.
        const html::PageGeometry before = Viewer->pages().geometry();
        // Saved before layOut, which overwrites FMetrics even when the user aborts.
        const preview::PrinterMetrics metrics = FMetrics;
        const bool done = layOut(target);
        if (!done) {
            // The aborted run no longer matches the paper shown before, so the pages are laid out
            // for the old geometry again and the metrics return with them.
            Viewer->paginate(before);
            FMetrics = metrics;
        }
        // Needed after both outcomes, since the pages were laid out anew either way.
        pagesChanged();
        if (!done)
            return;
    }
    // A first page of 0 means everything, passed on as 1 to 9999, the same limits the dialog was
    // given.
    const bool range = chosen->fromPage > 0;
    TPrnStatusForm status(this);
    bool abort = false;
    const html::PrintResult result =
        status.DoPrint(*Viewer, *target, range ? chosen->fromPage : 1, range ? chosen->toPage : 9999, abort);
    // Abort is not looked at after printing; a message appears only when the result carries an
    // error text.
    if (!result.error.isEmpty())
        FDialogs->error(result.error);
}

// ---- the service -------------------------------------------------------------------

void TPreviewForms::ShowPreview(const PreviewRequest& request) {
    // CreateIt sets this before it is read. The form lives until the end of this call, and exec
    // keeps the call waiting until the window closes; after an abort the form goes away unshown.
    bool abort = false;
    const std::unique_ptr<TPreviewForm> form = TPreviewForm::CreateIt(
        request.owner.FMainForm, request.viewer.Viewer, &request.printers, request.dialogs, abort);
    if (!abort)
        form->exec();
}

PreviewService& previewForms() {
    // Made on the first call and shared by later ones, so the returned reference stays valid while
    // the program runs.
    static TPreviewForms forms;
    return forms;
}
