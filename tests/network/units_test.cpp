// Units of the branch network as processes: each a PlumeVesk on the
// background road with its own program folder, database, hub and loopback
// address; the supplier's server is played by the test. Records and files
// travel through the tree of units, and none is lost or doubled when a unit
// is killed or restarts while its queue empties.

#include "unitnetwork.h"

#include "network/NetWindows/commpower.h"
#include "network/PlumeICQ/icqengine.h"

#include "office/PlumePubFiles/documentsend.h"
#include "core/PlumeSuperData/connection.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

using namespace UnitNetwork;

namespace {

bool goodsAt(UnitProcess &u, const QString &id, const QString &name)
{
    return u.one(QStringLiteral("SELECT HpMc FROM BaseHp WHERE MyID = ?"), {id}) == name;
}

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// `from` holds `records` goods records queued for the unit `to` (a proxy
// server it knows), in one transaction.
void queueGoods(UnitProcess &from, const QString &to, int records)
{
    if (from.count("Login_Unit", QStringLiteral("UnitID = '%1'").arg(to)) == 0)
        from.exec("INSERT INTO Login_Unit (UnitID, NetID, Apply, Unit, CommPower) VALUES (?, ?, '2', ?, ?)",
                  {to, "N" + to, "单位" + to, AllTables});
    Transaction tx(from.db());
    for (int i = 0; i < records; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        from.exec("INSERT INTO BaseHp (MyID, HpMc) VALUES (?, ?)", {key, key});
        from.exec("INSERT INTO ts_send (UnitID, TableName, DataTag, KeyValue, Message, Version) "
                  "VALUES (?, 'BaseHp', '1', ?, ?, ?)",
                  {to, key, QStringLiteral("MyID~%1~HpMc~%1").arg(key), i + 1});
    }
    tx.commit();
}

// P's login makes C known at P; C holds `records` goods records queued for P.
void queueGoodsForP(UnitProcess &c, int records)
{
    queueGoods(c, QStringLiteral("P"), records);
}

// Waits until a count reaches what `done` asks for, for as long as it keeps
// moving: false only when it stood still for `stillMs`. A loaded machine
// makes the queue slow, not stuck; a unit that stopped sending is stuck.
// The count is read every 20 ms, so that the test's reads hardly delay the
// unit's commits.
bool waitWhileMoving(const std::function<int()> &count, const std::function<bool(int)> &done, int stillMs = 60000)
{
    int last = count();
    bool reached = done(last);
    QElapsedTimer still, poll;
    still.start();
    poll.start();
    TestEnv::waitUntil(
        [&] {
            if (reached || poll.elapsed() < 20)
                return reached;
            poll.start();
            const int now = count();
            if (now != last) {
                last = now;
                still.start();
            }
            reached = done(now);
            return reached || still.elapsed() > stillMs;
        },
        std::numeric_limits<int>::max());
    return reached;
}

// Waits until C's queue is empty; then every record reached P exactly once.
void expectAllArrivedOnce(UnitProcess &c, UnitProcess &p, int records, const QString &what, int stillMs = 60000)
{
    ASSERT_TRUE(waitWhileMoving([&] { return c.count("ts_send"); }, [](int left) { return left == 0; }, stillMs))
        << c.count("ts_send") << " left at C, " << p.count("BaseHp") << " at P, " << what.toStdString();
    EXPECT_EQ(p.count("BaseHp"), records) << what.toStdString();
    EXPECT_EQ(p.one("SELECT COUNT(DISTINCT MyID) FROM BaseHp"), QString::number(records)) << what.toStdString();
}

} // namespace

