// The summary reports on the shared ledger of a million rows (two units of
// the stand-alone network, 5,000 goods, one partner and one salesman), with
// 20,000 expense, 20,000 general income and 6,000 asset lines added before
// the closings at the ends of the last two whole months (the month-end
// set-up):
//   SummaryRefresh  one refresh of each of the four members (expense and
//                   income by type, fixed assets, partner balances of every
//                   unit: from the newest closing on), each with the detail
//                   of its first row
//   SummariesFloor  the same aggregations as one grouped SQL pass each over
//                   the rows they read, through the index on type, unit and
//                   day
//   CompanyOverview the company overview of every unit, all dates: totals,
//                   months and the stock value
//   OverviewFloor   what it reads, raw: the day sums grouped by type and
//                   month, and the stock value's rows from the newest
//                   closing on (its goods rows included) grouped by item
//   Salesman        one salesman's month
//   SalesmanFloor   the same rows read by one SQL pass
//   PartnerDetail   a partner's detail on a row change (from the rows a
//                   refresh from the ledger's first day read: the partner's
//                   200,000 vouchers)
//   ExpenseDetail   an expense type's detail on a row change (a query)
//
//   ratio reports/summaries <SummaryRefresh / SummariesFloor> goal 2
//   time reports/summaries <ms> goal 1000
//   ratio reports/overview <CompanyOverview / OverviewFloor> goal 2
//   time reports/overview <ms> goal 1000
//   ratio reports/salesman <Salesman / SalesmanFloor> goal 2
//   time reports/salesman <ms> goal 1000
//   time reports/partner-detail <ms> goal 100
//   time reports/expense-detail <ms> goal 100
//
// Run: scripts/bench summaries_bench.

#include "reports/Summaries/ledgerdays.h"
#include "reports/Summaries/summaries.h"

#include "common/closingperiod.h"
#include "common/stockbook.h"

#include "bench/support/benchsupport.h"
#include "bench/support/closings.h"
#include "bench/support/ledger.h"

#include "core/PlumeSuperData/connection.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace Summaries;
using mOften::UnitScope;

Connection &cn()
{
    return *Bench::ledger().encrypted;
}

void removeAbove(qint64 mark) { Bench::removeRowsAbove(cn(), mark); }

// The money and asset lines the shared ledger lacks, then the closings;
// the overview's day sums made before the timing.
void prepare()
{
    Bench::prepareClosings(cn(), true, true);
    LedgerDays::ensure(cn());
}

const QDate SalesMonth(2023, 6, 1);

void SummaryRefresh(benchmark::State &state)
{
    for (auto _ : state) {
        int rows = 0;
        for (const char *type : {"费用开支", "一般收入"}) {
            const Table t = typeSummary(cn(), TypeFilter{QString::fromUtf8(type), "", "", {}, {}});
            rows += int(t.rows.size());
            rows += int(typeDetail(cn(), QString::fromUtf8(type), "", t.value(0, "fylx").toText()).rows.size());
        }
        const Table assets = assetSummary(cn(), AssetFilter{"", "", {}, {}});
        rows += int(assetDetail(cn(), "", assets.value(0, "zcmc").toText()).rows.size());
        const PartnerBalances b = PartnerBalances::compute(cn(), PartnerFilter{UnitScope::all(), "", {}, {}});
        const Table partners = b.summary();
        rows += int(b.detail(partners.value(0, "dwmc").toText()).rows.size());
        benchmark::DoNotOptimize(rows);
    }
}

double grouped(const QString &sql)
{
    double sum = 0;
    cn().forEachRow(sql, {}, [&](const VariantList &r) {
        sum += r.last().toNumber();
        return true;
    });
    return sum;
}

