// The goods-movement analyses on the shared ledger of a million rows, with
// closings at the ends of its last two whole months (made by the closing
// run, which records what they carry for the profit) and, in the month after
// them, 50,000 more sales lines and 20,000 more purchase lines (copies of
// earlier lines, removed at the end):
//   ProfitRefresh    the profit analysis of that month (every unit): the run,
//                    the summary's texts and the first item's detail
//   SalesRefresh     the same for the sales analysis
//   PurchaseRefresh  the same for the purchase analysis
//   ProfitFloor, SalesFloor, PurchaseFloor
//                    the raw SQL reading exactly the rows and columns each
//                    figure needs through the index that serves it (the
//                    ledger's period index, which carries the goods columns;
//                    the goods index for the item's lines), stepped on SQLite
//                    itself: the sales and purchase lines of the month, the
//                    profit's lines since the closing and what the closing
//                    carried, and the first item's lines
//   RowChange        the detail of one summary line after another
//   Fifo             100,000 takes against 20,000 layers of 2,000 keys
//   FifoDoubled      200,000 takes against 40,000 layers of 4,000 keys
//
//   time analyses/profit-refresh <ms> goal 500, ratio over its floor goal 2
//   (and the same for sales and purchase)
//   time analyses/row-change <ms> goal 100
//   time analyses/fifo <ms> goal 1000
//   ratio analyses/fifo-doubled <FifoDoubled / Fifo> goal 2.3
//   ratio analyses/profit-growth <ProfitRefresh at PLUME_BENCH_SCALE=5 /
//         at scale 1> goal 1.2 (and the same for sales and purchase): the
//         same month after five times the history
//   time analyses/profit-first-progress <ms> goal 200: the window of the
//        month open, 刷新 clicked, to the first painted progress (median of
//        5, Bench::measureJob; the run reads on a worker)
//   time analyses/profit-longest-stall <ms> goal 100: the longest time the
//        painting thread stayed away from its event loop meanwhile, the
//        result shown included (and the same for sales and purchase)
//
// Run: scripts/bench analyses_bench.

#include "reports/AnalysisFrame/analysisengine.h"
#include "reports/AnalysisFrame/analysisform.h"
#include "reports/AnalysisFrame/analysisrules.h"
#include "reports/AnalysisFrame/fifomatcher.h"

#include "monthend/MonthEnd/closingrun.h"

#include "common/closingperiod.h"

#include "bench/support/benchsupport.h"
#include "bench/support/closings.h"
#include "bench/support/jobtiming.h"
#include "bench/support/ledger.h"

#include "controls/KVTbutton/buttoncore.h"
#include "core/Jobs/jobs.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using mOften::UnitScope;
using Analysis::Kind;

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

void refresh(benchmark::State &state, Kind kind)
{
    for (auto _ : state) {
        const Analysis::Result r = Analysis::run(cn(), kind, g_filter);
        benchmark::DoNotOptimize(Analysis::summaryRows(r).size());
        benchmark::DoNotOptimize(Analysis::detailRows(cn(), r, 0).size());
    }
}

void ProfitRefresh(benchmark::State &state) { refresh(state, Kind::Profit); }
void SalesRefresh(benchmark::State &state) { refresh(state, Kind::Sales); }
void PurchaseRefresh(benchmark::State &state) { refresh(state, Kind::Purchase); }

// Steps a statement on SQLite itself and reads every column of every row:
// numbers as doubles, the rest as text.
double stepRaw(const QString &sql, const VariantList &params)
{
    sqlite3 *db = cn().handle();
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    Bench::bindRow(st, params);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
            else
                sum += sqlite3_column_double(st, c);
        }
    }
    sqlite3_finalize(st);
    return sum;
}

