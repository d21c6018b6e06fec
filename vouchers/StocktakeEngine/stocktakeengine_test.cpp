// The stocktake's book stock and prices on small ledgers, one case a row.
#include "stocktakeengine.h"

#include "common/ledgertesting.h"

namespace {

using Stocktake::CountedLine;

struct Expected
{
    // Index into the case's counted lines, not a goods code; for lines sharing a key it is the
    // first of them.
    int line;
    // Positive in both lists, since plan() takes the absolute value; the list an entry stands in
    // gives the direction.
    double quantity;
    // Written to three decimals because plan() rounds there: 10 / 6 is expected as 1.667.
    double price;
    // The day alone: a stored "2025-06-01 00:00:00" is expected as "2025-06-01".
    QString expiry;
};

// Also filled by position. Loss and surplus have the same type, so swapping them compiles and
// shows only as a failing case.
struct Case
{
    // Goes into each failure message, because the cases share one test and a line number would not
    // tell them apart.
    const char *name;
    QList<Row> rows;
    QList<CountedLine> counted;
    QList<Expected> loss, surplus;
    QList<int> unpriced;
    // Empty sets no lower bound on the rows. In the cases with a closing it equals that row's own
    // time, so the closing's totals stand in for the earlier rows.
    QString since;
};

// The type decides the side, so outbound rows such as 销售 are built here too. The unit price goes
// into shpdj, which the price sum multiplies by shpsl. The default time lies after the closings
// used below, so such rows count on top of them.
Row in(const char *type, const char *code, double qty, double price, const char *when = "2023-06-10 10:00:00")
{
    return goods(type, code, qty, qty * price, when) + with("shpdj", price);
}

// Code, name and batch form the key, so the name built here has to equal the one on the posted
// row; otherwise the book stock would read as 0 and the line would end up in unpriced.
CountedLine line(const char *code, double qty, const char *batch = "A")
{
    return {QString::fromUtf8(code), QStringLiteral("药") + QString::fromUtf8(code), QString::fromUtf8(batch), qty};
}

class StocktakeEngineTest : public LedgerTest
{
};

void expectSame(const QList<Stocktake::Difference> &got, const QList<Expected> &want, const char *name, const char *side)
{
    // Stops here on a size mismatch, before at(i) could run past the shorter list. Only this
    // helper returns; the caller goes on to its other checks.
    ASSERT_EQ(got.size(), want.size()) << name << " " << side;
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got.at(i).line, want.at(i).line) << name << " " << side;
        EXPECT_DOUBLE_EQ(got.at(i).quantity, want.at(i).quantity) << name << " " << side;
        EXPECT_DOUBLE_EQ(got.at(i).price, want.at(i).price) << name << " " << side;
        EXPECT_EQ(got.at(i).expiry, want.at(i).expiry) << name << " " << side;
    }
}

} // namespace

