// The outbound review record on a draft of the sales voucher, and on an
// identity without rows, with the real hub and database.
#include "outboundspec.h"

#include "gsp/GspRecordFrame/gsprecord.h"
#include "gsp/GspRecordFrame/gsprecordform.h"

#include "vouchers/frame/voucherscenario.h"

void registerPlumeWorkDjHpFh();

using namespace Gsp;

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjHpFh.clsWorkDjHpFh");

class OutboundTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjHpFh();
        VoucherScenario::SetUp();
        // Box 3 has keepsOperator set, and the first test types this name into it and expects it
        // to stay.
        hub->setSys(HubSys::OperatorName, QString::fromUtf8("王五"));
    }
    // Null while no form object exists, so the tests call it only after a script has run create.
    GspRecordForm *record() const { return object ? object->formAs<GspRecordForm>() : nullptr; }
};

// The draft's own number, ending in 9, is not kept: the window shows CKFH, the draft's day
// 20230520 and the counter 1. The line without a batch stops the first save; once it is completed
// and stored with CmdChange, the second save posts.
TEST_F(OutboundTest, ASaleDraftIsReviewedAndPosted)
{
    // As the sales voucher writes it: no category, the salesman as both people.
    exec("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, djrq, hpmc, hpgg, dwmc, hpcd, hpsl, ph, zymc, fjr) VALUES "
         "('R1', '2023520a', '出库复核', 'CKFH202305209', '2023-05-20 10:00:00', '阿莫西林', '0.25g', '甲公司', '甲厂', 2, "
         "'A1', '张三', '张三'), "
         "('R1', '2023520b', '出库复核', 'CKFH202305209', '2023-05-20 10:00:00', '人参', '', '甲公司', '丙厂', 1, '', '张三', "
         "'张三')");
    run(QStringLiteral("create %1 ~R1\nwindow frmWorkDjHpFh\n"
                       "expect-text txtdat_0 CKFH202305201\n"
                       "expect-text txtdat_2 张三\nexpect-text txtdat_3 张三\n"
                       "set txtdat_3 \"\"\ntype txtdat_3 王五{Enter}\nexpect-text txtdat_3 王五\n"
                       "click cmdSave\n"
                       "expect-message 记录中生产批号/中药自定义号、供货单位不完整,请重新检查 请注意 0\n"
                       "expect-text txtdat_5 人参\n"   // the line without batch stays shown
                       "set txtdat_8 C3\n"
                       "set txtdat_4 \"\"\ntype txtdat_4 个人{Enter}\nexpect-text txtdat_4 个人\n"
                       "click CmdChange\n")
            .arg(ProgId));
    // Read before the save, because posting closes the form.
    const QString id = record()->djid();
    // Drops what was said while opening and editing, so the comparison below sees the posting
    // message alone.
    said.clear();
    // The answer is given before the click, as the question comes up during the save.
    run(QStringLiteral("answer Yes\nclick cmdSave\n"
                       "expect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"));
    EXPECT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    // Posting writes the header over both rows: zymc takes box 3, now 王五, and fjr takes box 2,
    // still 张三. The partner belongs to the line, so the two rows keep different ones.
    run(QStringLiteral("expect-query \"SELECT hpmc, dwmc, ph, djbm, zymc, fjr, netmc, unit FROM warehouse WHERE djid = 'R1' "
                       "ORDER BY hpmc\" \"人参|个人|C3|CKFH202305201|王五|张三|总部|本公司\" "
                       "\"阿莫西林|甲公司|A1|CKFH202305201|王五|张三|总部|本公司\"\n"));
}

TEST_F(OutboundTest, AnIdentityWithoutRowsOpensAsANewRecordUnderIt)
{
    // Nothing is found under GONE, so the header starts empty on the scenario's day and the first
    // save is refused for want of a line. The line added afterwards bears the requested identity.
    run(QStringLiteral("create %1 ~GONE\nwindow frmWorkDjHpFh\n"
                       "expect-text txtdat_0 CKFH202306011\nexpect-text txtdat_1 2023-06-01\nexpect-text txtdat_2 \"\"\n"
                       "click cmdSave\nexpect-message 请录入原始数据！ 请注意 64\n"
                       "type txtdat_4 个人{Enter}\ntype txtdat_5 HP1{Enter}\nset txtdat_7 1\nset txtdat_8 A1\nclick CmdAdd\n"
                       "expect-query \"SELECT djid, hpmc, dwmc FROM warehouse_cg\" \"GONE|阿莫西林|个人\"\n")
            .arg(ProgId));
    // An identity that a posted voucher bears is never joined.
    exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, unitid) VALUES "
         "('POSTED', 'p0', '出库复核', 'CKFH202305201', '2023-05-20 08:00:00', 'U1')");
    // Hands over an identity by hand, in the same ~ form that create takes, and then announces the
    // activation that makes the window look at it.
    hub->SetStore(7, 0, QStringLiteral("~POSTED"));
    hub->Say(QStringLiteral("Active"), hwnd());
    EXPECT_NE(record()->djid(), QStringLiteral("POSTED"));
}

} // namespace
