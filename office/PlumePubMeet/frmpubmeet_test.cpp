/*
 * Drives the meeting window through scripts that set boxes, click buttons and check the messages,
 * the box texts and the rows of pub_meeting. SetUp prepares the office scenario first and then
 * registers the form, so that a script can create it by its program id.
 */
#include "office/OfficeForm/officetesting.h"

void registerPlumePubMeet();

namespace {

class Meetings : public OfficeScenario
{
protected:
    void SetUp() override
    {
        OfficeScenario::SetUp();
        registerPlumePubMeet();
    }
};

} // namespace

// The stored text keeps its outer blanks, yet adding 议程 beside " 议程 " is refused, so blanks do not
// make a meeting different. Changing Weekly to WEEKLY passes, because a record is no duplicate of
// itself.
TEST_F(Meetings, AddChangeDeleteWithTheirMessages)
{
    run(QStringLiteral(R"(
create PlumePubMeet.clsPubMeet
window 会议安排
set txtHead 周会
click cmdAdd
expect-no-message
click Picture1_0
click cmdAdd
expect-message 记录不完整，请重新输入！ 请注意 64
set txtHeart " 议程 "
set txtPlace 一楼
clock "2024-03-05 09:07:00"
click cmdTime
set MonthView1 2024-03-06
expect-text txtTime "2024-03-06 09:07"
click cmdAdd
expect-query "SELECT meethead, meetDd, meettime, meetheart, meetlx FROM pub_meeting" "周会|一楼|2024-03-06 09:07| 议程 |新建项目1"
expect-text txtHead ""
click cmdChange
click cmdDel
expect-no-message
node KVTtree1 周会
expect-text txtPlace 一楼
click cmdChange
expect-no-message
set txtHeart 议程
click cmdAdd
expect-message 会议已安排,请不要重复添加 请注意 64
set txtHead Weekly
click cmdAdd
expect-query "SELECT count(*) FROM pub_meeting" 2
node KVTtree1 Weekly
set txtHead WEEKLY
click cmdChange
expect-no-message
expect-query "SELECT meethead FROM pub_meeting ORDER BY rowid" 周会 WEEKLY
node KVTtree1 WEEKLY
set txtHead 周会
set txtHeart " 议程 "
click cmdChange
expect-message 会议已安排,请不要重复修改 请注意 64
answer No
click cmdDel
expect-message 真的删除吗？ 请确认 36
expect-query "SELECT count(*) FROM pub_meeting" 2
answer Yes
click cmdDel
expect-message 真的删除吗？ 请确认 36
expect-query "SELECT meethead FROM pub_meeting" 周会
expect-node KVTtree1 WEEKLY 0
)"));
}

TEST_F(Meetings, SeparatorsAndEnterOrder)
{
    run(QStringLiteral(R"(
create PlumePubMeet.clsPubMeet
window 会议安排
type txtHead a~b|c'd
expect-text txtHead abcd
set txtPlace "x|y"
expect-text txtPlace ""
type txtRen {Enter}
)"));
    // Enter in the participants box, the last of the one-line boxes, must wrap round to the title.
    auto *head = QApplication::focusWidget();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->objectName(), QStringLiteral("txtHead"));
}
