// The start road end to end: a real hub process, a real database and the
// real start-up components, in this process and across launcher processes.

#include "shell/PlumeVesk/launcher.h"
#include "common/rightsstring.h"

#include "platform/messagebox.h"
#include "platform/progid.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "shell/PlumeReady/frmready.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QProcess>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

bool flushed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

class Listener
{
public:
    Listener()
    {
        QObject::connect(&memo, &clsMemory::Message,
                         [this](const QString &l, const Variant &a, const Variant &b, const Variant &) {
                             heard << QStringList{l.toUpper(), a.toText(), b.toText()};
                         });
    }
    // Position of the first message with this label (and One/Two when
    // given) at or after `from`; -1 when there is none.
    int find(const QString &label, int from = 0, const QString &two = QString()) const
    {
        for (int i = from; i < heard.size(); ++i)
            if (heard[i][0] == label.toUpper() && (two.isNull() || heard[i][2].compare(two, Qt::CaseInsensitive) == 0))
                return i;
        return -1;
    }
    int count(const QString &label) const
    {
        int n = 0;
        for (const QStringList &h : heard)
            n += h[0] == label.toUpper();
        return n;
    }
    clsMemory memo;
    QList<QStringList> heard;
};

// Waits for a launcher process to end while this process keeps serving the
// hub (a blocking wait would hold up every message said meanwhile).
bool ended(QProcess &p, int ms = 15000)
{
    return TestEnv::waitUntil([&] { return p.state() == QProcess::NotRunning; }, ms);
}

// Whether a library of that file name is loaded in this process.
bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QByteArray("/") + library + "\n");
}

int rowCount(const QString &table)
{
    clsSuperData d;
    d.SetData(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table);
    return d.Rs()->value(QStringLiteral("n")).toInt32();
}

} // namespace

TEST(StartRoad, FromLauncherStartToLoginAndOut)
{
    ScriptedAnswerer answers;
    Listener hub;
    Launcher launcher;
    bool finished = false;
    QObject::connect(&launcher, &Launcher::finished, [&] { finished = true; });

    ASSERT_TRUE(launcher.start(Launcher::MainMenuProgId));

    // Inside the start: the start-up component, the database preparation,
    // StartupReady, the command kept, READY_ACTIVE and the login called, all
    // before the background components.
    const int ready = hub.find("STARTBACK");
    const int prep = hub.find("CALL", ready, "PlumeDataReady.clsDataReady");
    const int startupReady = hub.find("STARTUPREADY", prep);
    const int readyActive = hub.find("READY_ACTIVE", startupReady);
    const int login = hub.find("CALL", readyActive, Launcher::LoginProgId);
    const int net = hub.find("CALL", login, "PlumeClientNet.clsClientNet");
    EXPECT_GE(ready, 0);
    EXPECT_GT(prep, ready);
    EXPECT_GT(startupReady, prep);
    EXPECT_GT(readyActive, startupReady);
    EXPECT_GT(login, readyActive);
    EXPECT_GT(net, login);
    EXPECT_EQ(launcher.PendingCommand(), Launcher::MainMenuProgId);
    EXPECT_EQ(rowCount("BaseCar"), 1);
    EXPECT_EQ(rowCount("BaseDw"), 2);

    // Every component of the road that is not part of this build is reported
    // missing, once each.
    int missing = 0;
    for (const QString &id : QStringList{Launcher::LoginProgId} + frmReady::backgroundProgIds())
        missing += ProgIdRegistry::isRegistered(id) ? 0 : 1;
    int notFound = 0;
    for (const ShownMessage &m : answers.shown())
        notFound += m.prompt == QStringLiteral("组件未找到！请联系软件供应商");
    EXPECT_EQ(notFound, missing);
    // Only what the road created is loaded: the login, not the main window,
    // its toolbar or the default start programs.
    EXPECT_TRUE(mapped("libPlumelogin.so"));
    EXPECT_TRUE(mapped("libPlumeDataReady.so"));
    for (const char *lib : {"libPlumeMainMenu.so", "libPlumeToolBar.so", "libPlumeStartUp.so", "libKVTStartMenu.so"})
        EXPECT_FALSE(mapped(lib)) << lib;

    // A login: the kept command runs, the start-up component closes on the
    // second READY_ACTIVE, the default start programs are asked for.
    LoggedInOperator::logIn(QStringLiteral("u1"), QStringLiteral("张三"), QString());
    hub.memo.setSys(HubSys::OperatorRights, Variant(QString()));
    hub.memo.setSys(HubSys::LoggedIn, Variant(true));
    hub.heard.clear();
    hub.memo.Say(QStringLiteral("Login"), Variant(1));
    const int main = hub.find("READY_ACTIVE");
    EXPECT_GE(main, 0);
    EXPECT_GE(hub.find("BYEBACK", main), 0);
    EXPECT_TRUE(launcher.PendingCommand().isEmpty());
    EXPECT_EQ(launcher.componentList()->FindEntryByProgID(Launcher::ReadyProgId), -1);

    // Leaving the system ends the launcher.
    hub.memo.Say(QStringLiteral("Login"), Variant(2));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return flushed() && finished; }));
    EXPECT_GE(hub.find("EXIT"), 0);
}

