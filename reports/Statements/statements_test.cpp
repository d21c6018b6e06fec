#include "reports/Statements/statements.h"

#include "monthend/MonthEnd/closingrun.h"
#include "monthend/MonthEnd/dealdata.h"

#include "common/ledgertesting.h"

using namespace Statements;

namespace {

class StatementTest : public LedgerTest
{
public:
    UnitScope own = UnitScope::unit("N1");

    // A chart account: code, name, path (the parent's MyID; "" a root).
    void account(const char *id, const char *code, const char *name, const char *path)
    {
        cn->Execute("INSERT INTO BaseHjkm (MyID, KmBm, Kmmc, Kmzl) VALUES (?, ?, ?, ?)",
                    {QString::fromUtf8(id), QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(path)});
    }

    // The usual chart: both classes and both sides.
    void fullChart()
    {
        accounts({{"资产合计", {"现金", "银行存款", "库存商品", "应收账款"}},
                  {"负债合计", {"应付账款", "短期借款"}},
                  {"收入类", {"主营业务收入", "营业外收入"}},
                  {"支出类", {"主营业务成本", "营业费用", "管理费用", "财务费用"}}});
    }

    void close(const char *end, const char *batch, const char *netid = "N1")
    {
        MonthEnd::RunClosing(*cn,
                             MonthEnd::ClosingHeader{QString::fromLatin1(batch), QString::fromLatin1(end),
                                                     QString::fromLatin1(netid), "总店", "本公司", "U1", "张三"},
                             {});
    }

    // Column `col` (1..4) of each row, joined by "|".
    static QString column(const Rows &rows, int col)
    {
        QStringList out;
        for (const QStringList &r : rows)
            out << r.value(col - 1);
        return out.join('|');
    }

    // The income statement's row of an account (name trimmed) as
    // "period/to date".
    static QString amounts(const Rows &rows, const QString &name)
    {
        for (const QStringList &r : rows)
            if (r.value(1).trimmed() == name)
                return r.value(2) + "/" + r.value(3);
        return "missing " + name;
    }

    Rows income(const StatementPeriod &period = {}, const UnitScope &unit = UnitScope::unit("N1"))
    {
        Rows rows = IncomeStatement::build(*cn);
        IncomeStatement::fill(*cn, rows, unit, period);
        return rows;
    }

    // The balance sheet's value of an account (trimmed) on either side.
    static QString value(const Rows &rows, const QString &name)
    {
        for (const QStringList &r : rows) {
            if (r.value(0).trimmed() == name)
                return r.value(1);
            if (r.value(2).trimmed() == name)
                return r.value(3);
        }
        return "missing " + name;
    }
};

} // namespace

// The rows from the chart: each class (in the chart's order) with its direct
// children after five blanks, an empty row, the profit row.
TEST_F(StatementTest, IncomeRowsFromTheChart)
{
    struct Case
    {
        const char *what;
        std::function<void(StatementTest &)> chart;
        const char *names;
    };
    const QList<Case> cases = {
        {"both classes, expense first",
         [](StatementTest &t) {
             t.account("E", "5", "支出类", "");
             t.account("E1", "501", "主营业务成本", "E");
             t.account("I", "4", "收入类", "");
             t.account("I1", "401", "主营业务收入", "I");
             t.account("A", "1", "资产合计", "");
         },
         "支出类|     主营业务成本|收入类|     主营业务收入||利  润"},
        {"a deeper account and a child named as a class",
         [](StatementTest &t) {
             t.account("I", "4", "收入类", "");
             t.account("I1", "401", "营业外收入", "I");
             t.account("I11", "40101", "罚款收入", "I\\I1");
             t.account("E", "5", "支出类", "");
             t.account("E1", "501", "收入类", "E");
         },
         "收入类|     营业外收入|支出类|     收入类||利  润"},
        {"one class", [](StatementTest &t) { t.account("I", "4", "收入类", ""); }, "收入类||利  润"},
        {"no class", [](StatementTest &t) { t.account("A", "1", "资产合计", ""); }, "|利  润"},
        {"a class without identity lists no account and not 资产合计",
         [](StatementTest &t) {
             t.account("", "4", "收入类", "");
             t.account("A", "1", "资产合计", "");
             t.account("A1", "101", "现金", "A");
         },
         "收入类||利  润"},
        {"the first of two roots of one name",
         [](StatementTest &t) {
             t.account("I", "4", "收入类", "");
             t.account("I1", "401", "主营业务收入", "I");
             t.account("J", "4", "收入类", "");
             t.account("J1", "402", "营业外收入", "J");
         },
         "收入类|     主营业务收入||利  润"},
    };
    for (const Case &c : cases) {
        cn->Execute("DELETE FROM BaseHjkm");
        c.chart(*this);
        const Rows rows = IncomeStatement::build(*cn);
        EXPECT_EQ(column(rows, 2), QString::fromUtf8(c.names)) << c.what;
        // Without amounts until computed.
        EXPECT_EQ(column(rows, 3).remove('|'), "") << c.what;
        Rows filled = rows;
        IncomeStatement::fill(*cn, filled, own, {});
        EXPECT_EQ(filled.last().value(2), "0") << c.what;
    }
    EXPECT_EQ(column(IncomeStatement::build(*cn), 1), "4|401||");
}

