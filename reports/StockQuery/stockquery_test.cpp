#include "stockquery.h"

#include "common/ledgertesting.h"
#include "common/stocktotals.h"
#include "monthend/MonthEnd/closingrun.h"

namespace {

class StockQueryTest : public LedgerTest
{
protected:
    // A closing row of the own unit at the end of May: balance hpsl with its
    // amount, carrying the running inbound quantity and amount.
    static Row closing(const char *code, double hpsl, double hpje, double shpsl, double shpdj,
                       const char *when = "2023-05-31 23:00:00")
    {
        return goods("物流月结", code, hpsl, hpje, when) + with("shpsl", shpsl) + with("shpdj", shpdj) +
               with("djid", "C1");
    }

    static StockQuery::Filter own()
    {
        StockQuery::Filter f;
        f.networkId = QStringLiteral("N1");
        return f;
    }

    // The summary's rows as texts, the total row last.
    QList<QStringList> summary(const StockQuery::Filter &f, const StockQuery::Spec &spec = StockQuery::current())
    {
        last = StockQuery::run(*cn, spec, f);
        QList<QStringList> out;
        for (const VariantList &r : StockQuery::summaryRows(spec, last)) {
            QStringList texts;
            for (const Variant &v : r)
                texts << v.toText();
            out << texts;
        }
        return out;
    }

    // The detail of the run's line `i` as texts.
    QList<QStringList> detail(int i, const StockQuery::Spec &spec = StockQuery::current())
    {
        QList<QStringList> out;
        for (const VariantList &r : StockQuery::detailRows(*cn, spec, last, last.lines.value(i).key)) {
            QStringList texts;
            for (const Variant &v : r)
                texts << v.toText();
            out << texts;
        }
        return out;
    }

    // Filters of each scope (N1, N2, the stand-alone unit, every unit) for
    // each pair of days, each without picks, with the warehouses and with
    // the goods (names 药A and 药C with these codes).
    static QList<StockQuery::Filter> scopedFilters(const QList<std::pair<const char *, const char *>> &days,
                                                   const QString &warehouses, const QString &codes)
    {
        QList<StockQuery::Filter> filters;
        for (const char *unit : {"N1", "N2", "", "*"}) {
            for (const auto &[start, end] : days) {
                for (int pick = 0; pick < 3; ++pick) {
                    StockQuery::Filter f;
                    f.ownNetwork = QByteArray(unit) != "*";
                    f.networkId = f.ownNetwork ? QString::fromLatin1(unit) : QStringLiteral("N1");
                    f.startDate = QString::fromLatin1(start);
                    f.endDate = QString::fromLatin1(end);
                    if (pick == 1)
                        f.warehouses = warehouses;
                    if (pick == 2) {
                        f.goodsNames = QStringLiteral("药A~药C");
                        f.goodsCodes = codes;
                    }
                    filters << f;
                }
            }
        }
        return filters;
    }

    // Both builds' summaries of each filter.
    QList<QList<QStringList>> figures(const QList<StockQuery::Filter> &filters)
    {
        QList<QList<QStringList>> out;
        for (const StockQuery::Spec *spec : {&StockQuery::current(), &StockQuery::older()})
            for (const StockQuery::Filter &f : filters)
                out << summary(f, *spec);
        return out;
    }

    void reset(const QList<Row> &rows)
    {
        cn->Execute("DELETE FROM warehouse");
        for (const Row &r : rows)
            post(r);
    }

    StockQuery::Result last;
};

using Texts = QStringList;

} // namespace

