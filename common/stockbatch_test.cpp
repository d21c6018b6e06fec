#include "common/closingtime.h"
#include "common/ledgertesting.h"
#include "common/stockbatch.h"

#include "core/PlumeMemory/hublabels.h"

#include <QComboBox>

using namespace mOften;

namespace {

class BatchList : public LedgerTest
{
};

// A movement of goods `goods` in batch `batch` (nullptr: no batch).
LedgerLine move(const char *goods, const char *type, const char *batch, double qty, const char *role = "",
                const char *unit = "U1", const char *when = "2023-06-01 10:00:00")
{
    LedgerLine l;
    l.hpbm = QString::fromUtf8(goods);
    l.djlx = QString::fromUtf8(type);
    l.ph = batch ? Variant(QString::fromUtf8(batch)) : Variant();
    l.hpsl = qty;
    l.cklx = QString::fromUtf8(role);
    l.unitid = QString::fromUtf8(unit);
    l.djrq = QString::fromUtf8(when);
    return l;
}

QStringList batches(const char *goods, const QString &since = QString())
{
    return StockBatches(QString::fromUtf8(goods), QStringLiteral("阿莫西林"), QStringLiteral("U1"), since);
}

} // namespace

TEST_F(BatchList, ListsTheBatchesTheUnitStillHolds)
{
    struct Case { const char *goods; QList<LedgerLine> lines; QStringList listed; };
    const Case cases[] = {
        {"G1", {move("G1", "进货", "A", 100), move("G1", "销售", "A", 40), move("G1", "进货", "B", 30)}, {"A", "B"}},
        {"G2", {move("G2", "进货", "B", 30), move("G2", "销售", "B", 30), move("G2", "进货", "A", 100)}, {"A"}},
        // Another unit's receipt, replicated here, is not the unit's stock.
        {"G3", {move("G3", "进货", "C", 10, "", "U2"), move("G3", "进货", "D", 1)}, {"D"}},
        // Opening stock counts by its sign.
        {"G4", {move("G4", "药品期初数", "P", 5), move("G4", "药品期初数", "M", -5), move("G4", "进货", "M", 3)}, {"P"}},
        // A transfer out of the only warehouse leaves the unit's stock.
        {"G5", {move("G5", "进货", "T", 10), move("G5", "调拨调出", "T", 10), move("G5", "调拨调入", "U", 4)}, {"T"}},
        // No batch and an empty batch are one batch.
        {"G6", {move("G6", "进货", "", 5), move("G6", "销售", nullptr, 5)}, {}},
        {"G7", {move("G7", "进货", nullptr, 5), move("G7", "销售", "", 2)}, {""}},
        // Ten sales of 0.1 against 1 received leave nothing.
        {"G8", {move("G8", "进货", "R", 1), move("G8", "销售", "R", 0.1), move("G8", "销售", "R", 0.1),
                move("G8", "销售", "R", 0.1), move("G8", "销售", "R", 0.1), move("G8", "销售", "R", 0.1),
                move("G8", "销售", "R", 0.1), move("G8", "销售", "R", 0.1), move("G8", "销售", "R", 0.1),
                move("G8", "销售", "R", 0.1), move("G8", "销售", "R", 0.1)}, {}},
        // Only outgoing movements, or returns to the supplier and losses.
        {"G9", {move("G9", "销售", "O", 3), move("G9", "进货", "L", 5), move("G9", "进货退货", "L", 2),
                move("G9", "盘点报损", "L", 3), move("G9", "销售退货", "S", 1), move("G9", "盘点报溢", "V", 1)}, {"S", "V"}},
        // Assembly and splitting by the line's role.
        {"GA", {move("GA", "药品组装", "F", 4, "成品"), move("GA", "药品组装", "R", 4, "原料"),
                move("GA", "进货", "R", 6), move("GA", "药品拆分", "X", 2, "原料")}, {"F", "R"}},
        // Batches come in ascending order.
        {"GB", {move("GB", "进货", "Z9", 1), move("GB", "进货", "A1", 1), move("GB", "进货", "M5", 1)}, {"A1", "M5", "Z9"}},
    };
    for (const Case &c : cases)
        for (const LedgerLine &l : c.lines)
            post(l);
    for (const Case &c : cases)
        EXPECT_EQ(batches(c.goods), c.listed) << c.goods;
}

