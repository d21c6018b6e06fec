#include "monthend/MonthEnd/closingrun.h"
#include "monthend/MonthEnd/dealdata.h"
#include "monthend/MonthEnd/reviews.h"

#include "common/ledgertesting.h"

#include "core/Jobs/jobtesting.h"
#include "core/PlumeSuperData/connection.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace MonthEnd;
using mOften::ClosingPeriod;
using mOften::UnitScope;

namespace {

class Closing : public LedgerTest
{
protected:
    // A previous closing's goods row: balance hpsl / hpje, carried running
    // inbound totals shpsl / shpdj.
    Row carried(const char *code, double hpsl, double hpje, double shpsl, double shpdj,
                const char *when = "2023-05-31 23:00:00")
    {
        return goods("物流月结", code, hpsl, hpje, when) + with("shpsl", shpsl) + with("shpdj", shpdj);
    }

    const GoodsBalance *find(const QList<GoodsBalance> &all, const QString &code, const QString &warehouse = "本地仓库")
    {
        for (const GoodsBalance &b : all)
            if (b.code() == code && b.key.at(3) == warehouse)
                return &b;
        return nullptr;
    }

    ClosingResult close(const char *end, const char *batch = "B1", const std::function<void()> &after = {})
    {
        return RunClosing(*cn, header(end, batch), after);
    }

    ClosingHeader header(const char *end, const char *batch = "B1")
    {
        return ClosingHeader{QString::fromLatin1(batch), QString::fromLatin1(end), "N1", "总店", "本公司", "U1", "张三"};
    }

    int count(const QString &where, const VariantList &params = {})
    {
        return int(value("SELECT count(*) FROM warehouse WHERE " + where, params).toNumber());
    }

    // The balance sheet's lines as "account amount" to the cent.
    QStringList sheet(const QList<DealData::BalanceLine> &lines)
    {
        QStringList out;
        for (const DealData::BalanceLine &l : lines)
            out << QStringLiteral("%1 %2").arg(l.account).arg(vb::roundHalfAway(l.amount, 2), 0, 'f', 2);
        return out;
    }

    void chart()
    {
        accounts({{"资产合计", {"现金", "银行存款", "库存商品", "应收账款", "待摊费用", "固定资产"}},
                  {"负债合计", {"应付账款", "短期借款"}},
                  {"收入类", {"主营业务收入", "营业外收入"}},
                  {"支出类", {"主营业务成本", "营业费用", "管理费用", "财务费用"}}});
    }
};

} // namespace

TEST_F(Closing, GoodsReviewCarriesThePreviousClosingIntoTheRunningAverage)
{
    // The previous closing left 10 for 50 with running inbound totals 100 /
    // 480; the period buys 20 for 120 and sells 15 for 135.
    post(carried("X", 10, 50, 100, 480) + with("fkfs", "7") + with("fkje", 70));
    post(goods("进货", "X", 20, 120));
    post(goods("销售", "X", 15, 135));
    const GoodsFlowReview r = GoodsFlowReview::run(*cn, "N1", "2023-06-30 23:59:59");
    ASSERT_EQ(r.balances().size(), 1);
    const GoodsBalance &b = r.balances().first();
    EXPECT_DOUBLE_EQ(b.quantity, 15);
    EXPECT_DOUBLE_EQ(b.cost, 5);
    EXPECT_DOUBLE_EQ(b.book, 35);
    EXPECT_DOUBLE_EQ(b.value, 75);
    ASSERT_TRUE(b.inbound && b.purchases && b.sales);
    EXPECT_DOUBLE_EQ(b.inbound->quantity, 120);
    EXPECT_DOUBLE_EQ(b.inbound->amount, 600);
    EXPECT_DOUBLE_EQ(b.purchases->quantity, 27);
    EXPECT_DOUBLE_EQ(b.purchases->amount, 190);
    EXPECT_DOUBLE_EQ(b.sales->quantity, 15);
}

TEST_F(Closing, GoodsReviewKeysAndSides)
{
    post(goods("进货", "A", 10, 100));
    post(goods("进货", "A", 4, 48) + with("ckmc", "二号仓库")); // another warehouse: its own line
    post(goods("进货", "S", 3, 30));
    post(goods("销售", "S", 3, 45)); // sold out: quantity 0, value 0
    post(goods("销售", "O", 2, 30)); // outbound only: last, negative
    post(goods("销售退货", "R", 1, 12)); // return only
    post(goods("药品期初数", "P", 5, 50));
    post(goods("药品期初数", "Q", -2, -20));
    post(goods("药品组装", "M", 2, 40) + with("cklx", " 成品 "));
    post(goods("药品组装", "A", 1, 10) + with("cklx", "原料"));
    post(goods("调拨调出", "T", 1, 9) + with("ckmc", "本地仓库"));
    post(goods("调拨调入", "T", 1, 9) + with("ckmc", "二号仓库"));
    const QList<GoodsBalance> all = GoodsFlowReview::run(*cn, "N1", "2023-06-30 23:59:59").balances();

    struct Case
    {
        const char *code, *warehouse;
        double quantity, cost, value;
    };
    const Case cases[] = {
        {"A", "本地仓库", 9, 10, 90}, {"A", "二号仓库", 4, 12, 48}, {"S", "本地仓库", 0, 10, 0},
        {"R", "本地仓库", 1, 12, 12}, {"P", "本地仓库", 5, 10, 50}, {"Q", "本地仓库", -2, 10, 0},
        {"M", "本地仓库", 2, 20, 40}, {"T", "本地仓库", -1, 9, 0},   {"T", "二号仓库", 1, 9, 9},
        {"O", "本地仓库", -2, 15, 0},
    };
    for (const Case &c : cases) {
        const GoodsBalance *b = find(all, c.code, c.warehouse);
        ASSERT_TRUE(b) << c.code << c.warehouse;
        EXPECT_DOUBLE_EQ(b->quantity, c.quantity) << c.code << c.warehouse;
        EXPECT_DOUBLE_EQ(b->cost, c.cost) << c.code << c.warehouse;
        EXPECT_DOUBLE_EQ(b->value, c.value) << c.code << c.warehouse;
    }
    EXPECT_TRUE(all.last().outOnly);
    // A nameless goods key is a line like any other (no placeholder eats it).
    cn->Execute("DELETE FROM warehouse");
    post(goods("进货", "", 2, 20) + with("hpmc", ""));
    EXPECT_EQ(GoodsFlowReview::run(*cn, "N1", "2023-06-30 23:59:59").balances().size(), 1);
}

