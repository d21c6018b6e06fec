// The desktop from the login on: the launcher with every component, a real
// hub and database, driven by the scenario runner.

#include "scenario.h"
#include "testenv.h"

#include "platform/messagebox.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "shell/KVTStartMenu/frmmenu.h"
#include "shell/KVTStartMenu/startmenu.h"
#include "core/MenuTable/menutable.h"
#include "shell/PlumeMainMenu/frmmain.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/ComponentList/componentlist.h"
#include "shell/PlumeVesk/launcher.h"

#include "controls/KVTbutton/buttoncore.h"
#include "controls/PickText/picktext.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

namespace {

const QString kNotFound = QStringLiteral("组件未找到！请联系软件供应商");

// Runs the launcher inside the test process, with its own hub connection to listen and speak on.
// Members are destroyed in reverse order, so the launcher goes before the runner and the hub
// object.
class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Connected before the login, so that no menu call is missed; each is kept as "first
        // value|second value".
        QObject::connect(&hub, &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &) {
                             if (HubLabel::is(label, HubLabel::MENU_CALL))
                                 menuCalls << one.toText() + "|" + two.toText();
                         });
    }

    // Starts the launcher with the main window as its command and logs in
    // the first user through the login window.
    void logIn()
    {
        ASSERT_TRUE(launcher.start(QStringLiteral("PlumeMainMenu.clsMainMenu")));
        run(R"(
window frmLogin
set Text1 张三
click CmdOK
window frmMain
expect-text Text3 "操作员:张三"
)");
        // The script's last window line left the main window current. The wait below lets the
        // start-up phases finish, which an empty phase tag shows, before a test touches the
        // desktop.
        form = qobject_cast<frmMain *>(runner.currentWindow());
        ASSERT_TRUE(form);
        ASSERT_TRUE(TestEnv::waitUntil([&] { return form->phaseTag().isEmpty(); }, 3000));
    }

    void run(const char *script)
    {
        const auto r = runner.run(QString::fromUtf8(script));
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.error.toStdString();
    }

    // Counts over the runner's whole life, so a test compares with a number taken earlier.
    int notFoundMessages()
    {
        int n = 0;
        for (const ShownMessage &m : runner.answerer().shown())
            n += m.prompt == kNotFound;
        return n;
    }

    // Keeps the order of the launcher's list, which the start order test relies on. The cast is
    // there because componentList() is not a const method.
    QStringList progIds() const
    {
        QStringList out;
        for (const ComponentEntry &e : const_cast<Launcher &>(launcher).componentList()->entries())
            out << e.progId;
        return out;
    }

    QStringList toolbarTexts() const
    {
        QStringList out;
        for (QToolButton *b : form->toolbarButtons())
            out << b->text();
        return out;
    }

    clsMemory hub;
    ScenarioRunner runner;
    Launcher launcher;
    // Turns null by itself when the window is deleted, which the exit test waits for.
    QPointer<frmMain> form;
    QStringList menuCalls;
};

} // namespace

TEST_F(DesktopTest, LoginOpensTheDesktopAndTheMenuOpensComponents)
{
    logIn();
    clsSuperData data;
    data.SetData("SELECT unit FROM Login_User WHERE UserName = ?", {QStringLiteral("张三")});
    ASSERT_FALSE(data.Rs()->Eof());
    // Searching inside Toolbar2 first keeps the lookup from meeting a Text1 elsewhere in the
    // window.
    EXPECT_EQ(form->findChild<QWidget *>("Toolbar2")->findChild<QLineEdit *>("Text1")->text(), data.Rs()->value(0).toText());
    EXPECT_TRUE(form->findChild<QWidget *>("Toolbar2")->findChild<QLineEdit *>("Text2")->text().startsWith(vb::now().toString("yyyy-MM-dd") + "    "));
    EXPECT_TRUE(form->ButStart()->Enabled());

    // A registered component opens inside the desktop and is listed.
    const int before = notFoundMessages();
    // Emitting the signal with a menu key and caption takes the menu's route without opening the
    // popups.
    emit form->ButStart()->Click("B58", "设置工具栏");
    run("window FrmBaseInfoToolBar\nexpect-text Label2 \"工具栏按钮：\"");
    // A form embedded in the desktop has the main window as its top-level window; a separate one
    // would return itself.
    EXPECT_EQ(runner.currentWindow()->window(), form.data());
    EXPECT_EQ(form->Combo1()->Text(), "工具栏设置");

    // A component not built yet is reported missing by the launcher (the
    // first menu entry whose component no library provides).
    for (const MenuTable::MenuItem &item : MenuTable::items()) {
        // One missing component is enough: the loop stops after it, so exactly one more message is
        // expected. If each component is registered, nothing is checked here.
        if (item.action == MenuTable::Action::Component && !ProgIdRegistry::isRegistered(item.progId)) {
            emit form->ButStart()->Click(item.row.key, item.row.caption);
            EXPECT_EQ(notFoundMessages(), before + 1) << item.progId.toStdString();
            break;
        }
    }

    // Toolbar settings: removing the first button and saving changes the command bar.
    const QStringList buttons = toolbarTexts();
    ASSERT_FALSE(buttons.isEmpty());
    // No entry is chosen before cmdOut, so the first one goes: buttons A, B, C become B, C.
    run(R"(
window FrmBaseInfoToolBar
click cmdOut
click cmdOK
expect-window FrmBaseInfoToolBar 0
)");
    EXPECT_EQ(toolbarTexts(), buttons.mid(1));
}

