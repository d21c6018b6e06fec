// The goods-movement analyses on the shared ledger of a million rows (two
// units, 5,000 goods), with closings at the ends of its last two whole
// months and, in the month after them, 50,000 more sales lines and 20,000
// more purchase lines (copies of earlier lines, removed at the end):
//   ProfitRefresh    the profit analysis of that month (every unit): the run,
//                    the summary's texts and the first item's detail
//   SalesRefresh     the same for the sales analysis
//   PurchaseRefresh  the same for the purchase analysis
//   ProfitFloor, SalesFloor, PurchaseFloor
//                    one grouped SQL pass over the same selection (goods
//                    code, name, pack size, unit; quantity and amount)
//   RowChange        the detail of one summary line after another
//   Fifo             100,000 sales against 20,000 layers of 2,000 items
//   FifoDoubled      200,000 sales against 40,000 layers of 4,000 items
//
//   time analyses/profit-refresh <ms> goal 1000, ratio over its floor goal 3
//   (and the same for sales and purchase)
//   time analyses/row-change <ms> goal 100
//   time analyses/fifo <ms> goal 1000
//   ratio analyses/fifo-doubled <FifoDoubled / Fifo> goal 2.3
//
// Run: scripts/bench analyses_bench.

#include "reports/AnalysisFrame/analysisengine.h"
#include "reports/AnalysisFrame/fifomatcher.h"

#include "monthend/MonthEnd/closingrun.h"

#include "common/closingperiod.h"

#include "bench/support/benchsupport.h"
#include "bench/support/closings.h"
#include "bench/support/ledger.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using mOften::UnitScope;

Analysis::Filter g_filter;
QString g_start, g_end;

Connection &cn()
{
    return *Bench::ledger().encrypted;
}

// Copies `count` lines of type `type` into the days from `start` on.
void copyLines(const char *type, int count, const QString &start, const char *prefix)
{
    QStringList select;
    for (const QString &c : Bench::ledgerColumns()) {
        if (c == QLatin1String("djrq"))
            select << QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', ?1, '+' || (rowid % 28) || ' days', "
                                     "'+' || (rowid % 600) || ' minutes')");
        else if (c == QLatin1String("myid"))
            select << QStringLiteral("'%1M' || rowid").arg(QString::fromLatin1(prefix));
        else if (c == QLatin1String("djid"))
            select << QStringLiteral("'%1D' || (rowid / 5)").arg(QString::fromLatin1(prefix));
        else
            select << QStringLiteral("\"%1\"").arg(c);
    }
    cn().Execute(QStringLiteral("INSERT INTO warehouse (%1) SELECT %2 FROM warehouse WHERE djlx = ?2 AND rowid <= ?3 "
                                "LIMIT ?4")
                     .arg(Bench::ledgerColumnList(), select.join(QStringLiteral(", "))),
                 {start, QString::fromUtf8(type), Bench::ledger().rows, count});
}

void prepare()
{
    const Bench::MonthEnds ends = Bench::prepareClosings(cn(), true);
    const QDate first = vb::parseDate(ends.end).date().addDays(1);
    g_start = vb::dayText(first);
    g_end = vb::dayText(first.addDays(29));
    copyLines("销售", Bench::sized(50000, 1000), g_start + QStringLiteral(" 08:00:00"), "BS");
    copyLines("进货", Bench::sized(20000, 400), g_start + QStringLiteral(" 07:00:00"), "BP");
    g_filter.ownNetwork = false;
    g_filter.startDate = g_start;
    g_filter.endDate = g_end;
}

void refresh(benchmark::State &state, Analysis::Kind kind)
{
    for (auto _ : state) {
        const Analysis::Result r = Analysis::run(cn(), kind, g_filter);
        benchmark::DoNotOptimize(Analysis::summaryRows(r).size());
        benchmark::DoNotOptimize(Analysis::detailRows(r, 0).size());
    }
}

void ProfitRefresh(benchmark::State &state) { refresh(state, Analysis::Kind::Profit); }
void SalesRefresh(benchmark::State &state) { refresh(state, Analysis::Kind::Sales); }
void PurchaseRefresh(benchmark::State &state) { refresh(state, Analysis::Kind::Purchase); }

