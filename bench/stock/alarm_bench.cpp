// The stock alarm and the GSP stock lists on the shared stock ledger (a
// million rows, 20,000 goods, three units, N1 closed in the middle;
// bench/support/stockledger.h), with 2,000 goods carrying alarm lines:
//   AlarmAppend       one alarm check after 50 rows were appended (the rows
//                     added to the totals kept, the alarms of the 2,000
//                     goods, the records reconciled)
//   AlarmRebuild      the totals rebuilt in one pass (at the start, after a
//                     closing or a changed row)
//   AlarmFloor        the closed unit's rows read once through the stock
//                     index, the units that never closed their stock totals
//                     read once through the totals' index, stepped raw
//                     (bench/stock/stockfloor.h)
//   Maintenance       the maintenance list of unit U1 / N1
//   MaintenanceFloor  its rows read once through the stock index, stepped raw
//   Urging            the expiry urging list of unit U1 / N1
//   UrgingFloor       its rows read once through the stock index, stepped raw
// Goals, one line each after the table:
//   time stock/alarm-append <ms> goal 50
//   time stock/alarm-rebuild <ms> goal 1000, ratio <AlarmRebuild / AlarmFloor> goal 2
//   time stock/maintenance <ms> goal 500, ratio stock/maintenance goal 2
//   time stock/urging <ms> goal 500, ratio stock/urging goal 2
// The rows, goods lines and records the run adds are removed at its end.
// Run: scripts/bench alarm_bench.

#include "reports/StockAlarm/stockalarm.h"
#include "reports/StockLots/gsplists.h"

#include "common/closingperiod.h"
#include "common/stockbook.h"

#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"
#include "bench/support/stockledger.h"
#include "bench/stock/stockfloor.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

namespace {

const QString kBenchGoods = QStringLiteral("BENCH-ALARM-");
const QDateTime kNow(QDate(2027, 1, 1), QTime(10, 0));

GspLists::Unit unit()
{
    return GspLists::Unit{QStringLiteral("U1"), QStringLiteral("N1"), QStringLiteral("总店"), QStringLiteral("本单位")};
}

// 2,000 goods with alarm lines of the three scopes, and the own network.
void prepare()
{
    Bench::StockLedger &l = Bench::stockLedger();
    Connection &cn = *l.encrypted;
    // The ledger's change counter and stock totals, as the alarm program makes
    // them at its start.
    StockAlarm::ensureCounter(cn);
    StockTotals::ensure(cn);
    cn.Execute(QStringLiteral("DELETE FROM BaseHP WHERE MyID LIKE 'BENCH-ALARM-%'"));
    const int goods = Bench::sized(2000, 100);
    Transaction tx(cn);
    for (int i = 0; i < goods; ++i) {
        const int code = i * (l.goods / goods);
        cn.Execute(QStringLiteral("INSERT INTO BaseHP (MyID, hpbm, hpmc, hpdw, bjss, bjxs, bjlx) VALUES (?, ?, ?, '盒', ?, ?, ?)"),
                   {kBenchGoods + QString::number(i), QStringLiteral("HP%1").arg(code), QStringLiteral("药品%1").arg(code),
                    i % 2 ? 0.0 : 500.0, double(i % 7 * 10), QString::number(i % 3 + 1)});
    }
    if (StockAlarm::ownNetworkId(cn).isEmpty())
        cn.Execute(QStringLiteral("INSERT INTO Login_Self (temp, netid, UserName) VALUES ('1', 'N1', 'BENCH-ALARM')"));
    tx.commit();
}

void cleanUp()
{
    Bench::StockLedger &l = Bench::stockLedger();
    Connection &cn = *l.encrypted;
    cn.Execute(QStringLiteral("DELETE FROM warehouse WHERE rowid > ?"), {l.rows});
    cn.Execute(QStringLiteral("DELETE FROM BaseHP WHERE MyID LIKE 'BENCH-ALARM-%'"));
    cn.Execute(QStringLiteral("DELETE FROM Login_Self WHERE UserName = 'BENCH-ALARM'"));
    cn.Execute(QStringLiteral("DELETE FROM Zj_BjRecord"));
}

void AlarmAppend(benchmark::State &state)
{
    Bench::StockLedger &l = Bench::stockLedger();
    Connection &cn = *l.encrypted;
    StockAlarm::AlarmBook book(cn);
    StockAlarm::check(cn, book, kNow); // the totals built, the records written
    qint64 next = l.rows + 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<VariantList> rows;
        for (int i = 0; i < 50; ++i)
            rows.push_back(Bench::ledgerRow(next++));
        Bench::insertRaw(cn, rows);
        state.ResumeTiming();
        benchmark::DoNotOptimize(StockAlarm::check(cn, book, kNow));
    }
    if (book.totals().size() != StockAlarm::AlarmBook::fullTotals(cn).size())
        state.SkipWithError("the totals kept differ from a full recomputation");
}

void AlarmRebuild(benchmark::State &state)
{
    StockAlarm::AlarmBook book(*Bench::stockLedger().encrypted);
    for (auto _ : state) {
        book.rebuild();
        benchmark::DoNotOptimize(book.lastRow());
    }
}

void AlarmFloor(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    const qint64 last = qint64(cn.firstValue(QStringLiteral("SELECT max(rowid) FROM warehouse")).toNumber());
    StockFloor::run(state, cn, StockBook::alarm(),
                    StockAlarm::totalsReading(mOften::ClosingPeriod::newestClosings(cn), last));
}

void Maintenance(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    for (auto _ : state)
        benchmark::DoNotOptimize(GspLists::maintenanceList(cn, unit(), kNow));
}

void MaintenanceFloor(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    const StockBook::StockVariant &v = StockBook::maintenanceLots();
    StockFloor::run(state, cn, v, GspLists::lotRows(cn, v, unit()));
}

void Urging(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    for (auto _ : state)
        benchmark::DoNotOptimize(GspLists::urgingList(cn, unit(), QString(), kNow.date()));
}

void UrgingFloor(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    const StockBook::StockVariant &v = StockBook::urgingLots();
    StockFloor::run(state, cn, v, GspLists::lotRows(cn, v, unit(), Condition::sql(QStringLiteral("ifnull(hpyxq, '') <> ''"))));
}

} // namespace

BENCHMARK(AlarmAppend)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(AlarmRebuild)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(AlarmFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(Maintenance)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(MaintenanceFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(Urging)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(UrgingFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prepare(); // the ledger, the goods lines and the own network before any timed loop
    Bench::timeGoal("stock/alarm-append", "AlarmAppend", 50);
    Bench::timeGoal("stock/alarm-rebuild", "AlarmRebuild", 1000);
    Bench::ratioGoal("stock/alarm-rebuild", "AlarmRebuild", "AlarmFloor", 2);
    Bench::timeGoal("stock/maintenance", "Maintenance", 500);
    Bench::ratioGoal("stock/maintenance", "Maintenance", "MaintenanceFloor", 2);
    Bench::timeGoal("stock/urging", "Urging", 500);
    Bench::ratioGoal("stock/urging", "Urging", "UrgingFloor", 2);
    const int status = Bench::run(argc, argv);
    cleanUp();
    return status;
}
