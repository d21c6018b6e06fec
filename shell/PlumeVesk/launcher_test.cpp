// The launcher against a real hub process: component start and re-use, its
// hub handler, command lines, help and tray.

#include "platform/helpwindow.h"
#include "shell/PlumeVesk/launcher.h"

#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/rightsstring.h"
#include "core/PlumeMemory/hubtesting.h"
#include "platform/messagebox.h"
#include "platform/progid.h"
#include "platform/windowhandles.h"
#include "core/MenuTable/menutable.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hubform.h"
#include "core/PlumeMemory/hublabels.h"
#include "shell/PlumeNotify/traymenu.h"
#include "testenv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <QCoreApplication>

// Forms closed from a handler are deleted once the running code has returned
// to an event loop; a test that has none flushes those deletions itself.
static bool flushed()
{
    // Naming DeferredDelete makes Qt carry out the waiting deleteLater requests of all objects,
    // which plain event processing can leave pending. The constant true lets the call stand as the
    // first term of a waitUntil condition.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

namespace {

struct Heard
{
    QString label;
    Variant one, two, three;
};

// Every message of the hub, as this process hears it.
class HubSpy : public QObject
{
public:
    HubSpy()
    {
        // The spy listens through its own clsMemory. The tests read their results as soon as say()
        // returns, so they depend on the launcher having handled a message by then.
        connect(&memo, &clsMemory::Message, this,
                [this](const QString &l, const Variant &a, const Variant &b, const Variant &c) {
                    heard.append({l, a, b, c});
                });
    }
    QList<Heard> with(const QString &label) const
    {
        // Labels are matched without case because the tests and the launcher write them
        // differently, such as "call" and "Call". The matches keep their order of arrival, which
        // the check of the two Exit messages needs.
        QList<Heard> out;
        for (const Heard &h : heard)
            if (h.label.compare(label, Qt::CaseInsensitive) == 0)
                out << h;
        return out;
    }
    int count(const QString &label) const { return int(with(label).size()); }
    void say(const QString &label, const Variant &one = Variant(QString()), const Variant &two = Variant(QString()),
             const Variant &three = Variant(QString()))
    {
        memo.Say(label, one, two, three);
    }
    clsMemory memo;
    // Filled for as long as the spy lives; a test clears it just before the step whose messages it
    // wants to count.
    QList<Heard> heard;
};

// A work window that reports itself like every component form.
class FakeForm : public QWidget
{
public:
    // The modes differ in what happens around link->load(), which reports the window: Silent
    // leaves it out, FailsBeforeReport throws ahead of it and FailsAfterReport throws once it has
    // run.
    enum Mode { Reports, Silent, FailsBeforeReport, FailsAfterReport };
    FakeForm(Mode mode, bool background) : link(new HubFormLink(this, background))
    {
        setWindowTitle(QStringLiteral("Fake"));
        // Active goes to every listener, so a form counts it only when the handle in One is its
        // own. Exit arrives inside a handler of this form, which is why the form asks for
        // closeLater and does not delete itself on the spot.
        connect(link->memo(), &clsMemory::Message, this,
                [this](const QString &l, const Variant &a, const Variant &, const Variant &) {
                    if (l.toUpper() == QLatin1String("ACTIVE") && a.toInt32() == link->hwnd())
                        ++activated;
                    if (l.toUpper() == QLatin1String("EXIT"))
                        link->closeLater();
                });
        if (mode == FailsBeforeReport)
            throw ComponentError(QStringLiteral("load failed"));
        if (mode != Silent)
            link->load();
        if (mode == FailsAfterReport)
            throw ComponentError(QStringLiteral("load failed late"));
    }
    HubFormLink *link;
    int activated = 0;
};

// Keyed by the upper-case ProgID so that "test.editor" and "Test.Editor" share a count. The map is
// static and outlives each test, so SetUp has to empty it.
QMap<QString, int> &creations()
{
    static QMap<QString, int> c;
    return c;
}

// Forms in order of creation. A deleted form leaves a null pointer in its place, so the positions
// of the others stay valid for the rest of a test.
QList<QPointer<FakeForm>> &forms()
{
    static QList<QPointer<FakeForm>> f;
    return f;
}

void registerFake(const QString &progId, FakeForm::Mode mode = FakeForm::Reports, bool background = false)
{
    ProgIdRegistry::registerClass(progId, [progId, mode, background]() -> QObject * {
        // Counted before the constructor runs, so an attempt that throws is counted as well: two
        // calls for Test.Broken give 2, though neither form reaches forms().
        ++creations()[progId.toUpper()];
        auto *f = new FakeForm(mode, background);
        forms() << f;
        return f;
    });
}

int created(const QString &progId)
{
    return creations().value(progId.toUpper());
}

class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied before start(), which creates the start-up component itself. That form therefore
        // takes forms()[0], and the first component a test opens is forms()[1].
        creations().clear();
        forms().clear();
        // The start-up component must be registered before start() asks for it. It is a background
        // form, so it does not add to the count of open windows.
        registerFake(Launcher::ReadyProgId, FakeForm::Reports, true);
        registerFake(Launcher::StartUpProgId, FakeForm::Reports, true);
        registerFake(QStringLiteral("Test.Editor"));
        registerFake(QStringLiteral("Test.Silent"), FakeForm::Silent);
        registerFake(QStringLiteral("Test.Broken"), FakeForm::FailsBeforeReport);
        registerFake(QStringLiteral("Test.BrokenLate"), FakeForm::FailsAfterReport);
        ASSERT_TRUE(launcher.start(QString()));
        // Drops the messages of the start itself, so each test counts from zero.
        spy.heard.clear();
    }

    // The login of this process, as the login component makes it.
    void logIn(const QString &rights = QString())
    {
        // Sets the operator of this process first, then the rights and the logged-in flag that the
        // hub shares. No Login message is said here; a test that wants the launcher to react to
        // one says it afterwards.
        LoggedInOperator::logIn(QStringLiteral("u1"), QStringLiteral("张三"), rights);
        spy.memo.setSys(HubSys::OperatorRights, Variant(rights));
        spy.memo.setSys(HubSys::LoggedIn, Variant(true));
    }

    ComponentList &list() { return *launcher.componentList(); }

    // Members are built from top to bottom and destroyed in reverse. The spy and the answerer thus
    // exist before the launcher does and outlast it, so messages and prompts from its whole life
    // are caught.
    HubSpy spy;
    ScriptedAnswerer answers;
    Launcher launcher;
};

} // namespace

