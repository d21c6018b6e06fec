#include "clsmemory.h"
#include "hublabels.h"
#include "hubtesting.h"
#include "hubwire.h"
#include "platform/messagebox.h"
#include "platform/windowhandles.h"

#include <QApplication>
#include <QWidget>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int LogSlot = 90;

QString hubPath()
{
    return HubWire::socketPath(HubWire::socketFolder(), HubWire::hubName());
}

// Appends "<tag>:<label>;" to the shared log from the handler.
void logTo(clsMemory *memo, const QString &tag)
{
    QObject::connect(memo, &clsMemory::Message, memo, [memo, tag](const QString &label) {
        memo->setSys(LogSlot, memo->Sys(LogSlot).toText() + tag + QLatin1Char(':') + label + QLatin1Char(';'));
    });
}

} // namespace

TEST(SharedValues, StoreGrowsAndReadsBeyondGiveEmpty)
{
    clsMemory m;
    EXPECT_TRUE(m.Sys(0).isEmpty());
    EXPECT_TRUE(m.Sys(5000).isEmpty());
    m.setSys(HubSys::OpenWindowCount, 2);
    EXPECT_TRUE(m.Sys(27).isEmpty());
    m.setSys(3, QStringLiteral("网络"));
    EXPECT_EQ(m.Sys(28), Variant(2));
    EXPECT_EQ(m.Sys(3), Variant(QStringLiteral("网络")));
    EXPECT_TRUE(m.Sys(29).isEmpty());
    // A very large number costs nothing and is read back.
    m.setSys(2147483647, QStringLiteral("far"));
    EXPECT_EQ(m.Sys(2147483647), Variant("far"));
    EXPECT_TRUE(m.Sys(2147483646).isEmpty());

    // Every kind of value keeps its type, through another hub object too.
    clsMemory other;
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 5, 7));
    const QList<Variant> values = {Variant(), Variant::null(), Variant(true), Variant(false), Variant(qint64(1) << 40),
                                   Variant(-0.125), Variant(QString()), Variant("x~y"), Variant(when)};
    for (int i = 0; i < values.size(); ++i)
        m.setSys(40 + i, values[i]);
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(other.Sys(40 + i).type(), values[i].type()) << i;
        EXPECT_EQ(other.Sys(40 + i), values[i]) << i;
    }
}

TEST(SharedValues, NegativeNumberIsAnErrorToTheCaller)
{
    clsMemory m;
    EXPECT_THROW(m.Sys(-1), HubError);
    EXPECT_THROW(m.setSys(-1, 1), HubError);
    m.setSys(1, "a");
    EXPECT_EQ(m.Sys(1), Variant("a"));
}

TEST(SharedValues, WrittenInOneProcessReadInAnother)
{
    clsMemory m;
    m.setSys(HubSys::OperatorName, QStringLiteral("王五"));
    Probe probe({"--set", "6=U001", "--get", "7"});
    ASSERT_TRUE(probe.ready());
    EXPECT_EQ(probe.waitLine("GET "), QStringLiteral("GET 王五"));
    EXPECT_EQ(m.Sys(HubSys::CompanyId), Variant("U001"));
    EXPECT_EQ(probe.hubPid(), clsMemory::hubProcessId());
}

TEST(SharedValues, TheOperatorsRightsHaveOneWriter)
{
    // The first writer keeps the value; another process's write is refused.
    auto m = std::make_unique<clsMemory>();
    m->setSys(HubSys::OperatorRights, QStringLiteral("B68=0"));
    {
        Probe other({"--set", "13=", "--set", "7=someone", "--get", "13"});
        ASSERT_TRUE(other.ready());
        EXPECT_EQ(other.waitLine("GET "), QStringLiteral("GET B68=0"));
        EXPECT_EQ(m->Sys(HubSys::OperatorName), Variant("someone")); // only value 13 is held
        m->setSys(HubSys::OperatorRights, QStringLiteral("B68=1"));
        EXPECT_EQ(m->Sys(HubSys::OperatorRights), Variant("B68=1"));
    }
    // Once the writer has left, the next one to write it holds it.
    Probe keeper({"--get", "4"});
    ASSERT_TRUE(keeper.ready());
    m.reset();
    Probe next({"--set", "13=C1=0", "--get", "13"});
    EXPECT_EQ(next.waitLine("GET "), QStringLiteral("GET C1=0"));
}

