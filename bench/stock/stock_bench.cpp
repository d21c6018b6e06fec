// The stock query on the shared stock ledger (a million rows, 20,000 goods,
// three units, unit N1 closed in the middle; bench/support/stockledger.h),
// every case for both builds (argument 0: the current build, 1: the older):
//   QueryMonth      StockQuery::run over every unit and goods item for the
//                   ledger's last whole month, and the summary rows of the
//                   window's first screen and the total row written
//   QueryMonthFloor the rows it counts read once through the stock index,
//                   stepped raw (bench/stock/stockfloor.h)
//   QueryAll        the same without days: each unit from its newest
//                   closing on (N1 from the middle; N2 and N3 everything,
//                   read from the stock totals, common/stocktotals.h)
//   QueryAllFloor   N1's rows read once, and N2's and N3's stock totals read
//                   once through the totals' index, stepped raw
//   Detail          the detail of goods item HP0 (about 2,000 lines) after
//                   QueryAll
//   DetailFloor     the item's rows that the run counted, read once through
//                   the goods index, stepped raw
//   FirstScreen     the window's refresh (without days) until the first
//                   screen of its summary grid (20,000 rows) is painted
// Goals, one line each after the table (the older build's figures are named
// stock/older-…):
//   time stock/query-month <ms> goal 1000, ratio <QueryMonth / QueryMonthFloor> goal 2
//   time stock/query-all <ms> goal 1000, ratio <QueryAll / QueryAllFloor> goal 2
//   time stock/detail <ms> goal 50, ratio <Detail / DetailFloor> goal 2
//   time stock/first-screen <ms> goal 1000
//   LedgerMonth     the stock query of the bench ledger's last whole month
//                   (bench/support/ledger.h), every unit
//   growth stock/query-month-growth <LedgerMonth at PLUME_BENCH_SCALE=5 /
//   the same at scale 1> goal 1.2 (docs/benchmarks.md); at a scale above 1
//   only LedgerMonth runs (no longer stock ledger is made)
// Run: scripts/bench stock_bench.

#include "reports/StockQuery/stockquery.h"
#include "reports/StockQueryForm/frmzjkc2.h"
#include "shell/OlderHub/memoclass.h"

#include "bench/stock/stockfloor.h"
#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"
#include "bench/support/stockledger.h"
#include "core/PlumeSuperData/condition.h"
#include "core/PlumeSuperData/connection.h"
#include "common/stocktotals.h"

#include "controls/FlexGrid/flexgrid.h"
#include "core/Jobs/jobs.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"

#include <QApplication>
#include <QDate>
#include <benchmark/benchmark.h>