TEST(StartRoad, SecondInstanceHandsOverAndACrashLeavesNoLock)
{
    Listener hub;
    const QString program = TestEnv::binaryFolder() + QStringLiteral("/PlumeVesk");
    // Started once its start-up component has asked for the background
    // components; where those are not part of the build the launcher then
    // sits in its "missing" message, which nobody answers here.
    auto startFirst = [&](QProcess &p) {
        const int from = int(hub.heard.size());
        p.start(program, {});
        const bool up = p.waitForStarted(5000) && TestEnv::waitUntil([&] {
            return hub.find("CALL", from, QStringLiteral("PlumeClientNet.clsClientNet")) >= 0;
        }, 20000);
        return up;
    };

    QProcess first;
    ASSERT_TRUE(startFirst(first));
    // No command line: nothing kept, nothing said after StartupReady.
    EXPECT_EQ(hub.count("READY_ACTIVE"), 0);

    // The second launcher hands its command over. Another program saying
    // that somebody is logged in does not make the first run it: the
    // command is kept for the first launcher's own login.
    hub.memo.setSys(HubSys::LoggedIn, Variant(true));
    hub.memo.setSys(HubSys::OperatorRights, Variant(QString()));
    const QString command = QStringLiteral("PlumeNotify.clsNotify;0;0;");
    QProcess second;
    second.start(program, {command});
    ASSERT_TRUE(ended(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return hub.find("READY_ACTIVE") >= 0; }, 10000));
    const int run = hub.find("RUN");
    ASSERT_GE(run, 0);
    EXPECT_EQ(hub.heard[run][1], command);
    EXPECT_EQ(hub.find("START", run), -1);
    EXPECT_EQ(hub.count("STARTUPREADY"), 1); // the second one never started its own road

    // A second launcher without a command line hands over an empty text,
    // with which the first does nothing.
    const int before = int(hub.heard.size());
    QProcess empty;
    empty.start(program, {});
    ASSERT_TRUE(ended(empty));
    EXPECT_EQ(empty.exitCode(), 0);
    const int emptyRun = hub.find("RUN", before);
    ASSERT_GE(emptyRun, 0);
    EXPECT_EQ(hub.heard[emptyRun][1], QString());
    EXPECT_EQ(hub.find("READY_ACTIVE", before), -1);
    EXPECT_EQ(hub.find("START", before), -1);

    // Leaving the system ends the first launcher.
    hub.memo.Say(QStringLiteral("Login"), Variant(2));
    EXPECT_TRUE(ended(first));

    // A launcher that dies leaves no lock behind: the next one starts as the
    // first instance.
    QProcess crashed;
    ASSERT_TRUE(startFirst(crashed));
    crashed.kill();
    ASSERT_TRUE(ended(crashed));
    QProcess next;
    EXPECT_TRUE(startFirst(next));
    hub.memo.Say(QStringLiteral("Login"), Variant(2));
    EXPECT_TRUE(ended(next));
}
