// The month-end engines on the shared ledger of a million rows (two units
// of the stand-alone network, 5,000 goods, about 30,000 rows a month), with
// a previous closing at the end of the month before the closed one:
//   ClosingRun      RunClosing of the last whole month (its rows removed
//                   again after each run, outside the timing)
//   ClosingFloor    the grouped SQL passes of the same sums (goods per key,
//                   partners per account) plus a raw insert of as many rows
//   GoodsReview, MoneyReview   each review of that month
//   ReverseClosing  DeleteClosing of the run's rows (put back untimed)
//   BalanceSheet    ZcFz of that month (every calculator of the period)
//   PeriodFloor     what the sheet of that month reads, raw: the month's
//                   rows of every type, row by row with the columns its
//                   figures read, and the previous closing's goods and
//                   balance-sheet rows (Bench::sheetFloor)
//   ProfitAll, StockValueAll   GetProfit / GetStockValue of every unit
//                   over the whole ledger, no closing
//   AllFloor        one grouped pass over every row
//
//   ratio monthend/run <ClosingRun / ClosingFloor> goal 3
//   time monthend/run <ms> goal 5000
//   time monthend/goods-review, monthend/money-review, monthend/reverse <ms> goal 1000
//   ratio monthend/balance-sheet <BalanceSheet / PeriodFloor> goal 3, time … goal 1000
//   ratio monthend/profit-all, monthend/stock-value-all <… / AllFloor> goal 3
//
// Run: scripts/bench monthend_bench.

#include "monthend/MonthEnd/closingrun.h"
#include "monthend/MonthEnd/dealdata.h"
#include "monthend/MonthEnd/reviews.h"
#include "monthend/MonthEnd/words.h"

#include "common/stockbook.h"
#include "common/vouchertypes.h"

#include "bench/support/benchsupport.h"
#include "bench/support/closings.h"
#include "bench/support/ledger.h"

#include "core/PlumeSuperData/connection.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using mOften::ClosingPeriod;
using mOften::UnitScope;

QString g_previous, g_end;

Connection &cn()
{
    return *Bench::ledger().encrypted;
}

qint64 lastRow()
{
    return MonthEnd::lastLedgerRow(cn());
}

void removeAbove(qint64 mark) { Bench::removeRowsAbove(cn(), mark); }

MonthEnd::ClosingHeader header(const QString &end, const QString &batch) { return Bench::closingHeader(end, batch); }

// The chart the calculators walk, and the previous closing (made once).
void prepare()
{
    // The last whole month of the ledger, and the one before it.
    const Bench::MonthEnds ends = Bench::prepareClosings(cn(), false);
    g_end = ends.end;
    g_previous = ends.previous;
}

void ClosingRun(benchmark::State &state)
{
    const qint64 mark = lastRow();
    for (auto _ : state) {
        MonthEnd::RunClosing(cn(), header(g_end, QStringLiteral("BENCH-RUN")), {});
        state.PauseTiming();
        removeAbove(mark);
        state.ResumeTiming();
    }
}

void ClosingFloor(benchmark::State &state)
{
    const qint64 mark = lastRow();
    // The same voucher types as the engines' passes, so that both use the
    // index on type, unit and day.
    using namespace VoucherType;
    const ClosingPeriod period = ClosingPeriod::review(cn(), QString(), g_end);
    const Condition goods = period.from(UnitScope::unit(QString()), StockBook::kinds(StockBook::goodsReview()));
    const Condition money = period.from(
        UnitScope::unit(QString()),
        Condition::in(QStringLiteral("djlx"), MonthEnd::Words::words({Purchase, PurchaseReturn, Sale, SaleReturn,
                                                                      MoneyClosing, Payment, Receipt, OpeningBalance})));
    const int written = 5000 * 5 + 4; // about one row per goods key and partner account
    std::vector<VariantList> insert;
    for (int i = 0; i < written; ++i)
        insert.push_back(Bench::ledgerRow(Bench::ledger().rows + i));
    for (auto _ : state) {
        double sum = 0;
        cn().forEachRow(QStringLiteral("SELECT hpbm, hpmc, hpgg, ckmc, ph, hpmaindw, total(shpsl), total(hpje), "
                                       "total(shpdj) FROM warehouse WHERE %1 GROUP BY 1, 2, 3, 4, 5, 6")
                            .arg(goods.sqlText()),
                        goods.params(), [&](const VariantList &r) {
                            sum += r.at(6).toNumber();
                            return true;
                        });
        cn().forEachRow(QStringLiteral("SELECT dwmc, kmzc, kmmc, total(hpje), total(fkje) FROM warehouse WHERE %1 "
                                       "GROUP BY 1, 2, 3")
                            .arg(money.sqlText()),
                        money.params(), [&](const VariantList &r) {
                            sum += r.at(3).toNumber();
                            return true;
                        });
        Bench::insertRaw(cn(), insert);
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        removeAbove(mark);
        state.ResumeTiming();
    }
}

