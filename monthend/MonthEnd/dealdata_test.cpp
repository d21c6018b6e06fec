/*
 * Checks the ledger calculators of DealData against small hand-built ledgers whose figures can be
 * worked out on paper. Each test posts rows through the fixture's helpers, calls the calculators
 * on the same connection and compares the result with a sum written out by voucher. Rows stay in
 * the warehouse table until deleted, so tests that run several cases must empty it, or rebuild the
 * chart, before each case. The expected values are mostly left as unreduced sums, so that a
 * failure can be traced to the row behind each term.
 */
#include "monthend/MonthEnd/dealdata.h"

#include "common/ledgertesting.h"

using namespace DealData;
using mOften::ClosingPeriod;
using mOften::UnitScope;

namespace {

class Calculators : public LedgerTest
{
protected:
    // Rows posted without a netid are expected to count for N1, so a row meant for another unit
    // must override it.
    UnitScope own = UnitScope::unit("N1");
    // No closing bound and no end: every row of the unit counts. The overloads called without a
    // period start at the unit's newest closing instead, which is the same thing while no closing
    // row is posted.
    ClosingPeriod all = ClosingPeriod::everything();

    // A line of voucher `id` (its lines share djid and djbm).
    Row line(const char *id, Row r)
    {
        // A payment is repeated on every line of its voucher and counted once per voucher, so
        // lines meant as one voucher need equal identifying columns. Fields added to the result
        // afterwards replace these, as the djid X1 and X2 in PartnerNetBalance do.
        return r + Row{{"djid", QString::fromLatin1(id)}, {"djbm", QString::fromLatin1(id)}};
    }
};

} // namespace

TEST_F(Calculators, EmptyLedgerGivesZeroEverywhere)
{
    // The chart is needed here: without its roots GetProfit gives 0 whatever the rows, and revenue
    // and cost of sales would not be asked for.
    accounts({{"收入类", {"主营业务收入"}}, {"支出类", {"主营业务成本"}}});
    for (double v : {GetCashBalance(*cn, own, all), GetBankBalance(*cn, own, all), GetStockValue(*cn, own),
                     GetPrepaidBalance(*cn, own, all), GetFixedAssetBalance(*cn, own, all),
                     SumJournalCredits(*cn, own, all), GetPartnerNetBalance(*cn, own, all),
                     GetOpeningCapital(*cn, own, all), GetProfit(*cn, own, all), GetSalesRevenue(*cn, own),
                     GetCostOfSales(*cn, own)})
        EXPECT_EQ(v, 0);
}

// The purchase must lower cash by 100, not by 300 for its three lines.
TEST_F(Calculators, CashAndBankCountEachPaymentOnce)
{
    // A purchase of three lines, each repeating its payment of 100 in cash.
    for (int i = 0; i < 3; ++i)
        post(line("P1", goods("进货", "G", 1, 40) + with("fkje", 100) + with("kmzc", "资产合计") + with("kmmc", "现金")));
    // Expenses and general income carry their amount in fyje, so fkje is left 0; receipts and
    // payments below use fkje.
    post(money("费用开支", nullptr, 0, "2023-06-11 09:00:00", "银行存款") + with("fyje", 80));
    post(money("一般收入", nullptr, 0, "2023-06-11 09:00:00", "现金") + with("fyje", 50));
    post(money("收款", "甲", 30));
    post(money("付款", "乙", 20, "2023-06-11 09:00:00", "银行存款"));
    // A prepaid expense paid from cash is an expense-side line.
    post(money("待摊费用发生", nullptr, 12, "2023-06-11 09:00:00", "现金", "支出类"));
    // Another account, another unit: not counted.
    post(money("收款", "甲", 999, "2023-06-11 09:00:00", "现金") + with("netid", "N2"));
    // Own unit but neither cash nor bank, so this 999 must show in none of the three sums.
    post(money("收款", "甲", 999, "2023-06-11 09:00:00", "其他货币"));
    EXPECT_DOUBLE_EQ(GetCashBalance(*cn, own, all), -100 + 50 + 30 - 12);
    EXPECT_DOUBLE_EQ(GetBankBalance(*cn, own, all), -80 - 20);
    // Over all units only N2's cash receipt joins in: −32 + 999 = 967.
    EXPECT_DOUBLE_EQ(GetCashBalance(*cn, UnitScope::all(), all), -100 + 50 + 30 - 12 + 999);
}

