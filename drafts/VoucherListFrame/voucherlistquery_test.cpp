// The voucher lists' condition against plain SQL as the oracle, in SQL and
// on the rows a list holds; reading only when the table changed.

#include "tablechanges.h"
#include "voucherlistquery.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "testenv.h"

#include <gtest/gtest.h>

using namespace VoucherList;

namespace {

// newestFirst() takes djrq as the fourth field, and the tests split this text on ", " to name the
// columns of Rows. fkje is absent, so a payment filter cannot be decided from the columns a list
// holds.
const QString Columns = QStringLiteral("unit, djlx, djbm, djrq, ckmc, djid, ckbm, zybm, zymc");

// Most rows stand for an edge. With no filter nine should remain: D1's two lines are equal in the
// listed columns and merge, D12's differ in ckmc and stay two, D5 drops out by its type, D6 and D7
// by myid, and D10 because comparing a null djlx is never true.
void fill()
{
    auto cn = ProcessConnection::get();
    const char *rows[][9] = {
        // djid, myid, djlx, djbm, djrq, ckmc, zymc, fkje, unit
        {"D1", "m1", "进货", "JH20230601-1", "2023-06-01 08:00:00", "一号库", "张三", "0", "本公司"},
        {"D1", "m2", "进货", "JH20230601-1", "2023-06-01 08:00:00", "一号库", "张三", "0", "本公司"},
        {"D2", "m3", "调拨调出", "DB20230602-1", "2023-06-02 23:59:59", " 二号库 ", "李四", "0", "本公司"},
        {"D3", "m4", "调拨调入", "DB20230602-1", "2023-06-02 10:00:00", "一号库", "李四", nullptr, "本公司"},
        {"D4", "m5", "付款", "FK%20230603-1", "2023-06-03 00:00:00", "", "张三", "150", "本公司"},
        {"D5", "m6", "物流结帐", "JZ1", "2023-06-03 00:00:00", "一号库", "张三", "0", "本公司"},
        {"D6", "*", "进货", "JH-star", "2023-06-01 09:00:00", "一号库", "张三", "0", "本公司"},
        {"D7", nullptr, "销售", "XS-null", "2023-06-01 09:00:00", "一号库", "张三", "0", "本公司"},
        {"D8", "m9", "销售", "jh-lower", "2023-05-31 23:59:59", "三号库", "ZHANG", "20", "分店"},
        {"D9", "m10", "进货", "JHX", "2023-06-01", "一号库", "张三", "0", "本公司"},
        {"D10", "m11", nullptr, "JH-nulltype", "2023-06-01 09:00:00", "一号库", "张三", "0", "本公司"},
        {"D11", "m12", "进货", "JH_1", "2023-06-04 12:00:00", "二号库", "zhang", "-5", "本公司"},
        {"D12", "m13", "进货", "JH20230601-2", "2023-06-01 09:00:00", "一号库", "张三", "0", "本公司"},
        {"D12", "m14", "进货", "JH20230601-2", "2023-06-01 09:00:00", "二号库", "张三", "0", "本公司"},
    };
    for (const auto &r : rows) {
        VariantList v;
        for (const char *c : r)
            v << (c ? Variant(QString::fromUtf8(c)) : Variant::null());
        cn->Execute(QStringLiteral("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, djrq, ckmc, zymc, fkje, unit, ckbm, zybm) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'CK', 'ZY')"),
                    v);
    }
}

// Joins each row's fields with '|' in select order, so that whole results compare as string lists.
// A value containing '|' would shift the fields newestFirst() counts.
QStringList rowsOf(const QString &sql, const VariantList &params = {})
{
    QStringList out;
    ProcessConnection::get()->forEachRow(sql, params, [&](const VariantList &r) {
        QStringList f;
        for (const Variant &v : r)
            f << v.toText();
        out << f.join('|');
        return true;
    });
    return out;
}

QStringList held(const Rows &rows)
{
    QStringList out;
    for (int i = 0; i < rows.count(); ++i) {
        QStringList f;
        for (int c = 0; c < rows.columns().size(); ++c)
            f << rows.value(i, c).toText();
        out << f.join('|');
    }
    return out;
}

// Sorts its own copy, so the caller's list keeps the order newestFirst() checks. Duplicates stay
// in, and a row listed twice fails the comparison.
QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

// Compares neighbours on field 3, djrq, as text, which follows time because the dates are written
// year first. "2023-06-01" sorts below "2023-06-01 08:00:00"; equal dates pass, as does an empty
// list.
bool newestFirst(const QStringList &rows)
{
    for (int i = 1; i < rows.size(); ++i) {
        if (rows.at(i - 1).section('|', 3, 3) < rows.at(i).section('|', 3, 3))
            return false;
    }
    return true;
}

struct Case
{
    const char *name;
    Filter filter;
    const char *oracle; // the plain condition beyond the fixed ones
};

QList<Case> cases()
{
    auto f = [](auto set) {
        Filter x;
        set(x);
        return x;
    };
    // The prefix oracles use substr() so that a typed % or _ counts as a plain character. With
    // both dates the OR brings in D9, whose djrq has no time: as text "2023-06-01" lies below
    // "2023-06-01 00:00:00". Reversed dates expect no rows, while text that is no date expects no
    // narrowing.
    return {
        {"everything", {}, "1"},
        {"all types named", f([](Filter &x) { x.type = "全部单据"; }), "1"},
        {"purchase", f([](Filter &x) { x.type = " 进货 "; }), "djlx = '进货'"},
        {"transfer", f([](Filter &x) { x.type = "调拨"; }), "djlx IN ('调拨调出', '调拨调入')"},
        {"both dates", f([](Filter &x) { x.firstDate = "2023-06-01"; x.lastDate = "2023-06-02"; }),
         "djrq >= '2023-06-01 00:00:00' AND djrq <= '2023-06-02 23:59:59' OR djrq = '2023-06-01'"},
        {"first date", f([](Filter &x) { x.firstDate = "2023-06-02"; }), "djrq >= '2023-06-02'"},
        {"last date", f([](Filter &x) { x.lastDate = "2023-06-01"; }), "djrq <= '2023-06-01 23:59:59'"},
        {"reversed dates", f([](Filter &x) { x.firstDate = "2023-06-03"; x.lastDate = "2023-06-01"; }), "0"},
        {"not a date", f([](Filter &x) { x.firstDate = "2023-13-45"; x.lastDate = "abc"; }), "1"},
        {"prefix", f([](Filter &x) { x.number = "JH2023"; }), "substr(djbm, 1, 6) = 'JH2023'"},
        {"prefix without case", f([](Filter &x) { x.number = "jh"; }), "lower(substr(djbm, 1, 2)) = 'jh'"},
        {"prefix with %", f([](Filter &x) { x.number = "FK%"; }), "substr(djbm, 1, 3) = 'FK%'"},
        {"% alone", f([](Filter &x) { x.number = "%"; }), "substr(djbm, 1, 1) = '%'"},
        {"prefix with _", f([](Filter &x) { x.number = "JH_"; }), "substr(djbm, 1, 3) = 'JH_'"},
        {"two warehouses", f([](Filter &x) { x.warehouses = "一号库~二号库"; }), "trim(ckmc) IN ('一号库', '二号库')"},
        {"handler", f([](Filter &x) { x.handler = " 张三 "; }), "zymc = '张三'"},
        {"handler without case", f([](Filter &x) { x.handler = "Zhang"; }), "lower(zymc) = 'zhang'"},
        {"paid", f([](Filter &x) { x.payment = Payment::Paid; }), "fkje <> 0"},
        {"unpaid", f([](Filter &x) { x.payment = Payment::Unpaid; }), "fkje = 0"},
        {"everything at once",
         f([](Filter &x) {
             // Only D12's second line meets all of these: its first line and D1 are in 一号库, and
             // D11 fails on date, handler and amount.
             x.type = "进货"; x.number = "JH"; x.firstDate = "2023-06-01"; x.lastDate = "2023-06-01";
             x.warehouses = "二号库"; x.handler = "张三"; x.payment = Payment::Unpaid;
         }),
         "djlx = '进货' AND djbm LIKE 'JH%' AND substr(djrq, 1, 10) = '2023-06-01' AND trim(ckmc) = '二号库' "
         "AND zymc = '张三' AND fkje = 0"},
    };
}

// The brackets around %2 keep an OR in a case's condition from bypassing the fixed ones. One arg()
// call inserts both texts, so a % in the condition is not searched for place markers.
QString oracleSql(const char *condition)
{
    return QStringLiteral("SELECT DISTINCT %1 FROM warehouse_cg WHERE myid IS NOT NULL AND myid <> '*' "
                          "AND djlx <> '物流结帐' AND (%2) ORDER BY djrq DESC")
        .arg(Columns, QString::fromUtf8(condition));
}

} // namespace