TEST_F(BatchList, CountsFromTheNewestClosing)
{
    EXPECT_EQ(NewestClosingTime(), QString());

    // 100 in, 40 out, a closing that carries 60 (and the 100 received in
    // its base-unit column), then 60 out: nothing is left.
    post(move("G1", "进货", "A", 100, "", "U1", "2023-05-02 10:00:00"));
    post(move("G1", "销售", "A", 40, "", "U1", "2023-05-10 10:00:00"));
    LedgerLine carried = move("G1", "物流月结", "A", 60, "", "U1", "2023-05-31 23:59:59");
    carried.shpsl = 100.0;
    post(carried);
    // Batch B: received before the closing, carried, nothing sold since.
    post(move("G1", "进货", "B", 7, "", "U1", "2023-05-02 10:00:00"));
    post(move("G1", "物流月结", "B", 7, "", "U1", "2023-05-31 23:59:59"));
    // Batch C: over-sold before the closing, which carries the deficit.
    post(move("G1", "进货", "C", 2, "", "U1", "2023-05-02 10:00:00"));
    post(move("G1", "物流月结", "C", -3, "", "U1", "2023-05-31 23:59:59"));
    post(move("G1", "进货", "C", 4, "", "U1", "2023-06-02 10:00:00"));
    // A purchase dated exactly at the closing belongs to the closed period.
    post(move("G1", "进货", "D", 5, "", "U1", "2023-05-31 23:59:59"));
    // A money closing of the network, older; and another network's newer one.
    LedgerLine money = move("G0", "钱流月结", nullptr, 0, "", "U1", "2023-04-30 23:59:59");
    post(money);
    LedgerLine other = move("G0", "物流月结", nullptr, 0, "", "U2", "2023-06-30 23:59:59");
    other.netid = QStringLiteral("N2");
    post(other);

    EXPECT_EQ(NewestClosingTime(), QStringLiteral("2023-05-31 23:59:59"));
    EXPECT_EQ(NewestClosingTime(QStringLiteral("N2")), QStringLiteral("2023-06-30 23:59:59"));
    EXPECT_EQ(batches("G1"), QStringList({"A", "B", "C", "D"}));               // the whole history
    post(move("G1", "销售", "A", 60, "", "U1", "2023-06-05 10:00:00"));
    EXPECT_EQ(batches("G1", NewestClosingTime()), QStringList({"B", "C"}));    // 60 - 60; 7; -3 + 4

    QComboBox combo;
    combo.setEditable(true);
    combo.addItem("old");
    FillStockBatchList(&combo, "G1", "阿莫西林", QString());
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), "B");
}

TEST_F(BatchList, AWindowsListKeepsItsUnitAndFollowsANewClosing)
{
    const QString name = QStringLiteral("阿莫西林");
    post(move("G1", "进货", "A", 10, "", "U1", "2023-05-02 10:00:00"));
    post(move("G1", "进货", "C", 3, "", "U2", "2023-05-02 10:00:00"));
    // Batch E over-sold before the closing below, which carries the deficit.
    post(move("G1", "进货", "E", 2, "", "U1", "2023-05-02 10:00:00"));
    post(move("G1", "销售", "E", 5, "", "U1", "2023-05-10 10:00:00"));
    post(move("G1", "进货", "E", 4, "", "U1", "2023-06-02 10:00:00"));

    StockBatchList window; // the unit and network read at its first list
    EXPECT_EQ(window.batches("G1", name), QStringList({"A", "E"})); // 10; 2 - 5 + 4
    hub->setSys(HubSys::CompanyId, QStringLiteral("U2"));
    EXPECT_EQ(window.batches("G1", name), QStringList({"A", "E"}));
    EXPECT_EQ(StockBatchList().batches("G1", name), QStringList({"C"}));
    EXPECT_EQ(StockBatchList(QStringLiteral("U2"), QStringLiteral("N1")).batches("G1", name), QStringList({"C"}));

    // A closing made while the window is open bounds its next list.
    post(move("G1", "物流月结", "A", 10, "", "U1", "2023-05-31 23:59:59"));
    post(move("G1", "物流月结", "E", -3, "", "U1", "2023-05-31 23:59:59"));
    EXPECT_EQ(window.batches("G1", name), QStringList({"A", "E"})); // 10; -3 + 4
    EXPECT_EQ(StockBatches("G1", name, QStringLiteral("U1"), QString()), QStringList({"A"})); // E: 2 - 5 - 3 + 4
}

TEST_F(BatchList, ComboShowsTheWantedBatchElseTheFirst)
{
    post(move("G1", "进货", "K1", 1));
    post(move("G1", "进货", "K2", 1));
    QComboBox combo;
    combo.setEditable(true);

    struct Case { const char *goods; const char *wanted; QStringList items; const char *text; };
    const Case cases[] = {
        {"G1", "", {"K1", "K2"}, "K1"},
        {"G1", "K2", {"K1", "K2"}, "K2"},
        {"G1", "Q7", {"K1", "K2"}, "Q7"},   // a batch not listed is shown all the same
        {"G0", "", {}, ""},
    };
    for (const Case &c : cases) {
        combo.setEditText("typed");
        FillStockBatchList(&combo, c.goods, "阿莫西林", c.wanted);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        EXPECT_EQ(items, c.items) << c.goods << " " << c.wanted;
        EXPECT_EQ(combo.currentText(), c.text) << c.goods << " " << c.wanted;
    }
}

TEST(UnitConversion, ToBaseQuantity)
{
    struct Case { const char *conversion, *unit; double quantity, base; };
    const Case cases[] = {
        {"1盒=10板=100片", "片", 50, 0.5},
        {"1盒=10板=100片", "板", 5, 0.5},
        {"1盒=10板=100片", "盒", -3, 3},     // never negative
        {"1盒=10板=100片", "瓶", 1, 0},
        {"1盒=10板=100片", "", 1, 0},
        {"", "盒", 2, 0},
        {"1盒=12盒", "盒", 12, 12},          // the first matching part
        {"盒=10板", "盒", 3, 3},             // a unit alone is the base unit
        {"0盒=10板", "盒", 3, 0},            // no division by zero
        {"1盒=2.5支", "支", 5, 2},
        {"1盒=1.2.5支", "支", 6, 5},         // the longest leading number: 1.2
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ToBaseQuantity(QString::fromUtf8(c.conversion), QString::fromUtf8(c.unit), c.quantity), c.base)
            << c.conversion << " " << c.unit << " " << c.quantity;
}
