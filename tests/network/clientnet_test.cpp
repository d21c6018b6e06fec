// The network client in this process, with its hub and database, against
// units played by the test (FakeUnit): logins and what a peer may and may
// not do, the queue and its hand-over, refused records, the link check and
// the hub messages.

#include "fakeunit.h"

#include "network/PlumeClientNet/clientnet.h"
#include "network/PlumeClientNet/frmnetmain.h"
#include "network/PlumeClientNet/loginauth.h"
#include "platform/progid.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString Secret = QStringLiteral("units-secret");
const QString Me = QStringLiteral("127.0.0.2");
const QString Peer = QStringLiteral("127.0.0.3");
const QString Supplier = QStringLiteral("127.0.0.4");

Connection &db()
{
    static std::shared_ptr<Connection> cn = ProcessConnection::get();
    return *cn;
}

void exec(const QString &sql, const VariantList &params = {})
{
    db().Execute(sql, params);
}

QString one(const QString &sql, const VariantList &params = {})
{
    QString value = QStringLiteral("<none>");
    db().forEachRow(sql, params, [&](const VariantList &row) {
        value = row.at(0).isNull() ? QStringLiteral("<null>") : row.at(0).toText();
        return false;
    });
    return value;
}

int count(const QString &table, const QString &where = QStringLiteral("1"), const VariantList &params = {})
{
    return one(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params).toInt();
}

// A port free on every address the test uses.
quint16 freePort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress(Me), 0))
            continue;
        const quint16 port = probe.serverPort();
        bool free = true;
        for (const QString &a : {Peer, Supplier}) {
            QTcpServer other;
            free = free && other.listen(QHostAddress(a), port);
        }
        if (free)
            return port;
    }
    return 0;
}

QStringList peerIdentity(const QString &id = QStringLiteral("F"), const QString &role = QStringLiteral("2"))
{
    return {QStringLiteral("N2"), QStringLiteral("分店"), id, role, QStringLiteral("二网")};
}

// The network client under test: this process's own unit "ME" of network N1.
class Client
{
public:
    explicit Client(const QString &role = QStringLiteral("2"), const QString &server = QStringLiteral("ME"))
    {
        port = freePort();
        qputenv("PLUME_NET_SECRET", Secret.toUtf8());
        qputenv("PLUME_NET_ADDRESS", Me.toUtf8());
        qputenv("PLUME_NET_PORT", QByteArray::number(port));
        qputenv("PLUME_TEST_NET_TICK_DIVISOR", "10");
        const QList<QPair<int, QString>> values = {
            {HubSys::CompanyId, "ME"},       {HubSys::CompanyName, "本单位"}, {HubSys::NetworkId, "N1"},
            {HubSys::NetworkName, "一网"},   {HubSys::NetRole, role},       {HubSys::ServerUnitId, server},
            {HubSys::SuperiorUnitId, "TOP"}, {HubSys::SuperiorUnitName, "总部"}, {HubSys::OperatorName, "王"},
        };
        for (const auto &[n, v] : values)
            memo.setSys(n, Variant(v));
        exec("INSERT INTO Login_Self (temp, unitid, netid, NetMc, apply, Unit, ServerID, ApplyNumber, ApplyID) "
             "VALUES ('1', 'ME', 'N1', '一网', ?, '本单位', ?, 'A1', 'B1')",
             {role, server});
        QObject::connect(&memo, &clsMemory::Message,
                         [this](const QString &label, const Variant &a, const Variant &b, const Variant &c) {
                             if (HubLabel::is(label, HubLabel::Net))
                                 heard << QStringList{a.toText(), b.toText(), c.toText()};
                             else
                                 heard << QStringList{label.toUpper(), a.toText(), b.toText()};
                         });
        ClientNet::setPopupSink([this](const QString &text, int, int, int) { popups << text; });
    }
    ~Client() { ClientNet::setPopupSink(nullptr); }