// One grouped pass over the rows the analysis reads: its types from the
// closing before the start day (the profit: every row of its types since
// that closing, the start day bounding only its period).
void floor(benchmark::State &state, const QStringList &types, bool startBounds)
{
    VariantList typeValues;
    for (const QString &t : types)
        typeValues << t;
    Condition own = Condition::in(QStringLiteral("djlx"), typeValues) &&
                    Condition::compare(QStringLiteral("djrq"), QStringLiteral("<="), g_end + QStringLiteral(" 23:59:59"));
    if (startBounds)
        own &= Condition::compare(QStringLiteral("djrq"), QStringLiteral(">="), g_start + QStringLiteral(" 00:00:00"));
    for (auto _ : state) {
        const Condition rows = Analysis::startingClosings(cn(), g_filter).from(UnitScope::all(), own);
        double sum = 0;
        cn().forEachRow(QStringLiteral("SELECT hpbm, hpmc, hpgg, hpmaindw, total(shpsl), total(hpje) FROM warehouse "
                                       "WHERE %1 GROUP BY 1, 2, 3, 4")
                            .arg(rows.sqlText()),
                        rows.params(), [&](const VariantList &r) {
                            sum += r.at(4).toNumber() + r.at(5).toNumber();
                            return true;
                        });
        benchmark::DoNotOptimize(sum);
    }
}

const QStringList salesTypes = {"销售", "进货退货", "药品期初数", "药品组装", "药品拆分", "物流月结"};
const QStringList purchaseTypes = {"进货", "销售退货", "药品期初数", "药品组装", "药品拆分", "物流月结"};

void ProfitFloor(benchmark::State &state)
{
    floor(state, salesTypes + purchaseTypes + QStringList{"调拨调入", "调拨调出"}, false);
}
void SalesFloor(benchmark::State &state) { floor(state, salesTypes, true); }
void PurchaseFloor(benchmark::State &state) { floor(state, purchaseTypes, true); }

void RowChange(benchmark::State &state)
{
    const Analysis::Result r = Analysis::run(cn(), Analysis::Kind::Sales, g_filter);
    int line = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Analysis::detailRows(r, line).size());
        line = (line + 97) % std::max<int>(1, int(r.lines.size()));
    }
}

// Layers of `items` goods items (`layers` in all, oldest first) and `sales`
// groups taking from them in turn.
void fifo(benchmark::State &state, int items, int layers, int sales)
{
    QStringList keys;
    for (int i = 0; i < items; ++i)
        keys << QStringLiteral("HP%1\x1f药%1\x1f").arg(i);
    for (auto _ : state) {
        FifoMatcher m;
        for (int i = 0; i < layers; ++i)
            m.addLayer(keys.at(i % items), 10 + i % 7, (10 + i % 7) * (5 + i % 11));
        for (int i = 0; i < sales; ++i)
            m.match(keys.at(i % items), m.summaryRow(keys.at(i % items)), 1 + i % 3, (1 + i % 3) * 9.5);
        benchmark::DoNotOptimize(m.booked().size());
    }
}

void Fifo(benchmark::State &state) { fifo(state, 2000, 20000, 100000); }
void FifoDoubled(benchmark::State &state) { fifo(state, 4000, 40000, 200000); }

BENCHMARK(ProfitRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ProfitFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SalesRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SalesFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PurchaseRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PurchaseFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RowChange)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Fifo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FifoDoubled)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    prepare();
    for (const char *kind : {"Profit", "Sales", "Purchase"}) {
        const std::string k(kind), figure = "analyses/" + QString::fromLatin1(kind).toLower().toStdString() + "-refresh";
        Bench::timeGoal(figure, k + "Refresh", 1000);
        Bench::ratioGoal(figure, k + "Refresh", k + "Floor", 3);
    }
    Bench::timeGoal("analyses/row-change", "RowChange", 100);
    Bench::timeGoal("analyses/fifo", "Fifo", 1000);
    Bench::ratioGoal("analyses/fifo-doubled", "FifoDoubled", "Fifo", 2.3);
    const int rc = Bench::run(argc, argv);
    Bench::removeRowsAbove(cn(), Bench::ledger().rows);
    cn().Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID LIKE 'BENCH%'"));
    return rc;
}
