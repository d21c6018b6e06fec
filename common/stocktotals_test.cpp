#include "common/closingperiod.h"
#include "common/ledgertesting.h"
#include "common/stockbook.h"
#include "common/stocktotals.h"
#include "monthend/MonthEnd/closingrun.h"

#include <csignal>
#include <functional>

using namespace mOften;

namespace {

class Totals : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        cn->Execute("DELETE FROM warehouse");
        StockTotals::ensure(*cn);
    }

    // The variants the totals serve, and those they do not (a batch key, keys
    // compared trimmed).
    static QList<const StockBook::StockVariant *> served()
    {
        return {&StockBook::stockQuery(), &StockBook::olderStockQuery(), &StockBook::alarm(), &StockBook::stockValue()};
    }

    // Rows of odd values in every unit: Null quantities and amounts, blanks,
    // a key in other cases (within a unit, first met in another type or on
    // another day; across units), a closing row without quantity, roles with
    // blanks and of no role, opening stock of each sign and of none.
    void oddRows()
    {
        post(goods("进货", "a", 1, 2) + with("hpsl", Variant::null()) + with("netid", "N2"));
        post(goods("进货", "A", 2, 3, "2023-01-01 08:00:00") + with("netid", "N2") + with("hpgg", "10MG"));
        post(goods("销售", "A", 1, 3, "2022-12-01 08:00:00") + with("netid", "N2") + with("hpmc", "药a"));
        post(goods("药品组装", "A", 2, 3) + with("cklx", " 成品 ") + with("hpje", Variant::null()));
        post(goods("药品拆分", "B", 2, 3) + with("cklx", "其他") + with("netid", "n2"));
        post(goods("药品期初数", "B", -2, -4) + with("shpsl", 2) + with("ph", " A "));
        post(goods("药品期初数", "C", 0, 0) + with("netid", Variant::null()));
        post(goods("药品期初数", "c", 3, 6) + with("netid", "") + with("hpsl", Variant::null()));
        post(goods("物流月结", "C", 0, -3, "2023-01-15 10:00:00") + with("shpsl", Variant::null()) + with("netid", "N3"));
        post(goods("物流月结", "C", 0, 0, "2023-01-15 10:00:00") + with("shpdj", 4) + with("netid", "N3"));
        post(goods("销售", "B\t", 1, 5) + with("ckmc", " 本地仓库"));
        post(goods("进货", "b", 1, 0) + with("hpje", Variant::null()) + with("netid", "N2")
             + with("hpmaindw", Variant::null()) + with("ckmc", Variant::null()));
        post(goods("销售退货", "Ｂ", 1, -5) + with("netid", "N2"));
    }

    // Every figure of each served variant read through the totals equals the
    // same figure read from the rows, over each unit's whole history and
    // over every unit's: the sums (against the rows pass and the rules in
    // SQL) and each key's spelling (against the rows pass, which shows the
    // first row it reads).
    void expectSameFigures(const QString &when)
    {
        QStringList units = ClosingPeriod::unitsWith(*cn, StockTotals::types());
        for (const StockBook::StockVariant *v : served()) {
            ASSERT_TRUE(StockTotals::serves(*v)) << v->name;
            const Condition kinds = StockBook::kinds(*v);
            struct Scope
            {
                QString name;
                Condition summary;
                QList<Condition> rows;
            };
            QList<Scope> scopes;
            for (const QString &u : std::as_const(units))
                scopes << Scope{u, kinds && Condition::equals("netid", u),
                                ClosingPeriod::everything().fromBranches(UnitScope::unit(u), kinds)};
            scopes << Scope{"*", kinds, ClosingPeriod::everything().fromBranches(UnitScope::all(), kinds)};
            for (const Scope &s : scopes) {
                const QString what = when + " " + v->name + " unit " + s.name;
                const QList<StockBook::Sums> fast = StockTotals::sums(*cn, *v, {{{s.summary, s.rows}}, {}});
                const QList<StockBook::Sums> rows = StockBook::sums(*cn, *v, s.rows);
                const QList<StockBook::Sums> sql = StockBook::sumsInSql(*cn, *v, anyOf(s.rows));
                ASSERT_EQ(fast.size(), rows.size()) << qPrintable(what);
                ASSERT_EQ(fast.size(), sql.size()) << qPrintable(what);
                for (int i = 0; i < fast.size(); ++i) {
                    const StockBook::Sums &a = fast.at(i);
                    EXPECT_EQ(a.key, rows.at(i).key) << qPrintable(what) << " line " << i;
                    for (const StockBook::Sums *b : {&rows.at(i), &sql.at(i)}) {
                        const double x[] = {a.inQty, a.inAmount, a.outQty, a.outAmount, a.costQty, a.costAmount};
                        const double y[] = {b->inQty, b->inAmount, b->outQty, b->outAmount, b->costQty, b->costAmount};
                        for (int k = 0; k < 6; ++k)
                            EXPECT_NEAR(x[k], y[k], 1e-7) << qPrintable(what) << " line " << i << " sum " << k;
                        EXPECT_EQ(a.inRows, b->inRows) << qPrintable(what) << " line " << i;
                        EXPECT_EQ(a.outRows, b->outRows) << qPrintable(what) << " line " << i;
                        EXPECT_EQ(a.costRows, b->costRows) << qPrintable(what) << " line " << i;
                    }
                }
            }
        }
    }

    // A write of the ledger, named.
    struct Write
    {
        const char *what;
        std::function<void()> write;
    };

    // The totals as kept, by their keys: "key|n|sums".
    QStringList totalsTable()
    {
        QStringList out;
        cn->forEachRow("SELECT netid, djlx, ckmc, hpbm, hpmc, hpgg, hpmaindw, hs, ss, js, dn, role, n, "
                       "round(hpsl, 6), round(shpsl, 6), round(hpje, 6), round(shpdj, 6) FROM warehouse_totals",
                       {}, [&](const VariantList &r) {
                           QStringList parts;
                           for (const Variant &x : r)
                               parts << (x.isNull() ? QStringLiteral("null") : x.toText());
                           parts[0] = parts[0].toLower(); // the unit's spelling is the first one kept
                           out << parts.join('|');
                           return true;
                       });
        out.sort();
        return out;
    }
};