// Stock, cost and value of one item as the summary writes them.
TEST_F(StockQueryTest, SummaryFigures)
{
    struct Case
    {
        const char *what;
        QList<Row> rows;
        Texts figures; // stock, cost, value of the first line
    };
    const Case cases[] = {
        {"carried cost and a new purchase",
         {closing("G", 60, 150, 100, 260), goods("进货", "G", 20, 60), goods("销售", "G", 30, 90)},
         {"50.00", "2.667", "133.35"}},
        {"cost to the thousandth, value of the rounded cost", {goods("进货", "G", 16, 1), goods("销售", "G", 6, 3)},
         {"10.00", "0.063", "0.63"}},
        {"sold out keeps its cost", {goods("进货", "G", 4, 10), goods("销售", "G", 4, 20)}, {"0.00", "2.500", "0.00"}},
        {"negative stock has no value", {goods("进货", "G", 2, 10), goods("销售", "G", 5, 40)}, {"-3.00", "5.000", "0.00"}},
        {"purchase return lowers quantity and cost",
         {goods("进货", "G", 10, 50), goods("进货", "G", 10, 70), goods("进货退货", "G", 5, 35)},
         {"15.00", "5.667", "85.01"}},
        {"negative opening stock goes out",
         {goods("进货", "G", 10, 30), goods("药品期初数", "G", -4, -20)},
         {"6.00", "3.000", "18.00"}},
        {"inbound sums to nothing", {goods("进货", "G", 2, 4), goods("进货退货", "G", 2, 4)}, {"0.00", "0.000", "0.00"}},
        {"a closing row without quantity counts by its amount",
         {closing("G", 0, -5, 0, 0), goods("进货", "G", 1, 4)},
         {"1.00", "4.000", "4.00"}},
    };
    for (const Case &c : cases) {
        reset(c.rows);
        const QList<QStringList> rows = summary(own());
        ASSERT_EQ(rows.size(), 2) << c.what;
        EXPECT_EQ(rows.at(0).mid(0, 3), (Texts{"G", "药G", "10mg"})) << c.what;
        EXPECT_EQ((Texts{rows.at(0).at(3), rows.at(0).at(5), rows.at(0).at(6)}), c.figures) << c.what;
        EXPECT_EQ(rows.at(0).at(4), "盒") << c.what;
    }
}

TEST_F(StockQueryTest, ItemsThatOnlyWentOutFollowAndTheTotalEnds)
{
    post(goods("销售", "A", 3, 30));
    post(goods("进货", "B", 4, 8));
    post(goods("进货", "C", 1, 2.5));
    post(goods("销售", "D", 0, 0));
    const QList<QStringList> rows = summary(own());
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(0), (Texts{"B", "药B", "10mg", "4.00", "盒", "2.000", "8.00"}));
    EXPECT_EQ(rows.at(1), (Texts{"C", "药C", "10mg", "1.00", "盒", "2.500", "2.50"}));
    // −out at out amount / out quantity, no value; nothing out costs 0.
    EXPECT_EQ(rows.at(2), (Texts{"A", "药A", "10mg", "-3.00", "盒", "10.000", "0.00"}));
    EXPECT_EQ(rows.at(3), (Texts{"D", "药D", "10mg", "0.00", "盒", "0.000", "0.00"}));
    EXPECT_EQ(rows.at(4), (Texts{"  合  计", "", "", "", "", "", "10.50"}));

    cn->Execute("DELETE FROM warehouse");
    EXPECT_EQ(summary(own()), (QList<QStringList>{{"  合  计", "", "", "", "", "", "0.00"}}));
}