// Every row's rule, class totals from the shown amounts, the profit; the
// current mode shows the same figures in both columns, and the profit is
// GetProfit's and the balance sheet's 利润.
TEST_F(StatementTest, IncomeAmountsClassTotalsAndOneProfit)
{
    fullChart();
    account("E9", "599", "其他支出", "R0");
    cn->Execute("UPDATE BaseHjkm SET Kmzl = (SELECT MyID FROM BaseHjkm WHERE Kmmc = '支出类') WHERE MyID = 'E9'");
    post(goods("进货", "G", 10, 100));
    post(goods("销售", "G", 4, 60) + with("fkje", 60) + with("kmzc", "资产合计") + with("kmmc", "现金"));
    post(goods("销售退货", "G", 1, 15, "2023-06-11 10:00:00"));
    post(goods("盘点报溢", "G", 1, 7, "2023-06-12 10:00:00"));
    post(goods("盘点报损", "G", 1, 3, "2023-06-12 10:00:00"));
    post(money("一般收入", nullptr, 0) + with("fyje", 20) + with("zckmmc", "营业外收入"));
    post(money("费用开支", nullptr, 0) + with("fyje", 30) + with("zckmmc", "管理费用"));
    post(money("费用开支", nullptr, 0) + with("fyje", 4) + with("zckmmc", "财务费用"));
    post(money("待摊费用摊销", nullptr, 0) + with("fyje", 5) + with("kmmc", "营业费用"));
    post(money("资产折旧", nullptr, 0) + with("fyje", 6) + with("zckmmc", "固定资产"));
    // Journal lines on their own account by side; a deeper account names its
    // direct child; a credited expense lowers it.
    post(money("记帐凭证", nullptr, 0) + with("zcbm", "收入类") + with("zckmmc", "营业外收入") + with("fyje", 9));
    post(money("记帐凭证", nullptr, 2) + with("zcbm", "支出类") + with("zckmmc", " 其他支出 "));
    post(money("记帐凭证", nullptr, 0) + with("zcbm", "支出类") + with("zckmmc", "其他支出") + with("fyje", 0.5));
    // Another unit: not counted for the own unit.
    post(money("费用开支", nullptr, 0) + with("fyje", 1000) + with("zckmmc", "管理费用") + with("netid", "N2"));

    const Rows rows = income();
    EXPECT_EQ(amounts(rows, "主营业务收入"), "45/45");
    EXPECT_EQ(amounts(rows, "营业外收入"), "36/36");
    EXPECT_EQ(amounts(rows, "主营业务成本"), "30/30");
    EXPECT_EQ(amounts(rows, "营业费用"), "8/8");
    EXPECT_EQ(amounts(rows, "管理费用"), "36/36");
    EXPECT_EQ(amounts(rows, "财务费用"), "4/4");
    EXPECT_EQ(amounts(rows, "其他支出"), "1.5/1.5");
    EXPECT_EQ(amounts(rows, "收入类"), "81/81");
    EXPECT_EQ(amounts(rows, "支出类"), "79.5/79.5");
    EXPECT_EQ(rows.last().value(1), "利  润");
    EXPECT_EQ(rows.last().value(2), "1.5");
    EXPECT_EQ(rows.last().value(3), "1.5");
    EXPECT_DOUBLE_EQ(DealData::GetProfit(*cn, own, ClosingPeriod::everything()), 1.5);
    EXPECT_EQ(value(BalanceSheet::current(*cn, own), "利润"), "1.5");
    // All units.
    EXPECT_EQ(amounts(income({}, UnitScope::all()), "管理费用"), "1036/1036");
}

