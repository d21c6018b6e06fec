/*
 * Runs the password window by scenario against one stored user, u1, whose password is "old". One
 * test follows a successful change through to the stored hash and the Net message, one goes
 * through the refusals, and one deletes the user while the window is open.
 */
#include "common/userpassword.h"
#include "platform/messagebox.h"
#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "testenv.h"

#include <gtest/gtest.h>

void registerPlumePerPw();

namespace {

struct PerPwTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumePerPw();
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO Login_User (UserID, UserName, PassWord) VALUES ('u1', '张三', ?)"),
            {UserPassword::StoredForm(QStringLiteral("old"))});
        // Name and id must both fit the row inserted above, or the window reports the user as
        // gone.
        runner.hub()->setSys(HubSys::OperatorName, QStringLiteral("张三"));
        runner.hub()->setSys(HubSys::OperatorId, QStringLiteral("u1"));
    }
    QString stored()
    {
        clsSuperData sd;
        sd.SetData(QStringLiteral("SELECT PassWord FROM Login_User WHERE UserID = 'u1'"));
        return sd.Rs()->Eof() ? QString() : sd.Rs()->value(0).toText();
    }
};

TEST_F(PerPwTest, ChangesThePasswordInAnyCaseAndTellsTheNetwork)
{
    // OLD is accepted for "old", and NewPw pairs with newpw, so case is ignored for the current
    // and the new password alike.
    run(QStringLiteral(R"(
create PlumePerPw.clsPerPw
window frmPerPw
expect-text txtdat_0 张三
set txtdat_1 OLD
set txtdat_2 NewPw
set txtdat_3 newpw
click cmdOK
expect-said Net 2 Login_User u1
expect-window frmPerPw 0
)"));
    EXPECT_TRUE(UserPassword::IsHashed(stored()));
    EXPECT_TRUE(UserPassword::Accepts(stored(), QStringLiteral("NEWPW")));
}

TEST_F(PerPwTest, RefusesInTheCheckedOrderAndChangesNothing)
{
    struct Case
    {
        const char *current, *fresh, *again, *message, *title;
        int style;
    };
    // Each case passes the checks before its own. "abc " stands in both boxes, so the two agree
    // and only the rule on outer spaces can refuse it; "wrong" comes last because the stored
    // password is checked after the new one.
    const Case cases[] = {
        {"old", "abc", "", "请输入您的新密码！", "提示信息！", 64},
        {"old", "abc ", "abc ", "输入密码左右不能为空！", "密码设置错误！", 48},
        {"old", "abc", "abd", "您所修改的密码不相符！", "密码设置错误！", 48},
        {"wrong", "abc", "abc", "密码不正确，请重新录入！", "请注意", 64},
    };
    const QString before = stored();
    run(QStringLiteral("create PlumePerPw.clsPerPw\nwindow frmPerPw"));
    for (const Case &c : cases) {
        // The quotes let the empty value and the trailing space reach the boxes. The same window
        // serves all cases, as a refusal keeps it open.
        run(QStringLiteral("set txtdat_1 \"%1\"\nset txtdat_2 \"%2\"\nset txtdat_3 \"%3\"\nclick cmdOK\n"
                           "expect-message %4 %5 %6\nexpect-window frmPerPw 1")
                .arg(QString::fromUtf8(c.current), QString::fromUtf8(c.fresh), QString::fromUtf8(c.again),
                     QString::fromUtf8(c.message), QString::fromUtf8(c.title))
                .arg(c.style));
    }
    EXPECT_EQ(stored(), before);
}

TEST_F(PerPwTest, AGoneRowIsReportedAndTheWindowStays)
{
    // The row goes after the window has opened, so the name is already filled in and only the read
    // at the click can find it missing.
    run(QStringLiteral(R"(
create PlumePerPw.clsPerPw
window frmPerPw
exec "DELETE FROM Login_User"
set txtdat_1 old
set txtdat_2 abc
set txtdat_3 abc
click cmdOK
expect-message 该用户已不存在，密码没有修改！ 请注意 64
expect-window frmPerPw 1
)"));
}

} // namespace
