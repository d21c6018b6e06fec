// The login on the real start road: the launcher, the start-up component, the
// database preparation and the main window in this process, a real hub.

#include "frmlogin.h"

#include "common/rightsstring.h"
#include "common/userpassword.h"
#include "platform/messagebox.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "shell/PlumeVesk/launcher.h"
#include "scenario.h"
#include "testenv.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class LoginRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&launcher, &Launcher::finished, [this] { finished = true; });
    }

    // Waits up to ten seconds for the launcher's finished signal. Deferred deletions are pushed
    // through on each round, because no event loop runs here to carry them out.
    bool suiteEnded()
    {
        return TestEnv::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return finished;
        }, 10000);
    }

    void run(const QString &script)
    {
        const auto r = runner.run(script);
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.error.toStdString();
    }

    ScenarioRunner runner;   // answers the boxes of the whole road
    // Declared before the launcher, so it exists when the launcher is built and outlives it.
    clsMemory hub;
    Launcher launcher;
    bool finished = false;
};

} // namespace

TEST_F(LoginRoad, FreshInstallationLogsInTheFirstUserAndOpensTheMainWindow)
{
    ASSERT_TRUE(launcher.start(Launcher::MainMenuProgId));
    // There is no create line: the launcher has opened the login itself, because nobody is logged
    // in yet.
    run(QStringLiteral(R"(
window frmLogin
expect-visible txtPass 0
expect-visible Label4 1
set Text1 管理员
type Text1 "{Enter}"
expect-window frmLogin 0
expect-query "SELECT UserName, Tag FROM Login_User" "管理员|1"
)"));
    EXPECT_EQ(hub.Sys(HubSys::OperatorRights).toText(), mOften::BuildRightsString(true));
    EXPECT_TRUE(hub.Sys(HubSys::LoggedIn).toBool());
    // The kept command ran: the main window is open.
    EXPECT_TRUE(TestEnv::waitUntil([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMain") && w->isVisible())
                return true;
        return false;
    }));
    // The command was held back during the login and must be used up once it has run.
    EXPECT_TRUE(launcher.PendingCommand().isEmpty());

    // The same message that cancelling the first login sends; here it serves to end the suite.
    hub.Say(QString::fromLatin1(HubLabel::Login), 2);
    EXPECT_TRUE(suiteEnded());
}

TEST_F(LoginRoad, CancelAtTheFirstLoginClosesTheSuite)
{
    ASSERT_TRUE(launcher.start(Launcher::MainMenuProgId));
    // Nothing in the test answers Login 2 here. The real launcher has to react to it and finish.
    run(QStringLiteral("window frmLogin\nclick CmdClose\nexpect-window frmLogin 0\n"));
    EXPECT_TRUE(suiteEnded());
    EXPECT_FALSE(hub.Sys(HubSys::LoggedIn).toBool());
    EXPECT_TRUE(hub.Sys(HubSys::OperatorName).toText().isEmpty());
}

TEST_F(LoginRoad, UserSwitchClosesTheWorkWindowsAfterConfirmation)
{
    ASSERT_TRUE(launcher.start(Launcher::MainMenuProgId));
    // The table is still empty, so this goes through first use and creates A without a password
    // box.
    run(QStringLiteral("window frmLogin\nset Text1 A\ntype Text1 \"{Enter}\"\nexpect-window frmLogin 0\n"));
    // Added only after A's login: a user present earlier would have kept the window out of
    // first-use mode.
    ProcessConnection::get()->Execute(
        QStringLiteral("INSERT INTO Login_User (UserID, UserName, PassWord, power) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("U-B"), QStringLiteral("B"), UserPassword::StoredForm(QStringLiteral("pw")),
         QStringLiteral("B68=0")});

    // A work window and the login from the tray menu.
    const QString toolbar = QStringLiteral("PlumeBaseInfoToolBar.clsBaseInfoToolBar");
    launcher.CallComponent(toolbar, 0, 0, QString());
    // Makes sure the work window is really listed, otherwise its absence after the switch would
    // prove nothing.
    ASSERT_GE(launcher.componentList()->FindEntryByProgID(toolbar), 0);
    launcher.CallComponent(Launcher::LoginProgId, 0, 0, QString());
    run(QStringLiteral(R"(
window frmLogin
set Text1 B
set txtPass PW
answer Yes
click CmdOK
expect-window frmLogin 0
)"));
    const ShownMessage asked = runner.answerer().last();
    EXPECT_TRUE(asked.prompt.startsWith(QStringLiteral("还有操作窗口没有关闭，切换当前用户")));
    EXPECT_EQ(asked.number, 20);
    // The window may be deleted only after the click has returned, so its entry is polled until
    // the lookup gives a negative index.
    EXPECT_TRUE(TestEnv::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return launcher.componentList()->FindEntryByProgID(toolbar) < 0;
    }));
    EXPECT_EQ(hub.Sys(HubSys::OperatorName).toText(), QStringLiteral("B"));
    // The rights come from B's own row, replacing the full set A had.
    EXPECT_EQ(hub.Sys(HubSys::OperatorRights).toText(), QStringLiteral("B68=0"));

    hub.Say(QString::fromLatin1(HubLabel::Login), 2);
    EXPECT_TRUE(suiteEnded());
}