// Each case goes three ways: the oracle query, the Condition built from steps(), and the rows held
// after refresh(). The second query does not exclude 物流结帐 itself, so D5 and D10 stay out only if
// the condition sees to it. One Rows serves all cases, which the read count relies on.
TEST(VoucherListConditions, GiveThePlainQuerysRowsInSqlAndOnTheHeldRows)
{
    fill();
    Rows rows(QStringLiteral("warehouse_cg"), Columns.split(QStringLiteral(", ")));
    for (const Case &c : cases()) {
        const QStringList expected = rowsOf(oracleSql(c.oracle));
        const Condition sql = condition(steps(c.filter));
        const QStringList viaSql = rowsOf(QStringLiteral("SELECT DISTINCT %1 FROM warehouse_cg WHERE myid IS NOT NULL "
                                                         "AND myid <> '*' AND %2 ORDER BY djrq DESC")
                                              .arg(Columns, sql.sqlText()),
                                          sql.params());
        // Rows of equal dates come in the order the database gives them.
        EXPECT_EQ(sorted(viaSql), sorted(expected)) << c.name;
        EXPECT_TRUE(newestFirst(viaSql)) << c.name;
        rows.refresh(c.filter);
        EXPECT_EQ(sorted(held(rows)), sorted(expected)) << c.name;
        EXPECT_TRUE(newestFirst(held(rows))) << c.name;
    }
    // Reads: the first, and each time the payment option (not a column the
    // list holds) changed: any, paid, unpaid.
    EXPECT_EQ(rows.reads(), 3);
}

