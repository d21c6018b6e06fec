// The sales return voucher with the real hub and database: the price typed
// into its own box and kept across goods, the unit switch in cents, checks
// that keep the focus, the returned-goods ledger after posting.
#include "salesreturnspec.h"

#include "vouchers/frame/voucherscenario.h"

#include <QCalendarWidget>

void registerPlumeWorkDjXsTh();

namespace {

const QString ProgId = QStringLiteral("Plumeworkdjxsth.clsWORKDJXSTH");

class SalesReturnTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjXsTh();
        VoucherScenario::SetUp();
    }
};

} // namespace

TEST_F(SalesReturnTest, ThePriceBoxServesEveryLine)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjXsTh\n").arg(ProgId) + header()
        + QStringLiteral("type txtdat_10 HP1{Enter}\nexpect-text txtdat_12 \"\"\nset txtdat_11 1\nset txtdat_12 12.5\n"
                         "set txtdat_13 B1\nclick CmdAdd\nexpect-no-message\nexpect-text txtdat_12 12.500\n"
                         "type txtdat_9 6902{Enter}\nexpect-text txtdat_10 口罩\nexpect-text txtdat_12 12.500\n"
                         "click CmdAdd\nexpect-no-message\nexpect-text LabJe 25.00\n"
                         // The unit switch shows cents.
                         "type txtdat_10 HP1{Enter}\nset txtdat_11 1\nset txtdat_12 10\nchoose ComboDW 板\n"
                         "expect-text txtdat_11 3.00\nexpect-text txtdat_12 3.33\n"
                         // No minus in the price box; a pasted non-number empties it.
                         "set txtdat_12 \"\"\ntype txtdat_12 -4\nexpect-text txtdat_12 4\n"));
    Recordset *rs = form()->lines();
    rs->MoveLast();
    EXPECT_EQ(rs->value(QStringLiteral("hpdj")).toNumber(), 12.5);
    EXPECT_TRUE(rs->value(QStringLiteral("hpcodebar")).isEmptyOrNull());
    // Picked goods take the price box's value; empty, they come at 0.
    run(QStringLiteral("set txtdat_12 4\nsay Select %1 hp g2\nexpect-text LabJe 29.00\n"
                       "set txtdat_12 \"\"\nsay Select %1 hp g2\nexpect-text LabJe 29.00\n")
            .arg(hwnd()));
    EXPECT_EQ(rs->RecordCount(), 4);
    // Check 10 leaves the focus where it was (on the button clicked).
    run(QStringLiteral("answer Yes\nclick cmdSave\n"
                       "expect-message 记录中生产批号/中药自定义号不完整或数量、单价为零,请重新检查 请注意 0\n"));
    EXPECT_EQ(form()->focusWidget()->objectName(), QStringLiteral("cmdSave"));
}

TEST_F(SalesReturnTest, PostsAndCallsTheReturnedGoodsLedger)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjXsTh\n").arg(ProgId) + header()
        + QStringLiteral("click cmdSave\nexpect-message 请录入原始数据！\n"));
    EXPECT_EQ(form()->focusWidget()->objectName(), QStringLiteral("cmdSave"));
    // The picker buttons call without moving the focus into their box; a
    // second click on the expiry calendar button only hides it.
    run(QStringLiteral("click cmdDw\nexpect-said Call %1 PlumeBaseDw.clsBaseDw dw\n").arg(hwnd()));
    EXPECT_EQ(form()->focusWidget()->objectName(), QStringLiteral("cmdDw"));
    run(QStringLiteral("click cmdTime\nclick cmdTime\n"));
    EXPECT_FALSE(form()->findChild<QCalendarWidget *>(QStringLiteral("MonthView1"))->isVisible());
    EXPECT_EQ(form()->focusWidget()->objectName(), QStringLiteral("cmdTime"));
    run(QStringLiteral("type txtdat_10 HP1{Enter}\nset txtdat_11 2\nset txtdat_12 6\nset txtdat_13 R1\n"
                       "set txtdat_14 2026.3\nclick CmdAdd\nexpect-no-message\n"));
    const QString id = post(QStringLiteral("plumeworkdjsaleback.clsWORKDJSALEBACK"));
    run(QStringLiteral("expect-query \"SELECT djbm, ph, hpsl, hpje, hpyxq FROM warehouse WHERE djid = '%1'\" "
                       "\"XSTH202306011|R1|2|12|2026-03-01\"\n"
                       "expect-query \"SELECT djlx, djbm, ph, ysrq FROM warehouse_cg\" \"销货退回|XHTK202306011|R1|2023-06-01\"\n")
            .arg(id));
    // Read-only: Enter in the goods box does nothing.
    run(QStringLiteral("create %1 不可修改~%2\nwindow frmWorkDjXsTh\ntype txtdat_10 {Enter}\n").arg(ProgId, id));
    EXPECT_EQ(form()->focusWidget(), form()->box(10));
}