TEST_F(Calculators, AssetsPrepaidJournalAndOpeningCapital)
{
    post(money("待摊费用发生", nullptr, 1200));
    post(money("待摊费用摊销", nullptr, 0) + with("fyje", 100));
    post(money("资产购置", "丙", 0) + with("fyje", 1000));
    post(money("资产折旧", nullptr, 0) + with("fyje", 100));
    // A disposal lowers fixed assets by its fyje, here 0, which leaves 1000 − 100 = 900.
    post(money("资产变卖", "丁", 0) + with("fyje", 0));
    // Only the credit 7 enters SumJournalCredits; with the 5 of the next line that makes 12, and
    // the debit 10 is left out.
    post(money("记帐凭证", nullptr, 10) + with("fyje", 7));
    post(money("记帐凭证", nullptr, 0) + with("fyje", 5) + with("zckmmc", "管理费用"));
    post(goods("药品期初数", "G", 10, 100));
    post(money("应收应付期初数", "甲", 30));
    EXPECT_DOUBLE_EQ(GetPrepaidBalance(*cn, own, all), 1100);
    EXPECT_DOUBLE_EQ(GetFixedAssetBalance(*cn, own, all), 900);
    EXPECT_DOUBLE_EQ(SumJournalCredits(*cn, own, all), 12);
    EXPECT_DOUBLE_EQ(SumJournalCredits(*cn, own, all, Condition::equals("zckmmc", "管理费用")), 5);
    // Opening stock counts by its amount 100, not its quantity 10, plus the partner's opening 30.
    EXPECT_DOUBLE_EQ(GetOpeningCapital(*cn, own, all), 130);
}

TEST_F(Calculators, PartnerNetBalance)
{
    struct Case
    {
        const char *what;
        QList<Row> rows;
        double net;
    };
    // The first sale gives 250 + 250 − 200 = 300; taking the payment per line would give 100. The
    // last case gives 2 × (100 − 40) = 120; merging the two vouchers' equal payments would give
    // 160. An asset purchase owes its fyje, where goods owe their hpje.
    const Case cases[] = {
        {"sale of 500, 200 received",
         {line("S", goods("销售", "G", 2, 250) + with("fkje", 200)), line("S", goods("销售", "H", 1, 250) + with("fkje", 200))},
         300},
        {"purchase of 500, 200 paid", {line("P", goods("进货", "G", 5, 500) + with("fkje", 200))}, -300},
        {"sales return refunded", {line("R", goods("销售退货", "G", 1, 50) + with("fkje", 50))}, 0},
        {"opening balance", {money("应收应付期初数", "甲", 70)}, 70},
        {"asset bought on credit", {line("A", money("资产购置", "丙", 0) + with("fyje", 1000))}, -1000},
        // Two vouchers alike in number, day, type and payment are two.
        {"two vouchers of one number",
         {line("X", goods("销售", "G", 1, 100) + with("fkje", 40)) + with("djid", "X1"),
          line("X", goods("销售", "G", 1, 100) + with("fkje", 40)) + with("djid", "X2")},
         120},
    };
    for (const Case &c : cases) {
        // Without this the rows of earlier cases would add to the net.
        cn->Execute("DELETE FROM warehouse");
        for (const Row &r : c.rows)
            post(r);
        EXPECT_DOUBLE_EQ(GetPartnerNetBalance(*cn, own, all), c.net) << c.what;
    }
}

TEST_F(Calculators, RevenueAndStockValue)
{
    post(goods("销售", "G", 3, 100));
    post(goods("销售退货", "G", 2, 30));
    post(goods("药品期初数", "G", -1, -40)); // never a sale
    EXPECT_DOUBLE_EQ(GetSalesRevenue(*cn, own), 70);

    cn->Execute("DELETE FROM warehouse");
    post(goods("进货", "G", 10, 50));
    post(goods("进货退货", "G", 2, 10));
    post(goods("销售", "G", 3, 30));
    post(goods("销售", "K", 3, 30)); // went out only: adds nothing
    // Net inbound is 10 − 2 = 8 for 50 − 10 = 40, an average of 5; 8 − 3 = 5 remain, worth 25. K
    // has no inbound row to give it a cost.
    EXPECT_DOUBLE_EQ(GetStockValue(*cn, own), 25);
}