// refresh() returns true when it read the table and false when it only filtered what it holds.
// With just fill()'s rows the count goes from nine to six under the prefix JH, then to five
// without D9.
TEST(VoucherListRows, ReadAgainOnlyWhenTheTableMayHaveChanged)
{
    fill();
    Rows rows(QStringLiteral("warehouse_cg"), Columns.split(QStringLiteral(", ")));
    Filter f;
    EXPECT_TRUE(rows.refresh(f));
    const int all = rows.count();
    f.number = QStringLiteral("JH");
    EXPECT_FALSE(rows.refresh(f)) << "a typed key narrows what the list holds";
    EXPECT_LT(rows.count(), all);
    ProcessConnection::get()->Execute("INSERT INTO warehouse (djid, myid, djlx, djbm) VALUES ('P', 'p', '进货', 'JHP')");
    EXPECT_FALSE(rows.refresh(f)) << "the posted table changed, not the drafts";
    const int before = rows.count();
    // D9's number JHX fits the typed prefix, so the filtered count falls by exactly one; deleting
    // a row outside the prefix would leave it unchanged.
    ProcessConnection::get()->Execute("DELETE FROM warehouse_cg WHERE djid = 'D9'");
    EXPECT_TRUE(rows.refresh(f));
    EXPECT_EQ(rows.count(), before - 1);
    EXPECT_FALSE(rows.refresh(f));

    auto rs = rows.recordset();
    EXPECT_EQ(rs->RecordCount(), rows.count());
    EXPECT_EQ(rs->value("djbm").toText(), rows.value(0, QStringLiteral("djbm")).toText());
}

TEST(TableChanges, MoveWithTheTablesRowsAndWithOtherConnectionsCommits)
{
    auto cn = ProcessConnection::get();
    quint64 seen = TableChanges::count(*cn, QStringLiteral("warehouse_cg"));
    // Compares the count with the one from the previous call and remembers it, so each expectation
    // covers just the statements since the last. The capitals also check that a table name's case
    // makes no difference.
    auto moved = [&] {
        const quint64 now = TableChanges::count(*cn, QStringLiteral("WAREHOUSE_CG"));
        const bool m = now != seen;
        seen = now;
        return m;
    };
    EXPECT_FALSE(moved()) << "nothing happened";
    cn->Execute("INSERT INTO warehouse (djid) VALUES ('x')");
    cn->forEachRow("SELECT * FROM warehouse_cg", {}, [](const VariantList &) { return true; });
    EXPECT_FALSE(moved()) << "another table written, this one read";
    cn->Execute("INSERT INTO warehouse_cg (djid) VALUES ('a')");
    EXPECT_TRUE(moved()) << "insert";
    cn->Execute("UPDATE warehouse_cg SET djid = 'b'");
    EXPECT_TRUE(moved()) << "update";
    {
        // Leaving the scope without a commit undoes the insert, yet the count must move: a
        // needless read does no harm, while a missed change would leave old rows in a list.
        Transaction tx(*cn);
        cn->Execute("INSERT INTO warehouse_cg (djid) VALUES ('c')");
    }
    EXPECT_TRUE(moved()) << "rolled back: may have changed";
    cn->Execute("DELETE FROM warehouse");
    EXPECT_TRUE(moved()) << "a table emptied at once counts for every table";
    EXPECT_FALSE(moved());
    // The other connection writes warehouse, not warehouse_cg, and the count must still move: a
    // commit from elsewhere counts whichever table it touched.
    auto fresh = ProcessConnection::openFresh();
    fresh->Execute("INSERT INTO warehouse (djid) VALUES ('y')");
    EXPECT_TRUE(moved()) << "another connection committed";
    EXPECT_FALSE(moved());
}
