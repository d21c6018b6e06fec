// The goods assembly and splitting vouchers with the real hub and database,
// driven through their named controls: the top goods above the lines, the
// rows kept and posted by role, the checks of posting in each mode.
#include "assemblyspec.h"

#include "vouchers/frame/voucherscenario.h"

#include "common/stockbatch.h"

#include <QTableView>

void registerPlumeWorkDjHpZz();
void registerPlumeWorkDjHpCf();

namespace {

const QString Assembly = QStringLiteral("PlumeWorkdjHpZz.clsWorkDjHpZz");
const QString Splitting = QStringLiteral("PlumeWorkdjHPcf.clsWorkDjHpCf");

class GoodsAssemblyTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjHpZz();
        registerPlumeWorkDjHpCf();
        VoucherScenario::SetUp();
        exec("UPDATE BaseHp SET HpSubDw = '1盒=10支' WHERE MyID = 'g1'"); // 10 支 to the 盒
        // 一号库 holds 阿莫西林 batch A: 3 盒.
        exec("INSERT INTO warehouse (djid, myid, djlx, djrq, unitid, netid, ckmc, hpbm, hpmc, ph, hpsl, shpsl, hpyszl) VALUES "
             "('J1', 'j1', '进货', '2023-05-01 10:00:00', 'U1', 'N1', '一号库', 'HP1', '阿莫西林', 'A', 3, 3, '药品类')");
        exec("INSERT INTO BaseHp (MyID, hpBm, HpMc, HpDw, HpSubDw, HpYsZl) VALUES "
             "('g4', 'HP4', '坏换算', '盒', '1盒=0支', '非药品类'), ('g5', 'HP5', '无单位', '', '', '非药品类')");
    }

    void selectLine(int row) { form()->findChild<QTableView *>(QStringLiteral("HFlexDat"))->selectRow(row); }

    static QStringList batches(const char *code, const char *name)
    {
        return mOften::StockBatches(QString::fromUtf8(code), QString::fromUtf8(name), QStringLiteral("U1"), QString());
    }

    // An assembly of 人参 (batch T1, 2 克 at 50) from one 阿莫西林 of batch A
    // at 3, in 二号库 from 一号库, kept as a draft.
    QString keepAssemblyDraft()
    {
        run(QStringLiteral("create %1\nwindow frmWorkDjHpZz\n"
                           "type txtdat_2 CK1{Enter}\ntype txtdat_3 CK3{Enter}\ntype txtdat_4 ZY1{Enter}\n"
                           "type txtdat_6 HP3{Enter}\nset txtdat_7 2\nset txtdat_8 50\nset txtdat_9 T1\n"
                           "type txtdat_10 2025.6{Enter}\nexpect-text txtdat_10 2025-06-01\n"
                           "type txtdat_11 ZY1{Enter}\nset txtdat_12 组装\n"
                           "type txtdat_14 HP1{Enter}\nexpect-text ComboPh A\nset txtdat_15 1\nset txtdat_16 3\n"
                           "click CmdAdd\nexpect-no-message\nexpect-text LabJe 3.00\nclick CmdClose\n")
                .arg(Assembly));
        EXPECT_TRUE(formGone());
        return value(QStringLiteral("SELECT djid FROM warehouse_cg"));
    }
};

} // namespace