// Which rows a run counts: each unit from its newest closing strictly
// before the start day (without one: at or before the end day), and the
// days of the boxes on top of that.
TEST_F(StockQueryTest, ClosingAndDates)
{
    const QList<Row> ledger = {
        goods("进货", "G", 1000, 1000, "2023-05-20 10:00:00"),                        // before the closing
        goods("进货", "G", 100, 100, "2023-05-31 22:59:59"),                          // a second before
        goods("进货", "G", 7, 7, "2023-05-31 23:00:00"),                              // at the moment: closed period
        closing("G", 10, 20, 10, 20),                                                 // the closing itself
        goods("销售", "G", 1, 3, "2023-06-10 10:00:00"),
        goods("进货", "G", 5, 10, "2023-06-20 23:59:59"),
        goods("进货", "G", 3, 6, "2023-06-21 00:00:00") + with("netid", "N2"),        // never closed
        goods("进货", "G", 2, 4, "2022-01-01 00:00:00") + with("netid", Variant::null()), // stand-alone, never closed
    };
    reset(ledger);
    struct Case
    {
        const char *what;
        bool ownNetwork;
        const char *start, *end;
        const char *stock;
    };
    const Case cases[] = {
        {"own unit: closing rows and after", true, "", "", "14.00"},
        {"every unit: the never-closed all their rows", false, "", "", "19.00"},
        {"start after the closing: the rows of the days", true, "2023-06-01", "", "4.00"},
        {"start and end after the closing", true, "2023-06-01", "2023-06-15", "-1.00"},
        {"end alone keeps the closing, to 23:59:59", true, "", "2023-06-20", "14.00"},
        {"end on the closing day: the closing alone", true, "", "2023-05-31", "10.00"},
        {"end before the closing: the unit's rows up to it", false, "", "2023-05-30", "1002.00"},
        {"start on the closing day: a closing in the days is no bound", true, "2023-05-31", "", "111.00"},
        {"start before the closing", true, "2023-05-31", "2023-06-20", "111.00"},
        {"a box that is no date sets no bound", true, "abc", "", "14.00"},
    };
    for (const Case &c : cases) {
        StockQuery::Filter f = own();
        f.ownNetwork = c.ownNetwork;
        f.startDate = QString::fromUtf8(c.start);
        f.endDate = QString::fromUtf8(c.end);
        const QList<QStringList> rows = summary(f);
        ASSERT_EQ(rows.size(), 2) << c.what;
        EXPECT_EQ(rows.at(0).at(3), c.stock) << c.what;
    }
    // A stand-alone unit (no network identity) takes its Null rows too.
    StockQuery::Filter alone = own();
    alone.networkId.clear();
    EXPECT_EQ(summary(alone).at(0).at(3), "2.00");
}

// An item whose only row after a closing is that closing's row with no or
// a negative balance is paired as it would be without the closing: with
// the other items when it had inbound rows (the closing carries an inbound
// total, 0 included), after them when it only went out.
TEST_F(StockQueryTest, ClosingRowPairedAsWithoutTheClosing)
{
    struct Case
    {
        const char *what;
        QList<Row> history; // before the closing
        Row closing;        // what the closing writes of it
        Texts line;         // code, stock, cost, value
        bool outOnly;       // listed after the others
    };
    const Case cases[] = {
        {"inbound returned, then a sale: negative, with the others",
         {goods("进货", "G", 5, 50, "2023-05-02 10:00:00"), goods("进货退货", "G", 5, 50, "2023-05-03 10:00:00"),
          goods("销售", "G", 1, 20, "2023-05-04 10:00:00")},
         closing("G", -1, -20, 0, 0),
         {"G", "-1.00", "0.000", "0.00"},
         false},
        {"sold out: no balance, with the others",
         {goods("进货", "G", 2, 8, "2023-05-02 10:00:00"), goods("销售", "G", 2, 30, "2023-05-04 10:00:00")},
         closing("G", 0, -22, 2, 8),
         {"G", "0.00", "4.000", "0.00"},
         false},
        {"only a sale of nothing: no balance, after the others",
         {goods("销售", "G", 0, 0, "2023-05-04 10:00:00")},
         closing("G", 0, 0, 0, 0) + with("shpsl", Variant::null()) + with("shpdj", Variant::null()),
         {"G", "0.00", "0.000", "0.00"},
         true},
        {"only sales: negative, after the others",
         {goods("销售", "G", 3, 30, "2023-05-04 10:00:00")},
         closing("G", -3, -30, 0, 0) + with("shpsl", Variant::null()) + with("shpdj", Variant::null()),
         {"G", "-3.00", "10.000", "0.00"},
         true},
    };
    for (const Case &c : cases) {
        for (bool closed : {false, true}) {
            cn->Execute("DELETE FROM warehouse");
            post(goods("进货", "Z", 1, 1, "2023-06-02 10:00:00"));
            if (closed)
                post(c.closing);
            else
                for (const Row &r : c.history)
                    post(r);
            const QList<QStringList> rows = summary(own());
            ASSERT_EQ(rows.size(), 3) << c.what << closed;
            const QStringList &line = rows.at(c.outOnly ? 1 : 0);
            EXPECT_EQ((Texts{line.at(0), line.at(3), line.at(5), line.at(6)}), c.line) << c.what << closed;
            for (const StockQuery::Spec *spec : {&StockQuery::current(), &StockQuery::older()}) {
                summary(own(), *spec);
                EXPECT_EQ(last.lines.at(c.outOnly ? 1 : 0).outOnly, c.outOnly) << c.what << closed;
            }
        }
    }
}

