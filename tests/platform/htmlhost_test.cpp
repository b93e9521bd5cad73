// The HTML host: page breaks, pagination at 96 CSS pixels per inch with
// 0.7-inch margins, image requests, and printing the recorded pages.
#include "platform/html/htmlhost.h"
#include "platform/printers/printers.h"

#include "common/htmlpages.h"
#include "common/outsidereaders.h"
#include "common/pdfinfo.h"
#include "common/qtprint.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using html::HtmlHost;
using html::PageGeometry;

namespace {

// The break exactly as a run writes it, with its line end.
const QString Break = QStringLiteral("<div style=\"page-break-after: always\"></div>\r\n");

QString table(const QString& text) {
    return QStringLiteral("<table border=\"1\" width=\"100%\"><tr><td>") + text +
           QStringLiteral("</td><td>x</td></tr></table>\r\n");
}

const PageGeometry A4;  // the default: 8.27 x 11.69 in, 0.7 in margins

// The 0-based page on which the text stands in the laid-out document.
int pageOf(HtmlHost& host, const QString& text) {
    QTextDocument& doc = host.document();
    const QTextCursor c = doc.find(text);
    if (c.isNull())
        return -1;
    const QRectF r = doc.documentLayout()->blockBoundingRect(c.block());
    return int(r.top() / doc.pageSize().height());
}

QString pdfText(const QString& path, int page) { return qktest::pdfPageText(path, page); }

QByteArray png(QSize size, QColor colour) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

int countPixels(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

} // namespace

TEST(HtmlPageBreaks, TheRunsBreakMarkupIsRewritten) {
    const QString m = QStringLiteral("<div>") + QChar(html::PageBreakMarker) + QStringLiteral("</div>");
    const struct {
        QString in;
        QString out;
        int count;
    } cases[] = {
        {QStringLiteral("a") + Break + QStringLiteral("b"), QStringLiteral("a") + m + QStringLiteral("\r\nb"), 1},
        {Break + Break, m + QStringLiteral("\r\n") + m + QStringLiteral("\r\n"), 2},
        {QStringLiteral("<DIV STYLE='page-break-after:always;'> </DIV>"), m, 1},
        {QStringLiteral("<div  style = \" page-break-after :  always \" ></div >"), m, 1},
        // Breaks Qt keeps where they are written stay as they are.
        {QStringLiteral("<div style=\"page-break-after: always\">text</div>"),
         QStringLiteral("<div style=\"page-break-after: always\">text</div>"), 0},
        {QStringLiteral("<p style=\"page-break-before: always\"></p>"),
         QStringLiteral("<p style=\"page-break-before: always\"></p>"), 0},
        {QStringLiteral("<div style=\"page-break-after: auto\"></div>"),
         QStringLiteral("<div style=\"page-break-after: auto\"></div>"), 0},
        {QStringLiteral("<div style=\"color: red; page-break-after: always\"></div>"),
         QStringLiteral("<div style=\"color: red; page-break-after: always\"></div>"), 0},
        {QString(), QString(), 0},
    };
    for (const auto& c : cases) {
        int count = -1;
        EXPECT_EQ(html::rewritePageBreaks(c.in, &count), c.out) << c.in.toStdString();
        EXPECT_EQ(count, c.count) << c.in.toStdString();
    }
}

TEST(HtmlPageBreaks, EveryBreakTheRunWroteStartsAPage) {
    const struct {
        const char* name;
        QString html;
        int pages;
        std::vector<std::pair<const char*, int>> on;  // text -> page (0-based)
    } cases[] = {
        {"no break", QStringLiteral("<p>P1</p><p>more</p>"), 1, {{"P1", 0}}},
        {"paragraphs", QStringLiteral("<p>P1</p>\r\n") + Break + QStringLiteral("<p>P2</p>"), 2,
         {{"P1", 0}, {"P2", 1}}},
        {"before a table", QStringLiteral("<p>P1</p>\r\n") + Break + table(QStringLiteral("P2")), 2,
         {{"P1", 0}, {"P2", 1}}},
        {"tables only", table(QStringLiteral("P1")) + Break + table(QStringLiteral("P2")) + Break +
                            table(QStringLiteral("P3")),
         3, {{"P1", 0}, {"P2", 1}, {"P3", 2}}},
        {"plain text", QStringLiteral("P1 ") + Break + QStringLiteral("P2 ") + Break + QStringLiteral("P3"),
         3, {{"P1", 0}, {"P2", 1}, {"P3", 2}}},
        {"two breaks in a row leave an empty page",
         QStringLiteral("<p>P1</p>") + Break + Break + QStringLiteral("<p>P3</p>"), 3,
         {{"P1", 0}, {"P3", 2}}},
        {"inside a page frame",
         QStringLiteral("<html><head><title>t</title></head><body><h1>P1</h1>\r\n") + Break +
             table(QStringLiteral("P2")) + QStringLiteral("</body></html>"),
         2, {{"P1", 0}, {"P2", 1}}},
        {"a break at the end starts an empty page", QStringLiteral("<p>P1</p>") + Break, 2, {{"P1", 0}}},
    };
    for (const auto& c : cases) {
        HtmlHost host;
        host.load(c.html);
        EXPECT_EQ(host.html(), c.html) << c.name << ": the text itself stays as written";
        ASSERT_TRUE(host.paginate(A4)) << c.name;
        EXPECT_EQ(host.pages().count(), c.pages) << c.name;
        for (const auto& [text, page] : c.on)
            EXPECT_EQ(pageOf(host, QString::fromLatin1(text)), page) << c.name << ": " << text;
        EXPECT_TRUE(host.document().find(QString(QChar(html::PageBreakMarker))).isNull()) << c.name;
    }
}

TEST(HtmlRepair, AStrayLessThanIsTextAndACellGetsItsRow) {
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("<p>qty<10 and a < b, x<-1</p>"), QStringLiteral("<p>qty&lt;10 and a &lt; b, x&lt;-1</p>")},
        {QStringLiteral("<td>1</td></tr><1<tr>"), QStringLiteral("<td>1</td></tr>&lt;1<tr>")},
        {QStringLiteral("a<"), QStringLiteral("a&lt;")},
        // Markup stays as written: tags, end tags, comments, declarations,
        // and a "<" inside a quoted attribute value or a comment.
        {QStringLiteral("<!DOCTYPE html><b title=\"1<2 '<'\">x</b><!-- 1<2 --><?pi 1<2?>"),
         QStringLiteral("<!DOCTYPE html><b title=\"1<2 '<'\">x</b><!-- 1<2 --><?pi 1<2?>")},
        {QStringLiteral("<p>plain</p>"), QStringLiteral("<p>plain</p>")},
        // A quote opens a value only after "=": "<p1' " is a tag that ends at its ">".
        {QStringLiteral("<p1' </td><td>1<2</td><b x = 'a>'>"), QStringLiteral("<p1' </td><td>1&lt;2</td><b x = 'a>'>")},
        // A cell without its row gets one; rows, nested tables and other
        // names beginning alike are left alone.
        {QStringLiteral("<table><td>1</td></tr><TD>2</TD></tr></table>"),
         QStringLiteral("<table><tr><td>1</td></tr><tr><TD>2</TD></tr></table>")},
        {QStringLiteral("<table><tr><td><table><td>1</td></table></td><td>2</td></tr></table>"),
         QStringLiteral("<table><tr><td><table><tr><td>1</td></table></td><td>2</td></tr></table>")},
        {QStringLiteral("<td>out of a table</td><table><tr><tdx>1</tdx><thead></thead></tr></table>"),
         QStringLiteral("<td>out of a table</td><table><tr><tdx>1</tdx><thead></thead></tr></table>")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(html::repairMarkupForQt(c.in), c.out) << c.in.toStdString();
}

TEST(HtmlRepair, TheDocumentShowsTheWholeTextAndBrokenTablesLoadAtOnce) {
    HtmlHost host;
    host.load(QStringLiteral("<p>qty<10 and a < b</p>"));
    EXPECT_EQ(host.document().toPlainText(), QStringLiteral("qty<10 and a < b"));
    EXPECT_EQ(host.html(), QStringLiteral("<p>qty<10 and a < b</p>")) << "the text itself stays as written";

    // Unrepaired, Qt takes time that doubles with each such row (25 of them:
    // more than half a minute).
    for (const char* row : {"<tr><td>%1</td></tr><1", "<td>%1</td></tr>", "<tr><p1<tr><td>%1</td></tr>"}) {
        QString rows = QStringLiteral("<table>");
        for (int i = 0; i < 200; ++i)
            rows += QString::fromLatin1(row).arg(i);
        rows += QStringLiteral("</table>");
        QElapsedTimer timer;
        timer.start();
        {
            HtmlHost broken;
            broken.load(rows);
            ASSERT_TRUE(broken.paginate(A4)) << row;
            EXPECT_TRUE(broken.document().toPlainText().contains(QStringLiteral("199"))) << row;
        }
        EXPECT_LT(timer.elapsed(), 10000) << row;
    }
}

TEST(HtmlPages, LaidOutAtNinetySixPixelsPerInchInsideTheMargins) {
    const struct {
        PageGeometry page;
        QSize pixels;
    } cases[] = {
        {A4, {794, 1122}},
        {{{11.69, 8.27}, 0.7}, {1122, 794}},
        {{{8.5, 11}, 0.7}, {816, 1056}},
    };
    for (const auto& c : cases) {
        HtmlHost host;
        host.load(QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">"
                                 "<tr><td bgcolor=\"#000000\">&nbsp;</td></tr></table>"));
        ASSERT_TRUE(host.paginate(c.page));
        EXPECT_EQ(host.pages().pageSize().toSize(), c.pixels);
        const QImage img = testsupport::renderPage(host, 0);
        // The black cell spans the width between the margins, from the top margin on.
        int left = -1, right = -1, top = -1;
        for (int y = 0; y < img.height() && top < 0; ++y)
            if (img.pixel(img.width() / 2, y) == qRgb(0, 0, 0))
                top = y;
        ASSERT_GE(top, 0);
        for (int x = 0; x < img.width() && left < 0; ++x)
            if (img.pixel(x, top + 3) == qRgb(0, 0, 0))
                left = x;
        for (int x = img.width() - 1; x >= 0 && right < 0; --x)
            if (img.pixel(x, top + 3) == qRgb(0, 0, 0))
                right = x + 1;
        EXPECT_NEAR(left, 67.2, 2) << c.pixels.width();
        EXPECT_NEAR(right, c.pixels.width() - 67.2, 2) << c.pixels.width();
        EXPECT_NEAR(top, 67.2, 2) << c.pixels.width();
    }
}