TEST(SharedValues, ReadWithoutListening)
{
    // No hub object in this process: the read makes its own connection.
    Probe probe({"--set", "6=U001"});
    ASSERT_TRUE(probe.ready());
    EXPECT_EQ(clsMemory::readSys(HubSys::CompanyId), Variant("U001"));
    EXPECT_FALSE(clsMemory::hubAvailable());
    EXPECT_THROW(clsMemory::readSys(-1), HubError);

    // Beside a listener it uses the listener's connection.
    clsMemory m;
    m.setSys(HubSys::CompanyId, QStringLiteral("U002"));
    EXPECT_EQ(clsMemory::readSys(HubSys::CompanyId), Variant("U002"));
}

TEST(SharedValues, AKeptValueFollowsEveryWrite)
{
    // Without a connection of its own the process reads at every call.
    {
        Probe first({"--set", "6=U0"});
        ASSERT_TRUE(first.ready());
        EXPECT_EQ(clsMemory::readSysKept(HubSys::CompanyId), Variant("U0"));
        Probe second({"--set", "6=U5"});
        ASSERT_TRUE(second.ready());
        EXPECT_EQ(clsMemory::readSysKept(HubSys::CompanyId), Variant("U5"));
    }
    clsMemory m;
    m.setSys(HubSys::CompanyId, QStringLiteral("U1"));
    EXPECT_EQ(clsMemory::readSysKept(HubSys::CompanyId), Variant("U1"));
    m.setSys(HubSys::CompanyId, QStringLiteral("U2")); // this process's own write
    EXPECT_EQ(clsMemory::readSysKept(HubSys::CompanyId), Variant("U2"));
    EXPECT_EQ(clsMemory::readSysKept(HubSys::CompanyName), Variant());

    // Another process writes, then says so: the notice arrives first, so
    // the handler already reads the new value.
    QStringList seen;
    QObject::connect(&m, &clsMemory::Message, &m, [&seen](const QString &label) {
        if (label == QLatin1String("written"))
            seen << clsMemory::readSysKept(HubSys::CompanyId).toText()
                 << clsMemory::readSysKept(HubSys::CompanyName).toText();
    });
    Probe probe({"--set", "6=U3", "--set", "5=本公司", "--say", "written"});
    ASSERT_TRUE(probe.ready());
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return !seen.isEmpty(); }, 5000));
    EXPECT_EQ(seen, QStringList({"U3", "本公司"}));
    EXPECT_EQ(clsMemory::readSysKept(HubSys::CompanyId), Variant("U3"));
}

TEST(HandOver, GetStoreAlwaysTrueWithTheLastRecord)
{
    clsMemory m;
    Variant a = "x", b = "x", c = 1;
    EXPECT_TRUE(m.GetStore(a, b, c));
    EXPECT_EQ(a, Variant(0));
    EXPECT_EQ(b, Variant(0));
    EXPECT_EQ(c, Variant(QString()));

    m.SetStore(7);
    clsMemory other;
    EXPECT_TRUE(other.GetStore(a, b, c));
    EXPECT_EQ(a, Variant(7));
    EXPECT_EQ(b, Variant(0));
    EXPECT_EQ(c, Variant(QString()));

    m.SetStore(3, 4100, QStringLiteral("窗体调用"));
    other.GetStore(a, b, c);
    EXPECT_EQ(a, Variant(3));
    EXPECT_EQ(b, Variant(4100));
    EXPECT_EQ(c, Variant(QStringLiteral("窗体调用")));
}

TEST(Say, SenderHearsItselfAndValuesArriveAsSent)
{
    clsMemory sender, other;
    Recorder mine(&sender), theirs(&other);
    ASSERT_TRUE(sender.Say("call"));
    ASSERT_EQ(mine.labels(), QStringList{"call"});
    ASSERT_EQ(theirs.labels(), QStringList{"call"});
    // Omitted values are empty text, not Empty.
    for (const Variant &v : {mine.messages[0].one, mine.messages[0].two, mine.messages[0].three})
        EXPECT_EQ(v, Variant(QString()));

    QObject live;
    sender.Say(Variant(HubLabel::Start), Variant(), Variant::null(), Variant(&live));
    const Received &r = theirs.messages.at(1);
    EXPECT_EQ(r.label, "Start");
    EXPECT_TRUE(r.one.isEmpty());
    EXPECT_TRUE(r.two.isNull());
    // An object reference arrives as the same live object in its own process.
    EXPECT_EQ(r.three.toObject(), &live);
}

