#include "reports/AnalysisFrame/analysisengine.h"

#include "monthend/MonthEnd/closingrun.h"

#include "common/ledgertesting.h"

#include <QRandomGenerator>
#include <functional>

using Analysis::Kind;

namespace {

class AnalysisTest : public LedgerTest
{
public:
    static Analysis::Filter own(const char *start = "", const char *end = "")
    {
        Analysis::Filter f;
        f.networkId = QStringLiteral("N1");
        f.startDate = QString::fromLatin1(start);
        f.endDate = QString::fromLatin1(end);
        return f;
    }

    // The summary as "code quantity amount" per line, then the total.
    QString summary(Kind kind, const Analysis::Filter &f = own())
    {
        QStringList out;
        for (const VariantList &r : Analysis::summaryRows(Analysis::run(*cn, kind, f))) {
            QStringList cells;
            for (int c : {0, 3, int(r.size()) - 1})
                cells << r.at(c).toText();
            out << cells.join(' ');
        }
        return out.join('|');
    }

    void close(const char *end, const char *batch, const char *netid = "N1")
    {
        MonthEnd::RunClosing(*cn,
                             MonthEnd::ClosingHeader{QString::fromLatin1(batch), QString::fromLatin1(end),
                                                     QString::fromLatin1(netid), "总店", "本公司", "U1", "张三"},
                             {});
    }

    // Each analysis' summary over several periods, as texts.
    QStringList figures(const QList<Kind> &kinds)
    {
        const QList<std::pair<const char *, const char *>> periods = {
            {"", ""}, {"", "2023-01-31"}, {"", "2023-02-28"}, {"2023-02-01", "2023-03-31"}, {"2023-03-01", ""},
            {"2023-02-15", "2023-02-15"}};
        QStringList all;
        for (Kind kind : kinds)
            for (const auto &[start, end] : periods) {
                QStringList rows;
                for (const VariantList &r : Analysis::summaryRows(Analysis::run(*cn, kind, own(start, end)))) {
                    QStringList cells;
                    for (const Variant &v : r)
                        cells << v.toText();
                    rows << cells.join(' ');
                }
                all << QStringLiteral("%1 %2-%3: ").arg(int(kind)).arg(start, end) + rows.join('|');
            }
        return all;
    }

    // Closings at the ends of January to March one after another, the
    // figures equal to those without after each.
    void closeMonthByMonth(const std::function<QStringList()> &figures, quint32 seed)
    {
        const QStringList without = figures();
        const char *ends[] = {"2023-01-31 23:59:59", "2023-02-28 23:59:59", "2023-03-31 23:59:59"};
        for (int m = 0; m < 3; ++m) {
            close(ends[m], QByteArray("C" + QByteArray::number(m)).constData());
            const QStringList with = figures();
            for (int i = 0; i < with.size(); ++i)
                EXPECT_EQ(with.at(i), without.at(i)) << "seed " << seed << " month " << m + 1;
        }
    }

