// The card run and its output devices: the card's device and print
// attributes, template blocks, framed output for print, preview and
// spreadsheet cards on both platforms, the printer a card asks for, and
// text-file cards.
#include "runtime/cardfixture.h"
#include "common/files.h"
#include "common/outsidereaders.h"
#include "common/pdfinfo.h"
#include "platform/codepage/codepage.h"
#include "platform/printers/printers.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/workbook.h"
#include "runtime/output/myHtm.h"
#include "runtime/document/previewservice.h"
#include "runtime/document/runhost.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using cardtest::Doc;
using printers::PrinterEntry;
using printers::PrinterService;

namespace {

// What a run tells its host; the printer's state is taken as it prints.
struct RecordingHost : RunHost {
    PrinterService* printers = nullptr;
    QString printTo;            // printFile's answer
    bool closePreview = true;   // previewed's answer
    QStringList events;
    struct AtPrint {
        QString printer;
        int copies = 0;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
    };
    std::vector<AtPrint> seen;

    Close windowShown(QWidget*, const QString& caption, bool) override {
        events << "window: " + caption;
        return Close::Ok;
    }
    void workbookSaved(const QString& path) override { events << "workbook: " + path; }
    QString printFile(const QString&) override { return printTo; }
    void printed(const QString& path, int pages) override {
        events << QStringLiteral("print: %1 (%2 pages)").arg(path).arg(pages);
        take();
    }
    bool previewed(int pages) override {
        events << QStringLiteral("preview: %1 pages").arg(pages);
        take();
        return closePreview;
    }
    void take() {
        if (printers)
            seen.push_back({printers->printerName(), printers->copies(), printers->orientation()});
    }
};

// The preview's side of the hand-off: what it was given.
struct RecordingPreview : PreviewService {
    int shown = 0, pages = 0;
    QString printer;
    void ShowPreview(const PreviewRequest& r) override {
        ++shown;
        pages = r.viewer.Viewer.pages().count();
        printer = r.printers.printerName();
    }
};

// A document with the recording host and an injected list of PDF printers.
struct PrintDoc : Doc {
    QTemporaryDir dir;
    PrinterService service{{PrinterEntry::pdf("HP LaserJet", dir.filePath("hp.pdf")),
                            PrinterEntry::pdf("Brother Laser", dir.filePath("brother.pdf"))}};
    RecordingHost host;
    PrintDoc() {
        wap.Printers = &service;
        wap.Host = &host;
        host.printers = &service;
        wap.FFileName = dir.filePath("deck.wml");
    }
    void run(const QString& deck) {
        load(deck);
        wap.Run();
    }
};

QString cdata(const QString& html) { return "<![CDATA[" + html + "]]>"; }

// A report of three pages, the second and third starting with a table.
QString threePages() {
    return cdata("<p>page one</p>") + "<newpage/>" +
           cdata("<table border=\"1\"><tr><td>page two</td></tr></table>") + "<newpage/>" +
           cdata("<table border=\"1\"><tr><td>page three</td></tr></table>");
}

int pdfPages(const QString& path) {
    QString error;
    const auto info = qktest::pdfInfo(path, &error);
    EXPECT_TRUE(info.has_value()) << error.toStdString();
    return info ? info->pages : -1;
}

} // namespace

// ---- the card's attributes -----------------------------------------------------------------

