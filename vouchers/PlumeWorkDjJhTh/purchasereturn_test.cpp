// The purchase return voucher with the real hub and database: no price
// proposed, the batch from the stock list, the number left empty, the
// remark alone leaves nothing, the rejection report after posting.
#include "purchasereturnspec.h"

#include "vouchers/frame/voucherscenario.h"

#include <QComboBox>

void registerPlumeWorkDjJhTh();

namespace {

const QString ProgId = QStringLiteral("Plumeworkdjjhth.clsWORKDJJHTH");

class PurchaseReturnTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjJhTh();
        VoucherScenario::SetUp();
        stock(QStringLiteral("HP1"), QStringLiteral("阿莫西林"), QStringLiteral("A"), QStringLiteral("进货"), 10);
        stock(QStringLiteral("HP1"), QStringLiteral("阿莫西林"), QStringLiteral("B"), QStringLiteral("进货"), 5);
    }
    QComboBox *batchList() const { return form()->findChild<QComboBox *>(QStringLiteral("ComboPh")); }
};

} // namespace

TEST_F(PurchaseReturnTest, PickedLinesComeAtPriceZeroAndAScanAddsNoLine)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjJhTh\n").arg(ProgId) + header());
    run(QStringLiteral("set txtdat_12 7\nsay Select %1 hp g1~g2~g3\nexpect-text LabJe 0.00\n").arg(hwnd()));
    Recordset *rs = form()->lines();
    ASSERT_EQ(rs->RecordCount(), 3);
    QStringList lines;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        lines << QStringList{rs->value(QStringLiteral("hpmc")).toText(), rs->value(QStringLiteral("hpsl")).toText(),
                             rs->value(QStringLiteral("hpdj")).toText(), rs->value(QStringLiteral("ph")).toText(),
                             rs->value(QStringLiteral("hpzk")).isNull() ? QStringLiteral("null") : QStringLiteral("set")}
                     .join('|');
    EXPECT_EQ(lines, QStringList({"阿莫西林|1|0|A|null", "口罩|1|0||null", "人参|1|0||null"}));
    EXPECT_EQ(form()->focusWidget(), form()->box(11));
    run(QStringLiteral("answer Yes\nclick cmdSave\n"
                       "expect-message 记录中有生产批号(中药自定义号)不完整或数量和单价为零,请重新检查 请注意 0\n"));
    EXPECT_EQ(form()->focusWidget(), form()->box(11));
    // A scan fills the editor with the goods' own unit and first batch; the
    // price box keeps its text and no line is added.
    run(QStringLiteral("set txtdat_12 7.5\ntype txtdat_9 6901{Enter}\nexpect-no-message\nexpect-text txtdat_10 阿莫西林\n"
                       "expect-text txtdat_11 1\nexpect-text ComboDW 盒\nexpect-text ComboPh A\nexpect-text txtdat_12 7.5\n"));
    EXPECT_EQ(rs->RecordCount(), 3);
    // Deleting asks with the plain box; No keeps the line.
    run(QStringLiteral("answer No\nclick CmdDel\nexpect-message 真的删除吗？ 请确认 36\n"));
    EXPECT_EQ(rs->RecordCount(), 3);
}

TEST_F(PurchaseReturnTest, EmptiedNumberStaysEmptyAndARemarkAloneLeavesNothing)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjJhTh\nset txtdat_0 \"\"\nclick cmdSave\n"
                       "expect-message 请录入单号！ 请注意 0\nexpect-text txtdat_0 \"\"\n"
                       "type txtdat_8 退回备注\nclick CmdClose\nexpect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(ProgId));
    ASSERT_TRUE(formGone());
    // The person in charge counts: the draft stays.
    run(QStringLiteral("create %1\nwindow frmWorkDjJhTh\nset txtdat_7 李四\nclick CmdClose\n"
                       "expect-query \"SELECT count(*), max(djlx) FROM warehouse_cg\" 1|进货退货\n")
            .arg(ProgId));
}

TEST_F(PurchaseReturnTest, PostsWithoutDiscountAndShowsTheBatchReadOnly)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjJhTh\n").arg(ProgId) + header()
        + QStringLiteral("type txtdat_10 HP1{Enter}\nchoose ComboPh B\nset txtdat_11 2\nset txtdat_12 5\nclick CmdAdd\n"
                         "expect-no-message\nexpect-text LabJe 10.00\n"));
    const QString id = post(QStringLiteral("plumeworkdjhpjs.clsWORKDJHPJS"));
    run(QStringLiteral("expect-query \"SELECT djbm, ph, hpje, coalesce(hpzk, 'null'), hppzwh FROM warehouse WHERE djid = '%1'\" "
                       "\"JHTH202306011|B|10|null|PZ-B\"\n"
                       "expect-query \"SELECT djlx, djbm, hpje, ysrq FROM warehouse_cg\" \"拒收报告|JSBG202306011|10|2023-06-01\"\n")
            .arg(id));
    // Read-only: the line's batch, no list to choose from.
    run(QStringLiteral("create %1 不可修改~%2\nwindow frmWorkDjJhTh\nexpect-text ComboPh B\nexpect-enabled ComboPh 0\n")
            .arg(ProgId, id));
    EXPECT_EQ(batchList()->count(), 0);
}
