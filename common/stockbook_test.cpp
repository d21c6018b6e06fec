#include "common/closingperiod.h"
#include "common/ledgertesting.h"
#include "common/stockbook.h"
#include "monthend/MonthEnd/closingrun.h"

using namespace mOften;

namespace {

class Stock : public LedgerTest
{
protected:
    // The variant's lines from each unit's newest closing on.
    QList<StockBook::Line> book(const StockBook::StockVariant &v)
    {
        const ClosingPeriod p = ClosingPeriod::newest(*cn);
        return StockBook::book(v, StockBook::sums(*cn, v, p.from(UnitScope::unit("N1"), StockBook::kinds(v))));
    }

    // A closing row of the own unit: balance hpsl with its amount, carrying
    // the running inbound quantity shpsl and amount shpdj.
    Row closing(const char *code, double hpsl, double hpje, double shpsl, double shpdj,
                const char *when = "2023-05-31 23:00:00")
    {
        return goods("物流月结", code, hpsl, hpje, when) + with("shpsl", shpsl) + with("shpdj", shpdj);
    }
};

} // namespace

TEST_F(Stock, PairsInboundWithOutboundAtTheRunningAverageCost)
{
    struct Case
    {
        const char *what;
        QList<Row> rows;
        double stock, cost, value, book;
        bool outOnly;
    };
    const Case cases[] = {
        // The carried inbound totals start the average: (480 + 120) / (100 + 20).
        {"carried closing", {closing("G", 10, 50, 100, 480), goods("进货", "G", 20, 120), goods("销售", "G", 15, 135)},
         15, 5, 75, 35, false},
        {"carried cost, new purchase",
         {closing("G", 60, 150, 100, 260), goods("进货", "G", 20, 60), goods("销售", "G", 30, 90)},
         50, 2.667, 133.35, 120, false},
        {"cost to the thousandth", {goods("进货", "G", 16, 1), goods("销售", "G", 6, 3)}, 10, 0.063, 0.63, -2, false},
        // A purchase return lowers the inbound quantity, amount and cost.
        {"purchase return", {goods("进货", "G", 10, 50), goods("进货退货", "G", 2, 10), goods("销售", "G", 3, 30)},
         5, 5, 25, 10, false},
        {"sold out", {goods("进货", "G", 4, 10), goods("销售", "G", 4, 20)}, 0, 2.5, 0, -10, false},
        {"negative stock", {goods("进货", "G", 2, 10), goods("销售", "G", 5, 40)}, -3, 5, 0, -30, false},
        {"only went out", {goods("销售", "G", 3, 30)}, -3, 10, 0, -30, true},
        {"only a purchase return", {goods("进货退货", "G", 2, 8)}, -2, 4, 0, -8, false},
        // Opening stock by its sign; a zero line counts nowhere.
        {"opening stock",
         {goods("药品期初数", "G", 5, 25), goods("药品期初数", "G", -2, -10), goods("药品期初数", "G", 0, 99)},
         3, 5, 15, 15, false},
        // A closing row without quantity counts by the sign of its amount.
        {"closing tie", {closing("G", 0, -5, 0, 0), goods("进货", "G", 1, 4)}, 1, 4, 4, -1, false},
        // A carried row with nothing carried makes no cost.
        {"carried nothing", {closing("G", 2, 6, 0, 0), goods("进货", "G", 2, 10)}, 4, 5, 20, 16, false},
        {"assembly by trimmed role",
         {goods("药品组装", "G", 6, 30) + with("cklx", " 成品 "), goods("药品组装", "G", 1, 5) + with("cklx", "原料"),
          goods("药品拆分", "G", 9, 9) + with("cklx", "其他")},
         5, 5, 25, 25, false},
    };
    for (const Case &c : cases) {
        cn->Execute("DELETE FROM warehouse");
        for (const Row &r : c.rows)
            post(r);
        const QList<StockBook::Line> lines = book(StockBook::goodsReview());
        ASSERT_EQ(lines.size(), 1) << c.what;
        const StockBook::Line &l = lines.first();
        EXPECT_DOUBLE_EQ(l.stock, c.stock) << c.what;
        EXPECT_DOUBLE_EQ(l.cost, c.cost) << c.what;
        EXPECT_DOUBLE_EQ(l.value, c.value) << c.what;
        EXPECT_NEAR(l.book, c.book, 1e-9) << c.what;
        EXPECT_EQ(l.outOnly, c.outOnly) << c.what;
    }
}

