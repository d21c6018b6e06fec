/*
 * Exercises the message rules on two levels: the engine's functions with hand-made rows, and the
 * FrmICQ window through scenario scripts. The window tests share a fixture that registers the
 * component and fills Net_icq and Login_Unit, then mix script steps with SQL updates made while
 * the window is open. What the window sends is caught from the hub's messages, and its timed
 * refresh is driven by a clock the test moves by hand.
 */
#include "icqengine.h"

#include "controls/DropTree/droptree.h"

#include "scenariofixture.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeSuperData/connection.h"
#include "platform/vbhelpers.h"
#include "testenv.h"

#include <QTest>

#include <gtest/gtest.h>

void registerPlumeICQ();

namespace {

using Icq::TreeChange;

// The id doubles as the unit's name and sjdw stays empty, so unit("A", "王") has the path 总部\A\王
// with no leading part.
Icq::UnitRow unit(const char *id, const char *user, const char *online = "1")
{
    return {QString::fromUtf8(id), QString(), QStringLiteral("总部"), QString::fromUtf8(id), QString::fromUtf8(user),
            QString::fromUtf8(online)};
}

// Three refreshes: units come online, one changes its operator, one goes
// offline, one loses its row (and stays), one loses its operator.
TEST(IcqEngine, TheRecipientTreeFollowsTheUnitsOnline)
{
    // Carried from one refresh to the next, so the expectations below depend on their order.
    QList<Icq::KnownOperator> known;
    QList<Icq::UnitRow> all{unit("A", "王"), unit("B", "李"), unit("C", "赵")};
    EXPECT_EQ(Icq::refresh(known, all, all),
              (QList<TreeChange>{{1, "总部\\A\\王"}, {1, "总部\\B\\李"}, {1, "总部\\C\\赵"}}));
    EXPECT_TRUE(Icq::refresh(known, all, all).isEmpty());

    // A has a new operator, B a blank online column and C no operator. Only A is passed as online,
    // yet B and C are deleted because their rows in the full list say so.
    all = {unit("A", "孙"), unit("B", "李", ""), unit("C", "")};
    const QList<Icq::UnitRow> online{all.first()};
    // The deletions carry the remembered paths: C is still named with 赵, although its row has no
    // operator any more.
    EXPECT_EQ(Icq::refresh(known, online, all),
              (QList<TreeChange>{{2, "总部\\A\\孙"}, {3, "总部\\B\\李"}, {3, "总部\\C\\赵"}}));
    ASSERT_EQ(known.size(), 1);
    EXPECT_EQ(known.first().name, QStringLiteral("孙"));

    // A unit without a row stays.
    known.append({"D", "周", "总部\\D\\周"});
    EXPECT_TRUE(Icq::refresh(known, online, all).isEmpty());
    EXPECT_EQ(known.size(), 2);
    EXPECT_EQ(Icq::operatorPath("上级", "网", "单位", "人"), QStringLiteral("上级\\网\\单位\\人"));
}

TEST(IcqEngine, RecordTextFilterAndHistory)
{
    // The text has outer blanks and a "~": the blanks are trimmed and the "~" is replaced, or it
    // would read as one more separator. The empty value after "read" is what puts two "~" side by
    // side.
    Icq::Outgoing m{"U2", "id1", "  你好~ ", "甲公司", "总部", "王", "2026-01-02 03:04:05"};
    EXPECT_EQ(Icq::recordText(m), QStringLiteral("U2~id1~unit~甲公司~text~你好｜~read~~date~2026-01-02 03:04:05~"
                                                 "netmc~总部~myid~id1~username~王"));
    EXPECT_EQ(Icq::filterInput(QStringLiteral(" a~b|c'd ")), QStringLiteral("a～b｜c＇d"));
    // Without a special character the text comes back with its blanks, unlike the line above,
    // where they are trimmed.
    EXPECT_EQ(Icq::filterInput(QStringLiteral(" plain ")), QStringLiteral(" plain "));
    EXPECT_EQ(Icq::withoutBlanks(QStringLiteral(" \r\n \n")), QString());

    // Newest in front; past the limit the box starts again.
    const QList<Icq::HistoryRow> rows{{"d1", "n", "u", "a", " one "}, {"d2", "n", "u", "b", "two"}};
    EXPECT_EQ(Icq::historyText(rows), QStringLiteral("[d2]\nn u b:\ntwo\n\n[d1]\nn u a:\none\n\n"));
    QList<Icq::HistoryRow> many;
    for (int i = 0; i < 500; ++i)
        many.append({"2026-01-01 00:00:00", "总部", "单位", "王", QString(20, QLatin1Char('x'))});
    const QString box = Icq::historyText(many);
    // One entry is 53 characters: 19 + 2 + 2 + 1 + 20 for the fields and 9 for the punctuation.
    // 113 entries make 5989 and fit; the 114th makes 6042 and empties the box. 500 rows are four
    // such rounds of 114 and 44 entries left over.
    const int entry = int(Icq::historyText(many.mid(0, 1)).size());
    EXPECT_LE(box.size(), 6000);
    EXPECT_EQ(box.size() % entry, 0); // whole entries only
    EXPECT_EQ(box.size(), (500 % (6000 / entry + 1)) * entry);
}

struct IcqTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeICQ();
        // One read message followed by two unread ones, so the window has to open on m2 and not on
        // the first or the last row.
        exec("INSERT INTO Net_icq (MyId, unit, netmc, username, Text, Date, read) VALUES "
             "('m1', '甲公司', '总部', '王', '第一', '2026-01-01 08:00:00', '已读'), "
             "('m2', '乙公司', '总部', '李', '第二', '2026-01-01 09:00:00', ''), "
             "('m3', '乙公司', '总部', '李', '第三', '2026-01-01 10:00:00', '')");
        // Only U2 is both online and with an operator: U3 lacks the operator and U4 is offline.
        // The tree therefore starts with 李 alone.
        exec("INSERT INTO Login_Unit (UnitID, Netmc, Unit, UserName, inline) VALUES "
             "('U2', '总部', '乙公司', '李', '1'), ('U3', '总部', '丙公司', '', '1'), ('U4', '总部', '丁公司', '周', '')");
    }
    static void exec(const char *sql) { ProcessConnection::get()->Execute(QString::fromUtf8(sql)); }
    // The Net messages the window says.
    void listen()
    {
        ASSERT_NE(runner.hub(), nullptr);
        // The three values are joined with "|", which is why the first "~" part of a caught record
        // also holds the two values said before it.
        QObject::connect(runner.hub(), &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             if (label.compare(QStringLiteral("Net"), Qt::CaseInsensitive) == 0)
                                 said << one.toText() + QLatin1Char('|') + two.toText() + QLatin1Char('|') +
                                             three.toText();
                         });
    }
    // Time for the refresh test passes through advance(), so fifteen seconds cost no real waiting.
    KVTtimerSupport::ManualClock clock;
    QStringList said;
};

