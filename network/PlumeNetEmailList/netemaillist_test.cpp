#include "scenariofixture.h"
#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

void registerPlumeNetEmailList();

namespace {

struct EmailListTest : ScenarioFixture
{
    void SetUp() override { registerPlumeNetEmailList(); }
    static void fill()
    {
        ProcessConnection::get()->Execute(QStringLiteral(
            "INSERT INTO Net_BookEmail (Lx, Item, bj, tag) VALUES ('行情', '早报', '', ''), ('行情', '晚报', '', ''), "
            "('政策', '新规', '已订阅', ''), ('政策', '这个邮件项目的名字比二十个字符还要长得多一些而且还要更长', '', '')"));
    }
};

// Ticks stay in the batch until another type is chosen; "关闭(&C)" drops
// those made since; "确定(&Y)" stores them.
TEST_F(EmailListTest, TicksAreStoredByAnotherTypeOrOKAndDroppedByClose)
{
    fill();
    run(QStringLiteral(R"S(
sys 7 王
create PlumeNetEmailList.clsNetEmailList
window FrmNetEmailList
expect-said Start * * 订阅邮件
expect-text PickText1 所有的...
expect-enabled cmdPrint 1
expect-text txtItem 早报
expect-text txtKind 行情
check Check1 1
row Grid1 2
check Check1 1
expect-query "SELECT count(*) FROM Net_BookEmail WHERE bj = '已订阅'" 1
choose Combo1 政策
expect-query "SELECT Item FROM Net_BookEmail WHERE bj = '已订阅' ORDER BY rowid" 早报 晚报 新规
expect-text txtItem 新规
row Grid1 2
expect-text txtItem 这个邮件项目的名字比二十个字符还要长得多一些而且还要更长
check Check1 1
click cmdClose
expect-said Bye
expect-query "SELECT count(*) FROM Net_BookEmail WHERE bj = '已订阅'" 3
create PlumeNetEmailList.clsNetEmailList
window FrmNetEmailList
row Grid1 4
check Check1 1
click cmdOK
expect-said Bye
expect-query "SELECT count(*) FROM Net_BookEmail WHERE bj = '已订阅'" 4
)S"));
}

// An empty table: no types, one empty row on which the box does nothing,
// no printing.
TEST_F(EmailListTest, AnEmptyTable)
{
    run(QStringLiteral(R"S(
create PlumeNetEmailList.clsNetEmailList
window FrmNetEmailList
expect-text PickText1 ""
expect-enabled cmdPrint 0
check Check1 1
click cmdOK
expect-query "SELECT count(*) FROM Net_BookEmail" 0
)S"));
}

} // namespace