TEST_F(Closing, ReviewPeriodEdges)
{
    // Previous closing at L; a purchase dated exactly at L belongs to the
    // closed period; one at E counts; one after E and one of another unit
    // do not.
    const char *l = "2023-05-31 23:00:00";
    post(carried("X", 1, 10, 1, 10, l));
    post(goods("进货", "X", 100, 1000, l));
    post(goods("进货", "X", 2, 20, "2023-06-30 23:59:59"));
    post(goods("进货", "X", 50, 500, "2023-07-01 00:00:00"));
    post(goods("进货", "X", 70, 700) + with("netid", "N2"));
    post(money("付款", "甲", 5, l) + with("kmzc", "应付账款"));
    post(money("付款", "甲", 7, "2023-06-30 23:59:59") + with("kmzc", "应付账款"));
    const QList<GoodsBalance> goodsLines = GoodsFlowReview::run(*cn, "N1", "2023-06-30 23:59:59").balances();
    ASSERT_EQ(goodsLines.size(), 1);
    EXPECT_DOUBLE_EQ(goodsLines.first().quantity, 3);
    double money = 0;
    const MoneyFlowReview review = MoneyFlowReview::run(*cn, "N1", "2023-06-30 23:59:59");
    for (const PartnerBalance &b : review.balances())
        if (b.dwmc.toText() == "甲")
            money += b.money;
    EXPECT_DOUBLE_EQ(money, 7);
    // The first closing: everything up to E.
    cn->Execute("DELETE FROM warehouse WHERE djlx = '物流月结'");
    EXPECT_DOUBLE_EQ(GoodsFlowReview::run(*cn, "N1", "2023-06-30 23:59:59").balances().first().quantity, 102);
}

TEST_F(Closing, MoneyReviewPerPartnerAndAccount)
{
    // Purchases of 100 with 30 paid on the voucher (two lines, one
    // payment), a later payment of 50: payable 20.
    post(goods("进货", "G", 1, 60) + with("dwmc", "甲") + with("kmzc", "资产合计") + with("kmmc", "现金") +
         with("fkje", 30) + with("djid", "P1"));
    post(goods("进货", "H", 1, 40) + with("dwmc", "甲") + with("kmzc", "资产合计") + with("kmmc", "现金") +
         with("fkje", 30) + with("djid", "P1"));
    post(money("付款", "甲", 50));
    // A partner on a Null account: its own group, kept Null.
    post(goods("销售", "G", 1, 25) + with("dwmc", "乙") + with("fkje", 0));
    // A partner only carried from the previous closing.
    post(money("钱流月结", "丙", 8, "2023-05-31 23:00:00"));
    const MoneyFlowReview r = MoneyFlowReview::run(*cn, "N1", "2023-06-30 23:59:59");
    QHash<QString, PartnerBalance> by;
    for (const PartnerBalance &b : r.balances())
        by.insert(b.dwmc.toText() + "/" + (b.kmmc.isNull() ? QString("Null") : b.kmmc.toText()), b);
    ASSERT_EQ(by.size(), 3) << by.keys().join(',').toStdString();
    const PartnerBalance a = by.value("甲/现金");
    EXPECT_DOUBLE_EQ(a.goods, 100);
    EXPECT_DOUBLE_EQ(a.paid, 30);
    EXPECT_DOUBLE_EQ(a.money, 50);
    EXPECT_DOUBLE_EQ(a.payable, 20);
    EXPECT_DOUBLE_EQ(a.receivable, 0);
    EXPECT_DOUBLE_EQ(by.value("乙/Null").receivable, 25);
    EXPECT_TRUE(by.value("乙/Null").kmzc.isNull());
    EXPECT_DOUBLE_EQ(by.value("丙/现金").receivable, 8);

    // The closing rows' source: a goods record (−Y) and a money record (A).
    double goodsSide = 0, moneySide = 0;
    for (const MoneyClosingLine &l : r.closingSource())
        if (l.dwmc.toText() == "甲")
            (l.fkfs.isEmpty() ? goodsSide : moneySide) += l.ysje - l.yfje;
    EXPECT_DOUBLE_EQ(goodsSide, -100);
    EXPECT_DOUBLE_EQ(moneySide, 80);
}