TEST(CardRun, DeviceAndPrintAttributesGoIntoTheCardAndTheDocument) {
    const struct {
        const char* attrs;
        const char* device;
        const char* deviceText;
        const char* style;
        const char* margins;  // LM TM RM BM HM FM; the document held 7 each
    } cases[] = {
        {"", "WAP", "WAP", "SDI", "7 7 7 7 7 7"},
        {"device=\"mdi\"", "WAP", "mdi", "MDI", "7 7 7 7 7 7"},
        {"type=\"Sub\"", "SUB", "Sub", "SDI", "7 7 7 7 7 7"},
        {"type=\"prn\" device=\"sub\"", "SUB", "sub", "SDI", "7 7 7 7 7 7"},  // the later attribute
        {"device=\"out.txt\"", "OUT.TXT", "out.txt", "SDI", "7 7 7 7 7 7"},
        {"type=\"SUB\" margin=\"9;1;2;3;4;5;6\"", "SUB", "SUB", "SDI", "1 2 3 4 5 6"},
        {"type=\"SUB\" margin=\"0;1;2\"", "SUB", "SUB", "SDI", "1 2 7 7 7 7"},
        {"type=\"SUB\" margin=\"5\"", "SUB", "SUB", "SDI", "7 7 7 7 7 7"},
        {"type=\"SUB\" margin=\"$(1+1);$(2*4)\"", "SUB", "SUB", "SDI", "8 7 7 7 7 7"},
    };
    for (const auto& c : cases) {
        Doc d;
        d.wap.FPlaform = TPlaform::Srv;  // no native window
        d.wap.LM = d.wap.TM = d.wap.RM = d.wap.BM = d.wap.HM = d.wap.FM = 7;
        d.load(cardtest::deck("", QString::fromUtf8(c.attrs)));
        d.wap.Run();
        TCard* card = d.card("c");
        EXPECT_EQ(card->FDevice, QString::fromUtf8(c.device)) << c.attrs;
        EXPECT_EQ(card->FDeviceText, QString::fromUtf8(c.deviceText)) << c.attrs;
        EXPECT_EQ(card->FMyStyle, QString::fromUtf8(c.style)) << c.attrs;
        const QString margins = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                    .arg(d.wap.LM).arg(d.wap.TM).arg(d.wap.RM).arg(d.wap.BM).arg(d.wap.HM).arg(d.wap.FM);
        EXPECT_EQ(margins, QString::fromUtf8(c.margins)) << c.attrs;
    }
}

TEST(CardRun, ACardWithoutAttributesIsANativeCardOnTheDesktopAndNothingOnTheServer) {
    const struct {
        TPlaform platform;
        bool native;
    } cases[] = {{TPlaform::Cli, true}, {TPlaform::Srv, false}};
    for (const auto& c : cases) {
        Doc d;
        d.wap.FPlaform = c.platform;
        d.load("<wml><card id=\"c\"><![CDATA[text]]></card></wml>");
        d.wap.Run();
        TCard* card = d.card("c");
        EXPECT_EQ(card->IsNative(), c.native);
        // the native window's read-only colour is set before the window is built
        EXPECT_EQ(card->FReadOnlyColor == 0xC0C0C0, c.native);
        // CDATA goes into the output whatever the device, once the window's
        // statements run
        EXPECT_EQ(d.wap.HTML, c.native ? QStringLiteral("text") : QString());
    }
}