    void start()
    {
        registerPlumeClientNet();
        auto *object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(QStringLiteral("PlumeClientNet.clsClientNet")));
        ASSERT_NE(object, nullptr);
        form = object->formAs<FrmNetMain>();
        client = form->client();
        ASSERT_TRUE(TestEnv::waitUntil([&] { return client->transport()->ListeningPort() == port; }));
    }

    void net(const QString &one, const QString &two = QString(), const QString &three = QString())
    {
        memo.Say(QStringLiteral("Net"), Variant(one), Variant(two), Variant(three));
    }
    bool heardNet(const QString &sub, const QString &two = QString()) const
    {
        for (const QStringList &h : heard)
            if (h.at(0) == sub && (two.isNull() || h.at(1) == two))
                return true;
        return false;
    }
    // The entry of a peer that logged in, or -1.
    int loggedIn(const QString &unit) const { return client->findLoggedIn(unit); }

    quint16 port = 0;
    clsMemory memo;
    QPointer<FrmNetMain> form;
    ClientNet *client = nullptr;
    QList<QStringList> heard;
    QStringList popups;
};

// Waits until the peer has acknowledged a message with this tag, which
// the client answers only after it handled the message.
bool acknowledged(FakeUnit &f, const QString &tag)
{
    return TestEnv::waitUntil([&] { return f.replies.contains(tag); });
}

// The link of a fake unit that this unit closed is made again by the fake's
// transport: waits for that next link.
bool nextLink(FakeUnit &f, quint16 port, qint64 *serial)
{
    const qint64 before = *serial;
    const bool ok = TestEnv::waitUntil([&] { return f.ship.LinkSerial(Me, port) > before; }, 15000);
    *serial = f.ship.LinkSerial(Me, port);
    return ok;
}

// A unit the supplier's server has told this one about: known by id and
// address, nothing more (added after the start, which clears such rows).
void addKnownPeer(const QString &id = QStringLiteral("F"))
{
    exec("INSERT INTO Login_Unit (UnitID, Address) VALUES (?, ?)", {id, Peer});
}

} // namespace

TEST(ClientNet, ALoginIsCheckedBeforeAnythingIsWritten)
{
    LogCapture log;
    Client me;
    me.start();
    addKnownPeer();
    FakeUnit f(Peer, peerIdentity(), Secret);
    ASSERT_TRUE(f.connectTo(Me, me.port));
    qint64 link = f.ship.LinkSerial(Me, me.port);
    // A wrong proof and an unknown caller get no answer: each is logged and
    // its link closed (the caller's transport makes it again).
    const QString data = peerIdentity().join('~');
    f.send("130", data, LoginAuth::newNonce() + "~" + QString(64, '0'));
    ASSERT_TRUE(nextLink(f, me.port, &link));
    EXPECT_TRUE(log.has({"refused", "login 130 with a wrong proof"}));
    const QString unknown = peerIdentity("G").join('~');
    f.send("130", unknown, LoginAuth::sign(Secret, "130", unknown, {}, LoginAuth::newNonce()));
    ASSERT_TRUE(nextLink(f, me.port, &link));
    EXPECT_TRUE(log.has({"refused", "unit G, which this unit does not know"}));
    EXPECT_FALSE(f.has("140"));

    // A good 130 is answered, but nothing is stored before the caller's 131
    // proves it; one signed without the answerer's nonce (a replay of an
    // earlier login) closes the link.
    QString nA = LoginAuth::newNonce();
    f.send("130", data, LoginAuth::sign(Secret, "130", data, {}, nA));
    FakeUnit::Arrival answer;
    ASSERT_TRUE(f.waitFor("140", &answer));
    QString nB;
    ASSERT_TRUE(LoginAuth::verify(Secret, "140", answer.text, {nA}, answer.other, &nB));
    EXPECT_EQ(answer.text, QStringLiteral("N1~本单位~ME~2~一网"));
    EXPECT_NE(one("SELECT inline FROM Login_Unit WHERE UnitID = 'F'"), QStringLiteral("1"));
    f.send("131", "F", LoginAuth::sign(Secret, "131", "F", {nA}, LoginAuth::newNonce()));
    ASSERT_TRUE(nextLink(f, me.port, &link));
    EXPECT_TRUE(log.has({"refused", "login 131 with a wrong proof"}));
    EXPECT_EQ(me.loggedIn("F"), -1);

    // A link has one login: a second request while one is under way closes it.
    nA = LoginAuth::newNonce();
    f.send("130", data, LoginAuth::sign(Secret, "130", data, {}, nA));
    ASSERT_TRUE(f.waitFor("140"));
    f.send("130", data, LoginAuth::sign(Secret, "130", data, {}, LoginAuth::newNonce()));
    ASSERT_TRUE(nextLink(f, me.port, &link));
    EXPECT_TRUE(log.has({"refused", "login 130 that does not fit this link's login"}));
    EXPECT_NE(one("SELECT inline FROM Login_Unit WHERE UnitID = 'F'"), QStringLiteral("1"));

    // On a new link the whole login goes through.
    ASSERT_TRUE(f.login130());
    ASSERT_TRUE(TestEnv::waitUntil([&] { return me.loggedIn("F") >= 0; }));
    EXPECT_EQ(one("SELECT inline FROM Login_Unit WHERE UnitID = 'F'"), QStringLiteral("1"));
    EXPECT_EQ(one("SELECT Unit FROM Login_Unit WHERE UnitID = 'F'"), QStringLiteral("分店"));
    // A unit that was new to this one may be sent every table but the users.
    EXPECT_TRUE(one("SELECT CommPower FROM Login_Unit WHERE UnitID = 'F'").contains(";BaseHp=1;"));
    EXPECT_TRUE(one("SELECT CommPower FROM Login_Unit WHERE UnitID = 'F'").contains(";Login_User=0;"));

    // Logged in, it gets this unit's own record.
    FakeUnit::Arrival record;
    ASSERT_TRUE(f.waitFor("210", &record));
    EXPECT_TRUE(record.text.startsWith("unitid~ME~")) << record.text.toStdString();
}