TEST_F(Closing, RunWritesOneBatchAndTheNextClosingCarries)
{
    today(QDate(2026, 1, 5));
    chart();
    post(goods("进货", "X", 10, 100) + with("dwmc", "甲") + with("kmzc", "资产合计") + with("kmmc", "现金") +
         with("fkje", 100));
    post(goods("销售", "X", 4, 60) + with("dwmc", "乙") + with("kmzc", "资产合计") + with("kmmc", "现金") +
         with("fkje", 20));
    int said = 0;
    const ClosingResult first = close("2023-06-30 23:59:59", "B1", [&] {
        EXPECT_GT(count("djid = 'B1'"), 0);
        ++said;
    });
    EXPECT_EQ(said, 1);
    EXPECT_EQ(first.goodsRows, 1);
    EXPECT_EQ(first.moneyRows, 4);
    EXPECT_EQ(first.balanceRows, 6 + 2 + 2);
    const int written = first.goodsRows + first.moneyRows + first.balanceRows;
    EXPECT_EQ(count("djid = 'B1' AND djrq = '2023-06-30 23:59:59' AND netid = 'N1' AND djbm = ''"), written);
    EXPECT_EQ(int(value("SELECT count(DISTINCT myid) FROM warehouse WHERE djid = 'B1'").toNumber()), written);
    EXPECT_EQ(count("djid = 'B1' AND myid LIKE '202615%'"), written);
    EXPECT_EQ(value("SELECT hpsubdw || '|' || hpsl || '|' || hpdj FROM warehouse WHERE djlx = '物流月结'").toText(),
              "1盒|6.0|10.0");

    // The next period sells 2 more: the second closing carries the first.
    post(goods("销售", "X", 2, 30, "2023-07-10 10:00:00") + with("dwmc", "乙") + with("kmzc", "资产合计") +
         with("kmmc", "现金") + with("fkje", 30));
    close("2023-07-31 23:59:59", "B2");
    EXPECT_EQ(value("SELECT hpsl || '|' || shpsl || '|' || shpdj || '|' || fylx FROM warehouse WHERE djid = 'B2' "
                    "AND djlx = '物流月结'")
                  .toText(),
              "4.0|10.0|100.0|6");
    EXPECT_DOUBLE_EQ(value("SELECT fkje FROM warehouse WHERE djid = 'B2' AND kmmc = '现金' AND djlx = '资产负债'")
                         .toNumber(),
                     -100 + 20 + 30);
    EXPECT_DOUBLE_EQ(value("SELECT fkje FROM warehouse WHERE djid = 'B2' AND kmmc = '库存商品'").toNumber(), 40);

    // An empty period still closes (its rows carry the balances on).
    close("2023-08-31 23:59:59", "B3");
    EXPECT_EQ(count("djid = 'B3' AND djlx = '物流月结'"), 1);
}

TEST_F(Closing, AFailedSaveLeavesTheLedgerAsItWas)
{
    chart();
    post(goods("进货", "X", 10, 100) + with("dwmc", "甲"));
    for (const char *type : {"资产负债", "物流月结", "钱流月结"}) {
        cn->Execute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON warehouse WHEN NEW.djlx = '%1' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(QString::fromUtf8(type)));
        bool said = false;
        EXPECT_THROW(close("2023-06-30 23:59:59", "B1", [&] { said = true; }), DataError) << type;
        EXPECT_FALSE(said) << type;
        EXPECT_EQ(count("1"), 1) << type;
        cn->Execute("DROP TRIGGER temp.refuse");
    }
}

// The child of the next test: the closing run as a write job, stopped once
// every row is written and before the commit, waiting to be killed.
TEST(ClosingChild, RunUntilKilled)
{
    if (!JobTesting::childHome())
        GTEST_SKIP() << "started by Closing.AKilledRunLeavesTheDatabaseAsBefore";
    const ClosingHeader h{"K1", "2023-06-30 23:59:59", "N1", "总店", "本公司", "U1", "张三"};
    Jobs::start(
        Jobs::Kind::Write, nullptr,
        [h](Jobs::Context &ctx) {
            RunClosing(ctx.cn(), h, {}, [&ctx](ClosingStep s) {
                if (s == ClosingStep::Done)
                    JobTesting::sayAndWaitToBeKilled(ctx, "WRITTEN");
            });
            return 0;
        },
        [](int) {});
    TestEnv::waitUntil([] { return false; }, 60000);
}

