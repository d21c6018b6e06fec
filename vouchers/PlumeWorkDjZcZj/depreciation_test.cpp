// The asset depreciation voucher with the real hub and database, driven
// through its named controls by the scenario runner.
#include "vouchers/frame/moneytesting.h"

#include <QTableView>

void registerPlumeWorkDjZcZj();

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjZcZj.clsWorkDjZcZj");

class DepreciationTest : public MoneyVoucherScenario
{
protected:
    void SetUp() override { beginMoney(registerPlumeWorkDjZcZj); }
};

} // namespace

// An asset once per voucher at Add (a change to it is taken); the amount
// shown grouped and kept when the line changes otherwise; printing only
// once the voucher has lines; three lines post as three rows of one voucher
// dated at the day's start, announced once.
TEST_F(DepreciationTest, LinesOncePerAssetPostedTogether)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjzczj\nexpect-enabled cmdPrint 0\ntype txtdat_2 ZY1{Enter}\n").arg(ProgId));
    run(QStringLiteral("click CmdAdd\nexpect-message 请选择固定资产名称！ 请注意 64\n"
                       "say Select %1 gdzc 150101~办公设备~k5\nclick CmdAdd\nexpect-message 折旧金额不能为零！ 请注意 64\n"
                       "set txtdat_5 1234.5\nset txtdat_6 六月\nclick CmdAdd\nexpect-enabled cmdPrint 1\n"
                       "expect-text txtdat_5 1,234.50\nset txtdat_5 10\nclick CmdAdd\nexpect-message 该记录已有！ 请注意 64\n"
                       "set txtdat_4 \"\"\ntype txtdat_4 运输设备{Enter}\nclick CmdAdd\n"
                       "say Select %1 gdzc 1501~固定资产~\nset txtdat_5 7\nclick CmdAdd\n")
            .arg(hwnd()));
    ASSERT_EQ(form()->lines()->RecordCount(), 3);
    // The first line, its summary changed only: its amount stays 1234.5;
    // changed to another line's asset: taken.
    form()->findChild<QTableView *>(QStringLiteral("HFlexDat"))->selectRow(0);
    run(QStringLiteral("expect-text txtdat_5 1,234.50\nset txtdat_6 七月\nclick CmdChange\nexpect-no-message\n"));
    const QString id = form()->djid();
    run(QStringLiteral("answer Yes\nclick cmdSave\n"));
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    run(QStringLiteral("expect-query \"SELECT zcbm, zcmc, fyje, zckmzc, zckmmc, hpxx, djrq || '', djlx, djbm, zybm FROM warehouse "
                       "ORDER BY zcbm\" "
                       "\"1501|固定资产|7|资产合计|固定资产|六月|2023-06-01 00:00:00|资产折旧|ZCZJ202306011|ZY1\" "
                       "\"150101|办公设备|1234.5|资产合计|固定资产|七月|2023-06-01 00:00:00|资产折旧|ZCZJ202306011|ZY1\" "
                       "\"150102|运输设备|10|资产合计|固定资产|六月|2023-06-01 00:00:00|资产折旧|ZCZJ202306011|ZY1\"\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"));
    // Read-only, in the order of the asset codes.
    run(QStringLiteral("create %1 不可修改~%2\nwindow frmWorkDjzczj\nexpect-text txtdat_4 固定资产\n"
                       "expect-enabled CmdZcMc 0\nexpect-enabled cmdPrint 1\nclose\n")
            .arg(ProgId, id));
}

// Posting: handler, no line, and the month-end lock (the voucher's day
// before the closing); closing untouched leaves nothing.
TEST_F(DepreciationTest, PostingRefusals)
{
    closedAt("2023-05-31 23:59:59");
    run(QStringLiteral("create %1\nwindow frmWorkDjzczj\nclick cmdSave\nexpect-message 请选择经手人！ 请注意 0\n"
                       "type txtdat_2 ZY1{Enter}\nclick cmdSave\nexpect-message 请录入原始数据！\n"
                       "set MonthViewRq 2023-05-31\nexpect-text txtdat_0 ZCZJ202305311\n")
            .arg(ProgId));
    run(QStringLiteral("say Select %1 gdzc 150101~办公设备~k5\nset txtdat_5 3\nclick CmdAdd\nclick cmdSave\n"
                       "expect-message 在这个日期之前已经做了月结，请选择另一个日期\nexpect-visible MonthViewRq 1\n"
                       "set txtdat_2 \"\"\nset txtdat_3 \"\"\nanswer Yes\nclick CmdDel\nclose\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(hwnd()));
}
