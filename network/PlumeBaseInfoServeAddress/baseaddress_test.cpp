/*
 * Drives the server address wizard with scripted input and checks its messages, the notices it
 * sends to the hub and the rows left in TSDZ_ServerAddress. Before each test SetUp registers the
 * window and prepares a logged-in operator with the right, two addresses and four units. The tests
 * change hub values or the database before running a script, because the window reads the
 * addresses when it starts and the units when its second step opens.
 */
#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

void registerPlumeBaseInfoServeAddress();

namespace {

struct BaseAddressTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeBaseInfoServeAddress();
        clsMemory *hub = runner.hub();
        hub->setSys(HubSys::LoggedIn, Variant(true));
        hub->setSys(HubSys::OperatorRights, QStringLiteral("B55=1"));
        // One row per list of the window: port 7086 lands in the supplier's list and is current,
        // port 7087 lands in the local one.
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO TSDZ_ServerAddress (Address, Port, Tag) VALUES ('s.example', 7086, '当前使用'), "
                           "('10.0.0.9', 7087, '')"));
        // Only P1 and P2 can be offered as server units: C1 has another Apply value and P3 has no
        // network.
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO Login_Unit (UnitID, NetID, Netmc, Apply) VALUES ('P1', 'N1', '总部', '2'), "
                           "('P2', 'N2', '分部', '2'), ('C1', 'N1', '门店', '3'), ('P3', '', '无网', '2')"));
    }
};

// The window asks for the right of its menu entry itself: any Call reaches it.
TEST_F(BaseAddressTest, OpensOnlyForALoggedInOperatorWithTheRight)
{
    // Two separate grounds for refusal: the right without a login, and a login whose rights string
    // allows only a different code.
    for (const auto &[loggedIn, rights] : {std::pair{false, "B55=1"}, std::pair{true, "B55=0;B56=1"}}) {
        runner.hub()->setSys(HubSys::LoggedIn, Variant(loggedIn));
        runner.hub()->setSys(HubSys::OperatorRights, QString::fromLatin1(rights));
        run(QStringLiteral("create PlumeBaseAddress.clsBaseAddress\n"
                           "expect-message 请确定你是否有此权限 提示 64\nexpect-window FrmBaseAddress 0"));
    }
}

