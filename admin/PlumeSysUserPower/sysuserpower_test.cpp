/*
 * Drives the user editor window through scripted clicks and entries, then checks what reached the
 * Login_User table, the hub's Sys values and the logged-in operator. Tests that need rows or an
 * operator put them in place before the script creates the window. The window stays open from one
 * run() to the next inside a test, so C++ steps between scripts can pick a grid row or trigger a
 * menu action on it.
 */
#include "common/rightsstring.h"
#include "common/userpassword.h"
#include "platform/messagebox.h"
#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QTableWidget>
#include <gtest/gtest.h>

void registerPlumeSysUserPower();

namespace {

struct UserPowerTest : ScenarioFixture
{
    // The default station has company C9 and an empty network id, so a row with a NetId such as
    // "N7" counts as remote. Tests of a networked station overwrite NetworkId before they create
    // the window.
    void SetUp() override
    {
        registerPlumeSysUserPower();
        hub()->setSys(HubSys::NetworkId, QString());
        hub()->setSys(HubSys::CompanyId, QStringLiteral("C9"));
        hub()->setSys(HubSys::CompanyName, QStringLiteral("总店"));
    }
    clsMemory *hub() { return runner.hub(); }
    // Writes the row straight into the table, past every check of the window, so a test can start
    // from states such as a remote user. The password is the stored form of an empty one.
    void addUser(const QString &id, const QString &name, const QString &tag = QString(), const QString &net = QString(),
                 const QString &power = QString())
    {
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO Login_User (UserID, UserName, PassWord, Tag, NetId, power) VALUES (?, ?, ?, ?, ?, ?)"),
            {id, name, UserPassword::StoredForm(QString()), tag, net, power});
    }
    // The operator lives in two places, the process-wide LoggedInOperator and the hub's Sys
    // values, and both must name the same user. Call this before the window is created.
    void logIn(const QString &id, const QString &name)
    {
        LoggedInOperator::logIn(id, name, QString());
        hub()->setSys(HubSys::OperatorId, id);
        hub()->setSys(HubSys::OperatorName, name);
    }
    QString value(const QString &sql)
    {
        // A query without rows leaves this empty, so a comparison with an empty string cannot tell
        // a missing row from an empty column.
        QString out;
        ProcessConnection::get()->forEachRow(sql, {}, [&](const VariantList &r) {
            out = r.value(0).toText();
            return false;
        });
        return out;
    }
    // Selects the grid row of this user.
    void select(const QString &name)
    {
        // Column 1 holds the user name. A name that is not in the grid leaves the current row as
        // it was, and the following script then acts on that row.
        auto *grid = runner.currentWindow()->findChild<QTableWidget *>(QStringLiteral("Grid1"));
        for (int i = 0; i < grid->rowCount(); ++i)
            if (grid->item(i, 1)->text() == name)
                grid->setCurrentCell(i, 1);
    }
    // Clicks a right: the same menu opens again for the next click, and is
    // closed here.
    void clickRight(const QString &code)
    {
        action(code)->trigger();
        // The menu comes back through the event loop, not inside trigger(), hence the wait. A
        // failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(TestEnv::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
        QApplication::activePopupWidget()->close();
    }
    QAction *action(const QString &code)
    {
        // Menu leaves are named by their right code, so C11 is found as "mnu_C11". An unknown code
        // gives null, which callers must not dereference.
        return runner.currentWindow()->findChild<QAction *>(QStringLiteral("mnu_") + code);
    }
};