// The period of a picked closing: up to it (the oldest), between it and the
// unit's previous closing; a voucher dated exactly at a closing belongs to
// it. Closings change no figure of the statement.
TEST_F(StatementTest, IncomePeriods)
{
    fullChart();
    auto fee = [&](double amount, const char *when) {
        post(money("费用开支", nullptr, 0, when) + with("fyje", amount) + with("zckmmc", "管理费用"));
    };
    fee(1, "2023-01-10 10:00:00");
    fee(2, "2023-01-31 23:59:59");
    fee(4, "2023-02-10 10:00:00");
    fee(8, "2023-03-10 10:00:00");
    post(goods("进货", "G", 20, 220, "2023-01-05 10:00:00"));
    post(goods("销售", "G", 5, 100, "2023-01-20 10:00:00"));
    post(goods("销售", "G", 3, 60, "2023-02-20 10:00:00"));
    post(goods("销售退货", "G", 1, 20, "2023-02-21 10:00:00"));
    const Rows before = income();
    close("2023-01-31 23:59:59", "C1");
    close("2023-02-28 23:59:59", "C2");
    const Rows after = income();
    EXPECT_EQ(before, after);
    EXPECT_EQ(amounts(after, "管理费用"), "15/15");

    struct Case
    {
        StatementPeriod period;
        const char *fee, *sales, *cost;
    };
    const QList<Case> cases = {
        {{"2023-01-31 23:59:59", ""}, "3/15", "100/140", "55/77"},
        {{"2023-02-28 23:59:59", "2023-01-31 23:59:59"}, "4/15", "40/140", "22/77"},
        {{}, "15/15", "140/140", "77/77"},
    };
    for (const Case &c : cases) {
        const Rows rows = income(c.period);
        EXPECT_EQ(amounts(rows, "管理费用"), c.fee) << c.period.end.toStdString();
        EXPECT_EQ(amounts(rows, "主营业务收入"), c.sales) << c.period.end.toStdString();
        EXPECT_EQ(amounts(rows, "主营业务成本"), c.cost) << c.period.end.toStdString();
    }
}

// Units: one that never closed is not bounded by another's closing; a
// closing whose netid is Null is the stand-alone unit's.
TEST_F(StatementTest, UnitsThatNeverClosedAndNullNetid)
{
    fullChart();
    post(money("费用开支", nullptr, 0, "2023-01-10 10:00:00") + with("fyje", 1) + with("zckmmc", "财务费用"));
    post(money("费用开支", nullptr, 0, "2023-01-10 10:00:00") + with("fyje", 10) + with("zckmmc", "财务费用") +
         with("netid", "N2"));
    close("2023-01-31 23:59:59", "C1");
    post(money("钱流月结", nullptr, 0, "2023-02-28 23:59:59") + with("netid", Variant::null()));
    post(money("费用开支", nullptr, 0, "2023-03-10 10:00:00") + with("fyje", 100) + with("zckmmc", "财务费用") +
         with("netid", Variant::null()));
    EXPECT_EQ(amounts(income({}, UnitScope::all()), "财务费用"), "111/111");
    EXPECT_EQ(amounts(income({}, UnitScope::unit("N2")), "财务费用"), "10/10");
    EXPECT_EQ(amounts(income({}, UnitScope::unit("")), "财务费用"), "100/100");
    // The balance sheet of the stand-alone unit carries from its closing.
    post(money("收款", "甲", 7, "2023-03-11 10:00:00") + with("netid", Variant::null()));
    EXPECT_EQ(value(BalanceSheet::current(*cn, UnitScope::unit("")), "现金"), "-93");
    EXPECT_EQ(value(BalanceSheet::current(*cn, UnitScope::all()), "现金"), "-104");
}