    // A generated ledger of shops fed by transfers: unit N1 with warehouses
    // 总库 and 二库, unit N2 with 门店; goods A and B in two and one batches,
    // C assembled from them; purchases, sales (some beyond the stock),
    // transfers from 总库 to the others, returns, opening lines of both
    // signs, assemblies, stocktakes, over January to April 2023. Every
    // inbound line of a batch is at the batch's one price (an inbound line at
    // another price makes the closing's layer differ: decision 27).
    void generateShops(quint32 seed, int count)
    {
        struct Batch
        {
            const char *code, *ph;
            double price;
        };
        const Batch batches[] = {{"A", "P1", 4}, {"A", "P2", 4.5}, {"B", "Q1", 2.25}};
        const Batch product = {"C", "R1", 12};
        struct Place
        {
            const char *netid, *ckmc;
        };
        const Place places[] = {{"N1", "总库"}, {"N1", "二库"}, {"N2", "门店"}};
        QRandomGenerator rnd(seed);
        QStringList moments;
        for (int i = 0; i < count; ++i)
            moments << QStringLiteral("2023-%1-%2 %3:%4:00")
                           .arg(1 + rnd.bounded(4), 2, 10, QChar('0'))
                           .arg(1 + rnd.bounded(28), 2, 10, QChar('0'))
                           .arg(8 + rnd.bounded(10), 2, 10, QChar('0'))
                           .arg(rnd.bounded(4) * 15, 2, 10, QChar('0'));
        std::sort(moments.begin(), moments.end());
        auto line = [&](const char *type, const Batch &b, const Place &at, double qty, double amount,
                        const QString &when) {
            const QByteArray w = when.toLatin1();
            return goods(type, b.code, qty, amount, w.constData()) + with("ph", b.ph) + with("netid", at.netid) +
                   with("ckmc", at.ckmc) + with("hpdj", b.price);
        };
        for (const QString &when : moments) {
            const Batch &b = batches[rnd.bounded(3)];
            const Place &at = places[rnd.bounded(3)];
            const double qty = 1 + rnd.bounded(8);
            switch (rnd.bounded(12)) {
            case 0:
            case 1:
                post(line("进货", b, places[rnd.bounded(2)], 5 + qty * 2, (5 + qty * 2) * b.price, when));
                break;
            case 2:
            case 3:
            case 4:
                post(line("销售", rnd.bounded(4) ? b : product, at, qty, qty * (3 + rnd.bounded(2000) / 100.0), when));
                break;
            case 5:
            case 6: {
                const Place &to = places[1 + rnd.bounded(2)];
                post(line("调拨调出", b, places[0], qty, qty * b.price, when) + with("djid", "T" + when));
                post(line("调拨调入", b, to, qty, qty * b.price, when) + with("djid", "T" + when));
                break;
            }
            case 7:
                post(line(rnd.bounded(2) ? "销售退货" : "进货退货", b, at, qty, qty * b.price, when));
                break;
            case 8: {
                // Opening lines of both signs.
                const double signedQty = rnd.bounded(3) ? qty : -qty;
                post(line("药品期初数", b, at, signedQty, signedQty * b.price, when));
                break;
            }
            case 9:
                post(line("药品组装", batches[0], places[1], 2, 2 * batches[0].price, when) + with("cklx", "原料"));
                post(line("药品组装", batches[2], places[1], 3, 3 * batches[2].price, when) + with("cklx", "原料"));
                post(line("药品组装", product, places[1], 1, product.price, when) + with("cklx", "成品"));
                break;
            case 10:
                post(line(rnd.bounded(2) ? "盘点报溢" : "盘点报损", b, at, qty, qty * b.price, when));
                break;
            default:
                post(line("销售", b, at, qty + 10, (qty + 10) * 9.99, when)); // often beyond the stock
                break;
            }
        }
    }

    // A goods-flow closing row written by hand: carried purchase side (fkfs
    // text, fkje), sales side (fylx text, fyje) and the balance at a cost.
    Row closingRow(const char *code, const char *fkfs, double fkje, const char *fylx, double fyje, double hpsl,
                   double hpdj, const char *when = "2023-05-31 23:00:00")
    {
        return goods("物流月结", code, hpsl, hpsl * hpdj, when) + with("hpdj", hpdj) +
               with("fkfs", fkfs ? Variant(QString::fromLatin1(fkfs)) : Variant()) + with("fkje", fkje) +
               with("fylx", fylx ? Variant(QString::fromLatin1(fylx)) : Variant()) + with("fyje", fyje);
    }
};

} // namespace

// Which voucher lines each analysis counts, on which side, with which sign;
// the profit books lines without a layer at their amount.
TEST_F(AnalysisTest, KindsAndSigns)
{
    post(goods("进货", "A", 2, 20));
    post(goods("销售", "B", 2, 30));
    post(goods("销售退货", "C", 1, 12));
    post(goods("进货退货", "D", 1, 9));
    post(goods("药品期初数", "E", 3, 30));
    post(goods("药品期初数", "F", -2, -20));
    post(goods("药品组装", "G", 1, 10) + with("cklx", "成品"));
    post(goods("药品组装", "H", 1, 8) + with("cklx", " 原料 "));
    post(goods("药品拆分", "I", 1, 11) + with("cklx", "成品"));
    post(goods("药品拆分", "J", 1, 7) + with("cklx", "原料"));
    post(goods("调拨调入", "K", 1, 5));
    post(goods("调拨调出", "L", 1, 6));
    post(goods("盘点报损", "M", 1, 5));
    post(goods("盘点报溢", "N", 1, 5));
    post(goods("收款", "O", 1, 5));
    EXPECT_EQ(summary(Kind::Sales), "B 2 30|D 1 9|F 2 20|H 1 8|J 1 7|合 计  74");
    EXPECT_EQ(summary(Kind::Purchase), "A 2 20|C 1 12|E 3 30|G 1 10|I 1 11|合 计  83");
    EXPECT_EQ(summary(Kind::Profit), "B 2 30|D 1 9|F 2 20|H 1 8|J 1 7|L 1 6|合 计  80");
}