TEST(Say, LabelsCompareWithoutCase)
{
    struct Case { const char *received; const char *name; bool same; };
    const Case cases[] = {{"Call", HubLabel::Call, true}, {"CALL", HubLabel::Call, true}, {"call", HubLabel::Call, true},
                          {"startback", HubLabel::StartBack, true}, {"Start", HubLabel::StartBack, false},
                          {"MENU_CALL", HubLabel::Call, false}};
    for (const Case &c : cases)
        EXPECT_EQ(HubLabel::is(QString::fromLatin1(c.received), c.name), c.same) << c.received << " " << c.name;
}

TEST(Say, ObjectReferenceIsNullInAnotherProcess)
{
    clsMemory m;
    Probe probe({"--type-on", "SENDPROG=60"});
    ASSERT_TRUE(probe.ready());
    QObject list;
    m.Say(HubLabel::SENDPROG, Variant(&list));
    EXPECT_EQ(m.Sys(60), Variant("Null"));
    // Kept as a shared value, it is still the live object here.
    m.setSys(61, Variant(&list));
    EXPECT_EQ(m.Sys(61).toObject(), &list);
}

TEST(Say, NestedMessageReachesEveryoneBeforeTheOuterGoesOn)
{
    clsMemory a, b, c;
    QStringList order;
    for (auto [memo, tag] : {std::pair{&a, "a"}, {&b, "b"}, {&c, "c"}})
        QObject::connect(memo, &clsMemory::Message, memo, [&order, tag](const QString &l) { order << tag + (":" + l); });
    QObject::connect(&a, &clsMemory::Message, &a, [&a](const QString &l) {
        if (l == "first")
            a.Say("second");
    });
    c.Say("first");
    EXPECT_EQ(order, (QStringList{"a:first", "a:second", "b:second", "c:second", "b:first", "c:first"}));
}

TEST(Say, NestingOrderAcrossProcesses)
{
    clsMemory t0, t1;
    logTo(&t0, "T0");
    logTo(&t1, "T1");
    Probe probe({"--listeners", "2", "--tag", "P", "--log", QString::number(LogSlot), "--on", "first=second"});
    ASSERT_TRUE(probe.ready());
    ASSERT_TRUE(t0.Say("first"));
    // The sender's own process is served last; the probe's first listener
    // says "second" from its handler, which goes all the way round before
    // "first" reaches the probe's second listener and this process.
    EXPECT_EQ(t0.Sys(LogSlot).toText(), "P0:first;T0:second;T1:second;P0:second;P1:second;P1:first;T0:first;T1:first;");
}

TEST(Say, EventLoopRunsWhileWaiting)
{
    clsMemory m;
    Probe probe({"--slow-on", "slow=400"});
    ASSERT_TRUE(probe.ready());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
    timer.start(20);
    ASSERT_TRUE(m.Say("slow"));
    EXPECT_GE(ticks, 3);
}

TEST(Say, ListenersMadeOrDroppedDuringABroadcast)
{
    clsMemory a;
    auto b = std::make_unique<clsMemory>();
    Recorder rb(b.get());
    std::unique_ptr<clsMemory> late;
    std::unique_ptr<Recorder> lateLog;
    QObject::connect(&a, &clsMemory::Message, &a, [&](const QString &l) {
        if (l == "go") {
            late = std::make_unique<clsMemory>();
            lateLog = std::make_unique<Recorder>(late.get());
            b.reset();
        }
    });
    ASSERT_TRUE(a.Say("go"));
    EXPECT_TRUE(lateLog->messages.isEmpty());
    ASSERT_TRUE(a.Say("again"));
    EXPECT_EQ(lateLog->labels(), QStringList{"again"});

    // Made while the message is still with another process, before it gets
    // here: left out as well.
    Probe slow({"--slow-on", "slow=300"});
    ASSERT_TRUE(slow.ready());
    std::unique_ptr<clsMemory> meanwhile;
    std::unique_ptr<Recorder> meanwhileLog;
    QTimer::singleShot(50, [&]() {
        meanwhile = std::make_unique<clsMemory>();
        meanwhileLog = std::make_unique<Recorder>(meanwhile.get());
    });
    ASSERT_TRUE(a.Say("slow"));
    ASSERT_TRUE(meanwhileLog);
    EXPECT_TRUE(meanwhileLog->messages.isEmpty());
    ASSERT_TRUE(a.Say("after"));
    EXPECT_EQ(meanwhileLog->labels(), QStringList{"after"});
}