TEST_F(StocktakeEngineTest, BookStockAndPricesOfTheCountedLines)
{
    // Two worked cases: opening lines of 5 at 2 and -2 at 4 give (10 - 8) / (5 - 2) = 0.667 and a
    // book stock of 3, so a count of 4 is a surplus of 1. In the last case the book holds 5 of
    // each item: 7 is a surplus of 2, 4 a loss of 1, 5 gives nothing, and batch Z has no inbound
    // row, so index 3 is unpriced.
    const QList<Case> cases{
        {"equal count", {in("进货", "1", 10, 2)}, {line("1", 10)}, {}, {}, {}, {}},
        {"count 0 books the whole stock as loss", {in("进货", "1", 10, 2)}, {line("1", 0)}, {{0, 10, 2, {}}}, {}, {}, {}},
        {"transfers of the counted warehouse count, another warehouse's not",
         {in("进货", "1", 10, 2), in("调拨调出", "1", 3, 2), in("调拨调入", "1", 2, 2),
          in("调拨调入", "1", 5, 2) + with("ckmc", QStringLiteral("外地仓库"))},
         {line("1", 9)}, {}, {}, {}, {}},
        {"opening stock by its sign; either sign prices, with its sign",
         {in("药品期初数", "1", 5, 2), in("药品期初数", "1", -2, 4)},
         {line("1", 4)}, {}, {{0, 1, 0.667, {}}}, {}, {}},
        // A purchase return is negative inbound, as the closings' running
        // inbound totals count it: (20 − 10) / (10 − 4).
        {"purchase returns lower the price's sums",
         {in("进货", "1", 10, 2), in("进货退货", "1", 4, 2.5)}, {line("1", 5)}, {{0, 1, 1.667, {}}}, {}, {}, {}},
        {"with a closing between: the same price",
         {in("进货", "1", 10, 2, "2023-05-20 10:00:00"), in("进货退货", "1", 4, 2.5, "2023-05-21 10:00:00"),
          goods("物流月结", "1", 6, 10, "2023-05-31 23:00:00") + with("shpsl", 6) + with("shpdj", 10)},
         {line("1", 5)}, {{0, 1, 1.667, {}}}, {}, {}, QStringLiteral("2023-05-31 23:00:00")},
        {"assembly and splitting by role",
         {in("药品组装", "1", 6, 2) + with("cklx", QStringLiteral("成品")),
          in("药品拆分", "1", 2, 2) + with("cklx", QStringLiteral("原料")),
          in("药品组装", "1", 9, 2) + with("cklx", QStringLiteral("其他"))},
         {line("1", 3)}, {{0, 1, 2, {}}}, {}, {}, {}},
        {"closing rows carry the balance and its cost; earlier rows are ignored",
         {in("进货", "1", 100, 1, "2023-05-20 10:00:00"),
          goods("物流月结", "1", 7, 0, "2023-05-31 23:00:00") + with("shpsl", 20) + with("shpdj", 40),
          in("销售", "1", 2, 9)},
         {line("1", 6)}, {}, {{0, 1, 2, {}}}, {}, QStringLiteral("2023-05-31 23:00:00")},
        {"without a closing: 20 + 30 + 35 over 30",
         {in("进货", "1", 10, 2, "2023-05-20 10:00:00"), in("进货", "1", 10, 3, "2023-05-25 10:00:00"),
          in("销售", "1", 8, 9, "2023-05-26 10:00:00"), in("进货", "1", 10, 3.5)},
         {line("1", 20)}, {{0, 2, 2.833, {}}}, {}, {}, {}},
        {"a closing brings its running inbound quantity and amount: the same price",
         {in("进货", "1", 10, 2, "2023-05-20 10:00:00"), in("进货", "1", 10, 3, "2023-05-25 10:00:00"),
          goods("物流月结", "1", 12, 0, "2023-05-31 23:00:00") + with("shpsl", 20) + with("shpdj", 50),
          in("进货", "1", 10, 3.5)},
         {line("1", 20)}, {{0, 2, 2.833, {}}}, {}, {}, QStringLiteral("2023-05-31 23:00:00")},
        {"keys match without surrounding blanks",
         {in("进货", "1", 10, 2) + with("ckmc", QStringLiteral(" 本地仓库 ")) + with("hpbm", QStringLiteral("1 "))
          + with("ph", QStringLiteral(" A"))},
         {line("1", 10)}, {}, {}, {}, {}},
        {"a surplus without inbound row is dropped", {in("销售", "1", 3, 2)}, {line("1", 0)}, {}, {}, {0}, {}},
        {"2.00 and 3.00 of equal quantities give 2.500",
         {in("进货", "1", 1, 2), in("进货", "1", 1, 3)}, {line("1", 0)}, {{0, 2, 2.5, {}}}, {}, {}, {}},
        {"prices weigh by quantity", {in("进货", "1", 1, 2), in("进货", "1", 3, 3)}, {line("1", 2)},
         {{0, 2, 2.75, {}}}, {}, {}, {}},
        {"the earliest dated expiry group prices",
         {in("进货", "1", 1, 5) + with("hpyxq", QStringLiteral("2026-01-01")),
          in("进货", "1", 1, 3) + with("hpyxq", QStringLiteral("2025-06-01 00:00:00")), in("进货", "1", 1, 9)},
         {line("1", 0)}, {{0, 3, 3, QStringLiteral("2025-06-01")}}, {}, {}, {}},
        {"lines of one key count together, on the first", {in("进货", "1", 10, 2)},
         {line("1", 4), line("1", 4)}, {{0, 2, 2, {}}}, {}, {}, {}},
        {"a stocked batch not counted gets nothing; another unit's rows do not count",
         {in("进货", "1", 10, 2) + with("ph", QStringLiteral("B")), in("进货", "1", 5, 2) + with("unitid", QStringLiteral("U2"))},
         {line("1", 0)}, {}, {}, {}, {}},
        {"loss and surplus in line order",
         {in("进货", "1", 5, 1), in("进货", "2", 5, 2), in("进货", "3", 5, 3)},
         {line("3", 7), line("1", 4), line("2", 5), line("3", 1, "Z")},
         {{1, 1, 1, {}}}, {{0, 2, 3, {}}}, {3}, {}},
    };
    for (const Case &c : cases) {
        // The cases share one table. Without this the second case would find the first one's 10 as
        // well and report a loss of 20 instead of 10.
        cn->Execute(QStringLiteral("DELETE FROM warehouse"));
        for (const Row &r : c.rows)
            post(r);
        // Company and warehouse are the same for each case; rows meant to fall outside them
        // override unitid or ckmc.
        const Stocktake::Plan p = Stocktake::plan(*cn, c.counted, QStringLiteral("U1"), QStringLiteral("本地仓库"), c.since);
        expectSame(p.loss, c.loss, c.name, "loss");
        expectSame(p.surplus, c.surplus, c.name, "surplus");
        // Compares the indexes in order; a line listed here must be absent from both lists above,
        // whose sizes are checked.
        EXPECT_EQ(p.unpriced, c.unpriced) << c.name;
    }
}