// The first item's lines in the period, found on the goods index.
double firstItemLines(const Condition &period)
{
    QString code, name;
    cn().forEachRow(QStringLiteral("SELECT hpbm, hpmc FROM warehouse WHERE %1 LIMIT 1").arg(period.sqlText()),
                    period.params(), [&](const VariantList &v) {
                        code = v.at(0).toText();
                        name = v.at(1).toText();
                        return false;
                    });
    const Condition item = Condition::equals(QStringLiteral("hpbm"), code) && Condition::equals(QStringLiteral("hpmc"), name);
    return stepRaw(QStringLiteral("SELECT djrq, djlx, djbm, ckmc, dwmc, hpbm, hpmc, hpdw, djid, cklx, zymc, hpdj, hpsl, "
                                  "shpsl, hpje FROM (SELECT rowid AS r FROM warehouse WHERE %1) AS item CROSS JOIN "
                                  "warehouse ON warehouse.rowid = item.r WHERE %2")
                       .arg(item.sqlText(), period.sqlText()),
                   item.params() + period.params());
}

// The sales or purchase floor: the month's lines of the kind's types, the
// columns that decide whether and how a line counts, and the first item's
// lines.
void sumsFloor(benchmark::State &state, Kind kind)
{
    const Condition rows = Analysis::Rules::types(kind) &&
                           Condition::between(QStringLiteral("djrq"), g_start + QStringLiteral(" 00:00:00"),
                                              g_end + QStringLiteral(" 23:59:59"));
    for (auto _ : state) {
        const Condition since = Analysis::startingClosings(cn(), g_filter).since(UnitScope::all(), rows);
        double sum = stepRaw(QStringLiteral("SELECT hpbm, hpmc, hpgg, hpmaindw, djlx, hpsl, cklx, shpsl, hpje "
                                            "FROM warehouse WHERE %1")
                                 .arg(since.sqlText()),
                             since.params());
        sum += firstItemLines(since);
        benchmark::DoNotOptimize(sum);
    }
}

void SalesFloor(benchmark::State &state) { sumsFloor(state, Kind::Sales); }
void PurchaseFloor(benchmark::State &state) { sumsFloor(state, Kind::Purchase); }

// The profit floor: the lines of the profit's types since the closing before
// the month (the month's and the days before it in the closing's month),
// the columns of their stock key, moment and side, what the closing carried
// for every stock key, and the first item's lines of the month.
void ProfitFloor(benchmark::State &state)
{
    const Condition types = Analysis::Rules::types(Kind::Profit) &&
                            Condition::compare(QStringLiteral("djrq"), QStringLiteral("<="), g_end + QStringLiteral(" 23:59:59"));
    for (auto _ : state) {
        const mOften::ClosingPeriod period = Analysis::startingClosings(cn(), g_filter);
        const Condition since = period.since(UnitScope::all(), types);
        double sum = stepRaw(QStringLiteral("SELECT netid, hpbm, hpmc, hpgg, ckmc, ph, hpmaindw, djrq, djlx, hpsl, cklx, "
                                            "shpsl, hpje FROM warehouse WHERE %1")
                                 .arg(since.sqlText()),
                             since.params());
        const QHash<QString, QString> bounds = period.bounds();
        for (auto it = bounds.cbegin(); it != bounds.cend(); ++it)
            sum += stepRaw(QStringLiteral("SELECT netid, hpbm, hpmc, hpgg, ckmc, ph, hpmaindw, sshpsl, lrje, kcsl, kcje, "
                                          "qksl, ckrq FROM Zj_ProfitCarry WHERE netid = ? AND djrq = ?"),
                           {it.key(), it.value()});
        sum += firstItemLines(since && Condition::compare(QStringLiteral("djrq"), QStringLiteral(">="),
                                                          g_start + QStringLiteral(" 00:00:00")));
        benchmark::DoNotOptimize(sum);
    }
}

void RowChange(benchmark::State &state)
{
    const Analysis::Result r = Analysis::run(cn(), Kind::Sales, g_filter);
    int line = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Analysis::detailRows(cn(), r, line).size());
        line = (line + 97) % std::max<int>(1, int(r.lines.size()));
    }
}