// Closing rows count by what they carried: the sales side in the sales
// analysis, the purchase side in the purchase analysis (a text that begins
// with no number is 0). The profit takes what the rows before a closing
// give; a closing whose unit has no goods voucher before it here (its
// history stays with another unit) counts by its own rows: the carried
// sales costed at its average cost, its balance as a layer at that cost.
TEST_F(AnalysisTest, ClosingRowsCountByWhatTheyCarried)
{
    post(closingRow("X", "10", 50, "4", 40, 6, 5));
    post(closingRow("Y", "", 0, "3abc", 30, -3, 0));
    post(closingRow("Z", "0", 0, nullptr, 0, 0, 0));
    post(closingRow("W", "x", 12, "0", 0, 2, 6));
    post(goods("销售", "X", 2, 16, "2023-06-02 10:00:00"));
    post(goods("销售", "W", 1, 10, "2023-06-02 10:00:00"));
    // X: 40 − 4 × 5 carried, 2 × (8 − 5) after; Y: 30 without cost; W: 10 − 6.
    EXPECT_EQ(summary(Kind::Profit), "X 6 26|Y 3 30|W 1 4|合 计  60");
    post(goods("销售", "X", 1, 1, "2023-05-30 10:00:00")); // before the closing
    EXPECT_EQ(summary(Kind::Sales), "W 1 10|X 6 56|Y 3 30|合 计  96");
    EXPECT_EQ(summary(Kind::Purchase), "W 0 12|X 10 50|合 计  62");
    // With the history here, the profit is the rows': the sale before the
    // closing without a layer, the two after it too.
    EXPECT_EQ(summary(Kind::Profit), "X 3 17|W 1 10|合 计  27");
}

// A shop fed by transfers: the closing's purchase side is empty (transfers
// are no purchases), yet the sales it carries cost what the transferred
// goods cost; every profit is the same with and without the closings.
TEST_F(AnalysisTest, ProfitOfGoodsReceivedByTransferAcrossClosings)
{
    post(goods("进货", "A", 100, 500, "2023-01-02 10:00:00") + with("ckmc", "总库"));
    post(goods("调拨调出", "A", 40, 200, "2023-01-05 10:00:00") + with("ckmc", "总库"));
    post(goods("调拨调入", "A", 40, 200, "2023-01-05 10:00:00") + with("ckmc", "门店") + with("netid", "N2"));
    post(goods("销售", "A", 30, 240, "2023-01-20 10:00:00") + with("ckmc", "门店") + with("netid", "N2"));
    post(goods("销售", "A", 5, 40, "2023-02-10 10:00:00") + with("ckmc", "门店") + with("netid", "N2"));
    Analysis::Filter all = own();
    all.ownNetwork = false;
    Analysis::Filter shop = own();
    shop.networkId = QStringLiteral("N2");
    EXPECT_EQ(summary(Kind::Profit, all), "A 75 105|合 计  105");
    EXPECT_EQ(summary(Kind::Profit, shop), "A 35 105|合 计  105");
    close("2023-01-31 23:59:59", "C1", "N1");
    close("2023-01-31 23:59:59", "C2", "N2");
    EXPECT_EQ(summary(Kind::Profit, all), "A 75 105|合 计  105");
    EXPECT_EQ(summary(Kind::Profit, shop), "A 35 105|合 计  105");
    shop.startDate = QStringLiteral("2023-02-01");
    EXPECT_EQ(summary(Kind::Profit, shop), "A 5 15|合 计  15");
}

// After a closing a batch's stock is one layer at the closing's average
// cost: a batch bought at one price keeps every figure; one bought at two
// prices sells what it had left at their average rather than the older
// price first.
TEST_F(AnalysisTest, OneLayerPerBatchAfterAClosing)
{
    for (const double second : {5.0, 7.0}) {
        cn->Execute("DELETE FROM warehouse");
        post(goods("进货", "A", 10, 50, "2023-01-02 10:00:00"));
        post(goods("进货", "A", 10, 10 * second, "2023-01-03 10:00:00"));
        post(goods("销售", "A", 5, 50, "2023-01-10 10:00:00"));
        post(goods("销售", "A", 5, 50, "2023-02-10 10:00:00"));
        const QString without = summary(Kind::Profit);
        EXPECT_EQ(without, "A 10 50|合 计  50");
        close("2023-01-31 23:59:59", second == 5 ? "C1" : "C2");
        // Two prices: 15 left at 6.00 (120 / 20), not 5 at 5.00 first.
        EXPECT_EQ(summary(Kind::Profit), second == 5 ? without : QStringLiteral("A 10 45|合 计  45")) << second;
        EXPECT_EQ(summary(Kind::Profit, own("2023-02-01")),
                  second == 5 ? QStringLiteral("A 5 25|合 计  25") : QStringLiteral("A 5 20|合 计  20"));
    }
}

