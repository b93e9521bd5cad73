// link: qk_runtime bench_qtmain
// Method calls and copy over SQLite, each against the same work done straight
// on the dataset layer in the same run:
// - `<call name="t" method="next"/>` in a `while` over a 100,000-row table,
//   and the call statement on its own, against db::DataSet::next;
// - `<copy>` of 10,000 rows between two tables against append, fields
//   assigned by name and post.
#include "common/sqlitefile.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sqldataset.h"
#include "runtime/document/mywap.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

constexpr int kRows = 100000;
constexpr int kCopyRows = 10000;

double seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A database of the tables t (kRows rows), src (kCopyRows rows) and dst
// (empty), and a document whose card declares t, src and dst.
struct Doc {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    TWap wap;
    TCard* card = nullptr;

    Doc() {
        conn = benchsupport::openNewSqliteFile(dir.filePath("bench.db"));
        conn->execute({"PRAGMA synchronous = OFF", {}});
        conn->execute({"CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(30), qty INTEGER)", {}});
        conn->execute({"CREATE TABLE src (id INTEGER PRIMARY KEY, name VARCHAR(30), qty INTEGER)", {}});
        conn->execute({"CREATE TABLE dst (id INTEGER PRIMARY KEY, name VARCHAR(30), batch VARCHAR(10))", {}});
        conn->begin();
        for (int i = 1; i <= kRows; ++i)
            conn->execute({"INSERT INTO t VALUES (?, ?, ?)", {i, QString("name %1").arg(i), i % 1000}});
        for (int i = 1; i <= kCopyRows; ++i)
            conn->execute({"INSERT INTO src VALUES (?, ?, ?)", {i, QString("name %1").arg(i), i % 1000}});
        conn->commit();

        const QString deck = QStringLiteral(
            "<wml>\n<card id=\"c\" type=\"SUB\">\n"
            "<dbtable name=\"t\" tablename=\"t\"/><dbtable name=\"s\" tablename=\"src\"/>"
            "<dbtable name=\"d\" tablename=\"dst\"/>\n"
            "<function id=\"loop\"><while cnd=\"not t.eof\"><call name=\"t\" method=\"next\"/></while></function>\n"
            "<function id=\"one\"><call name=\"t\" method=\"next\"/></function>\n"
            "<function id=\"copy\"><copy source=\"s\" dest=\"d\" key=\"batch\" value=\"7\"/></function>\n"
            "</card>\n</wml>");
        wap.Connection = conn.get();
        wap.FFormStyle = QStringLiteral("NDI");  // the card keeps its tables
        wap.LoadFromString(deck);
        wap.Parse(deck);
        wap.Run();
        card = wap.FDeck->GetCard(0);
    }
    db::DataSet* table(const char* name) const { return card->GetTable(QString::fromUtf8(name)); }
    void emptyDestination() {
        conn->execute({"DELETE FROM dst", {}});
        table("d")->refresh();
    }
};

void BM_CallNextOverTheTable(benchmark::State& state) {
    Doc doc;
    db::DataSet* t = doc.table("t");
    const xml::Node call = doc.card->FindFunction(QStringLiteral("one")).firstChild();
    double loop = 0, statement = 0, plain = 0;
    for (auto _ : state) {
        t->first();
        loop = seconds([&] { doc.card->Go(QStringLiteral("@loop")); });
        t->first();
        statement = seconds([&] {
            for (int i = 0; i < kRows; ++i)
                doc.card->ParseStatement(call);
        });
        t->first();
        plain = seconds([&] {
            while (!t->eof())
                t->next();
        });
    }
    state.counters["while_calls_per_s"] = kRows / loop;
    state.counters["calls_per_s"] = kRows / statement;
    state.counters["plain_next_per_s"] = kRows / plain;
    state.counters["ratio_while"] = loop / plain;
    state.counters["ratio"] = statement / plain;
}
BENCHMARK(BM_CallNextOverTheTable)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CopyBetweenTables(benchmark::State& state) {
    Doc doc;
    db::DataSet* s = doc.table("s");
    db::DataSet* d = doc.table("d");
    double copy = 0, plain = 0;
    for (auto _ : state) {
        doc.emptyDestination();
        copy = seconds([&] { doc.card->Go(QStringLiteral("@copy")); });
        doc.emptyDestination();
        plain = seconds([&] {
            s->first();
            while (!s->eof()) {
                d->append();
                for (db::Field* f : d->fields()) {
                    if (f->fieldName() == u"batch")
                        f->setAsString(QStringLiteral("7"));
                    else if (const db::Field* g = s->findField(f->fieldName()))
                        f->setValue(g->value());
                }
                s->next();
            }
            d->post();
        });
    }
    state.counters["rows_per_s"] = kCopyRows / copy;
    state.counters["plain_rows_per_s"] = kCopyRows / plain;
    state.counters["ratio"] = copy / plain;
}
BENCHMARK(BM_CopyBetweenTables)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
