#include "reports/Summaries/summaries.h"
#include "reports/Summaries/ledgerdays.h"

#include "monthend/MonthEnd/closingrun.h"

#include "common/ledgertesting.h"

using namespace Summaries;

namespace {

class SummaryTest : public LedgerTest
{
public:
    void close(const char *end, const char *batch, const char *netid = "N1")
    {
        MonthEnd::RunClosing(*cn,
                             MonthEnd::ClosingHeader{QString::fromLatin1(batch), QString::fromLatin1(end),
                                                     QString::fromLatin1(netid), "总店", "本公司", "U1", "张三"},
                             {});
    }
    // A table's rows as "a,b,c|a,b,c" (numbers as general text).
    static QString text(const Table &t)
    {
        QStringList rows;
        for (const VariantList &r : t.rows) {
            QStringList cells;
            for (const Variant &v : r)
                cells << (v.isNumeric() ? vb::generalNumberText(v.toNumber()) : v.toText());
            rows << cells.join(',');
        }
        return rows.join('|');
    }
    // Selected columns of a table.
    static QString columns(const Table &t, const QStringList &names)
    {
        Table out{names, {}};
        for (int r = 0; r < t.rows.size(); ++r) {
            VariantList row;
            for (const QString &n : names)
                row << t.value(r, n);
            out.rows << row;
        }
        return text(out);
    }
    Row expense(const char *type, const char *fylx, double fyje, const char *when, const char *netid = "N1")
    {
        return Row{{"djlx", QString::fromUtf8(type)},
                   {"fylx", fylx ? Variant(QString::fromUtf8(fylx)) : Variant::null()},
                   {"fyje", fyje},
                   {"djrq", QString::fromUtf8(when)},
                   {"netid", QString::fromUtf8(netid)}};
    }
    Row asset(const char *type, const char *name, const Variant &qty, double amount,
              const char *when = "2024-03-05 10:00:00")
    {
        return Row{{"djlx", QString::fromUtf8(type)}, {"zcmc", QString::fromUtf8(name)}, {"hpsl", qty},
                   {"fyje", amount}, {"djrq", QString::fromUtf8(when)}};
    }
    Row partner(const char *type, const char *name, double hpje, double fkje, const char *djid,
                const char *when = "2024-03-05 10:00:00")
    {
        return Row{{"djlx", QString::fromUtf8(type)}, {"dwmc", QString::fromUtf8(name)},
                   {"hpje", hpje},                    {"fkje", fkje},
                   {"djid", QString::fromLatin1(djid)}, {"djrq", QString::fromUtf8(when)},
                   {"ckmc", QStringLiteral("本地仓库")}};
    }
    QString balances(const PartnerFilter &f = {}) { return text(PartnerBalances::compute(*cn, f).summary()); }
    Overview overview(const QDate &start = {}, const QDate &end = {})
    {
        return Overview::compute(*cn, OverviewFilter{UnitScope::unit("N1"), start, end});
    }
};

QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Expense and income by type: the own unit, the type box, the date bounds
// (the end day whole, date-only vouchers too), a Null type as the empty one.
TEST_F(SummaryTest, ExpenseAndIncomeByType)
{
    post(expense("费用开支", "房租", 100, "2024-03-01 00:00:00"));
    post(expense("费用开支", "房租", 50, "2024-03-10"));
    post(expense("费用开支", "水电", 20, "2024-03-10 23:59:59"));
    post(expense("费用开支", nullptr, 7, "2024-03-11 08:00:00"));
    post(expense("费用开支", "", 3, "2024-03-11 08:00:00"));
    post(expense("费用开支", "房租", 1000, "2024-03-05 10:00:00", "N2"));
    post(expense("一般收入", "利息", 9, "2024-03-10"));
    struct Case
    {
        const char *type, *start, *end, *expected;
    };
    const Case cases[] = {
        {"", "", "", ",费用开支,10|房租,费用开支,150|水电,费用开支,20"},
        {" 房租 ", "", "", "房租,费用开支,150"},
        {"", "2024-03-10", "", ",费用开支,10|房租,费用开支,50|水电,费用开支,20"},
        {"", "", "2024-03-10", "房租,费用开支,150|水电,费用开支,20"},
        {"", "2024-03-01", "2024-03-01", "房租,费用开支,100"},
        {"", "2024-03-11", "2024-03-10", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(typeSummary(*cn, TypeFilter{"费用开支", "N1", c.type, day(c.start), day(c.end)})), c.expected)
            << c.type << c.start << c.end;
    EXPECT_EQ(text(typeSummary(*cn, TypeFilter{"一般收入", "N1", "", {}, day("2024-03-10")})), "利息,一般收入,9");
    // The detail: every date, the own unit; the empty type lists the Null one.
    const Table detail = typeDetail(*cn, "费用开支", "N1", "房租");
    EXPECT_EQ(columns(detail, {"djrq", "fyje"}), "2024-03-01 00:00:00,100|2024-03-10,50");
    EXPECT_EQ(detail.fields.size(), 12);
    EXPECT_EQ(columns(typeDetail(*cn, "费用开支", "N1", ""), {"fyje"}), "7|3");
}

// Fixed assets: purchases less sales and depreciation per name; an absent
// side counts 0; outgoing-only names follow, negated.
TEST_F(SummaryTest, AssetsPairedByName)
{
    post(asset("资产购置", "货车", 2, 1000));
    post(asset("资产购置", "货车", 1, 500));
    post(asset("资产变卖", "货车", 1, 400));
    post(asset("资产折旧", "货车", Variant(), 50));
    post(asset("资产购置", "电脑", 3, 900));
    post(asset("资产折旧", "电脑", Variant(), 30));
    post(asset("资产购置", "空调", 1, 300));
    post(asset("资产折旧", "仓库", Variant(), 80));
    post(asset("资产变卖", "叉车", 1, 200, "2024-01-05 10:00:00"));
    post(asset("资产购置", "货车", 5, 5000, "2024-03-05 10:00:00") + with("netid", "N2"));
    EXPECT_EQ(text(assetSummary(*cn, AssetFilter{"N1", "", {}, {}})),
              "电脑,3,870|空调,1,300|货车,2,1050|仓库,0,-80|叉车,-1,-200");
    EXPECT_EQ(text(assetSummary(*cn, AssetFilter{"N1", "货车", {}, {}})), "货车,2,1050");
    EXPECT_EQ(text(assetSummary(*cn, AssetFilter{"N1", "", day("2024-03-01"), {}})),
              "电脑,3,870|空调,1,300|货车,2,1050|仓库,0,-80");
    EXPECT_EQ(text(assetSummary(*cn, AssetFilter{"N1", "", day("2024-02-01"), day("2024-01-01")})), "");
    // The detail: the three kinds of one asset, every date, 17 columns.
    const Table detail = assetDetail(*cn, "N1", "叉车");
    EXPECT_EQ(detail.fields.size(), 17);
    EXPECT_EQ(columns(detail, {"djlx", "fyje"}), "资产变卖,200");
}

// Partner balances: the worked cases, one payment per voucher, the closing
// rule, the units.
TEST_F(SummaryTest, PartnerBalances)
{
    post(partner("进货", "甲", 100, 30, "A1"));
    for (int i = 0; i < 3; ++i)
        post(partner("进货", "乙", 20, 30, "B1") + with("ckmc", i == 2 ? "二仓" : "本地仓库"));
    post(partner("销售", "丙", 200, 50, "C1", "2024-03-05 10:00:00"));
    post(partner("收款", "丙", 0, 100, "C2", "2024-03-06 10:00:00"));
    post(partner("销售", "丁", 80, 30, "D1"));
    post(partner("收款", "丁", 0, 50, "D2"));
    post(partner("进货", "戊", 100, 0, "E1") + with("netid", Variant::null()));
    EXPECT_EQ(balances(PartnerFilter{UnitScope::unit("N1"), "", {}, {}}),
              "丁,0,0|丙,50,0|乙,0,30|甲,0,70|  合 计  ,50,100");
    // Every unit: a Null netid counts as the stand-alone unit's.
    EXPECT_EQ(balances(PartnerFilter{UnitScope::all(), "甲", {}, {}}), "甲,0,70|  合 计  ,0,70");
    EXPECT_EQ(balances(PartnerFilter{UnitScope::unit(""), "", {}, {}}), "戊,0,100|  合 计  ,0,100");
    EXPECT_EQ(balances(PartnerFilter{UnitScope::all(), "", {}, {}}),
              "丁,0,0|丙,50,0|乙,0,30|戊,0,100|甲,0,70|  合 计  ,50,200");
    // The detail: newest first, one row per warehouse; the total row's
    // (empty partner) lists nothing.
    const PartnerBalances b = PartnerBalances::compute(*cn, PartnerFilter{UnitScope::unit("N1"), "", {}, {}});
    EXPECT_EQ(columns(b.detail("丙"), {"djlx", "hjhpje", "fkje"}), "收款,0,100|销售,200,50");
    EXPECT_EQ(columns(b.detail(" 乙 "), {"ckmc", "hjhpje"}), "本地仓库,40|二仓,20");
    EXPECT_EQ(text(b.detail("")), "");

    // A closing: its rows carry the balances; rows dated at its moment
    // belong to it; the figures stay.
    const QString before = balances(PartnerFilter{UnitScope::unit("N1"), "", {}, {}});
    close("2024-03-31 23:59:59", "K1");
    post(partner("付款", "甲", 0, 70, "A2", "2024-04-02 10:00:00"));
    EXPECT_EQ(balances(PartnerFilter{UnitScope::unit("N1"), "", {}, day("2024-03-31")}), before);
    EXPECT_EQ(balances(PartnerFilter{UnitScope::unit("N1"), "甲", {}, {}}), "甲,0,0|  合 计  ,0,0");
    // A start date after the closing: the range's rows only.
    EXPECT_EQ(balances(PartnerFilter{UnitScope::unit("N1"), "", day("2024-04-01"), {}}), "甲,70,0|  合 计  ,70,0");
    // A start date before it: the same rows as without the closing.
    EXPECT_EQ(balances(PartnerFilter{UnitScope::unit("N1"), "", day("2024-03-06"), day("2024-03-31")}),
              "丙,0,100|  合 计  ,0,100");
}

// The overview: the sums, once-per-voucher payments, rates in cents, the
// stock value (average cost, closings), months and years.
TEST_F(SummaryTest, OverviewFigures)
{
    post(goods("进货", "A", 10, 50, "2024-01-01 00:00:00"));
    post(goods("进货", "A", 10, 70, "2024-01-15 10:00:00"));
    post(goods("销售", "A", 15, 150, "2024-01-31 23:59:59") + with("fkje", 57));
    post(goods("销售", "A", 0, 0, "2024-01-31 23:59:59") + with("fkje", 57) + with("djid", "D3"));
    for (int i = 0; i < 3; ++i)
        post(money("一般收入", "甲", 100, "2024-02-01 00:00:00") + with("djid", "G1") + with("fyje", 10));
    post(money("费用开支", "甲", 40, "2024-02-03 00:00:00") + with("fyje", 40));
    Overview o = overview();
    QStringList t = o.texts();
    EXPECT_EQ(t.at(Overview::Sales), "150");
    EXPECT_EQ(t.at(Overview::Purchases), "120");
    EXPECT_EQ(t.at(Overview::Receipts), "157"); // 57 once, 100 once
    EXPECT_EQ(t.at(Overview::Payments), "40");
    EXPECT_EQ(t.at(Overview::Receivables), "180");
    EXPECT_EQ(t.at(Overview::StockValue), "30");
    EXPECT_EQ(o.months("2024", false).mid(0, 3).join('/'), "150/0/0");
    EXPECT_EQ(o.months(" 2024 ", true).mid(0, 3).join('/'), "57/100/0");
    EXPECT_EQ(o.months("", true).join(""), "");
    EXPECT_EQ(o.months("20x4", false).join(""), "");
    EXPECT_EQ(overview({}, day("2024-01-31")).texts().at(Overview::StockValue), "30");
    EXPECT_EQ(overview(day("2024-02-01"), {}).texts().at(Overview::Sales), "0");
    // A purchase return lowers the average (110 / 18 = 6.111), 3 remain:
    // 18.333 shown to the cent.
    post(goods("进货退货", "A", 2, 10, "2024-01-20 10:00:00"));
    EXPECT_EQ(overview().texts().at(Overview::StockValue), "18.33");
    // A closing changes nothing: its rows count from it on, not beside the
    // history they carry.
    cn->Execute("DELETE FROM warehouse WHERE djlx = '进货退货'");
    close("2024-01-31 23:59:59", "K1");
    EXPECT_EQ(overview().texts().at(Overview::StockValue), "30");
    EXPECT_EQ(overview(day("2024-01-01"), day("2024-02-28")).texts().at(Overview::StockValue), "30");

    struct Rate
    {
        double a, b;
        const char *expected;
    };
    for (const Rate &r : {Rate{1000, 3000, "33.33%"}, Rate{57, 100, "57%"}, Rate{3000, 3000, "100%"},
                          Rate{1, 0, ""}, Rate{1, -5, ""}, Rate{-1, 3, "-33.34%"}})
        EXPECT_EQ(Overview::rate(r.a, r.b), r.expected) << r.a << "/" << r.b;
    EXPECT_EQ(Overview::years(day("2003-11-05"), day("2004-02-10")).join(','), "2003,2004");
    today(QDate(2026, 5, 1));
    EXPECT_EQ(Overview::years(day("2003-11-05"), {}).join(','), "2026");
}

// The salesman's month: [1st, next 1st), every unit, the blank and total rows.
TEST_F(SummaryTest, SalesmanMonth)
{
    post(goods("销售", "A", 1, 10, "2024-12-01 00:00:00") + with("zymc", "王五"));
    post(goods("销售", "A", 2, 20.5, "2024-12-31 23:59:59") + with("zymc", "王五") + with("netid", "N2"));
    post(goods("销售", "A", 3, 30, "2025-01-01 00:00:00") + with("zymc", "王五"));
    post(goods("销售退货", "A", 1, 10, "2024-12-10 00:00:00") + with("zymc", "王五"));
    post(goods("销售", "A", 1, 5, "2024-12-10 00:00:00") + with("zymc", ""));
    EXPECT_EQ(columns(salesmanMonth(*cn, 2024, 12, "王五"), {"djrq", "hpmc", "hpje"}),
              "2024-12-01 00:00:00,药A,10|2024-12-31 23:59:59,药A,20.5|,合  计,30.5");
    EXPECT_EQ(columns(salesmanMonth(*cn, 2025, 1, "王五"), {"hpmc", "hpje"}), "药A,30|合  计,30");
    EXPECT_EQ(columns(salesmanMonth(*cn, 2024, 11, "王五"), {"hpmc", "hpsl", "hpdj", "hpje"}),
              ",0,0,0|合  计,,,0");
    EXPECT_EQ(columns(salesmanMonth(*cn, 2024, 12, ""), {"hpje"}), "5|5");
}

// A closing changes no figure of the summaries: generated ledgers, every
// summary computed, then closings made month by month and everything
// computed again.
TEST_F(SummaryTest, GeneratedLedgersClosingsChangeNoFigure)
{
    accounts({{"资产合计", {"现金", "银行存款", "库存商品", "应收账款"}},
              {"负债合计", {"应付账款", "短期借款"}},
              {"收入类", {"主营业务收入", "营业外收入"}},
              {"支出类", {"主营业务成本", "营业费用", "管理费用", "财务费用"}}});
    const QList<QDate> ends = {day("2023-01-31"), day("2023-02-28"), day("2023-03-31")};
    for (quint32 seed : {5u, 17u}) {
        cn->Execute("DELETE FROM warehouse");
        generateLedger(seed, 160);
        auto everything = [&] {
            QStringList all;
            QList<std::pair<QDate, QDate>> ranges{{{}, {}}};
            for (int m = 0; m < ends.size(); ++m) {
                ranges << std::pair{QDate(), ends.at(m)};
                ranges << std::pair{ends.at(m).addDays(-27), ends.at(m)};
            }
            for (const auto &[start, end] : ranges) {
                all << text(typeSummary(*cn, TypeFilter{"费用开支", "N1", "", start, end}));
                all << text(typeSummary(*cn, TypeFilter{"一般收入", "N1", "", start, end}));
                all << text(assetSummary(*cn, AssetFilter{"N1", "", start, end}));
                for (const UnitScope &u : {UnitScope::unit("N1"), UnitScope::all()}) {
                    const PartnerBalances b = PartnerBalances::compute(*cn, PartnerFilter{u, "", start, end});
                    // (The detail lists the rows since the closing: no figure.)
                    all << text(b.summary());
                    QStringList texts = Overview::compute(*cn, OverviewFilter{u, start, end}).texts();
                    // The stock value of a range with a start counts from a
                    // closing inside it on.
                    if (start.isValid())
                        texts.removeAt(Overview::StockValue);
                    all << texts.join(',');
                }
            }
            for (int m = 1; m <= 4; ++m)
                all << text(salesmanMonth(*cn, 2023, m, "王五"));
            return all;
        };
        const QStringList without = everything();
        for (int m = 0; m < ends.size(); ++m) {
            close(qPrintable(ends.at(m).toString("yyyy-MM-dd 23:59:59")), qPrintable(QStringLiteral("C%1").arg(m)));
            const QStringList with = everything();
            ASSERT_EQ(with.size(), without.size());
            for (int i = 0; i < with.size(); ++i)
                EXPECT_EQ(with.at(i), without.at(i)) << "seed " << seed << " month " << m + 1 << " figure " << i;
        }
    }
}

// Amounts are shown to the cent: sums of many amounts in cents carry binary
// noise ("967127.910000001") that no cell keeps.
TEST_F(SummaryTest, AmountsWithoutFloatNoise)
{
    {
        Transaction tx(*cn);
        QRandomGenerator rnd(1);
        for (int i = 0; i < 2000; ++i) {
            const double qty = 1 + rnd.bounded(17), price = 3.5 + rnd.bounded(100) + rnd.bounded(100) / 100.0;
            post(expense("费用开支", "房租", qty * price, "2024-03-05 10:00:00"));
            post(goods("销售", "A", qty, qty * price, "2024-03-05 10:00:00") + with("dwmc", "甲") +
                 with("fkje", qty * price) + with("djid", QStringLiteral("S%1").arg(i)));
        }
        tx.commit();
    }
    auto noiseless = [](const QString &text) {
        const qsizetype dot = text.indexOf('.');
        return dot < 0 || text.size() - dot - 1 <= 2;
    };
    QStringList texts = Overview::compute(*cn, {}).texts() + Overview::compute(*cn, {}).months("2024", false);
    for (const Table &t : {typeSummary(*cn, {"费用开支", "N1", "", {}, {}}),
                           PartnerBalances::compute(*cn, {}).detail("甲")})
        for (const VariantList &r : t.rows)
            for (const Variant &v : r)
                if (v.isNumeric())
                    texts << vb::generalNumberText(v.toNumber());
    for (const QString &t : texts)
        EXPECT_TRUE(noiseless(t)) << t.toStdString();
}

// The overview from the ledger's day sums equals the overview read from the
// ledger rows: wide generated ledgers (units N1, N2 and the stand-alone
// unit's Null netid, every kind), vouchers whose lines lie days apart and
// repeat their payment, every unit and range (open ends, starts inside a
// voucher's days, one day, across months); then after rows written,
// changed and deleted (the triggers keep the sums), and after the sums fell
// out of step (the triggers gone: rebuilt).
TEST_F(SummaryTest, OverviewDaySumsEqualTheLedgerRows)
{
    auto spread = [&](const char *type, const char *djid, double fkje, QList<const char *> days) {
        for (const char *when : days)
            post(goods(type, "A", 2, 21.5, when) + with("djid", djid) + with("fkje", fkje) + with("fyje", 3));
    };
    const QList<std::pair<QDate, QDate>> ranges = {
        {{}, {}},
        {day("2023-02-10"), {}},
        {{}, day("2023-02-10")},
        {day("2023-01-01"), day("2023-03-31")},
        {day("2023-02-11"), day("2023-02-11")},
        {day("2023-02-12"), day("2023-04-02")},
        {day("2023-03-15"), day("2023-03-20")},
        {day("2023-04-30"), day("2023-06-01")},
    };
    auto compare = [&](const char *what) {
        for (const UnitScope &u : {UnitScope::all(), UnitScope::unit("N1"), UnitScope::unit("N2"), UnitScope::unit("")})
            for (const auto &[start, end] : ranges) {
                const OverviewFilter f{u, start, end};
                const Overview fast = Overview::compute(*cn, f), rows = Overview::computeFromLedger(*cn, f);
                const QString where = QStringLiteral("%1 unit %2 from %3 to %4")
                                          .arg(QString::fromLatin1(what), u.isAll() ? "*" : u.netid(),
                                               start.toString(Qt::ISODate), end.toString(Qt::ISODate));
                EXPECT_EQ(fast.texts(), rows.texts()) << where.toStdString();
                for (bool receipts : {false, true})
                    EXPECT_EQ(fast.months("2023", receipts), rows.months("2023", receipts)) << where.toStdString();
            }
    };
    for (quint32 seed : {4u, 9u}) {
        cn->Execute("DELETE FROM warehouse");
        generateWideLedger(seed, 400);
        spread("销售", "V1", 57, {"2023-02-09 10:00:00", "2023-02-11 10:00:00", "2023-02-14 10:00:00"});
        spread("一般收入", "V2", 40, {"2023-03-31 23:00:00", "2023-04-01 09:00:00", "2023-04-01 10:00:00"});
        spread("进货", "V3", 12, {"2023-02-12 10:00:00", "2023-02-12 11:00:00"});
        spread("费用开支", "V4", 8, {"2023-03-16 10:00:00", "2023-03-19 10:00:00"});
        compare("generated");

        // Written, changed and deleted: the triggers keep the sums in step.
        spread("销售", "V1", 57, {"2023-02-08 10:00:00"});            // a new earliest line
        spread("费用开支", "V4", 9, {"2023-03-17 10:00:00"});           // another payment
        cn->Execute("UPDATE warehouse SET djrq = '2023-02-13 10:00:00' WHERE djid = 'V1' AND djrq < '2023-02-10'");
        cn->Execute("UPDATE warehouse SET fkje = fkje + 1 WHERE djid = 'V3' AND djrq LIKE '% 10:%'");
        cn->Execute("UPDATE warehouse SET djlx = '盘点报损' WHERE rowid IN (SELECT rowid FROM warehouse WHERE "
                    "djlx = '销售' ORDER BY rowid LIMIT 5)");
        cn->Execute("UPDATE warehouse SET netid = NULL WHERE djid = 'V2'");
        cn->Execute("DELETE FROM warehouse WHERE djid = 'V4' AND djrq < '2023-03-17'");
        cn->Execute("DELETE FROM warehouse WHERE rowid % 7 = 0");
        compare("changed");
    }
    // Out of step: the day sums are rebuilt from the ledger at the next use.
    cn->Execute("DROP TRIGGER zj_ledgerdays_v1_insert_sums");
    post(goods("销售", "A", 1, 1000, "2023-02-20 10:00:00") + with("fkje", 1000));
    EXPECT_TRUE(LedgerDays::ensure(*cn));
    EXPECT_FALSE(LedgerDays::ensure(*cn));
    compare("rebuilt");
}