TEST_F(LauncherTest, StartTypeRules)
{
    // Not a number: nothing at all.
    spy.memo.SetStore(Variant(42), Variant(7), Variant("before"));
    for (const Variant &type : {Variant("x"), Variant(QString()), Variant()})
        EXPECT_FALSE(launcher.CallComponent("Test.Editor", type, 5, "t"));
    Variant a, b, c;
    spy.memo.GetStore(a, b, c);
    // The values stored before the loop must still be there: a rejected start type may not even
    // touch the Store, where a real call leaves its index, caller and tag.
    EXPECT_EQ(a.toInt32(), 42);
    EXPECT_EQ(created("Test.Editor"), 0);
    EXPECT_EQ(list().FindEntryByProgID("Test.Editor"), -1);

    // 0: one instance per ProgID; a re-use takes the new tag and caller, moves
    // to the end and activates the window.
    EXPECT_TRUE(launcher.CallComponent("Test.Editor", Variant(0), 5, "t1"));
    EXPECT_TRUE(launcher.CallComponent("Test.Silent", Variant("1"), 0, ""));
    // Kept for the comparison after the re-use: myIndex belongs to the component for its lifetime,
    // while its position in the list changes. Test.Silent was opened in between so that the move
    // to the end can be seen.
    const qint32 editorIndex = list().entry(list().FindEntryByProgID("TEST.EDITOR")).myIndex;
    const qint32 editorHwnd = forms()[1]->link->hwnd();
    // Another spelling, caller and tag on purpose: with start type 0 the ProgID alone decides,
    // without case, so the running editor is taken.
    EXPECT_FALSE(launcher.CallComponent("test.editor", Variant(0), 9, "t2"));
    EXPECT_EQ(created("Test.Editor"), 1);
    const ComponentEntry &last = list().entry(list().count());
    EXPECT_EQ(last.myIndex, editorIndex);
    EXPECT_EQ(last.progId, "TEST.EDITOR");
    EXPECT_EQ(last.tag, "t2");
    EXPECT_EQ(last.callerHwnd, 9);
    EXPECT_EQ(last.windowHwnd, editorHwnd);
    EXPECT_EQ(last.startState, "START");
    // A re-used component gets its new order through the Store: its own index, the new caller 9
    // and the new tag "t2".
    spy.memo.GetStore(a, b, c);
    EXPECT_EQ(a.toInt32(), editorIndex);
    EXPECT_EQ(b.toInt32(), 9);
    EXPECT_EQ(c.toText(), "t2");
    ASSERT_EQ(spy.count("Active"), 1);
    EXPECT_EQ(spy.with("Active").first().one.toInt32(), editorHwnd);
    EXPECT_EQ(forms()[1]->activated, 1);

    // 2: one per ProgID and tag, the tag compared without case.
    EXPECT_TRUE(launcher.CallComponent("Test.Editor", Variant(2), 0, "abc"));
    EXPECT_FALSE(launcher.CallComponent("TEST.EDITOR", Variant(2), 0, "ABC"));
    EXPECT_TRUE(launcher.CallComponent("Test.Editor", Variant(2), 0, "other"));
    // Any other number: always a new one.
    EXPECT_TRUE(launcher.CallComponent("Test.Editor", Variant(1), 0, "abc"));
    // Four editors: the first with type 0, "abc" and "other" with type 2, and one more with type
    // 1, which is created although "abc" is already open.
    EXPECT_EQ(created("Test.Editor"), 4);

    // A re-use of a component that has not reported a window: Active with 0.
    spy.heard.clear();
    EXPECT_FALSE(launcher.CallComponent("Test.Silent", Variant(0), 0, ""));
    ASSERT_EQ(spy.count("Active"), 1);
    EXPECT_EQ(spy.with("Active").first().one.toInt32(), 0);
}