TEST(HtmlPages, AnotherPaperLaysTheDocumentOutAgain) {
    QString text;
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("<p>Line %1 of a long report</p>").arg(i);
    HtmlHost host;
    host.load(text);
    ASSERT_TRUE(host.paginate(A4));
    const int portrait = host.pages().count();
    ASSERT_TRUE(host.paginate({{11.69, 8.27}, 0.7}));
    const int landscape = host.pages().count();
    EXPECT_GT(portrait, 1);
    EXPECT_GT(landscape, portrait);
    EXPECT_EQ(host.pages().geometry().paper, QSizeF(11.69, 8.27));
    // Progress runs 0 (formatting), then each page; false stops.
    std::vector<int> seen;
    EXPECT_TRUE(host.paginate(A4, [&](int n) { seen.push_back(n); return true; }));
    ASSERT_EQ(int(seen.size()), portrait + 1);
    for (int i = 0; i <= portrait; ++i)
        EXPECT_EQ(seen[size_t(i)], i);
    EXPECT_FALSE(host.paginate(A4, [](int n) { return n < 2; }));
    EXPECT_EQ(host.pages().count(), 2);
    EXPECT_FALSE(host.paginate(A4, [](int) { return false; }));
    EXPECT_EQ(host.pages().count(), 0);
}