// The name is entered with blanks around it and stored without them. The passwords AbC and abc
// differ only in case and pass as equal.
TEST_F(UserPowerTest, AnEmptyTableShowsOneLineThatTheFirstUserFills)
{
    run(QStringLiteral(R"(
create PlumeSysUserPower.clsSysUserPower
window FrmSYSUserPower
expect-enabled cmdForward_0 0
click cmdForward_1
expect-cell Grid1 1 1 ""
set txtdat_0 " 李四 "
set txtdat_1 AbC
set txtdat_2 abc
click cmdAdd
expect-said Net 1 Login_User
expect-cell Grid1 1 1 李四
expect-query "SELECT UserName, NetId, UnitID, unit, dwzl, ifnull(Tag, '') FROM Login_User" "李四||C9|总店|总店|"
)"));
    // Still one row: the new user took the place of the blank line instead of being added below
    // it.
    auto *grid = runner.currentWindow()->findChild<QTableWidget *>(QStringLiteral("Grid1"));
    EXPECT_EQ(grid->rowCount(), 1);
    // The new id is built from the company id, C9 here, followed by a dash.
    EXPECT_TRUE(value(QStringLiteral("SELECT UserID FROM Login_User")).startsWith(QStringLiteral("C9-")));
    // A new user gets the full string with everything allowed, not an empty one.
    EXPECT_EQ(value(QStringLiteral("SELECT power FROM Login_User")), mOften::BuildRightsString(true));
    EXPECT_TRUE(UserPassword::Accepts(value(QStringLiteral("SELECT PassWord FROM Login_User")), QStringLiteral("ABC")));
}

// Each step cures the input that the previous message complained about, so the next check is
// reached: empty name, existing name (wang against Wang, case ignored), blanks around the
// password, then two different passwords.
TEST_F(UserPowerTest, ChecksAddChangeAndDeleteInOrder)
{
    addUser(QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("1"));
    addUser(QStringLiteral("u2"), QStringLiteral("Wang"));
    addUser(QStringLiteral("u3"), QStringLiteral("远程"), QString(), QStringLiteral("N7"));
    logIn(QStringLiteral("u1"), QStringLiteral("张三"));
    run(QStringLiteral(R"(
create PlumeSysUserPower.clsSysUserPower
window FrmSYSUserPower
click cmdForward_1
set txtdat_0 ""
click cmdAdd
expect-message 用户名不能为空，请重新输入！ 请注意 64
set txtdat_0 wang
click cmdAdd
expect-message 你输入的用户名已经存在，请重新输入！ 请注意 64
set txtdat_0 新人
set txtdat_1 " a"
set txtdat_2 " a"
click cmdAdd
expect-message 输入的密码左右两边不能为空格 请注意 64
set txtdat_1 a
set txtdat_2 b
click cmdAdd
expect-message 验证密码不一致，请检查！ 请注意 64
)"));
    // The operator's own row: renaming changes OperatorName, deleting is refused.
    select(QStringLiteral("张三"));
    // Empty password fields do not block a change of name. The announcement carries 2 and the
    // user's id for a change, where adding a user carried 1.
    run(QStringLiteral(R"(
set txtdat_0 " 张三丰 "
set txtdat_1 ""
set txtdat_2 ""
click cmdEdit
expect-said Net 2 Login_User u1
click cmdDelete
expect-message 当前用户使用中，不可删除！ 请注意 64
)"));
    EXPECT_EQ(value(QStringLiteral("SELECT UserName FROM Login_User WHERE UserID = 'u1'")), QStringLiteral("张三丰"));
    // The hub's copy of the name has to follow the rename, without its blanks, or the rest of the
    // program would go on showing the old one.
    EXPECT_EQ(hub()->Sys(HubSys::OperatorName).toText(), QStringLiteral("张三丰"));
}

TEST_F(UserPowerTest, RemoteAndDuplicateNamesAreRefused)
{
    addUser(QStringLiteral("u2"), QStringLiteral("Wang"));
    addUser(QStringLiteral("u3"), QStringLiteral("远程"), QString(), QStringLiteral("N7"));
    run(QStringLiteral("create PlumeSysUserPower.clsSysUserPower\nwindow FrmSYSUserPower\nclick cmdForward_1"));
    select(QStringLiteral("Wang"));
    // WANG collides with the selected row's own Wang, so a change of case alone is refused too,
    // and the field returns to the stored name.
    run(QStringLiteral("set txtdat_0 WANG\nclick cmdEdit\nexpect-message 不能与已有的数据重复！ 请注意 64\n"
                       "expect-text txtdat_0 Wang"));
    select(QStringLiteral("远程"));
    // NetId N7 differs from the station's empty network id, which blocks both the change and the
    // deletion.
    run(QStringLiteral("set txtdat_0 x\nclick cmdEdit\nexpect-message 不能删除及修改远程数据！ 提示信息 0\n"
                       "click cmdDelete\nexpect-message 不能删除及修改远程数据！ 提示信息 0"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Login_User")), QStringLiteral("2"));
}

TEST_F(UserPowerTest, TheOwnUnitComparesByTheTextRule)
{
    // The own unit "N7" stored as "n7" is the own unit; a full-width "Ｎ7" is
    // another unit.
    hub()->setSys(HubSys::NetworkId, QStringLiteral("N7"));
    addUser(QStringLiteral("u2"), QStringLiteral("本部"), QString(), QStringLiteral("n7"));
    addUser(QStringLiteral("u3"), QStringLiteral("远程"), QString(), QStringLiteral("Ｎ7"));
    run(QStringLiteral("create PlumeSysUserPower.clsSysUserPower\nwindow FrmSYSUserPower\nclick cmdForward_1"));
    select(QStringLiteral("本部"));
    run(QStringLiteral("set txtdat_0 本部二\nclick cmdEdit\nexpect-said Net 2 Login_User u2"));
    select(QStringLiteral("远程"));
    run(QStringLiteral("set txtdat_0 x\nclick cmdEdit\nexpect-message 不能删除及修改远程数据！ 提示信息 0"));
    // The inner query sorts by UserID so that the joined text has a fixed order: u2 renamed, then
    // u3 untouched.
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(UserName, ',') FROM (SELECT UserName FROM Login_User "
                                   "ORDER BY UserID)")),
              QStringLiteral("本部二,远程"));
}

TEST_F(UserPowerTest, RightsClicksPresetsAndTheOperatorsOwnRights)
{
    addUser(QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("1"), QString(), QString());
    logIn(QStringLiteral("u1"), QStringLiteral("张三"));
    // The first forward click leaves the user list, the second reaches the rights page, where the
    // menu bar must be visible.
    run(QStringLiteral("create PlumeSysUserPower.clsSysUserPower\nwindow FrmSYSUserPower\nclick cmdForward_1\n"
                       "click cmdForward_1\nexpect-visible mnuRights 1"));
    // An empty string shows every mark set; the first click gives "C1=0";
    // C11 and C31 keep theirs.
    ASSERT_TRUE(action(QStringLiteral("C1")));
    EXPECT_TRUE(action(QStringLiteral("C1"))->isChecked());
    clickRight(QStringLiteral("C1"));
    EXPECT_TRUE(action(QStringLiteral("C11"))->isChecked());
    run(QStringLiteral("answer Yes\nclick cmdSave\nexpect-message 您确定了吗？ 询问！ 36\nexpect-said Net 2 Login_User u1"));
    // Only the clicked code is written. Codes missing from the string count as allowed, which is
    // why C11 stayed checked above.
    EXPECT_EQ(value(QStringLiteral("SELECT power FROM Login_User")), QStringLiteral("C1=0"));
    EXPECT_EQ(hub()->Sys(HubSys::OperatorRights).toText(), QStringLiteral("C1=0"));
    // The process's own operator too: the launcher checks against it.
    EXPECT_EQ(LoggedInOperator::rights(), QStringLiteral("C1=0"));

    // The visitor preset would take the users editor from the operator: refused.
    run(QStringLiteral("click Option1_3\nclick cmdSave\nexpect-message 不能取消当前用户的用户权限设置！ 请注意 64"));
    // The refusal leaves the preset's marks on the page, B68 unchecked among them, while the
    // stored string stays as it was. The next click therefore only has to set B68 again.
    EXPECT_FALSE(action(QStringLiteral("B68"))->isChecked());
    EXPECT_EQ(value(QStringLiteral("SELECT power FROM Login_User")), QStringLiteral("C1=0"));
    // With B68 allowed again the visitor's string is saved: A10 and A11
    // allowed, every other code denied.
    clickRight(QStringLiteral("B68"));
    run(QStringLiteral("answer Yes\nclick cmdSave\nexpect-said Net 2 Login_User u1"));
    const QString saved = value(QStringLiteral("SELECT power FROM Login_User"));
    // Goes through the whole code list, so a right that the preset wrongly grants or denies fails
    // here under its own name.
    for (const QString &code : RightsString::codes())
        EXPECT_EQ(RightsString::allows(saved, code),
                  code == QLatin1String("A10") || code == QLatin1String("A11") || code == QLatin1String("B68"))
            << code.toStdString();
}

// Ties the menu's leaves to the list of right codes, so that a mistyped code in the menu is
// caught. The actions exist as soon as the window does; the rights page need not be open.
TEST_F(UserPowerTest, EveryMenuCodeIsARightCodeOfTheShell)
{
    run(QStringLiteral("create PlumeSysUserPower.clsSysUserPower\nwindow FrmSYSUserPower"));
    const auto actions = runner.currentWindow()->findChildren<QAction *>();
    int leaves = 0;
    for (QAction *a : actions) {
        // Other actions in the window carry no such prefix and are skipped. Cutting its four
        // characters turns "mnu_C11" into "C11".
        if (!a->objectName().startsWith(QStringLiteral("mnu_")))
            continue;
        ++leaves;
        EXPECT_TRUE(RightsString::isCode(a->objectName().mid(4))) << a->objectName().toStdString();
    }
    // The count also keeps the loop from passing when it finds no action at all. Adding or
    // removing a leaf means changing this number.
    EXPECT_EQ(leaves, 100);
}

// Both users start with Tag 1, but once the window is up only the operator's u1 still has it.
// Saving the operator's own row clears that mark as well, and closing the window sets it again for
// u1 alone.
TEST_F(UserPowerTest, NetworkedOperatorIsUnmarkedWhileOpenAndMarkedAfter)
{
    hub()->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    addUser(QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("1"), QStringLiteral("N1"));
    addUser(QStringLiteral("u2"), QStringLiteral("李四"), QStringLiteral("1"), QStringLiteral("N1"));
    logIn(QStringLiteral("u1"), QStringLiteral("张三"));
    run(QStringLiteral(R"(
create PlumeSysUserPower.clsSysUserPower
window FrmSYSUserPower
expect-query "SELECT UserID FROM Login_User WHERE Tag = '1'" u1
click cmdForward_1
)"));
    select(QStringLiteral("张三"));
    run(QStringLiteral(R"(
set txtdat_1 new
set txtdat_2 new
click cmdEdit
expect-said Net 2 Login_User u1
expect-query "SELECT count(*) FROM Login_User WHERE Tag = '1'" 0
close
expect-query "SELECT UserID FROM Login_User WHERE Tag = '1'" u1
)"));
}

} // namespace