TEST_F(LauncherTest, ClosedIndexIsReusedAndCountsFollowStartAndBye)
{
    launcher.CallComponent("Test.Editor", Variant(1), 0, "");
    launcher.CallComponent("Test.Editor", Variant(1), 0, "");
    launcher.CallComponent("Test.Editor", Variant(1), 0, "");
    ASSERT_EQ(forms().size(), 4); // the start-up fake and three editors
    EXPECT_EQ(spy.memo.Sys(HubSys::OpenWindowCount).toInt32(), 3);
    // The middle editor is closed, not the last, so that a gap appears in the indexes. A new
    // component has to fill that gap instead of taking the next higher number.
    const qint32 second = forms()[2]->link->MyIndex();
    spy.heard.clear();
    forms()[2]->link->unload();
    EXPECT_EQ(list().FindEntryByIndex(second), -1);
    EXPECT_EQ(spy.memo.Sys(HubSys::OpenWindowCount).toInt32(), 2);
    ASSERT_EQ(spy.count("SENDPROG"), 1);
    // SENDPROG carries a pointer to the launcher's own list and not a copy, so a receiver in this
    // process sees the live entries.
    EXPECT_EQ(spy.with("SENDPROG").first().one.toObject(), static_cast<QObject *>(&list()));
    launcher.CallComponent("Test.Editor", Variant(1), 0, "");
    EXPECT_EQ(forms().last()->link->MyIndex(), second);

    // A Start for no entry: not counted, no SENDPROG.
    spy.heard.clear();
    spy.say("Start", Variant(99), Variant(5), Variant("x"));
    EXPECT_EQ(spy.count("SENDPROG"), 0);
    // Three again: two editors were left after the unload and one was opened since. The Start for
    // index 99 added nothing.
    EXPECT_EQ(spy.memo.Sys(HubSys::OpenWindowCount).toInt32(), 3);
    // A Bye of a component that only said StartBack still counts down; a
    // ByeBack does not.
    spy.say("bye", Variant(list().entry(1).myIndex));
    EXPECT_EQ(spy.memo.Sys(HubSys::OpenWindowCount).toInt32(), 2);
    // The Bye above has removed its entry, so entry 1 is now the next component in the list. The
    // index is read again for that reason.
    spy.say("ByeBack", Variant(list().entry(1).myIndex));
    EXPECT_EQ(spy.memo.Sys(HubSys::OpenWindowCount).toInt32(), 2);
    spy.heard.clear();
    spy.say("GetProg");
    EXPECT_EQ(spy.count("SENDPROG"), 1);
}

