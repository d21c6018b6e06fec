#include "common/closingperiod.h"
#include "common/closingtime.h"
#include "common/ledgertesting.h"

#include <QRegularExpression>

using namespace mOften;

namespace {

class Periods : public LedgerTest
{
protected:
    // A row of unit `unit` (nullptr: Null netid), type and moment, known by
    // its myid.
    void at(const char *id, const char *unit, const char *type, const char *when)
    {
        post(Row{{"myid", QString::fromLatin1(id)},
                 {"netid", unit ? Variant(QString::fromLatin1(unit)) : Variant::null()},
                 {"djlx", QString::fromUtf8(type)},
                 {"djrq", QString::fromLatin1(when)}});
    }

    QStringList ids(const Condition &c)
    {
        QStringList out;
        cn->forEachRow(QStringLiteral("SELECT myid FROM warehouse WHERE %1 ORDER BY myid").arg(c.sqlText()), c.params(),
                       [&](const VariantList &r) {
                           out << r.at(0).toText();
                           return true;
                       });
        return out;
    }

    static Condition ledgerTypes()
    {
        return Condition::in(QStringLiteral("djlx"), {QStringLiteral("进货"), QStringLiteral("物流月结"),
                                                      QStringLiteral("钱流月结"), QStringLiteral("资产负债")});
    }

    // Unit A closed at 2003-01-31 00:00:00 (a newer money closing than its
    // goods closing), B never; the stand-alone unit closed with a row whose
    // netid is Null.
    void ledger()
    {
        at("a-goods-close", "A", "物流月结", "2003-01-15 00:00:00");
        at("a-close", "A", "钱流月结", "2003-01-31 00:00:00");
        at("a-sheet", "A", "资产负债", "2003-01-31 00:00:00");
        at("a-before", "A", "进货", "2003-01-30 23:59:59");
        at("a-at", "A", "进货", "2003-01-31 00:00:00");
        at("a-after", "A", "进货", "2003-01-31 00:00:01");
        at("a-late", "A", "进货", "2003-03-01 00:00:00");
        at("b-old", "B", "进货", "2001-01-01 00:00:00");
        at("s-close", nullptr, "物流月结", "2003-02-01 00:00:00");
        at("s-before", "", "进货", "2003-01-20 00:00:00");
        at("s-after", nullptr, "进货", "2003-02-02 00:00:00");
    }
};

} // namespace

TEST_F(Periods, EachUnitsNewestClosingByOneGroupedQuery)
{
    ledger();
    at("a-case", "a", "物流月结", "2002-12-31 00:00:00"); // the same unit, without case
    const QHash<QString, QString> bounds = ClosingPeriod::newestClosings(*cn);
    EXPECT_EQ(bounds.size(), 2);
    const ClosingPeriod p = ClosingPeriod::fromBounds(bounds);
    EXPECT_EQ(p.bound("A"), "2003-01-31 00:00:00");
    EXPECT_EQ(p.bound("a"), "2003-01-31 00:00:00");
    EXPECT_EQ(p.bound(""), "2003-02-01 00:00:00");
    EXPECT_EQ(p.bound("B"), "");
    EXPECT_EQ(ClosingPeriod::newestClosing(*cn, "A"), "2003-01-31 00:00:00");
    EXPECT_EQ(ClosingPeriod::newestClosing(*cn, ""), "2003-02-01 00:00:00");
    EXPECT_EQ(ClosingPeriod::newestClosing(*cn, "B"), "");
    // The month-end lock's helper reads the same.
    hub->setSys(HubSys::NetworkId, QString());
    EXPECT_EQ(NewestClosingTime(), "2003-02-01 00:00:00");
}