TEST_F(StockQueryTest, WarehousesAndGoodsFilters)
{
    post(goods("进货", "G", 10, 10));
    post(goods("进货", "G", 10, 30) + with("ckmc", " 二库 "));
    post(goods("销售", "G", 5, 50) + with("ckmc", "二库"));
    post(goods("进货", "H", 1, 1) + with("ckmc", Variant::null()));
    post(goods("进货", "K", 1, 2) + with("hpmc", "药G"));
    struct Case
    {
        const char *what;
        const char *warehouses, *names, *codes;
        QList<Texts> lines; // code, stock, cost
    };
    const Case cases[] = {
        {"one warehouse changes the cost too", "二库", "", "", {{"G", "5.00", "3.000"}}},
        {"names trimmed, several joined", "本地仓库~二库", "", "", {{"G", "15.00", "2.000"}, {"K", "1.00", "2.000"}}},
        {"an empty part takes a warehouse without name", "~", "", "", {{"H", "1.00", "1.000"}}},
        {"goods by code and name pairs", "", "药G~药H", "G~H", {{"G", "15.00", "2.000"}, {"H", "1.00", "1.000"}}},
        {"a code of another name matches nothing", "", "药H", "K", {}},
        {"a name without its code matches nothing", "", "药G~药H", "G", {{"G", "15.00", "2.000"}}},
        {"blank boxes filter nothing", " ", " ", "", {{"G", "15.00", "2.000"}, {"H", "1.00", "1.000"}, {"K", "1.00", "2.000"}}},
    };
    for (const Case &c : cases) {
        StockQuery::Filter f = own();
        f.warehouses = QString::fromUtf8(c.warehouses);
        f.goodsNames = QString::fromUtf8(c.names);
        f.goodsCodes = QString::fromUtf8(c.codes);
        QList<Texts> lines;
        for (const QStringList &r : summary(f))
            if (r.at(0) != StockQuery::totalCaption())
                lines << Texts{r.at(0), r.at(3), r.at(5)};
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(StockQueryTest, OlderBuild)
{
    struct Case
    {
        const char *what;
        QList<Row> rows;
        QList<Texts> lines; // code, name, stock, unit, cost, value
    };
    const Case cases[] = {
        // As the closings' running inbound totals count it.
        {"a purchase return lowers the stock and the cost",
         {goods("进货", "G", 10, 50), goods("进货退货", "G", 4, 38)},
         {{"G", "药G", "6.00", "盒", "2.000", "12.00"}}},
        {"pack sizes merge", {goods("进货", "G", 10, 50), goods("进货", "G", 10, 70) + with("hpgg", "20mg")},
         {{"G", "药G", "20.00", "盒", "6.000", "120.00"}}},
        {"a closing row of no balance brings its carried cost",
         {closing("G", 0, 0, 5, 10), goods("销售", "G", 1, 4)},
         {{"G", "药G", "-1.00", "盒", "2.000", "0.00"}}},
        {"whatever its amount",
         {closing("G", 0, 3, 5, 10), goods("销售", "G", 1, 4)},
         {{"G", "药G", "-1.00", "盒", "2.000", "0.00"}}},
        {"the cost takes the posted amount",
         {goods("进货", "G", 10, 50), goods("盘点报溢", "G", -2, 6)},
         {{"G", "药G", "8.00", "盒", "7.000", "56.00"}}},
    };
    for (const Case &c : cases) {
        reset(c.rows);
        QList<Texts> lines;
        for (const QStringList &r : summary(own(), StockQuery::older()))
            if (r.at(0) != StockQuery::totalCaption())
                lines << r;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(StockQueryTest, DetailShowsWhatTheSummaryCounted)
{
    post(closing("G", -2, -6, 8, 24) + with("hpdj", 3.0));
    post(closing("G", 5, 20, 8, 24) + with("hpdj", 4.0) + with("ckmc", "二库"));
    // Two lines of one voucher and one unit: one detail line.
    post(goods("进货", "G", 10, 30, "2023-06-02 09:00:00") + with("djid", "P1") + with("djbm", "JH1") +
         with("dwmc", "甲公司") + with("zymc", "张三"));
    post(goods("进货", "G", 5, 20, "2023-06-02 09:00:00") + with("djid", "P1") + with("djbm", "JH1") +
         with("dwmc", "甲公司") + with("zymc", "张三"));
    post(goods("进货退货", "G", 3, 9, "2023-06-03 09:00:00") + with("djid", "R1"));
    post(goods("药品期初数", "G", -4, -12, "2023-06-04 09:00:00") + with("djid", "Q1"));
    post(goods("调拨调出", "G", 0, 0, "2023-06-05 09:00:00") + with("djid", "T1") + with("djbm", "DB1"));
    post(goods("调拨调入", "G", 0, 0, "2023-06-05 09:00:00") + with("djid", "T1") + with("djbm", "DB1") +
         with("ckmc", "二库"));
    // Another item and another pack size stay out.
    post(goods("进货", "H", 1, 1));
    post(goods("进货", "G", 1, 1) + with("hpgg", "20mg"));
    StockQuery::Filter f = own();
    f.ownNetwork = false;
    summary(f);
    ASSERT_EQ(last.lines.at(0).key, (Texts{"G", "药G", "10mg", "盒"}));
    // A row written after the run is not the run's.
    post(goods("销售", "G", 1, 5, "2023-06-06 09:00:00"));

    const QList<QStringList> lines = detail(0);
    const QList<QStringList> expected = {
        // date, type, number, warehouse, partner, code, name, qty, price, amount, unit, id, role, handler
        {"2023-06-05 09:00:00", "调拨调入", "DB1", "二库", "", "G", "药G", "0.00", "0.000", "0.00", "盒", "T1", "", ""},
        {"2023-06-05 09:00:00", "调拨调出", "DB1", "本地仓库", "", "G", "药G", "0.00", "0.000", "0.00", "盒", "T1", "", ""},
        // Negative opening stock shows its quantity made positive.
        {"2023-06-04 09:00:00", "药品期初数", "", "本地仓库", "", "G", "药G", "4.00", "-3.000", "-12.00", "盒", "Q1", "", ""},
        {"2023-06-03 09:00:00", "进货退货", "", "本地仓库", "", "G", "药G", "3.00", "3.000", "9.00", "盒", "R1", "", ""},
        {"2023-06-02 09:00:00", "进货", "JH1", "本地仓库", "甲公司", "G", "药G", "15.00", "3.333", "50.00", "盒", "P1", "", "张三"},
        // Closing lines: the balance with its sign, the average cost.
        {"2023-05-31 23:00:00", "物流月结", "", "二库", "", "G", "药G", "5.00", "4.000", "20.00", "盒", "C1", "", ""},
        {"2023-05-31 23:00:00", "物流月结", "", "本地仓库", "", "G", "药G", "-2.00", "3.000", "-6.00", "盒", "C1", "", ""},
    };
    EXPECT_EQ(lines, expected);
    // The older build, run again: the other pack size joins the item, the
    // sale written since is counted; posted quantities in the line's unit.
    summary(f, StockQuery::older());
    const QList<QStringList> older = detail(0, StockQuery::older());
    ASSERT_EQ(older.size(), 9);
    EXPECT_EQ(older.at(0).mid(0, 8), (Texts{"2023-06-10 10:00:00", "进货", "", "本地仓库", "G", "药G", "1.00", "1.00"}));
    EXPECT_EQ(older.at(1).mid(0, 8), (Texts{"2023-06-06 09:00:00", "销售", "", "本地仓库", "G", "药G", "1.00", "5.00"}));
    // An unknown item (the total row) has no lines.
    EXPECT_TRUE(StockQuery::detailRows(*cn, StockQuery::current(), last, {}).isEmpty());
}

// A closing changes no figure: on generated ledgers (two units and the
// stand-alone one, two warehouses, two batches, transfers, assembly,
// negative opening lines stored as the opening voucher stores them), every
// summary figure of either build, for scopes, warehouses, goods and days,
// is the same before and after monthly closings of every unit.
TEST_F(StockQueryTest, ClosingsChangeNoFigure)
{
    const QList<StockQuery::Filter> filters =
        scopedFilters({{"", ""},
                       {"", "2023-02-15"},
                       {"", "2023-03-31"},
                       {"2023-02-01", ""},
                       {"2023-03-01", "2023-03-20"},
                       {"2023-01-15", "2023-04-30"},
                       {"", "2023-01-10"}},
                      QStringLiteral("二号仓库"), QStringLiteral("A~C"));
    for (quint32 seed : {2u, 11u, 23u}) {
        cn->Execute("DELETE FROM warehouse");
        generateWideLedger(seed, 300);
        const QList<QList<QStringList>> without = figures(filters);
        for (const char *end : {"2023-01-31 23:59:59", "2023-02-28 12:00:00", "2023-03-31 23:59:59"})
            for (const char *unit : {"N1", "N2", ""})
                MonthEnd::RunClosing(*cn,
                                     MonthEnd::ClosingHeader{QStringLiteral("C%1%2").arg(unit, end), end, unit, "总店",
                                                             "本公司", "U1", "张三"},
                                     {});
        ASSERT_GT(value("SELECT count(*) FROM warehouse WHERE djlx = '物流月结'").toNumber(), 0);
        const QList<QList<QStringList>> with = figures(filters);
        ASSERT_EQ(with.size(), without.size());
        for (int i = 0; i < with.size(); ++i) {
            const StockQuery::Filter &f = filters.at(i % filters.size());
            EXPECT_EQ(with.at(i), without.at(i))
                << "seed " << seed << (i < filters.size() ? " current" : " older") << " unit "
                << qPrintable(f.ownNetwork ? f.networkId : QStringLiteral("*")) << " days "
                << qPrintable(f.startDate) << ".." << qPrintable(f.endDate) << " warehouses "
                << qPrintable(f.warehouses) << " goods " << qPrintable(f.goodsCodes);
        }
    }
}

namespace {

// Without days, every unit that never closed counts its whole history, read
// from the stock totals: both builds' summaries are those the rows give
// (numbers and each key's spelling) over scopes, warehouses and goods, with
// closed units beside them and keys stored in several cases within a unit
// and across units.
TEST_F(StockQueryTest, WholeHistoriesFromTheStockTotalsEqualTheRows)
{
    const QList<StockQuery::Filter> filters =
        scopedFilters({{"", ""}}, QStringLiteral("二号仓库~本地仓库 "), QStringLiteral("a~C"));
    for (quint32 seed : {5u, 8u}) {
        cn->Execute("DELETE FROM warehouse");
        StockTotals::ensure(*cn);
        generateWideLedger(seed, 300);
        post(goods("进货", "a", 2, 3, "2023-01-01 08:00:00") + with("netid", "N2") + with("hpgg", "10MG"));
        post(goods("销售", "A", 1, 3, "2022-12-01 08:00:00") + with("netid", "n2") + with("hpmc", "药a"));
        post(goods("进货", "c", 4, 8, "2023-05-01 08:00:00") + with("netid", Variant::null()));
        post(goods("进货", "b", 1, 2, "2023-05-01 08:00:00") + with("netid", "N1"));
        if (seed == 8u)
            MonthEnd::RunClosing(*cn,
                                 MonthEnd::ClosingHeader{"CN1", "2023-02-28 23:59:59", "N1", "总店", "本公司", "U1", "张三"},
                                 {});
        ASSERT_TRUE(StockTotals::ready(*cn));
        const QList<QList<QStringList>> totals = figures(filters);
        // The totals are what the runs read: changed, they change the figures.
        cn->Execute("UPDATE warehouse_totals SET shpsl = shpsl * 2, hpsl = hpsl * 2");
        EXPECT_NE(figures(filters), totals);
        StockTotals::rebuild(*cn);
        EXPECT_EQ(figures(filters), totals);
        cn->Execute("DELETE FROM warehouse_totals_run"); // not kept: the runs read the rows
        const QList<QList<QStringList>> rows = figures(filters);
        ASSERT_EQ(totals.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const StockQuery::Filter &f = filters.at(i % filters.size());
            EXPECT_EQ(totals.at(i), rows.at(i))
                << "seed " << seed << (i < filters.size() ? " current" : " older") << " unit "
                << qPrintable(f.ownNetwork ? f.networkId : QStringLiteral("*")) << " warehouses "
                << qPrintable(f.warehouses) << " goods " << qPrintable(f.goodsCodes);
        }
    }
}

} // namespace