// A process killed (SIGKILL) while its closing run has written every row
// but not committed leaves the database as before the run.
TEST_F(Closing, AKilledRunLeavesTheDatabaseAsBefore)
{
    chart();
    post(goods("进货", "X", 10, 100) + with("dwmc", "甲") + with("kmzc", "资产合计") + with("kmmc", "现金") +
         with("fkje", 100));
    // Every table's rows, and the ledger's sums.
    auto state = [](Connection &c) {
        QStringList tables, out;
        c.forEachRow(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), {},
                     [&](const VariantList &r) {
                         tables << r.at(0).toText();
                         return true;
                     });
        for (const QString &t : std::as_const(tables))
            out << t + QLatin1Char(' ') + QString::number(JobTesting::rowCount(c, QLatin1Char('"') + t + QLatin1Char('"')));
        c.forEachRow(QStringLiteral("SELECT total(hpje) || '|' || total(fkje) || '|' || max(rowid) FROM warehouse"), {},
                     [&](const VariantList &r) {
                         out << r.at(0).toText();
                         return false;
                     });
        return out;
    };
    const QStringList before = state(*cn);
    QByteArray out;
    ASSERT_TRUE(JobTesting::killChildWhenItSays(QStringLiteral("ClosingChild.RunUntilKilled"), "WRITTEN", &out))
        << out.constData();

    ProcessConnection::resetForTests();
    auto fresh = Connection::open(ProcessConnection::databasePath(), Installation::databaseKey());
    EXPECT_EQ(state(*fresh), before);
    EXPECT_EQ(value("PRAGMA quick_check").toText(), "ok");
}

TEST_F(Closing, AClosingReplicatedMeanwhileRefusesTheRun)
{
    post(goods("进货", "X", 10, 100));
    // Another unit of the same network closed later than the end picked.
    post(goods("物流月结", "X", 10, 100, "2023-07-31 23:59:59") + with("djid", "REMOTE"));
    bool said = false;
    try {
        close("2023-06-30 23:59:59", "B1", [&] { said = true; });
        FAIL() << "not refused";
    } catch (const ClosingRefused &e) {
        EXPECT_EQ(e.lastClosing(), "2023-07-31 23:59:59");
    }
    EXPECT_FALSE(said);
    EXPECT_EQ(count("djid = 'B1'"), 0);
}

TEST_F(Closing, BalanceSheetCarriesFromThePreviousClosing)
{
    chart();
    post(money("收款", "甲", 500, "2023-06-10 10:00:00"));
    close("2023-06-30 23:59:59", "B1");
    post(money("收款", "甲", 200, "2023-07-10 10:00:00"));
    // A voucher after the second end counts only in the third closing.
    post(money("收款", "甲", 1, "2023-08-10 10:00:00"));
    close("2023-07-31 23:59:59", "B2");
    EXPECT_DOUBLE_EQ(value("SELECT fkje FROM warehouse WHERE djid = 'B2' AND kmmc = '现金'").toNumber(), 700);
    // Receivables and payables: one net figure; money received without a
    // sale is owed back.
    EXPECT_DOUBLE_EQ(value("SELECT fkje FROM warehouse WHERE djid = 'B2' AND kmmc = '应付账款'").toNumber(), 700);
    EXPECT_DOUBLE_EQ(value("SELECT fkje FROM warehouse WHERE djid = 'B2' AND kmmc = '应收账款'").toNumber(), 0);
    EXPECT_DOUBLE_EQ(value("SELECT fkje FROM warehouse WHERE djid = 'B2' AND kmmc = '短期借款'").toNumber(), 0);

    // A chart without 负债合计: a closing that has rows to carry carries every
    // account; a first closing writes the asset side only.
    cn->Execute("DELETE FROM BaseHjkm WHERE Kmmc = '负债合计'");
    close("2023-08-31 23:59:59", "B3");
    EXPECT_DOUBLE_EQ(value("SELECT fkje FROM warehouse WHERE djid = 'B3' AND kmmc = '现金'").toNumber(), 701);
    EXPECT_EQ(count("djid = 'B3' AND kmmc = '短期借款'"), 1);
    cn->Execute("DELETE FROM warehouse");
    close("2023-09-30 23:59:59", "B4");
    EXPECT_EQ(count("djid = 'B4' AND djlx = '资产负债'"), 6);
    EXPECT_EQ(count("djid = 'B4' AND djlx = '资产负债' AND kmzc <> '资产合计'"), 0);
}

TEST_F(Closing, ReverseClosingRemovesOneMomentOfTheOwnUnit)
{
    chart();
    post(goods("进货", "X", 10, 100));
    close("2023-06-30 23:59:59", "B1");
    close("2023-07-31 23:59:59", "B2");
    post(goods("物流月结", "X", 1, 1, "2023-07-31 23:59:59") + with("netid", "N2"));
    const QList<ClosingEntry> list = ListClosings(*cn, "N1");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.first().moment, "2023-07-31 23:59:59");
    EXPECT_EQ(list.first().batchId, "B2");

    const int rows = count("djid = 'B2'");
    QStringList deleted;
    bool inside = false;
    {
        Transaction outer(*cn);
        EXPECT_EQ(DeleteClosing(*cn, "N1", "2023-07-31 23:59:59", [&](const QString &id) { deleted << id; }), rows);
        inside = deleted.isEmpty(); // said only after the commit
        outer.commit();
    }
    EXPECT_TRUE(inside);
    EXPECT_EQ(deleted.size(), rows);
    EXPECT_EQ(count("djid = 'B2'"), 0);
    EXPECT_EQ(count("djid = 'B1'") > 0, true);
    EXPECT_EQ(count("netid = 'N2'"), 1);
    // A failed delete says nothing and keeps every row.
    cn->Execute("CREATE TEMP TRIGGER refuse BEFORE DELETE ON warehouse BEGIN SELECT RAISE(ABORT, 'refused'); END");
    deleted.clear();
    EXPECT_THROW(DeleteClosing(*cn, "N1", "2023-06-30 23:59:59", [&](const QString &id) { deleted << id; }), DataError);
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_GT(count("djid = 'B1'"), 0);
}