// The month-end list: newest first, one per closing; a pick's start is the
// previous closing of the picked closing's own unit.
TEST_F(StatementTest, PickerOverThreeClosingsOfTwoUnits)
{
    fullChart();
    post(money("收款", "甲", 1, "2023-01-10 10:00:00"));
    post(money("收款", "甲", 1, "2023-01-10 10:00:00") + with("netid", "N2"));
    close("2023-01-31 23:59:59", "C1");
    close("2023-02-28 23:59:59", "C2", "N2");
    close("2023-03-31 23:59:59", "C3");
    const QList<Closing> list = closings(*cn);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).shown(), "2023年03月31日 23:59:59");
    EXPECT_EQ(list.at(0).djid, "C3");
    struct Case
    {
        int index;
        bool withStart;
        const char *one, *two;
    };
    for (const Case &c : QList<Case>{{0, true, "2023-03-31 23:59:59", "2023-01-31 23:59:59"},
                                      {1, true, "2023-02-28 23:59:59", ""},
                                      {2, true, "2023-01-31 23:59:59", ""},
                                      {0, false, "2023-03-31 23:59:59", ""},
                                      {3, true, "", ""}}) {
        const Pick p = pick(list, c.index, c.withStart);
        EXPECT_EQ(p.one, c.one) << c.index;
        EXPECT_EQ(p.two, c.two) << c.index;
    }
    cn->Execute("DELETE FROM warehouse");
    EXPECT_TRUE(closings(*cn).isEmpty());
}

// The balance sheet's rows: the structure from the chart; the current values
// carried from the newest closing; A = L + E is not forced.
TEST_F(StatementTest, BalanceSheetStructureAndBalance)
{
    fullChart();
    const Rows structure = BalanceSheet::build(*cn);
    EXPECT_EQ(column(structure, 1), "资产合计|     现金|     银行存款|     库存商品|     应收账款|||资产总计:");
    EXPECT_EQ(column(structure, 3), "负债合计|     应付账款|     短期借款|权益合计|     期初资本|     利润||负债及权益总计:");
    EXPECT_EQ(column(structure, 2).remove('|'), "");

    // Opening 10 for 50, 10 bought for 60 on credit, 5 sold for 40 cash.
    post(goods("药品期初数", "G", 10, 50, "2023-06-01 10:00:00"));
    post(goods("进货", "G", 10, 60, "2023-06-02 10:00:00") + with("dwmc", "乙") + with("fkje", 0));
    post(goods("销售", "G", 5, 40, "2023-06-03 10:00:00") + with("dwmc", "甲") + with("fkje", 40) +
         with("kmzc", "资产合计") + with("kmmc", "现金"));
    Rows rows = BalanceSheet::current(*cn, own);
    EXPECT_EQ(value(rows, "库存商品"), "82.5");
    EXPECT_EQ(value(rows, "现金"), "40");
    EXPECT_EQ(value(rows, "应付账款"), "60");
    EXPECT_EQ(value(rows, "期初资本"), "50");
    EXPECT_EQ(value(rows, "利润"), "12.5");
    EXPECT_EQ(rows.last(), (QStringList{"资产总计:", "122.50", "负债及权益总计:", "122.50"}));
    EXPECT_EQ(amounts(income(), "主营业务成本"), "27.5/27.5");

    // A closing changes nothing; the sheet carries its stored balance.
    close("2023-06-30 23:59:59", "C1");
    EXPECT_EQ(BalanceSheet::current(*cn, own), rows);
    post(money("付款", "乙", 100, "2023-07-01 10:00:00"));
    rows = BalanceSheet::current(*cn, own);
    EXPECT_EQ(value(rows, "现金"), "-60");
    EXPECT_EQ(value(rows, "应收账款"), "40");
    EXPECT_EQ(value(rows, "应付账款"), "0");

    // A journal on an account the chart does not list unbalances the sheet;
    // on listed accounts it keeps it balanced.
    post(money("记帐凭证", nullptr, 100, "2023-07-02 10:00:00") + with("zcbm", "资产合计") + with("zckmmc", "现金"));
    post(money("记帐凭证", nullptr, 0, "2023-07-02 10:00:00") + with("zcbm", "负债合计") + with("zckmmc", "长期借款") +
         with("fyje", 100));
    rows = BalanceSheet::current(*cn, own);
    EXPECT_EQ(rows.last(), (QStringList{"资产总计:", "162.50", "负债及权益总计:", "62.50"}));
    cn->Execute("UPDATE warehouse SET zckmmc = '短期借款' WHERE zckmmc = '长期借款'");
    rows = BalanceSheet::current(*cn, own);
    EXPECT_EQ(value(rows, "短期借款"), "100");
    EXPECT_EQ(rows.last(), (QStringList{"资产总计:", "162.50", "负债及权益总计:", "162.50"}));
}

