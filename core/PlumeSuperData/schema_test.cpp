// Tables owned by their subsystems, and versions of a table's definition.

#include "clssuperdata.h"
#include "schema.h"

#include "testenv.h"

#include <gtest/gtest.h>

namespace {

QStringList column(const QString &sql, const VariantList &params = {})
{
    QStringList out;
    ProcessConnection::get()->forEachRow(sql, params, [&](const VariantList &row) {
        out << row.at(0).toText();
        return true;
    });
    return out;
}

} // namespace

TEST(Schema, EverySubsystemsTablesExistOnAFreshDatabase)
{
    // None of the owners' component libraries is loaded by this program: the
    // definitions come with the data library.
    const QStringList tables = column("SELECT name FROM sqlite_master WHERE type = 'table'");
    for (const char *t : {"Login_Self", "Login_User", "BaseCar", "BaseCk", "BaseDw", "BaseZy", "BaseHp", "BaseHjkm",
                          "TSDZ_ToolBar", "TSDZ_SetActive", "printformat", "warehouse", "warehouse_cg"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(t))) << t;
    EXPECT_EQ(column("SELECT version FROM plume_schema WHERE name = 'warehouse'"),
              QStringList{QString::number(Schema::findTable(QStringLiteral("warehouse"))->version)});
}

TEST(Schema, ANewerVersionUpgradesAnOlderFileOnce)
{
    using T = Schema::ColumnType;
    auto cn = ProcessConnection::get();
    // A file from before: the table as version 1 made it, with an index on
    // code and no version row.
    cn->Execute("CREATE TABLE VerProbe (code TEXT COLLATE NOCASE, qty DOUBLE);"
                "CREATE INDEX ix_verprobe_code ON VerProbe (code);"
                "INSERT INTO VerProbe (code, qty) VALUES ('a', 1), ('b', 2)");

    // Version 2: a new column filled from an old one, and the index on code
    // replaced by one on (code, qty).
    QList<int> upgradedFrom;
    Schema::registerTable({"VerProbe",
                           {{"code", T::Text, {}}, {"qty", T::Double, {}}, {"total", T::Double, {}}},
                           {Schema::indexOn("VerProbe", {"code", "qty"})},
                           {},
                           2,
                           {[&](Connection &c, int from) {
                               upgradedFrom << from;
                               c.Execute("DROP INDEX IF EXISTS ix_verprobe_code");
                               c.Execute("UPDATE VerProbe SET total = qty * 2");
                           }}});
    EXPECT_EQ(upgradedFrom, QList<int>{1});
    EXPECT_EQ(column("SELECT total FROM VerProbe ORDER BY code"), QStringList({"2", "4"}));
    EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'VerProbe'"),
              QStringList{"ix_verprobe_code_qty"});
    EXPECT_EQ(column("SELECT version FROM plume_schema WHERE name = 'VerProbe'"), QStringList{"2"});

    // Opening the file again does not run it again.
    Schema::ensure(*cn);
    EXPECT_EQ(upgradedFrom, QList<int>{1});

    // A fresh table of a later version is made as it stands, without upgrades.
    bool ran = false;
    Schema::registerTable({"VerFresh", {{"code", T::Text, {}}}, {}, {}, 3, {[&](Connection &, int) { ran = true; }}});
    EXPECT_FALSE(ran);
    EXPECT_EQ(column("SELECT version FROM plume_schema WHERE name = 'VerFresh'"), QStringList{"3"});
}

TEST(Schema, AVersionThreeLedgerGetsTheNarrowGoodsIndex)
{
    auto cn = ProcessConnection::get();
    // A file of version 3: the goods index under its name, carrying the
    // detail columns too.
    cn->Execute("DROP INDEX ix_warehouse_goods;"
                "CREATE INDEX ix_warehouse_goods ON warehouse (hpbm, hpmc, unitid, djrq, djlx, cklx, ph, hpsl, shpsl, "
                "hpje, netid, ckmc, hpgg, hpmaindw, djbm, hpdw, dwmc, zymc, djid, hpdj, hpyxq, hppzwh);"
                "UPDATE plume_schema SET version = 3 WHERE name = 'warehouse'");
    Schema::ensure(*cn);
    QStringList columns;
    cn->forEachRow("PRAGMA index_info(ix_warehouse_goods)", {}, [&](const VariantList &row) {
        columns << row.at(2).toText();
        return true;
    });
    EXPECT_EQ(columns, QStringList({"hpbm", "hpmc", "unitid", "djrq", "djlx", "cklx", "ph", "hpsl", "shpsl", "hpje"}));
}

TEST(Schema, AnExpressionIndexServesTheQueryOfItsExpression)
{
    Schema::registerTable({"ExprProbe",
                           Schema::textColumns({"Tag", "Head"}),
                           {Schema::indexOnExpressions("ExprProbe", "trim_tag", {"trim(Tag)"})}});
    auto cn = ProcessConnection::get();
    cn->Execute("INSERT INTO ExprProbe (Tag, Head) VALUES (' message ', 'a'), ('message', 'b'), ('other', 'c')");
    EXPECT_EQ(column("SELECT Head FROM ExprProbe WHERE trim(Tag) = 'message' ORDER BY rowid"), QStringList({"a", "b"}));
    QString plan;
    cn->forEachRow("EXPLAIN QUERY PLAN SELECT Head FROM ExprProbe WHERE trim(Tag) = 'message'", {},
                   [&](const VariantList &row) {
                       plan += row.last().toText();
                       return true;
                   });
    EXPECT_TRUE(plan.contains("ix_exprprobe_trim_tag")) << plan.toStdString();
}