TEST_F(Totals, ServeTheVariantsKeyedByTheirColumns)
{
    for (const StockBook::StockVariant *v : served())
        EXPECT_TRUE(StockTotals::serves(*v)) << v->name;
    for (const StockBook::StockVariant *v : {&StockBook::batchList(), &StockBook::goodsReview(),
                                             &StockBook::stocktakeBook(), &StockBook::stocktakePrice(),
                                             &StockBook::maintenanceLots(), &StockBook::urgingLots()})
        EXPECT_FALSE(StockTotals::serves(*v)) << v->name;
}

// The totals kept by the triggers give every figure the rows give, on
// generated ledgers with odd values, after posting, replicating (rows of
// another unit written by one INSERT … SELECT, as the replication and the
// restore write them), updating and deleting rows, a closing run and a
// reverse closing, and after a rebuild, which derives the same totals the
// triggers kept.
TEST_F(Totals, FiguresEqualTheRowsAfterEveryWrite)
{
    for (quint32 seed : {4u, 17u}) {
        cn->Execute("DELETE FROM warehouse");
        ASSERT_EQ(value("SELECT count(*) FROM warehouse_totals").toNumber(), 0);
        generateWideLedger(seed, 300);
        oddRows();
        expectSameFigures(QStringLiteral("posted, seed %1").arg(seed));

        cn->Execute("INSERT INTO warehouse (djlx, djid, myid, netid, djrq, hpbm, hpmc, hpgg, hpmaindw, ckmc, cklx, hpsl, "
                    "shpsl, hpje, shpdj) SELECT djlx, djid, myid || 'R', 'N3', djrq, lower(hpbm), hpmc, hpgg, hpmaindw, "
                    "ckmc, cklx, hpsl, shpsl, hpje, shpdj FROM warehouse WHERE netid = 'N1' AND rowid % 3 = 0");
        expectSameFigures(QStringLiteral("replicated, seed %1").arg(seed));

        cn->Execute("UPDATE warehouse SET hpsl = -hpsl, hpje = NULL WHERE rowid % 11 = 0");
        cn->Execute("UPDATE warehouse SET djlx = '销售', hpbm = upper(hpbm) WHERE rowid % 13 = 0 AND djlx = '进货'");
        cn->Execute("UPDATE warehouse SET djlx = '付款' WHERE rowid % 17 = 0");
        cn->Execute("UPDATE warehouse SET cklx = '原料', shpdj = 1.5, shpsl = NULL WHERE rowid % 19 = 0");
        cn->Execute("UPDATE warehouse SET bz = 'x' WHERE rowid % 5 = 0"); // a column the totals do not read
        expectSameFigures(QStringLiteral("updated, seed %1").arg(seed));

        cn->Execute("DELETE FROM warehouse WHERE rowid % 7 = 0 OR djlx = '药品组装'");
        expectSameFigures(QStringLiteral("deleted, seed %1").arg(seed));

        // A closing run writes its rows, a reverse closing takes them away.
        for (const char *end : {"2023-02-28 23:59:59", "2023-03-31 23:59:59"})
            MonthEnd::RunClosing(
                *cn, MonthEnd::ClosingHeader{QStringLiteral("C%1").arg(end), end, "N2", "总店", "本公司", "U1", "张三"}, {});
        expectSameFigures(QStringLiteral("closed, seed %1").arg(seed));
        MonthEnd::DeleteClosing(*cn, "N2", "2023-03-31 23:59:59", [](const QString &) {});
        expectSameFigures(QStringLiteral("closing reversed, seed %1").arg(seed));

        const QStringList kept = totalsTable();
        StockTotals::rebuild(*cn);
        EXPECT_EQ(totalsTable(), kept) << "seed " << seed;
        expectSameFigures(QStringLiteral("rebuilt, seed %1").arg(seed));
    }
    // A class whose rows all went leaves no row behind.
    cn->Execute("DELETE FROM warehouse");
    EXPECT_EQ(value("SELECT count(*) FROM warehouse_totals").toNumber(), 0);
}