// Buy 100 at 5, sell 40 at 8, close, sell 10 at 8: 150, as without the
// closing.
TEST_F(AnalysisTest, TheClosingLayerExample)
{
    post(goods("进货", "A", 100, 500, "2023-05-02 10:00:00"));
    post(goods("销售", "A", 40, 320, "2023-05-10 10:00:00"));
    post(goods("销售", "A", 10, 80, "2023-06-10 10:00:00"));
    const QString without = summary(Kind::Profit);
    EXPECT_EQ(without, "A 50 150|合 计  150");
    close("2023-05-31 23:59:59", "C1");
    EXPECT_EQ(summary(Kind::Profit), without);
    EXPECT_EQ(summary(Kind::Profit, own("2023-06-01")), "A 10 30|合 计  30");
}

// Since each unit's closing: its own rows and the rows strictly after it; a
// unit never closed counts all its rows; the empty and the Null unit are
// one; the scope picks the own unit or every unit.
TEST_F(AnalysisTest, SinceEachUnitsClosing)
{
    post(goods("销售", "A", 1, 1, "2023-05-30 10:00:00"));
    post(goods("销售", "A", 2, 2, "2023-05-31 23:00:00")); // at the closing: the closed period's
    post(closingRow("A", "0", 0, "0", 0, 0, 0));
    post(goods("销售", "A", 4, 4, "2023-06-02 10:00:00"));
    post(goods("销售", "A", 8, 8, "2023-05-02 10:00:00") + with("netid", "N2"));
    post(goods("销售", "A", 16, 16, "2023-05-02 10:00:00") + with("netid", ""));
    post(goods("销售", "A", 32, 32, "2023-05-02 10:00:00") + with("netid", Variant()));
    EXPECT_EQ(summary(Kind::Sales), "A 4 4|合 计  4");
    Analysis::Filter f = own();
    f.networkId.clear();
    EXPECT_EQ(summary(Kind::Sales, f), "A 48 48|合 计  48");
    f.ownNetwork = false;
    EXPECT_EQ(summary(Kind::Sales, f), "A 60 60|合 计  60");
    f.networkId = QStringLiteral("n2"); // units compare without case
    f.ownNetwork = true;
    EXPECT_EQ(summary(Kind::Sales, f), "A 8 8|合 计  8");
}

// Days from 00:00:00 to 23:59:59; a start after the end counts nothing; a
// closing inside or after the days changes nothing.
TEST_F(AnalysisTest, DateBounds)
{
    post(goods("销售", "A", 1, 1, "2023-06-01 00:00:00"));
    post(goods("销售", "A", 2, 2, "2023-06-01 23:59:59"));
    post(goods("销售", "A", 4, 4, "2023-06-02 10:00:00"));
    post(goods("销售", "A", 8, 8, "2023-06-03 10:00:00"));
    const QList<std::pair<std::pair<const char *, const char *>, const char *>> cases = {
        {{"2023-06-01", "2023-06-01"}, "A 3 3|合 计  3"},
        {{"2023-06-02", "2023-06-01"}, "合 计  0"},
        {{"", "2023-06-02"}, "A 7 7|合 计  7"},
        {{"2023-06-02", ""}, "A 12 12|合 计  12"},
        {{"2023-06-01", "2023-06-03"}, "A 15 15|合 计  15"},
        {{"no day", ""}, "A 15 15|合 计  15"},
    };
    for (bool closed : {false, true}) {
        if (closed)
            close("2023-06-02 12:00:00", "C1");
        for (const auto &[days, expected] : cases)
            EXPECT_EQ(summary(Kind::Sales, own(days.first, days.second)), expected)
                << days.first << " " << days.second << " closed " << closed;
    }
}