// Before its login a peer may send the login only: anything else is logged,
// its link closed, and nothing of it written.
TEST(ClientNet, APeerThatHasNotLoggedInIsRefused)
{
    LogCapture log;
    Client me;
    exec("INSERT INTO ts_send (UnitID, TableName, DataTag, KeyValue, Message, Version) VALUES ('F', 'BaseHp', '3', 'k', '', 1)");
    me.start();
    addKnownPeer();
    FakeUnit f(Peer, peerIdentity(), Secret);
    ASSERT_TRUE(f.connectTo(Me, me.port));
    qint64 link = f.ship.LinkSerial(Me, me.port);
    const struct { const char *tag, *text, *logged; } before[] = {
        {"212-1", "F", "212 without a login"},
        {"210-2", "unitid~X~sjdw~~tel~~dz~~unit~Intruder~apply~2~NetID~N9~topid~~Netmc~~inline~1~UserName~", "210 without a login"},
        {"BaseHp-3", "1~k1~MyID~k1~HpMc~Goods", "BaseHp without a login"},
        {"152-4", "0", "152 without a login"},
        {"121", "X~10.9.9.9~x", "the supplier's command 121 on another link"},
        {"998-5", "Are You Ok?", "998 without a login"},
        {"140", "N2~分店~F~2~二网", "login 140 that does not fit"},
    };
    for (const auto &b : before) {
        SCOPED_TRACE(b.tag);
        f.send(b.tag, b.text);
        ASSERT_TRUE(nextLink(f, me.port, &link));
        EXPECT_TRUE(log.has({"refused", b.logged}));
    }
    EXPECT_EQ(count("Login_Unit", "UnitID = 'X'"), 0);
    EXPECT_EQ(one("SELECT Address FROM Login_Unit WHERE UnitID = 'F'"), Peer);
    EXPECT_EQ(count("BaseHp"), 0);
    EXPECT_EQ(count("ts_send"), 1);
    EXPECT_FALSE(f.has("162"));
    EXPECT_FALSE(f.has("BaseHp"));
}

