// The statements on the shared ledger of a million rows (two units of the
// stand-alone network, 5,000 goods), with closings at the ends of the last
// two whole months:
//   IncomeStatement  the rows from the chart and the amounts of every unit,
//                    current mode (to date)
//   IncomePeriod     the same for the period between the two closings
//   IncomeFloor      one grouped pass over every row by type and account
//                    (the same sums the statement's figures come from)
//   BalanceSheet     the current balance sheet of every unit (carried from
//                    the newest closing)
//   SheetFloor       one grouped pass over the rows since the newest closing
//
//   ratio reports/income-statement <IncomeStatement / IncomeFloor> goal 3
//   time reports/income-statement <ms> goal 1000
//   time reports/income-period <ms> goal 1000
//   ratio reports/balance-sheet <BalanceSheet / SheetFloor> goal 3
//   time reports/balance-sheet <ms> goal 1000
//
// Run: scripts/bench statements_bench.

#include "reports/Statements/statements.h"

#include "monthend/MonthEnd/closingrun.h"

#include "common/closingperiod.h"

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

double groupedPass(const QString &where, const VariantList &params)
{
    double sum = 0;
    cn().forEachRow(QStringLiteral("SELECT djlx, zcbm, zckmmc, kmmc, hpbm, total(hpje), total(fyje), total(fkje), "
                                   "total(shpsl) FROM warehouse WHERE %1 GROUP BY 1, 2, 3, 4, 5")
                        .arg(where),
                    params, [&](const VariantList &r) {
                        sum += r.at(5).toNumber() + r.at(6).toNumber();
                        return true;
                    });
    return sum;
}

void IncomeFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(groupedPass(QStringLiteral("1"), {}));
}

void BalanceSheet(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Statements::BalanceSheet::current(cn(), UnitScope::all()).size());
}

void SheetFloor(benchmark::State &state)
{
    for (auto _ : state) {
        const Condition rows = ClosingPeriod::newest(cn()).since(UnitScope::all());
        benchmark::DoNotOptimize(groupedPass(rows.sqlText(), rows.params()));
    }
}

BENCHMARK(IncomeStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IncomePeriod)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IncomeFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BalanceSheet)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SheetFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    prepare();
    Bench::ratioGoal("reports/income-statement", "IncomeStatement", "IncomeFloor", 3);
    Bench::timeGoal("reports/income-statement", "IncomeStatement", 1000);
    Bench::timeGoal("reports/income-period", "IncomePeriod", 1000);
    Bench::ratioGoal("reports/balance-sheet", "BalanceSheet", "SheetFloor", 3);
    Bench::timeGoal("reports/balance-sheet", "BalanceSheet", 1000);
    const int rc = Bench::run(argc, argv);
    removeAbove(Bench::ledger().rows);
    cn().Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID LIKE 'BENCH%'"));
    return rc;
}