// Decided rules: the sheet carries the stored balance (1000 stored, −100
// since: 900); journal lines count on their own account only; partners are
// one net figure; sold quantity less returns.
TEST_F(StatementTest, DecidedRules)
{
    accounts({{"资产合计", {"现金", "其他应收款", "预付账款", "应收账款"}},
              {"负债合计", {"应付账款"}},
              {"收入类", {"主营业务收入"}},
              {"支出类", {"主营业务成本"}}});
    post(money("收款", "甲", 1000, "2023-01-10 10:00:00"));
    close("2023-01-31 23:59:59", "C1");
    post(money("付款", "乙", 100, "2023-02-10 10:00:00"));
    Rows rows = BalanceSheet::current(*cn, own);
    EXPECT_EQ(value(rows, "现金"), "900");

    post(money("记帐凭证", nullptr, 30, "2023-02-11 10:00:00") + with("zcbm", "资产合计") + with("zckmmc", "其他应收款"));
    rows = BalanceSheet::current(*cn, own);
    EXPECT_EQ(value(rows, "其他应收款"), "30");
    EXPECT_EQ(value(rows, "预付账款"), "0");

    // Partners: 甲 owes 500, the unit owes 乙 300: one net figure.
    cn->Execute("DELETE FROM warehouse");
    post(money("应收应付期初数", "甲", 500));
    post(money("应收应付期初数", "乙", -300));
    rows = BalanceSheet::current(*cn, own);
    EXPECT_EQ(value(rows, "应收账款"), "200");
    EXPECT_EQ(value(rows, "应付账款"), "0");

    // 20 bought for 220, 5 sold, closing; 3 sold, 1 returned: 7 × 11.
    cn->Execute("DELETE FROM warehouse");
    post(goods("进货", "G", 20, 220, "2023-01-05 10:00:00"));
    post(goods("销售", "G", 5, 100, "2023-01-20 10:00:00"));
    close("2023-01-31 23:59:59", "C1");
    post(goods("销售", "G", 3, 60, "2023-02-20 10:00:00"));
    post(goods("销售退货", "G", 1, 20, "2023-02-21 10:00:00"));
    EXPECT_EQ(amounts(income(), "主营业务成本"), "77/77");
}

// A stored snapshot: the closing's rows at that moment; labels and totals
// "0.00" when there are none.
TEST_F(StatementTest, BalanceSnapshot)
{
    fullChart();
    post(money("收款", "甲", 70, "2023-01-10 10:00:00"));
    close("2023-01-31 23:59:59", "C1");
    const Rows rows = BalanceSheet::snapshot(*cn, "2023-01-31 23:59:59");
    EXPECT_EQ(column(rows, 1), "资产合计|     现金|     银行存款|     库存商品|     应收账款|||资产总计:");
    EXPECT_EQ(column(rows, 2), "|70|0|0|0|||70.00");
    EXPECT_EQ(column(rows, 3), "负债合计|     应付账款|     短期借款|权益合计|     期初资本|     利润||负债及权益总计:");
    EXPECT_EQ(column(rows, 4), "|70|0||0|0||70.00");
    EXPECT_EQ(BalanceSheet::current(*cn, own), rows);

    const Rows none = BalanceSheet::snapshot(*cn, "2023-02-28 23:59:59");
    EXPECT_EQ(none, (Rows{{"资产合计", "", "负债合计", ""},
                          {"", "", "权益合计", ""},
                          {"", "", "", ""},
                          {"资产总计:", "0.00", "负债及权益总计:", "0.00"}}));
    cn->Execute("DELETE FROM BaseHjkm");
    EXPECT_EQ(BalanceSheet::build(*cn), (Rows{{"", "", "", ""}, {"", "", "", ""}, {"资产总计:", "", "负债及权益总计:", ""}}));
}

