#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

void registerPlumeNetAddresser();

namespace {

// The users of other units are offered by group; the operator, the users of
// his own unit and users without a group never are; "确定(&D)" answers the
// caller's window and tag with the ticked users.
TEST(NetAddresser, OffersOtherUnitsUsersAndAnswersTheTickedOnes)
{
    registerPlumeNetAddresser();
    ScenarioRunner runner;
    runner.hub()->setSys(HubSys::OperatorId, QStringLiteral("u1"));
    runner.hub()->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    ProcessConnection::get()->Execute(QStringLiteral(
        "INSERT INTO Login_User (UserID, UserName, UnitID, dwzl) VALUES ('u0', '同事', 'U1', '分店'), "
        "('u1', '本人', 'U9', '分店'), ('u2', '张三', 'U2', '总部\\销售'), ('u3', '李四', 'U2', ''), "
        "('u4', '王五', 'U3', '分店'), ('u5', '赵六', 'U3', '分店')"));
    const ScenarioRunner::Result r = runner.run(QStringLiteral(R"(
create PlumeNetAddresser.clsNetAddresser mail
window FrmNetAddresser
node KVTtree1 分店
expect-node KVTtree1 王五 1
expect-node KVTtree1 赵六 1
expect-node KVTtree1 同事 0
expect-node KVTtree1 本人 0
node KVTtree1 销售
expect-node KVTtree1 张三 1
expect-node KVTtree1 李四 0
check KVTtree1 1 分店
click cmdOK
expect-said Select * mail u4~u5
expect-window FrmNetAddresser 0
)"));
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
}

} // namespace