TEST(HtmlImages, RequestsGetTheAddressAsWrittenAndPicturesShow) {
    const struct {
        const char* src;  // as it stands in the markup (entities decoded)
        const char* markup;
        bool picture;
    } cases[] = {
        {"wap::001.jpg", "wap::001.jpg", true},
        {"http://host/dir/a%20b.JPG?x=1&y=2", "http://host/dir/a%20b.JPG?x=1&amp;y=2", true},
        {"pics/../img/\xe5\x9c\x96.bmp", "pics/../img/\xe5\x9c\x96.bmp", true},
        {"HTTP://Host/Upper.Jpg", "HTTP://Host/Upper.Jpg", true},
        {"C:\\pics\\logo.bmp", "C:\\pics\\logo.bmp", true},
        {"chart.png", "chart.png", false},  // the request gives no picture
    };
    QString page;
    for (const auto& c : cases)
        page += QStringLiteral("<p><img src=\"%1\"></p>").arg(QString::fromUtf8(c.markup));
    page += QStringLiteral("<p><img src=\"wap::001.jpg\"></p>");  // asked for once only

    QStringList asked;
    HtmlHost host;
    host.setImageRequest([&](const QString& src) {
        asked << src;
        for (const auto& c : cases)
            if (src == QString::fromUtf8(c.src))
                return c.picture ? png({40, 10}, Qt::red) : QByteArray();
        return QByteArray();
    });
    host.load(page);
    ASSERT_TRUE(host.paginate(A4));
    QStringList want;
    for (const auto& c : cases)
        want << QString::fromUtf8(c.src);
    asked.sort();
    want.sort();
    EXPECT_EQ(asked, want);
    // Six 40 x 10 pictures are given (the first twice): 6 x 400 red pixels.
    EXPECT_EQ(countPixels(testsupport::renderPage(host, 0), qRgb(255, 0, 0)), 6 * 400);
}

