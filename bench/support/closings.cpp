/*
 * Prepares the shared ledger for the benchmarks of month-end closings and reports, and reads it
 * raw for their floor. prepareClosings() ties the set-up together: chart, clean-up, optional
 * summary lines, then one or two closings. It finds what earlier runs added to the warehouse table
 * by rowid, above the ledger's own row count, while the chart is recognised by its BENCH ids.
 * sheetFloor() builds its two conditions from a closing period and hands them to rawPass().
 */
#include "bench/support/closings.h"

#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"

#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"

#include <QDate>
#include <QStringList>

#include <sqlite3.h>

namespace Bench {

void writeChart(Connection &c)
{
    c.Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID LIKE 'BENCH%'"));
    const QList<std::pair<QString, QStringList>> chart = {
        {"资产合计", {"现金", "银行存款", "库存商品", "应收账款", "待摊费用", "固定资产"}},
        {"负债合计", {"应付账款", "短期借款"}},
        {"收入类", {"主营业务收入", "营业外收入"}},
        {"支出类", {"主营业务成本", "营业费用", "管理费用", "财务费用"}}};
    // One counter numbers roots and accounts alike: 资产合计 is BENCH1 with its accounts BENCH2 to
    // BENCH7, and 负债合计 follows as BENCH8. Each account carries its root's id in Kmzl, where a root
    // has an empty text.
    int n = 0;
    for (const auto &[root, children] : chart) {
        const QString id = QStringLiteral("BENCH%1").arg(++n);
        c.Execute(QStringLiteral("INSERT INTO BaseHjkm (MyID, KmBm, Kmmc, Kmzl) VALUES (?, ?, ?, '')"),
                  {id, QString::number(n), root});
        for (const QString &child : children) {
            const QString childId = QStringLiteral("BENCH%1").arg(++n);
            c.Execute(QStringLiteral("INSERT INTO BaseHjkm (MyID, KmBm, Kmmc, Kmzl) VALUES (?, ?, ?, ?)"),
                      {childId, QString::number(n), child, id});
        }
    }
}

MonthEnds lastMonthEnds()
{
    // Rows count from 1 and vouchers from 0, hence the minus one before dividing by the lines per
    // voucher.
    const QDate last = ledgerDay(int((ledger().rows - 1) / LedgerLinesPerVoucher));
    const QDate monthStart(last.year(), last.month(), 1);
    // The month of the last day is taken as unfinished, even if that day ends it. A ledger ending
    // on 2024-03-15 gives 2024-02-29 as the end and 2024-01-31 as the previous one.
    const QDate end = monthStart.addDays(-1), previous = QDate(end.year(), end.month(), 1).addDays(-1);
    const QString time = QStringLiteral(" 23:59:59");
    return {previous.toString(QStringLiteral("yyyy-MM-dd")) + time, end.toString(QStringLiteral("yyyy-MM-dd")) + time};
}

MonthEnd::ClosingHeader closingHeader(const QString &end, const QString &batch)
{
    // The batch comes first here but second in the parameters; both are texts, so the compiler
    // would not notice a swap.
    return MonthEnd::ClosingHeader{batch, end, QString(), QString(), QStringLiteral("本单位"), QStringLiteral("U1"),
                                   QStringLiteral("张三")};
}

void removeRowsAbove(Connection &cn, qint64 mark)
{
    // Relies on the rows to keep having rowids up to `mark`.
    cn.Execute(QStringLiteral("DELETE FROM warehouse WHERE rowid > ?"), {mark});
}

void addSummaryLines(Connection &cn)
{
    const int n = sized(20000, 2000);
    // The marks take, in order, the number of lines, the type, the voucher id's prefix and the
    // line id's prefix. Integer division puts up to three lines on a voucher: i = 3, 4 and 5 all
    // give "BF1". The days run from 2022-01-01 through 1,399 days later and then start over.
    const QString lines = QStringLiteral(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
        "INSERT INTO warehouse (djlx, djid, myid, netid, djrq, fylx, zcmc, hpsl, fyje, fkje, zymc) "
        "SELECT ?, ? || (i / 3), ? || i, '', date('2022-01-01', '+' || (i % 1400) || ' days') || ' 10:00:00', "
        "'类型' || (i % 20), '资产' || (i % 50), i % 3, i % 100, i % 50, '张三' FROM k");
    cn.Execute(lines, {n, QStringLiteral("费用开支"), QStringLiteral("BF"), QStringLiteral("BFM")});
    cn.Execute(lines, {n, QStringLiteral("一般收入"), QStringLiteral("BS"), QStringLiteral("BSM")});
    // The three types share the voucher prefix BZ, so the type is put into the line id to keep
    // those ids apart.
    for (const char *type : {"资产购置", "资产变卖", "资产折旧"})
        cn.Execute(lines, {n / 10, QString::fromUtf8(type), QStringLiteral("BZ"), QStringLiteral("BZM%1").arg(type)});
}

MonthEnds prepareClosings(Connection &cn, bool closeLast, bool summaryLines)
{
    writeChart(cn);
    const MonthEnds ends = lastMonthEnds();
    // Comes before anything is added, so that closings and summary lines of an earlier run neither
    // pile up nor enter the new closings. The summary lines go in next, ahead of both closings.
    removeRowsAbove(cn, ledger().rows);
    if (summaryLines)
        addSummaryLines(cn);
    MonthEnd::RunClosing(cn, closingHeader(ends.previous, QStringLiteral("BENCH-PREV")), {});
    if (closeLast)
        MonthEnd::RunClosing(cn, closingHeader(ends.end, QStringLiteral("BENCH-END")), {});
    return ends;
}

VariantList typeList(std::initializer_list<const char *> list)
{
    VariantList out;
    for (const char *t : list)
        out << QString::fromUtf8(t);
    return out;
}

double rawPass(Connection &cn, const Condition &rows, const QString &columns)
{
    double sum = 0;
    // Both texts go into one arg() call, so a "%1" inside the columns or the condition is not
    // replaced in turn. The condition's values are bound separately.
    cn.forEachRawRow(QStringLiteral("SELECT %1 FROM warehouse WHERE %2").arg(columns, rows.sqlText()), rows.params(),
                     [&](sqlite3_stmt *row) {
                         const int n = sqlite3_column_count(row);
                         for (int i = 0; i < n; ++i) {
                             // Adding up text lengths and numbers makes the pass use every column
                             // it reads; a NULL counts as 0. The sum has no meaning of its own.
                             if (sqlite3_column_type(row, i) == SQLITE_TEXT)
                                 sum += double(sqlite3_column_bytes(row, i));
                             else
                                 sum += sqlite3_column_double(row, i);
                         }
                         return true;
                     });
    return sum;
}

double sheetFloor(Connection &cn, const mOften::UnitScope &unit, const mOften::ClosingPeriod &period)
{
    using namespace VoucherType;
    // The two closing types are absent here because the second pass reads them with fewer columns.
    // Dropping a type would make the floor read less and the ratio over it look worse.
    const VariantList every = typeList({Purchase, PurchaseReturn, Sale, SaleReturn, StocktakeSurplus, StocktakeLoss,
                                        OpeningStock, Assembly, Splitting, TransferIn, TransferOut, Payment, Receipt,
                                        OpeningBalance, Expense, Income, AssetPurchase, AssetSale, Depreciation,
                                        PrepaidIncurred, PrepaidAmortised, Journal});
    const Condition rows = period.since(unit, Condition::in(QStringLiteral("djlx"), every));
    const Condition carried =
        period.closing(unit, Condition::in(QStringLiteral("djlx"), typeList({GoodsClosing, BalanceClosing})));
    return rawPass(cn, rows,
                   QStringLiteral("djlx, netid, djrq, djbm, djid, fkfs, kmzc, kmmc, zcbm, zckmmc, hpbm, hpmc, hpgg, "
                                  "ckmc, ph, hpmaindw, hpsl, cklx, shpdj, hpje, fyje, fkje, shpsl")) +
           rawPass(cn, carried,
                   QStringLiteral("hpbm, hpmc, hpgg, ckmc, ph, hpmaindw, kmzc, kmmc, hpsl, shpsl, shpdj, fkje"));
}

} // namespace Bench