TEST(Say, LoopOfHandlersEndsWithAnErrorToTheSender)
{
    clsMemory m;
    int depth = 0, refused = 0;
    QString error;
    QObject::connect(&m, &clsMemory::Message, &m, [&](const QString &l) {
        if (l != "loop")
            return;
        ++depth;
        if (!m.Say("loop")) {
            ++refused;
            error = m.lastError();
        }
    });
    EXPECT_TRUE(m.Say("loop"));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(depth, HubWire::MaxDepth);
    EXPECT_FALSE(error.isEmpty());
    m.setSys(1, 1);
    EXPECT_EQ(m.Sys(1), Variant(1));
}

TEST(Faults, ClientKilledDuringABroadcastCountsAsDone)
{
    clsMemory m;
    logTo(&m, "T");
    Probe hanging({"--hang-on", "work", "--log", QString::number(LogSlot), "--tag", "H"});
    ASSERT_TRUE(hanging.ready());
    Probe after({"--log", QString::number(LogSlot), "--tag", "A"});
    ASSERT_TRUE(after.ready());
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&]() {
        if (hanging.has("HANG"))
            hanging.kill();
    });
    killer.start(10);
    ASSERT_TRUE(m.Say("work"));
    EXPECT_EQ(m.Sys(LogSlot).toText(), "H0:work;A0:work;T:work;");
    ASSERT_TRUE(m.Say("next"));
}

TEST(Faults, MalformedOrOversizedFrameDropsThatClientOnly)
{
    clsMemory m;
    m.setSys(2, "kept");
    QByteArray hello;
    {
        QDataStream out(&hello, QIODevice::WriteOnly);
        out << quint8(HubWire::Kind::Hello) << HubWire::Magic << HubWire::Version;
    }
    const QList<QByteArray> bad = {
        QByteArray::fromHex("ffffffff01"),                                       // oversized
        QByteArray::fromHex("00000000"),                                         // empty frame
        HubWire::frame(QByteArray::fromHex("02")),                               // Say before hello
        HubWire::frame(hello) + HubWire::frame(QByteArray::fromHex("7f000102")), // unknown kind
        HubWire::frame(hello) + HubWire::frame(QByteArray::fromHex("0200000001")), // truncated Say
        HubWire::frame(hello) + HubWire::frame(QByteArray::fromHex("06000000010000002a")), // truncated SetStore
    };
    m.SetStore(7, 8, "tag");
    for (const QByteArray &bytes : bad) {
        QLocalSocket raw;
        raw.connectToServer(hubPath());
        ASSERT_TRUE(raw.waitForConnected(2000));
        raw.write(bytes);
        raw.flush();
        EXPECT_TRUE(TestEnv::waitUntil([&]() { return raw.state() == QLocalSocket::UnconnectedState; }, 3000))
            << bytes.toHex().constData();
    }
    EXPECT_EQ(m.Sys(2), Variant("kept"));
    Variant index, caller, tag;
    m.GetStore(index, caller, tag);
    EXPECT_EQ(index, Variant(7));   // a broken frame changes nothing
    EXPECT_EQ(tag, Variant("tag"));
    EXPECT_TRUE(m.Say("still"));
}

TEST(Faults, HubDeathIsReportedOnce)
{
    ScriptedAnswerer answers;
    clsMemory a, b;
    QSignalSpy lost(HubWatch::instance(), &HubWatch::lost);
    const qint64 pid = clsMemory::hubProcessId();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return lost.count() > 0; }));
    EXPECT_FALSE(a.Say("x"));
    EXPECT_TRUE(b.Sys(1).isEmpty());
    clsMemory c;   // no new hub: the store would be empty
    EXPECT_FALSE(c.Say("x"));
    TestEnv::waitUntil([]() { return false; }, 200);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(HubWatch::instance()->isLost());
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().style, MsgStyle::Critical);
}