TEST_F(LauncherTest, CreationErrors)
{
    EXPECT_FALSE(launcher.CallComponent("No.Such", Variant(0), 0, ""));
    // The answerer takes the prompt and records it, so no box waits for a click and the test can
    // read its text, title and style.
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().prompt, QStringLiteral("组件未找到！请联系软件供应商"));
    EXPECT_EQ(answers.last().title, QStringLiteral("请注意"));
    EXPECT_EQ(answers.last().style, 64);
    EXPECT_EQ(answers.last().number, 10);
    EXPECT_EQ(list().FindEntryByProgID("No.Such"), -1);

    // Failing before it reported a window: reported, and it can be asked for again.
    EXPECT_FALSE(launcher.CallComponent("Test.Broken", Variant(0), 0, ""));
    EXPECT_EQ(answers.last().prompt, QStringLiteral("发生未知的错误！请与软件供应商联系"));
    // The failed entry has to leave the list. If it stayed, the next call with start type 0 would
    // find it and activate a component that does not exist; instead the second call below creates
    // again, giving 2.
    EXPECT_EQ(list().FindEntryByProgID("Test.Broken"), -1);
    launcher.CallComponent("Test.Broken", Variant(0), 0, "");
    EXPECT_EQ(created("Test.Broken"), 2);

    // Failing after it reported: the entry stays until its Bye.
    launcher.CallComponent("Test.BrokenLate", Variant(0), 0, "");
    EXPECT_EQ(answers.last().prompt, QStringLiteral("发生未知的错误！请与软件供应商联系"));
    // One prompt for No.Such, two for the two tries of Test.Broken and one for Test.BrokenLate.
    EXPECT_EQ(answers.count(), 4);
}

TEST_F(LauncherTest, MainWindowIsRestoredOnReuse)
{
    registerFake(Launcher::MainMenuProgId, FakeForm::Reports, true);
    launcher.CallComponent(Launcher::MainMenuProgId, Variant(0), 0, "");
    QPointer<FakeForm> main = forms().last();
    // Minimised by hand because the form's own handler merely counts Active. The restoring checked
    // below therefore does not come from FakeForm.
    main->showMinimized();
    launcher.CallComponent(QStringLiteral("plumemainmenu.clsmainmenu"), Variant(0), 0, "");
    EXPECT_EQ(created(Launcher::MainMenuProgId), 1);
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(main->isVisible());
}

TEST_F(LauncherTest, CallAndMenuCallMessages)
{
    // In a Call, One is the caller's window handle, Two the ProgID with its start type and Three
    // the tag. Type 2 looks for the same ProgID and tag, so the next Call with "TAG" finds this
    // instance again.
    spy.say("call", Variant(12), Variant("Test.Editor~2"), Variant("tag"));
    ASSERT_EQ(created("Test.Editor"), 1);
    EXPECT_EQ(list().entry(list().FindEntryByProgIDAndTag("Test.Editor", "TAG")).callerHwnd, 12);
    spy.say("Call", Variant("12"), Variant("Test.Editor~2"), Variant("TAG"));
    EXPECT_EQ(created("Test.Editor"), 1);
    // A second "~": start type 0 and the ProgID before the first "~".
    spy.say("Call", Variant(0), Variant("Test.Editor~2~x"), Variant("new"));
    EXPECT_EQ(created("Test.Editor"), 1);
    // The new tag on the last entry shows that the request was carried out as a re-use and not
    // just ignored, which the unchanged count alone would not tell.
    EXPECT_EQ(list().entry(list().count()).tag, "new");

    spy.say("MENU_CALL", Variant("Test.Editor"), Variant("x"), Variant(""));
    spy.say("MENU_CALL", Variant("Test.Editor"), Variant(""), Variant(""));
    // MENU_CALL puts the ProgID in One and the start type in Two. Neither "x" nor an empty text is
    // a number, so both requests are dropped; the "1" that follows is one and opens a second
    // editor.
    EXPECT_EQ(created("Test.Editor"), 1);
    spy.say("menu_call", Variant("Test.Editor"), Variant("1"), Variant(""));
    EXPECT_EQ(created("Test.Editor"), 2);
    // MENU_CALL has no field for a caller, so the entry records 0.
    EXPECT_EQ(list().entry(list().count()).callerHwnd, 0);
}

