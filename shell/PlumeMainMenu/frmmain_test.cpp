/*
 * Drives the main menu window from outside, through hub messages, menu keys, toolbar clicks and
 * start-menu signals, and checks what it says back on the hub and how its widgets change. The
 * fixture prepares the clock, a user row and the operator's shared values before open() creates
 * the window, because the window reads them while loading. Every hub message lands in one list,
 * which tests clear before an action so that only its own effects are compared. The start menu
 * exists only after the first timer tick, so tests that need it wait for that tick after opening.
 */
#include "frmmain.h"
#include "kvteyes.h"

#include "controls/PickText/picktext.h"
#include "platform/installation.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "platform/windowhandles.h"
#include "shell/KVTStartMenu/frmmenu.h"
#include "shell/KVTStartMenu/startmenu.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/ComponentList/componentlist.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

struct MainMenuTest : ::testing::Test
{
    // Runs before open(), so a test that changes the shared values or the toolbar table first sees
    // them applied at load.
    void SetUp() override
    {
        registerPlumeMainMenu();
        StartMenuShared::reset();
        // The date and weekday shown in the window's second text box are compared literally, so
        // the clock must not move.
        vb::setClock([] { return QDateTime(QDate(2026, 12, 16), QTime(9, 30)); });   // a Wednesday
        ProcessConnection::get()->Execute(
            "INSERT INTO Login_User (UserID, UserName, unit, power, Tag) VALUES ('u1', '张三', '岚溪总店', '', '1')");
        hub.setSys(HubSys::OperatorName, "张三");
        hub.setSys(HubSys::OperatorId, "u1");
        hub.setSys(HubSys::OperatorRights, rights);
        // Each entry of said holds four texts: the label in upper case, then the three arguments.
        // Upper-casing lets tests compare a label whatever case its sender used.
        QObject::connect(&hub, &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             said << QStringList{label.toUpper(), one.toText(), two.toText(), three.toText()};
                         });
    }
    // The fixed date must not outlive the test that set it.
    void TearDown() override { vb::setClock({}); }

    // The window is not taken from the registry call's result; it is searched among the top-level
    // widgets by object name. A failed assertion here leaves only this helper, not the calling
    // test.
    void open()
    {
        ProgIdRegistry::create("PlumeMainMenu.clsmainMenu");
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmMain")
                form = qobject_cast<frmMain *>(w);
        ASSERT_TRUE(form);
    }
    // The phase tag is "1" after loading and becomes empty once the first tick has done its work;
    // waiting on it avoids a fixed delay.
    void firstTick() { ASSERT_TRUE(TestEnv::waitUntil([&] { return form->phaseTag().isEmpty(); }, 3000)); }
    // Closing only schedules the window's deletion, so the deferred deletes are flushed on every
    // poll until the guarded pointer clears itself.
    bool gone()
    {
        return TestEnv::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return form.isNull();
        }, 3000);
    }
    // Keeps only the MENU_CALL entries and cuts off the label, leaving three texts per call:
    // program id, mode and extra argument.
    QList<QStringList> menuCalls() const
    {
        QList<QStringList> out;
        for (const QStringList &s : said)
            if (s[0] == "MENU_CALL")
                out << s.mid(1);
        return out;
    }
    // Gives one text per button, the caption followed by + when enabled or - when disabled, so
    // "销售+" is an enabled sales button.
    QStringList buttonStates() const
    {
        QStringList out;
        for (QToolButton *b : form->toolbarButtons())
            out << b->text() + (b->isEnabled() ? "+" : "-");
        return out;
    }

    // Key=0 pairs forbid. C3=0 disables "进货", while a button whose key is absent here stays
    // enabled.
    QString rights = "C3=0;B58=1";
    clsMemory hub;
    // A guarded pointer, since the window deletes itself; gone() relies on it turning null.
    QPointer<frmMain> form;
    QList<QStringList> said;
};

} // namespace

