/*
 * Plays scripted sessions in the support requests window and compares its messages, visible pages
 * and boxes with what is expected, and then the rows of Net_Message. One test follows a request
 * through the checks to the stored record, the other lists and deletes an answer. Both depend on
 * the unit and network that SetUp puts into the hub.
 */
#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

void registerPlumeNetServeLoca();

namespace {

struct ServeLocaTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeNetServeLoca();
        // The first test finds these values again in UnitID, NetId and NetMc of the stored
        // request; U1 also decides which answers the second test sees.
        clsMemory *hub = runner.hub();
        hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        hub->setSys(HubSys::NetworkName, QStringLiteral("本网"));
    }
};

// The checks in their order; a passed request is kept once.
TEST_F(ServeLocaTest, ARequestIsCheckedAndKeptOnce)
{
    // The steps build on each other: the count is 0 after the answer No, and the same content is
    // then sent with a title. The title also shows "|" and "~" becoming their full-width forms.
    run(QStringLiteral(R"(
create PlumeNetServeLoca.clsNetServeLoca
window FrmNetServeLoca
expect-said Start * * 售后服务及投诉
expect-visible fraFeedback 1
expect-visible fraOnline 0
expect-text pickTo 技术支持中心
set txtContent " \n  "
click cmdSend
expect-message 请写入内容！ 请注意 64
expect-text txtContent ""
set txtContent 打印机不出纸
answer No
click cmdSend
expect-message 邮件无主题，当然您仍可选择<确定>进行发送。 请注意 36
expect-query "SELECT COUNT(*) FROM Net_Message" 0
set txtTitle " a|"
expect-text txtTitle a｜
type txtTitle ~b
expect-text txtTitle a｜～b
click cmdSend
expect-message 信息已保存，尚未发往服务器 请注意 64
click cmdSend
expect-message 该信息已经提交，毋须重复提交 请注意 64
expect-query "SELECT Tag, ToUnitID, tonetid, Head, Heart, NetId, NetMc, UnitID FROM Net_Message" "send_help|server|server|a｜～b|打印机不出纸|N1|本网|U1"
)"));
}

// Only this unit's answers are listed (a Tag with blanks still matches); the
// placeholder row of an empty list takes no delete.
TEST_F(ServeLocaTest, TheOnlinePageListsThisUnitsAnswers)
{
    // Only a1 fits: a2 is for unit U2 and a3 has another Tag. Both must survive the delete.
    ProcessConnection::get()->Execute(QStringLiteral(
        "INSERT INTO Net_Message (MyID, Tag, ToUnitID, Head, Heart, Rq, unit) VALUES "
        "('a1', ' get_help ', 'U1', '答复', '请换纸', '2026-01-02', '供应商'), "
        "('a2', 'get_help', 'U2', '别家', '不列', '2026-01-03', '供应商'), "
        "('a3', 'message', 'U1', '信息', '不列', '2026-01-04', '供应商')"));
    run(QStringLiteral(R"(
create PlumeNetServeLoca.clsNetServeLoca
window FrmNetServeLoca
click CmdSele
expect-visible fraOnline 1
expect-visible fraFeedback 0
expect-text CmdSele 信息反馈(&M)
expect-text txtRead 请换纸
answer Yes
click cmdDelete
expect-message 真的删除吗？ 请确认 36
expect-query "SELECT MyID FROM Net_Message ORDER BY MyID" a2 a3
expect-text txtRead ""
click cmdDelete
expect-no-message
click CmdSele
expect-visible fraFeedback 1
expect-text CmdSele 在线支持(&M)
)"));
}

} // namespace