TEST(Units, RecordsAndFilesTravelThroughTheTreeAndNeverBack)
{
    Network net({"T", "P", "Q", "C", "D"});
    net["C"].exec("INSERT INTO BaseHp (MyID, HpMc) VALUES ('h1', '阿司匹林')");
    ASSERT_TRUE(net.startAll());

    // Every unit logged in where it belongs: D's unit record reached C.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return net["C"].count("Login_Unit", "UnitID = 'D'") == 1; }, 60000));

    // A goods record added at C reaches every unit, and never comes back.
    ASSERT_TRUE(net["C"].say("Net", "1", "BaseHp", "h1"));
    for (const char *id : {"P", "T", "Q", "D"})
        EXPECT_TRUE(TestEnv::waitUntil([&] { return goodsAt(net[id], "h1", "阿司匹林"); }, 60000)) << id;
    ASSERT_TRUE(TestEnv::waitUntil([&] {
        for (const char *id : {"C", "P", "T", "Q", "D"})
            if (net[id].count("ts_send") != 0)
                return false;
        return true;
    }, 60000));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return net["D"].heardNet("eDataReceive", "BaseHp"); }));
    EXPECT_FALSE(net["C"].heardNet("eDataReceive", "BaseHp"));

    // A change made at D goes the whole way back up and down to C.
    net["D"].exec("UPDATE BaseHp SET HpMc = '阿司匹林肠溶片' WHERE MyID = 'h1'");
    ASSERT_TRUE(net["D"].say("Net", "2", "BaseHp", "h1"));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return goodsAt(net["C"], "h1", "阿司匹林肠溶片"); }, 60000));

    // A voucher of eleven lines from C to its server and the top.
    for (int i = 0; i < 11; ++i)
        net["C"].exec("INSERT INTO warehouse (myid, djid, djlx) VALUES (?, 'V1', '销售单')",
                      {QStringLiteral("V1-%1").arg(i)});
    ASSERT_TRUE(net["C"].say("Net", "1", "warehouse", "V1"));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return net["T"].count("warehouse", "djid = 'V1'") == 11; }, 60000));
    EXPECT_EQ(net["P"].count("warehouse", "djid = 'V1'"), 11);

    // Mail from C to D, hop by hop through P, T and Q.
    ASSERT_TRUE(net["C"].say("Net", "0", "Net_Message", "D~m1~MyID~m1~Head~问候~Heart~你好"));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return net["D"].count("Net_Message", "MyID = 'm1'") == 1; }, 60000));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return net["D"].heardNet("eDataReceive", "Net_Message"); }));
    EXPECT_EQ(net["T"].count("Net_Message"), 0);

    // A document sent from C as the office tools send it: to two users at D
    // and one at T. The file goes hop by hop, never through a queue, and is
    // filed once for each addressee where it arrives, nowhere on the way.
    const QString path = net["C"].home() + QStringLiteral("/通知.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArrayLiteral("\xe6\x98\x8e\xe5\xa4\xa9\xe7\x9b\x98\xe7\x82\xb9")); // 明天盘点
    }
    DocumentSend::Document doc{path, QStringLiteral("盘点"), QStringLiteral("全体"), QStringLiteral("王"),
                               QStringLiteral("u9"), QDateTime(QDate(2024, 3, 1), QTime(9, 30))};
    ASSERT_TRUE(net["C"].say("Net", "SendFile", path, "D~~" + DocumentSend::recordText(doc, "f1", {"u1", "u2"})));
    ASSERT_TRUE(net["C"].say("Net", "SendFile", path, "T~~" + DocumentSend::recordText(doc, "f2", {"u3"})));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return net["D"].count("pub_file") == 2 && net["T"].count("pub_file") == 1; },
                                   60000));
    EXPECT_EQ(net["D"].one("SELECT group_concat(ToUserID) FROM (SELECT ToUserID FROM pub_file ORDER BY MyID)"),
              QStringLiteral("u1,u2"));
    EXPECT_EQ(net["D"].one("SELECT group_concat(MyID) FROM (SELECT MyID FROM pub_file ORDER BY MyID)"),
              QStringLiteral("f10,f11"));
    EXPECT_EQ(net["T"].one("SELECT FileTitle || '/' || ToUserID || '/' || Tag FROM pub_file"), QStringLiteral("盘点/u3/1"));
    for (const char *id : {"D", "T"}) {
        const QString stored = net[id].one("SELECT filedir FROM pub_file LIMIT 1");
        EXPECT_TRUE(stored.startsWith(net[id].home())) << id << ": " << stored.toStdString();
        EXPECT_EQ(fileText(stored), QStringLiteral("明天盘点")) << id;
    }
    for (const char *id : {"C", "P", "Q"})
        EXPECT_EQ(net[id].count("pub_file"), 0) << id;
    for (const char *id : {"C", "P", "T", "Q", "D"})
        EXPECT_EQ(net[id].count("ts_send"), 0) << id;
}

