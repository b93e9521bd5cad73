#pragma once
// The print preview: the pages the HTML host recorded for the printer, shown
// one or two at a time at a zoom, with a measuring grid, page navigation,
// the go-to-page dialog, and printing of the same pages through the dialog
// service's print dialog.
#include "platform/html/htmlhost.h"
#include "runtime/document/previewservice.h"

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPainter;
class QPrinter;
class QScrollArea;
class QToolButton;
class QWidget;

namespace dialogs {
class Service;
struct PrintSettings;
}
namespace printers {
class PrinterService;
}

// The sizes of the preview, as plain functions of the printer's page and
// the screen.
namespace preview {

// A printer's page: its resolution and the whole paper in its pixels.
struct PrinterMetrics {
    double ppiX = 96, ppiY = 96;
    double paperW = 0, paperH = 0;
    // The paper pages were laid out for, at the printer's resolution.
    static PrinterMetrics of(const html::PageGeometry& page, double ppiX, double ppiY);
};

// The zoom box, in order; the first three are computed or kept.
enum ZoomIndex { FitToPage = 0, FitToWidth = 1, Custom = 2 };
QStringList zoomItems();
QStringList unitItems();  // "Inches", "Centimeters"

// The zoom of a zoom box entry for a scroll box of the given client size.
double zoomFactor(int index, double custom, QSize client, double screenPpi, const PrinterMetrics& m);
// The page as shown on a screen of screenPpi pixels per inch.
QSize pagePanelSize(const PrinterMetrics& m, double screenPpi, double zoom);

struct Placement {
    QSize container;        // what the scroll box scrolls
    QPoint first, second;   // the pages' top-left corners in it
    bool scrollBars = false;
};
// Where one or two pages of `page` size go in a scroll box whose client
// area is `client` and whose own size is `box`.
Placement placePages(QSize page, bool twoPages, QSize client, QSize box);

// A click of the zoom tool: in by 1.5 while below 20, out by 1.5 while above 0.1.
double zoomIn(double zoom);
double zoomOut(double zoom);
// "100%", "133%", "2,700%".
QString zoomLabel(double zoom);
// Grid lines across `paper` printer pixels: every inch (factor 1) or every
// centimetre (factor 2.54), in printer pixels from the paper's edge.
std::vector<int> gridLines(double paper, double ppi, double factor);

} // namespace preview

class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    // The form over the host's pages; lays them out for the selected printer
    // (none: an A4 sheet) through a status form. Abort: Cancel was pressed,
    // the form must not be shown. The caller shows the form and deletes it.
    static std::unique_ptr<TPreviewForm> CreateIt(QWidget* AOwner, html::HtmlHost& AViewer,
                                                  printers::PrinterService* APrinters,
                                                  dialogs::Service& ADialogs, bool& Abort);
    ~TPreviewForm() override;

    // The page shown on the left (0-based); sets the page label, repaints
    // and enables the navigation.
    int CurPage() const { return FCurPage; }
    void SetCurPage(int n);
    // Lays the pages out for the zoom box's entry and the scroll box's size.
    void ScrollBox1Resize();
    double CurrentZoom() const { return Zoom; }

    // Tool bar.
    QToolButton *PrintBut, *PrevPageBut, *NextPageBut;
    QComboBox* ZoomBox;
    QToolButton *FitPageBut, *FitWidthBut, *GridBut;
    QComboBox* UnitsBox;
    QToolButton *ZoomCursorBut, *HandCursorBut, *OnePageBut, *TwoPageBut, *CloseBut;
    // Status bar.
    QWidget* MoveButPanel;
    QToolButton *FirstPageSpeed, *PrevPageSpeed, *NextPageSpeed, *LastPageSpeed, *PageNumSpeed;
    QLabel *CurPageLabel, *ZoomLabel, *HintLabel;
    // The pages.
    QScrollArea* ScrollBox1;
    QWidget *ContainPanel, *PagePanel, *PB1, *PagePanel2, *PB2;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    class TPaintBox;
    TPreviewForm(QWidget* AOwner, html::HtmlHost& AViewer, printers::PrinterService* APrinters,
                 dialogs::Service& ADialogs);

    void buildControls();
    void layOutPages();
    QPrinter* printer() const;
    // Lays the pages out for the printer's paper through a status form.
    bool layOut(QPrinter* target);
    void pagesChanged();
    void zoomBoxChange();
    void selectZoom(int index);
    void pageMode();
    void repaintPages();
    void PrintButClick();
    void PageNumSpeedClick();
    QPrinter* printerFor(const dialogs::PrintSettings& chosen, std::unique_ptr<QPrinter>& own);

    void PBPaint(TPaintBox& box, QPainter& painter);
    void PBMouseDown(TPaintBox& box, QMouseEvent* e);
    void PBMouseMove(TPaintBox& box, QMouseEvent* e);
    void PBMouseUp(TPaintBox& box, QMouseEvent* e);

    html::HtmlHost* Viewer;
    printers::PrinterService* FPrinters;
    dialogs::Service* FDialogs;
    preview::PrinterMetrics FMetrics;
    int FCurPage = 0;
    int DownX = 0, DownY = 0;
    bool Moving = false;
    double Zoom = 1.0;
};

// The preview of interactive runs: the preview form, modal, on the
// document's main window, until the user closes it.
class TPreviewForms : public PreviewService {
public:
    void ShowPreview(const PreviewRequest& request) override;
};

// The one the Run command uses unless told otherwise.
PreviewService& previewForms();
