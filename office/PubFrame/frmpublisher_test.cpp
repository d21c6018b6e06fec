/*
 * Runs the publisher window for a memo and for laws, the two kinds that treat duplicates
 * differently, and checks the messages, the rows of Net_Message and the files under MyWeb. SetUp
 * registers both forms and gives the hub a network id and name, which Add stores with each entry.
 */
#include "office/OfficeForm/officetesting.h"

#include "common/moften.h"
#include "frmpublisher.h"

#include <QFile>

namespace {

class Publishing : public OfficeScenario
{
protected:
    void SetUp() override
    {
        OfficeScenario::SetUp();
        registerPublisher(Publishers::memo());
        registerPublisher(Publishers::law());
        runner.hub()->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        runner.hub()->setSys(HubSys::NetworkName, QStringLiteral("总部"));
    }
};

} // namespace

// Follows one memo from adding to deleting. It is saved without a date, and an unchanged Change
// stays silent; the edited text is refused until a date is picked. Answering No to the duplicate
// question must leave one row.
TEST_F(Publishing, MemoAddAsksAboutDuplicatesAndPublishes)
{
    run(QStringLiteral(R"(
create PlumePubMemo.clsPubMemo
window 单位备忘录
expect-cell HFlexDat 1 1 ""
click cmdChange
click cmdDel
expect-no-message
set txtTitle " 开会 "
click cmdAdd
expect-message 记录不完整，请重新输入！ 请注意 64
set txtHeart 下午三点
click cmdAdd
expect-no-message
expect-query "SELECT Head, Rq, Heart, NetMc, NetId, FileName, BackFileName FROM Net_Message" 开会||下午三点|总部|N1|Memo-1.htm|Memo_1.htm
expect-text txtTitle 开会
set txtTitle 开会
set txtHeart 下午三点
answer No
click cmdAdd
expect-message 记录已存在,真的要重复添加? 请注意 68
expect-query "SELECT count(*) FROM Net_Message" 1
click cmdChange
expect-no-message
set txtHeart 下午四点
click cmdChange
expect-message 记录不完整，请重新输入！ 请注意 64
click cmdDate
set MonthView1 2024-01-05
expect-text txtDate 2024-01-05
click cmdChange
expect-query "SELECT Rq, Heart FROM Net_Message" 2024-01-05|下午四点
answer Yes
click cmdDel
expect-message 真的删除吗？ 请确认 36
expect-query "SELECT count(*) FROM Net_Message" 0
expect-cell HFlexDat 1 1 ""
)"));
    // Deleting the only memo must remove both its entry page, Memo-1.htm, and the index page,
    // Memo_1.htm.
    EXPECT_FALSE(QFile::exists(mOften::GetAppPath() + QStringLiteral("MyWeb/Memo/Memo_1.htm")));
    EXPECT_FALSE(QFile::exists(mOften::GetAppPath() + QStringLiteral("MyWeb/Memo/Memo-1.htm")));
}

// Titles that differ only in case count as the same: LAW is refused beside Law, even with another
// text.
TEST_F(Publishing, LawsRefuseASecondTitle)
{
    run(QStringLiteral(R"(
create PlumePubLaw.clsPubLaw
window 政策法规
set txtTitle Law
set txtHeart 正文
click cmdAdd
set txtTitle Other
click cmdAdd
expect-no-message
set txtTitle LAW
set txtHeart 另一个
click cmdAdd
expect-message 法规已存在,请不要重复添加 请注意 64
expect-text txtTitle LAW
expect-query "SELECT Head FROM Net_Message ORDER BY rowid" Law Other
)"));
    // Renaming an entry to its own title in another case is no duplicate;
    // to another entry's title it is.
    run(QStringLiteral(R"(
close
create PlumePubLaw.clsPubLaw
window 政策法规
expect-text txtTitle Law
set txtTitle LAW
click cmdChange
expect-no-message
set txtTitle other
click cmdChange
expect-message 法规已存在,请不要重复添加 请注意 64
expect-query "SELECT Head FROM Net_Message ORDER BY rowid" LAW Other
)"));
    // The rename must have reached the published index page too, not just the table; the link's
    // line has to end in CR LF.
    QFile index(mOften::GetAppPath() + QStringLiteral("MyWeb/Zc/Zc_1.htm"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(index.readAll()).contains(QStringLiteral(">LAW</a>\r\n")));
}
