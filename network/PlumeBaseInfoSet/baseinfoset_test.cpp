#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

void registerPlumeBaseInfoSet();

namespace {

struct BaseInfoSetTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeBaseInfoSet();
        clsMemory *hub = runner.hub();
        hub->setSys(HubSys::LoggedIn, Variant(true));
        hub->setSys(HubSys::OperatorRights, QStringLiteral("B56=1"));
        hub->setSys(HubSys::NetRole, QStringLiteral("2"));
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        hub->setSys(HubSys::CompanyId, QStringLiteral("P0"));
        Connection &cn = *ProcessConnection::get();
        cn.Execute(QStringLiteral("INSERT INTO Login_Self (temp, unitid, ServerID) VALUES ('1', 'P0', ' P0 ')"));
        cn.Execute(QStringLiteral(
            "INSERT INTO Login_Unit (UnitID, NetID, Netmc, Unit, Apply, CommPower) VALUES "
            "('P1', 'N2', '总部', '甲', '2', ''), ('C1', 'N1', '门店', '乙', '3', ';basehp=1;oldtable=1;'), "
            "('C9', 'N9', '外网', '丙', '3', ''), ('C0', '', '无网', '丁', '3', '')"));
    }
};

TEST_F(BaseInfoSetTest, OpensOnlyWithTheRight)
{
    runner.hub()->setSys(HubSys::OperatorRights, QStringLiteral("B56=0"));
    run(QStringLiteral("create PlumeBaseInfoSet.clsBaseInfoSet\n"
                       "expect-message 请确定你是否有此权限 提示 64\nexpect-window FrmBaseInfoSet 0"));
}

// The ticks come from the text as it is when the unit is chosen; the save
// takes the text as it is at the click and writes nothing else of the row.
TEST_F(BaseInfoSetTest, TheTicksOfAUnitAreSavedIntoItsPermissionText)
{
    run(QStringLiteral(R"(
create PlumeBaseInfoSet.clsBaseInfoSet
window FrmBaseInfoSet
expect-text lblTop 单位名称：
expect-enabled cmdSave 0
choose lstUnit "门店   乙"
click cmdNext
expect-text lblTop 设置项目：
expect-text txtCompany "门店   乙"
expect-enabled cmdNext 0
check treeTables 0 商品
check treeTables 1 仓库
exec "UPDATE Login_Unit SET CommPower = ';BASEHP=1;foreign=1;', Unit = '乙店' WHERE UnitID = 'C1'"
click cmdSave
expect-message 设置成功 提示 64
expect-window FrmBaseInfoSet 1
expect-query "SELECT CommPower, Unit FROM Login_Unit WHERE UnitID = 'C1'" ";BaseHp=0;foreign=1;warehouse=0;Login_User=0;BaseDw=0;BaseCk=1;BaseZY=0;BaseJhLx=0;BaseHjkm=0;|乙店"
)"));
}

// A proxy-server unit that is its own server lists every proxy-server unit
// and its network's client units; the entries read back in their order.
TEST_F(BaseInfoSetTest, ListsTheUnitsOfItsRoleAndRefusesWhatCannotBeSet)
{
    run(QStringLiteral(R"(
create PlumeBaseInfoSet.clsBaseInfoSet
window FrmBaseInfoSet
choose lstUnit "总部   甲"
expect-visible lstUnit 1
click cmdNext
expect-visible treeTables 1
click cmdBack
expect-enabled cmdNext 1
close
)"));
    // A stand-alone installation may look, but saving does nothing.
    runner.hub()->setSys(HubSys::NetworkId, QString());
    runner.hub()->setSys(HubSys::NetRole, QString());
    run(QStringLiteral(R"(
create PlumeBaseInfoSet.clsBaseInfoSet
window FrmBaseInfoSet
choose lstUnit "外网   丙"
click cmdNext
check treeTables 1 商品
click cmdSave
expect-no-message
expect-query "SELECT CommPower FROM Login_Unit WHERE UnitID = 'C9'" ""
close
)"));
    runner.hub()->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    run(QStringLiteral(R"(
exec "UPDATE Login_Unit SET UnitID = '' WHERE UnitID = 'C9'"
create PlumeBaseInfoSet.clsBaseInfoSet
window FrmBaseInfoSet
choose lstUnit "外网   丙"
click cmdNext
expect-message 单位不存在 提示 48
close
exec "DELETE FROM Login_Unit"
create PlumeBaseInfoSet.clsBaseInfoSet
window FrmBaseInfoSet
click cmdNext
expect-message 请选择单位 提示 48
)"));
}

} // namespace
