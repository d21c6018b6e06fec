// The network windows used by an operator at one unit while another unit
// runs: each unit a suite of its own as a process (units C and P of the
// test network), the windows driven by scenario scripts in the unit where
// they open. What the window says reaches that unit's network client, and
// its effect is seen at the other unit.

#include "unitnetwork.h"

#include "network/NetWindows/commpower.h"
#include "office/PlumePubFiles/documentsend.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace UnitNetwork;

namespace {

// Runs a script in a driven unit; the test stops at its first failing line.
#define DRIVE(unit, script)                                                                                        \
    do {                                                                                                           \
        const QString failed = (unit).drive(script);                                                               \
        ASSERT_TRUE(failed.isEmpty()) << (unit).identity().id.toStdString() << ": " << failed.toStdString();       \
    } while (0)

// C has logged in at its server P: each knows the other.
bool loggedIn(Network &net)
{
    return TestEnv::waitUntil([&] {
        return net["C"].count("Login_Unit", "UnitID = 'P'") == 1 && net["P"].count("Login_Unit", "UnitID = 'C' AND inline = '1'") == 1;
    }, 60000);
}

// Starts the network's units, those named driven, and waits until C has
// logged in at P.
bool startLoggedIn(Network &net, const QStringList &driven)
{
    for (const QString &id : driven)
        net[id].setDriven(true);
    return net.startAll() && loggedIn(net);
}

// The popup program showed this text for the unit at `home`: its command
// line, found in the process table while it shows (a second at least).
bool popupShown(const QString &home, const QString &text)
{
    const QByteArray want = text.toUtf8(), homeEntry = "PLUME_HOME=" + home.toUtf8() + '\0';
    auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    return TestEnv::waitUntil([&] {
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &pid : pids) {
            if (!pid.front().isDigit())
                continue;
            // The popup program takes its text on its standard input.
            const QByteArray command = read(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (command.contains("KVTsay") && read(QStringLiteral("/proc/%1/fd/0").arg(pid)).contains(want)
                && read(QStringLiteral("/proc/%1/environ").arg(pid)).contains(homeEntry))
                return true;
        }
        return false;
    }, 5000);
}

} // namespace

// The operator at C chooses a server on the local network in the server
// address window: C's client leaves the address it could not reach and logs
// in at P on the local network's port.
TEST(NetworkWindowsAtTwoUnits, ALocalAddressMovesTheConnection)
{
    Network net({"P", "C"}, 7087);
    UnitProcess &c = net["C"], &p = net["P"];
    c.setServer(net.block + QStringLiteral("7"), 7087); // nobody there
    c.setDriven(true);
    ASSERT_TRUE(net.startAll()) << "port 7087 is taken on " << net.block.toStdString();
    DRIVE(c, QStringLiteral("login 王"));
    EXPECT_EQ(p.count("Login_Unit", "UnitID = 'C'"), 0);

    DRIVE(c, QStringLiteral(R"(
create PlumeBaseAddress.clsBaseAddress
window FrmBaseAddress
click optKind_2
click cmdNext
set cboAddress_2 " %1 "
click cmdNext
answer Yes
click cmdSave
expect-message 服务器地址的更改将导致数据通讯的转移，并且立即执行，您考虑清楚了吗？ 请确认 36
expect-window FrmBaseAddress 0
expect-query "SELECT Address, Port FROM TSDZ_ServerAddress WHERE Tag = '当前使用'" "%1|7087"
)")
                 .arg(net.address("P")));
    EXPECT_TRUE(c.heardNet("ServerChange"));
    EXPECT_TRUE(loggedIn(net));
}

// A new folder made and entered in C's receive folder window becomes the
// folder C's client files a document from P into, at once.
TEST(NetworkWindowsAtTwoUnits, ADocumentLandsInANewlyChosenFolder)
{
    Network net({"P", "C"});
    UnitProcess &c = net["C"], &p = net["P"];
    ASSERT_TRUE(startLoggedIn(net, {"C"}));

    const QString temp = QDir::cleanPath(c.home()) + QStringLiteral("/temp");
    const QString folder = temp + QStringLiteral("/收件");
    // A folder's entry in the folder list: two blanks per level below the root.
    const QString entry = QString(QDir::cleanPath(folder).count(QLatin1Char('/')) * 2, QLatin1Char(' ')) + QStringLiteral("收件");
    DRIVE(c, QStringLiteral(R"(
login 王
create PlumeBaseInfoIncept.clsBaseInfoIncept
window FrmBaseInfoIncept
expect-query "SELECT pathname FROM Login_Self" "%1"
answer-input 收件
click cmdNew
expect-message "创建 %2 文件夹成功" 请注意: 0
choose dirList "%3"
type dirList {Enter}
click cmdOK
expect-window FrmBaseInfoIncept 0
expect-query "SELECT pathname FROM Login_Self" "%2"
)")
                 .arg(temp, folder, entry));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return c.heardNet("FilePathChange", folder); }));

    const QString path = p.home() + QStringLiteral("/盘点.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stocktake tomorrow");
    }
    const DocumentSend::Document doc{path, QStringLiteral("盘点"), QString(), QStringLiteral("赵"), QStringLiteral("u9"),
                                     QDateTime(QDate(2026, 12, 1), QTime(9, 0))};
    ASSERT_TRUE(p.say("Net", "SendFile", path, "C~~" + DocumentSend::recordText(doc, "f1", {"u1"})));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return c.count("pub_file") == 1; }, 60000));
    const QString stored = c.one("SELECT filedir FROM pub_file");
    EXPECT_EQ(QFileInfo(stored).absolutePath(), folder);
    QFile f(stored);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << stored.toStdString();
    EXPECT_EQ(f.readAll(), QByteArray("stocktake tomorrow"));
}