// Kills C or P at a seeded moment while C's queue of records for P empties,
// restarts it and waits until all is quiet: every record reached P once and
// C's queue is empty. PLUME_NET_TRIALS, PLUME_NET_RECORDS and PLUME_NET_SEED
// make the run longer, or repeat one, by hand.
TEST(Units, AKilledUnitLosesAndDoublesNothing)
{
    const int trials = qEnvironmentVariableIntValue("PLUME_NET_TRIALS") > 0 ? qEnvironmentVariableIntValue("PLUME_NET_TRIALS") : 2;
    const int records = qEnvironmentVariableIntValue("PLUME_NET_RECORDS") > 0 ? qEnvironmentVariableIntValue("PLUME_NET_RECORDS") : 200;
    const quint32 seed = qEnvironmentVariableIsSet("PLUME_NET_SEED") ? quint32(qEnvironmentVariableIntValue("PLUME_NET_SEED"))
                                                                      : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE(QStringLiteral("seed %1 trial %2").arg(seed).arg(trial).toStdString());
        Network net({"P", "C"});
        UnitProcess &c = net["C"], &p = net["P"];
        queueGoodsForP(c, records);
        ASSERT_TRUE(net.startAll());
        const bool killP = random.bounded(2) == 1;
        const int moment = int(random.bounded(quint32(records)));
        ASSERT_TRUE(waitWhileMoving([&] { return p.count("BaseHp"); }, [&](int arrived) { return arrived >= moment; }))
            << p.count("BaseHp") << " at P, " << c.count("ts_send") << " left at C, waiting for " << moment;
        UnitProcess &victim = killP ? p : c;
        victim.kill();
        ASSERT_TRUE(victim.start(60000)) << (victim.running() ? "running, not listening" : "not running");
        expectAllArrivedOnce(c, p, records,
                             QStringLiteral("killed %1 at %2").arg(killP ? QStringLiteral("P") : QStringLiteral("C")).arg(moment));
    }
}

// A login under way when the unit answering it stops (SIGSTOP) for 45 s: the
// 150 of a client unit C at its proxy server P, and the 130 of the proxy
// server P at the top T (where the supplier's server sent it), both networks
// at once through one pause. The link that cannot log in is closed at the
// login time and made again; once the server goes on, a new link logs in
// afresh and the queue goes within the retry time.
TEST(Units, ALoginSurvivesItsServerPausedFor45Seconds)
{
    struct Way
    {
        QString name;
        std::unique_ptr<Network> net;
        UnitProcess *server, *client;
    };
    const int records = 30;
    std::vector<Way> ways;
    for (const bool proxyLogin : {true, false}) {
        Way w{proxyLogin ? QStringLiteral("150 at a proxy server") : QStringLiteral("130 at the top"),
              std::make_unique<Network>(proxyLogin ? QStringList{"P", "C"} : QStringList{"T", "P"}), nullptr, nullptr};
        w.server = &(*w.net)[proxyLogin ? "P" : "T"];
        w.client = &(*w.net)[proxyLogin ? "C" : "P"];
        queueGoods(*w.client, w.server->identity().id, records);
        ASSERT_TRUE(w.server->start()) << w.name.toStdString();
        w.server->pause();
        ASSERT_TRUE(w.client->start()) << w.name.toStdString();
        ways.push_back(std::move(w));
    }
    TestEnv::waitUntil([] { return false; }, 45000);
    for (Way &w : ways)
        w.server->resume();
    QElapsedTimer resumed;
    resumed.start();
    for (Way &w : ways) {
        SCOPED_TRACE(w.name.toStdString());
        expectAllArrivedOnce(*w.client, *w.server, records, QStringLiteral("after the pause"), 20000);
        // A retry (3 s), the handshake and the login (a fraction of the
        // login time at this clock), and the records.
        EXPECT_LT(resumed.elapsed(), 20000);
    }
}

