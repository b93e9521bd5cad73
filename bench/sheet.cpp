// link: qk_platform
// Spreadsheet cards write a cell per report field: a 100,000-row by 10-column
// sheet through the workbook model, then the same with the .xlsx writer.
// Reports rows per second and the peak resident memory of one run. A table
// with a spanned cell per row merges once per row: that case times the
// merges against the same cells written without them.
#include "platform/sheet/xlsx.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/peakmemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <fstream>
#include <string>

namespace {

constexpr int Rows = 100000;
constexpr int Columns = 10;

using benchsupport::peakMemoryMiB;
using benchsupport::resetPeakMemory;

void fill(sheet::Workbook& book) {
    sheet::Worksheet& s = book.activeSheet();
    s.setFontName(sheet::parseArea(u"A1..Z256"), QStringLiteral("Arial"));
    s.setBold(sheet::Area::cell(1, 1), true);
    QString text;
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Columns; ++c) {
            // Half the fields are names and codes, half are amounts, all
            // arriving as text the way labels hand them over.
            if (c % 2)
                text = QStringLiteral("Item %1-%2").arg(r).arg(c);
            else
                text = QString::number(r * 10 + c) + QStringLiteral(".25");
            s.setValue(r, c, text);
        }
    }
}

void BM_SheetModel(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) {
        resetPeakMemory();
        sheet::Workbook book;
        fill(book);
        benchmark::DoNotOptimize(book.activeSheet().cellCount());
        peak = std::max(peak, peakMemoryMiB());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    state.counters["rows_per_s"] = benchmark::Counter(double(state.iterations()) * Rows,
                                                      benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_SheetModel)->Unit(benchmark::kMillisecond);

void BM_SheetModelAndXlsx(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xlsx"));
    double peak = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        resetPeakMemory();
        sheet::Workbook book;
        fill(book);
        const sheet::SaveResult r = sheet::writeXlsx(book, path);
        if (!r.ok()) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        peak = std::max(peak, peakMemoryMiB());
        bytes = QFile(path).size();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    state.counters["rows_per_s"] = benchmark::Counter(double(state.iterations()) * Rows,
                                                      benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = double(bytes) / (1024 * 1024);
}
BENCHMARK(BM_SheetModelAndXlsx)->Unit(benchmark::kMillisecond);

// Seconds of the quickest of three runs of f.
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

// Five cells per row, the second spanning two columns, the first of every
// tenth row two rows; the baseline writes the same cells and merges nothing.
void BM_SheetMergePerRow(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString text = QStringLiteral("cell");
    auto fillRows = [&](bool merge) {
        sheet::Workbook book;
        sheet::Worksheet& s = book.activeSheet();
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= 6; ++c)
                s.setValue(r, c, text);
            if (merge) {
                s.merge(sheet::Area::of(r, 2, r, 3));
                if (r % 10 == 1)
                    s.merge(sheet::Area::of(r, 1, r + 1, 1));
            }
        }
        benchmark::DoNotOptimize(s.cellCount());
    };
    double merged = 0, plain = 0;
    for (auto _ : state) {
        merged = bestOfThree([&] { fillRows(true); });
        plain = bestOfThree([&] { fillRows(false); });
    }
    state.counters["merge_rows_per_s"] = rows / merged;
    state.counters["plain_rows_per_s"] = rows / plain;
    state.counters["ratio"] = merged / plain;
    state.counters["merge_ns_per_row"] = merged / rows * 1e9;
}
BENCHMARK(BM_SheetMergePerRow)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