TEST_F(LauncherTest, CommandsAreKeptUntilLoginAndCheckedAgainstRights)
{
    const QString editor = QStringLiteral("Test.Editor;0;0;窗体调用");
    spy.say("Run", Variant(editor));
    // Kept word for word and parsed only when it runs. READY_ACTIVE is said at this point all the
    // same, although nothing has opened yet.
    EXPECT_EQ(launcher.PendingCommand(), editor);
    EXPECT_EQ(created("Test.Editor"), 0);
    EXPECT_EQ(spy.count("READY_ACTIVE"), 1);

    // The login: the kept command runs, then the default start programs.
    logIn();
    spy.heard.clear();
    spy.say("Login", Variant("1"));
    EXPECT_EQ(created("Test.Editor"), 1);
    // The tag is the fourth field of the kept command, so it came through the wait intact.
    EXPECT_EQ(list().entry(list().FindEntryByProgID("Test.Editor")).tag, QStringLiteral("窗体调用"));
    EXPECT_EQ(created(Launcher::StartUpProgId), 1);
    EXPECT_TRUE(launcher.PendingCommand().isEmpty());
    EXPECT_EQ(spy.count("READY_ACTIVE"), 1);

    struct Case
    {
        QString rights;
        QString command;
        bool opens;
    };
    const QString hp = QStringLiteral("PlumeBaseHp.clsBaseHp");
    // Looked up rather than written out, so the cases below keep fitting when the menu table
    // changes. Test.Editor, by contrast, is judged by the code in the fifth field.
    const QString hpCode = MenuTable::RightCodeForProgId(hp, QStringLiteral("窗体调用"));
    ASSERT_FALSE(hpCode.isEmpty());
    registerFake(hp);
    // Each command uses start type 1, so a permitted one always creates a new instance and shows
    // up as a difference of one. In "Test.Editor;1;0;;C4" with the rights "C3=1;C4=0" the fifth
    // field names C4, whose value 0 refuses it.
    const QList<Case> cases = {
        {"C3=1;C4=0", "Test.Editor;1;0;;C4", false},
        {"C3=1;C4=0", "Test.Editor;1;0;;C3", true},
        {"C3=1;C4=0", "Test.Editor;1;0;;C9", true},   // a code the rights do not name
        {"C40=0", "Test.Editor;1;0;;C4", true},       // whole entries only
        {hpCode + "=0", hp + ";1;0;窗体调用", false}, // no code: the menu entry's code counts
        {hpCode + "=1", hp + ";1;0;窗体调用", true},
        // The ProgID's own code counts whatever code the command names.
        {hpCode + "=0;C3=1", hp + ";1;0;窗体调用;C3", false},
        {hpCode + "=0", hp + ";1;0;窗体调用;Z99", false},
        {hpCode + "=1;C3=0", hp + ";1;0;窗体调用;C3", false},
        // A named code that is no right code at all is refused.
        {"", "Test.Editor;1;0;;Z99", false},
        {"", "Test.Editor;1;0;;B24", false},          // a group heading
        {"", "Test.Editor;1;0;;C3", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.rights + " " + c.command).toStdString());
        logIn(c.rights);
        answers.clear();
        spy.heard.clear();
        // A case opens one of the two components, so their counts are added up and compared with
        // the sum from before the command.
        const int before = created("Test.Editor") + created(hp);
        spy.say("Run", Variant(c.command));
        EXPECT_EQ(created("Test.Editor") + created(hp), before + (c.opens ? 1 : 0));
        EXPECT_EQ(answers.count(), c.opens ? 0 : 1);
        if (!c.opens) {
            EXPECT_EQ(answers.last().prompt, QStringLiteral("请确定你是否有此权限"));
            EXPECT_EQ(answers.last().title, QStringLiteral("提示"));
            EXPECT_EQ(answers.last().style, 64);
        }
        // Said once for each command, refused or not, and a refused command is not kept for a
        // later try.
        EXPECT_EQ(spy.count("READY_ACTIVE"), 1);
        EXPECT_TRUE(launcher.PendingCommand().isEmpty());
    }

    // An empty command: nothing, not even READY_ACTIVE.
    spy.heard.clear();
    spy.say("Run", Variant(QString()));
    EXPECT_EQ(spy.count("READY_ACTIVE"), 0);
}