TEST_F(Stock, VariantsDifferOnlyInTheirData)
{
    // Two warehouses of one item: the goods review keeps them apart, the
    // stock value takes them together.
    post(goods("进货", "G", 10, 50));
    post(goods("调拨调出", "G", 4, 20));
    post(goods("调拨调入", "G", 4, 28) + with("ckmc", "二库"));
    post(goods("销售", "G", 1.004, 9) + with("ckmc", "二库"));
    const QList<StockBook::Line> review = book(StockBook::goodsReview());
    ASSERT_EQ(review.size(), 2);
    EXPECT_EQ(review.at(0).key.at(3), "二库");
    EXPECT_DOUBLE_EQ(review.at(0).stock, 4 - 1.004); // not rounded
    EXPECT_DOUBLE_EQ(review.at(0).cost, 7);
    EXPECT_DOUBLE_EQ(review.at(0).value, 20.97);
    EXPECT_DOUBLE_EQ(review.at(1).stock, 6);
    EXPECT_DOUBLE_EQ(review.at(1).value, 30);

    const QList<StockBook::Line> value = book(StockBook::stockValue());
    ASSERT_EQ(value.size(), 1);
    // (50 + 28) / 14, to the thousandth; the stock that went out to cents.
    EXPECT_DOUBLE_EQ(value.at(0).cost, 5.571);
    EXPECT_DOUBLE_EQ(value.at(0).stock, 9);
    EXPECT_DOUBLE_EQ(value.at(0).value, 9 * 5.571); // not rounded

    // Rounded only when the item went out: 2.346 stays, 2.346 − 0 paired
    // with a sale of 0 rounds.
    cn->Execute("DELETE FROM warehouse");
    post(goods("进货", "H", 2.346, 2.346));
    EXPECT_DOUBLE_EQ(book(StockBook::stockValue()).first().stock, 2.346);
    post(goods("销售", "H", 0, 0));
    EXPECT_DOUBLE_EQ(book(StockBook::stockValue()).first().stock, 2.35);
}

TEST_F(Stock, KeysReadNullAsEmptyAndIgnoreCase)
{
    post(goods("进货", "g", 1, 2) + with("ph", Variant::null()));
    post(goods("进货", "G", 1, 4) + with("ph", ""));
    const QList<StockBook::Line> lines = book(StockBook::goodsReview());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().key.at(4), "");
    EXPECT_DOUBLE_EQ(lines.first().stock, 2);
    EXPECT_DOUBLE_EQ(lines.first().cost, 3);
}