TEST_F(Periods, TheThreeRulesPerUnit)
{
    ledger();
    const ClosingPeriod p = ClosingPeriod::newest(*cn);
    const Condition own = ledgerTypes();
    struct Case
    {
        const char *what;
        Condition rows;
        QStringList ids;
    };
    const Case cases[] = {
        // A row dated exactly at the closing belongs to the closed period.
        {"since, all units", p.since(UnitScope::all(), own), {"a-after", "a-late", "b-old", "s-after"}},
        {"from, all units",
         p.from(UnitScope::all(), own),
         {"a-after", "a-close", "a-late", "a-sheet", "b-old", "s-after", "s-close"}},
        {"closing rows", p.closing(UnitScope::all(), own), {"a-close", "a-sheet", "s-close"}},
        {"since, one unit", p.since(UnitScope::unit("A"), own), {"a-after", "a-late"}},
        {"from, the stand-alone unit", p.from(UnitScope::unit(""), own), {"s-after", "s-close"}},
        {"since, a unit never closed", p.since(UnitScope::unit("B"), own), {"b-old"}},
        {"closing rows of a unit never closed", p.closing(UnitScope::unit("B"), own), {}},
        {"an end", p.withUpper("2003-02-28 00:00:00").from(UnitScope::unit("A"), own), {"a-after", "a-close", "a-sheet"}},
        {"review", ClosingPeriod::review(*cn, "A", "2003-02-01 00:00:00").from(UnitScope::unit("A"), own),
         {"a-after", "a-close", "a-sheet"}},
        {"no closing anywhere", ClosingPeriod::everything().since(UnitScope::all(), own),
         {"a-after", "a-at", "a-before", "a-close", "a-goods-close", "a-late", "a-sheet", "b-old", "s-after", "s-before",
          "s-close"}},
        {"nothing closed, closing rows", ClosingPeriod::everything().closing(UnitScope::all(), own), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(c.rows), c.ids) << c.what;
}

// Every branch, the units that never closed included, is a range of an
// index on (djlx, netid, …): no branch reads all rows of its types.
TEST_F(Periods, EachBranchIsOneIndexRange)
{
    const ClosingPeriod p = ClosingPeriod::fromBounds({{"A", "2003-01-31 00:00:00"}, {"", "2003-02-01 00:00:00"}});
    for (const Condition &c : {p.since(UnitScope::unit("A"), ledgerTypes()), p.from(UnitScope::unit(""), ledgerTypes()),
                               p.since(UnitScope::all(), ledgerTypes()), p.from(UnitScope::all(), ledgerTypes())}) {
        QStringList plan;
        cn->forEachRow(QStringLiteral("EXPLAIN QUERY PLAN SELECT myid FROM warehouse WHERE %1").arg(c.sqlText()),
                       c.params(), [&](const VariantList &r) {
                           plan << r.last().toText();
                           return true;
                       });
        const QString text = plan.join('\n');
        // The index's name goes on with the columns it carries.
        EXPECT_TRUE(text.contains(QRegularExpression("ix_warehouse_djlx_netid_djrq\\w* \\(djlx=\\? AND netid=\\? AND djrq>")))
            << qPrintable(text);
        // A branch without a moment may take another index of (djlx, netid).
        for (const QString &step : plan)
            EXPECT_TRUE(!step.startsWith(QLatin1String("SEARCH")) ||
                        step.contains(QRegularExpression("ix_warehouse_djlx_netid\\w* \\(djlx=\\? AND netid")))
                << qPrintable(text);
    }
}

// The units that never closed are every unit but those with a bound, as the
// ledger compares units (without case for ASCII letters only; Null as ""),
// whatever the bounds and however they sort.
TEST_F(Periods, UnitsThatNeverClosedAreAllTheOthers)
{
    const QList<Variant> units = {Variant::null(), "", " ", "0", "A", "a", "AA", "M", "m", "n", "Z", "_", "Ä", "ä", "中",
                                  "中国"};
    int n = 0;
    for (const Variant &u : units)
        post(Row{{"myid", QString::number(n++)}, {"netid", u}, {"djlx", QStringLiteral("进货")},
                 {"djrq", QStringLiteral("2003-01-01 00:00:00")}});
    const QList<QStringList> boundSets = {{"A"}, {""}, {"a", "中"}, {"", "m", "Ä"}, {"_", "0", "Z", "中国"}, {" ", "AA"}};
    for (const QStringList &set : boundSets) {
        QHash<QString, QString> bounds;
        VariantList closed;
        for (const QString &u : set) {
            bounds.insert(u, QStringLiteral("2003-02-01 00:00:00"));
            closed << u;
        }
        const Condition want =
            Condition::sql(QStringLiteral("ifnull(netid, '') COLLATE NOCASE NOT IN (%1)").arg(QStringList(set.size(), "?").join(", ")),
                           closed);
        EXPECT_EQ(ids(ClosingPeriod::fromBounds(bounds).since(UnitScope::all(), ledgerTypes())), ids(want))
            << qPrintable(set.join('|'));
    }
}
