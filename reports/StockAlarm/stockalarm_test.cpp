/*
 * Runs the stock alarm against the ledger fixture's database and compares what comes out with
 * totals worked out by hand. The tests on records enter goods with alarm lines, post ledger rows,
 * run a check through one AlarmBook and read Zj_BjRecord back. The book lives across several
 * checks within a test, so later checks also exercise the totals it kept from the earlier ones.
 * The last test leaves the records aside and compares those kept totals with a full recomputation
 * after random ledger changes.
 */
#include "stockalarm.h"

#include "common/ledgertesting.h"
#include "common/stocktotals.h"

#include <QRandomGenerator>

namespace {

using namespace StockAlarm;

// The tests share N1 as the own network; rows meant for another one must name it through `netid`.
class StockAlarmTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // Without this identity row ownNetworkId() gives an empty id, and scopes "1" and "2" would
        // not total the rows of N1.
        cn->Execute(QStringLiteral("INSERT INTO Login_Self (temp, netid) VALUES ('1', 'N1')"));
    }

    // `upper` goes to bjss and `lower` to bjxs. The unit has to equal the base unit of the posted
    // rows, or the item finds no stock.
    void goodsLines(const char *code, double upper, double lower, const char *type, const char *unit = "盒")
    {
        cn->Execute(QStringLiteral("INSERT INTO BaseHP (MyID, hpbm, hpmc, hpdw, bjss, bjxs, bjlx) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("G") + QString::fromUtf8(code), QString::fromUtf8(code),
                     QStringLiteral("药") + QString::fromUtf8(code), QString::fromUtf8(unit), upper, lower,
                     QString::fromUtf8(type)});
    }

    // Records as "scope|code|total|tag".
    QStringList records()
    {
        QStringList out;
        // The sorting makes the expected lists fixed: by code point the scopes come as 一库, 二库,
        // 所有仓库, 本地仓库. A new record ends in "|" because its tag is empty.
        cn->forEachRow(QStringLiteral("SELECT ckmc, hpbm, hpsl, tag FROM Zj_BjRecord ORDER BY ckmc, hpbm"), {},
                       [&](const VariantList &r) {
                           out << QStringLiteral("%1|%2|%3|%4")
                                      .arg(r.at(0).toText(), r.at(1).toText(), r.at(2).toText(), r.at(3).toText());
                           return true;
                       });
        return out;
    }

    // `when` only becomes the time of new records; the totals do not depend on it, and records()
    // leaves it out.
    CheckResult runCheck(AlarmBook &book, const char *when = "2023-07-01 10:00:00")
    {
        return check(*cn, book, QDateTime::fromString(QString::fromUtf8(when), QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
};

TEST_F(StockAlarmTest, LinesAreReachedAtOrBeyondAndAnUpperLineOfZeroIsNone)
{
    struct Case
    {
        double total, upper, lower;
        bool holds;
    } cases[] = {
        {100, 100, 10, true}, {10, 100, 10, true}, {11, 100, 10, false}, {99, 100, 10, false},
        {0, 100, 0, true},    {-1, 100, 0, true},  {1, 100, 0, false},
        // "0 and -5": only at -5 or below.
        {0, 0, -5, false},    {50, 0, -5, false},  {-5, 0, -5, true},   {-6, 0, -5, true},
        {-4.999999, 0, -5, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(alarmHolds(c.total, c.upper, c.lower), c.holds) << c.total << " " << c.upper << " " << c.lower;
}

TEST_F(StockAlarmTest, ScopesTotalTheirRowsWithTheirSigns)
{
    // A has one total per warehouse, B one for the own network, C one for every network. C's lower
    // line equals its expected total of 12, so it is also a case of a line just reached.
    goodsLines("A", 100, 5, "1");
    goodsLines("B", 100, 5, "2");
    goodsLines("C", 100, 12, "3");
    goodsLines("D", 100, 5, "1", "瓶"); // rows in 盒 are not its stock
    // All four codes get the same rows, so their records differ only through the alarm type and
    // the unit. D has no rows in 瓶 and gets no record at all, not one with a total of 0, which
    // would be below its lower line of 5.
    for (const char *code : {"A", "B", "C", "D"}) {
        post(goods("进货", code, 3, 30) + with("ckmc", "一库"));
        post(goods("进货", code, 50, 30) + with("ckmc", "二库"));
        post(goods("销售", code, 48, 30) + with("ckmc", "二库"));                  // 二库: 2
        post(goods("进货", code, 7, 30) + with("ckmc", "三库") + with("netid", "N2")); // another network
    }
    // Assembly: the product comes in, the material goes out; a closing-free
    // opening row keeps its sign.
    post(goods("药品组装", "A", 4, 0) + with("ckmc", "一库") + with("cklx", "成品"));
    // The blanks around 原料 must not matter: the 6 still goes out, and 一库 comes to 3 + 4 - 6 - 2 =
    // -1.
    post(goods("药品组装", "A", 6, 0) + with("ckmc", "一库") + with("cklx", " 原料 "));
    post(goods("药品期初数", "A", -2, 0) + with("ckmc", "一库"));

    AlarmBook book(*cn);
    runCheck(book);
    // B: 3 + 2 in the own network's warehouses together; C: 3 + 2 + 7 in
    // every network's.
    EXPECT_EQ(records(), (QStringList{"一库|A|-1|", "二库|A|2|", "所有仓库|C|12|", "本地仓库|B|5|"}));
    // No ledger row changes here. B's 5 now lies between 4.5 and 100, so its record goes only
    // because a check reads the goods' lines anew.
    cn->Execute(QStringLiteral("UPDATE BaseHP SET bjxs = 4.5 WHERE hpbm = 'B'"));
    runCheck(book);
    EXPECT_EQ(records(), (QStringList{"一库|A|-1|", "二库|A|2|", "所有仓库|C|12|"}));
}

TEST_F(StockAlarmTest, ClosingRowsCarryTheBalanceAndEarlierRowsDropOut)
{
    goodsLines("A", 100, 0, "2");
    goodsLines("B", 100, 0, "2");
    post(goods("进货", "A", 30, 30, "2023-05-01 10:00:00"));
    post(goods("销售", "A", 40, 30, "2023-05-02 10:00:00"));
    // The closing counts with the -10 given to goods(), not with the 30 in shpsl. With the 15 of
    // June the total is 5; counting the May rows a second time would give -5, and counting the 12
    // would give 17.
    post(goods("物流月结", "A", -10, 0, "2023-05-31 23:00:00") + with("shpsl", 30));
    post(goods("进货", "A", 12, 0, "2023-05-31 23:00:00")); // at the moment: the closed period's
    post(goods("进货", "A", 15, 0, "2023-06-02 10:00:00"));
    post(goods("物流月结", "B", 0, 0, "2023-05-31 23:00:00"));  // a row of 0 is a total of 0
    AlarmBook book(*cn);
    runCheck(book);
    EXPECT_EQ(records(), (QStringList{"本地仓库|B|0|"}));
    EXPECT_EQ(book.scopeTotals(AlarmGoods{"A", "药A", "盒", "2", 100, 0}, "N1").value(0).total, 5);
}

// An opening line below zero counts with its sign, whether its base
// quantity is stored signed or, as the opening voucher stores it, unsigned;
// the closing that carries the balance then leaves the total as it was.
TEST_F(StockAlarmTest, NegativeOpeningLinesCountWithTheirSign)
{
    goodsLines("A", 100, 0, "2");
    post(goods("进货", "A", 10, 20, "2023-05-01 10:00:00"));
    // The sign has to survive an unsigned shpsl: 10 - 5 - 1 = 4, whereas taking the 5 as stock
    // coming in would give 14.
    post(goods("药品期初数", "A", -5, -10, "2023-05-02 10:00:00") + with("shpsl", 5));
    post(goods("药品期初数", "A", -1, -2, "2023-05-02 10:00:00") + with("ph", "B"));
    AlarmBook book(*cn);
    runCheck(book);
    EXPECT_EQ(book.scopeTotals(AlarmGoods{"A", "药A", "盒", "2", 100, 0}, "N1").value(0).total, 4);
    // The closing carries 10 - 5 = 5 for the rows without a given ph and -1 for ph B, together 4
    // again. Neither the shpsl of 10 nor the null one may enter the total.
    post(goods("物流月结", "A", 5, 10, "2023-05-31 23:00:00") + with("shpsl", 10));
    post(goods("物流月结", "A", -1, -2, "2023-05-31 23:00:00") + with("ph", "B") + with("shpsl", Variant::null()));
    runCheck(book);
    EXPECT_EQ(book.scopeTotals(AlarmGoods{"A", "药A", "盒", "2", 100, 0}, "N1").value(0).total, 4);
}

TEST_F(StockAlarmTest, ResiduesOfSumsCountAsZero)
{
    // A's total of 1 must stay silent; an upper line of 0 taken as a real line would raise it.
    goodsLines("A", 0, 0.5, "2"); // lower line only
    goodsLines("B", 100, 0, "2");
    post(goods("进货", "A", 1, 1));
    post(goods("进货", "B", 1, 1));
    // 0.1 has no exact binary form, so ten of them taken from 1 can leave a tiny rest above 0.
    // Unrounded, that rest would miss the lower line of 0.
    for (int i = 0; i < 10; ++i)
        post(goods("销售", "B", 0.1, 0.1));
    AlarmBook book(*cn);
    runCheck(book);
    EXPECT_EQ(records(), (QStringList{"本地仓库|B|0|"}));
    // The next check renews nothing.
    cn->Execute(QStringLiteral("UPDATE Zj_BjRecord SET tag = '已报警'"));
    const CheckResult r = runCheck(book);
    EXPECT_EQ(r.kept, 1);
    EXPECT_EQ(r.inserted, 0);
    // An inserted record has an empty tag, so the tag still being there proves the old record
    // stayed.
    EXPECT_EQ(records(), (QStringList{"本地仓库|B|0|已报警"}));
}

TEST_F(StockAlarmTest, RecordsAreKeptReplacedOrDeleted)
{
    goodsLines("A", 10, 0, "2");
    goodsLines("B", 10, 0, "2");
    post(goods("进货", "A", 20, 0));
    post(goods("进货", "B", 20, 0));
    AlarmBook book(*cn);
    EXPECT_EQ(runCheck(book).inserted, 2);
    cn->Execute(QStringLiteral("UPDATE Zj_BjRecord SET tag = '已报警'"));

    post(goods("进货", "A", 1, 0)); // A changes while beyond its line: replaced
    CheckResult r = runCheck(book, "2023-07-01 10:00:15");
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.deleted, 1);
    EXPECT_EQ(records(), (QStringList{"本地仓库|A|21|", "本地仓库|B|20|已报警"}));

    post(goods("销售", "B", 15, 0)); // B back between its lines: deleted, seen or not
    // B is now 20 - 15 = 5, between 0 and 10. A's total is still 21, but the name belongs to a
    // record's identity; as its tag was already empty, only the count of insertions shows the
    // replacement.
    cn->Execute(QStringLiteral("UPDATE BaseHP SET hpmc = '新名' WHERE hpbm = 'A'")); // a new name replaces
    r = runCheck(book);
    EXPECT_EQ(records(), (QStringList{"本地仓库|A|21|"}));
    EXPECT_EQ(r.inserted, 1);

    cn->Execute(QStringLiteral("UPDATE BaseHP SET bjss = 0, bjxs = 0"));
    runCheck(book);
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(StockAlarmTest, AFailedCheckChangesNothingAndTheNextRedoesIt)
{
    goodsLines("A", 10, 0, "2");
    post(goods("进货", "A", 20, 0));
    AlarmBook book(*cn);
    // The trigger refuses new alarm records only, so the ledger row posted next still gets in.
    cn->Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Zj_BjRecord BEGIN SELECT RAISE(ABORT, 'no'); END"));
    post(goods("进货", "A", 1, 0));
    EXPECT_THROW(runCheck(book), DataError);
    EXPECT_TRUE(records().isEmpty());
    cn->Execute(QStringLiteral("DROP TRIGGER refuse"));
    // The same book goes on after the failure. It must arrive at 20 + 1 = 21, with no row lost or
    // counted twice.
    runCheck(book);
    EXPECT_EQ(records(), (QStringList{"本地仓库|A|21|"}));
}

// The totals kept across checks equal a full recomputation from the rows
// after every kind of change: appended rows, closings and reverse closings,
// deleted and changed rows; a rebuild reads the units that never closed
// from the stock totals, and gives each key as the rows spell it.
TEST_F(StockAlarmTest, IncrementalTotalsEqualAFullRecomputation)
{
    const char *types[] = {"进货", "进货退货", "销售", "销售退货", "调拨调入", "调拨调出",
                           "盘点报溢", "盘点报损", "药品期初数", "药品组装", "药品拆分", "付款"};
    // Codes, warehouses and units include spellings that differ only by case or a trailing blank,
    // to try the folding of the keys.
    const char *codes[] = {"A", "B", "C", "a"};
    const char *houses[] = {"一库", "二库", "一库 "};
    const char *nets[] = {"N1", "N2", "", "n2"};
    // The counter's triggers must exist before any row is changed or deleted, or a refresh would
    // not notice. The stock totals must be ready, or the rebuilds would not take the path tested
    // here.
    ensureCounter(*cn);
    StockTotals::ensure(*cn);
    ASSERT_TRUE(StockTotals::ready(*cn));
    for (quint32 seed : {1u, 2u, 3u}) {
        cn->Execute(QStringLiteral("DELETE FROM warehouse"));
        QRandomGenerator rng(seed);
        AlarmBook book(*cn);
        int day = 1;
        auto when = [&] { return QStringLiteral("2023-06-%1 10:00:00").arg(day, 2, 10, QLatin1Char('0')); };
        auto expectEqual = [&](const char *step) {
            const bool rebuilt = book.refresh();
            const auto kept = book.totals();
            const auto full = AlarmBook::fullTotals(*cn);
            // Equal sizes and every key of the full result being present together mean that the
            // two key sets are the same.
            ASSERT_EQ(kept.keys().size(), full.size()) << step << " seed " << seed;
            for (auto it = full.cbegin(); it != full.cend(); ++it) {
                ASSERT_TRUE(kept.contains(it.key())) << step;
                const AlarmBook::Entry &e = kept.find(it.key()).value();
                // The sums may have been added in a different order and differ in their last bits,
                // so they are compared rounded.
                EXPECT_EQ(roundTotal(e.sum), roundTotal(it->sum)) << step << " seed " << seed;
                // Appended rows add to a key as first spelt; a rebuild spells
                // it as the rows do.
                if (rebuilt) {
                    EXPECT_EQ((QStringList{e.ckmc, e.hpbm, e.hpmaindw}), (QStringList{it->ckmc, it->hpbm, it->hpmaindw}))
                        << step << " seed " << seed;
                }
            }
        };
        for (int step = 0; step < 40; ++step) {
            // Draws 0 to 5 append rows, 6 closes a unit, 7 reverses a closing, 8 deletes a row and
            // 9 changes one. From day 28 on a 6 falls through to the change.
            const int what = int(rng.bounded(10));
            if (what < 6) {
                for (int i = 0, n = int(rng.bounded(1, 6)); i < n; ++i) {
                    const QByteArray type = types[rng.bounded(12)];
                    // Quarters from -5 to 12.25 are exact in binary.
                    post(goods(type.constData(), codes[rng.bounded(4)], rng.bounded(-20, 50) / 4.0, 1)
                         + with("ckmc", QString::fromUtf8(houses[rng.bounded(3)]))
                         + with("netid", QString::fromUtf8(nets[rng.bounded(4)]))
                         + with("cklx", rng.bounded(2) ? "原料" : "成品") + with("djrq", when()));
                }
            } else if (what == 6 && day < 28) {
                // a closing of N1 or N2 at the day's end
                const QString net = QString::fromUtf8(nets[rng.bounded(2)]);
                const QString at = QStringLiteral("2023-06-%1 23:00:00").arg(day, 2, 10, QLatin1Char('0'));
                // The totals are computed once, before the first closing row is posted, so the new
                // rows do not alter the balances being carried.
                for (const auto &[k, v] : AlarmBook::fullTotals(*cn).asKeyValueRange())
                    if (v.netid == net)
                        post(goods("物流月结", v.hpbm.toUtf8().constData(), v.sum, 0) + with("ckmc", v.ckmc)
                             + with("netid", net) + with("djrq", at) + with("hpmaindw", v.hpmaindw));
                // Posted even when the unit has no totals to carry; the reversal below finds the
                // newest closing by this row.
                post(Row{{"djlx", QStringLiteral("钱流月结")}, {"netid", net}, {"djrq", at}});
                // The next rows are dated 10:00, so without a new day they would fall before the
                // closing of 23:00.
                ++day;
            } else if (what == 7) {
                // reverse the newest closing
                cn->Execute(QStringLiteral("DELETE FROM warehouse WHERE djlx IN ('物流月结', '钱流月结') AND djrq = "
                                           "(SELECT max(djrq) FROM warehouse WHERE djlx = '钱流月结')"));
            } else if (what == 8) {
                // The 钱流月结 rows are spared, so a closing moment disappears only through the
                // reversal; single 物流月结 rows can go.
                cn->Execute(QStringLiteral("DELETE FROM warehouse WHERE rowid = (SELECT rowid FROM warehouse "
                                           "WHERE djlx <> '钱流月结' ORDER BY random() LIMIT 1)"));
            } else {
                // The book has already counted this row and its rowid does not rise, so only the
                // change counter can reveal the new quantity.
                cn->Execute(QStringLiteral("UPDATE warehouse SET shpsl = shpsl + 1 WHERE rowid = "
                                           "(SELECT max(rowid) FROM warehouse)"));
            }
            if (rng.bounded(3) == 0)
                ++day;
            expectEqual(QByteArray::number(step).constData());
            // A failed ASSERT inside the lambda leaves only the lambda, so the test has to stop
            // here itself.
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