TEST(Lifecycle, ProcessesRacingToStartEndWithOneHub)
{
    Probe first({"--set", "50=first"}), second({"--set", "51=second"}), third({"--set", "52=third"});
    const qint64 a = first.hubPid();
    ASSERT_GT(a, 0);
    EXPECT_EQ(second.hubPid(), a);
    EXPECT_EQ(third.hubPid(), a);
    clsMemory m;
    EXPECT_EQ(clsMemory::hubProcessId(), a);
    EXPECT_EQ(m.Sys(50), Variant("first"));
    EXPECT_EQ(m.Sys(51), Variant("second"));
    EXPECT_EQ(m.Sys(52), Variant("third"));
}

TEST(Lifecycle, HubEndsWithItsLastClientAndStaleSocketIsCleaned)
{
    // A socket file left behind by a hub that died.
    const QByteArray path = QFile::encodeName(hubPath());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);

    qint64 pid = 0;
    {
        clsMemory m;
        pid = clsMemory::hubProcessId();
        ASSERT_GT(pid, 0);
        m.setSys(1, "x");
        EXPECT_TRUE(m.Say("hello"));
    }
    EXPECT_TRUE(TestEnv::waitUntil([pid]() { return processGone(pid); }));
    // The hub folder is private to the user.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(HubWire::socketFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The next client starts a fresh hub with a fresh store.
    clsMemory again;
    EXPECT_NE(clsMemory::hubProcessId(), pid);
    EXPECT_TRUE(again.Sys(1).isEmpty());
}

TEST(ActiveWindow, ForegroundHandleIsSharedThroughTheHub)
{
    clsMemory m, other;
    EXPECT_EQ(m.ActiveWindow_Hwnd(), 0);
    m.setActiveWindow_Hwnd(0x2468);
    EXPECT_EQ(other.ActiveWindow_Hwnd(), 0x2468);

    // A window of this process that becomes active is reported by itself;
    // a child window never is the foreground window.
    QWidget top;
    QWidget *child = new QWidget(&top);
    top.show();
    top.activateWindow();
    if (!TestEnv::waitUntil([&]() { return QApplication::activeWindow() == &top; }, 2000))
        GTEST_SKIP() << "the platform activates no window";
    EXPECT_TRUE(TestEnv::waitUntil([&]() { return m.ActiveWindow_Hwnd() == WindowHandles::handleOf(&top); }));
    EXPECT_NE(m.ActiveWindow_Hwnd(), WindowHandles::handleOf(child));
}

TEST(Lifecycle, LastListenerReleasedInsideItsOwnHandler)
{
    auto *m = new clsMemory;
    const qint64 pid = clsMemory::hubProcessId();
    QObject::connect(m, &clsMemory::Message, [m](const QString &) { delete m; });
    // The connection ends once the Say has returned; so does the hub.
    EXPECT_TRUE(m->Say("bye"));
    EXPECT_TRUE(TestEnv::waitUntil([pid]() { return processGone(pid); }));
}

TEST(Faults, AnotherUserCannotReachTheHub)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    clsMemory m;
    const QByteArray path = QFile::encodeName(hubPath());
    const pid_t child = ::fork();
    if (child == 0) {
        // As "nobody": the socket lies in a folder only its owner can enter.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        ::_exit(connected ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(m.Say("still"));
}

namespace {

// A connection that says Hello and then never reads nor answers.
struct SilentClient
{
    explicit SilentClient(int readBufferBytes = 0)
    {
        raw.setReadBufferSize(readBufferBytes);
        raw.connectToServer(hubPath());
        if (!raw.waitForConnected(2000))
            return;
        QByteArray hello;
        QDataStream out(&hello, QIODevice::WriteOnly);
        out << quint8(HubWire::Kind::Hello) << HubWire::Magic << HubWire::Version;
        raw.write(HubWire::frame(hello));
        raw.flush();
    }
    bool connected() const { return raw.state() == QLocalSocket::ConnectedState; }
    QLocalSocket raw;
};

constexpr int LivenessMs = 1000;

} // namespace