// Layers of `keys` stock keys (`layers` in all, oldest first) and `takes`
// outbound groups taking from them in turn.
void fifo(benchmark::State &state, int keys, int layers, int takes)
{
    QStringList names;
    for (int i = 0; i < keys; ++i)
        names << QStringLiteral("HP%1\x1f药%1\x1f").arg(i);
    for (auto _ : state) {
        FifoMatcher m;
        std::vector<int> ids;
        for (const QString &n : names)
            ids.push_back(m.key(n));
        for (int i = 0; i < layers; ++i)
            m.addLayer(ids[size_t(i % keys)], 10 + i % 7, (10 + i % 7) * (5 + i % 11));
        double cost = 0;
        for (int i = 0; i < takes; ++i)
            cost += m.take(ids[size_t(i % keys)], 1 + i % 3);
        benchmark::DoNotOptimize(cost);
    }
}

void Fifo(benchmark::State &state) { fifo(state, 2000, 20000, 100000); }
void FifoDoubled(benchmark::State &state) { fifo(state, 4000, 40000, 200000); }

// The window of each analysis as the user meets it: opened (its first run,
// over every day, waited for untimed), the month's days and every unit set,
// 刷新 clicked: the time to the first painted progress and the longest
// stall of the painting thread until the result is shown, medians of 5.
void windowResponse(const char *name, const AnalysisSpec &spec)
{
    auto *form = new AnalysisForm(spec);
    form->start();
    while (Jobs::activeCount() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    form->findChild<QLineEdit *>(QStringLiteral("txtDat_2"))->setText(g_start);
    form->findChild<QLineEdit *>(QStringLiteral("txtDat_3"))->setText(g_end);
    form->findChild<QRadioButton *>(QStringLiteral("OptionFw_1"))->setChecked(true);
    auto *refresh = form->findChild<ButtonCore *>(QStringLiteral("cmdRe"));
    std::vector<double> first, stall;
    for (int i = 0; i < 5; ++i) {
        const Bench::JobTimes t = Bench::measureJob([refresh] { emit refresh->Click(); });
        first.push_back(t.firstProgressMs);
        stall.push_back(t.longestStallMs);
    }
    form->closeForm();
    delete form;
    QCoreApplication::processEvents();
    const std::string figure = std::string("analyses/") + name;
    Bench::printTime(figure + "-first-progress", Bench::median(first), 200);
    Bench::printTime(figure + "-longest-stall", Bench::median(stall), 100);
}

BENCHMARK(ProfitRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ProfitFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SalesRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SalesFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PurchaseRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PurchaseFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RowChange)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Fifo)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(FifoDoubled)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("analyses");
    QApplication app(argc, argv);
    prepare();
    auto hub = std::make_unique<clsMemory>();
    hub->setSys(HubSys::CompanyName, QStringLiteral("本公司"));
    for (const char *kind : {"Profit", "Sales", "Purchase"}) {
        const std::string k(kind), figure = "analyses/" + QString::fromLatin1(kind).toLower().toStdString() + "-refresh";
        Bench::timeGoal(figure, k + "Refresh", 500);
        Bench::ratioGoal(figure, k + "Refresh", k + "Floor", 2);
        Bench::growthGoal("analyses/" + QString::fromLatin1(kind).toLower().toStdString() + "-growth", k + "Refresh",
                          1.2);
    }
    Bench::timeGoal("analyses/row-change", "RowChange", 100);
    Bench::timeGoal("analyses/fifo", "Fifo", 1000);
    Bench::ratioGoal("analyses/fifo-doubled", "FifoDoubled", "Fifo", 2.3);
    const int rc = Bench::run(argc, argv);
    windowResponse("profit", profitAnalysis());
    windowResponse("sales", salesAnalysis());
    windowResponse("purchase", purchaseAnalysis());
    hub.reset();
    Bench::removeRowsAbove(cn(), Bench::ledger().rows);
    cn().Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID LIKE 'BENCH%'"));
    return rc;
}