TEST_F(GoodsAssemblyTest, AssemblyRefusesInOrderThenPostsItsMaterialsAndOneProductRow)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjHpZz\nexpect-text txtdat_0 HPZZ202306011\n").arg(Assembly));
    // Two raw materials picked at once: the first in the blank line.
    run(QStringLiteral("say Select %1 hp g1~g2\n").arg(hwnd()));
    Recordset *rs = form()->lines();
    ASSERT_EQ(rs->RecordCount(), 2);
    rs->MoveFirst();
    EXPECT_EQ(rs->value("ph").toText(), QStringLiteral("A")); // the first batch in stock
    EXPECT_EQ(rs->value("hpsl").toNumber(), 1);
    EXPECT_EQ(rs->value("hpdj").toNumber(), 0);
    run(QStringLiteral(
        "click cmdSave\nexpect-message 请选择经手人！ 请注意 0\ntype txtdat_4 ZY1{Enter}\n"
        "click cmdSave\nexpect-message 请输入原料仓库 请注意 0\n"
        // A warehouse of another unit is refused.
        "type txtdat_2 CK2{Enter}\nexpect-message 分店库不是本公司的仓库 请注意 0\ntype txtdat_2 CK1{Enter}\n"
        "click cmdSave\nexpect-message 请输入基本仓库 请注意 0\ntype txtdat_3 CK3{Enter}\n"
        "click cmdSave\nexpect-message 请输入合成药品 请注意 0\n"
        "type txtdat_6 HP5{Enter}\nclick cmdSave\nexpect-message 请输入单位 请注意 0\n"
        "set txtdat_6 \"\"\ntype txtdat_6 HP3{Enter}\nexpect-text ComboBaseDW 克\n"
        "click cmdSave\nexpect-message 请输入药品生产批号(中药自定义号) 请注意 0\nset txtdat_9 T1\n"
        "click cmdSave\nexpect-message 数量不正确,请重新输入 请注意 0\nset txtdat_7 2\n"
        "click cmdSave\nexpect-message 单价不正确,请重新输入 请注意 0\nset txtdat_8 50\n"
        "click cmdSave\nexpect-message 原始数据中的数量,单价,生产批号(中药自定义号)不能为空！ 请注意！ 64\n"
        // The lines' own checks: a price of 0, then completed one by one.
        "click CmdChange\nexpect-message 单价不正确，请检查！ 请注意 0\nset txtdat_16 3\nclick CmdChange\nexpect-no-message\n"));
    selectLine(1);
    said.clear(); // the picker asked for at the refused warehouse
    run(QStringLiteral("set txtdat_16 1\nclick CmdChange\nexpect-no-message\nexpect-text LabJe 4.00\n"
                       "type txtdat_11 ZY1{Enter}\nset txtdat_12 组装\nset txtdat_10 2025-06-01\n"
                       "answer No\nclick cmdSave\nexpect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"
                       "answer Yes\nclick cmdSave\n"));
    const QString id = form() ? form()->djid() : QString();
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    // The materials leave 一号库, the product enters 二号库 with its batch,
    // expiry and person in charge; the total is not compared.
    run(QStringLiteral("expect-query \"SELECT djlx, djbm, cklx, hpbm, ckmc, ckbm, zybm, bz, fjr, ph, hpsl, hpdj, hpje, shpsl, "
                       "hpyxq FROM warehouse WHERE djid = '%1' ORDER BY cklx, hpbm\" "
                       "\"药品组装|HPZZ202306011|原料|HP1|一号库|CK1|ZY1|组装||A|1|3|3|1|\" "
                       "\"药品组装|HPZZ202306011|原料|HP2|一号库|CK1|ZY1|组装|||1|1|1|1|\" "
                       "\"药品组装|HPZZ202306011|成品|HP3|二号库|CK3|ZY1|组装|张三|T1|2|50|100|2|2025-06-01\"\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(id));
    EXPECT_EQ(batches("HP3", "人参"), QStringList{QStringLiteral("T1")});
    EXPECT_EQ(batches("HP1", "阿莫西林"), QStringList{QStringLiteral("A")}); // 2 of 3 left
}

TEST_F(GoodsAssemblyTest, DraftKeepsOneProductRowReopenedPostedAtomicallyAndShown)
{
    // Nothing but a quantity and price of 0 counts as untouched: nothing kept.
    run(QStringLiteral("create %1\nwindow frmWorkDjHpZz\nset txtdat_7 0\nset txtdat_8 0\nclick CmdClose\n").arg(Assembly));
    ASSERT_TRUE(formGone());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg")), QStringLiteral("0"));
    const QString id = keepAssemblyDraft();
    const QString firstTop = value(QStringLiteral("SELECT myid FROM warehouse_cg WHERE cklx = '成品'"));
    run(QStringLiteral("expect-query \"SELECT cklx, hpmc, ckmc, bz, fjr, ph, hpsl, hpje FROM warehouse_cg ORDER BY cklx\" "
                       "\"原料|阿莫西林|一号库|组装||A|1|3\" \"成品|人参|二号库|组装|张三|T1|2|100\"\n"
                       // Reopened: the product row back in the upper area, only the lines in the grid.
                       "create %1 ~%2\nwindow frmWorkDjHpZz\nexpect-text txtdat_2 一号库\nexpect-text txtdat_3 二号库\n"
                       "expect-text txtdat_6 人参\nexpect-text ComboBaseDW 克\nexpect-text txtdat_7 2.000\n"
                       "expect-text txtdat_8 50.000\nexpect-text txtdat_9 T1\nexpect-text txtdat_10 2025-06-01\n"
                       "expect-text txtdat_11 张三\nexpect-text txtdat_12 组装\nexpect-text LabJe 3.00\n"
                       "expect-text txtdat_14 阿莫西林\nclick CmdClose\n")
            .arg(Assembly, id));
    ASSERT_TRUE(formGone());
    // Closed again: exactly one product row, with a new identity.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE cklx = '成品'")), QStringLiteral("1"));
    EXPECT_NE(value(QStringLiteral("SELECT myid FROM warehouse_cg WHERE cklx = '成品'")), firstTop);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg")), QStringLiteral("2"));

    // The product row fails to be written: nothing is, the draft stays whole.
    exec("CREATE TRIGGER t BEFORE INSERT ON warehouse WHEN NEW.cklx = '成品' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    run(QStringLiteral("create %1 ~%2\nwindow frmWorkDjHpZz\nanswer Yes\nclick cmdSave\nskip-messages\n").arg(Assembly, id));
    ASSERT_TRUE(form());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse")), QStringLiteral("1")); // the purchase only
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg")), QStringLiteral("2"));
    exec("DROP TRIGGER t");
    run(QStringLiteral("answer Yes\nclick cmdSave\n"));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("expect-query \"SELECT cklx, hpmc FROM warehouse WHERE djid = '%2' ORDER BY cklx\" "
                       "\"原料|阿莫西林\" \"成品|人参\"\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"
                       // Read-only: the product in the upper area again, nothing to change, nothing kept.
                       "create %1 不可修改~%2\nwindow frmWorkDjHpZz\nexpect-visible Ima 1\nexpect-text txtdat_6 人参\n"
                       "expect-text txtdat_2 一号库\nexpect-text txtdat_3 二号库\nexpect-enabled cmdBaseHp 0\n"
                       "expect-enabled ComboBaseDW 0\nexpect-text LabJe 3.00\nclose\n"
                       "expect-query \"SELECT count(*) FROM warehouse WHERE djid = '%2'\" 2\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(Assembly, id));
}

TEST_F(GoodsAssemblyTest, SplittingChecksItsOwnWayThenPostsOneItemIntoTwo)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjHpCf\n").arg(Splitting));
    run(QStringLiteral(
            "expect-text txtdat_0 HPCF202306011\n"
            // An emptied number is not renumbered here.
            "set txtdat_0 \"\"\nclick cmdSave\nexpect-message 请录入单号！ 请注意 0\nexpect-text txtdat_0 \"\"\n"
            "set txtdat_0 HPCF202306011\nclick cmdSave\nexpect-message 请选择原料仓库！ 提示信息！ 64\n"
            "type txtdat_2 CK1{Enter}\nclick cmdSave\nexpect-message 请选择经手人！ 请注意 0\ntype txtdat_4 ZY1{Enter}\n"
            "click cmdSave\nexpect-message 请输入基本仓库 请注意 0\ntype txtdat_3 CK3{Enter}\n"
            "click cmdSave\nexpect-message 请输入原料药品！ 请注意 0\n"
            // A unit without a number: the unit switch changes nothing, posting refuses it.
            "type txtdat_6 HP4{Enter}\nset txtdat_7 2\nset txtdat_8 50\nchoose ComboBaseDw 支\n"
            "expect-text txtdat_7 2\nexpect-text txtdat_8 50\n"
            "click cmdSave\nexpect-message 单位换算不正确，请检查！ 请注意 0\n"
            // A goods item with no batch in stock.
            "set txtdat_6 \"\"\ntype txtdat_6 HP3{Enter}\nexpect-text ComboPH \"\"\n"
            "click cmdSave\nexpect-message 生产批号(中药自定义号)为空，过帐失败！ 请注意！ 48\n"
            "set txtdat_6 \"\"\ntype txtdat_6 HP1{Enter}\nexpect-text ComboPH A\nexpect-text ComboBaseDw 盒\n"
            // 1盒=10支: 2 盒 at 50 are 20 支 at 5, and back.
            "choose ComboBaseDw 支\nexpect-text txtdat_7 20.00\nexpect-text txtdat_8 5.00\n"
            "choose ComboBaseDw 盒\nexpect-text txtdat_7 2.00\nexpect-text txtdat_8 50.00\n"
            "set txtdat_8 0\nclick cmdSave\nexpect-message 单价不正确,请重新输入 请注意 0\nset txtdat_8 50\n"
            "click cmdSave\nexpect-message 请录入原始数据！ 请注意 0\n"
            "say Select %1 hp g1~g2\n"
            "click cmdSave\nexpect-message 原始数据中的单价,数量不能为空或批号不能为空！ 请注意！ 64\n"
            "click CmdChange\nexpect-message 药品数量或单价不能为空！ 提示信息！ 64\n"
            "set txtdat_14 4\nclick CmdChange\nexpect-message 生产批号(中药自定义号)不能为空！ 提示信息！ 64\n"
            "set txtdat_16 C1\ntype txtdat_15 2026.1{Enter}\nclick CmdChange\nexpect-no-message\n")
            .arg(hwnd()));
    selectLine(1);
    run(QStringLiteral("set txtdat_14 1\nclick CmdChange\nexpect-no-message\n"
                       "type txtdat_9 ZY1{Enter}\nset txtdat_10 拆分\nanswer Yes\nclick cmdSave\n"));
    const QString id = form() ? form()->djid() : QString();
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    // The item leaves 一号库 from its batch in stock, without summary or
    // person in charge; the results enter 二号库 with their typed batches.
    run(QStringLiteral("expect-query \"SELECT djlx, djbm, cklx, hpbm, ckmc, ckbm, bz, fjr, ph, hpsl, hpdj, hpje, hpyxq "
                       "FROM warehouse WHERE djid = '%1' ORDER BY cklx, hpbm\" "
                       "\"药品拆分|HPCF202306011|原料|HP1|一号库|CK1|||A|2|50|100|\" "
                       "\"药品拆分|HPCF202306011|成品|HP1|二号库|CK3|拆分|张三|C1|1|4|4|2026-01-01\" "
                       "\"药品拆分|HPCF202306011|成品|HP2|二号库|CK3|拆分|张三||1|1|1|\"\n")
            .arg(id));
    EXPECT_EQ(batches("HP1", "阿莫西林"), (QStringList{QStringLiteral("A"), QStringLiteral("C1")}));
}