TEST(Faults, HungOrStoppedListenerIsDroppedAfterTheLivenessTime)
{
    // Set before the hub starts: its liveness time for this test.
    qputenv("PLUME_HUB_LIVENESS_MS", QByteArray::number(LivenessMs));
    clsMemory m;
    logTo(&m, "T");
    Probe stopped({"--log", QString::number(LogSlot), "--tag", "S"});
    ASSERT_TRUE(stopped.ready());
    Probe alive({"--log", QString::number(LogSlot), "--tag", "A"});
    ASSERT_TRUE(alive.ready());
    SilentClient silent;
    ASSERT_TRUE(silent.connected());
    // Welcomed before the broadcast starts.
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return silent.raw.bytesAvailable() > 0; }, 2000));

    ::kill(pid_t(stopped.process().processId()), SIGSTOP);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(m.Say("work"));
    const qint64 took = clock.elapsed();
    // Both the stopped process and the silent connection were waited for one
    // liveness time each, then counted as done; the live one got it.
    EXPECT_GE(took, LivenessMs);
    EXPECT_LT(took, 6 * LivenessMs);
    EXPECT_EQ(m.Sys(LogSlot).toText(), "A0:work;T:work;");
    EXPECT_TRUE(TestEnv::waitUntil([&]() { return !silent.connected(); }, 2000));
    ::kill(pid_t(stopped.process().processId()), SIGCONT);

    // The hub goes on at full speed for everybody else.
    clock.restart();
    ASSERT_TRUE(m.Say("next"));
    EXPECT_LT(clock.elapsed(), LivenessMs);
    EXPECT_TRUE(m.Sys(LogSlot).toText().endsWith("A0:next;T:next;")) << m.Sys(LogSlot).toText().toStdString();
}

TEST(Say, ListenerShowingABoxLongerThanTheLivenessTimeIsWaitedFor)
{
    qputenv("PLUME_HUB_LIVENESS_MS", QByteArray::number(LivenessMs));
    clsMemory m;
    logTo(&m, "T");
    Probe boxed({"--modal-on", QStringLiteral("work=%1").arg(3 * LivenessMs), "--log", QString::number(LogSlot),
                 "--tag", "B"});
    ASSERT_TRUE(boxed.ready());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(m.Say("work"));
    // Synchronous: the box was closed before the message went on (well past
    // the liveness time; a coarse timer may end the box a little early).
    EXPECT_GE(clock.elapsed(), 2 * LivenessMs);
    EXPECT_TRUE(boxed.has("CLOSED work"));
    EXPECT_EQ(m.Sys(LogSlot).toText(), "B0:work;T:work;");
    // It is still connected and hears the next message.
    ASSERT_TRUE(m.Say("next"));
    EXPECT_EQ(m.Sys(LogSlot).toText(), "B0:work;T:work;B0:next;T:next;");
}

namespace {

// A listener that blocks its process's thread for blockMs inside a
// delivery: its process keeps the hub (the liveness line answers the pings),
// and a message said meanwhile by another process reaches the listeners
// that are free at once, the busy one when it is free again.
void busyListenerKeepsItsHub(int blockMs)
{
    clsMemory m;
    logTo(&m, "T");
    Probe busy({"--slow-on", QStringLiteral("work=%1").arg(blockMs), "--log", QString::number(LogSlot), "--tag", "B",
                "--print", "other"});
    ASSERT_TRUE(busy.ready());
    Probe later({"--print", "other", "--tag", "R"});   // joined after the busy one
    ASSERT_TRUE(later.ready());
    Probe sayer({"--tag", "S"});
    ASSERT_TRUE(sayer.ready());

    QElapsedTimer clock;
    qint64 heardAt = -1;
    bool asked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&]() {
        if (!asked && busy.has("BUSY work")) {
            asked = true;
            sayer.process().write("SAY\tother\n");
        }
        if (heardAt < 0 && later.has("HEARD"))
            heardAt = clock.elapsed();
    });
    watch.start(10);
    clock.start();
    ASSERT_TRUE(m.Say("work"));
    const qint64 took = clock.elapsed();
    EXPECT_GE(took, blockMs - 100);
    EXPECT_LT(took, blockMs + 5000);
    // The free listeners heard the other process's message while the busy
    // one blocked.
    ASSERT_GE(heardAt, 0);
    EXPECT_LT(heardAt, blockMs / 2);
    EXPECT_TRUE(m.Sys(LogSlot).toText().startsWith("B0:work;T:other;")) << m.Sys(LogSlot).toText().toStdString();
    // The busy one heard it too, once free, before the other's Say ended.
    EXPECT_FALSE(sayer.waitLine("SAID").isEmpty());
    EXPECT_FALSE(busy.waitLine("HEARD").isEmpty());

    // Still connected: it hears the next message and lost nothing.
    ASSERT_TRUE(m.Say("next"));
    EXPECT_TRUE(m.Sys(LogSlot).toText().endsWith("B0:next;T:next;")) << m.Sys(LogSlot).toText().toStdString();
    EXPECT_FALSE(busy.has("LOST"));
}

} // namespace