// Paging: the first unread is shown and marked, ">>" marks each in turn,
// "<<" marks nothing; the history lists what was read and deletes it.
TEST_F(IcqTest, MessagesArePagedMarkedReadListedAndDeleted)
{
    // Opening marks m2 at once, and paging past either end stays on the same message. m4 arrives
    // unread after m3 was read, so the history leaves it out and the first delete spares it; it
    // goes with the second delete, after it has been shown.
    run(QStringLiteral(R"S(
sys 7 王
create PlumeICQ.clsICQ
window FrmICQ
expect-said Start * * ICQ
expect-visible panel_1 1
expect-text txtHead "2026-01-01 09:00:00\n总部\n乙公司\n李"
expect-text txtMessage 第二
expect-query "SELECT MyId FROM Net_icq WHERE read = '已读' ORDER BY MyId" m1 m2
click cmdPrev
expect-text txtMessage 第一
click cmdPrev
expect-text txtMessage 第一
click cmdNext
expect-text txtMessage 第二
click cmdNext
expect-text txtMessage 第三
click cmdNext
expect-text txtMessage 第三
expect-query "SELECT count(*) FROM Net_icq WHERE read = ''" 0
exec "INSERT INTO Net_icq (MyId, unit, netmc, username, Text, Date, read) VALUES ('m4', '甲公司', '总部', '王', '第四', 'x', '')"
click picButton_2
expect-visible panel_1 0
expect-text txtHistory "[2026-01-01 10:00:00]\n总部 乙公司 李:\n第三\n\n[2026-01-01 09:00:00]\n总部 乙公司 李:\n第二\n\n[2026-01-01 08:00:00]\n总部 甲公司 王:\n第一\n\n"
click cmdDelete
expect-text txtHistory ""
expect-query "SELECT MyId FROM Net_icq" m4
click picButton_1
expect-text txtMessage 第四
click cmdFilter
expect-text cmdFilter 所有
click cmdDelete
expect-query "SELECT count(*) FROM Net_icq" 0
click picButton_1
expect-text txtMessage ""
click picButton_0
expect-said Bye
)S"));
}

// Sending: the answer to the shown message's sender picked at once, the
// refusals, the filter, Ctrl+S and the record said on the hub; nothing for
// a unit gone offline.
TEST_F(IcqTest, SendingRefusesThenSaysTheRecord)
{
    // Connected before the first script, so that a record said too early would be counted as well.
    listen();
    // The operator's name, sys 7, is left unset here on purpose: the first send below must be
    // refused for want of it.
    run(QStringLiteral(R"S(
sys 5 甲公司
sys 3 总部
create PlumeICQ.clsICQ
window FrmICQ
click picButton_3
expect-visible panel_3 1
expect-visible panel_1 0
)S"));
    // The message shown is from 李 at U2, who is online.
    auto *tree = runner.currentWindow()->findChild<DropTree *>("treeTo");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Text(), QStringLiteral("李"));
    // Blanks and a line break alone count as no message, and that refusal also empties the box.
    // The typed "~" is already replaced in the box, before anything is sent.
    run(QStringLiteral(R"S(
click cmdSend
expect-message 你所登陆的用户名已不存在！ 警告 64
sys 7 王
type txtInput " {Enter} "
click cmdSend
expect-message 请确定你要输入的内容 请注意 64
expect-text txtInput ""
type txtInput "在吗~"
expect-text txtInput 在吗～
)S"));
    QWidget *input = runner.currentWindow()->findChild<QWidget *>("txtInput");
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return !said.isEmpty(); }));
    // Sixteen parts come out only if no "~" of the message survived. The identity stands at 1 and
    // again at 13, as the value after "myid".
    const QStringList parts = said.first().split(QLatin1Char('~'));
    ASSERT_EQ(parts.size(), 16) << said.first().toStdString();
    EXPECT_EQ(parts.at(0), QStringLiteral("0|Net_icq|U2"));
    // The identity begins with the day of sending; the rest of it is left open here.
    EXPECT_TRUE(parts.at(1).startsWith(vb::now().toString("yyyyMMdd"))) << parts.at(1).toStdString();
    EXPECT_EQ(parts.at(1), parts.at(13));
    EXPECT_EQ(parts.mid(2, 4), (QStringList{"unit", "甲公司", "text", "在吗～"}));
    EXPECT_EQ(parts.at(15), QStringLiteral("王"));
    run(QStringLiteral("expect-text txtInput \"\""));

    // U2 goes offline before the next send: the notice, nothing said.
    exec("UPDATE Login_Unit SET inline = '' WHERE UnitID = 'U2'");
    run(QStringLiteral("type txtInput 再见\nclick cmdSend\nexpect-text txtInput \"\""));
    EXPECT_EQ(said.size(), 1);

    // No recipient.
    tree->setText(QString());
    run(QStringLiteral("type txtInput 喂\nclick cmdSend\nexpect-message 请输入要发送的对象 请注意 64\nexpect-text txtInput 喂"));
}

// The recipient tree within one refresh period: an operator who logs on is
// added, one whose unit changes operator keeps one entry, one who logs off
// goes.
TEST_F(IcqTest, TheRecipientTreeRefreshesEveryFifteenSeconds)
{
    run(QStringLiteral(R"S(
create PlumeICQ.clsICQ
window FrmICQ
expect-node treeTo 李
expect-node treeTo 周 0
)S"));
    // Both updates wait for the same refresh: 周 has to be added and 李 replaced by 钱 in one go.
    exec("UPDATE Login_Unit SET inline = '1' WHERE UnitID = 'U4'");
    exec("UPDATE Login_Unit SET UserName = '钱' WHERE UnitID = 'U2'");
    // One second short of the period nothing may have changed yet; the next 1000 ms complete it.
    clock.advance(14000);
    run(QStringLiteral("expect-node treeTo 周 0"));
    clock.advance(1000);
    run(QStringLiteral("expect-node treeTo 周\nexpect-node treeTo 钱\nexpect-node treeTo 李 0"));
    exec("UPDATE Login_Unit SET inline = '' WHERE UnitID = 'U4'");
    clock.advance(15000);
    run(QStringLiteral("expect-node treeTo 周 0\nexpect-node treeTo 钱"));
}

} // namespace
