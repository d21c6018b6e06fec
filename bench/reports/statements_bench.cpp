// The statements on the shared ledger of a million rows (two units of the
// stand-alone network, 5,000 goods), with closings at the ends of the last
// two whole months:
//   IncomeStatement  the rows from the chart and the amounts of every unit,
//                    current mode (to date): each unit from its newest
//                    closing's kept figures, the rows since it
//   IncomePeriod     the same for the period between the two closings (the
//                    comparison of two closings)
//   IncomeFloor      what the figures to date need, read raw: the kept
//                    figures of the newest closing, one pass over the rows
//                    since it of the types the statement reads (through the
//                    index on type, unit and day), row by row (the cost of
//                    sales prices each sale line at its moment) with the
//                    columns the figures read, and the closing's goods rows
//                    (the carried running totals)
//   PeriodFloor      IncomeFloor (the period view shows the figures to date
//                    too) and the previous closing's kept figures read raw
//   BalanceSheet     the current balance sheet of every unit (carried from
//                    the newest closing)
//   SheetFloor       one pass over the rows since the newest closing (every
//                    type, through the same index), row by row with the
//                    columns the calculators read, and the closing's goods
//                    and balance-sheet rows (Bench::sheetFloor)
// The floors read each row's columns as the engines do, raw from the
// statement (a text's bytes, a number), without making a value of each.
//
//   ratio reports/income-statement <IncomeStatement / IncomeFloor> goal 2
//   time reports/income-statement <ms> goal 1000
//   ratio reports/income-period <IncomePeriod / PeriodFloor> goal 2
//   time reports/income-period <ms> goal 1000
//   ratio reports/balance-sheet <BalanceSheet / SheetFloor> goal 2
//   time reports/balance-sheet <ms> goal 300
//   ratio reports/income-statement-growth, reports/income-period-growth,
//         reports/balance-sheet-growth <median at PLUME_BENCH_SCALE=5 /
//         median at scale 1> goal 1.2 (the scale-1 run keeps its medians)
//
// Run: scripts/bench statements_bench.

#include "reports/Statements/statements.h"

#include "monthend/MonthEnd/closingrun.h"

#include "common/closingperiod.h"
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

void removeAbove(qint64 mark) { Bench::removeRowsAbove(cn(), mark); }

// The chart the statements list, and two closings (made once, removed at
// the end).
void prepare()
{
    const Bench::MonthEnds ends = Bench::prepareClosings(cn(), true);
    g_end = ends.end;
    g_previous = ends.previous;
}

void IncomeStatement(benchmark::State &state)
{
    for (auto _ : state) {
        Statements::Rows rows = Statements::IncomeStatement::build(cn());
        Statements::IncomeStatement::fill(cn(), rows, UnitScope::all(), {});
        benchmark::DoNotOptimize(rows.size());
    }
}

void IncomePeriod(benchmark::State &state)
{
    for (auto _ : state) {
        Statements::Rows rows = Statements::IncomeStatement::build(cn());
        Statements::IncomeStatement::fill(cn(), rows, UnitScope::all(), {g_end, g_previous});
        benchmark::DoNotOptimize(rows.size());
    }
}

// The types the income statement reads: the profit's and the goods kinds
// of the cost of sales.
VariantList incomeTypes()
{
    using namespace VoucherType;
    return Bench::typeList({Purchase, PurchaseReturn, Sale, SaleReturn, StocktakeSurplus, StocktakeLoss, OpeningStock,
                            Assembly, Splitting, TransferIn, Income, Expense, Depreciation, PrepaidAmortised, Journal});
}

// The columns the income statement reads of a row.
const QString IncomeColumns = QStringLiteral("djlx, netid, djrq, kmmc, zcbm, zckmmc, hpbm, hpmc, hpgg, ckmc, ph, "
                                             "hpmaindw, hpsl, cklx, shpdj, hpje, fyje, fkje, shpsl");

// The newest closing's own goods rows, read raw.
double closingRows(const ClosingPeriod &period)
{
    const Condition carried = period.closing(
        UnitScope::all(), Condition::in(QStringLiteral("djlx"), Bench::typeList({VoucherType::GoodsClosing})));
    return Bench::rawPass(cn(), carried, QStringLiteral("hpbm, hpmc, hpgg, ckmc, ph, hpmaindw, hpsl, shpsl, shpdj"));
}

// The kept figures of the unit's closing at `moment`, read raw.
double keptFigures(const QString &moment)
{
    double sum = 0;
    cn().forEachRow(QStringLiteral("SELECT kind, account, hpje, fyje, fkje FROM Zj_ClosingFigures "
                                   "WHERE unit = '' AND djrq = ? AND version = 1"),
                    {moment}, [&](const VariantList &r) {
                        sum += r.at(2).toNumber();
                        return true;
                    });
    return sum;
}

// What the figures to date need, read raw.
double incomeFloor()
{
    double sum = keptFigures(g_end);
    const ClosingPeriod period = ClosingPeriod::fromBounds({{QString(), g_end}});
    sum += Bench::rawPass(cn(), period.since(UnitScope::all(), Condition::in(QStringLiteral("djlx"), incomeTypes())),
                          IncomeColumns);
    return sum + closingRows(period);
}

void IncomeFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(incomeFloor());
}

// The comparison shows the figures to date beside the period's: the floor
// to date and the previous closing's kept figures.
void PeriodFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(incomeFloor() + keptFigures(g_previous));
}

void BalanceSheet(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Statements::BalanceSheet::current(cn(), UnitScope::all()).size());
}

void SheetFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Bench::sheetFloor(cn(), UnitScope::all(), ClosingPeriod::newest(cn())));
}

BENCHMARK(IncomeStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IncomePeriod)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IncomeFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeriodFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BalanceSheet)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SheetFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    prepare();
    Bench::ratioGoal("reports/income-statement", "IncomeStatement", "IncomeFloor", 2);
    Bench::timeGoal("reports/income-statement", "IncomeStatement", 1000);
    Bench::ratioGoal("reports/income-period", "IncomePeriod", "PeriodFloor", 2);
    Bench::timeGoal("reports/income-period", "IncomePeriod", 1000);
    Bench::ratioGoal("reports/balance-sheet", "BalanceSheet", "SheetFloor", 2);
    Bench::timeGoal("reports/balance-sheet", "BalanceSheet", 300);
    // The month's statements cost the same after five times the history.
    Bench::growthGoal("reports/income-statement-growth", "IncomeStatement", 1.2);
    Bench::growthGoal("reports/income-period-growth", "IncomePeriod", 1.2);
    Bench::growthGoal("reports/balance-sheet-growth", "BalanceSheet", 1.2);
    const int rc = Bench::run(argc, argv);
    removeAbove(Bench::ledger().rows);
    cn().Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID LIKE 'BENCH%'"));
    return rc;
}