TEST_F(MainMenuTest, LoadShowsStatusToolbarAndBuildsTheMenuOnTheFirstTick)
{
    open();
    EXPECT_EQ(form->windowTitle(), "《岚溪叶》医药GSP达标管理");
    // Stops the test before the indexed reads below could run past the end of the list.
    ASSERT_GE(said.size(), 2);
    EXPECT_EQ(said[0][0], "STARTBACK");
    // The start message carries the window handle as its second argument.
    EXPECT_EQ(said[0][2], QString::number(WindowHandles::handleOf(form)));
    EXPECT_EQ(said[1], QStringList({"GETPROG", "", "", ""}));

    EXPECT_EQ(form->findChild<QWidget *>("Toolbar2")->findChild<QLineEdit *>("Text1")->text(), "岚溪总店");
    EXPECT_EQ(form->findChild<QWidget *>("Toolbar2")->findChild<QLineEdit *>("Text2")->text(), "2026-12-16    星期三");
    EXPECT_EQ(form->findChild<QWidget *>("Toolbar2")->findChild<QLineEdit *>("Text3")->text(), "操作员:张三");

    // The shipped toolbar rows; the operator may not use "进货" (C3).
    EXPECT_EQ(buttonStates(),
              QStringList({"进货-", "销售+", "编辑草稿+", "查 阅+", "库存查询+", "往来单位+", "退出系统+"}));

    // Until the tick has run, the phase tag is "1" and the start button is disabled, so no click
    // can reach a menu that has not been built.
    EXPECT_EQ(form->phaseTag(), "1");
    EXPECT_FALSE(form->ButStart()->Enabled());
    firstTick();
    EXPECT_TRUE(form->ButStart()->Enabled());
    EXPECT_EQ(form->ButStart()->popups().size(), 23);
}

