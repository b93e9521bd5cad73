// link: qk_runtime bench_qtmain
// What a report pays for each group that carries a chart: an HTML-mode
// dbchart (a 12-slice pie, a 12-bar chart) built, filled from an in-memory
// dataset, drawn at 400 x 250 and encoded as JPEG at quality 100, through
// the tag itself. After the cases, main prints figures measured in the same
// run: charts per second against an empty chart's, the shares of the fill
// and of the encoding, the fill over 1,000 and 10,000 rows against a plain
// read of the same rows, and bars over 100 and 1,000 records.
#include "common/qtmain.h"
#include "platform/chart/chart.h"
#include "platform/component/component.h"
#include "platform/db/dataset.h"
#include "platform/jpeg/jpeg.h"
#include "runtime/document/mywap.h"
#include "runtime/output/JPEGImageList.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// An open dataset of `rows` records (label "R<n>", amount n % 37 + 1).
std::unique_ptr<db::DataSet> sales(int rows) {
    auto ds = std::make_unique<db::DataSet>();
    ds->fieldDefs().add(QStringLiteral("label"), db::FieldType::String, 20);
    ds->fieldDefs().add(QStringLiteral("amount"), db::FieldType::Float);
    ds->open();
    db::Field* label = ds->fieldByName(QStringLiteral("label"));
    db::Field* amount = ds->fieldByName(QStringLiteral("amount"));
    for (int i = 0; i < rows; ++i) {
        ds->append();
        label->setAsString(QStringLiteral("R%1").arg(i));
        amount->setAsFloat(i % 37 + 1);
        ds->post();
    }
    ds->first();
    return ds;
}

const char* const kPie = "<pieseries xlabelsource=\"label\" explodebiggest=\"10\">"
                         "<pievalues valuesource=\"amount\"/></pieseries>";
const char* const kBars = "<barseries xlabelsource=\"label\"><yvalue name=\"Amount\" valuesource=\"amount\"/>"
                          "</barseries>";

// A run with the dataset "sales" and one card whose only statement is the chart.
struct Doc {
    std::unique_ptr<db::DataSet> data;
    TWap wap;
    TCard* card = nullptr;
    xml::Node chart;

    Doc(int rows, const char* series) : data(sales(rows)) {
        wap.DataSets.addObject(QStringLiteral("sales"), data.get());
        const QString deck = QStringLiteral("<wml><card id=\"c\" type=\"SUB\"><function id=\"f\">"
                                            "<dbchart dataset=\"sales\" title=\"Sales\" width=\"400\" height=\"250\">") +
                             QString::fromLatin1(series) + QStringLiteral("</dbchart></function></card></wml>");
        wap.LoadFromString(deck);
        wap.Run();
        card = wap.FDeck->GetCard(0);
        chart = card->FindFunction(QStringLiteral("f")).child(0);
    }
    ~Doc() { wap.DataSets.remove(wap.DataSets.indexOfObject(data.get())); }
    void once() {
        card->ParseStatement(chart);
        wap.HTML.clear();
        wap.FImages->Clear();
    }
};

void BM_PieChart12(benchmark::State& state) {
    Doc doc(12, kPie);
    for (auto _ : state)
        doc.once();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PieChart12)->Unit(benchmark::kMillisecond);

void BM_BarChart12(benchmark::State& state) {
    Doc doc(12, kBars);
    for (auto _ : state)
        doc.once();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarChart12)->Unit(benchmark::kMillisecond);

// Seconds per call of fn, over at least `least` seconds.
double perCall(const std::function<void()>& fn, double least = 0.5) {
    fn();  // warm
    QElapsedTimer t;
    t.start();
    long n = 0;
    do {
        fn();
        ++n;
    } while (t.nsecsElapsed() < qint64(least * 1e9));
    return double(t.nsecsElapsed()) / 1e9 / double(n);
}

chart::Description described(const char* kind) {
    chart::Description d;
    d.title = QStringLiteral("Sales");
    d.background = Qt::white;
    chart::Series s;
    s.kind = kind == kPie ? chart::SeriesKind::Pie : chart::SeriesKind::Bar;
    s.labelField = QStringLiteral("label");
    s.valueField = QStringLiteral("amount");
    d.series.push_back(s);
    return d;
}

void figures() {
    std::printf("\n-- figures measured in this run --\n");
    // Whole charts through the tag, against the plain cost of an empty chart.
    Doc pie(12, kPie), bars(12, kBars), empty(12, "");
    const double tPie = perCall([&] { pie.once(); });
    const double tBars = perCall([&] { bars.once(); });
    const double tEmpty = perCall([&] { empty.once(); });
    std::printf("charts per second: pie %.0f, bars %.0f; an empty chart (baseline) %.0f; pie/empty %.2f, bars/empty %.2f\n",
                1 / tPie, 1 / tBars, 1 / tEmpty, tPie / tEmpty, tBars / tEmpty);

    // Where a 12-slice pie's time goes.
    const chart::Description d = described(kPie);
    const chart::Data data = chart::fill(d, pie.data.get());
    const QImage picture = chart::render(d, data);
    const double tFill = perCall([&] { benchmark::DoNotOptimize(chart::fill(d, pie.data.get())); });
    const double tEncode = perCall([&] { benchmark::DoNotOptimize(TJPEGImage::FromImage(picture, jpeg::PictureQuality)); });
    std::printf("pie chart: fill %.1f us (%.2f %%), encoding %.2f ms (%.1f %%) of %.2f ms\n", tFill * 1e6,
                100 * tFill / tPie, tEncode * 1e3, 100 * tEncode / tPie, tPie * 1e3);

    // The fill alone reads rows by position: linear in the rows, near a plain read.
    double fills[2] = {}, plains[2] = {};
    const int counts[2] = {1000, 10000};
    for (int i = 0; i < 2; ++i) {
        const auto ds = sales(counts[i]);
        const db::Field* label = ds->fieldByName(QStringLiteral("label"));
        const db::Field* amount = ds->fieldByName(QStringLiteral("amount"));
        fills[i] = perCall([&] { benchmark::DoNotOptimize(chart::fill(d, ds.get())); });
        plains[i] = perCall([&] {
            double sum = 0;
            qsizetype chars = 0;
            for (int row = 0, n = ds->rowCount(); row < n; ++row) {
                chars += ds->valueAt(row, label).toString().size();
                sum += ds->valueAt(row, amount).toDouble();
            }
            benchmark::DoNotOptimize(sum + double(chars));
        });
        std::printf("fill of %d rows: %.0f us; plain read of the same rows (baseline) %.0f us; fill/plain %.2f\n",
                    counts[i], fills[i] * 1e6, plains[i] * 1e6, fills[i] / plains[i]);
    }
    std::printf("fill 10,000 / 1,000 rows: %.2f (at most about 10)\n", fills[1] / fills[0]);

    // Bars built and drawn: linear in the records.
    const chart::Description b = described(kBars);
    double tb[2] = {};
    const int records[2] = {100, 1000};
    for (int i = 0; i < 2; ++i) {
        const auto ds = sales(records[i]);
        const chart::Data rows = chart::fill(b, ds.get());
        tb[i] = perCall([&] { benchmark::DoNotOptimize(chart::render(b, rows)); }, 1.0);
        std::printf("bars of %d records built and drawn: %.2f ms\n", records[i], tb[i] * 1e3);
    }
    std::printf("bars 1,000 / 100 records: %.2f (must stay within 15)\n", tb[1] / tb[0]);
}

} // namespace

const benchmain::AfterRun after{figures};
