/*
 * Tests the document window from the script level down to the record text. The fixture seeds users
 * in four units, creates a real file to send and replaces the file opener with a recorder. Window
 * tests check recipients in the tree, click through a script, and then look at the pub_file table
 * and at the hub messages collected in nets. The last test calls the DocumentSend functions
 * directly, without a window.
 */
#include "office/OfficeForm/officetesting.h"

#include "common/moften.h"
#include "controls/KVTTree/kvttree.h"
#include "documentsend.h"
#include "frmpubfiles.h"
#include "office/OfficeForm/fileopener.h"

#include <QFile>
#include <QTreeWidgetItem>

void registerPlumePubFiles();

namespace {

class Documents : public OfficeScenario
{
protected:
    void SetUp() override
    {
        OfficeScenario::SetUp();
        registerPlumePubFiles();
        // The two users of U2 are stored with u3 between them, so grouping has to bring them
        // together. User 1 belongs to the operator's own unit and must not be offered as a
        // recipient.
        exec(QStringLiteral("INSERT INTO Login_User (UserID, UserName, UnitID, dwzl) VALUES "
                            "('u2a', '王二', 'U2', '总部\\A公司'), ('u3', '孙三', 'U3', '总部\\B公司'), "
                            "('u2b', '赵二', 'U2', '总部\\A公司'), ('u4', '周四', 'U4', '总部\\C公司'), "
                            "('1', '张三', 'U1', '总部\\本部')"));
        // An empty file is enough, since sending only checks that it exists. The space in its name
        // must survive the whole way.
        QFile f(mOften::GetAppPath() + QStringLiteral("通知 1.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // Opened paths are recorded instead of starting a program.
        FileOpener::setOpener([this](const QString &path) { opened << path; });
    }
    void TearDown() override
    {
        // The recorder holds a pointer to this fixture, so it must be removed before the fixture
        // is destroyed.
        FileOpener::setOpener({});
        OfficeScenario::TearDown();
    }
    static FrmPubFiles *form() { return window<FrmPubFiles>(QStringLiteral("FrmPubFiles")); }
    // Checks a whole unit folder, which also selects the users below it. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void check(const QString &unitPath)
    {
        QTreeWidgetItem *n = form()->unitTree()->tree()->node(unitPath);
        ASSERT_NE(n, nullptr);
        n->setCheckState(0, Qt::Checked);
    }
    QStringList opened;
};

} // namespace

TEST_F(Documents, SendsOneFilePerUnitOnLineAndKeepsOneOutboxRow)
{
    // U4 is off line, so its user must be missing from the names, the row and the messages
    // although the unit is checked.
    exec(QStringLiteral("INSERT INTO Login_Unit (UnitID, inline) VALUES ('U2', '1'), ('U3', '1'), ('U4', '0')"));
    const QString path = mOften::GetAppPath() + QStringLiteral("通知 1.txt");
    run(QStringLiteral(R"(
clock "2024-03-05 09:30:00"
create PlumePubFiles.clsPubFiles
window 公文处理
expect-node FileTree 发件箱
expect-node FileTree 收件箱
click cmdSend
expect-message 请选择要发送的文件 提示 64
answer-file "通知 1.txt"
click cmdFile
click cmdSend
expect-message 请选择收件人 请注意 64
)"));
    for (const char *unit : {"总部\\A公司", "总部\\B公司", "总部\\C公司"})
        check(QString::fromUtf8(unit));
    // The padded subject must be stored trimmed. Names come unit by unit, both users of U2 before
    // the one of U3. Only the first 14 characters of DTime are compared, up to the hour, so
    // minutes passing on the clock do no harm.
    run(QStringLiteral(R"(
set TxtDat_0 " 通知 "
click cmdSend
expect-message 已成功发送给：王二,赵二,孙三 提示 64
expect-query "SELECT FileName, FileTitle, tousername, filezl, userid, substr(DTime, 1, 14), Tag FROM pub_file" "通知 1.txt|通知|王二,赵二,孙三|发件箱|1|2024-03-05 09:|1"
expect-text TxtDat_3 王二,赵二,孙三
)"));
    ASSERT_EQ(nets.size(), 2);
    EXPECT_EQ(nets[0].value(0), QStringLiteral("SendFile"));
    EXPECT_EQ(nets[0].value(1), path);
    const QStringList first = nets[0].value(2).split(QLatin1Char('~'));
    // 26 fields are the unit id, the empty field after it and twelve pairs. Pairs start at index
    // 2, so the fifth key, FileZl, is at 10 and the eleventh, ToUserID, at 22.
    ASSERT_EQ(first.size(), 26);
    EXPECT_EQ(first.mid(0, 3), (QStringList{QStringLiteral("U2"), QString(), QStringLiteral("FileName")}));
    EXPECT_EQ(first.value(3), QStringLiteral("通知 1.txt"));
    EXPECT_EQ(first.value(10), QStringLiteral("FileZl"));
    EXPECT_EQ(first.value(11), QStringLiteral("收件箱"));
    EXPECT_EQ(first.value(22), QStringLiteral("ToUserID"));
    EXPECT_EQ(first.value(23), QStringLiteral("u2a,u2b"));
    EXPECT_EQ(first.value(25), QString());
    EXPECT_TRUE(nets[0].value(2).endsWith(QStringLiteral("~ToUserName~")));
    EXPECT_TRUE(nets[1].value(2).startsWith(QStringLiteral("U3~~")));
    // The recipients stay checked.
    EXPECT_FALSE(form()->unitTree()->checkItem().isEmpty());
}

// No Login_Unit row is inserted here, so the checked unit counts as off line and the sending must
// stop before the insert.
TEST_F(Documents, NoUnitOnLineSavesNothing)
{
    run(QStringLiteral(R"(
create PlumePubFiles.clsPubFiles
window 公文处理
answer-file "通知 1.txt"
click cmdFile
)"));
    check(QStringLiteral("总部\\A公司"));
    run(QStringLiteral(R"(
click cmdSend
expect-message 收件人所在的公司不在网络中，不能发送公文！ 提示 64
expect-query "SELECT count(*) FROM pub_file" 0
)"));
    EXPECT_TRUE(nets.isEmpty());
}

TEST_F(Documents, InboxRowsMoveWithinTheirRootAndDeleteKeepsTheRow)
{
    // The inbox rows name the operator only in ToUserID and have no userid, so they are listed
    // through the second half of the condition.
    exec(QStringLiteral("INSERT INTO pub_file (MyID, FileName, filedir, filezl, FileTitle, filesender, ToUserID, Tag) VALUES "
                        "('r1', '收到.txt', ?, '收件箱', '来文', '王二', '1', 1), "
                        "('r2', '旧.txt', '/nowhere/旧.txt', '收件箱\\旧', '旧文', '王二', '1', 1), "
                        "('s1', '发出.txt', '/x', '发件箱', '发文', '张三', '', 1)"),
         {Variant(mOften::GetAppPath() + QStringLiteral("通知 1.txt"))});
    // r1 is first sent towards the outbox, which must leave it in place, then into the inbox
    // subfolder, which must work. After deletion its row still exists with Tag 0, and it stays
    // hidden when the window is created anew.
    run(QStringLiteral(R"(
create PlumePubFiles.clsPubFiles
window 公文处理
node FileTree 收件箱
node FileTree 收到.txt
expect-text TxtDat_0 来文
expect-text TxtDat_3 王二
expect-text Label3 发送者:
expect-enabled cmdSend 0
click cmdOpen
node FileTree 发件箱
click cmdMove
expect-query "SELECT filezl FROM pub_file WHERE MyID = 'r1'" 收件箱
node FileTree 旧
click cmdMove
expect-query "SELECT filezl FROM pub_file WHERE MyID = 'r1'" 收件箱\旧
node FileTree 收到.txt
answer Yes
click cmdDel
expect-message 真的删除吗？ 请确认 36
expect-query "SELECT Tag FROM pub_file WHERE MyID = 'r1'" 0
expect-node FileTree 收到.txt 0
close
create PlumePubFiles.clsPubFiles
window 公文处理
expect-node FileTree 收到.txt 0
)"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(Documents, UnitsCompareByTheTextRule)
{
    // A user of the own unit stored as "u1" is no recipient; "U2" and "u2"
    // are one unit, sent one file.
    exec(QStringLiteral("INSERT INTO Login_User (UserID, UserName, UnitID, dwzl) VALUES "
                        "('u1b', '钱一', 'u1', '总部\\本部'), ('u2c', '吴二', 'u2', '总部\\A公司')"));
    exec(QStringLiteral("INSERT INTO Login_Unit (UnitID, inline) VALUES ('U2', '1')"));
    run(QStringLiteral("create PlumePubFiles.clsPubFiles\nwindow 公文处理\n"));
    EXPECT_EQ(form()->unitTree()->tree()->node(QStringLiteral("总部\\本部")), nullptr);
    EXPECT_NE(form()->unitTree()->tree()->node(QStringLiteral("总部\\A公司")), nullptr);
    // The ids differ in the case of their units, yet one group must hold both, in the order given.
    const DocumentSend::Plan plan = DocumentSend::planSend(QStringLiteral("u2a~u2c~"));
    ASSERT_EQ(plan.groups.size(), 1);
    EXPECT_EQ(plan.groups.first().userIds, (QStringList{QStringLiteral("u2a"), QStringLiteral("u2c")}));
}

TEST(DocumentSend, RecordTextAndNames)
{
    DocumentSend::Document d;
    d.path = QStringLiteral("/home/a~b/x~y.txt");
    d.subject = QStringLiteral("主题");
    d.summary = QStringLiteral(" 摘要 ");
    d.senderName = QStringLiteral("张三");
    d.senderId = QStringLiteral("1");
    d.sent = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 1));
    // Every "~" in the path is replaced, in the directory as well as in the name. The spaces
    // around the summary are kept.
    EXPECT_EQ(DocumentSend::recordText(d, QStringLiteral("ID"), {QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("FileName~x～y.txt~FileDir~/home/a～b/x～y.txt~FileTitle~主题~FileInf~ 摘要 ~FileZl~收件箱~"
                             "FileSender~张三~MyId~ID~Tag~1~DTime~2024-03-05 09:30:01~UserID~1~ToUserID~a,b~ToUserName~"));
    EXPECT_EQ(DocumentSend::fileNameOf(QStringLiteral("/a/b/c.doc")), QStringLiteral("c.doc"));
    EXPECT_FALSE(DocumentSend::forbiddenName(QStringLiteral("c.doc")));
    // "/" is not tried, because fileNameOf never returns a name that contains one.
    for (const char *bad : {"a?.doc", "a*", "a|b", "<a>", "a\"b"})
        EXPECT_TRUE(DocumentSend::forbiddenName(QString::fromUtf8(bad))) << bad;
}