void SummariesFloor(benchmark::State &state)
{
    for (auto _ : state) {
        double sum = 0;
        for (const char *type : {"费用开支", "一般收入"}) {
            sum += grouped(QStringLiteral("SELECT fylx, djlx, total(fyje) FROM warehouse WHERE djlx = '%1' AND "
                                          "netid = '' GROUP BY 1, 2")
                               .arg(QString::fromUtf8(type)));
            sum += grouped(QStringLiteral("SELECT djrq, fyje FROM warehouse WHERE djlx = '%1' AND netid = '' AND "
                                          "fylx = '类型0'")
                               .arg(QString::fromUtf8(type)));
        }
        sum += grouped(QStringLiteral("SELECT zcmc, djlx, total(hpsl), total(fyje) FROM warehouse WHERE djlx IN "
                                      "('资产购置', '资产变卖', '资产折旧') AND netid = '' GROUP BY 1, 2"));
        sum += grouped(QStringLiteral("SELECT djrq, fyje FROM warehouse WHERE djlx IN ('资产购置', '资产变卖', "
                                      "'资产折旧') AND netid = '' AND zcmc = '资产0'"));
        const Condition partners = mOften::ClosingPeriod::newest(cn()).from(
            UnitScope::all(), Condition::sql(QStringLiteral("djlx IN ('进货', '进货退货', '销售', '销售退货', '付款', "
                                                            "'收款', '应收应付期初数', '钱流月结')")));
        cn().forEachRow(QStringLiteral("SELECT dwmc, djrq, djlx, djbm, djid, ckmc, cklx, netid, fkje, total(hpje) "
                                       "FROM warehouse WHERE %1 GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9")
                            .arg(partners.sqlText()),
                        partners.params(), [&](const VariantList &r) {
                            sum += r.last().toNumber();
                            return true;
                        });
        benchmark::DoNotOptimize(sum);
    }
}

void CompanyOverview(benchmark::State &state)
{
    for (auto _ : state) {
        const Overview o = Overview::compute(cn(), OverviewFilter{UnitScope::all(), {}, {}});
        benchmark::DoNotOptimize(o.texts().size() + o.months(QStringLiteral("2023"), true).size());
    }
}

// What the overview of all dates reads, raw: the day sums grouped by type
// and month, and the stock value's rows (from each unit's newest closing,
// its goods rows included) grouped by item.
void OverviewFloor(benchmark::State &state)
{
    const StockBook::StockVariant &variant = StockBook::stockValue();
    const QString key = variant.key.join(QStringLiteral(", "));
    for (auto _ : state) {
        double sum = grouped(QStringLiteral("SELECT djlx, substr(day, 1, 7), total(hpje), total(fkje), total(fyje), "
                                            "total(once) FROM Zj_LedgerDays GROUP BY 1, 2"));
        const Condition stock = mOften::ClosingPeriod::newest(cn()).from(UnitScope::all(), StockBook::kinds(variant));
        cn().forEachRow(QStringLiteral("SELECT netid, %1, total(hpsl), total(hpje) FROM warehouse WHERE %2 "
                                       "GROUP BY netid, %1")
                            .arg(key, stock.sqlText()),
                        stock.params(), [&](const VariantList &r) {
                            sum += r.last().toNumber();
                            return true;
                        });
        benchmark::DoNotOptimize(sum);
    }
}

void Salesman(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            salesmanMonth(cn(), SalesMonth.year(), SalesMonth.month(), QStringLiteral("张三")).rows.size());
}

void SalesmanFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(grouped(QStringLiteral(
            "SELECT djrq, djlx, djid, hpbm, hpmc, hpgg, hpdw, hpsl, hpdj, hpje, hpxx FROM warehouse WHERE "
            "djlx = '销售' AND zymc = '张三' AND djrq >= '2023-06-01' AND djrq < '2023-07-01'")));
}

void PartnerDetail(benchmark::State &state)
{
    const PartnerBalances b =
        PartnerBalances::compute(cn(), PartnerFilter{UnitScope::all(), "", Bench::ledgerDay(0), {}});
    const QString partner = b.summary().value(0, "dwmc").toText();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.detail(partner).rows.size());
}

void ExpenseDetail(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            typeDetail(cn(), QStringLiteral("费用开支"), QString(), QStringLiteral("类型7")).rows.size());
}

BENCHMARK(SummaryRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SummariesFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CompanyOverview)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OverviewFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Salesman)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SalesmanFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PartnerDetail)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ExpenseDetail)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    prepare();
    Bench::ratioGoal("reports/summaries", "SummaryRefresh", "SummariesFloor", 2);
    Bench::timeGoal("reports/summaries", "SummaryRefresh", 1000);
    Bench::ratioGoal("reports/overview", "CompanyOverview", "OverviewFloor", 2);
    Bench::timeGoal("reports/overview", "CompanyOverview", 1000);
    Bench::ratioGoal("reports/salesman", "Salesman", "SalesmanFloor", 2);
    Bench::timeGoal("reports/salesman", "Salesman", 1000);
    Bench::timeGoal("reports/partner-detail", "PartnerDetail", 100);
    Bench::timeGoal("reports/expense-detail", "ExpenseDetail", 100);
    const int rc = Bench::run(argc, argv);
    removeAbove(Bench::ledger().rows);
    cn().Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID LIKE 'BENCH%'"));
    return rc;
}