// A closing changes no figure: a generated ledger of several months, the
// balance sheet at each month's end computed without closings, then with a
// closing made at each month's end; equal to the cent. And one profit: the
// sheet's 利润 is GetProfit over the whole ledger up to that end.
TEST_F(Closing, AClosingChangesNoFigure)
{
    chart();
    const char *goodsTypes[] = {"进货", "销售", "销售退货", "进货退货", "盘点报溢", "盘点报损", "药品期初数"};
    const char *moneyTypes[] = {"收款", "付款", "费用开支", "一般收入", "待摊费用发生", "待摊费用摊销", "资产购置"};
    const char *partners[] = {"甲", "乙", "丙"};
    const char *accountsOf[] = {"现金", "银行存款"};
    const char *expenses[] = {"营业费用", "管理费用", "财务费用"};
    for (quint32 seed : {7u, 42u}) {
        cn->Execute("DELETE FROM warehouse");
        QRandomGenerator rnd(seed);
        for (int i = 0; i < 160; ++i) {
            const QString when = QStringLiteral("2023-%1-%2 1%3:00:00")
                                     .arg(1 + rnd.bounded(4), 2, 10, QChar('0'))
                                     .arg(1 + rnd.bounded(28), 2, 10, QChar('0'))
                                     .arg(rnd.bounded(10));
            const QByteArray w = when.toLatin1();
            const char *partner = partners[rnd.bounded(3)];
            if (rnd.bounded(3) > 0) {
                const char *type = goodsTypes[rnd.bounded(7)];
                const char code[2] = {char('A' + rnd.bounded(4)), 0};
                const double qty = 1 + rnd.bounded(9);
                const double price = 5 + rnd.bounded(20) + rnd.bounded(100) / 100.0;
                post(goods(type, code, qty, qty * price, w.constData()) + with("dwmc", partner) +
                     with("kmzc", "资产合计") + with("kmmc", accountsOf[rnd.bounded(2)]) +
                     with("fkje", rnd.bounded(int(qty * price))));
            } else {
                const char *type = moneyTypes[rnd.bounded(7)];
                post(money(type, partner, rnd.bounded(300), w.constData(), accountsOf[rnd.bounded(2)]) +
                     with("fyje", rnd.bounded(200)) + with("zckmmc", expenses[rnd.bounded(3)]));
            }
        }
        const QStringList ends = {"2023-01-31 23:59:59", "2023-02-28 23:59:59", "2023-03-31 23:59:59",
                                  "2023-04-30 23:59:59"};
        QList<QStringList> without;
        for (const QString &e : ends) {
            without << sheet(DealData::BalanceSheet(*cn, UnitScope::unit("N1"), ClosingPeriod::everything(e)));
            const double profit = DealData::GetProfit(*cn, UnitScope::unit("N1"), ClosingPeriod::everything(e));
            EXPECT_EQ(without.last().last(), QStringLiteral("利润 %1").arg(vb::roundHalfAway(profit, 2), 0, 'f', 2))
                << "seed " << seed;
        }
        for (int m = 0; m < ends.size(); ++m) {
            EXPECT_EQ(sheet(ZcFz(*cn, "N1", ends.at(m))), without.at(m)) << "seed " << seed << " month " << m + 1;
            RunClosing(*cn, header(ends.at(m).toLatin1().constData(), QByteArray("C" + QByteArray::number(m)).constData()),
                       {});
        }
    }
}

// Inbound totals net of purchase returns: the running average cost of sales
// counts a purchase return as negative inbound whether or not a closing lies
// between the purchase, the return and the sale.
TEST_F(Closing, PurchaseReturnsLowerTheAverageAcrossAClosing)
{
    chart();
    const QList<Row> rows = {goods("进货", "X", 10, 100, "2023-01-05 10:00:00"),
                             goods("进货退货", "X", 2, 22, "2023-01-20 10:00:00"),
                             goods("进货", "X", 4, 60, "2023-02-03 10:00:00"),
                             goods("进货退货", "X", 1, 16.5, "2023-02-04 10:00:00"),
                             goods("销售", "X", 3, 90, "2023-02-05 10:00:00")};
    for (const char *end : {"", "2023-01-31 23:59:59", "2023-02-03 12:00:00"}) {
        cn->Execute("DELETE FROM warehouse");
        for (const Row &r : rows)
            post(r);
        if (*end)
            close(end);
        // (100 − 22 + 60 − 16.5) / (10 − 2 + 4 − 1) = 11.045…: 3 × to the cent.
        EXPECT_NEAR(DealData::GetCostOfSales(*cn, UnitScope::unit("N1"), ClosingPeriod::everything()), 33.14, 1e-9)
            << end;
        EXPECT_NEAR(DealData::GetCostOfSales(*cn, UnitScope::unit("N1")) +
                        (*end ? DealData::GetCostOfSales(*cn, UnitScope::unit("N1"),
                                                         ClosingPeriod::everything(QString::fromLatin1(end)))
                              : 0.0),
                    33.14, 1e-9)
            << end;
    }
}

