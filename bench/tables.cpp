// link: qk_runtime bench_qtmain
// Tables run once per record inside report bands. A report's table is
// opened by its header run, gets one row per record from its record band and
// is closed by its footer run; the rows here go through the handlers the
// same way, five cells each (the first with a width, the second spanning two
// columns, one label per cell), on a spreadsheet card (cells and HTML) and
// on an HTML card. The workbook is not written: the clock stops at the
// table's end. The baseline in the same run writes the same cells, merges
// and column widths straight into a worksheet, and the same HTML into a
// text, by plain loops. Each size is the best of three runs; "growth" is the
// time per row at 100,000 rows over that at 10,000.
#include "platform/sheet/workbook.h"
#include "runtime/document/mywap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

const QString kRow = QStringLiteral(
    "<tr><td width=\"70\">Ann</td><td colspan=\"2\">12 Main Street</td><td>Springfield</td><td>42.50</td>"
    "<td>paid</td></tr>");

// A document whose card "t" holds a report-like table: the header part
// opens it, the group is the record band.
struct Report {
    TWap wap;
    TCard* card = nullptr;
    xml::Node report, band;

    Report() {
        const QString deck = "<wml>\n<card id=\"c\" type=\"SUB\"/>\n<card id=\"t\"><report><table border=\"1\">"
                             "<group>" + kRow + "</group></table></report></card>\n</wml>";
        wap.LoadFromString(deck);
        wap.Parse(deck);
        wap.Run();
        card = wap.FDeck->GetCard(wap.FDeck->IndexOf(QStringLiteral("t")));
        report = card->MyTag.firstChild();
        band = report.firstChild().firstChild();
    }

    // One report of `rows` records on the given device.
    void run(int rows, const QString& device, sheet::Workbook* book) {
        wap.HTML.clear();
        wap.OpenTables.clear();
        wap.Excelid = book;
        card->FDevice = device;
        card->Row = card->Col = 0;
        card->ParsePrefix(report);
        for (int i = 0; i < rows; ++i) {
            card->Enable = true;
            card->ParseBlock(band);
        }
        card->ParseSuffix(report);
        wap.Excelid = nullptr;
    }
};

void plainSheet(sheet::Worksheet& ws, int rows) {
    const QString name = QStringLiteral("Ann"), street = QStringLiteral("12 Main Street"),
                  city = QStringLiteral("Springfield"), amount = QStringLiteral("42.50"), paid = QStringLiteral("paid");
    for (int r = 1; r <= rows; ++r) {
        ws.setColumnWidth(1, 10);
        ws.setValue(r, 1, name);
        ws.merge(sheet::Area::of(r, 2, r, 3));
        ws.setValue(r, 2, street);
        ws.setValue(r, 4, city);
        ws.setValue(r, 5, amount);
        ws.setValue(r, 6, paid);
    }
    ws.setBorders(sheet::Area::of(1, 1, rows, 6));
}

void plainHtml(QString& html, int rows) {
    html += QStringLiteral("<table border=\"1\">\r\n");
    for (int r = 0; r < rows; ++r)
        html += QStringLiteral("<tr>\r\n<td width=\"70\">Ann</td>\r\n<td colspan=\"2\">12 Main Street</td>\r\n"
                               "<td>Springfield</td>\r\n<td>42.50</td>\r\n<td>paid</td>\r\n</tr>\r\n");
    html += QStringLiteral("</table>\r\n");
}

template <class F>
double bestOfThree(F&& f) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void report(benchmark::State& state, bool sheet) {
    Report doc;
    const QString device = sheet ? QStringLiteral("XLS") : QStringLiteral("SUB");
    double handlers[2] = {}, plain[2] = {};
    const int sizes[2] = {10000, 100000};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const int rows = sizes[i];
            handlers[i] = bestOfThree([&] {
                sheet::Workbook book;
                doc.run(rows, device, sheet ? &book : nullptr);
                benchmark::DoNotOptimize(book.activeSheet().cellCount());
            });
            plain[i] = bestOfThree([&] {
                sheet::Workbook book;
                QString html;
                if (sheet)
                    plainSheet(book.activeSheet(), rows);
                plainHtml(html, rows);
                benchmark::DoNotOptimize(html.size());
            });
        }
    }
    for (int i = 0; i < 2; ++i) {
        const std::string n = i ? "_100k" : "_10k";
        state.counters["rows_per_s" + n] = sizes[i] / handlers[i];
        state.counters["plain_rows_per_s" + n] = sizes[i] / plain[i];
        state.counters["ratio" + n] = handlers[i] / plain[i];
    }
    state.counters["growth"] = (handlers[1] / sizes[1]) / (handlers[0] / sizes[0]);
}

void BM_TableRowsSpreadsheet(benchmark::State& state) { report(state, true); }
void BM_TableRowsHtml(benchmark::State& state) { report(state, false); }
BENCHMARK(BM_TableRowsSpreadsheet)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRowsHtml)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