// The totals are read only when kept by this version with every trigger;
// `ensure` derives them again when they are not, or when their rows
// counted differ from the ledger's (a write they missed).
TEST_F(Totals, OutOfStepTotalsAreDerivedAgain)
{
    generateWideLedger(3, 120);
    EXPECT_TRUE(StockTotals::ready(*cn));
    EXPECT_FALSE(StockTotals::ensure(*cn));
    const QStringList kept = totalsTable();

    struct Case
    {
        const char *what;
        const char *sql;
        bool ready; // still ready after it (only the count tells)
    };
    const Case cases[] = {
        {"another version", "UPDATE warehouse_totals_run SET bb = bb + 1", false},
        {"no version record", "DELETE FROM warehouse_totals_run", false},
        {"a trigger missing", "DROP TRIGGER warehouse_totals_delete", false},
        {"a write missed", "UPDATE warehouse_totals SET n = n + 1 WHERE rowid = (SELECT min(rowid) FROM warehouse_totals)",
         true},
        {"totals lost", "DELETE FROM warehouse_totals", true},
    };
    for (const Case &c : cases) {
        cn->Execute(QString::fromUtf8(c.sql));
        EXPECT_EQ(StockTotals::ready(*cn), c.ready) << c.what;
        EXPECT_TRUE(StockTotals::ensure(*cn)) << c.what;
        EXPECT_TRUE(StockTotals::ready(*cn)) << c.what;
        EXPECT_EQ(totalsTable(), kept) << c.what;
    }
    // Kept again: a row posted now is in them.
    post(goods("进货", "Z", 5, 10));
    EXPECT_FALSE(StockTotals::ensure(*cn));
    EXPECT_EQ(value("SELECT total(n) FROM warehouse_totals WHERE hpbm = 'Z'").toNumber(), 1);
}