TEST(CardRun, SettingsStayForLaterCardsAndTheEncodingStartsAnsi) {
    Doc d;
    d.load("<wml><card id=\"a\" type=\"SUB\" io=\"O\" orientation=\"landscape\" width=\"300\" height=\"200\""
           " encoding=\"UTF8\" range=\"B2..C3\" fontname=\"Arial\" fontsize=\"12\" rowheight=\"18\" zoom=\"80\""
           " margin=\"0;1;2;3;4;5;6\"/>"
           "<card id=\"b\" type=\"SUB\"/></wml>");
    d.wap.Run();
    TCard* a = d.card("a");
    EXPECT_EQ(a->frmWidth, 300);
    EXPECT_EQ(a->frmHeight, 200);
    EXPECT_EQ(d.wap.myEncoding, QStringLiteral("UTF8"));
    d.card("b")->Run(nullptr);
    TCard* b = d.card("b");
    EXPECT_EQ(b->frmWidth, 0);
    EXPECT_EQ(b->frmHeight, 0);
    EXPECT_EQ(d.wap.myEncoding, QStringLiteral("ANSI"));
    EXPECT_EQ(d.wap.IO, QStringLiteral("O"));
    EXPECT_EQ(d.wap.Orientation, QStringLiteral("landscape"));
    EXPECT_EQ(d.wap.Range, QStringLiteral("B2..C3"));
    EXPECT_EQ(d.wap.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(d.wap.FontSize, 12);
    EXPECT_EQ(d.wap.RowHeight, 18);
    EXPECT_EQ(d.wap.Zoom, 80);
    EXPECT_EQ(d.wap.FM, 6);
}

TEST(CardRun, AWholeNumberAttributeThatIsNoneEndsTheRun) {
    const char* cases[] = {"fontsize=\"1.5\"", "width=\"wide\"", "copies=\"two\"", "margin=\"0;1;x\"",
                           "zoom=\"\"", "rowheight=\"1e2\""};
    for (const char* attrs : cases) {
        Doc d;
        d.load(cardtest::deck("<![CDATA[body]]>", QStringLiteral("type=\"SUB\" ") + attrs));
        EXPECT_THROW(d.wap.Run(), rtl::EConvertError) << attrs;
        EXPECT_EQ(d.wap.HTML, QString()) << attrs;
    }
}

// ---- template blocks --------------------------------------------------------------------------

TEST(Templates, SectionsByNameAndKindAsTheCutListGivesThem) {
    const QString missing = "<font color=\"red\"># Template block \"%1\" not found #</font>";
    const QString marked = "<html><!-- main.prefix --><b>$(1+1)</b><!-- main.suffix --></html>";
    const QString blankLines = "\r\n\r\n<!-- a.prefix -->X<!-- a.suffix --><end>";
    const struct {
        QString text;
        QString name;
        QString section;
    } cases[] = {
        {marked, ".prefix", "<html>"},
        {marked, ".suffix", "</html>"},
        // a block by its name: from its prefix comment through its suffix comment, interpolated
        {marked, "main", "<!-- main.prefix --><b>2</b><!-- main.suffix -->"},
        // names are compared exactly; block names are lower case
        {marked, "Main", missing.arg("Main")},
        {marked, "MAIN", missing.arg("MAIN")},
        {marked, "other", missing.arg("other")},
        {marked, "other.prefix", missing.arg("other.prefix")},
        // a kind walks to the neighbouring cut, as the list gives it
        {marked, "main.prefix", "<!-- main.prefix --><b>2</b><!-- main.suffix --"},
        {marked, "main.suffix", "!-- main.prefix --><b>2</b><!-- main.suffix -->"},
        // leading blank lines: the suffix stops short of the end by as many characters
        {blankLines, ".prefix", "\r\n\r\n"},
        {blankLines, ".suffix", "<"},
        // no markers: the text without its last character, without its first
        {"<p>x</p>", ".prefix", "<p>x</p"},
        {"<p>x</p>", ".suffix", "p>x</p>"},
        {"", ".prefix", ""},
        {"", ".suffix", ""},
    };
    for (const auto& c : cases) {
        Doc d;
        d.load(cardtest::deck(""));
        d.wap.Run();
        TCard* card = d.card("c");
        d.wap.TPS = c.text;
        card->ParseTemplate(c.text);
        EXPECT_EQ(card->Section(c.name), c.section) << c.text.toStdString() << " / " << c.name.toStdString();
    }
}

TEST(Templates, SectionAndIncludeInsertBlocksIntoTheOutput) {
    PrintDoc d;
    d.wap.FStyle = "<h><!-- head.prefix -->[$(PAGE)]<!-- head.suffix --></h>";
    d.run(cardtest::deck("<section name=\"head\"/>|<include name=\"head\" cnd=\"1=2\"/>|<include name=\"Head\"/>",
                         "type=\"XLS\""));
    EXPECT_EQ(d.wap.HTML, "<h><!-- head.prefix -->[1]<!-- head.suffix -->||"
                          "<font color=\"red\"># Template block \"Head\" not found #</font></h>");
}

// ---- framed output on the desktop -------------------------------------------------------------

TEST(Framed, APreviewAfterAnInlineCardReplacesTheBuffer) {
    PrintDoc d;
    d.wap.FStyle = "<html><!-- a.prefix --><!-- a.suffix --></html>";
    d.load("<wml><card id=\"a\" type=\"SUB\"><![CDATA[old]]></card>"
           "<card id=\"b\" type=\"PRV\"><![CDATA[<p>new $(PAGE)/$(LINE)</p>]]></card></wml>");
    d.wap.Run();
    EXPECT_EQ(d.wap.HTML, "old");
    d.card("b")->Run(nullptr);
    EXPECT_EQ(d.wap.HTML, "<html><p>new 1/0</p></html>");
    EXPECT_EQ(d.wap.header, "<html>");
    EXPECT_EQ(d.wap.footer, "</html>");
    EXPECT_EQ(d.host.events, QStringList{"preview: 1 pages"});
    EXPECT_EQ(d.wap.Viewer()->Viewer.html(), d.wap.HTML);
}

TEST(Framed, PrintingThreePagesWithBreaksDirectlyBeforeTables) {
    PrintDoc d;
    d.run(cardtest::deck(threePages(), "type=\"PRN\""));
    const QString pdf = d.dir.filePath("hp.pdf");
    EXPECT_EQ(d.host.events, QStringList{"print: " + pdf + " (3 pages)"});
    EXPECT_EQ(pdfPages(pdf), 3);
    const char* texts[] = {"page one", "page two", "page three"};
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(qktest::pdfPageText(pdf, page).simplified(), QString::fromUtf8(texts[page - 1])) << page;
    // the buffer keeps the breaks as the run wrote them
    EXPECT_EQ(d.wap.HTML.count("<div style=\"page-break-after: always\"></div>\r\n<table"), 2);
}

TEST(Framed, ThePrinterTextSelectsTheLastMatchAndThePrinterComesBack) {
    const struct {
        const char* attrs;
        const char* printer;  // the printer at print time
        int copies;
        QPageLayout::Orientation orientation;
        const char* file;
        int pages;  // in the file: a PDF printer repeats the pages for each copy
    } cases[] = {
        {"printer=\"laser\"", "Brother Laser", 1, QPageLayout::Portrait, "brother.pdf", 1},
        {"printer=\"JET\"", "HP LaserJet", 1, QPageLayout::Portrait, "hp.pdf", 1},
        {"printer=\"canon\"", "HP LaserJet", 1, QPageLayout::Portrait, "hp.pdf", 1},
        {"copies=\"0\"", "HP LaserJet", 0, QPageLayout::Portrait, "hp.pdf", 1},
        {"copies=\"2\"", "HP LaserJet", 2, QPageLayout::Portrait, "hp.pdf", 2},
        {"orientation=\"Landscape\" printer=\"brother\"", "Brother Laser", 1, QPageLayout::Landscape, "brother.pdf", 1},
    };
    for (const auto& c : cases) {
        PrintDoc d;
        d.service.setCopies(4);
        d.run(cardtest::deck("<![CDATA[<p>x</p>]]>", QStringLiteral("type=\"PRN\" ") + c.attrs));
        ASSERT_EQ(d.host.seen.size(), 1u) << c.attrs;
        EXPECT_EQ(d.host.seen[0].printer, QString::fromUtf8(c.printer)) << c.attrs;
        EXPECT_EQ(d.host.seen[0].copies, c.copies) << c.attrs;
        EXPECT_EQ(d.host.seen[0].orientation, c.orientation) << c.attrs;
        EXPECT_EQ(pdfPages(d.dir.filePath(c.file)), c.pages) << c.attrs;
        const QString other = QString::fromUtf8(c.file) == "hp.pdf" ? "brother.pdf" : "hp.pdf";
        EXPECT_FALSE(QFile::exists(d.dir.filePath(other))) << c.attrs;
        // after the card: the printer selected before, in its own orientation
        EXPECT_EQ(d.service.printerName(), QStringLiteral("HP LaserJet")) << c.attrs;
        EXPECT_EQ(d.service.orientation(), QPageLayout::Portrait) << c.attrs;
    }
}

TEST(Framed, LandscapePagesReachThePdf) {
    PrintDoc d;
    d.run(cardtest::deck("<![CDATA[<p>x</p>]]>", "type=\"PRN\" orientation=\"landscape\""));
    QString error;
    const auto info = qktest::pdfInfo(d.dir.filePath("hp.pdf"), &error);
    ASSERT_TRUE(info.has_value()) << error.toStdString();
    EXPECT_GT(info->pageSize.width(), info->pageSize.height());
}

TEST(Framed, APreviewHandsTheRecordedPagesToThePreview) {
    PrintDoc d;
    RecordingPreview preview;
    d.wap.Preview = &preview;
    d.host.closePreview = false;
    d.run(cardtest::deck(threePages(), "type=\"PRV\" printer=\"brother\""));
    EXPECT_EQ(d.host.events, QStringList{"preview: 3 pages"});
    EXPECT_EQ(preview.shown, 1);
    EXPECT_EQ(preview.pages, 3);
    EXPECT_EQ(preview.printer, QStringLiteral("Brother Laser"));
    EXPECT_EQ(d.service.printerName(), QStringLiteral("HP LaserJet"));
    EXPECT_FALSE(QFile::exists(d.dir.filePath("brother.pdf")));
}

TEST(Framed, WithoutAPreviewThePagesAreBuiltAndTheLogSaysSo) {
    PrintDoc d;
    d.host.closePreview = false;
    d.run(cardtest::deck(threePages(), "type=\"PRV\""));
    EXPECT_EQ(d.wap.Viewer()->Viewer.pages().count(), 3);
    ASSERT_EQ(d.log.lines().size(), 1);
    EXPECT_TRUE(d.log.lines()[0].contains("no print preview")) << d.log.lines()[0].toStdString();
}

TEST(Framed, TheHostsFileTakesThePrintInsteadOfThePrinter) {
    PrintDoc d;
    d.host.printTo = d.dir.filePath("card.pdf");
    d.host.printers = nullptr;
    d.run(cardtest::deck(threePages(), "type=\"PRN\" printer=\"laser\" copies=\"1\""));
    EXPECT_EQ(d.host.events, QStringList{"print: " + d.dir.filePath("card.pdf") + " (3 pages)"});
    EXPECT_EQ(pdfPages(d.dir.filePath("card.pdf")), 3);
    EXPECT_FALSE(QFile::exists(d.dir.filePath("brother.pdf")));
}

TEST(Framed, PrintingWithoutAnyPrinterRaises) {
    PrintDoc d;
    PrinterService none({});
    d.wap.Printers = &none;
    d.load(cardtest::deck("<![CDATA[x]]>", "type=\"PRN\""));
    try {
        d.wap.Run();
        ADD_FAILURE() << "no error";
    } catch (const ERuntimeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("There is no default printer currently selected"));
    }
}

