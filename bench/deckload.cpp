// link: qk_runtime bench_qtmain
// Loading a deck with its source lines (LoadFromString + Parse), the first
// step of every run.
#include "runtime/document/mywap.h"

#include <benchmark/benchmark.h>

namespace {

QString makeDeck(int cards) {
    QString deck = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<wml>\r\n");
    for (int c = 0; c < cards; ++c) {
        deck += QStringLiteral("<card id=\"c%1\" title=\"Card %1\" type=\"sub\">\r\n").arg(c);
        for (int p = 0; p < 20; ++p)
            deck += QStringLiteral("  <p align=\"left\">Line %1 of <b>$(title)</b>\r\n"
                                   "    <input name=\"f%1\" size=\"10\"\r\n      value=\"$x\"/></p>\r\n")
                        .arg(p);
        deck += QStringLiteral("</card>\r\n");
    }
    return deck + QStringLiteral("</wml>\r\n");
}

void BM_LoadAndParse(benchmark::State& state) {
    const QString deck = makeDeck(int(state.range(0)));
    for (auto _ : state) {
        TWap wap;
        wap.LoadFromString(deck);
        wap.Parse(deck);
        benchmark::DoNotOptimize(wap.XML.documentElement());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 61);  // elements
    state.SetBytesProcessed(state.iterations() * deck.size() * 2);
}
BENCHMARK(BM_LoadAndParse)->Arg(10)->Arg(200);

} // namespace