TEST(Say, ListenerBusyLongerThanTheLivenessTimeKeepsItsHub)
{
    qputenv("PLUME_HUB_LIVENESS_MS", QByteArray::number(LivenessMs));
    busyListenerKeepsItsHub(3 * LivenessMs);
}

TEST(Say, ListenerBusyThirtySecondsKeepsItsHub)
{
    // The hub's own liveness time (10 s), three times over.
    qunsetenv("PLUME_HUB_LIVENESS_MS");
    busyListenerKeepsItsHub(30000);
}

TEST(Say, OtherThreadsReadSharedValuesOnly)
{
    clsMemory m;
    m.setSys(HubSys::CompanyId, QStringLiteral("U009"));
    Variant read, direct;
    QString refused;
    std::thread worker([&]() {
        read = clsMemory::readSys(HubSys::CompanyId);
        direct = m.Sys(HubSys::CompanyId);
        try {
            m.setSys(HubSys::CompanyId, QStringLiteral("X"));
        } catch (const HubError &e) {
            refused = e.message();
        }
    });
    // The painting thread waits elsewhere meanwhile: the line answers.
    worker.join();
    EXPECT_EQ(read, Variant("U009"));
    EXPECT_EQ(direct, Variant("U009"));
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_EQ(m.Sys(HubSys::CompanyId), Variant("U009"));
}

TEST(Faults, MemoryBoundsDropTheOffender)
{
    clsMemory m;
    m.setSys(5, QString(1 << 20, QLatin1Char('x'))); // 1 MiB or more on the wire

    // Unfinished frames: each announces 15 MiB and sends most of it; the
    // client that takes the total over the bound is dropped, the others
    // stay.
    std::vector<std::unique_ptr<SilentClient>> partial;
    const QByteArray chunk(14 << 20, 'p');
    QByteArray head;
    QDataStream(&head, QIODevice::WriteOnly) << quint32(15u << 20);
    for (int i = 0; i < 5; ++i) {
        auto c = std::make_unique<SilentClient>();
        ASSERT_TRUE(c->connected());
        c->raw.write(head + chunk);
        c->raw.flush();
        ASSERT_TRUE(TestEnv::waitUntil([&]() { return c->raw.bytesToWrite() == 0 || !c->connected(); }, 5000));
        partial.push_back(std::move(c));
    }
    TestEnv::waitUntil([]() { return false; }, 300);
    int dropped = 0;
    for (const auto &c : partial)
        dropped += c->connected() ? 0 : 1;
    EXPECT_EQ(dropped, 1);
    partial.clear();

    // Answers that a client never reads: past the queue bound it is dropped.
    SilentClient reader(1); // reads nothing into its own buffer either
    ASSERT_TRUE(reader.connected());
    QByteArray gets;
    for (int i = 0; i < 48; ++i) {
        QByteArray body;
        QDataStream(&body, QIODevice::WriteOnly) << quint8(HubWire::Kind::SysGet) << quint32(i + 1) << qint32(5);
        gets += HubWire::frame(body);
    }
    reader.raw.write(gets);
    reader.raw.flush();
    TestEnv::waitUntil([]() { return false; }, 2000);
    // Reading now finds the end of the connection after what the kernel
    // held: the hub has let it go.
    reader.raw.setReadBufferSize(0);
    EXPECT_TRUE(TestEnv::waitUntil([&]() {
        reader.raw.readAll();
        return !reader.connected();
    }, 10000));

    // Connections beyond the bound are refused; the hub serves the rest.
    std::vector<std::unique_ptr<QLocalSocket>> many;
    int refused = 0;
    for (int i = 0; i < HubWire::MaxClients + 5; ++i) {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(hubPath());
        if (!s->waitForConnected(2000))
            ++refused;
        many.push_back(std::move(s));
    }
    TestEnv::waitUntil([]() { return false; }, 300);
    for (const auto &s : many)
        refused += s->state() == QLocalSocket::ConnectedState ? 0 : 1;
    EXPECT_GE(refused, 5);
    many.clear();
    EXPECT_EQ(m.Sys(5).toText().size(), 1 << 20);
    EXPECT_TRUE(m.Say("still"));
}