// The one pass (`sums`, each branch read on its own, the rows summed in
// memory) gives every sum of every variant as the SQL of the kinds' rules
// grouped by SQL (`sumsInSql`), on generated ledgers with real closings of
// every unit: over every unit from its newest closing (as one condition and
// as branches), over days, and over rows of Null and odd values.
TEST_F(Stock, OnePassEqualsTheRulesInSql)
{
    const QList<const StockBook::StockVariant *> variants = {
        &StockBook::goodsReview(),   &StockBook::stockValue(),    &StockBook::batchList(),
        &StockBook::stocktakeBook(), &StockBook::stocktakePrice(), &StockBook::stockQuery(),
        &StockBook::olderStockQuery(), &StockBook::alarm(),       &StockBook::maintenanceLots(),
        &StockBook::urgingLots()};
    auto same = [](const QList<StockBook::Sums> &fast, const QList<StockBook::Sums> &sql, const QString &what) {
        ASSERT_EQ(fast.size(), sql.size()) << qPrintable(what);
        for (int i = 0; i < fast.size(); ++i) {
            const StockBook::Sums &a = fast.at(i), &b = sql.at(i);
            ASSERT_EQ(a.key.size(), b.key.size()) << qPrintable(what);
            for (int k = 0; k < a.key.size(); ++k)
                EXPECT_EQ(mOften::foldCase(a.key.at(k)), mOften::foldCase(b.key.at(k))) << qPrintable(what) << " " << i;
            const double x[] = {a.inQty, a.inAmount, a.outQty, a.outAmount, a.costQty, a.costAmount};
            const double y[] = {b.inQty, b.inAmount, b.outQty, b.outAmount, b.costQty, b.costAmount};
            for (int v = 0; v < 6; ++v)
                EXPECT_NEAR(x[v], y[v], 1e-7) << qPrintable(what) << " line " << i << " sum " << v;
            EXPECT_EQ(a.inRows, b.inRows) << qPrintable(what);
            EXPECT_EQ(a.outRows, b.outRows) << qPrintable(what);
            EXPECT_EQ(a.costRows, b.costRows) << qPrintable(what);
            ASSERT_EQ(a.extras.size(), b.extras.size()) << qPrintable(what);
            for (int e = 0; e < a.extras.size(); ++e)
                EXPECT_NEAR(a.extras.at(e), b.extras.at(e), 1e-7) << qPrintable(what);
        }
    };
    const StockBook::Extra extra{QStringLiteral("(CASE WHEN djlx = ? THEN hpsl END)"), {QStringLiteral("销售")}};
    for (quint32 seed : {4u, 17u}) {
        cn->Execute("DELETE FROM warehouse");
        generateWideLedger(seed, 300);
        // Rows of odd values: Null quantities and amounts, a role with
        // blanks, a key in another case, a closing row without quantity,
        // keys that differ by a control character at their end.
        post(goods("进货", "a", 1, 2) + with("hpsl", Variant::null()) + with("ckmc", "本地仓库"));
        post(goods("药品组装", "A", 2, 3) + with("cklx", " 成品 ") + with("hpje", Variant::null()));
        post(goods("药品期初数", "B", -2, -4) + with("shpsl", 2) + with("ph", " A "));
        post(goods("物流月结", "C", 0, -3, "2023-01-15 10:00:00") + with("shpsl", Variant::null()));
        post(goods("销售", "B\t", 1, 5) + with("ckmc", "本地仓库")); // sorts after B
        post(goods("进货", "B", 1, 5) + with("hpmc", "药B\t"));
        for (const char *end : {"2023-02-28 23:59:59", "2023-03-31 23:59:59"})
            for (const char *unit : {"N1", "N2", ""})
                MonthEnd::RunClosing(*cn,
                                     MonthEnd::ClosingHeader{QStringLiteral("C%1%2").arg(unit, end), end, unit, "总店",
                                                             "本公司", "U1", "张三"},
                                     {});
        const ClosingPeriod newest = ClosingPeriod::newest(*cn);
        for (const StockBook::StockVariant *v : variants) {
            const Condition own = StockBook::kinds(*v);
            const QString name = QString::fromLatin1(v->name) + QStringLiteral(" seed %1").arg(seed);
            const QList<Condition> branches = newest.fromBranches(UnitScope::all(), own);
            same(StockBook::sums(*cn, *v, branches, {extra}),
                 StockBook::sumsInSql(*cn, *v, newest.from(UnitScope::all(), own), {extra}), name + " newest");
            const Condition days = own && Condition::sql(QStringLiteral("djrq >= ? AND djrq <= ?"),
                                                         {QStringLiteral("2023-01-10 00:00:00"),
                                                          QStringLiteral("2023-03-20 23:59:59")});
            same(StockBook::sums(*cn, *v, days), StockBook::sumsInSql(*cn, *v, days), name + " days");
            // The quantities alone (the batch list's pass): the same items,
            // quantities and rows.
            VariantList params;
            const QString text = StockBook::passSql(*v, branches, {}, QStringLiteral("warehouse"), params,
                                                    StockBook::Reads::Quantities);
            const QList<StockBook::Sums> quantities = StockBook::sumsOfPass(
                *cn, *v, text, params, {}, StockBook::Types::InText, StockBook::Reads::Quantities);
            const QList<StockBook::Sums> full = StockBook::sums(*cn, *v, branches);
            ASSERT_EQ(quantities.size(), full.size()) << qPrintable(name);
            for (int i = 0; i < full.size(); ++i) {
                EXPECT_EQ(quantities.at(i).key, full.at(i).key) << qPrintable(name);
                EXPECT_NEAR(quantities.at(i).inQty, full.at(i).inQty, 1e-9) << qPrintable(name);
                EXPECT_NEAR(quantities.at(i).outQty, full.at(i).outQty, 1e-9) << qPrintable(name);
                EXPECT_EQ(quantities.at(i).inRows, full.at(i).inRows) << qPrintable(name);
                EXPECT_EQ(quantities.at(i).outRows, full.at(i).outRows) << qPrintable(name);
            }
        }
    }
}