TEST_F(DesktopTest, DeniedEntryDoesNothing)
{
    logIn();
    // The right is withdrawn before the menu begins and its popups open, so the buttons are built
    // or refreshed with it in force.
    hub.setSys(HubSys::OperatorRights, "B68=0");
    hub.Say("StartMenuBegin");
    emit form->ButStart()->startButton()->Click();   // opens the top popup
    // The list counts from 0, so index 8 is the ninth popup.
    frmMenu *popup9 = form->ButStart()->popups().at(8);
    popup9->Start();
    ButtonCore *denied = nullptr;
    for (ButtonCore *b : popup9->buttons())
        if (b->Caption() == "用户权限")
            denied = b;
    ASSERT_TRUE(denied);
    EXPECT_FALSE(denied->isEnabled());
    const int messages = runner.answerer().count();
    // A disabled button gets no mouse input, so the signals are emitted directly to show that
    // their handlers refuse as well: no menu call goes out and no box appears.
    emit denied->MouseIn();
    emit denied->Click();
    EXPECT_TRUE(menuCalls.isEmpty());
    EXPECT_EQ(runner.answerer().count(), messages);
}

TEST_F(DesktopTest, DefaultProgramsStartAfterLoginInIndexOrder)
{
    auto cn = ProcessConnection::get();
    // Clears the default programs first, so that only the two set below start. This must precede
    // logIn(), after which they are opened.
    cn->Execute("UPDATE TSDZ_SetActive SET Tag = 0");
    cn->Execute("UPDATE TSDZ_SetActive SET Tag = 1, \"Index\" = 1 WHERE Caption = '设置默认启动程序'");
    cn->Execute("UPDATE TSDZ_SetActive SET Tag = 1, \"Index\" = 2 WHERE Caption = '设置工具栏'");
    logIn();
    run("window FrmBaseInfoStartUp\nwindow FrmBaseInfoToolBar");
    const QStringList ids = progIds();
    const int settings = int(ids.indexOf("PLUMEBASEINFOSTARTUP.CLSBASEINFOSTARTUP"));
    const int toolbar = int(ids.indexOf("PLUMEBASEINFOTOOLBAR.CLSBASEINFOTOOLBAR"));
    // indexOf gives -1 for a missing entry, which would pass the order check below unnoticed.
    ASSERT_GE(settings, 0);
    ASSERT_GE(toolbar, 0);
    EXPECT_LT(settings, toolbar);
}

TEST_F(DesktopTest, ExitClosesTheDesktopAndTheLauncher)
{
    logIn();
    // Set up before Exit is said, or an early finished signal would be lost.
    QSignalSpy finished(&launcher, &Launcher::finished);
    hub.Say("Exit", "2", "Exit");
    EXPECT_TRUE(TestEnv::waitUntil([&] {
        // Objects given to deleteLater() are destroyed only when this event is delivered, so it is
        // sent by hand in each round; otherwise the form pointer might not turn null in time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull() && finished.count() > 0;
    }, 5000));
}