// Without the secret of the units there is no key for a link: nothing is
// opened, no port and no connection.
TEST(ClientNet, WithoutTheSecretNothingIsOpened)
{
    Client me;
    exec("INSERT INTO TSDZ_ServerAddress (Address, Port, Tag) VALUES (?, ?, '当前使用')", {Peer, me.port});
    qputenv("PLUME_NET_SECRET", "");
    registerPlumeClientNet();
    auto *object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(QStringLiteral("PlumeClientNet.clsClientNet")));
    ASSERT_NE(object, nullptr);
    ClientNet *client = object->formAs<FrmNetMain>()->client();
    TestEnv::waitUntil([] { return false; }, 500);
    EXPECT_EQ(client->transport()->ListeningPort(), 0);
    EXPECT_TRUE(client->transport()->connections().empty());
}

// A login that does not complete (the server never acknowledges the first
// login message) closes its link at the login time; the next link logs in
// afresh and the queue goes.
TEST(ClientNet, ALoginThatDoesNotCompleteStartsAfreshOnTheNextLink)
{
    LogCapture log;
    Client me(QStringLiteral("3"), QStringLiteral("P"));
    exec("INSERT INTO TSDZ_ServerAddress (Address, Port, Tag) VALUES (?, ?, '当前使用')", {Peer, me.port});
    exec("INSERT INTO Login_Unit (UnitID, NetID, Apply, CommPower) VALUES ('P', 'N1', '2', ';BaseHp=1;')");
    exec("INSERT INTO ts_send (UnitID, TableName, DataTag, KeyValue, Message, Version) "
         "VALUES ('P', 'BaseHp', '1', 'k', 'MyID~k~HpMc~Goods', 1)");
    FakeUnit p(Peer, {QStringLiteral("N1"), QStringLiteral("代理"), QStringLiteral("P"), QStringLiteral("2"),
                      QStringLiteral("一网")},
               Secret);
    ASSERT_EQ(p.listen(me.port), me.port);
    bool first = true;
    p.refuse = [&](const FakeUnit::Arrival &a) {
        if (a.code() != "150" || !first)
            return false;
        first = false;
        return true;
    };
    QElapsedTimer time;
    time.start();
    me.start();
    ASSERT_TRUE(p.waitFor("150"));
    ASSERT_TRUE(p.answer150(20000));
    EXPECT_TRUE(log.has({"not logged in within"}) || log.has({"no login within its time"}));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return p.has("BaseHp"); }, 20000));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return count("ts_send") == 0; }));
    // The login time (3 s at this clock) and a new link (1 s).
    EXPECT_LT(time.elapsed(), 10000);
    EXPECT_EQ(p.count("BaseHp"), 1);
}

TEST(ClientNet, ALoggedInPeerCannotWriteBeyondItsRights)
{
    Client me;
    exec("INSERT INTO Login_User (UserID, UserName, power, Tag) VALUES ('admin', 'admin', 'A10=1', '1')");
    me.start();
    addKnownPeer();
    FakeUnit f(Peer, peerIdentity(), Secret);
    ASSERT_TRUE(f.connectTo(Me, me.port));
    ASSERT_TRUE(f.login130());
    ASSERT_GE(me.loggedIn("F"), 0);
    const QString power = one("SELECT CommPower FROM Login_Unit WHERE UnitID = 'F'");

    // A unit record naming CommPower, and one of this unit itself.
    f.send("210-1", "unitid~F~sjdw~~tel~~dz~~unit~分店~apply~2~NetID~N2~topid~~Netmc~二网~inline~1~UserName~李~"
                    "CommPower~;Login_User=1;BaseHp=1;");
    f.send("210-2", "unitid~ME~sjdw~~tel~~dz~~unit~冒充~apply~2~NetID~N1~topid~~Netmc~~inline~1~UserName~");
    // Records for tables that do not travel, and users without the right.
    f.send("Login_Self-3", "2~ME~unitid~ME~netid~EVIL~apply~2");
    f.send("Login_User-4", "1~evil~UserID~evil~UserName~evil~power~A10=1;A11=1~Tag~1");
    f.send("Login_User-5", "2~admin~PassWord~x~power~~Tag~0");
    ASSERT_TRUE(acknowledged(f, "Login_User-5"));
    EXPECT_EQ(one("SELECT CommPower FROM Login_Unit WHERE UnitID = 'F'"), power);
    EXPECT_EQ(one("SELECT UserName FROM Login_Unit WHERE UnitID = 'F'"), QStringLiteral("李"));
    EXPECT_EQ(count("Login_Unit", "UnitID = 'ME'"), 0);
    EXPECT_EQ(one("SELECT netid FROM Login_Self"), QStringLiteral("N1"));
    EXPECT_EQ(count("Login_User", "UserID = 'evil'"), 0);
    EXPECT_EQ(one("SELECT PassWord FROM Login_User WHERE UserID = 'admin'"), QStringLiteral("<null>"));

    // Granted by hand, users come, but never who logged in here last.
    exec("UPDATE Login_Unit SET CommPower = CommPower || 'Login_User=1;' WHERE UnitID = 'F'");
    f.send("Login_User-6", "2~admin~UserName~管理员~Tag~0");
    ASSERT_TRUE(acknowledged(f, "Login_User-6"));
    EXPECT_EQ(one("SELECT UserName FROM Login_User WHERE UserID = 'admin'"), QStringLiteral("管理员"));
    EXPECT_EQ(one("SELECT Tag FROM Login_User WHERE UserID = 'admin'"), QStringLiteral("1"));

    // An ordinary record is applied and reported after its commit.
    f.send("BaseHp-7", "1~k1~MyID~k1~HpMc~Goods");
    ASSERT_TRUE(acknowledged(f, "BaseHp-7"));
    EXPECT_EQ(one("SELECT HpMc FROM BaseHp WHERE MyID = 'k1'"), QStringLiteral("Goods"));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return me.heardNet("eDataReceive", "BaseHp") && me.heardNet("newhp"); }));
}