// The stock value is the same on either side of a closing, on quantities
// with fractions (a closing stores what the next figure needs).
TEST_F(Closing, StockValueDoesNotMoveAcrossAClosing)
{
    chart();
    for (quint32 seed : {3u, 8u, 21u}) {
        cn->Execute("DELETE FROM warehouse");
        generateWideLedger(seed, 300);
        const QStringList ends = {"2023-01-31 23:59:59", "2023-02-28 23:59:59", "2023-03-31 23:59:59"};
        QList<double> without;
        for (const QString &e : ends)
            without << DealData::GetStockValue(*cn, UnitScope::unit("N1"), ClosingPeriod::everything(e));
        const double now = DealData::GetStockValue(*cn, UnitScope::unit("N1"), ClosingPeriod::everything());
        for (int m = 0; m < ends.size(); ++m) {
            close(ends.at(m).toLatin1().constData(), QByteArray("C" + QByteArray::number(m)).constData());
            EXPECT_NEAR(DealData::GetStockValue(*cn, UnitScope::unit("N1")), now, 1e-6) << seed << " " << m;
            for (int k = 0; k <= m; ++k)
                EXPECT_NEAR(DealData::GetStockValue(*cn, UnitScope::unit("N1"),
                                                    ClosingPeriod::newestWithin(*cn, QString(), ends.at(k))),
                            without.at(k), 1e-6)
                    << seed << " " << m << " " << k;
        }
    }
}

// The profit figures kept with each closing: the figures up to a moment
// from the newest checkpoint at or before it equal those read from every
// row, for every account, unit and moment; a row written, changed or
// deleted at or before a checkpoint removes it (and later ones), and so
// does reversing its closing.
TEST_F(Closing, ProfitCheckpointsEqualTheWholeHistory)
{
    chart();
    const QStringList accounts = {"主营业务收入", "营业外收入", "主营业务成本", "营业费用", "管理费用", "财务费用"};
    const QStringList ends = {"2023-01-31 23:59:59", "2023-02-28 23:59:59", "2023-03-31 23:59:59"};
    const QStringList moments = ends + QStringList{"2023-01-15 12:00:00", "2023-03-01 00:00:00", ""};
    auto compare = [&](const char *what) {
        for (const char *u : {"N1", "N2", "", "*"}) {
            const UnitScope scope = QByteArray(u) == "*" ? UnitScope::all() : UnitScope::unit(u);
            for (const QString &m : moments) {
                DealData::ProfitFigures fast = DealData::ProfitFigures::upTo(*cn, scope, m);
                DealData::ProfitFigures whole(*cn, scope, ClosingPeriod::everything(m));
                for (const QString &a : accounts) {
                    const QString root = a.startsWith("主营业务收入") || a == "营业外收入" ? "收入类" : "支出类";
                    EXPECT_NEAR(fast.figure(root, a), whole.figure(root, a), 1e-6)
                        << what << " unit " << u << " at " << m.toStdString() << " " << a.toStdString();
                }
            }
        }
    };
    generateWideLedger(12, 300);
    for (int m = 0; m < ends.size(); ++m)
        for (const char *unit : {"N1", "N2", ""})
            RunClosing(*cn, ClosingHeader{QStringLiteral("C%1%2").arg(unit).arg(m), ends.at(m), unit, "总店", "本公司",
                                          "U1", "张三"},
                       {});
    EXPECT_EQ(int(value("SELECT count(DISTINCT unit || djrq) FROM Zj_ClosingFigures").toNumber()), 9);
    compare("closed");

    // The checkpoint is what upTo reads: a changed stored figure shows.
    cn->Execute("UPDATE Zj_ClosingFigures SET hpje = hpje + 1000 WHERE kind = '#revenue' AND unit = 'N1' AND "
                "djrq = '2023-03-31 23:59:59'");
    EXPECT_NEAR(DealData::ProfitFigures::upTo(*cn, UnitScope::unit("N1"), "").salesRevenue() -
                    DealData::ProfitFigures(*cn, UnitScope::unit("N1"), ClosingPeriod::everything()).salesRevenue(),
                1000, 1e-6);
    cn->Execute("UPDATE Zj_ClosingFigures SET hpje = hpje - 1000 WHERE kind = '#revenue' AND unit = 'N1' AND "
                "djrq = '2023-03-31 23:59:59'");

    // A row of N1 replicated into February removes N1's checkpoints from
    // February on; the figures stay those of every row.
    post(goods("销售", "A", 2, 31, "2023-02-10 10:00:00") + with("netid", "N1"));
    EXPECT_EQ(int(value("SELECT count(DISTINCT djrq) FROM Zj_ClosingFigures WHERE unit = 'N1'").toNumber()), 1);
    EXPECT_EQ(int(value("SELECT count(DISTINCT djrq) FROM Zj_ClosingFigures WHERE unit = 'N2'").toNumber()), 3);
    compare("after a late row");
    // The next refresh stores them again.
    EXPECT_EQ(DealData::RefreshClosingFigures(*cn, UnitScope::all()), 2);
    compare("refreshed");
    // A changed row and a deleted one.
    cn->Execute("UPDATE warehouse SET hpje = hpje + 1 WHERE rowid = (SELECT rowid FROM warehouse WHERE netid = 'N2' "
                "AND djlx = '销售' ORDER BY djrq LIMIT 1)");
    compare("changed");
    EXPECT_LT(int(value("SELECT count(DISTINCT djrq) FROM Zj_ClosingFigures WHERE unit = 'N2'").toNumber()), 3);
    DealData::RefreshClosingFigures(*cn, UnitScope::all());
    // Reversing a closing removes its checkpoint; another version is not read.
    DeleteClosing(*cn, "", "2023-03-31 23:59:59", {});
    EXPECT_EQ(int(value("SELECT count(*) FROM Zj_ClosingFigures WHERE unit = '' AND djrq = '2023-03-31 23:59:59'")
                      .toNumber()),
              0);
    cn->Execute("UPDATE Zj_ClosingFigures SET version = version + 1, hpje = hpje + 5");
    compare("another version");
}

