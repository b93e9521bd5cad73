// The printer service over an injected list of PDF printers, and over the
// system's own list.
#include "platform/printers/printers.h"

#include "common/pdfinfo.h"
#include "platform/dialogs/dialogs.h"
#include "common/qtprint.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using printers::PrinterDefaults;
using printers::PrinterEntry;
using printers::PrinterService;

namespace {

struct TwoPrinters {
    QTemporaryDir dir;
    PrinterService service{{
        PrinterEntry::pdf(QStringLiteral("HP LaserJet"), dir.filePath(QStringLiteral("hp.pdf"))),
        PrinterEntry::pdf(QStringLiteral("Brother Laser"), dir.filePath(QStringLiteral("brother.pdf")),
                          {2, QPageLayout::Landscape, QPageSize(QPageSize::Letter)}),
    }};
};

} // namespace

TEST(PrinterService, SelectingAPrinterTakesItsOwnSettings) {
    TwoPrinters t;
    PrinterService& s = t.service;
    EXPECT_EQ(s.printerNames(), (QStringList{"HP LaserJet", "Brother Laser"}));
    const struct {
        int select;
        int index;
        const char* file;
        int copies;
        QPageLayout::Orientation orientation;
        QPageSize::PageSizeId paper;
    } cases[] = {
        {1, 1, "brother.pdf", 2, QPageLayout::Landscape, QPageSize::Letter},
        {0, 0, "hp.pdf", 1, QPageLayout::Portrait, QPageSize::A4},
        {1, 1, "brother.pdf", 2, QPageLayout::Landscape, QPageSize::Letter},
        {-1, 0, "hp.pdf", 1, QPageLayout::Portrait, QPageSize::A4},  // -1: the default printer
    };
    for (const auto& c : cases) {
        s.setCopies(7);  // changed settings do not follow into the next selection
        s.setOrientation(c.orientation == QPageLayout::Portrait ? QPageLayout::Landscape
                                                                 : QPageLayout::Portrait);
        s.setPrinterIndex(c.select);
        EXPECT_EQ(s.printerIndex(), c.index);
        EXPECT_EQ(s.printerName(), s.printerNames()[c.index]);
        EXPECT_EQ(s.copies(), c.copies);
        EXPECT_EQ(s.orientation(), c.orientation);
        QPrinter* p = s.printer();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->outputFormat(), QPrinter::PdfFormat);
        EXPECT_EQ(p->outputFileName(), t.dir.filePath(QString::fromLatin1(c.file)));
        EXPECT_EQ(p->copyCount(), c.copies);
        EXPECT_EQ(p->pageLayout().orientation(), c.orientation);
        EXPECT_EQ(p->pageLayout().pageSize().id(), c.paper);
    }
}