// An item bought for nothing (quantity 0) adds 0 to the cost of sales and
// the other items still count, whatever the order of the rows.
TEST_F(StatementTest, AnItemWithoutPurchaseQuantityAddsNothing)
{
    fullChart();
    post(goods("进货", "A", 0, 0, "2023-01-05 10:00:00"));
    post(goods("销售", "A", 2, 30, "2023-01-06 10:00:00"));
    post(goods("进货", "B", 4, 40, "2023-01-05 10:00:00"));
    post(goods("销售", "B", 1, 20, "2023-01-06 10:00:00"));
    EXPECT_EQ(amounts(income(), "主营业务成本"), "10/10");
}

// The two principles on generated ledgers: a closing changes no figure of
// either statement (current, and every month's period), and there is one
// profit (the statement's, the sheet's 利润, GetProfit).
TEST_F(StatementTest, GeneratedLedgersClosingsChangeNoFigureAndOneProfit)
{
    fullChart();
    const QStringList ends = {"2023-01-31 23:59:59", "2023-02-28 23:59:59", "2023-03-31 23:59:59"};
    for (quint32 seed : {3u, 11u}) {
        cn->Execute("DELETE FROM warehouse");
        generateLedger(seed);
        auto everything = [&] {
            QList<Rows> all{income(), BalanceSheet::current(*cn, own)};
            for (int m = 0; m < ends.size(); ++m)
                all << income({ends.at(m), m == 0 ? QString() : ends.at(m - 1)});
            return all;
        };
        const QList<Rows> without = everything();
        const double profit = DealData::GetProfit(*cn, own, ClosingPeriod::everything());
        EXPECT_NEAR(vb::Val(without.at(0).last().value(3)), profit, 1e-6) << seed;
        EXPECT_NEAR(vb::Val(value(without.at(1), "利润")), profit, 1e-6) << seed;
        for (int m = 0; m < ends.size(); ++m) {
            close(ends.at(m).toLatin1().constData(), QByteArray("C" + QByteArray::number(m)).constData());
            EXPECT_EQ(everything(), without) << "seed " << seed << " month " << m + 1;
        }
    }
}

// Amounts are shown to the cent: a sum of many amounts in cents carries
// binary noise that no shown cell keeps ("967127.910000001").
TEST_F(StatementTest, AmountsWithoutFloatNoise)
{
    fullChart();
    {
        Transaction tx(*cn);
        QRandomGenerator rnd(1);
        for (int i = 0; i < 2000; ++i) {
            const double qty = 1 + rnd.bounded(17), price = 3.5 + rnd.bounded(100) + rnd.bounded(100) / 100.0;
            post(goods("销售", "G", qty, qty * price, "2023-06-10 10:00:00") + with("fkje", qty * price) +
                 with("kmzc", "资产合计") + with("kmmc", "现金"));
        }
        tx.commit();
    }
    auto noiseless = [](const QString &text) {
        const qsizetype dot = text.indexOf('.');
        return dot < 0 || text.size() - dot - 1 <= 2;
    };
    const Rows rows = income();
    for (const QStringList &r : rows)
        for (int c = 2; c < 4; ++c)
            EXPECT_TRUE(noiseless(r.value(c))) << r.value(1).toStdString() << ": " << r.value(c).toStdString();
    for (const QStringList &r : BalanceSheet::current(*cn, own))
        for (int c : {1, 3})
            EXPECT_TRUE(noiseless(r.value(c))) << r.value(c - 1).toStdString() << ": " << r.value(c).toStdString();
    EXPECT_NE(amounts(rows, "主营业务收入"), "0/0");
}

// Without the root 负债合计 the sheet keeps its asset side, at load and
// after every computation; the right side stays empty.
TEST_F(StatementTest, BalanceSheetWithoutLiabilitiesKeepsItsAssets)
{
    accounts({{"资产合计", {"现金", "银行存款"}}, {"收入类", {"主营业务收入"}}});
    post(money("收款", "甲", 70, "2023-01-10 10:00:00"));
    const Rows structure = BalanceSheet::build(*cn);
    EXPECT_EQ(column(structure, 1), "资产合计|     现金|     银行存款||资产总计:");
    // Computed twice, and carried from a closing.
    for (int pass = 0; pass < 3; ++pass) {
        const Rows rows = BalanceSheet::current(*cn, own);
        EXPECT_EQ(column(rows, 1), column(structure, 1)) << pass;
        EXPECT_EQ(value(rows, "现金"), "70") << pass;
        EXPECT_EQ(column(rows, 3), "||||负债及权益总计:") << pass;
        EXPECT_EQ(rows.last().value(1), "70.00") << pass;
        if (pass == 1)
            close("2023-01-31 23:59:59", "C1");
    }
}