// Found out of step, the totals are set aside (readers read the rows) until
// derived again; a derivation killed anywhere leaves them set aside and as
// they were, nothing of it read as ready; one run to its end makes them
// ready and in step. A derivation finding them ready does nothing (another
// program derived them meanwhile).
TEST_F(Totals, ADerivationKilledInTheMiddleLeavesNothingReadAsReady)
{
    generateWideLedger(2, 60);
    const QStringList kept = totalsTable();
    cn->Execute("UPDATE warehouse_totals SET n = n + 1 WHERE rowid = (SELECT min(rowid) FROM warehouse_totals)");
    EXPECT_TRUE(StockTotals::ready(*cn));
    EXPECT_FALSE(StockTotals::inStep(*cn));
    StockTotals::setAside(*cn);
    EXPECT_FALSE(StockTotals::ready(*cn));
    const QStringList outOfStep = totalsTable();
    for (const char *at : {"正在汇总库存", "正在保存库存汇总"}) {
        EXPECT_EXIT(
            {
                StockTotals::derive(*cn, [at](const QString &step) {
                    if (step == QString::fromUtf8(at))
                        std::raise(SIGKILL);
                });
            },
            ::testing::KilledBySignal(SIGKILL), "")
            << at;
        EXPECT_FALSE(StockTotals::ready(*cn)) << at;
        EXPECT_EQ(totalsTable(), outOfStep) << at;
    }
    EXPECT_TRUE(StockTotals::derive(*cn));
    EXPECT_TRUE(StockTotals::inStep(*cn));
    EXPECT_EQ(totalsTable(), kept);
    EXPECT_FALSE(StockTotals::derive(*cn));
}

// A stock row written between the grouping's snapshot and the short write
// that stores it (an insert, an update that keeps the row count, a delete, a
// row turned into a stock type) is never lost: the store finds the ledger
// changed and writes nothing (not ready, readers read the rows), and the
// derivation groups again; a ledger that changes under every try is left
// set aside, then derived by the next run. The totals then equal the rows.
TEST_F(Totals, AWriteBetweenTheGroupingAndItsStoreIsNotLost)
{
    generateWideLedger(4, 60);
    post(goods("资产购置", "Q", 1, 2)); // not a stock row
    const Write writes[] = {
        {"insert", [this] { post(goods("进货", "W", 3, 7) + with("netid", "N2")); }},
        {"update", [this] { cn->Execute("UPDATE warehouse SET hpsl = hpsl + 1 WHERE rowid = (SELECT max(rowid) FROM warehouse WHERE djlx = '进货')"); }},
        {"delete", [this] { cn->Execute("DELETE FROM warehouse WHERE rowid = (SELECT min(rowid) FROM warehouse WHERE djlx = '销售')"); }},
        {"into a stock type", [this] { cn->Execute("UPDATE warehouse SET djlx = '进货' WHERE djlx = '资产购置'"); }},
    };
    for (const Write &w : writes) {
        StockTotals::setAside(*cn);
        StockTotals::prepare(*cn);
        const StockTotals::Grouped g = StockTotals::group(*cn);
        w.write();
        EXPECT_EQ(StockTotals::store(*cn, g), StockTotals::Stored::Changed) << w.what;
        EXPECT_FALSE(StockTotals::ready(*cn)) << w.what;
        EXPECT_EQ(StockTotals::store(*cn, StockTotals::group(*cn)), StockTotals::Stored::Done) << w.what;
        EXPECT_TRUE(StockTotals::inStep(*cn)) << w.what;
        const QStringList derived = totalsTable();
        StockTotals::rebuild(*cn);
        EXPECT_EQ(totalsTable(), derived) << w.what;
        expectSameFigures(QString::fromUtf8(w.what));
    }

    // Through `derive`: written once while storing, grouped again; written
    // at every try, left set aside, then derived.
    for (const int writing : {1, StockTotals::GroupingTries}) {
        StockTotals::setAside(*cn);
        int written = 0;
        const bool derived = StockTotals::derive(*cn, [&](const QString &step) {
            if (step == QString::fromUtf8(StockTotals::StoringStep) && written < writing) {
                ++written;
                post(goods("进货", "W", 1, 1));
            }
        });
        EXPECT_EQ(derived, writing < StockTotals::GroupingTries) << writing;
        EXPECT_EQ(StockTotals::ready(*cn), derived) << writing;
        if (!derived) {
            EXPECT_TRUE(StockTotals::derive(*cn));
        }
        EXPECT_TRUE(StockTotals::inStep(*cn)) << writing;
        expectSameFigures(QStringLiteral("derived, %1 written").arg(writing));
    }
}

} // namespace