TEST(PrinterService, CopiesOrientationAndResetReachThePrinter) {
    TwoPrinters t;
    PrinterService& s = t.service;
    s.setPrinterIndex(1);
    s.setCopies(3);
    s.setOrientation(QPageLayout::Portrait);
    EXPECT_EQ(s.printer()->copyCount(), 3);
    EXPECT_EQ(s.printer()->pageLayout().orientation(), QPageLayout::Portrait);
    s.setCopies(0);  // kept as set; the printer prints at least one
    EXPECT_EQ(s.copies(), 0);
    EXPECT_EQ(s.printer()->copyCount(), 1);
    s.resetToDefaults();
    EXPECT_EQ(s.copies(), 2);
    EXPECT_EQ(s.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(s.printer()->copyCount(), 2);
    EXPECT_EQ(s.printer()->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(s.printerIndex(), 1) << "reset keeps the selection";
}

TEST(PrinterService, AnIndexOutsideTheListIsRefusedAndChangesNothing) {
    TwoPrinters t;
    PrinterService& s = t.service;
    s.setPrinterIndex(1);
    s.setCopies(5);
    for (int bad : {2, -2, 100})
        EXPECT_THROW(s.setPrinterIndex(bad), std::out_of_range) << bad;
    EXPECT_EQ(s.printerIndex(), 1);
    EXPECT_EQ(s.copies(), 5);

    PrinterService none({});
    EXPECT_EQ(none.printerIndex(), -1);
    EXPECT_EQ(none.printer(), nullptr);
    EXPECT_THROW(none.setPrinterIndex(-1), std::out_of_range);
    EXPECT_THROW(none.setPrinterIndex(0), std::out_of_range);
}

TEST(PrinterService, PagesPaintedOnThePdfPrinterLandInItsFile) {
    TwoPrinters t;
    PrinterService& s = t.service;
    const struct {
        int index;
        QPageLayout::Orientation orientation;
        int pages;
        QSizeF size;
    } cases[] = {
        {0, QPageLayout::Portrait, 1, {595, 842}},    // A4
        {1, QPageLayout::Landscape, 3, {792, 612}},   // Letter turned
        {0, QPageLayout::Landscape, 2, {842, 595}},
    };
    for (const auto& c : cases) {
        s.setPrinterIndex(c.index);
        s.setOrientation(c.orientation);
        QPainter painter;
        ASSERT_TRUE(painter.begin(s.printer()));
        for (int i = 0; i < c.pages; ++i) {
            if (i)
                s.printer()->newPage();
            painter.drawText(100, 100, QStringLiteral("page %1").arg(i + 1));
        }
        painter.end();
        QString error;
        const auto info = qktest::pdfInfo(s.printer()->outputFileName(), &error);
        ASSERT_TRUE(info) << error.toStdString();
        EXPECT_EQ(info->pages, c.pages);
        EXPECT_NEAR(info->pageSize.width(), c.size.width(), 1);
        EXPECT_NEAR(info->pageSize.height(), c.size.height(), 1);
    }
}

TEST(PrinterService, TheSystemListIsTheMachinesPrinters) {
    const auto s = PrinterService::system();
    EXPECT_EQ(s->printerNames(), QPrinterInfo::availablePrinterNames());
    if (s->printerNames().isEmpty()) {
        EXPECT_EQ(s->printerIndex(), -1);
        EXPECT_EQ(s->printer(), nullptr);
    } else {
        const QString def = QPrinterInfo::defaultPrinterName();
        if (!def.isEmpty()) {
            EXPECT_EQ(s->printerName(), def);
        }
        EXPECT_EQ(s->printer()->outputFormat(), QPrinter::NativeFormat);
        EXPECT_EQ(s->printer()->printerName(), s->printerName());
    }
}

TEST(ConfigurePrinter, TheDialogsChoiceReachesTheGivenPrinter) {
    QTemporaryDir dir;
    const PrinterEntry pdf = PrinterEntry::pdf(QStringLiteral("PDF"), dir.filePath(QStringLiteral("entry.pdf")));
    PrinterEntry office;
    office.name = QStringLiteral("Office");
    const QString outFile = dir.filePath(QStringLiteral("chosen.pdf"));
    dialogs::PrintSettings all;  // the defaults: all pages, one copy, portrait, the printer's paper
    dialogs::PrintSettings a5 = all;
    a5.pageSize = QPageSize(QPageSize::A5);
    a5.orientation = QPageLayout::Landscape;
    a5.copies = 3;
    a5.fromPage = 2;
    a5.toPage = 4;
    dialogs::PrintSettings toFile = all;
    toFile.outputFile = outFile;
    dialogs::PrintSettings noCopies = all;
    noCopies.copies = 0;
    dialogs::PrintSettings named = all;
    named.printerName = QStringLiteral("Named");
    const struct {
        const char* what;
        const PrinterEntry* entry;
        const dialogs::PrintSettings& chosen;
        QPrinter::OutputFormat format;
        QString file;
        QString printer;  // a native printer's name; empty: not checked
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        int copies;
        QPrinter::PrintRange range;
        int from, to;
    } cases[] = {
        {"PDF entry", &pdf, all, QPrinter::PdfFormat, pdf.pdfFile, {}, QPageSize::Letter, QPageLayout::Portrait, 1,
         QPrinter::AllPages, 0, 0},
        {"PDF entry, A5 landscape, 3 copies, pages 2-4", &pdf, a5, QPrinter::PdfFormat, pdf.pdfFile, {},
         QPageSize::A5, QPageLayout::Landscape, 3, QPrinter::PageRange, 2, 4},
        {"output file on a system printer", &office, toFile, QPrinter::PdfFormat, outFile, {}, QPageSize::Letter,
         QPageLayout::Portrait, 1, QPrinter::AllPages, 0, 0},
        {"output file on a PDF entry", &pdf, toFile, QPrinter::PdfFormat, outFile, {}, QPageSize::Letter,
         QPageLayout::Portrait, 1, QPrinter::AllPages, 0, 0},
        {"system printer by the entry's name", &office, noCopies, QPrinter::NativeFormat, {}, "Office",
         QPageSize::Letter, QPageLayout::Portrait, 1, QPrinter::AllPages, 0, 0},
        {"no entry: the chosen name", nullptr, named, QPrinter::NativeFormat, {}, "Named", QPageSize::Letter,
         QPageLayout::Portrait, 1, QPrinter::AllPages, 0, 0},
    };
    for (const auto& c : cases) {
        // A printer set up differently before: every setting is the choice's.
        QPrinter p(QPrinter::HighResolution);
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(dir.filePath(QStringLiteral("before.pdf")));
        p.setPageSize(QPageSize(QPageSize::Letter));
        p.setPageOrientation(QPageLayout::Landscape);
        p.setCopyCount(5);
        p.setPrintRange(QPrinter::PageRange);
        p.setFromTo(7, 9);
        printers::configurePrinter(p, c.chosen, c.entry);
        // Without a printing system (none here) Qt keeps a native printer
        // in PDF format; what shows either way is that the earlier file is
        // no longer the target, and the name when a system takes it.
        if (c.format == QPrinter::PdfFormat || !QPrinterInfo::availablePrinters().isEmpty())
            EXPECT_EQ(p.outputFormat(), c.format) << c.what;
        EXPECT_EQ(p.outputFileName(), c.file) << c.what;
        if (!c.printer.isEmpty() && !QPrinterInfo::printerInfo(c.printer).isNull())
            EXPECT_EQ(p.printerName(), c.printer) << c.what;
        EXPECT_EQ(p.pageLayout().pageSize().id(), c.paper) << c.what;
        EXPECT_EQ(p.pageLayout().orientation(), c.orientation) << c.what;
        EXPECT_EQ(p.copyCount(), c.copies) << c.what;
        EXPECT_EQ(p.printRange(), c.range) << c.what;
        EXPECT_EQ(p.fromPage(), c.from) << c.what;
        EXPECT_EQ(p.toPage(), c.to) << c.what;
    }
}