// Instant messages between the operators of P and C: C's operator appears
// in P's recipient tree, a change of operator at C shows there within one
// refresh (one entry, the new name), a message reaches C's window unread and
// is shown there, and a message to C gone off line is refused with the
// popup notice and queued nowhere.
TEST(NetworkWindowsAtTwoUnits, InstantMessagesFollowTheOtherUnitsOperator)
{
    Network net({"P", "C"});
    UnitProcess &c = net["C"], &p = net["P"];
    ASSERT_TRUE(startLoggedIn(net, {"C", "P"}));
    DRIVE(p, QStringLiteral("login 王\ncreate PlumeICQ.clsICQ\nwindow FrmICQ"));
    DRIVE(c, QStringLiteral("login 李\ncreate PlumeICQ.clsICQ\nwindow FrmICQ"));
    DRIVE(p, QStringLiteral("click picButton_3\nexpect-node treeTo 李"));

    // A new operator at C: one entry at P, with the new name, within one
    // refresh of the tree after the login.
    DRIVE(c, QStringLiteral(R"(
create PlumeSysUserPower.clsSysUserPower
window FrmSYSUserPower
click cmdForward_1
set txtdat_0 赵
click cmdAdd
expect-query "SELECT count(*) FROM Login_User WHERE UserName = '赵'" 1
close
answer Yes
login 赵
expect-message "还有操作窗口没有关闭，切换当前用户将导致尚未保存的数据丢失！\n\n您确定吗？" 严重警告
expect-no-message
create PlumeICQ.clsICQ
window FrmICQ
)"));
    QElapsedTimer seen;
    seen.start();
    DRIVE(p, QStringLiteral("window FrmICQ\nexpect-node treeTo 赵\nexpect-node treeTo 李 0"));
    EXPECT_LT(seen.elapsed(), 25000);

    // P's operator answers C's.
    DRIVE(p, QStringLiteral(R"(
click Command1
node treeTo 赵
click Command1
type txtInput "盘点~明天"
click cmdSend
expect-text txtInput ""
)"));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return c.count("Net_icq") == 1; }, 60000));
    EXPECT_EQ(c.one("SELECT username || '|' || Text || '|' || coalesce(read, '') FROM Net_icq"),
              QStringLiteral("王|盘点～明天|"));
    DRIVE(c, QStringLiteral(R"(
click picButton_1
expect-text txtMessage 盘点～明天
expect-query "SELECT read FROM Net_icq" 已读
)"));

    // C goes off line: P refuses the next message with the notice.
    c.kill();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return p.count("Login_Unit", "UnitID = 'C' AND inline = '1'") == 0; }, 60000));
    DRIVE(p, QStringLiteral("type txtInput 再见\nclick cmdSend"));
    EXPECT_TRUE(popupShown(p.home(), QStringLiteral("该公司没有在线")));
    DRIVE(p, QStringLiteral("expect-text txtInput \"\""));
    EXPECT_EQ(p.count("ts_send"), 0);
    DRIVE(p, QStringLiteral("expect-node treeTo 赵 0"));
}

// A user added at C in the users window reaches P (which C and P let users
// travel between them) and is offered there by the addressee picker, while
// P's own operator is not.
TEST(NetworkWindowsAtTwoUnits, TheOtherUnitsUsersAreOfferedInThePicker)
{
    Network net({"P", "C"});
    UnitProcess &c = net["C"], &p = net["P"];
    ASSERT_TRUE(startLoggedIn(net, {"C", "P"}));
    auto grantUsers = [](UnitProcess &at, const char *other) {
        const QString where = QStringLiteral("UnitID = '%1'").arg(QLatin1String(other));
        const QString text = at.one(QStringLiteral("SELECT CommPower FROM Login_Unit WHERE ") + where);
        at.exec(QStringLiteral("UPDATE Login_Unit SET CommPower = ? WHERE ") + where,
                {CommPower::apply(text, {{QStringLiteral("Login_User"), true}})});
    };
    grantUsers(c, "P");
    grantUsers(p, "C");

    DRIVE(c, QStringLiteral(R"(
login 李
create PlumeSysUserPower.clsSysUserPower
window FrmSYSUserPower
click cmdForward_1
set txtdat_0 孙
click cmdAdd
expect-said Net 1 Login_User
)"));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return p.count("Login_User", "UserName = '孙'") == 1; }, 60000));
    const QString userId = p.one("SELECT UserID FROM Login_User WHERE UserName = '孙'");
    EXPECT_EQ(p.one("SELECT dwzl FROM Login_User WHERE UserName = '孙'"), QStringLiteral("网NP\\单位C"));

    DRIVE(p, QStringLiteral(R"(
login 王
create PlumeNetAddresser.clsNetAddresser mail
window FrmNetAddresser
node KVTtree1 网NP
node KVTtree1 单位C
expect-node KVTtree1 孙 1
expect-node KVTtree1 王 0
check KVTtree1 1 孙
click cmdOK
expect-said Select * mail %1
expect-window FrmNetAddresser 0
)")
                 .arg(userId));
}