TEST_F(Calculators, CostOfSalesAtTheRunningAverage)
{
    struct Case
    {
        const char *what;
        QList<Row> rows;
        double cost;
    };
    // The average runs over all inbound so far, not over what is left in stock: in "moving
    // average" the second sale costs (10 + 30) / 2 = 20, although the unit remaining was bought
    // for 30. A purchase return reduces both totals, (100 − 22) / (10 − 2) = 9.75, and when
    // nothing inbound is left the cost is 0. A sales return takes back 11 of 33, leaving 22.
    const Case cases[] = {
        // The period's sales only: 3 × 11.
        {"the period's sales",
         {goods("销售", "X", 5, 75, "2023-05-20 10:00:00"),
          goods("物流月结", "X", -5, -75, "2023-05-31 23:00:00") + with("shpsl", 0) + with("shpdj", 0),
          goods("进货", "X", 10, 100, "2023-06-02 10:00:00"), goods("进货", "X", 10, 120, "2023-06-03 10:00:00"),
          goods("销售", "X", 3, 45, "2023-06-04 10:00:00")},
         33},
        {"one returned",
         {goods("进货", "X", 10, 100, "2023-06-02 10:00:00"), goods("进货", "X", 10, 120, "2023-06-03 10:00:00"),
          goods("销售", "X", 3, 45, "2023-06-04 10:00:00"), goods("销售退货", "X", 1, 15, "2023-06-05 10:00:00")},
         22},
        {"purchase return in the average",
         {goods("进货", "X", 10, 100), goods("进货退货", "X", 2, 22), goods("销售", "X", 1, 20, "2023-06-20 10:00:00")},
         9.75},
        {"to the cent", {goods("进货", "X", 3, 100), goods("销售", "X", 1, 50, "2023-06-20 10:00:00")}, 33.33},
        {"fully returned", {goods("进货", "X", 5, 50), goods("进货退货", "X", 5, 50), goods("销售", "X", 1, 9, "2023-06-20 10:00:00")}, 0},
        {"two batches",
         {goods("进货", "X", 10, 100), goods("进货", "X", 10, 200) + with("ph", "B"),
          goods("销售", "X", 1, 30, "2023-06-20 10:00:00"), goods("销售", "X", 1, 30, "2023-06-20 10:00:00") + with("ph", "B")},
         30},
        // Goods bought before a closing carry their cost into the sales after it.
        {"carried cost",
         {goods("物流月结", "X", 4, 40, "2023-05-31 23:00:00") + with("shpsl", 4) + with("shpdj", 40),
          goods("销售", "X", 2, 30, "2023-06-04 10:00:00")},
         20},
        // Each sale at the average of its moment.
        {"moving average",
         {goods("进货", "X", 1, 10, "2023-06-01 10:00:00"), goods("销售", "X", 1, 20, "2023-06-02 10:00:00"),
          goods("进货", "X", 1, 30, "2023-06-03 10:00:00"), goods("销售", "X", 1, 40, "2023-06-04 10:00:00")},
         10 + 20},
        // Purchase returns, negative opening stock and materials are no sales.
        {"no sales",
         {goods("进货", "X", 10, 100), goods("进货退货", "X", 1, 10), goods("药品期初数", "X", -1, -10),
          goods("药品组装", "X", 1, 10) + with("cklx", "原料")},
         0},
    };
    for (const Case &c : cases) {
        cn->Execute("DELETE FROM warehouse");
        for (const Row &r : c.rows)
            post(r);
        // Called without a period, so a 物流月结 row in a case sets the bound: the sale of May 20 is
        // left out, and the average starts from that row's shpsl and shpdj, such as 40 / 4 = 10 in
        // "carried cost".
        EXPECT_NEAR(GetCostOfSales(*cn, own), c.cost, 1e-9) << c.what;
    }
}