void GoodsReview(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MonthEnd::GoodsFlowReview::run(cn(), QString(), g_end).balances().size());
}

void MoneyReview(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MonthEnd::MoneyFlowReview::run(cn(), QString(), g_end).balances().size());
}

void ReverseClosing(benchmark::State &state)
{
    const qint64 mark = lastRow();
    MonthEnd::RunClosing(cn(), header(g_end, QStringLiteral("BENCH-REV")), {});
    cn().Execute(QStringLiteral("DROP TABLE IF EXISTS temp.bench_closing; CREATE TEMP TABLE bench_closing AS "
                                "SELECT * FROM warehouse WHERE rowid > ?"),
                 {mark});
    for (auto _ : state) {
        benchmark::DoNotOptimize(MonthEnd::DeleteClosing(cn(), QString(), g_end, {}));
        state.PauseTiming();
        cn().Execute(QStringLiteral("INSERT INTO warehouse SELECT * FROM temp.bench_closing"));
        state.ResumeTiming();
    }
    removeAbove(mark);
}

void BalanceSheet(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MonthEnd::ZcFz(cn(), QString(), g_end).size());
}

double groupedPass(const Condition &rows)
{
    double sum = 0;
    cn().forEachRow(QStringLiteral("SELECT hpbm, hpmc, hpgg, hpmaindw, total(shpsl), total(hpje) FROM warehouse "
                                   "WHERE %1 GROUP BY 1, 2, 3, 4")
                        .arg(rows.sqlText()),
                    rows.params(), [&](const VariantList &r) {
                        sum += r.at(5).toNumber();
                        return true;
                    });
    return sum;
}

void PeriodFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Bench::sheetFloor(cn(), UnitScope::unit(QString()), ClosingPeriod::review(cn(), QString(), g_end)));
}

void ProfitAll(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DealData::GetProfit(cn(), UnitScope::all(), ClosingPeriod::everything()));
}

void StockValueAll(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DealData::GetStockValue(cn(), UnitScope::all(), ClosingPeriod::everything()));
}

void AllFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(groupedPass(Condition::sql(QStringLiteral("1"))));
}

BENCHMARK(ClosingRun)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ClosingFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GoodsReview)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MoneyReview)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReverseClosing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BalanceSheet)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeriodFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ProfitAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(StockValueAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(AllFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    prepare();
    Bench::ratioGoal("monthend/run", "ClosingRun", "ClosingFloor", 3);
    Bench::timeGoal("monthend/run", "ClosingRun", 5000);
    Bench::timeGoal("monthend/goods-review", "GoodsReview", 1000);
    Bench::timeGoal("monthend/money-review", "MoneyReview", 1000);
    Bench::timeGoal("monthend/reverse", "ReverseClosing", 1000);
    Bench::ratioGoal("monthend/balance-sheet", "BalanceSheet", "PeriodFloor", 3);
    Bench::timeGoal("monthend/balance-sheet", "BalanceSheet", 1000);
    Bench::ratioGoal("monthend/profit-all", "ProfitAll", "AllFloor", 3);
    Bench::ratioGoal("monthend/stock-value-all", "StockValueAll", "AllFloor", 3);
    const int rc = Bench::run(argc, argv);
    removeAbove(Bench::ledger().rows);
    cn().Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID LIKE 'BENCH%'"));
    return rc;
}