// A side rule written once into a statement's text, its voucher types and
// line roles as literals, gives every row the side the rule with its values
// bound gives: on a generated ledger and on rows of odd values (a type or
// role with blanks, a Null role or quantity, a closing row without
// quantity), for every variant.
TEST_F(Stock, ASideRuleWrittenIntoItsTextEqualsTheBoundRule)
{
    generateWideLedger(9, 200);
    post(goods("进货 ", "A", 1, 2));
    post(goods("药品组装", "A", 2, 3) + with("cklx", " 成品 "));
    post(goods("药品拆分", "A", 2, 3) + with("cklx", "原料 "));
    post(goods("药品拆分", "A", 2, 3) + with("cklx", Variant::null()));
    post(goods("药品期初数", "B", -2, -4) + with("hpsl", Variant::null()));
    post(goods("物流月结", "C", 0, -3) + with("shpsl", Variant::null()));
    post(goods("物流月结", "C", 0, 3) + with("shpsl", 1));
    const QList<const StockBook::StockVariant *> variants = {
        &StockBook::goodsReview(),     &StockBook::stockValue(),  &StockBook::batchList(),
        &StockBook::stocktakeBook(),   &StockBook::stocktakePrice(), &StockBook::stockQuery(),
        &StockBook::olderStockQuery(), &StockBook::alarm(),       &StockBook::maintenanceLots(),
        &StockBook::urgingLots()};
    auto sides = [&](const QString &sql, const VariantList &params) {
        QList<QPair<qint64, qint64>> out;
        cn->forEachRow(sql, params, [&](const VariantList &r) {
            out.append({r.at(0).toInt64(), r.at(1).toInt64()});
            return true;
        });
        return out;
    };
    for (const StockBook::StockVariant *v : variants) {
        VariantList params;
        const QString bound = QStringLiteral("SELECT rowid, %1 FROM warehouse ORDER BY rowid").arg(StockBook::sideSql(*v, params));
        const QString written = StockBook::sideStatement(*v, QStringLiteral("SELECT rowid, %1 FROM warehouse ORDER BY rowid"));
        EXPECT_FALSE(written.contains(QLatin1Char('?'))) << v->name;
        const auto expected = sides(bound, params);
        ASSERT_GT(expected.size(), 200) << v->name;
        EXPECT_EQ(sides(written, {}), expected) << v->name;
    }
}

// A pass that holds its rows to the variant's types itself (the batch list's)
// gives every sum, and every key as its first counted row spells it, that a
// pass whose text selects the types gives: over rows of types the variant
// does not count (transfers, a money voucher, a Null type, a type with a
// blank) that come first in a batch spelled otherwise.
TEST_F(Stock, APassHoldingItsRowsToTheTypesEqualsOneWhoseTextDoes)
{
    generateWideLedger(5, 200);
    for (const char *type : {"调拨调入", "调拨调出", "付款", "进货 "})
        post(goods(type, "A", 3, 6, "2023-01-01 08:00:00") + with("ph", "lot1"));
    post(goods("进货", "A", 3, 6, "2023-01-01 08:00:00") + with("djlx", Variant::null()) + with("ph", "LOT1"));
    post(goods("进货", "A", 2, 4, "2023-01-02 08:00:00") + with("ph", "Lot1"));
    post(goods("销售", "A", 1, 3, "2023-01-03 08:00:00") + with("ph", "LOT1"));
    const QList<const StockBook::StockVariant *> variants = {
        &StockBook::goodsReview(),     &StockBook::stockValue(),  &StockBook::batchList(),
        &StockBook::stocktakeBook(),   &StockBook::stocktakePrice(), &StockBook::stockQuery(),
        &StockBook::olderStockQuery(), &StockBook::alarm(),       &StockBook::maintenanceLots(),
        &StockBook::urgingLots()};
    for (const StockBook::StockVariant *v : variants) {
        // The batch list's rows: one goods item of one unit, on the goods index.
        const Condition rows = Condition::equals(QStringLiteral("hpbm"), QStringLiteral("A")) &&
                               Condition::equals(QStringLiteral("hpmc"), QStringLiteral("药A")) &&
                               Condition::equals(QStringLiteral("unitid"), QStringLiteral("U1"));
        const QList<StockBook::Sums> expected = StockBook::sums(*cn, *v, StockBook::kinds(*v) && rows);
        VariantList params;
        const QString sql = StockBook::passSql(*v, {rows}, {}, QStringLiteral("warehouse"), params);
        const QList<StockBook::Sums> got = StockBook::sumsOfPass(*cn, *v, sql, params, {}, StockBook::Types::InPass);
        ASSERT_FALSE(expected.isEmpty()) << v->name;
        ASSERT_EQ(got.size(), expected.size()) << v->name;
        for (int i = 0; i < got.size(); ++i) {
            const StockBook::Sums &a = got.at(i), &b = expected.at(i);
            EXPECT_EQ(a.key.texts(), b.key.texts()) << v->name << " " << i;
            const double x[] = {a.inQty, a.inAmount, a.outQty, a.outAmount, a.costQty, a.costAmount};
            const double y[] = {b.inQty, b.inAmount, b.outQty, b.outAmount, b.costQty, b.costAmount};
            for (int s = 0; s < 6; ++s)
                EXPECT_DOUBLE_EQ(x[s], y[s]) << v->name << " " << i << " sum " << s;
            EXPECT_EQ(std::tie(a.inRows, a.outRows, a.costRows), std::tie(b.inRows, b.outRows, b.costRows)) << v->name;
        }
    }
}