TEST(ClientNet, ARecordThatCannotBeStoredIsNotAcknowledged)
{
    // This unit is the top; F and a client unit C of its own network.
    Client me;
    exec("INSERT INTO Login_Unit (UnitID, NetID, Apply, CommPower) VALUES ('C', 'N1', '3', ';BaseHp=1;')");
    me.start();
    addKnownPeer();
    FakeUnit f(Peer, peerIdentity(), Secret);
    ASSERT_TRUE(f.connectTo(Me, me.port));
    ASSERT_TRUE(f.login130());

    exec("CREATE TRIGGER fail_hp BEFORE INSERT ON BaseHp BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    f.send("BaseHp-1", "1~k1~MyID~k1~HpMc~Goods");
    f.send("998-2", "Are You Ok?");
    ASSERT_TRUE(acknowledged(f, "998-2"));
    EXPECT_FALSE(f.replies.contains("BaseHp-1"));
    EXPECT_EQ(count("ts_send"), 0); // the relay to C went with the rollback
    EXPECT_FALSE(me.heardNet("eDataReceive"));

    exec("DROP TRIGGER fail_hp");
    f.send("BaseHp-3", "1~k1~MyID~k1~HpMc~Goods");
    ASSERT_TRUE(acknowledged(f, "BaseHp-3"));
    EXPECT_EQ(count("BaseHp"), 1);
    EXPECT_EQ(count("ts_send", "UnitID = 'C' AND KeyValue = 'k1'"), 1);
}

TEST(ClientNet, TheQueueGoesInBatchesOfTenThenHandsOver)
{
    // A proxy server whose server unit is F; the supplier sends it to F.
    Client me(QStringLiteral("2"), QStringLiteral("F"));
    exec("INSERT INTO TSDZ_ServerAddress (Address, Port, Tag) VALUES (?, ?, '当前使用')", {Supplier, me.port});
    exec("INSERT INTO Login_Unit (UnitID, NetID, Apply, CommPower) VALUES ('F', 'N2', '2', ';BaseHp=1;')");
    for (int i = 0; i < 25; ++i)
        exec("INSERT INTO ts_send (UnitID, TableName, DataTag, KeyValue, Message, Version) VALUES ('F', 'BaseHp', '1', ?, ?, ?)",
             {QString("k%1").arg(i), QString("MyID~k%1~HpMc~n%1").arg(i), i + 1});
    FakeUnit supplier(Supplier, {}, Secret);
    ASSERT_EQ(supplier.listen(me.port), me.port);
    FakeUnit f(Peer, peerIdentity(), Secret);
    ASSERT_EQ(f.listen(me.port), me.port);
    QList<int> batches;
    me.start();
    me.client->onBatch = [&](const QString &unit, int n) {
        if (unit == "F")
            batches << n;
    };

    FakeUnit::Arrival login;
    ASSERT_TRUE(supplier.waitFor("110", &login));
    EXPECT_EQ(login.text, QStringLiteral("N1~2~2~1~55"));
    supplier.sendTo(login.address, login.port, "120", "F~x");
    supplier.ship.SetLoggedIn(login.address, login.port);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return me.popups.contains("登陆成功！"); }));
    supplier.sendTo(login.address, login.port, "122", "F~" + Peer);
    ASSERT_TRUE(f.waitAccepted());
    ASSERT_TRUE(f.answer130());
    ASSERT_TRUE(TestEnv::waitUntil([&] { return f.has("212"); }, 20000));
    EXPECT_EQ(batches, (QList<int>{10, 10, 5}));
    EXPECT_EQ(f.count("BaseHp"), 25);
    // The hand-over comes after the last record.
    int last = -1, handover = -1;
    for (int i = 0; i < f.arrivals.size(); ++i) {
        if (f.arrivals.at(i).code() == "BaseHp")
            last = i;
        if (f.arrivals.at(i).code() == "212")
            handover = i;
    }
    EXPECT_GT(handover, last);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return count("ts_send") == 0; }));

    // A record changed meanwhile goes at once; F's own 212 lets nothing
    // more of F's queue be owed.
    exec("INSERT INTO BaseHp (MyID, HpMc) VALUES ('new', 'x')");
    me.net("1", "BaseHp", "new");
    ASSERT_TRUE(TestEnv::waitUntil([&] { return f.count("BaseHp") == 26 && count("ts_send") == 0; }));

    // The supplier makes this unit the top: what waits for F stays for F.
    ASSERT_TRUE(f.ship.CloseConnect(f.peerAddress, f.peerPort));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return me.loggedIn("F") < 0; }));
    me.net("2", "BaseHp", "new");
    EXPECT_EQ(count("ts_send", "UnitID = 'F'"), 1);
    supplier.sendTo(login.address, login.port, "123", "ME");
    ASSERT_TRUE(TestEnv::waitUntil([&] { return me.memo.Sys(HubSys::ServerUnitId).toText() == "ME"; }));
    EXPECT_EQ(one("SELECT ServerID FROM Login_Self"), QStringLiteral("ME"));
    EXPECT_EQ(count("ts_send", "UnitID = 'F'"), 1);
}