namespace {

// The calculators' figures read straight from the ledger rows, one query
// each: what the balance sheet's two passes must give.
struct LedgerFigures
{
    Connection &cn;
    UnitScope unit;
    ClosingPeriod period;

    double sum(const QString &sql, const VariantList &params)
    {
        double v = 0;
        cn.forEachRow(sql, params, [&](const VariantList &r) {
            v = r.value(0).toNumber();
            return false;
        });
        return v;
    }
    Condition since(const QStringList &types) const
    {
        VariantList t;
        for (const QString &s : types)
            t << s;
        return period.since(unit, Condition::in("djlx", t));
    }
    double cashOrBank(const QString &account)
    {
        const Condition paid = since({"进货", "进货退货", "销售", "销售退货", "资产购置", "资产变卖"}) &&
                               Condition::equals("kmmc", account) &&
                               Condition::in("kmzc", {QString("资产合计"), QString("支出类")});
        const Condition money = since({"付款", "收款", "费用开支", "一般收入", "待摊费用发生"}) &&
                                Condition::equals("kmmc", account) &&
                                Condition::sql("((djlx <> '待摊费用发生' AND kmzc = '资产合计') OR "
                                               "(djlx = '待摊费用发生' AND kmzc = '支出类'))");
        return sum(QStringLiteral("SELECT total(s) FROM (SELECT s FROM (SELECT DISTINCT netid, djrq, djbm, djlx, djid, "
                                  "fkfs, fkje, kmzc, kmmc, CASE WHEN djlx IN ('进货', '销售退货', '资产购置') THEN "
                                  "-fkje ELSE fkje END AS s FROM warehouse WHERE %1) UNION ALL SELECT CASE djlx "
                                  "WHEN '付款' THEN -fkje WHEN '收款' THEN fkje WHEN '费用开支' THEN -fyje WHEN "
                                  "'一般收入' THEN fyje WHEN '待摊费用发生' THEN -fkje END FROM warehouse WHERE %2)")
                       .arg(paid.sqlText(), money.sqlText()),
                   paid.params() + money.params());
    }
    double partners()
    {
        const Condition goods = since({"进货", "进货退货", "销售", "销售退货", "资产购置", "资产变卖"});
        const Condition money = since({"付款", "收款", "应收应付期初数"});
        return sum(QStringLiteral("SELECT total(s) FROM (SELECT s FROM (SELECT DISTINCT netid, djrq, djbm, djlx, djid, "
                                  "fkje, CASE WHEN djlx IN ('进货退货', '销售', '资产变卖') THEN -fkje ELSE fkje END "
                                  "AS s FROM warehouse WHERE %1) UNION ALL SELECT -(CASE WHEN djlx IN ('资产购置', "
                                  "'资产变卖') THEN fyje ELSE hpje END) * (CASE WHEN djlx IN ('进货退货', '销售', "
                                  "'资产变卖') THEN -1 ELSE 1 END) FROM warehouse WHERE %1 UNION ALL SELECT CASE "
                                  "djlx WHEN '收款' THEN -fkje ELSE fkje END FROM warehouse WHERE %2)")
                       .arg(goods.sqlText(), money.sqlText()),
                   goods.params() + goods.params() + money.params());
    }
    double over(const QString &expression, const QStringList &types)
    {
        const Condition c = since(types);
        return sum(QStringLiteral("SELECT total(%1) FROM warehouse WHERE %2").arg(expression, c.sqlText()), c.params());
    }
    double journal(const QString &root, const QString &account)
    {
        const Condition c = since({"记帐凭证"}) && Condition::sql("ifnull(zcbm, '') = ? AND trim(ifnull(zckmmc, '')) = ?",
                                                                 {root, account});
        const double debit = sum("SELECT total(fkje) FROM warehouse WHERE " + c.sqlText(), c.params());
        const double credit = sum("SELECT total(fyje) FROM warehouse WHERE " + c.sqlText(), c.params());
        return root == "资产合计" || root == "支出类" ? debit - credit : credit - debit;
    }
};

} // namespace

