// The surplus and loss vouchers entered by hand, with the real hub and
// database, driven through their named controls.
#include "adjustmentspec.h"

#include "vouchers/frame/voucherscenario.h"

#include <QTableView>

void registerPlumeWorkDjPdBY();
void registerPlumeWorkDjPdBS();

namespace {

class StocktakeAdjustmentTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjPdBY();
        registerPlumeWorkDjPdBS();
        VoucherScenario::SetUp();
        // One batch, A, of five pieces of HP1 stands in stock, so the loss test can choose it in
        // ComboPh; the surplus test types its own batch X1 instead.
        exec("INSERT INTO warehouse (djid, myid, djlx, djrq, unitid, netid, ckmc, hpbm, hpmc, ph, hpsl, shpsl) VALUES "
             "('J1', 'j1', '进货', '2023-05-01 10:00:00', 'U1', 'N1', '一号库', 'HP1', '阿莫西林', 'A', 5, 5)");
    }
    // Warehouse and handler, each resolved from its code by Enter. Both tests put these lines
    // between opening the window and entering the first goods line.
    static constexpr const char *Header = "type txtdat_2 CK1{Enter}\ntype txtdat_3 ZY1{Enter}\n";
};

} // namespace

TEST_F(StocktakeAdjustmentTest, SurplusVoucherChecksLinesLocksClosedMonthsAndPosts)
{
    // The expected number is the prefix PDBY, the day 20230601 and the running number 1. The first
    // line goes in without a price, so the last save here is refused for it although both lines
    // were accepted by Add.
    run(QStringLiteral("create PlumeWorkDjPdBY.clsWorkDjPdBY\nwindow frmWorkDjPdBY\nexpect-text txtdat_0 PDBY202306011\n")
        + Header
        + QStringLiteral(
            "type txtdat_7 HP1{Enter}\nset txtdat_8 2\nclick CmdAdd\n"
            "expect-message 生产批号(中药自定义号)不能为空 请注意 0\n"
            // Price 0 is allowed on the line, not at posting.
            "set txtdat_10 X1\nset txtdat_11 2025.6\nclick CmdAdd\nexpect-no-message\n"
            "type txtdat_7 HP1{Enter}\nset txtdat_8 1\nset txtdat_10 X1\nclick CmdAdd\n"
            "expect-message 药品重复，请重新输入！ 请注意 0\n"
            // A goods item of 非药品类 needs no batch.
            "type txtdat_7 HP2{Enter}\nset txtdat_8 1\nset txtdat_9 1\nset txtdat_10 \"\"\nset txtdat_11 \"\"\nclick CmdAdd\nexpect-no-message\n"
            "click cmdSave\nexpect-message 记录中生产批号(中药自定义号)、数量或单价不完整,请重新检查 请注意 0\n"));
    // The two refused Adds, one without a batch and one repeating HP1 with X1, must have left no
    // line behind.
    Recordset *rs = form()->lines();
    ASSERT_EQ(rs->RecordCount(), 2);
    // Without this selection CmdChange would not be sure to put the price 3 on the HP1 line, the
    // one that lacks it.
    form()->findChild<QTableView *>(QStringLiteral("HFlexDat"))->selectRow(0); // the first line in the editor
    // The closing stands at the last second of 2023-06-01, so the voucher's own day falls inside
    // the closed period.
    exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, unitid, netid) VALUES "
         "('C', 'c', '物流月结', '', '2023-06-01 23:59:59', 'U1', 'N1')");
    run(QStringLiteral("set txtdat_9 3\nclick CmdChange\nexpect-no-message\n"
                       // The closed month locks the surplus voucher too.
                       "click cmdSave\nexpect-message 在这个日期之前已经做了月结，请选择另一个日期 请注意 0\n"));
    exec("DELETE FROM warehouse WHERE djid = 'C'");
    // Read before posting, because a successful save closes the form.
    const QString id = form()->djid();
    run(QStringLiteral("answer Yes\nclick cmdSave\n"));
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    // Quantity 2 at price 3 gives the amount 6, and the expiry typed as 2025.6 is stored as
    // 2025-06-01. HP2 keeps its empty batch and expiry through posting.
    run(QStringLiteral("expect-query \"SELECT djlx, djbm, ckbm, zybm, hpsl, hpdj, hpje, ph, hpyxq FROM warehouse WHERE djid = '%1' "
                       "ORDER BY hpbm\" \"盘点报溢|PDBY202306011|CK1|ZY1|2|3|6|X1|2025-06-01\" "
                       "\"盘点报溢|PDBY202306011|CK1|ZY1|1|1|1||\"\n")
            .arg(id));
}

TEST_F(StocktakeAdjustmentTest, LossVoucherBatchesFromStockDraftReopenedPostedAndShown)
{
    // Unlike the surplus voucher, the loss voucher refuses a zero price already at Add. One piece
    // at 4 then shows 4.00, and CmdClose keeps the unposted line as a draft.
    run(QStringLiteral("create PlumeWorkDjPdBS.clsWorkDjPdBS\nwindow frmWorkDjPdBS\n") + Header
        + QStringLiteral(
            // A new voucher's blank line passes the completeness test.
            "click cmdSave\nexpect-message 请录入原始数据！ 请注意 0\n"
            "type txtdat_7 HP3{Enter}\nset txtdat_8 1\nset txtdat_9 1\nclick CmdAdd\n"
            "expect-message 生产批号(中药自定义号)不能为空！ 请注意！ 64\n"
            "set txtdat_7 \"\"\ntype txtdat_7 HP1{Enter}\nchoose ComboPh A\nset txtdat_8 1\nset txtdat_9 0\nclick CmdAdd\n"
            "expect-message 单价不能为零 请注意 0\n"
            "set txtdat_9 4\nclick CmdAdd\nexpect-no-message\nexpect-text LabJe 4.00\nclick CmdClose\n"));
    ASSERT_TRUE(formGone());
    // The draft just kept is the only row of warehouse_cg, so the query needs no condition.
    const QString id = value(QStringLiteral("SELECT djid FROM warehouse_cg"));
    // The ~ before the id reopens the draft. Answering No to the delete question must keep the
    // line, since the save that follows posts it.
    run(QStringLiteral("create PlumeWorkDjPdBS.clsWorkDjPdBS ~%1\nwindow frmWorkDjPdBS\nexpect-text txtdat_2 一号库\n"
                       "expect-text txtdat_7 阿莫西林\nanswer No\nclick CmdDel\nexpect-message 真的删除吗？ 真的删除吗？ 36\n"
                       "answer Yes\nclick cmdSave\n")
            .arg(id));
    ASSERT_TRUE(formGone());
    // The prefix 不可修改~ opens the posted voucher for viewing. The final count proves both that
    // posting removed the draft and that closing the view did not write a new one.
    run(QStringLiteral("expect-query \"SELECT djlx, djbm, ph, hpsl, hpdj, hpje FROM warehouse WHERE djid = '%1'\" "
                       "\"盘点报损|PDBS202306011|A|1|4|4\"\n"
                       "create PlumeWorkDjPdBS.clsWorkDjPdBS 不可修改~%1\nwindow frmWorkDjPdBS\nexpect-visible Ima 1\n"
                       "expect-enabled CmdAdd 0\nexpect-text txtdat_0 PDBS202306011\nclose\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(id));
}
