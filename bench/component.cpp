// link: qk_platform
// Expressions name controls, datasets and fields ("Form1.Edit1", "Orders"):
// lookup by name in an owner and through the global registry, for owners of
// growing size. The time per lookup must not grow with the count.
#include "platform/component/component.h"

#include <QObject>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Owner {
    explicit Owner(int count) {
        form.setObjectName("Form1");
        component::registerGlobal(&form);
        for (int i = 0; i < count; ++i) {
            auto* c = new QObject;
            c->setObjectName(QStringLiteral("Edit%1").arg(i));
            component::insertComponent(&form, c);
        }
    }
    ~Owner() { component::unregisterGlobal(&form); }
    QObject form;
};

void BM_FindComponent(benchmark::State& state) {
    const int count = int(state.range(0));
    Owner owner(count);
    const QString name = QStringLiteral("edit%1").arg(count / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(component::findComponent(&owner.form, name));
}
BENCHMARK(BM_FindComponent)->Arg(10)->Arg(1000)->Arg(100000);

void BM_FindGlobalThenComponent(benchmark::State& state) {
    const int count = int(state.range(0));
    Owner owner(count);
    const QString name = QStringLiteral("EDIT%1").arg(count - 1);
    for (auto _ : state) {
        QObject* form = component::findGlobalComponent(u"form1");
        benchmark::DoNotOptimize(component::findComponent(form, name));
    }
}
BENCHMARK(BM_FindGlobalThenComponent)->Arg(10)->Arg(1000)->Arg(100000);

void BM_CreateAndDestroyOwned(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        auto form = std::make_unique<QObject>();
        for (int i = 0; i < count; ++i) {
            auto* c = new QObject;
            c->setObjectName(QStringLiteral("Edit%1").arg(i));
            component::insertComponent(form.get(), c);
        }
        form.reset();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CreateAndDestroyOwned)->Arg(100)->Arg(10000);

} // namespace