TEST(ClientNet, AnUnansweredRecordIsCheckedAndSentAgainAsItIsNow)
{
    KVTtimerSupport::ManualClock clock;
    Client me(QStringLiteral("2"), QStringLiteral("F"));
    exec("INSERT INTO Login_Unit (UnitID, NetID, Apply, CommPower) VALUES ('F', 'N2', '2', ';BaseHp=1;')");
    exec("INSERT INTO BaseHp (MyID, HpMc) VALUES ('k', 'first')");
    me.start();
    FakeUnit f(Peer, peerIdentity(), Secret);
    ASSERT_TRUE(f.connectTo(Me, me.port));
    ASSERT_TRUE(f.login130());
    ASSERT_TRUE(TestEnv::waitUntil([&] { return f.has("210"); }));
    // F is the answering side of this login: it hands the turn over.
    f.send("212-1", "F");
    bool refused = false;
    f.refuse = [&](const FakeUnit::Arrival &a) {
        if (a.code() != "BaseHp" || refused)
            return false;
        refused = true;
        return true;
    };
    me.net("1", "BaseHp", "k");
    ASSERT_TRUE(TestEnv::waitUntil([&] { return refused; }));
    exec("UPDATE BaseHp SET HpMc = 'second' WHERE MyID = 'k'");
    me.net("2", "BaseHp", "k");

    // 41 ticks of the record's wait, then the link check, then the record
    // as it is queued now.
    clock.advance(41 * 500);
    FakeUnit::Arrival check, again;
    ASSERT_TRUE(f.waitFor("999", &check));
    EXPECT_EQ(check.text, QStringLiteral("Are You Ok?"));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return f.count("BaseHp") == 2; }));
    again = f.arrivals.last();
    EXPECT_TRUE(again.text.startsWith("1~k~")) << again.text.toStdString();
    EXPECT_TRUE(again.text.contains("HpMc~second")) << again.text.toStdString();
    EXPECT_TRUE(TestEnv::waitUntil([&] { return count("ts_send") == 0; }));
}