TEST_F(LauncherTest, LoginWithTheLoginKeptDoesNotOpenItAgain)
{
    registerFake(Launcher::LoginProgId);
    spy.say("Run", Variant("plumelogin.CLSLOGIN"));
    logIn();
    spy.say("Login", Variant(1));
    // The kept command names the login, in another case, and somebody has just logged in. It is
    // dropped instead of run, while the default start programs still open.
    EXPECT_EQ(created(Launcher::LoginProgId), 0);
    EXPECT_EQ(created(Launcher::StartUpProgId), 1);
}

TEST_F(LauncherTest, HelpCommandsOpenThePagesOnlyWhenThere)
{
    logIn();
    spy.say("Run", Variant("PLUMEHELP_INDEX"));
    EXPECT_EQ(launcher.helpWindow(), nullptr); // no pages in this program folder
    // The pages are copied from the folder beside the test binary to the place where the launcher
    // looks. Before the copy the same command opened no window.
    const QString src = TestEnv::binaryFolder() + "/help";
    QDir().mkpath(Launcher::helpFolder());
    for (const QString &f : QDir(src).entryList(QDir::Files))
        QFile::copy(src + "/" + f, Launcher::helpFolder() + "/" + f);

    spy.heard.clear();
    spy.say("Run", Variant("PLUMEHELP_INDEX"));
    ASSERT_NE(launcher.helpWindow(), nullptr);
    EXPECT_TRUE(launcher.helpWindow()->isVisible());
    EXPECT_TRUE(launcher.helpWindow()->browser()->source().toLocalFile().endsWith("index.html"));
    // A help command ends without READY_ACTIVE, unlike the commands that name a component.
    EXPECT_EQ(spy.count("READY_ACTIVE"), 0);
    launcher.HelpSet("plumehelp_heart");
    EXPECT_TRUE(launcher.helpWindow()->browser()->source().toLocalFile().endsWith("contents.html"));
    EXPECT_TRUE(launcher.helpWindow()->browser()->toPlainText().contains(QStringLiteral("帮助")));
    launcher.HelpSet("plumehelp_find");
    EXPECT_TRUE(launcher.helpWindow()->browser()->source().toLocalFile().endsWith("helponhelp.html"));
    // An unknown help command leaves the open window on its present page, so the source is still
    // the one set by plumehelp_find.
    launcher.HelpSet("plumehelp_other");
    EXPECT_TRUE(launcher.helpWindow()->browser()->source().toLocalFile().endsWith("helponhelp.html"));
}

TEST_F(LauncherTest, TrayMenuAndHiddenStarter)
{
    registerFake(Launcher::AboutProgId);
    registerFake(Launcher::LoginProgId);
    logIn();
    LauncherWindow *w = launcher.window();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("企业平台"));
    EXPECT_EQ(w->tray()->aboutAction()->text(), QStringLiteral("版权声明"));
    EXPECT_EQ(w->tray()->loginAction()->text(), QStringLiteral("切换操作员或退出系统"));
    EXPECT_EQ(w->tray()->tip(), QStringLiteral("《岚溪叶》系统正在运行中..."));
    w->tray()->aboutAction()->trigger();
    EXPECT_EQ(created(Launcher::AboutProgId), 1);
    ASSERT_EQ(spy.count("Call"), 1);
    // The tray entry sends an ordinary Call through the hub with the hidden window as its caller,
    // so it takes the same path as a request from any component.
    EXPECT_EQ(spy.with("Call").first().one.toInt32(), WindowHandles::handleOf(w));
    w->tray()->loginAction()->trigger();
    EXPECT_EQ(created(Launcher::LoginProgId), 1);

    // The blanks around the ProgID must be removed before the lookup. The starter adds the tag
    // itself, as the check of the entry shows.
    w->starterText()->setText("  Test.Editor ");
    w->starterButton()->click();
    EXPECT_EQ(created("Test.Editor"), 1);
    EXPECT_EQ(list().entry(list().FindEntryByProgID("Test.Editor")).tag, QStringLiteral("窗体调用"));
}