// The profit's start day bounds the period, not the layers: the groups
// before it use up layers first; a group at 00:00:00 of the start day is the
// period's. The detail lists the period's rows of the item.
TEST_F(AnalysisTest, ProfitBeforeAndInThePeriod)
{
    post(goods("进货", "A", 10, 500, "2023-06-01 10:00:00"));
    post(goods("销售", "A", 3, 999, "2023-06-02 10:00:00"));
    post(goods("销售", "A", 4, 999, "2023-06-03 10:00:00"));
    post(goods("进货", "A", 10, 600, "2023-06-05 10:00:00"));
    post(goods("销售", "A", 5, 450, "2023-06-10 00:00:00"));
    post(goods("销售", "B", 1, 7, "2023-06-11 00:00:00"));
    const Analysis::Result r = Analysis::run(*cn, Kind::Profit, own("2023-06-10"));
    EXPECT_EQ(summary(Kind::Profit, own("2023-06-10")), "A 5 180|B 1 7|合 计  187");
    const QList<VariantList> detail = Analysis::detailRows(*cn, r, 0);
    ASSERT_EQ(detail.size(), 1);
    EXPECT_EQ(detail.at(0).at(0).toText(), "2023-06-10 00:00:00");
    EXPECT_EQ(Analysis::detailRows(*cn, r, 2), QList<VariantList>{});
    // Without a start day every group is the period's.
    EXPECT_EQ(summary(Kind::Profit), "A 12 " + vb::generalNumberText(999 + 999 + 450 - 500 - 2 * 60) + "|B 1 7|合 计  " +
                                         vb::generalNumberText(999 + 999 + 450 - 620 + 7));
}

// The summary's texts: profits to 0.01 and their total the rounded sum of
// the unrounded profits; prices to 0.001, 0 for no quantity; decision 5's
// general text (12.50 shows 12.5).
TEST_F(AnalysisTest, SummaryTexts)
{
    for (const char *code : {"A", "B", "C"})
        post(goods("销售", code, 1, 0.004));
    post(goods("销售", "D", 2, 25));
    post(goods("销售", "E", 0, 3) + with("shpsl", 0));
    post(goods("销售", "F", 3, 10));
    const QList<VariantList> profit = Analysis::summaryRows(Analysis::run(*cn, Kind::Profit, own()));
    EXPECT_EQ(profit.at(0).at(5).toText(), "0");
    EXPECT_EQ(profit.at(3).at(5).toText(), "25");
    EXPECT_EQ(profit.last().at(0).toText(), "合 计");
    EXPECT_EQ(profit.last().at(5).toText(), "38.01");
    const QList<VariantList> sales = Analysis::summaryRows(Analysis::run(*cn, Kind::Sales, own()));
    EXPECT_EQ(sales.at(3).at(5).toText(), "12.5");
    EXPECT_EQ(sales.at(4).at(5).toText(), "0");
    EXPECT_EQ(sales.at(5).at(5).toText(), "3.333");
    EXPECT_EQ(sales.last().at(3).toText(), "");
}

// One detail line per voucher, warehouse, partner, unit price and unit,
// newest first; goods names without a code match on the name.
TEST_F(AnalysisTest, DetailAndCodelessNames)
{
    post(goods("销售", "A", 1, 10, "2023-06-01 10:00:00") + with("djid", "V1") + with("hpdj", 10));
    post(goods("销售", "A", 2, 20, "2023-06-01 10:00:00") + with("djid", "V1") + with("hpdj", 10));
    post(goods("销售", "A", 1, 12, "2023-06-01 10:00:00") + with("djid", "V1") + with("hpdj", 12));
    post(goods("销售", "A", 1, 9, "2023-06-03 10:00:00") + with("djid", "V2") + with("hpdj", 9));
    post(goods("销售", "B", 1, 9, "2023-06-03 10:00:00"));
    const Analysis::Result r = Analysis::run(*cn, Kind::Sales, own());
    QStringList lines;
    for (const VariantList &l : Analysis::detailRows(*cn, r, 0))
        lines << l.at(0).toText().left(10) + " " + l.at(10).toText() + " " + l.at(7).toText() + " " + l.at(8).toText();
    EXPECT_EQ(lines.join('|'), "2023-06-03 V2 1 9|2023-06-01 V1 3 30|2023-06-01 V1 1 12");
    Analysis::Filter f = own();
    f.goodsNames = QStringLiteral("药A~药B");
    f.goodsCodes = QStringLiteral("A");
    EXPECT_EQ(summary(Kind::Sales, f), "A 5 51|B 1 9|合 计  60");
    f.goodsCodes = QStringLiteral("B~A");
    EXPECT_EQ(summary(Kind::Sales, f), "合 计  0");
}

