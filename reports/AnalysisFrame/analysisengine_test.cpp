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
// with no number is 0); in the profit the carried sales book their profit
// at the purchase side's average (no cost when nothing came in) and the
// balance becomes a layer at its average cost.
TEST_F(AnalysisTest, ClosingRowsCountByWhatTheyCarried)
{
    post(closingRow("X", "10", 50, "4", 40, 6, 5));
    post(closingRow("Y", "", 0, "3abc", 30, -3, 0));
    post(closingRow("Z", "0", 0, nullptr, 0, 0, 0));
    post(closingRow("W", "x", 12, "0", 0, 2, 6));
    post(goods("销售", "X", 2, 16, "2023-06-02 10:00:00"));
    post(goods("销售", "W", 1, 10, "2023-06-02 10:00:00"));
    post(goods("销售", "X", 1, 1, "2023-05-30 10:00:00")); // before the closing
    EXPECT_EQ(summary(Kind::Sales), "W 1 10|X 6 56|Y 3 30|合 计  96");
    EXPECT_EQ(summary(Kind::Purchase), "W 0 12|X 10 50|合 计  62");
    // X: 40 − 4 × 5 carried, 2 × (8 − 5) after; Y: 30 without cost; W: 10 − 6.
    EXPECT_EQ(summary(Kind::Profit), "X 6 26|Y 3 30|W 1 4|合 计  60");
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
    const QList<VariantList> detail = Analysis::detailRows(r, 0);
    ASSERT_EQ(detail.size(), 1);
    EXPECT_EQ(detail.at(0).at(0).toText(), "2023-06-10 00:00:00");
    EXPECT_EQ(Analysis::detailRows(r, 2), QList<VariantList>{});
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
    for (const VariantList &l : Analysis::detailRows(r, 0))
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
