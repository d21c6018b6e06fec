#include "scenariofixture.h"
#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

void registerPlumeNetTotalInfo();

namespace {

struct TotalInfoTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeNetTotalInfo();
        ProcessConnection::get()->Execute(QStringLiteral(
            "INSERT INTO Net_Message (MyID, Tag, lx, Head, Heart, Rq, unit, address) VALUES "
            "('m1', 'message', 'message_gs', '股评', '大盘上涨', '2026-01-02', '总部', ' http://example/gs '), "
            "('m2', ' message ', 'message_hy', '行业', '新规', '2026-01-03', '总部', ''), "
            "('m3', 'message', 'message_zh', '综合', '综述', '2026-01-04', '总部', ''), "
            "('m4', 'get_help', 'message_gs', '答复', '不列', '2026-01-05', '总部', 'x')"));
    }
};

// A category's window lists only its items under its title; "更多的(&L)"
// opens the browser on the item's own address.
TEST_F(TotalInfoTest, ACategoryListsItsItemsAndMoreOpensTheItemsAddress)
{
    run(QStringLiteral(R"(
create PlumeNetTotalInfo.clsNetTotalInfo message_gs
window FrmNetTotalInfo
expect-said Start * * 股市行情
expect-visible pickKind 0
expect-text txtHeart 大盘上涨
expect-enabled cmdMore 1
click cmdMore
expect-said Call * PlumeNetBrowSer.clsNetBrowSer http://example/gs
say Active 1
expect-text txtHeart 大盘上涨
answer No
click cmdDelete
expect-message 真的删除吗？ 请确认 36
answer Yes
click cmdDelete
expect-message 真的删除吗？ 请确认 36
expect-query "SELECT MyID FROM Net_Message ORDER BY MyID" m2 m3 m4
expect-text txtHeart ""
expect-enabled cmdMore 0
click cmdDelete
expect-no-message
)"));
}

// All categories: every item, "message_zh" ones too; the chooser narrows to
// one category and has no entry of its own for general information.
TEST_F(TotalInfoTest, AllCategoriesAndTheChooser)
{
    run(QStringLiteral(R"(
create PlumeNetTotalInfo.clsNetTotalInfo message_zh
window FrmNetTotalInfo
expect-said Start * * 综合信息
expect-visible pickKind 1
expect-text pickKind 所有，所有的……
expect-text txtHeart 大盘上涨
choose Combo1 行业信息
expect-text txtHeart 新规
expect-enabled cmdMore 0
choose Combo1 所有，所有的……
expect-text txtHeart 大盘上涨
)"));
}

} // namespace