// The summary against grouped SQL (codes differing in case are one item, as
// SQL's NOCASE groups them).
TEST_F(AnalysisTest, SummaryAgainstGroupedSql)
{
    const char *types[] = {"进货", "销售", "销售退货", "进货退货", "药品期初数", "调拨调出"};
    const char *codes[] = {"a", "A", "b", "c"};
    QRandomGenerator rnd(7);
    for (int i = 0; i < 300; ++i) {
        const double qty = int(rnd.bounded(9)) - 2;
        post(goods(types[rnd.bounded(6)], codes[rnd.bounded(4)], qty, qty * (1 + rnd.bounded(50) / 7.0),
                   QStringLiteral("2023-06-%1 10:00:00").arg(1 + rnd.bounded(28), 2, 10, QChar('0')).toLatin1()));
    }
    const QList<std::pair<Kind, const char *>> oracles = {
        {Kind::Sales, "djlx IN ('销售', '进货退货') OR (djlx = '药品期初数' AND hpsl < 0)"},
        {Kind::Purchase, "djlx IN ('进货', '销售退货') OR (djlx = '药品期初数' AND hpsl > 0)"}};
    for (const auto &[kind, where] : oracles) {
        QStringList expected;
        cn->forEachRow(QStringLiteral("SELECT hpbm COLLATE NOCASE, total(CASE WHEN djlx = '药品期初数' "
                                      "THEN abs(shpsl) ELSE shpsl END), total(CASE WHEN hpsl > 0 THEN hpje WHEN hpsl < 0 "
                                      "THEN -hpje ELSE abs(hpje) END) FROM warehouse WHERE %1 GROUP BY 1 ORDER BY 1")
                           .arg(QString::fromUtf8(where)),
                       {}, [&](const VariantList &r) {
                           expected << r.at(0).toText().toLower() + " " +
                                           vb::generalNumberText(vb::roundHalfAway(r.at(1).toNumber(), 6)) + " " +
                                           vb::generalNumberText(vb::roundHalfAway(r.at(2).toNumber(), 6));
                           return true;
                       });
        QStringList got;
        const Analysis::Result r = Analysis::run(*cn, kind, own());
        for (const Analysis::Line &l : r.lines)
            got << l.code.toLower() + " " + vb::generalNumberText(vb::roundHalfAway(l.quantity, 6)) + " " +
                       vb::generalNumberText(vb::roundHalfAway(l.amount, 6));
        EXPECT_EQ(got, expected);
    }
}

// A closing changes no figure: generated ledgers, each analysis over
// several periods computed, then closings made month by month and every
// figure computed again. The profit's ledgers have every inbound line at its
// item's cost and stock never below 0 (inbound lines at other prices would
// make it differ: after a closing the stock is one layer at its average
// cost, where the ledger without it keeps the purchases' own layers); the
// sales and purchase figures are also checked on the shared generated
// ledger (any prices, stocktakes).
TEST_F(AnalysisTest, GeneratedLedgersClosingsChangeNoFigure)
{
    const char *codes[] = {"A", "B", "C"};
    const double costs[] = {5, 7.5, 12.25};
    for (quint32 seed : {5u, 17u}) {
        cn->Execute("DELETE FROM warehouse");
        QRandomGenerator rnd(seed);
        QStringList moments;
        for (int i = 0; i < 140; ++i)
            moments << QStringLiteral("2023-%1-%2 1%3:00:00")
                           .arg(1 + rnd.bounded(4), 2, 10, QChar('0'))
                           .arg(1 + rnd.bounded(28), 2, 10, QChar('0'))
                           .arg(rnd.bounded(10));
        std::sort(moments.begin(), moments.end());
        double stock[3] = {0, 0, 0};
        for (const QString &when : moments) {
            const int g = int(rnd.bounded(3));
            const QByteArray at = when.toLatin1();
            const double qty = 1 + rnd.bounded(6);
            switch (rnd.bounded(6)) {
            case 0:
            case 1:
                post(goods("进货", codes[g], qty, qty * costs[g], at.constData()));
                stock[g] += qty;
                break;
            case 2:
            case 3:
                if (stock[g] >= qty) {
                    post(goods("销售", codes[g], qty, qty * (4 + rnd.bounded(1500) / 100.0), at.constData()));
                    stock[g] -= qty;
                }
                break;
            case 4:
                post(goods(rnd.bounded(2) ? "销售退货" : "药品期初数", codes[g], qty, qty * costs[g], at.constData()));
                stock[g] += qty;
                break;
            default:
                if (stock[g] >= qty) {
                    post(goods("进货退货", codes[g], qty, qty * costs[g], at.constData()));
                    stock[g] -= qty;
                }
                break;
            }
        }
        closeMonthByMonth([&] { return figures({Kind::Profit, Kind::Sales, Kind::Purchase}); }, seed);
    }
    for (quint32 seed : {3u, 11u}) {
        cn->Execute("DELETE FROM warehouse");
        generateLedger(seed);
        closeMonthByMonth([&] { return figures({Kind::Sales, Kind::Purchase}); }, seed);
    }
}