TEST(ClientNet, HubMessages)
{
    // A client unit whose server P is known and may be sent everything.
    Client me(QStringLiteral("3"), QStringLiteral("P"));
    exec("INSERT INTO Login_Unit (UnitID, NetID, Apply, CommPower) VALUES ('P', 'N1', '2', ';warehouse=1;BaseHp=1;')");
    for (int i = 0; i < 11; ++i)
        exec("INSERT INTO warehouse (myid, djid) VALUES (?, 'V1')", {QString("L%1").arg(i)});
    exec("INSERT INTO BaseHp (MyID, HpMc) VALUES ('h', 'x')");
    me.start();
    EXPECT_TRUE(me.heardNet("STARTBACK"));

    me.net("1", " WareHouse ", " V1 ");
    EXPECT_EQ(count("ts_send", "UnitID = 'P' AND TableName = 'warehouse'"), 11);
    me.net("1", "BaseHp", "h");
    me.net("3", "BaseHp", "gone");
    EXPECT_EQ(one("SELECT DataTag FROM ts_send WHERE KeyValue = 'gone'"), QStringLiteral("3"));
    me.net("2", "Login_Self", "ME"); // not a travelling table
    me.net("5", "BaseHp", "h");
    EXPECT_EQ(count("ts_send"), 13);

    me.net("eDataReceive", "Net_icq", "1");
    me.net("eDataReceive", "warehouse", "1");
    me.net("eDataReceive", "net_message", "1");
    EXPECT_EQ(me.popups, (QStringList{"收到ICQ信息", "收到电子邮件"}));

    const QString document = "FileName~a.txt~FileDir~/far/a.txt~FileTitle~标题~FileInf~摘要~FileZl~收件箱~FileSender~王~"
                             "MyId~D1~Tag~1~DTime~2024-01-05 10:00:00~UserID~u9~ToUserID~u1,u2~ToUserName~";
    me.net("eFileReceive", "/recv/a.txt", document);
    me.net("eFileReceive", "/recv/a (2).txt", document);
    EXPECT_EQ(count("pub_file"), 2);
    EXPECT_EQ(one("SELECT ToUserID FROM pub_file WHERE MyID = 'D11'"), QStringLiteral("u2"));
    EXPECT_EQ(one("SELECT filedir FROM pub_file WHERE MyID = 'D10'"), QStringLiteral("/recv/a (2).txt"));
    EXPECT_EQ(one("SELECT Tag FROM pub_file WHERE MyID = 'D10'"), QStringLiteral("1"));
    me.net("eFileReceive", "/recv/b.txt", "FileName~b.txt~MyId~D2"); // too few fields
    EXPECT_EQ(count("pub_file"), 2);

    // A new server address: the client starts anew (a new transport listening
    // again), and the form says no second StartBack.
    QPointer<clsNetShip> first = me.client->transport();
    me.net("ServerChange");
    ASSERT_TRUE(TestEnv::waitUntil([&] {
        return first.isNull() && me.client->transport() && me.client->transport()->ListeningPort() == me.port;
    }));
    EXPECT_EQ(std::count_if(me.heard.begin(), me.heard.end(), [](const QStringList &h) { return h.at(0) == "STARTBACK"; }),
              1);
    EXPECT_EQ(count("ts_send"), 13);

    // A change of operator leaves it running; leaving the system stops it.
    me.memo.Say("Exit", Variant("No"), Variant(""), Variant(""));
    EXPECT_FALSE(me.form->isClosing());
    me.memo.Say("Exit", Variant(""), Variant("exit"), Variant(""));
    EXPECT_TRUE(me.form.isNull() || me.form->isClosing());
}
