/*
 * Drives both publishing forms through scripted scenarios and compares the messages, the boxes and
 * the stored Net_Message row. SetUp() registers the two forms and gives the hub a fixed identity
 * before a script creates a window.
 */
#include "network/NetPublishForm/netpublishform.h"
#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"

#include <gtest/gtest.h>

namespace {

struct PublishTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPublishForm(PublishSpecs::advertisement());
        registerPublishForm(PublishSpecs::businessInfo());
        clsMemory *hub = runner.hub();
        // These three values come back as N1, 本网 and U1 in the NetId, NetMc and UnitID columns
        // that the advertisement test queries.
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        hub->setSys(HubSys::NetworkName, QStringLiteral("本网"));
        hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    }
};

// The checks in their order, the count box's key rule, and a passed send
// kept once: a second one of the same request is refused.
TEST_F(PublishTest, AnAdvertisementIsCheckedAndKeptOnce)
{
    // The order matters: the blank text is refused while the count is filled, then the count is
    // refused while the text is filled. The stored text is 内容 without its outer spaces, and the
    // query expects a single row after two sends.
    run(QStringLiteral(R"(
create PlumeNetPutBill.clsNetPutBill
window FrmNetPutBill
expect-said Start * * 发布广告
set txtdat_1 标题
type txtdat_0 3
set txtdat_2 " \n  "
click cmdSend
expect-message 请检查是否填写完整信息！ 提示信息 64
expect-text txtdat_2 ""
set txtdat_2 " 内容 "
set txtdat_0 ""
type txtdat_0 a1{Backspace}x2
expect-text txtdat_0 2
set txtdat_0 "x7"
expect-text txtdat_0 ""
click cmdSend
expect-message 请检查是否填写完整信息！ 提示信息 64
type txtdat_1 "~b"
expect-text txtdat_1 标题～b
type txtdat_0 12
click cmdSend
expect-message 信息已保存，尚未发往服务器 提示信息 64
expect-text txtdat_1 标题～b
click cmdSend
expect-message 该信息已经提交，毋须重复提交 提示信息 64
expect-query "SELECT Tag, ToUnitID, tonetid, Head, Heart, Count, NetId, NetMc, UnitID FROM Net_Message" "send_gg|server|server|标题～b|内容|12|N1|本网|U1"
type txtdat_2 {Esc}
expect-window FrmNetPutBill 0
)"));
}

TEST_F(PublishTest, BusinessInformationHasNoCountAndEmptiesItsBoxes)
{
    // Escape is typed before the send to show that this form stays open. The coalesce lets the row
    // match whether the missing count is stored as NULL or as an empty text.
    run(QStringLiteral(R"(
create PlumeNetBizInfo.clsNetBizInfo
window FrmNetBizInfo
expect-visible txtdat_0 0
set txtdat_1 " 新品 "
set txtdat_2 上市
type txtdat_1 {Esc}
expect-window FrmNetBizInfo 1
click cmdSend
expect-message 信息已保存，尚未发往服务器 提示信息 64
expect-text txtdat_1 ""
expect-text txtdat_2 ""
expect-query "SELECT Tag, Head, Heart, coalesce(Count, '') FROM Net_Message" "send_mess|新品|上市|"
)"));
}

} // namespace
