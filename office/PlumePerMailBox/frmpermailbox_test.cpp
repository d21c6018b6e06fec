/*
 * Drives the mail window with scripted clicks and then checks the Net_Message rows and the texts
 * collected in nets; the last test calls two Mail helpers without a window. The window tests share
 * a fixture that registers the form and adds three users of other units. Both sending tests begin
 * with the same script, choose their addressees in between and go on with a second script, so they
 * differ in the network values and in who receives the mail.
 */
#include "office/OfficeForm/officetesting.h"

#include "controls/DropTree/droptree.h"
#include "mail.h"

void registerPlumePerMailBox();

namespace {

class Mailbox : public OfficeScenario
{
protected:
    void SetUp() override
    {
        OfficeScenario::SetUp();
        registerPlumePerMailBox();
        // u3 and u4 share unit U3 while u2 is alone in U2, so a mail to all three covers a unit
        // with one addressee and a unit with two. The tree path that choose() takes is dwzl plus
        // the user name, as in 总部\A公司\王二.
        exec(QStringLiteral("INSERT INTO Login_User (UserID, UserName, UnitID, unit, NetMc, dwzl) VALUES "
                            "('u2', '王二', 'U2', 'A公司', '总部', '总部\\A公司'), "
                            "('u3', '孙三', 'U3', 'B公司', '总部', '总部\\B公司'), "
                            "('u4', '李四', 'U3', 'B公司', '总部', '总部\\B公司')"));
    }
    // Looks the control up anew at each call, because the window exists only after a script has
    // created it; without the window the result is null.
    static DropTree *drop()
    {
        QWidget *form = window(QStringLiteral("FrmPerMailBox"));
        return form ? form->findChild<DropTree *>(QStringLiteral("DropTree")) : nullptr;
    }
    void choose(const QStringList &paths)
    {
        ASSERT_NE(drop(), nullptr);
        drop()->SelectPath(paths.join(QLatin1Char('~')));
    }
};

// The first click on cmdSend comes before there is a title and must end at the message. The title
// is then set with blanks around it, and the draft test expects it stored as 周报.
const char *const kWrite = R"(
create PlumePerMailBox.clsPerMailBox
window 个人电子邮箱
expect-node KVTtree 草稿箱
expect-node KVTtree 垃圾箱
click cmdNew
expect-text Frame2 新邮件
click cmdSend
expect-message 请输入邮件的标题！ 提示 64
set txtDat_0 " 周报 "
set txtDat_3 本周工作
)";

} // namespace