// The sales and purchase figures on the wide generated ledgers (units N1,
// N2 and the stand-alone unit, two warehouses and batches, transfers,
// assembly, negative opening lines, halves), every unit closing month by
// month: each unit's figures and every unit's are the same as without.
TEST_F(AnalysisTest, WideLedgersClosingsChangeNoSalesOrPurchaseFigure)
{
    for (quint32 seed : {4u, 9u}) {
        cn->Execute("DELETE FROM warehouse");
        generateWideLedger(seed);
        auto figures = [&] {
            QStringList all;
            for (const char *unit : {"N1", "N2", "", "*"}) {
                for (const auto &[start, end] : QList<std::pair<const char *, const char *>>{
                         {"", ""}, {"", "2023-02-28"}, {"2023-02-01", "2023-03-31"}, {"2023-03-15", ""}}) {
                    Analysis::Filter f = own(start, end);
                    f.networkId = QString::fromLatin1(unit);
                    f.ownNetwork = QByteArray(unit) != "*";
                    for (Kind kind : {Kind::Sales, Kind::Purchase})
                        all << QStringLiteral("%1 %2 %3-%4: ").arg(unit).arg(int(kind)).arg(start, end) +
                                   summary(kind, f);
                }
            }
            return all;
        };
        const QStringList without = figures();
        const char *ends[] = {"2023-01-31 23:59:59", "2023-02-28 23:59:59", "2023-03-31 23:59:59"};
        for (int m = 0; m < 3; ++m) {
            for (const char *unit : {"N1", "N2", ""})
                close(ends[m], QByteArray("W" + QByteArray::number(m) + unit).constData(), unit);
            EXPECT_EQ(figures(), without) << "seed " << seed << " month " << m + 1;
        }
    }
}

// The profit with and without monthly closings of both units on generated
// ledgers of shops fed by transfers (several units, warehouses and batches,
// assembly, opening lines of both signs, sales beyond the stock): every line
// of every period, scope and filter is the same.
TEST_F(AnalysisTest, ProfitWithAndWithoutMonthlyClosings)
{
    const QList<std::pair<const char *, const char *>> periods = {
        {"", ""}, {"", "2023-01-31"}, {"", "2023-02-28"}, {"2023-02-01", "2023-03-31"}, {"2023-03-01", ""},
        {"2023-02-15", "2023-02-15"}, {"2023-04-01", ""}, {"2023-01-15", ""}};
    auto filters = [&] {
        QList<Analysis::Filter> out;
        for (const auto &[start, end] : periods) {
            Analysis::Filter f = own(start, end);
            f.ownNetwork = false;
            out << f;
            f.ownNetwork = true;
            out << f;
            f.networkId = QStringLiteral("N2");
            out << f;
            f.ownNetwork = false;
            f.warehouses = QStringLiteral("门店~二库");
            out << f;
            f.warehouses.clear();
            f.goodsNames = QStringLiteral("药A");
            f.goodsCodes = QStringLiteral("A");
            out << f;
        }
        return out;
    };
    // Each line as code, name and unit with its quantity and profit.
    auto figures = [&] {
        QList<QList<std::pair<QString, std::pair<double, double>>>> out;
        for (const Analysis::Filter &f : filters()) {
            const Analysis::Result r = Analysis::run(*cn, Kind::Profit, f);
            QList<std::pair<QString, std::pair<double, double>>> lines;
            for (const Analysis::Line &l : r.lines)
                lines.append({l.code + "|" + l.name + "|" + l.spec + "|" + l.unit, {l.quantity, l.amount}});
            lines.append({QStringLiteral("total"), {0, r.total}});
            out << lines;
        }
        return out;
    };
    for (quint32 seed : {1u, 2u, 3u}) {
        cn->Execute("DELETE FROM warehouse");
        generateShops(seed, 220);
        const auto without = figures();
        const char *ends[] = {"2023-01-31 23:59:59", "2023-02-28 23:59:59", "2023-03-31 23:59:59"};
        for (int m = 0; m < 3; ++m) {
            close(ends[m], QByteArray("A" + QByteArray::number(m)).constData(), "N1");
            if (m > 0) // N2 closes from February on
                close(ends[m], QByteArray("B" + QByteArray::number(m)).constData(), "N2");
            const auto with = figures();
            ASSERT_EQ(with.size(), without.size());
            for (int i = 0; i < with.size(); ++i) {
                ASSERT_EQ(with.at(i).size(), without.at(i).size()) << "seed " << seed << " month " << m << " case " << i;
                for (int j = 0; j < with.at(i).size(); ++j) {
                    const auto &a = with.at(i).at(j), &b = without.at(i).at(j);
                    EXPECT_EQ(a.first, b.first) << "seed " << seed << " month " << m << " case " << i;
                    EXPECT_NEAR(a.second.first, b.second.first, 1e-6) << a.first.toStdString() << " case " << i;
                    EXPECT_NEAR(a.second.second, b.second.second, 1e-6)
                        << a.first.toStdString() << " seed " << seed << " month " << m << " case " << i;
                }
            }
        }
    }
}