TEST(HtmlPrint, AThreePageReportPrintsThreePdfPages) {
    QTemporaryDir dir;
    printers::PrinterService service(
        {printers::PrinterEntry::pdf(QStringLiteral("PDF"), dir.filePath(QStringLiteral("report.pdf")))});
    const QString report = QStringLiteral("<html><body><h2>Report</h2>\r\n") + table(QStringLiteral("First page")) +
                           Break + table(QStringLiteral("Second page")) + Break +
                           QStringLiteral("<p>Third page</p>\r\n") + table(QStringLiteral("end")) +
                           QStringLiteral("</body></html>");
    HtmlHost host;
    host.load(report);
    ASSERT_TRUE(host.paginate(PageGeometry::of(*service.printer())));
    const html::PrintResult r = host.print(*service.printer());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.printed, 3);
    const QString pdf = service.printer()->outputFileName();
    QString error;
    const auto info = qktest::pdfInfo(pdf, &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->pages, 3);
    EXPECT_NEAR(info->pageSize.width(), 595, 1);
    const char* texts[] = {"First page", "Second page", "Third page"};
    for (int i = 0; i < 3; ++i) {
        const QString text = pdfText(pdf, i + 1);
        EXPECT_TRUE(text.contains(QString::fromLatin1(texts[i]))) << i + 1 << ": " << text.toStdString();
        for (int j = 0; j < 3; ++j)
            if (j != i) {
                EXPECT_FALSE(text.contains(QString::fromLatin1(texts[j]))) << i + 1;
            }
    }
}

TEST(HtmlPrint, RangesCancelCopiesAndAnotherPaper) {
    QTemporaryDir dir;
    printers::PrinterService service(
        {printers::PrinterEntry::pdf(QStringLiteral("PDF"), dir.filePath(QStringLiteral("out.pdf")))});
    QPrinter& printer = *service.printer();
    HtmlHost host;
    host.load(QStringLiteral("<p>one</p>") + Break + QStringLiteral("<p>two</p>") + Break +
              QStringLiteral("<p>three</p>"));
    ASSERT_TRUE(host.paginate(A4));

    const struct {
        int from, to;
        int stopAt;  // progress answers false at this page; 0: never
        int printed;
        bool cancelled;
    } cases[] = {
        {2, 3, 0, 2, false},
        {1, 99999, 0, 3, false},
        {3, 3, 0, 1, false},
        {1, 3, 2, 1, true},  // cancel: the page under way is the last
        {0, 1, 0, 1, false},
    };
    for (const auto& c : cases) {
        const html::PrintResult r = host.print(printer, c.from, c.to, [&](int n) {
            return c.stopAt == 0 || n < c.stopAt;
        });
        EXPECT_EQ(r.printed, c.printed) << c.from << ".." << c.to;
        EXPECT_EQ(r.cancelled, c.cancelled);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        const auto info = qktest::pdfInfo(printer.outputFileName());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->pages, c.printed) << c.from << ".." << c.to;
    }

    service.setCopies(2);
    const html::PrintResult two = host.print(printer);
    const int sheets = printer.supportsMultipleCopies() ? 3 : 6;
    EXPECT_EQ(two.printed, sheets);
    EXPECT_EQ(qktest::pdfInfo(printer.outputFileName())->pages, sheets);
    service.setCopies(1);

    // A landscape printer: the pages are laid out for it before printing.
    service.setOrientation(QPageLayout::Landscape);
    const html::PrintResult wide = host.print(printer);
    EXPECT_TRUE(wide.ok());
    EXPECT_EQ(host.pages().geometry(), PageGeometry::of(printer));
    EXPECT_GT(host.pages().geometry().paper.width(), host.pages().geometry().paper.height());
    const auto info = qktest::pdfInfo(printer.outputFileName());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 3);
    EXPECT_NEAR(info->pageSize.width(), 842, 1);

    // A printer that cannot be opened: a reason, nothing printed.
    QPrinter broken(QPrinter::HighResolution);
    broken.setOutputFormat(QPrinter::PdfFormat);
    broken.setOutputFileName(dir.filePath(QStringLiteral("no/such/folder/out.pdf")));
    const html::PrintResult failed = host.print(broken);
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_EQ(failed.printed, 0);

    host.clear();
    EXPECT_EQ(host.pages().count(), 0);
    EXPECT_TRUE(host.html().isEmpty());
    EXPECT_TRUE(host.document().isEmpty());
}