TEST_F(Mailbox, WithoutNetworkAMailStaysADraft)
{
    run(QString::fromUtf8(kWrite));
    choose({QStringLiteral("总部\\A公司\\王二")});
    // Answering Yes turns the first send into a saved draft. The second send meets a mail that is
    // already saved, so it expects the plain notice without a question, and Tag stays temp_email.
    run(QStringLiteral(R"(
answer Yes
click cmdSend
expect-message 网络尚未接通,要保存此邮件到草稿箱吗？ 提示 68
expect-query "SELECT Head, Tag, emailzl, ToUnitID, touserid, userID FROM Net_Message" 周报|temp_email|草稿箱|U2|u2|1
expect-text Frame2 草稿箱
click cmdSend
expect-message 网络尚未接通！ 提示 64
expect-query "SELECT Tag FROM Net_Message" temp_email
)"));
    EXPECT_TRUE(nets.isEmpty());
}

TEST_F(Mailbox, SendsOneRowPerAddresseeToItsUnit)
{
    runner.hub()->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    runner.hub()->setSys(HubSys::NetworkName, QStringLiteral("总部"));
    // Mail::routed asks only whether a Login_Unit row exists, so U3 has a route although its
    // inline is '0'.
    exec(QStringLiteral("INSERT INTO Login_Unit (UnitID, inline) VALUES ('U2', '1'), ('U3', '0')"));
    run(QString::fromUtf8(kWrite));
    choose({QStringLiteral("总部\\A公司\\王二"), QStringLiteral("总部\\B公司\\孙三"), QStringLiteral("总部\\B公司\\李四")});
    run(QStringLiteral(R"(
click cmdSend
expect-no-message
expect-query "SELECT count(DISTINCT emailId), count(*), min(Tag), max(emailzl) FROM Net_Message" 1|3|send_email|发件箱
expect-text Frame2 已发送邮件
)"));
    ASSERT_EQ(nets.size(), 3);
    // Field 0 is the unit and field 1 the MyID; from field 2 on, names and values alternate.
    // Column n, counted from 0, has its name at 2 + 2n: tag is column 2 and sits at 6, Heart is
    // column 6 and sits at 14.
    const QStringList first = nets[0].value(2).split(QLatin1Char('~'));
    EXPECT_EQ(nets[0].value(0), QStringLiteral("0"));
    EXPECT_EQ(nets[0].value(1), QStringLiteral("Net_Message"));
    EXPECT_EQ(first.value(0), QStringLiteral("U2"));
    EXPECT_EQ(first.mid(2, 2), (QStringList{QStringLiteral("MyID"), first.value(1)}));
    EXPECT_EQ(first.mid(6, 4), (QStringList{QStringLiteral("tag"), QStringLiteral("get_email"), QStringLiteral("emailzl"),
                                            QStringLiteral("收件箱")}));
    EXPECT_EQ(first.value(14), QStringLiteral("Heart"));
    EXPECT_EQ(first.value(15), QStringLiteral("本周工作"));
    EXPECT_EQ(first.last(), QString()); // address, empty: no "~" after it
    EXPECT_EQ(first.value(first.size() - 2), QStringLiteral("address"));
    EXPECT_TRUE(nets[1].value(2).startsWith(QStringLiteral("U3~")));
    // The MyID part is the row's own identity, of the mail's date form.
    EXPECT_EQ(first.value(1).size() >= 12, true);
}

TEST_F(Mailbox, ReceivedMailThroughTheWastebasketAndBack)
{
    // The operator is the addressee here (touserid '1'), and lx is left unset until the mail goes
    // to the wastebasket.
    exec(QStringLiteral("INSERT INTO Net_Message (MyID, emailId, Tag, emailzl, Head, Heart, Rq, unit, NetMc, UserName, userID, "
                        "touserid, ToUnitID) VALUES ('m1', 'e1', 'get_email', '收件箱', '通知', '内容', '2024-03-05 09:00', "
                        "'B公司', '总部', '孙三', 'u3', '1', 'U1')"));
    run(QStringLiteral(R"(
create PlumePerMailBox.clsPerMailBox
window 个人电子邮箱
node KVTtree 收件箱
node KVTtree 通知
expect-text Frame2 接收邮件
expect-text cmdSele 发件人
expect-text txtDat_1 "总部  B公司"
)"));
    ASSERT_NE(drop(), nullptr);
    EXPECT_EQ(drop()->Text(), QStringLiteral("孙三"));
    // Follows lx through the cycle: the first delete keeps get_email in it, and the restore puts
    // that back into Tag and empties lx. Deleting again from inside the wastebasket asks a
    // different question and removes the row.
    run(QStringLiteral(R"(
node KVTtree 发件箱
click cmdMove
expect-message 收件箱的邮件不能移到发件箱中 请注意 64
answer Yes
click cmdDel
expect-message 真的删除吗？ 请确认 36
expect-query "SELECT Tag, lx, emailzl FROM Net_Message" rubb_email|get_email|垃圾箱
node KVTtree 垃圾箱
node KVTtree 通知
expect-text cmdMove 还原(&M)
click cmdMove
expect-query "SELECT Tag, lx, emailzl FROM Net_Message" get_email||收件箱
node KVTtree 收件箱
node KVTtree 通知
answer Yes
click cmdDel
expect-message 真的删除吗？ 请确认 36
node KVTtree 垃圾箱
node KVTtree 通知
answer Yes
click cmdDel
expect-message 确实要砌底删除这些邮件吗? 请确认 36
expect-query "SELECT count(*) FROM Net_Message" 0
)"));
}

TEST_F(Mailbox, AUserOfTheOwnUnitIsNoAddresseeWhateverTheCaseOfItsUnit)
{
    // The unit is stored as u1 while the query is given U1, so the comparison has to ignore case
    // for 钱一 to be left out.
    exec(QStringLiteral("INSERT INTO Login_User (UserID, UserName, UnitID, unit, NetMc, dwzl) VALUES "
                        "('u1b', '钱一', 'u1', '本部', '总部', '总部\\本部')"));
    QStringList names;
    for (const QStringList &e : Mail::recipientEntries(QStringLiteral("U1")))
        names << e.value(4);
    EXPECT_EQ(names, (QStringList{QStringLiteral("王二"), QStringLiteral("孙三"), QStringLiteral("李四")}));
}

TEST(MailText, ColumnsInTableOrderWithTheReceiversTagAndFolder)
{
    const QList<std::pair<QString, QString>> row = {{"MyID", "m1"}, {"emailId", "e1"}, {"Tag", "send_email"},
                                                    {"emailzl", "发件箱\\旧"}, {"Head", "h"}, {"ToUnitID", "U9"}};
    EXPECT_EQ(Mail::netText(row), QStringLiteral("U9~m1~MyID~m1~emailId~e1~tag~get_email~emailzl~收件箱~Head~h~ToUnitID~U9"));
    EXPECT_EQ(Mail::rootOf(QStringLiteral("收件箱\\A")), QStringLiteral("收件箱"));
    EXPECT_EQ(Mail::rootOf(QStringLiteral("其他")), QString());
}