// A closing that found no goods and no partners writes only its 资产负债
// rows: it is a closing all the same, listed, a bound of the unit's rules
// and of its month lock.
TEST_F(StatementTest, AClosingOfBalanceSheetRowsOnlyIsAClosing)
{
    fullChart();
    post(money("费用开支", nullptr, 30, "2023-01-10 10:00:00") + with("fyje", 30) + with("zckmmc", "管理费用"));
    const Rows before = BalanceSheet::current(*cn, own);
    close("2023-01-31 23:59:59", "C1");
    ASSERT_EQ(LedgerTest::value("SELECT count(*) FROM warehouse WHERE djlx IN ('物流月结', '钱流月结')").toNumber(), 0);
    ASSERT_GT(LedgerTest::value("SELECT count(*) FROM warehouse WHERE djlx = '资产负债'").toNumber(), 0);

    const QList<Closing> list = closings(*cn);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).moment, "2023-01-31 23:59:59");
    EXPECT_EQ(ClosingPeriod::newestClosing(*cn, "N1"), "2023-01-31 23:59:59");
    EXPECT_EQ(ClosingPeriod::newest(*cn).bound("N1"), "2023-01-31 23:59:59");
    EXPECT_EQ(MonthEnd::ListClosings(*cn, "N1").size(), 1);
    EXPECT_EQ(BalanceSheet::current(*cn, own), before);
    // The next closing carries from it; reversing it removes it.
    post(money("费用开支", nullptr, 5, "2023-02-10 10:00:00") + with("fyje", 5) + with("zckmmc", "管理费用"));
    close("2023-02-28 23:59:59", "C2");
    EXPECT_EQ(value(BalanceSheet::snapshot(*cn, "2023-02-28 23:59:59"), "利润"), "-35");
    EXPECT_EQ(MonthEnd::DeleteClosing(*cn, "N1", "2023-02-28 23:59:59", {}) > 0, true);
    EXPECT_EQ(ClosingPeriod::newestClosing(*cn, "N1"), "2023-01-31 23:59:59");
}

// The principles on wide generated ledgers (units N1, N2 and the
// stand-alone unit, two warehouses, batches, transfers, assembly, negative
// opening lines, journal lines on balance-sheet accounts): closings of every
// unit change no figure of either statement, and each unit's income
// statement profit is its balance sheet's 利润.
TEST_F(StatementTest, WideGeneratedLedgersClosingsChangeNoFigure)
{
    fullChart();
    const QStringList ends = {"2023-01-31 23:59:59", "2023-02-28 23:59:59", "2023-03-31 23:59:59"};
    const QList<UnitScope> scopes = {UnitScope::unit("N1"), UnitScope::unit("N2"), UnitScope::unit(""),
                                     UnitScope::all()};
    for (quint32 seed : {5u, 17u, 29u}) {
        cn->Execute("DELETE FROM warehouse");
        generateWideLedger(seed);
        auto figures = [&] {
            QList<Rows> all;
            for (const UnitScope &s : scopes) {
                all << income({}, s) << BalanceSheet::current(*cn, s);
                for (int m = 0; m < ends.size(); ++m)
                    all << income({ends.at(m), m == 0 ? QString() : ends.at(m - 1)}, s);
            }
            return all;
        };
        const QList<Rows> without = figures();
        for (int s = 0; s < scopes.size(); ++s) {
            const Rows &statement = without.at(s * (2 + int(ends.size())));
            const Rows &sheet = without.at(s * (2 + int(ends.size())) + 1);
            EXPECT_EQ(statement.last().value(3), value(sheet, "利润")) << "seed " << seed << " scope " << s;
        }
        for (int m = 0; m < ends.size(); ++m) {
            for (const char *unit : {"N1", "N2", ""}) {
                const QByteArray batch = QByteArray("C") + unit + QByteArray::number(m);
                close(ends.at(m).toLatin1().constData(), batch.constData(), unit);
            }
            const QList<Rows> with = figures();
            for (int i = 0; i < with.size(); ++i)
                EXPECT_EQ(with.at(i), without.at(i)) << "seed " << seed << " month " << m + 1 << " figure " << i;
        }
    }
}