TEST_F(LauncherTest, LoginTwoAndUnloadOfTheMainWindowEndTheLauncher)
{
    bool finished = false;
    QObject::connect(&launcher, &Launcher::finished, [&] { finished = true; });
    launcher.CallComponent("Test.Editor", Variant(0), 0, "");
    QPointer<FakeForm> editor = forms().last();
    spy.say("Login", Variant(2));
    QList<Heard> exits = spy.with("Exit");
    // The first Exit answers Login 2 and carries "2" and "Exit". The second comes from the
    // unloading of the launcher window and carries empty values.
    ASSERT_EQ(exits.size(), 2);
    EXPECT_EQ(exits[0].one.toText(), "2");
    EXPECT_EQ(exits[0].two.toText(), "Exit");
    EXPECT_EQ(exits[1].one.toText(), "");
    EXPECT_EQ(exits[1].two.toText(), "");
    EXPECT_TRUE(launcher.hasUnloaded());
    // Both effects come after the running handlers have returned: the finished signal and the
    // deletion of the editor. flushed() stands first so that waiting deletions are carried out at
    // each check, even while finished is still false.
    EXPECT_TRUE(TestEnv::waitUntil([&] { return flushed() && finished && editor.isNull(); }));
}

TEST_F(LauncherTest, ByeBackUnloadEndsTheLauncher)
{
    bool finished = false;
    QObject::connect(&launcher, &Launcher::finished, [&] { finished = true; });
    spy.say("ByeBack", Variant(0), Variant("Unload"));
    // Just the Exit of the unloading window; the additional one that Login 2 says is absent on
    // this path.
    EXPECT_EQ(spy.count("Exit"), 1);
    EXPECT_TRUE(TestEnv::waitUntil([&] { return finished; }));
}

namespace {

struct RightsCase
{
    const char *what;
    QString label, one, two, three;
    // Kept apart from the message values because the ProgID sits in One for MENU_CALL and in Two
    // for Call, where a start type such as "~2" may follow it.
    QString progId;   // the component asked for
    bool opens;
};

} // namespace