// Saving s.example as the supplier's server is refused because that row is current. As a local
// server the same address means port 7087, which is a different row: No leaves the table alone,
// Yes empties the old tag and appends a third row. The Exit sent during the pause must not prevent
// the ServerChange notice.
TEST_F(BaseAddressTest, ASavedAddressBecomesTheOnlyCurrentRowAndTheClientIsTold)
{
    run(QStringLiteral(R"(
create PlumeBaseAddress.clsBaseAddress
window FrmBaseAddress
expect-text cboAddress_0 s.example
expect-enabled cmdBack 0
click cmdNext
expect-visible fraKind_0 1
set cboAddress_0 " s.example "
click cmdNext
expect-visible cmdSave 1
click cmdSave
expect-message 此地址目前正在使用，毋须更改 请注意 64
click cmdBack
click cmdBack
click optKind_2
click cmdNext
set cboAddress_2 " s.example "
click cmdNext
answer No
click cmdSave
expect-message 服务器地址的更改将导致数据通讯的转移，并且立即执行，您考虑清楚了吗？ 请确认 36
expect-query "SELECT Address, Port, Tag FROM TSDZ_ServerAddress ORDER BY rowid" "s.example|7086|当前使用" "10.0.0.9|7087|"
answer Yes
click cmdSave
expect-message 服务器地址的更改将导致数据通讯的转移，并且立即执行，您考虑清楚了吗？ 请确认 36
say Exit
expect-said Net ServerChange
expect-window FrmBaseAddress 0
expect-query "SELECT Address, Port, Tag FROM TSDZ_ServerAddress ORDER BY rowid" "s.example|7086|" "10.0.0.9|7087|" "s.example|7087|当前使用"
)"));
    // The closing timer writes both hub values, so they show that the delayed half of the save
    // ran.
    EXPECT_EQ(runner.hub()->Sys(HubSys::ServerAddress).toText(), QStringLiteral("s.example"));
    EXPECT_FALSE(runner.hub()->Sys(HubSys::ServerConnected).toBool());
}

TEST_F(BaseAddressTest, RefusalsAndAFailedWriteChangeNothing)
{
    // Only inserts fail, and makeCurrent has already cleared the old tag by then. Finding the tag
    // on the first row at the end therefore proves that the whole transaction was undone.
    ProcessConnection::get()->Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON TSDZ_ServerAddress BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    run(QStringLiteral(R"(
create PlumeBaseAddress.clsBaseAddress
window FrmBaseAddress
click cmdNext
set cboAddress_0 "  "
click cmdNext
click cmdSave
expect-message 请填入服务器地址 请注意 64
click cmdBack
set cboAddress_0 "a~b|c'"
expect-text cboAddress_0 a～b｜c’
set cboAddress_0 new.example
click cmdNext
answer Yes
click cmdSave
expect-message 服务器地址的更改将导致数据通讯的转移，并且立即执行，您考虑清楚了吗？ 请确认 36
expect-message "操作没有完成，数据库保持原样。数据库操作失败：disk full" 请注意 0
expect-window FrmBaseAddress 1
expect-query "SELECT Address, Port, Tag FROM TSDZ_ServerAddress ORDER BY rowid" "s.example|7086|当前使用" "10.0.0.9|7087|"
)"));
}

// The server-unit step by the unit's role: empty on a client unit, shown but
// shut where another unit is the server, and a request only while connected.
TEST_F(BaseAddressTest, TheServerUnitStepFollowsTheRole)
{
    // Role "3" makes fillUnits return before it lists anything, and with an empty list the save
    // does nothing.
    clsMemory *hub = runner.hub();
    hub->setSys(HubSys::NetRole, QStringLiteral("3"));
    hub->setSys(HubSys::ServerUnitId, QStringLiteral("P1"));
    hub->setSys(HubSys::CompanyId, QStringLiteral("C1"));
    run(QStringLiteral(R"(
create PlumeBaseAddress.clsBaseAddress
window FrmBaseAddress
click optKind_1
click cmdNext
expect-text pickUnit ""
click cmdNext
click cmdSave
expect-no-message
close
)"));
    // P2 is served by P1, so the name is found in spite of the lower-case "p1". As P2 is not the
    // server itself, saving sends nothing and shows no message.
    hub->setSys(HubSys::NetRole, QStringLiteral("2"));
    hub->setSys(HubSys::CompanyId, QStringLiteral("P2"));
    hub->setSys(HubSys::ServerUnitId, QStringLiteral("p1"));   // units compare without ASCII case
    run(QStringLiteral(R"(
create PlumeBaseAddress.clsBaseAddress
window FrmBaseAddress
click optKind_1
click cmdNext
expect-text pickUnit 总部
expect-text txtServerName 总部
expect-text lblNotice "    请注意！只有代理服务器才能对本项目进行设置"
click cmdNext
click cmdSave
expect-no-message
close
)"));
    // The company is now the server unit, so the name shown comes from the hub's network name. The
    // first save stops for want of a connection; the second asks and then sends P2, the identity
    // behind the chosen name.
    hub->setSys(HubSys::CompanyId, QStringLiteral("P1"));
    hub->setSys(HubSys::NetworkName, QStringLiteral("本网"));
    run(QStringLiteral(R"(
create PlumeBaseAddress.clsBaseAddress
window FrmBaseAddress
click optKind_1
click cmdNext
expect-text txtServerName 本网
expect-text lblNotice "    请注意！本机为代理服务器,更改本项目的设置将影响数据的安全，请慎重考虑！"
choose Combo1 分部
click cmdNext
click cmdSave
expect-message 尚未连接服务器,设置无效！ 请注意 64
sys 15 True
answer Yes
click cmdSave
expect-message 即将向服务器提交申请，请等侯！真的要发出请求吗？ 提示 68
expect-said Net ChangeServerID P2
expect-window FrmBaseAddress 0
)"));
}

} // namespace