// Covers the four ways to reach a command: a direct call, a start-menu click, a toolbar button and
// the eyes.
TEST_F(MainMenuTest, MenuCommands)
{
    open();
    // Only the folder is made here. The page itself is still absent, which is what makes C36 stay
    // silent in the table.
    QDir().mkpath(Installation::programFile("MyWeb/Zc"));
    // An empty call list means that the key must produce no MENU_CALL.
    struct Case { const char *key; QStringList call; };
    // C3 still produces its call although the fixture's rights hold C3=0, so RunMenuCommand does
    // not check rights; the disabled button is what holds the operator back. Keys are
    // case-sensitive, as "c3" shows.
    const Case cases[] = {
        {"C3", {"PlumeWORKDJWLJH.clsworkdjwljh", "2", ""}},
        {"c3", {}},
        {"A1", {}},
        {"B45", {"PlumeBASECK.clsbaseck", "0", "窗体调用"}},
        {"C43", {"PlumeNETTOTALINFO.clsnettotalinfo", "0", "message_zh"}},
        {"C36", {}},                // the page is missing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        said.clear();
        form->RunMenuCommand(c.key);
        EXPECT_EQ(menuCalls(), c.call.isEmpty() ? QList<QStringList>() : QList<QStringList>{c.call});
    }

    // An empty file is enough, because the command depends on the page existing and not on its
    // content.
    QFile page(Installation::programFile("MyWeb/Zc/zc_1.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    said.clear();
    form->RunMenuCommand("C36");
    EXPECT_EQ(menuCalls(), QList<QStringList>({{"PlumeNETBROWSER.clsnetbrowser", "0",
                                                Installation::programFolderWithSeparator() + "MyWeb/Zc/zc_1.htm"}}));

    // A start-menu click runs the same command.
    said.clear();
    emit form->ButStart()->Click("B7", "查 阅");
    EXPECT_EQ(menuCalls(), QList<QStringList>({{"PlumeWORKCY.clsworkcy", "0", ""}}));

    // A toolbar button runs the key its caption maps to.
    said.clear();
    // Position 1 is the second button, since position 0 is "进货", which the fixture's rights
    // disable and which would ignore a click.
    form->toolbarButtons().at(1)->click();   // 销售
    EXPECT_EQ(menuCalls(), QList<QStringList>({{"PlumeWORKDJWLXS.clsworkdjwlxs", "2", ""}}));

    // The eyes open the operations log; "退出系统" on the command bar runs A11.
    said.clear();
    emit form->Eyes1()->EyesEvent();
    form->toolbarButtons().last()->click();
    EXPECT_EQ(menuCalls(), QList<QStringList>({{"PlumeSYSWORKLOG.clssysworklog", "0", "窗体调用"},
                                               {"Plumelogin.clslogin", "0", ""}}));

    // A10 acts on the window itself.
    form->RunMenuCommand("A10");
    EXPECT_TRUE(form->isMinimized());
}

TEST_F(MainMenuTest, ToolbarDoubleClickOpensTheSettingsOnlyWithTheRight)
{
    for (const char *r : {"B58=0", "B6=0"}) {
        SCOPED_TRACE(r);
        // The second pass changes the right while the window stays open, and the outcome changes
        // with it, so the right is read at the double click. B58=0 forbids; a list without B58
        // allows.
        hub.setSys(HubSys::OperatorRights, QString::fromLatin1(r));
        if (!form)
            open();
        said.clear();
        QTest::mouseDClick(form->Toolbar1(), Qt::LeftButton, {}, QPoint(form->Toolbar1()->width() - 5, 5));
        if (QString::fromLatin1(r) == "B58=0")
            EXPECT_TRUE(menuCalls().isEmpty());
        else
            EXPECT_EQ(menuCalls(),
                      QList<QStringList>({{"PlumeBASEINFOTOOLBAR.clsbaseinfotoolbar", "0", "窗体调用"}}));
    }
}

// Follows a change of operator: the menu ends, the toolbar settings change, then the next
// operator's menu begins.
TEST_F(MainMenuTest, HubMessagesRebuildTheCommandBar)
{
    open();
    firstTick();
    hub.Say("STARTMENUEND");
    EXPECT_FALSE(form->ButStart()->Enabled());
    EXPECT_TRUE(form->toolbarButtons().isEmpty());

    // The settings were saved meanwhile: one button left.
    ProcessConnection::get()->Execute("UPDATE TSDZ_ToolBar SET Tag = 0 WHERE Caption <> '销售'");
    // The toolbar table is read again on this message. Rows with Tag 0 drop out, but the start
    // button stays disabled until the menu begins.
    hub.Say("SETTOOLBAR");
    EXPECT_EQ(buttonStates(), QStringList({"销售+"}));
    EXPECT_FALSE(form->ButStart()->Enabled());

    // The next operator logs in.
    hub.setSys(HubSys::OperatorName, "李四");
    // C5 is the key behind "销售", so the one remaining button must come back disabled.
    hub.setSys(HubSys::OperatorRights, "C5=0");
    // Sent in lower case on purpose: labels match whatever their case.
    hub.Say("startmenubegin");
    EXPECT_TRUE(form->ButStart()->Enabled());
    EXPECT_EQ(buttonStates(), QStringList({"销售-"}));
    EXPECT_EQ(form->findChild<QWidget *>("Toolbar2")->findChild<QLineEdit *>("Text3")->text(), "操作员:李四");
    EXPECT_EQ(StartMenuShared::rights(), "C5=0");
}

TEST_F(MainMenuTest, SendProgAdoptsWorkWindowsOnceAndListsThem)
{
    open();
    // These widgets live on the stack, while an MDI subwindow owns what it holds, so they must be
    // taken out of their subwindows before the scope ends.
    QWidget work1, work2, background;
    work1.setWindowTitle("进货单");
    work2.setWindowTitle("销售单");
    background.setWindowTitle("后台");
    work1.show();
    ComponentList list;
    // Without a widget, the entry gets handle 0 and an empty caption, as for a component that has
    // no window yet.
    auto entry = [](qint32 index, QWidget *w, const QString &state) {
        ComponentEntry e;
        e.myIndex = index;
        e.progId = "X" + QString::number(index);
        e.windowHwnd = w ? WindowHandles::handleOf(w) : 0;
        e.windowCaption = w ? w->windowTitle() : QString();
        e.startState = state;
        return e;
    };
    // The main window finds itself in the list and must not adopt itself.
    list.Append(entry(1, form, "STARTBACK"));
    list.Append(entry(2, &work1, "START"));
    list.Append(entry(3, &background, "STARTBACK"));
    list.Append(entry(4, nullptr, ""));          // not started yet
    // The first stored value matches the myIndex of the entry the combo shows afterwards: 2
    // selects "进货单", and 5 later selects "销售单".
    hub.SetStore(2, 0, "");

    // Minimized first, so that the next check proves the message restores the window.
    form->showMinimized();
    hub.Say("SENDPROG", Variant(static_cast<QObject *>(&list)));
    EXPECT_FALSE(form->isMinimized());
    ASSERT_EQ(form->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(form->mdiArea()->subWindowList()[0]->widget(), &work1);
    EXPECT_TRUE(background.parentWidget() == nullptr);
    // Four entries give two rows: the STARTBACK ones are left out, and the one not started yet
    // keeps a row with an empty caption.
    EXPECT_EQ(form->Combo1()->ListCount(), 2);
    EXPECT_EQ(form->Combo1()->List(0), "进货单");
    EXPECT_EQ(form->Combo1()->List(1), "");
    EXPECT_EQ(form->Combo1()->Text(), "进货单");
    // The tag holds one handle per combo row, each followed by a semicolon, with 0 where no window
    // exists.
    EXPECT_EQ(form->comboTag(), QString::number(WindowHandles::handleOf(&work1)) + ";0;");

    list.Append(entry(5, &work2, "START"));
    hub.SetStore(5, 0, "");
    hub.Say("SENDPROG", Variant(static_cast<QObject *>(&list)));
    EXPECT_EQ(form->mdiArea()->subWindowList().size(), 2);   // work1 is not adopted twice
    // Adoption alone must not show a form that has not been shown yet.
    EXPECT_FALSE(work2.isVisible());
    work2.show();                                            // the component shows its form after loading
    EXPECT_TRUE(work2.isVisible());
    EXPECT_EQ(form->Combo1()->Text(), "销售单");

    // Choosing in the list brings that window forward; position 1 has no window.
    int index = 0;
    QString text = "进货单";
    emit form->Combo1()->CobSelected(index, text);
    EXPECT_EQ(form->mdiArea()->activeSubWindow()->widget(), &work1);
    // Row 1 has handle 0, so choosing it leaves the active window as it was.
    index = 1;
    text = "x";
    emit form->Combo1()->CobSelected(index, text);
    EXPECT_EQ(form->mdiArea()->activeSubWindow()->widget(), &work1);
    hub.Say("Active", WindowHandles::handleOf(&work2));
    EXPECT_EQ(form->mdiArea()->activeSubWindow()->widget(), &work2);

    // The forms leave before the list and the window.
    for (QMdiSubWindow *sub : form->mdiArea()->subWindowList())
        sub->setWidget(nullptr);
}

TEST_F(MainMenuTest, ExitClosesOnlyWhenLeavingTheSystem)
{
    open();
    // An Exit with "No" must leave the window open; waiting for the tick gives a wrong close time
    // to show itself.
    hub.Say("Exit", "No", "", "");
    firstTick();
    EXPECT_TRUE(form->isVisible());

    // "exit" in the second argument, in either case, is what closes. The window hides at once and
    // is deleted later.
    hub.Say("Exit", "2", "exit", "");
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(gone());
    // The farewell repeats the first argument of the start message, so both name the same
    // component.
    EXPECT_EQ(said.last(), QStringList({"BYEBACK", said.first()[1], "Unload", ""}));
}

// Closing while the first tick is still pending must not leave the window alive.
TEST_F(MainMenuTest, ExitBeforeTheFirstTickStillCloses)
{
    open();
    hub.Say("Exit", "2", "Exit", "");
    EXPECT_TRUE(gone());
    EXPECT_EQ(said.last()[0], "BYEBACK");
    EXPECT_EQ(said.last()[2], "Unload");
}

TEST_F(MainMenuTest, ToolbarRowsGoToTheirPositionWithTheirStyle)
{
    auto cn = ProcessConnection::get();
    // The shipped rows go first, so that only the four below decide the order.
    cn->Execute("DELETE FROM TSDZ_ToolBar");
    struct Row { int index; const char *caption; int style; };
    // Two rows claim position 2: the later one goes before the earlier;
    // a position past the end is the end.
    const Row rows[] = {{1, "进货", 0}, {1, "销售", 1}, {2, "调拨", 3}, {9, "收款", 0}};
    // Inserting by position gives 进货; then 销售, 进货; then 调拨 at position 2 between them; and 收款,
    // asked for at 9, lands at the end.
    for (const Row &r : rows)
        cn->Execute("INSERT INTO TSDZ_ToolBar (\"Index\", \"Key\", Caption, Image, Style, Tag) VALUES (?, ?, ?, 1, ?, 1)",
                    {r.index, QString::fromUtf8(r.caption), QString::fromUtf8(r.caption), r.style});
    hub.setSys(HubSys::OperatorRights, "");
    open();
    QStringList order;
    const QList<QAction *> actions = form->Toolbar1()->actions();
    // The first action is skipped, as it does not come from a table row.
    for (int i = 1; i < actions.size(); ++i)
        order << actions[i]->text() + (actions[i]->isSeparator() ? "|sep" : "") + (actions[i]->isCheckable() ? "|check" : "");
    // Style 1 makes a checkable button, style 3 a separator and style 0 a plain button.
    EXPECT_EQ(order, QStringList({"销售|check", "调拨|sep", "进货", "收款"}));
    // The separator has no place in the button list, so four rows give three buttons.
    EXPECT_EQ(buttonStates(), QStringList({"销售+", "进货+", "收款+"}));
}
