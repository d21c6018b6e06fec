#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "testenv.h"

#include <gtest/gtest.h>

void registerPlumeSysDataBackUp();

namespace {

struct WizardTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeSysDataBackUp();
        runner.hub(); // listening from the start
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO warehouse (myid, netid, djlx, djrq) VALUES ('w1', NULL, '进货', '2026-10-05 00:00:00')"));
    }
};

TEST_F(WizardTest, BacksUpAndRestoresThroughThePages)
{
    run(QStringLiteral(R"(
create PlumeSysDataBackUp.clsSysDataBackUp
expect-said CLOSEBJ
window FrmSysDataBackUp
expect-enabled cmdNext 0
click Option1_0
click cmdNext
expect-enabled cmdBack 1
click Option2_1
expect-text cmdNext 备份(&B)
answer-file vesk.kvt
click cmdNext
expect-message 您所选择的数据库不合要求,请重新选择数据库 请注意 0
answer-file b.mdb
click cmdNext
expect-text cmdCancel 完成(&O)
expect-enabled cmdNext 0
exec "DELETE FROM warehouse"
close
create PlumeSysDataBackUp.clsSysDataBackUp
window FrmSysDataBackUp
click Option1_1
click cmdNext
click Option2_1
expect-text cmdNext 恢复(&R)
answer-file b.mdb
click cmdNext
expect-text cmdCancel 完成(&O)
expect-query "SELECT myid FROM warehouse" w1
)"));
}

TEST_F(WizardTest, MonthEndWithoutClosingsCannotGoOn)
{
    run(QStringLiteral(R"(
create PlumeSysDataBackUp.clsSysDataBackUp
window FrmSysDataBackUp
click Option1_0
click cmdNext
click Option2_0
click cmdNext
expect-message 很抱歉，贵公司至今还未做过月结，我们不能继续下去 请注意: 0
expect-enabled cmdNext 0
expect-enabled cmdBack 1
expect-text cmdCancel 取消
)"));
}

} // namespace
