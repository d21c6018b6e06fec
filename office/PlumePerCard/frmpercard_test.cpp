/*
 * Drives the card window through one script, from an empty table to a delete, and checks messages
 * and stored rows on the way. The steps build on each other: the cards Wang and Li made early are
 * the ones later renamed, located and deleted.
 */
#include "office/OfficeForm/officetesting.h"

void registerPlumePerCard();

namespace {

class Cards : public OfficeScenario
{
protected:
    void SetUp() override
    {
        // The base sets the hub's shared values; the form has to be registered before the script's
        // create line asks for it by name.
        OfficeScenario::SetUp();
        registerPlumePerCard();
    }
};

} // namespace

TEST_F(Cards, AddLocateChangeDelete)
{
    // The number after a message is its style: 64 is Information, 68 adds YesNo (4), and 36 is
    // YesNo with Question (32).
    run(QStringLiteral(R"(
create PlumePerCard.clsPerCard
window 个人名片夹
expect-enabled CmdPrint 0
click CmdAdd
expect-message 请先加入名片种类 请注意 0
click Picture1_0
click CmdAdd
expect-message 请输入姓名！ 提示 64
set txtDat_1 " Wang "
set txtDat_2 经理
set txtDat_13 "北京路1号"
click CmdAdd
expect-no-message
expect-query "SELECT Name, zw, dwdz, cardzl FROM per_card" Wang|经理|北京路1号|新建项目1
expect-enabled CmdPrint 1
set txtDat_1 wang
answer No
click CmdAdd
expect-message 姓名已存在,真的要重复添加吗？ 请注意 68
expect-query "SELECT count(*) FROM per_card" 1
set txtDat_1 Li
click CmdAdd
set txtDat_1 Liu
click CmdChange
expect-no-message
expect-query "SELECT Name FROM per_card ORDER BY Name" Liu Wang
set txtDat_0 Wa
expect-text txtDat_1 Wang
expect-text txtDat_2 经理
set txtDat_1 WANG
click CmdChange
expect-no-message
expect-query "SELECT Name FROM per_card ORDER BY Name" Liu WANG
set txtDat_1 Liu
answer No
click CmdChange
expect-message 姓名已存在,真的要重复添加吗？ 请注意 68
expect-query "SELECT Name FROM per_card ORDER BY Name" Liu WANG
answer Yes
click CmdDel
expect-message 真的删除吗？ 请确认 36
expect-query "SELECT Name FROM per_card" Liu
)"));
}