TEST_F(Calculators, ProfitOverTheChart)
{
    // Income: revenue 100, surplus 5, other income 7, journal credits 3 on
    // 营业外收入 and 4 on an income account of another name. Expense: cost of
    // sales 60 (6 at 10), 营业费用 2 + 1 + 10 + journal 1, 管理费用 20 + 6,
    // 财务费用 3, journal 9 − 2 on an expense account of another name.
    post(goods("进货", "G", 10, 100, "2023-06-01 10:00:00"));
    post(goods("销售", "G", 6, 100, "2023-06-02 10:00:00"));
    // Surplus and loss name no account here; their voucher type alone puts them under 营业外收入 and
    // 营业费用.
    post(goods("盘点报溢", "H", 1, 5));
    post(goods("盘点报损", "H", 1, 1));
    post(money("一般收入", nullptr, 0) + with("fyje", 7) + with("zckmmc", "营业外收入"));
    post(money("记帐凭证", nullptr, 0) + with("fyje", 3) + with("zcbm", "收入类") + with("zckmmc", "营业外收入"));
    post(money("记帐凭证", nullptr, 0) + with("fyje", 4) + with("zcbm", "收入类") + with("zckmmc", "其他收入"));
    post(money("待摊费用摊销", nullptr, 0, "2023-06-10 10:00:00", "营业费用") + with("fyje", 2));
    post(money("费用开支", nullptr, 0) + with("fyje", 10) + with("zckmmc", "营业费用"));
    post(money("记帐凭证", nullptr, 1) + with("zcbm", "支出类") + with("zckmmc", "营业费用"));
    post(money("费用开支", nullptr, 0) + with("fyje", 20) + with("zckmmc", "管理费用"));
    // Depreciation is booked on 固定资产 yet counts under 管理费用, making 20 + 6 = 26.
    post(money("资产折旧", nullptr, 0) + with("fyje", 6) + with("zckmmc", "固定资产"));
    post(money("费用开支", nullptr, 0) + with("fyje", 3) + with("zckmmc", "财务费用"));
    post(money("记帐凭证", nullptr, 9) + with("fyje", 2) + with("zcbm", "支出类") + with("zckmmc", "其他支出"));
    post(money("记帐凭证", nullptr, 50) + with("zcbm", "支出类") + with("zckmmc", "下级")); // a deeper account
    // 119 − 110 = 9. The 50 on 下级 is absent because profit reads the direct children of the roots
    // only.
    const double income = 100 + 5 + 7 + 3 + 4, expense = 60 + 14 + 26 + 3 + 7;

    struct Case
    {
        const char *what;
        QStringList incomeChildren, expenseChildren;
        double profit;
    };
    const QStringList allIncome = {"主营业务收入", "营业外收入", "其他收入"};
    const QStringList allExpense = {"主营业务成本", "营业费用", "管理费用", "财务费用", "其他支出"};
    // A child listed twice counts twice (109), and one left out drops its figure (69 without cost
    // of sales). A child bearing the root's name has no rows of its own and changes nothing.
    const Case cases[] = {
        {"the whole chart", allIncome, allExpense, income - expense},
        {"names trimmed", allIncome, {"主营业务成本", " 营业费用 ", "管理费用", "财务费用", "其他支出"}, income - expense},
        {"twice the revenue", allIncome + QStringList{"主营业务收入"}, allExpense, income + 100 - expense},
        {"without cost of sales", allIncome, {"营业费用", "管理费用", "财务费用", "其他支出"}, income - expense + 60},
        {"an expense child named as its root", allIncome, allExpense + QStringList{"支出类"}, income - expense},
    };
    for (const Case &c : cases) {
        // Only the chart changes between cases; the ledger rows posted above serve them all.
        cn->Execute("DELETE FROM BaseHjkm");
        accounts({{"收入类", c.incomeChildren}, {"支出类", c.expenseChildren}});
        // The deeper account sits below 管理费用.
        cn->Execute("INSERT INTO BaseHjkm (MyID, Kmmc, Kmzl) SELECT 'D1', '下级', MyID || '\\' || "
                    "(SELECT MyID FROM BaseHjkm WHERE Kmmc = '管理费用') FROM BaseHjkm WHERE Kmmc = '支出类'");
        EXPECT_NEAR(GetProfit(*cn, own, all), c.profit, 1e-9) << c.what;
    }
    cn->Execute("DELETE FROM BaseHjkm");
    // The ledger still holds its rows, so the 0 comes from the missing roots alone.
    EXPECT_EQ(GetProfit(*cn, own, all), 0) << "no roots";
}
