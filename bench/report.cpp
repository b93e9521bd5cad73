// link: qk_runtime bench_qtmain
// A banded report over 100,000 rows of an SQLite file: 1,000 customers of
// 100 sales each, a page header every 50 rows, a table with a header row
// per customer, one row of five cells per sale with a running subtotal, a
// subtotal row per customer and the grand total. In one run, best of five
// each:
//   - the baseline: sqlite3 -html of the same SELECT on the same file, as a
//     child process writing into a file;
//   - tools/wmlrun on the deck (its quindle.ini naming the file), the same
//     way;
//   - in process, from loading the deck to the HTML as UTF-8 bytes (the
//     dataset's open included), over the first 25,000, 50,000 and 100,000
//     rows, and the same with a record band that holds only a cross table
//     of item by customer (50 x 1,000 keys).
// The time per row must not grow with the rows: the 100,000-row figure
// within 1.3 of the 25,000-row one.
#include "platform/db/connection.h"
#include "runtime/document/mywap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kRows = 100000;

const QString kSelect = QStringLiteral("SELECT customer, id, item, qty, amount FROM sales");
const QString kOrder = QStringLiteral(" ORDER BY customer, id");

QString reportDeck(int rows) {
    return QStringLiteral(
               "<wml>\n<card id=\"c\" type=\"SUB\">\n"
               "<dbquery name=\"S\">%1 WHERE id &lt;= %2%3</dbquery>\n"
               "<setvar name=\"total\" value=\"0\"/>\n"
               "<report dataset=\"S\" rows=\"50\"><page><p>Sales</p></page>\n"
               "<table border=\"1\"><group change=\"S.customer\"><setvar name=\"sub\" value=\"0\"/>\n"
               "<tr><th colspan=\"5\">Customer $S.customer</th></tr>\n"
               "<group><tr><td>$S.customer</td><td>$S.id</td><td>$S.item</td><td>$S.qty</td><td>$S.amount</td></tr>\n"
               "<setvar name=\"sub\" value=\"sub + S.amount\"/></group>\n"
               "<tr><td colspan=\"4\">Subtotal</td><td>$sub</td></tr><setvar name=\"total\" value=\"total + sub\"/>\n"
               "</group></table><p>Total $total</p></report>\n</card>\n</wml>\n")
        .arg(kSelect)
        .arg(rows)
        .arg(kOrder);
}

QString crossDeck(int rows) {
    return QStringLiteral(
               "<wml>\n<card id=\"c\" type=\"SUB\">\n"
               "<dbquery name=\"S\">%1 WHERE id &lt;= %2%3</dbquery>\n"
               "<report dataset=\"S\"><group><cross><x><i>S.item</i></x><y><i>S.customer</i></y>"
               "<z><i format=\"%.2f\">S.amount</i></z></cross></group></report>\n</card>\n</wml>\n")
        .arg(kSelect)
        .arg(rows)
        .arg(kOrder);
}

struct Files {
    QTemporaryDir dir;
    QString db = dir.filePath("sales.db");

    Files() {
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "bench_report_make");
            d.setDatabaseName(db);
            d.open();
            QSqlQuery q(d);
            q.exec("CREATE TABLE sales (id INTEGER PRIMARY KEY, customer VARCHAR(10), item VARCHAR(10), "
                   "qty INTEGER, amount REAL)");
            q.exec(QStringLiteral("WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < %1) "
                                  "INSERT INTO sales SELECT x, printf('C%04d', (x - 1) / 100), "
                                  "printf('item%02d', x % 50), x % 7 + 1, (x % 1000) / 4.0 FROM s")
                       .arg(kRows));
            d.close();
        }
        QSqlDatabase::removeDatabase("bench_report_make");
        QFile ini(dir.filePath("quindle.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("DATABASE=sales.db\r\n");
        QFile deck(dir.filePath("deck.wml"));
        deck.open(QIODevice::WriteOnly);
        deck.write(reportDeck(kRows).toUtf8());
    }
};

template <class F>
double bestOfFive(F&& f) {
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// A child process writing its standard output into a file.
bool runTo(const QString& program, const QStringList& args, const QString& out) {
    QProcess p;
    p.setStandardOutputFile(out);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// From the deck text to the run's HTML as UTF-8 bytes.
qsizetype inProcess(const Files& f, const QString& deck) {
    db::Connection::Settings s;
    s.kind = db::Connection::Kind::Sqlite;
    s.database = QStringLiteral("sales.db");
    s.folder = f.dir.path();
    db::Connection conn(s);
    conn.open();
    TWap wap;
    wap.Connection = &conn;
    wap.FFormStyle = QStringLiteral("NDI");  // the card's dataset stays until the document goes
    wap.FFileName = f.dir.filePath("deck.wml");
    wap.LoadFromString(deck);
    wap.Parse(deck);
    const QByteArray html = wap.Run().toUtf8();
    return html.size();
}

void BM_Report(benchmark::State& state) {
    Files f;
    const QString wmlrun = QCoreApplication::applicationDirPath() + "/../tools/wmlrun";
    const QString sqlOut = f.dir.filePath("sqlite.html"), runOut = f.dir.filePath("wmlrun.html");
    double sqlite = 0, runner = 0;
    const int sizes[3] = {25000, 50000, 100000};
    double report[3] = {}, cross[3] = {};
    qsizetype bytes = 0;
    for (auto _ : state) {
        bool ok = true;
        sqlite = bestOfFive([&] { ok = runTo("sqlite3", {"-html", f.db, kSelect + kOrder}, sqlOut) && ok; });
        runner = bestOfFive([&] { ok = runTo(wmlrun, {f.dir.filePath("deck.wml")}, runOut) && ok; });
        if (!ok)
            state.SkipWithError("sqlite3 or wmlrun failed");
        for (int i = 0; i < 3; ++i) {
            report[i] = bestOfFive([&] { bytes = inProcess(f, reportDeck(sizes[i])); });
            cross[i] = bestOfFive([&] { benchmark::DoNotOptimize(inProcess(f, crossDeck(sizes[i]))); });
        }
    }
    const auto perRow = [&](const double* t, int i) { return t[i] / sizes[i] * 1e6; };
    std::printf("sqlite3 -html       100000 rows  %.0f ms\n", sqlite * 1e3);
    std::printf("wmlrun report       100000 rows  %.0f ms  ratio %.2f (goal 5)\n", runner * 1e3, runner / sqlite);
    std::printf("report in process   25000: %.2f us/row  50000: %.2f us/row  100000: %.2f us/row  (100000/25000: %.2f)\n",
                perRow(report, 0), perRow(report, 1), perRow(report, 2), perRow(report, 2) / perRow(report, 0));
    std::printf("cross in process    25000: %.2f us/row  50000: %.2f us/row  100000: %.2f us/row  (100000/25000: %.2f)\n",
                perRow(cross, 0), perRow(cross, 1), perRow(cross, 2), perRow(cross, 2) / perRow(cross, 0));
    std::fflush(stdout);
    state.counters["ratio"] = runner / sqlite;
    state.counters["report_growth"] = perRow(report, 2) / perRow(report, 0);
    state.counters["cross_growth"] = perRow(cross, 2) / perRow(cross, 0);
    state.counters["html_bytes_100k"] = double(bytes);
}
BENCHMARK(BM_Report)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
