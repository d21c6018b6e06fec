// Units of the branch network as processes: each a PlumeVesk on the
// background road with its own program folder, database, hub and loopback
// address; the supplier's server is played by the test. Records travel
// through the tree of units and none is lost or doubled when a unit is
// killed while its queue empties.

#include "fakeunit.h"
#include "unitprocess.h"

#include "shell/PlumeSuperData/connection.h"
#include "testenv.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

const QString Secret = QStringLiteral("units-secret");
const QString SupplierAddress = QStringLiteral("127.0.0.9");
const QString AllTables = QStringLiteral(";warehouse=1;BaseHp=1;BaseDw=1;BaseCk=1;BaseZY=1;BaseJhLx=1;BaseHjkm=1;");

// The supplier's server: answers every 110 with 120 naming the unit's
// server, and sends the units that have a server above them (122) there.
class Supplier
{
public:
    explicit Supplier(quint16 port) : fake(SupplierAddress, {}, QString())
    {
        fake.listen(port);
        fake.onArrival = [this](const FakeUnit::Arrival &a) {
            if (a.code() != QLatin1String("110"))
                return;
            const auto it = byAddress.find(a.address);
            if (it == byAddress.end())
                return;
            const Route &r = it->second;
            fake.sendTo(a.address, a.port, QStringLiteral("120"), r.serverId + QStringLiteral("~x"));
            if (!r.connectTo.isEmpty())
                fake.sendTo(a.address, a.port, QStringLiteral("122"), r.serverId + QLatin1Char('~') + r.connectTo);
        };
    }
    struct Route
    {
        QString serverId, connectTo;
    };
    std::map<QString, Route> byAddress;
    FakeUnit fake;
};

struct Unit
{
    QString id, address, net, role, server;
};

// C -> P -> T <- Q <- D: T the top, P and Q proxy servers of their own
// networks below it, C and D client units of P's and Q's networks.
const Unit Tree[] = {
    {"T", "127.0.0.2", "NT", "2", "T"}, {"P", "127.0.0.3", "NP", "2", "T"}, {"Q", "127.0.0.4", "NQ", "2", "T"},
    {"C", "127.0.0.5", "NP", "3", "P"}, {"D", "127.0.0.6", "NQ", "3", "Q"},
};

class Network
{
public:
    explicit Network(const QStringList &ids)
    {
        QStringList addresses{SupplierAddress};
        for (const Unit &u : Tree)
            addresses << u.address;
        port = UnitProcess::freePort(addresses);
        supplier = std::make_unique<Supplier>(port);
        for (const Unit &u : Tree) {
            if (!ids.contains(u.id))
                continue;
            UnitProcess::Identity identity{u.id, QStringLiteral("单位") + u.id, u.net, QStringLiteral("网") + u.net,
                                           u.role, u.server, QStringLiteral("A") + u.id, QStringLiteral("B") + u.id};
            auto p = std::make_unique<UnitProcess>(u.address, port, identity, Secret);
            if (u.role == QLatin1String("3")) {
                // A client unit connects to its proxy server and logs in there.
                p->setServer(address(u.server), port);
            } else {
                p->setServer(SupplierAddress, port);
                supplier->byAddress[u.address] = {u.server, u.server == u.id ? QString() : address(u.server)};
            }
            units[u.id] = std::move(p);
        }
        // The proxy servers know each other: the top its proxies, each
        // proxy the top, each with every table.
        for (const Unit &u : Tree) {
            if (!units.count(u.id) || u.role != QLatin1String("2"))
                continue;
            for (const Unit &o : Tree)
                if (o.id != u.id && o.role == QLatin1String("2") && (u.id == u.server || o.id == u.server))
                    units[u.id]->exec(QStringLiteral("INSERT INTO Login_Unit (UnitID, NetID, Apply, Unit, CommPower) "
                                                     "VALUES (?, ?, '2', ?, ?)"),
                                      {o.id, o.net, QStringLiteral("单位") + o.id, AllTables});
        }
    }

    static QString address(const QString &id)
    {
        for (const Unit &u : Tree)
            if (u.id == id)
                return u.address;
        return {};
    }

    UnitProcess &operator[](const QString &id) { return *units.at(id); }

    bool startAll()
    {
        for (auto &[id, u] : units)
            if (!u->start())
                return false;
        return true;
    }

    quint16 port = 0;
    std::unique_ptr<Supplier> supplier;
    std::map<QString, std::unique_ptr<UnitProcess>> units;
};

bool goodsAt(UnitProcess &u, const QString &id, const QString &name)
{
    return u.one(QStringLiteral("SELECT HpMc FROM BaseHp WHERE MyID = ?"), {id}) == name;
}

} // namespace

TEST(Units, RecordsTravelThroughTheTreeAndNeverBack)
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
}

// Kills C or P at a seeded moment while C's queue of records for P empties,
// restarts it and waits until all is quiet: every record reached P once and
// C's queue is empty. PLUME_NET_TRIALS and PLUME_NET_RECORDS make the run
// longer by hand.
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
        // P's login makes C known at P; C's queue waits for P.
        c.exec("INSERT INTO Login_Unit (UnitID, NetID, Apply, Unit, CommPower) VALUES ('P', 'NP', '2', '单位P', ?)",
               {AllTables});
        {
            Transaction tx(c.db());
            for (int i = 0; i < records; ++i) {
                const QString key = QStringLiteral("k%1").arg(i);
                c.exec("INSERT INTO BaseHp (MyID, HpMc) VALUES (?, ?)", {key, key});
                c.exec("INSERT INTO ts_send (UnitID, TableName, DataTag, KeyValue, Message, Version) "
                       "VALUES ('P', 'BaseHp', '1', ?, ?, ?)",
                       {key, QStringLiteral("MyID~%1~HpMc~%1").arg(key), i + 1});
            }
            tx.commit();
        }
        ASSERT_TRUE(net.startAll());
        const bool killP = random.bounded(2) == 1;
        const int moment = int(random.bounded(quint32(records)));
        ASSERT_TRUE(TestEnv::waitUntil([&] { return p.count("BaseHp") >= moment; }, 120000));
        UnitProcess &victim = killP ? p : c;
        victim.kill();
        ASSERT_TRUE(victim.start());

        ASSERT_TRUE(TestEnv::waitUntil([&] { return c.count("ts_send") == 0; }, 180000))
            << c.count("ts_send") << " left at C, killed " << (killP ? "P" : "C") << " at " << moment;
        EXPECT_EQ(p.count("BaseHp"), records);
        EXPECT_EQ(p.one("SELECT COUNT(DISTINCT MyID) FROM BaseHp"), QString::number(records));
    }
}