// What a closing carries for the profit is derived from the ledger: the
// closing run stores it; without it (lost, or a closing replicated from
// another unit), or out of step with the rows before the closing (a row
// arrived late, the closing was reversed and made again), it is derived
// again, and every figure stays what the rows give.
TEST_F(AnalysisTest, CarriesDerivedWhenMissingOrOutOfStep)
{
    generateShops(7, 160);
    Analysis::Filter all = own();
    all.ownNetwork = false;
    auto figures = [&] {
        QStringList out;
        for (const char *start : {"", "2023-02-01", "2023-03-01"}) {
            Analysis::Filter f = all;
            f.startDate = QString::fromLatin1(start);
            for (const Analysis::Line &l : Analysis::run(*cn, Kind::Profit, f).lines)
                out << QStringLiteral("%1 %2 %3").arg(l.code).arg(vb::roundHalfAway(l.quantity, 6)).arg(vb::roundHalfAway(l.amount, 6));
        }
        return out;
    };
    const QStringList without = figures();
    for (const char *unit : {"N1", "N2"}) {
        close("2023-01-31 23:59:59", "J", unit);
        close("2023-02-28 23:59:59", "F", unit);
    }
    const auto stored = [&] { return int(value("SELECT count(*) FROM Zj_ProfitCarryRun").toNumber()); };
    EXPECT_EQ(stored(), 4);
    EXPECT_EQ(figures(), without);

    cn->Execute("DELETE FROM Zj_ProfitCarry WHERE rowid IN (SELECT rowid FROM Zj_ProfitCarry LIMIT 3)");
    EXPECT_EQ(figures(), without) << "rows lost";
    cn->Execute("DELETE FROM Zj_ProfitCarry");
    cn->Execute("DELETE FROM Zj_ProfitCarryRun");
    EXPECT_EQ(figures(), without) << "none stored";

    // A sale of January arriving after the closings.
    post(goods("销售", "A", 3, 28.5, "2023-01-20 09:00:00") + with("ph", "P1") + with("ckmc", "总库"));
    const QStringList late = figures();
    EXPECT_NE(late, without);
    // The next closing stores what it derived, for the earlier closings too.
    close("2023-03-31 23:59:59", "M", "N1");
    EXPECT_EQ(int(value("SELECT count(*) FROM Zj_ProfitCarryRun WHERE netid = 'N1'").toNumber()), 3);
    EXPECT_EQ(figures(), late);
    // Reversed and made again.
    MonthEnd::DeleteClosing(*cn, "N1", "2023-03-31 23:59:59", {});
    MonthEnd::DeleteClosing(*cn, "N1", "2023-02-28 23:59:59", {});
    EXPECT_EQ(figures(), late);
    close("2023-02-28 23:59:59", "F2", "N1");
    EXPECT_EQ(figures(), late);
    EXPECT_EQ(int(value("SELECT count(*) FROM Zj_ProfitCarryRun WHERE netid = 'N1'").toNumber()), 2);
    // Without any closing, the rows give the same.
    for (const char *unit : {"N1", "N2"})
        for (const QString &m : {QStringLiteral("2023-02-28 23:59:59"), QStringLiteral("2023-01-31 23:59:59")})
            MonthEnd::DeleteClosing(*cn, unit, m, {});
    EXPECT_EQ(figures(), late);
}
