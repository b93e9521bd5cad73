// link: qk_runtime bench_qtmain
// The statement interpreter's hot paths: interpolation of typical attribute
// values (plain text, one $name, one $(expression), a dotted field read) and
// the dispatch of a block of plain statements.
#include "calc/myexp.h"
#include "platform/db/dataset.h"
#include "runtime/document/mywap.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One row in memory: Name "Ann", Qty 7.
class OneRow : public db::DataSet {
public:
    OneRow() {
        std::vector<db::FieldDef> defs(2);
        defs[0].name = QStringLiteral("Name");
        defs[0].type = db::FieldType::String;
        defs[0].size = 20;
        defs[1].name = QStringLiteral("Qty");
        defs[1].type = db::FieldType::Integer;
        defs_ = defs;
    }

protected:
    void internalOpen(std::vector<db::FieldDef>& defs, std::vector<Values>& rows) override {
        defs = defs_;
        rows = {{QVariant(QStringLiteral("Ann")), QVariant(7)}};
    }
    void internalFieldDefs(std::vector<db::FieldDef>& defs) override { defs = defs_; }

private:
    std::vector<db::FieldDef> defs_;
};

// A document whose only card has run, ready for its interpreter.
struct Doc {
    TWap wap;
    OneRow table;
    TCard* card = nullptr;

    explicit Doc(const QString& body = QString()) {
        table.open();
        wap.DataSets.addObject(QStringLiteral("Orders"), &table);
        wap.Evaluator->SetVar(QStringLiteral("name"), var::Variant(QStringLiteral("Ann")));
        wap.Evaluator->SetVar(QStringLiteral("n"), var::Variant(0));
        const QString deck =
            QStringLiteral("<wml>\n<card id=\"c\" type=\"SUB\">") + body + QStringLiteral("</card>\n</wml>");
        wap.LoadFromString(deck);
        wap.Parse(deck);
        wap.Run();
        card = wap.FDeck->GetCard(0);
    }
};

void interpolate(benchmark::State& state, const QString& value) {
    Doc doc;
    // Values come from the markup as fresh texts, as the attribute walk gives them.
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.card->EV(value));
    state.SetItemsProcessed(state.iterations());
}

void BM_EV_PlainText(benchmark::State& state) { interpolate(state, QStringLiteral("customer_name")); }
void BM_EV_Name(benchmark::State& state) { interpolate(state, QStringLiteral("Dear $name,")); }
void BM_EV_Expression(benchmark::State& state) { interpolate(state, QStringLiteral("$(n*2+1) items")); }
void BM_EV_FieldRead(benchmark::State& state) { interpolate(state, QStringLiteral("$Orders.Name")); }
BENCHMARK(BM_EV_PlainText);
BENCHMARK(BM_EV_Name);
BENCHMARK(BM_EV_Expression);
BENCHMARK(BM_EV_FieldRead);

// A block of 100 plain statements: echoed elements with plain attributes,
// setvar with a literal, a guard-only statement, an element with text.
void BM_DispatchBlock(benchmark::State& state) {
    QString body;
    for (int i = 0; i < 25; ++i)
        body += QStringLiteral("<div class=\"cell\" width=\"10\"/><setvar name=\"x\" val=\"5\"/>"
                               "<validate txt=\"t\"/><span>text</span>");
    Doc doc(body);
    const xml::Node block = doc.card->MyTag;
    for (auto _ : state) {
        doc.wap.HTML.clear();
        doc.card->ParseBlock(block);
    }
    state.SetItemsProcessed(state.iterations() * 100);  // statements
}
BENCHMARK(BM_DispatchBlock);

} // namespace