// ---- the server platform -------------------------------------------------------------------------

TEST(Framed, OnTheServerTheTemplateFileFramesTheOutput) {
    const QString templ = "<h><!-- x.prefix -->\xE2\x82\xAC<!-- x.suffix --></h>";
    const struct {
        const char* attrs;
        bool templateFile;
        const char* html;  // %1: the template file's path
        bool workbook;
    } cases[] = {
        {"type=\"PRN\"", true, "<h>body</h>", false},
        {"type=\"PRV\"", true, "<h>body</h>", false},
        {"type=\"XLS\"", true, "<h>body</h>", true},
        {"type=\"PRN\"", false, "before<html><head><title>ERROR</title></head><body>%1 not found</body></html>", false},
        {"type=\"XLS\"", false, "before<html><head><title>ERROR</title></head><body>%1 not found</body></html>", true},
        {"", true, "before", false},  // no native window, and nothing else
    };
    for (const auto& c : cases) {
        PrintDoc d;
        d.wap.FPlaform = TPlaform::Srv;
        d.wap.FStyle = "<not>the desktop's template</not>";
        d.wap.HTML = "before";
        if (c.templateFile)
            ASSERT_TRUE(testsupport::writeFile(d.dir.filePath("quindle.htm"), "\xEF\xBB\xBF" + templ.toUtf8()));
        d.load(cardtest::deck("<![CDATA[body]]>", QString::fromUtf8(c.attrs)));
        d.wap.Run();
        EXPECT_EQ(d.wap.HTML, QString::fromUtf8(c.html).arg(d.dir.filePath("quindle.htm"))) << c.attrs;
        EXPECT_EQ(d.host.events.size(), c.workbook ? 1 : 0) << c.attrs;
        EXPECT_EQ(QFile::exists(d.dir.filePath("c.xlsx")), c.workbook) << c.attrs;
        EXPECT_FALSE(QFile::exists(d.dir.filePath("hp.pdf"))) << c.attrs;
    }
}

