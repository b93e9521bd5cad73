// link: qk_runtime bench_qtmain
// Dataset events on their hot path: a key looked up in a card's event table
// (found, not found), and scrolling a declared dataset whose calculated
// field and afterscroll block run for every row.
#include "calc/myexp.h"
#include "platform/component/component.h"
#include "platform/db/dataset.h"
#include "runtime/document/DataMod.h"
#include "runtime/document/mywap.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1000;

// A card with 50 event registrations and a dataset "orders" of kRows rows
// in memory (qty = row number) with the calculated field dbl = qty * 2.
struct Doc {
    TWap wap;
    TCard* card = nullptr;
    db::DataSet* orders = nullptr;

    Doc() {
        const QString deck = QStringLiteral(
            "<wml>\n<card id=\"c\" type=\"SUB\">\n"
            "<function id=\"noop\"><setvar name=\"n\" val=\"1\"/></function>\n"
            "<decl><field fieldname=\"dbl\" value=\"orders.qty * 2\"/></decl>\n"
            "</card>\n</wml>");
        wap.LoadFromString(deck);
        wap.Parse(deck);
        wap.Run();
        card = wap.FDeck->GetCard(0);
        const xml::Node noop = card->FindFunction(QStringLiteral("noop"));
        for (int i = 0; i < 48; ++i)
            card->RegisterEvent(QStringLiteral("control%1onexit").arg(i), noop);
        card->RegisterEvent(QStringLiteral("ordersafterscroll"), noop);
        card->RegisterEvent(QStringLiteral("ordersoncalcfields"), card->MyTag.child(1));

        orders = new db::DataSet;
        orders->setObjectName(QStringLiteral("orders"));
        component::insertComponent(wap.DM(), orders);
        orders->fieldDefs().add(QStringLiteral("qty"), db::FieldType::Integer);
        orders->fieldDefs().createField(0, wap.DM());
        auto* dbl = new db::Field(db::FieldType::Integer, orders);
        dbl->setFieldName(QStringLiteral("dbl"));
        dbl->kind = db::FieldKind::Calculated;
        dbl->setDataSet(orders);
        wap.DataSets.addObject(QStringLiteral("orders"), orders);
        orders->open();
        for (int i = 0; i < kRows; ++i) {
            orders->append();
            orders->field(0)->setAsInteger(i);
            orders->post();
        }
        card->WireCalcFields(*orders);
        card->WireDataSetEvent(*orders, u"afterscroll");
    }
};

void BM_DoEvent_Registered(benchmark::State& state) {
    Doc doc;
    const QString key = QStringLiteral("ORDERSafterscroll");
    for (auto _ : state)
        doc.card->DoEvent(key);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoEvent_Registered);

// A key nothing registered: both walks of the table, nothing run.
void BM_DoEvent_NotRegistered(benchmark::State& state) {
    Doc doc;
    const QString key = QStringLiteral("ordersbeforepost");
    for (auto _ : state)
        doc.card->DoEvent(key);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoEvent_NotRegistered);

// Scrolling over every row: the calculated field and the afterscroll block
// run per row; the calculated value is read as a grid would.
void BM_ScrollCalculated(benchmark::State& state) {
    Doc doc;
    db::Field* dbl = doc.orders->fieldByName(QStringLiteral("dbl"));
    qint64 sum = 0;
    for (auto _ : state) {
        doc.orders->first();
        while (!doc.orders->eof()) {
            sum += dbl->asInteger();
            doc.orders->next();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kRows);  // rows
}
BENCHMARK(BM_ScrollCalculated);

} // namespace
