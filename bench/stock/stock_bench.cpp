// The stock query on the shared stock ledger (a million rows, 20,000 goods,
// three units, unit N1 closed in the middle; bench/support/stockledger.h):
//   QueryAll        StockQuery::run over every unit and goods item, and its
//                   summary rows as the window shows them
//   QueryFloor      the same grouped query (the stock book's aggregation
//                   over the same rows) stepped raw on SQLite
//   Detail          the detail of goods item HP0 (about 2,000 lines)
//   FirstScreen     the window's refresh until the first screen of its
//                   summary grid (20,000 rows) is painted
//   Older…          the same for the older build
// Goals, one line each after the table:
//   ratio stock/query-all <QueryAll / QueryFloor> goal 3
//   time stock/query-all <ms> goal 1000
//   time stock/detail <ms> goal 50
//   time stock/first-screen <ms> goal 1000
//   ratio stock/older-query-all, time stock/older-query-all, stock/older-detail,
//   stock/older-first-screen alike
// Run: scripts/bench stock_bench.

#include "reports/StockQuery/stockquery.h"
#include "reports/StockQueryForm/frmzjkc2.h"
#include "shell/OlderHub/memoclass.h"

#include "bench/support/benchsupport.h"
#include "bench/support/stockledger.h"
#include "core/PlumeSuperData/condition.h"

#include "controls/FlexGrid/flexgrid.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

namespace {

struct Fixture
{
    std::unique_ptr<clsMemory> hub;
    std::unique_ptr<MemoClass> older;
};

Fixture &fixture()
{
    static Fixture f;
    if (f.hub)
        return f;
    Bench::stockLedger();
    f.hub = std::make_unique<clsMemory>();
    f.hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    f.hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    f.older = std::make_unique<MemoClass>();
    return f;
}

const StockQuery::Spec &spec(benchmark::State &state)
{
    return state.range(0) ? StockQuery::older() : StockQuery::current();
}

StockQuery::Filter everything()
{
    StockQuery::Filter f;
    f.ownNetwork = false;
    f.networkId = QStringLiteral("N1");
    return f;
}

void QueryAll(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    for (auto _ : state) {
        const StockQuery::Result r = StockQuery::run(cn, spec(state), everything());
        benchmark::DoNotOptimize(StockQuery::summaryRows(spec(state), r));
    }
}

// The stock book's grouped query over the run's rows, stepped raw.
void QueryFloor(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    const StockBook::StockVariant &v = spec(state).book;
    const StockQuery::Result r = StockQuery::run(cn, spec(state), everything());
    VariantList params;
    QStringList keys, names;
    for (int i = 0; i < v.key.size(); ++i) {
        keys << QStringLiteral("ifnull(%1, '') COLLATE NOCASE AS k%2").arg(v.key.at(i)).arg(i);
        names << QStringLiteral("k%1").arg(i);
    }
    const QString side = StockBook::sideSql(v, params);
    const QString qty = StockBook::quantitySql(v, params);
    const QString cq = StockBook::costQuantitySql(v, params);
    const QString ca = StockBook::costAmountSql(v, params);
    params += r.rows.params();
    const QByteArray sql =
        QStringLiteral("SELECT %1, total(CASE WHEN s > 0 THEN q END), total(CASE WHEN s > 0 THEN a END), "
                       "total(CASE WHEN s < 0 THEN q END), total(CASE WHEN s < 0 THEN a END), total(cq), total(ca) "
                       "FROM (SELECT %2, %3 AS s, %4 AS q, %5 AS a, %6 AS cq, %7 AS ca FROM warehouse WHERE %8) "
                       "GROUP BY %1 ORDER BY %1")
            .arg(names.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")), side, qty,
                 StockBook::signedAmountSql(), cq, ca, r.rows.sqlText())
            .toUtf8();
    sqlite3 *db = cn.handle();
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            return;
        }
        int i = 1;
        for (const Variant &p : params) {
            if (p.isNumeric())
                sqlite3_bind_double(st, i++, p.toNumber());
            else {
                const QByteArray t = p.toText().toUtf8();
                sqlite3_bind_text(st, i++, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            sum += sqlite3_column_double(st, int(v.key.size()));
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
}

void Detail(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    const StockQuery::Result r = StockQuery::run(cn, spec(state), everything());
    QStringList key;
    for (const StockBook::Line &l : r.lines)
        if (l.key.value(0) == QLatin1String("HP0"))
            key = l.key;
    if (key.isEmpty()) {
        state.SkipWithError("no goods item HP0");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(StockQuery::detailRows(cn, spec(state), r, key));
}

void FirstScreen(benchmark::State &state)
{
    Fixture &f = fixture();
    frmZj_kc2 *form = state.range(0) ? new frmZj_kc2(f.older.get(), 1) : new frmZj_kc2();
    form->start();
    // Every unit, as the other cases.
    form->findChild<QWidget *>(QStringLiteral("OptionFw_1"))->setProperty("checked", true);
    auto *grid = form->findChild<FlexGrid *>(QStringLiteral("HFlexDat1"));
    QApplication::processEvents();
    for (auto _ : state) {
        form->RefreshStock();
        grid->viewport()->repaint();
    }
    state.counters["rows"] = grid->Rows() - 1;
    form->closeForm();
    QApplication::processEvents();
}

} // namespace

BENCHMARK(QueryAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(QueryFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(Detail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PLUME_HUB"))
        qputenv("PLUME_HUB", QByteArray("plume-stock-bench-") + QByteArray::number(::getpid()));
    QApplication app(argc, argv);
    fixture(); // the ledger and the hub before any timed loop
    Bench::ratioGoal("stock/query-all", "QueryAll/0", "QueryFloor/0", 3);
    Bench::timeGoal("stock/query-all", "QueryAll/0", 1000);
    Bench::timeGoal("stock/detail", "Detail/0", 50);
    Bench::timeGoal("stock/first-screen", "FirstScreen/0", 1000);
    Bench::ratioGoal("stock/older-query-all", "QueryAll/1", "QueryFloor/1", 3);
    Bench::timeGoal("stock/older-query-all", "QueryAll/1", 1000);
    Bench::timeGoal("stock/older-detail", "Detail/1", 50);
    Bench::timeGoal("stock/older-first-screen", "FirstScreen/1", 1000);
    const int status = Bench::run(argc, argv);
    fixture().older.reset();
    fixture().hub.reset();
    return status;
}