// ---- spreadsheet cards -----------------------------------------------------------------------------

namespace {

using qktest::sortedStrings;

// Stands in for the tags that write cells (they come with the table and
// text-style tags): cells, a merge, borders, bold and a second sheet
// through the workbook's own calls, on the card's workbook.
void addSheetWriter(Doc& d) {
    d.ev().AddFunction0Param("FILLSHEET", [&d] {
        sheet::Workbook& book = *d.wap.Excelid;
        sheet::Worksheet& ws = book.activeSheet();
        ws.setValue(1, 1, QStringLiteral("Name"));
        ws.setValue(1, 2, QStringLiteral("42"));
        ws.setValue(2, 1, QStringLiteral("0123"));
        ws.merge(sheet::parseArea(u"A3..B3"));
        ws.setValue(3, 1, QStringLiteral("merged"));
        ws.setBorders(sheet::parseArea(u"A1..B2"));
        ws.setBold(sheet::Area::cell(1, 1), true);
        sheet::Worksheet& second = book.addSheet();
        book.activate(second);
        second.setValue(1, 1, QStringLiteral("page 2"));
        return var::Variant(1);
    });
}

} // namespace

TEST(Spreadsheet, TheCardsWorkbookIsSavedBesideTheDocumentAndReadsBack) {
    PrintDoc d;
    addSheetWriter(d);
    d.wap.FStyle = "<h><!-- a.prefix --><!-- a.suffix --></h>";
    const QString attrs = "type=\"XLS\" orientation=\"landscape\" zoom=\"80\" margin=\"0;1;2;3;4;5;6\""
                          " fontname=\"Arial\" fontsize=\"12\" rowheight=\"20\"";
    const QString deck = "<wml>\n<card id=\"Sales/2024\" " + attrs + "><ext exp=\"FILLSHEET\"/>"
                         "<![CDATA[<p>sheet</p>]]></card>\n</wml>";
    d.run(deck);
    const QString path = d.dir.filePath("Sales_2024.xlsx");
    EXPECT_EQ(d.host.events, QStringList{"workbook: " + path});
    EXPECT_EQ(d.wap.HTML, "<h><p>sheet</p></h>");
    EXPECT_EQ(d.wap.Excelid, nullptr);

    QString error;
    const QJsonObject book = qktest::readXlsx(path, &error);
    ASSERT_FALSE(book.isEmpty()) << error.toStdString();
    const QJsonArray sheets = book["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 2);
    // the new sheet goes before the active one and becomes active
    EXPECT_EQ(sheets[0].toObject()["name"].toString(), "Sheet2");
    EXPECT_EQ(book["active"].toInt(), 0);
    EXPECT_EQ(sheets[0].toObject()["cells"].toObject()["A1"].toObject()["text"].toString(), "page 2");
    const QJsonObject s = sheets[1].toObject();
    EXPECT_EQ(s["name"].toString(), "Sheet1");
    const QJsonObject cells = s["cells"].toObject();
    EXPECT_EQ(cells["A1"].toObject()["text"].toString(), "Name");
    EXPECT_EQ(cells["B1"].toObject()["number"].toDouble(), 42);
    EXPECT_EQ(cells["A2"].toObject()["text"].toString(), "0123");
    EXPECT_EQ(cells["A3"].toObject()["text"].toString(), "merged");
    EXPECT_EQ(sortedStrings(s["merged"]), QStringList{"A3:B3"});
    EXPECT_EQ(sortedStrings(s["bold"]), QStringList{"A1"});
    EXPECT_EQ(sortedStrings(s["borders"]), (QStringList{"A1", "A2", "B1", "B2"}));
    EXPECT_EQ(s["orientation"].toString(), "landscape");
    EXPECT_EQ(s["scale"].toInt(), 80);
    EXPECT_TRUE(s["hcenter"].toBool());
    EXPECT_TRUE(s["vcenter"].toBool());
    // centimetres / 0.035 as points, in inches: LM left, TM right, RM top, BM bottom, HM header, FM footer
    const QJsonObject m = s["margins"].toObject();
    const struct {
        const char* side;
        double cm;
    } margins[] = {{"left", 1}, {"right", 2}, {"top", 3}, {"bottom", 4}, {"header", 5}, {"footer", 6}};
    for (const auto& e : margins)
        EXPECT_NEAR(m[e.side].toDouble(), e.cm / 0.035 / 72, 1e-3) << e.side;
    // the font and row height of the document's range, A1..Z256: written
    // cells take the font, the rows keep it for cells typed in later
    EXPECT_EQ(s["fonts"].toObject()["A1"].toArray(), (QJsonArray{"Arial", 12.0}));
    const QJsonObject rowFonts = s["rowfonts"].toObject();
    EXPECT_EQ(rowFonts.size(), 256);
    EXPECT_EQ(rowFonts["256"].toArray(), (QJsonArray{"Arial", 12.0}));
    const QJsonObject rows = s["rows"].toObject();
    EXPECT_EQ(rows.size(), 256);
    EXPECT_EQ(rows["1"].toDouble(), 20);
    EXPECT_EQ(rows["256"].toDouble(), 20);

    // the next workbook of that card takes the next free name
    PrintDoc again;
    again.wap.FFileName = d.wap.FFileName;
    again.run(QString(deck).replace("<ext exp=\"FILLSHEET\"/>", ""));
    EXPECT_EQ(again.host.events, QStringList{"workbook: " + d.dir.filePath("Sales_2024 (2).xlsx")});
}

TEST(Spreadsheet, TheProgramsDefaultFontNameIsNotWritten) {
    PrintDoc d;
    d.wap.FontName = "Default";
    d.run(cardtest::deck("", "type=\"XLS\""));
    const QJsonObject book = qktest::readXlsx(d.dir.filePath("c.xlsx"));
    ASSERT_EQ(book["sheets"].toArray().size(), 1);
    const QJsonObject s = book["sheets"].toArray()[0].toObject();
    EXPECT_EQ(s["name"].toString(), "Sheet1");
    EXPECT_TRUE(s["rowfonts"].toObject().isEmpty());
    EXPECT_NE(s["orientation"].toString(), "landscape");  // the file states nothing: portrait
    EXPECT_TRUE(s["scale"].isNull());                      // 100 %
}

TEST(Spreadsheet, ACardThatFailsMidwayStillSavesWhatItWrote) {
    PrintDoc d;
    addSheetWriter(d);
    d.load(cardtest::deck("<ext exp=\"FILLSHEET\"/><param name=\"n\" value=\"0\"/><![CDATA[never]]>",
                          "type=\"XLS\""));
    EXPECT_THROW(d.wap.Run(), rtl::EConvertError);
    EXPECT_FALSE(d.wap.HTML.contains("never"));
    EXPECT_EQ(d.host.events, QStringList{"workbook: " + d.dir.filePath("c.xlsx")});
    const QJsonObject book = qktest::readXlsx(d.dir.filePath("c.xlsx"));
    ASSERT_EQ(book["sheets"].toArray().size(), 2);
    EXPECT_EQ(book["sheets"].toArray()[1].toObject()["cells"].toObject()["A1"].toObject()["text"].toString(),
              "Name");
}

TEST(Spreadsheet, AnInvalidRangeTextRaisesTheSpreadsheetsError) {
    PrintDoc d;
    d.load(cardtest::deck("<![CDATA[never]]>", "type=\"XLS\" range=\"A1..\" fontsize=\"9\""));
    EXPECT_THROW(d.wap.Run(), sheet::AutomationError);
    EXPECT_FALSE(d.wap.HTML.contains("never"));
}

namespace {

// Sets an environment variable for the length of a scope.
struct EnvGuard {
    QByteArray name, old;
    EnvGuard(const char* n, const QByteArray& value) : name(n), old(qgetenv(n)) { qputenv(n, value); }
    ~EnvGuard() { qputenv(name.constData(), old); }
};

} // namespace

TEST(Spreadsheet, WithoutAWritableFolderTheDocumentsFolderTakesTheWorkbook) {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const struct {
        const char* document;  // relative to the temporary folder; "" for none
        const char* note;
    } cases[] = {{"", "the document has no folder"}, {"gone/deck.wml", "cannot be written"}};
    for (const auto& c : cases) {
        PrintDoc d;
        d.wap.FFileName = *c.document ? d.dir.filePath(QString::fromUtf8(c.document)) : QString();
        QFile::remove(QDir(docs).filePath("c.xlsx"));
        d.run(cardtest::deck("", "type=\"XLS\""));
        EXPECT_EQ(d.host.events, QStringList{"workbook: " + QDir(docs).filePath("c.xlsx")}) << c.document;
        ASSERT_EQ(d.log.lines().size(), 1) << c.document;
        EXPECT_TRUE(d.log.lines()[0].contains(QString::fromUtf8(c.note)) && d.log.lines()[0].contains(docs))
            << d.log.lines()[0].toStdString();
        EXPECT_EQ(qktest::readXlsx(QDir(docs).filePath("c.xlsx"))["sheets"].toArray().size(), 1) << c.document;
    }
}

TEST(Spreadsheet, ASaveThatFailsRaisesExcelErrorWithTheReason) {
    QTemporaryDir home;
    QFile plain(home.filePath("not-a-folder"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // the documents folder lies below a plain file: nothing can be written there
    EnvGuard h("HOME", home.filePath("not-a-folder").toLocal8Bit());
    PrintDoc d;
    d.wap.FFileName.clear();
    d.load(cardtest::deck("", "type=\"XLS\""));
    try {
        d.wap.Run();
        ADD_FAILURE() << "no error";
    } catch (const ERuntimeError& e) {
        EXPECT_TRUE(e.message().startsWith("Excel error: ")) << e.message().toStdString();
        EXPECT_GT(e.message().size(), 13);
    }
    EXPECT_TRUE(d.host.events.isEmpty());
}

// ---- text-file cards ---------------------------------------------------------------------------------

namespace {

// Stand in for import and export (positional text files): a line added to
// the card's line list, and the lines read so far.
void addLineFunctions(Doc& d) {
    d.ev().AddFunction1Param("PUTLINE", [&d](const var::Variant& v) {
        d.wap.CSV->addText(var::VarToStr(v));
        return var::Variant(1);
    });
    d.ev().AddFunction0Param("LINES", [&d] {
        QStringList lines;
        for (int i = 0; i < d.wap.CSV->count(); ++i)
            lines << d.wap.CSV->text(i);
        return var::Variant(lines.join(u'|') + QStringLiteral("#%1").arg(d.wap.CSVNO));
    });
}

} // namespace

TEST(TextFile, OutputIsWrittenUnderTheNameAsWrittenInItsEncoding) {
    ASSERT_TRUE(codepage::setSystemCodePage(1252));
    const struct {
        const char* attrs;
        const char* file;
        QByteArray bytes;
    } cases[] = {
        {"device=\"out.txt\" io=\"o\" encoding=\"UTF8\"", "out.txt", "\xEF\xBB\xBF" "a\r\ncaf\xC3\xA9\r\n"},
        {"type=\"Out.Txt\" io=\"O\"", "Out.Txt", "a\r\ncaf\xE9\r\n"},
        {"device=\"out.txt\" io=\"O\" encoding=\"utf8\"", "out.txt", "a\r\ncaf\xE9\r\n"},  // exactly "UTF8"
        {"device=\"sub/out.txt\" io=\"O\" encoding=\"UTF8\"", "sub/out.txt", "\xEF\xBB\xBF" "a\r\ncaf\xC3\xA9\r\n"},
    };
    for (const auto& c : cases) {
        PrintDoc d;
        QDir(d.dir.path()).mkdir("sub");
        addLineFunctions(d);
        d.run(cardtest::deck("<ext exp=\"PUTLINE('a')\"/><ext exp=\"PUTLINE('caf&#233;')\"/>",
                             QString::fromUtf8(c.attrs)));
        EXPECT_EQ(testsupport::readFile(d.dir.filePath(QString::fromUtf8(c.file))), c.bytes) << c.attrs;
        EXPECT_FALSE(QFile::exists(d.dir.filePath("OUT.TXT"))) << c.attrs;
        EXPECT_EQ(d.wap.IO, QString()) << c.attrs;
        EXPECT_EQ(d.wap.CSV, nullptr) << c.attrs;
    }
}

TEST(TextFile, InputIsReadUnderItsNameElseIgnoringCase) {
    ASSERT_TRUE(codepage::setSystemCodePage(1252));
    const struct {
        const char* attrs;
        const char* file;
        QByteArray bytes;
        const char* html;
    } cases[] = {
        {"device=\"in.txt\" io=\"i\"", "in.txt", "x\r\ncaf\xE9", "x|café#0"},
        {"device=\"in.txt\" io=\"I\"", "IN.TXT", "\xEF\xBB\xBF" "x\ny\n", "x|y#0"},  // as older runs wrote it
        {"device=\"in.txt\" io=\"I\" encoding=\"UTF8\"", "in.txt", "caf\xC3\xA9", "café#0"},
        {"device=\"in.txt\" io=\"x\"", "in.txt", "x", ""},  // another direction: nothing runs
        {"device=\"in.txt\"", "in.txt", "x", ""},
    };
    for (const auto& c : cases) {
        PrintDoc d;
        addLineFunctions(d);
        ASSERT_TRUE(testsupport::writeFile(d.dir.filePath(QString::fromUtf8(c.file)), c.bytes));
        d.run(cardtest::deck("$(LINES)", QString::fromUtf8(c.attrs)));
        EXPECT_EQ(d.wap.HTML, QString::fromUtf8(c.html)) << c.attrs;
        EXPECT_EQ(d.wap.CSV, nullptr) << c.attrs;
    }
}

TEST(TextFile, AMissingInputFileEndsTheRun) {
    PrintDoc d;
    d.load(cardtest::deck("<![CDATA[never]]>", "device=\"none.txt\" io=\"I\""));
    try {
        d.wap.Run();
        ADD_FAILURE() << "no error";
    } catch (const ERuntimeError& e) {
        EXPECT_TRUE(e.message().startsWith("Cannot open file \"" + d.dir.filePath("none.txt") + "\""))
            << e.message().toStdString();
    }
    EXPECT_EQ(d.wap.HTML, QString());
    EXPECT_EQ(d.wap.IO, QString());
}