namespace {

struct Fixture
{
    std::unique_ptr<clsMemory> hub;
    std::unique_ptr<MemoClass> older;
    QString monthStart, monthEnd; // the ledger's last whole month, "yyyy-mm-dd"
};

// The last whole month before a ledger's newest purchase ("yyyy-mm-dd").
void lastWholeMonth(Connection &cn, QString &start, QString &end)
{
    QDate last;
    cn.forEachRow(QStringLiteral("SELECT max(djrq) FROM warehouse WHERE djlx = ?"), {QStringLiteral("进货")},
                  [&](const VariantList &r) {
                      last = QDate::fromString(r.at(0).toText().left(10), QStringLiteral("yyyy-MM-dd"));
                      return false;
                  });
    const QDate e = QDate(last.year(), last.month(), 1).addDays(-1);
    start = QDate(e.year(), e.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    end = e.toString(QStringLiteral("yyyy-MM-dd"));
}

Fixture &fixture()
{
    static Fixture f;
    if (f.hub)
        return f;
    Bench::StockLedger &l = Bench::stockLedger();
    f.hub = std::make_unique<clsMemory>();
    f.hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    f.hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    f.older = std::make_unique<MemoClass>();
    // The stock totals kept, as the suite keeps them once the alarm program
    // or the stock query window has started.
    StockTotals::ensure(*l.encrypted);
    lastWholeMonth(*l.encrypted, f.monthStart, f.monthEnd);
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

StockQuery::Filter lastMonth()
{
    StockQuery::Filter f = everything();
    f.startDate = fixture().monthStart;
    f.endDate = fixture().monthEnd;
    return f;
}

// A refresh as the window makes it: the run, and the summary rows of its
// first screen and the total row written (the grid writes a row only when it
// shows it).
void query(benchmark::State &state, const StockQuery::Filter &f, Connection &cn)
{
    int lines = 0;
    for (auto _ : state) {
        const StockQuery::Result r = StockQuery::run(cn, spec(state), f);
        QList<VariantList> shown;
        for (int i = 0; i < qMin(40, int(r.lines.size())); ++i)
            shown << StockQuery::summaryRow(spec(state), r, i);
        shown << StockQuery::summaryRow(spec(state), r, int(r.lines.size()));
        lines = int(r.lines.size());
        benchmark::DoNotOptimize(shown);
    }
    state.counters["lines"] = lines;
}

void floorOf(benchmark::State &state, const StockQuery::Filter &f)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    const StockQuery::Result r = StockQuery::run(cn, spec(state), f);
    StockFloor::run(state, cn, spec(state).book, r.branches);
}

void QueryMonth(benchmark::State &state)
{
    query(state, lastMonth(), *Bench::stockLedger().encrypted);
}

void QueryMonthFloor(benchmark::State &state)
{
    floorOf(state, lastMonth());
}

void QueryAll(benchmark::State &state)
{
    query(state, everything(), *Bench::stockLedger().encrypted);
}

// The stock query of the bench ledger's last whole month (ledger.h), every
// unit: at every scale the same month's rows, so its time is the growth
// figure's.
void LedgerMonth(benchmark::State &state)
{
    // The bench ledger as the process connection: at scale 1 the stock
    // ledger's cases, which ran before, opened theirs (and keep it).
    static Connection &cn = [] () -> Connection & {
        if (Bench::scale() == 1)
            ProcessConnection::resetForTests();
        return *Bench::ledger().encrypted;
    }();
    StockQuery::Filter f = everything();
    lastWholeMonth(cn, f.startDate, f.endDate);
    query(state, f, cn);
}

// The floor of the run without days: the closed unit's rows read once
// through the stock index, the units that never closed their stock totals
// read once through the totals' index.
void QueryAllFloor(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    const qint64 last = qint64(cn.firstValue(QStringLiteral("SELECT max(rowid) FROM warehouse")).toNumber());
    StockFloor::run(state, cn, spec(state).book, StockQuery::totalsReading(cn, spec(state), everything(), last));
}

// The run without days and the key of goods item HP0 in it.
StockQuery::Result hp0(benchmark::State &state, StockBook::Key &key)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    StockQuery::Result r = StockQuery::run(cn, spec(state), everything());
    for (const StockBook::Line &l : r.lines)
        if (l.key.value(0) == QLatin1String("HP0"))
            key = l.key;
    if (key.isEmpty())
        state.SkipWithError("no goods item HP0");
    return r;
}

void Detail(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    StockBook::Key key;
    const StockQuery::Result r = hp0(state, key);
    if (key.isEmpty())
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(StockQuery::detailRows(cn, spec(state), r, key));
}

// The item's rows of the run, with the columns its lines show, read once
// through the goods index.
void DetailFloor(benchmark::State &state)
{
    Connection &cn = *Bench::stockLedger().encrypted;
    StockBook::Key key;
    const StockQuery::Result r = hp0(state, key);
    if (key.isEmpty())
        return;
    Condition item;
    for (int i = 0; i < key.size(); ++i)
        item &= Condition::equals(spec(state).book.key.at(i), key.at(i));
    const Condition rows = item && r.rows;
    const QString sql = QStringLiteral("SELECT djrq, djlx, djbm, ckmc, hpbm, hpmc, hpdj, hpdw, dwmc, zymc, djid, cklx, hpsl, "
                                       "shpsl, hpje FROM warehouse INDEXED BY ix_warehouse_goods WHERE %1")
                            .arg(rows.sqlText());
    for (auto _ : state) {
        double checksum = 0;
        if (!StockFloor::stepRaw(state, cn, sql, rows.params(), checksum))
            return;
        benchmark::DoNotOptimize(checksum);
    }
}

void FirstScreen(benchmark::State &state)
{
    Fixture &f = fixture();
    frmZj_kc2 *form = state.range(0) ? new frmZj_kc2(f.older.get(), 1) : new frmZj_kc2();
    // The window reads on a worker: a refresh ends when its job has handed back.
    const auto settle = [] {
        while (Jobs::activeCount() > 0)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    form->start();
    // Every unit, as the other cases.
    form->findChild<QWidget *>(QStringLiteral("OptionFw_1"))->setProperty("checked", true);
    auto *grid = form->findChild<FlexGrid *>(QStringLiteral("HFlexDat1"));
    QApplication::processEvents();
    settle();
    for (auto _ : state) {
        form->RefreshStock();
        settle();
        grid->viewport()->repaint();
    }
    state.counters["rows"] = grid->Rows() - 1;
    form->closeForm();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("stock");
    QApplication app(argc, argv);
    // The stock ledger's cases at scale 1 only (a longer stock ledger is
    // never made); the bench ledger's month at every scale.
    if (Bench::scale() == 1) {
        fixture(); // the ledger and the hub before any timed loop
        using benchmark::RegisterBenchmark;
        RegisterBenchmark("QueryMonth", QueryMonth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
        RegisterBenchmark("QueryMonthFloor", QueryMonthFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
        RegisterBenchmark("QueryAll", QueryAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
        RegisterBenchmark("QueryAllFloor", QueryAllFloor)
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(5);
        RegisterBenchmark("Detail", Detail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
        RegisterBenchmark("DetailFloor", DetailFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
        RegisterBenchmark("FirstScreen", FirstScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
        for (const std::string b : {"", "older-"}) {
            const std::string arg = b.empty() ? "/0" : "/1";
            Bench::timeGoal("stock/" + b + "query-month", "QueryMonth" + arg, 1000);
            Bench::ratioGoal("stock/" + b + "query-month", "QueryMonth" + arg, "QueryMonthFloor" + arg, 2);
            Bench::timeGoal("stock/" + b + "query-all", "QueryAll" + arg, 1000);
            Bench::ratioGoal("stock/" + b + "query-all", "QueryAll" + arg, "QueryAllFloor" + arg, 2);
            Bench::timeGoal("stock/" + b + "detail", "Detail" + arg, 50);
            Bench::ratioGoal("stock/" + b + "detail", "Detail" + arg, "DetailFloor" + arg, 2);
            Bench::timeGoal("stock/" + b + "first-screen", "FirstScreen" + arg, 1000);
        }
    }
    benchmark::RegisterBenchmark("LedgerMonth", LedgerMonth)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
    Bench::growthGoal("stock/query-month-growth", "LedgerMonth/0", 1.2);
    const int status = Bench::run(argc, argv);
    if (Bench::scale() == 1) {
        fixture().older.reset();
        fixture().hub.reset();
    }
    return status;
}