TEST_F(LauncherTest, EveryPathIsHeldToTheOperatorsRights)
{
    const QString users = QStringLiteral("PlumeSysUserPower.clsSysUserPower");       // B68
    const QString purchase = QStringLiteral("PlumeWorkDjWlJH.clsWorkDjWlJH");        // C3
    const QString acceptance = QStringLiteral("PlumeWORKDJZLYS.clsworkdjzlys");       // C27
    const QString partners = QString::fromLatin1(Pickers::Partner);                  // B46
    const QString browser = MenuTable::browserProgId();                               // B35
    for (const QString &p : {users, purchase, acceptance, partners, browser, Launcher::LoginProgId})
        registerFake(p);
    // The page's path serves as the browser's tag. With this exact tag the right of the menu
    // entry, C36, decides instead of the browser's own B35.
    const QString lawPage = MenuTable::pagePath(*MenuTable::callItem(QStringLiteral("C36")));

    // Nobody logged in: nothing with a right code opens, whoever asks; a
    // component without one does, and the login always.
    spy.say("MENU_CALL", Variant(users), Variant(0), Variant(QStringLiteral("窗体调用")));
    spy.say("Call", Variant(0), Variant(partners), Variant(QStringLiteral("dw")));
    EXPECT_EQ(created(users) + created(partners), 0);
    EXPECT_EQ(answers.count(), 2);
    EXPECT_TRUE(launcher.CallComponent("Test.Editor", Variant(0), 0, QString()));
    spy.say("Call", Variant(0), Variant(Launcher::LoginProgId), Variant(QString()));
    EXPECT_EQ(created(Launcher::LoginProgId), 1);

    logIn(QStringLiteral("B68=0;C3=1;C27=0;B46=0;B35=0;C36=1"));
    // The rows build on each other and must stay in this order: the picker opened by the "dw" row
    // is still running when the next row asks for it with type 0. The rights set B46=0, so editing
    // partners is refused while picking one for a voucher is allowed.
    const QList<RightsCase> cases = {
        {"users editor by MENU_CALL", "MENU_CALL", users, "0", "窗体调用", users, false},
        {"users editor by Call", "Call", "0", users, "窗体调用", users, false},
        {"a purchase draft from the draft list", "Call", "7", purchase, "~D1", purchase, true},
        {"the posting's follow-up", "Call", "7", acceptance + "~2", "~D2", acceptance, false},
        {"a picker for a voucher", "Call", "7", partners, "dw", partners, true},
        // The picker runs: pointing it at the editing tag is refused too.
        {"the running picker to edit", "MENU_CALL", partners, "0", "窗体调用", partners, false},
        {"the editing tag with a further part", "Call", "7", partners, "窗体调用~checkbox", partners, false},
        {"a page of the start menu", "MENU_CALL", browser, "0", lawPage, browser, true},
        {"the browser elsewhere", "MENU_CALL", browser, "1", "http://example.com/", browser, false},
    };
    for (const RightsCase &c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        spy.heard.clear();
        const int before = created(c.progId);
        spy.say(c.label, Variant(c.one), Variant(c.two), Variant(c.three));
        EXPECT_EQ(created(c.progId), before + (c.opens ? 1 : 0));
        EXPECT_EQ(answers.count(), c.opens ? 0 : 1);
        if (!c.opens) {
            EXPECT_EQ(answers.last().prompt, QStringLiteral("请确定你是否有此权限"));
            EXPECT_EQ(answers.last().title, QStringLiteral("提示"));
            // No Active means the rights were checked before the re-use. Otherwise the running
            // picker would have been brought forward with the refused tag.
            EXPECT_EQ(spy.count("Active"), 0);
        }
    }
    // Run is held to the same rule.
    answers.clear();
    spy.say("Run", Variant(users + QStringLiteral(";1;0;窗体调用")));
    EXPECT_EQ(created(users), 0);
    EXPECT_EQ(answers.count(), 1);
}

TEST_F(LauncherTest, AnotherProgramCannotWidenTheRightsNorOpenWindows)
{
    const QString users = QStringLiteral("PlumeSysUserPower.clsSysUserPower");
    registerFake(users);
    registerFake(Launcher::StartUpProgId);
    logIn(QStringLiteral("B68=0"));
    // Another program of the user empties the shared rights, says it has
    // logged in, and asks for the users editor.
    Probe other({QStringLiteral("--set"), QStringLiteral("13="), QStringLiteral("--set"), QStringLiteral("23=1")});
    ASSERT_TRUE(other.ready());
    other.process().write(QStringLiteral("SAY\tMENU_CALL\t%1\t0\t窗体调用\n").arg(users).toUtf8());
    // Waits until the probe has confirmed its message; without this the count of 0 below could
    // merely mean that the request had not been sent yet.
    ASSERT_FALSE(other.waitLine(QStringLiteral("SAID")).isEmpty());
    EXPECT_EQ(created(users), 0);
    // The refusal rests on the operator of this process, whose rights say B68=0, and not on the
    // shared value the probe tried to empty.
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().prompt, QStringLiteral("请确定你是否有此权限"));
    // The shared value still mirrors the operator's rights.
    EXPECT_EQ(spy.memo.Sys(HubSys::OperatorRights).toText(), QStringLiteral("B68=0"));
    // Read from the other process as well, so the restored rights are seen on the hub and not just
    // in this process.
    other.process().write("GET\t13\n");
    EXPECT_EQ(other.waitLine(QStringLiteral("GET ")), QStringLiteral("GET B68=0"));

    // Before any login of this process, a Login said elsewhere starts nothing.
    LoggedInOperator::logOut();
    const int starts = created(Launcher::StartUpProgId);
    other.process().write("SAY\tLogin\t1\nGET\t23\n");
    // The probe handles its lines in order, so the answer to GET shows that the Login was said
    // before it. The flag reads 1 at this point, yet the start programs stay closed.
    EXPECT_FALSE(other.waitLine(QStringLiteral("GET 1")).isEmpty());
    EXPECT_EQ(created(Launcher::StartUpProgId), starts);
}