// The calculators and the balance sheet read each kind of row once; their
// figures are those read from the ledger rows, one query each: wide
// generated ledgers (units N1, N2 and the stand-alone unit with Null netid,
// every kind, payments repeated on the lines of a voucher, partners and
// accounts of different case), every unit, with and without closings.
TEST_F(Closing, BalanceFiguresEqualTheLedgerRows)
{
    chart();
    generateWideLedger(31, 400);
    // Vouchers whose lines repeat their payment (lines that differ in
    // other columns too), one with a Null unit.
    const char *lineAccounts[] = {"", "营业费用", "管理费用"};
    for (int i = 0; i < 3; ++i) {
        post(goods("进货", "A", 2, 30 + i, "2023-02-03 10:00:00") + with("djid", "P9") + with("fkje", 25) +
             with("kmzc", "资产合计") + with("kmmc", "现金") + with("dwmc", "甲") + with("zckmmc", lineAccounts[i]));
        post(goods("销售", "B", 1, 20, "2023-02-04 10:00:00") + with("djid", "S9") + with("fkje", 11) +
             with("kmzc", "资产合计") + with("kmmc", "银行存款") + with("netid", Variant::null()) +
             with("zcbm", lineAccounts[i]));
    }
    // A sale whose two lines spell its unit, number and payment method in
    // other letter cases: one voucher, one payment.
    for (const char *spelling : {"s8", "S8"})
        post(goods("销售", "C", 1, 18, "2023-02-05 10:00:00") + with("djid", "S8") + with("djbm", spelling) +
             with("netid", QByteArray(spelling) == "s8" ? "n1" : "N1") + with("fkje", 15) +
             with("fkfs", QByteArray(spelling) == "s8" ? "card" : "CARD") + with("kmzc", "资产合计") +
             with("kmmc", "现金"));
    post(money("记帐凭证", nullptr, 40, "2023-03-03 10:00:00") + with("zcbm", "资产合计") + with("zckmmc", " 现金 "));
    auto compare = [&](const char *what) {
        for (const char *u : {"N1", "N2", "", "*"}) {
            const UnitScope scope = QByteArray(u) == "*" ? UnitScope::all() : UnitScope::unit(u);
            for (const ClosingPeriod &p : {ClosingPeriod::newest(*cn), ClosingPeriod::everything(),
                                           ClosingPeriod::everything("2023-02-15 00:00:00")}) {
                LedgerFigures rows{*cn, scope, p};
                const std::string where = std::string(what) + " unit " + u + " upper " + p.upper().toStdString();
                EXPECT_NEAR(DealData::GetCashBalance(*cn, scope, p), rows.cashOrBank("现金"), 1e-6) << where;
                EXPECT_NEAR(DealData::GetBankBalance(*cn, scope, p), rows.cashOrBank("银行存款"), 1e-6) << where;
                EXPECT_NEAR(DealData::GetPartnerNetBalance(*cn, scope, p), rows.partners(), 1e-6) << where;
                EXPECT_NEAR(DealData::GetPrepaidBalance(*cn, scope, p),
                            rows.over("ifnull(fkje, 0) - ifnull(fyje, 0)", {"待摊费用发生", "待摊费用摊销"}), 1e-6)
                    << where;
                EXPECT_NEAR(DealData::GetFixedAssetBalance(*cn, scope, p),
                            rows.over("CASE djlx WHEN '资产购置' THEN fyje ELSE -fyje END",
                                      {"资产购置", "资产变卖", "资产折旧"}),
                            1e-6)
                    << where;
                EXPECT_NEAR(DealData::GetOpeningCapital(*cn, scope, p),
                            rows.over("ifnull(hpje, 0) + ifnull(fkje, 0)", {"药品期初数", "应收应付期初数"}), 1e-6)
                    << where;
                for (const auto &[root, account] : {std::pair{"资产合计", "现金"}, std::pair{"负债合计", "短期借款"},
                                                    std::pair{"支出类", "管理费用"}})
                    EXPECT_NEAR(DealData::SumJournalByAccount(*cn, scope, p, account, root),
                                rows.journal(root, account), 1e-6)
                        << where << " " << account;
                // The sheet from its two passes: each account as the
                // calculator gives it, the stock value as StockBook's
                // grouped sums give it, 利润 as GetProfit.
                if (!p.hasBounds()) {
                    // What partners owe less what is owed to them: the
                    // receivable when positive, the payable otherwise.
                    const double net = rows.partners() + rows.journal("资产合计", "应收账款") -
                                       rows.journal("负债合计", "应付账款");
                    for (const DealData::BalanceLine &l : DealData::BalanceSheet(*cn, scope, p)) {
                        double expected = 0;
                        const QString a = l.account;
                        if (a == "应收账款")
                            expected = std::max(net, 0.0);
                        else if (a == "应付账款")
                            expected = std::max(-net, 0.0);
                        else if (a == "现金")
                            expected = rows.cashOrBank(a) + rows.journal(l.group, a);
                        else if (a == "银行存款")
                            expected = rows.cashOrBank(a) + rows.journal(l.group, a);
                        else if (a == "库存商品")
                            expected = DealData::GetStockValue(*cn, scope, p);
                        else if (a == "利润")
                            expected = DealData::GetProfit(*cn, scope, p);
                        else if (a == "期初资本")
                            expected = rows.over("ifnull(hpje, 0) + ifnull(fkje, 0)", {"药品期初数", "应收应付期初数"});
                        else
                            continue;
                        EXPECT_NEAR(l.amount, expected, 1e-6) << where << " " << a.toStdString();
                    }
                }
            }
        }
    };
    compare("no closing");
    for (const char *end : {"2023-01-31 23:59:59", "2023-02-28 23:59:59"})
        for (const char *unit : {"N1", "N2", ""})
            RunClosing(*cn, ClosingHeader{QStringLiteral("K%1").arg(unit), end, unit, "总店", "本公司", "U1", "张三"}, {});
    compare("closed");
}