// A plain kill of the server while a login with it is under way: the new
// server process is logged in to afresh and the queue goes.
TEST(Units, ALoginSurvivesItsServerKilledDuringIt)
{
    Network net({"P", "C"});
    UnitProcess &c = net["C"], &p = net["P"];
    const int records = 30;
    queueGoodsForP(c, records);
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(c.start());
    p.kill();
    ASSERT_TRUE(p.start());
    QElapsedTimer restarted;
    restarted.start();
    expectAllArrivedOnce(c, p, records, QStringLiteral("killed during the login"), 20000);
    EXPECT_LT(restarted.elapsed(), 20000);
}

// "ServerChange" restarts C's client (transport and connection table anew)
// while a batch is on its way to P: what was sent and not yet acknowledged
// goes again, and nothing is lost or doubled.
TEST(Units, AServerChangeWithRecordsInFlightLosesAndDoublesNothing)
{
    const int records = 300;
    Network net({"P", "C"});
    UnitProcess &c = net["C"], &p = net["P"];
    queueGoodsForP(c, records);
    ASSERT_TRUE(net.startAll());
    for (const int moment : {records / 4, records / 2}) {
        ASSERT_TRUE(waitWhileMoving([&] { return p.count("BaseHp"); }, [&](int arrived) { return arrived >= moment; }))
            << p.count("BaseHp") << " at P, " << c.count("ts_send") << " left at C, waiting for " << moment;
        ASSERT_TRUE(c.say("Net", "ServerChange"));
    }
    expectAllArrivedOnce(c, p, records, QStringLiteral("two restarts"));
}

// What the network windows write travels as they expect, between two units:
// a table denied in the permission window's text stays home and a granted
// one arrives; an instant message arrives as the row the message window
// reads, unread.
TEST(Units, TheNetworkWindowsRecordsBetweenTwoUnits)
{
    Network net({"T", "P", "C"});
    net["C"].exec("INSERT INTO BaseHp (MyID, HpMc) VALUES ('h1', '不发'), ('h2', '要发')");
    ASSERT_TRUE(net.startAll());
    ASSERT_TRUE(TestEnv::waitUntil([&] { return net["C"].count("Login_Unit", "UnitID = 'P'") == 1; }, 60000));

    // The permission window's save at C: goods denied for P.
    auto setGoods = [&](bool granted) {
        const QString text = net["C"].one("SELECT CommPower FROM Login_Unit WHERE UnitID = 'P'");
        net["C"].exec("UPDATE Login_Unit SET CommPower = ? WHERE UnitID = 'P'",
                      {CommPower::apply(text, {{QStringLiteral("BaseHp"), granted}})});
    };
    setGoods(false);
    ASSERT_TRUE(net["C"].say("Net", "1", "BaseHp", "h1"));
    setGoods(true);
    ASSERT_TRUE(net["C"].say("Net", "1", "BaseHp", "h2"));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return goodsAt(net["P"], "h2", "要发"); }, 60000));
    EXPECT_EQ(net["P"].count("BaseHp", "MyID = 'h1'"), 0);

    // An instant message from C's operator to P, as the window says it.
    const Icq::Outgoing m{"P", "2026010509300034200017", "你好~", "C公司", "C网", "王", "2026-01-05 09:30:00"};
    ASSERT_TRUE(net["C"].say("Net", "0", "Net_icq", Icq::recordText(m)));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return net["P"].count("Net_icq") == 1; }, 60000));
    EXPECT_EQ(net["P"].one("SELECT MyId || '|' || unit || '|' || netmc || '|' || username || '|' || Text || '|' || "
                           "Date || '|' || coalesce(read, '') FROM Net_icq"),
              m.identity + QStringLiteral("|C公司|C网|王|你好｜|2026-01-05 09:30:00|"));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return net["P"].heardNet("eDataReceive", "Net_icq"); }));
    // (T keeps h2 queued for Q, which is not started.)
    for (const char *id : {"C", "P"})
        EXPECT_TRUE(TestEnv::waitUntil([&] { return net[id].count("ts_send") == 0; }, 60000))
            << id << ": " << net[id].one("SELECT group_concat(UnitID || '/' || TableName || '/' || KeyValue) FROM ts_send").toStdString();
}
