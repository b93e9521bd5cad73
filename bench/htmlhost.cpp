// link: qk_platform
// Printed and previewed reports: a 50-page report of 40-row tables (2,000
// rows) loaded, laid out and recorded page by page, then printed to PDF.
#include "platform/html/htmlhost.h"
#include "platform/printers/printers.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Pages = 50;
constexpr int RowsPerPage = 40;

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "bench_htmlhost";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication instance(argc, argv);
    return instance;
}

QString report() {
    QString html = QStringLiteral("<html><body>\r\n");
    for (int p = 0; p < Pages; ++p) {
        if (p)
            html += QStringLiteral("<div style=\"page-break-after: always\"></div>\r\n");
        html += QStringLiteral("<table style=\"border-collapse: collapse\" border=\"1\" width=\"100%\">\r\n");
        for (int r = 0; r < RowsPerPage; ++r)
            html += QStringLiteral("<tr><td>%1</td><td>Customer %2</td><td align=\"right\">%3.50</td></tr>\r\n")
                        .arg(p * RowsPerPage + r)
                        .arg(r * 7)
                        .arg(r * 113);
        html += QStringLiteral("</table>\r\n");
    }
    return html + QStringLiteral("</body></html>");
}

void BM_HtmlLayoutAndRecord(benchmark::State& state) {
    app();
    const QString text = report();
    for (auto _ : state) {
        html::HtmlHost host;
        host.load(text);
        host.paginate(html::PageGeometry{});
        if (host.pages().count() != Pages) {
            state.SkipWithError("wrong page count");
            return;
        }
    }
    state.counters["pages_per_s"] =
        benchmark::Counter(double(state.iterations()) * Pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HtmlLayoutAndRecord)->Unit(benchmark::kMillisecond);

void BM_HtmlPrintToPdf(benchmark::State& state) {
    app();
    QTemporaryDir dir;
    printers::PrinterService printers(
        {printers::PrinterEntry::pdf(QStringLiteral("PDF"), dir.filePath(QStringLiteral("r.pdf")))});
    html::HtmlHost host;
    host.load(report());
    host.paginate(html::PageGeometry::of(*printers.printer()));
    for (auto _ : state) {
        const html::PrintResult r = host.print(*printers.printer());
        if (r.printed != Pages) {
            state.SkipWithError("wrong page count");
            return;
        }
    }
    state.counters["pages_per_s"] =
        benchmark::Counter(double(state.iterations()) * Pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HtmlPrintToPdf)->Unit(benchmark::kMillisecond);

} // namespace
