// An outside peer against a unit of a running two-unit network (the proxy
// server P and its client unit C, both processes): the peer is written from
// the docs alone (RawPeer: the link's protection, the frames and the login
// proof as docs/network.md gives their bytes, its own parser), not from the
// suite's code. Every hostile move is refused and logged and writes nothing,
// while C goes on being served; floods leave P's memory flat.

#include "rawpeer.h"
#include "unitnetwork.h"

#include "testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace UnitNetwork;
using RawFrames::Lines;

namespace {

// Every file under a folder with its size, the database's own files aside.
QStringList filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (!f.fileName().startsWith(QLatin1String("vesk.kvt")))
            out << f.filePath().mid(folder.size()) + QLatin1Char(':') + QString::number(f.size());
    }
    out.sort();
    return out;
}

// What P holds of the tables a peer could write.
QString tables(UnitProcess &u)
{
    return u.one("SELECT (SELECT COUNT(*) FROM warehouse) || '/' || (SELECT COUNT(*) FROM BaseHp) || '/' || "
                 "(SELECT COUNT(*) FROM Net_Message) || '/' || (SELECT COUNT(*) FROM pub_file) || '/' || "
                 "(SELECT group_concat(UnitID || ':' || IFNULL(inline, '')) FROM "
                 "(SELECT UnitID, inline FROM Login_Unit ORDER BY UnitID))");
}

Lines text(const QString &tag, const QString &other = QString(), qint64 number = 1)
{
    Lines l;
    l.tag = tag;
    l.other = other;
    l.number = number;
    return l;
}

// An outside peer on its own address.
class Outsider
{
public:
    Outsider(const QString &source, const QString &target, quint16 port, const QString &secret = Secret)
        : m_source(source), m_target(target), m_port(port), m_secret(secret)
    {
    }

    // A new link; the unit speaks first.
    bool connect()
    {
        m_owedAck.clear();
        peer = std::make_unique<RawPeer>(m_secret);
        if (!peer->connectTo(QHostAddress(m_target), m_port, QHostAddress(m_source)))
            return false;
        RawFrame first;
        return peer->next(&first) && first.idle;
    }
    // Sends a text of one part and takes the unit's answer to it (first the
    // acknowledgement owed for what waitFor took, with the unit's answer to
    // that).
    RawFrame say(const QString &tag, const QString &data, const QString &other = QString())
    {
        RawFrame answer;
        if (!m_owedAck.isEmpty()) {
            peer->send(m_owedAck);
            m_owedAck.clear();
            peer->next(&answer, 5000);
        }
        const QByteArray bytes = RawFrames::gbk(data);
        peer->send(RawFrames::frame(RawFrames::partLines(text(tag, other, ++m_number), bytes.size(), 1), bytes));
        peer->next(&answer, 5000);
        return answer;
    }
    // Waits for a text with this tag, taking turns (idle packets, and the
    // acknowledgement of every data frame) meanwhile; the turn is this
    // peer's when it is called and when it returns.
    bool waitFor(const QString &tag, RawFrame *out)
    {
        QByteArray turn = RawFrames::idle();
        for (int i = 0; i < 100 && peer->connected(); ++i) {
            peer->send(turn);
            RawFrame f;
            if (!peer->next(&f, 5000))
                return false;
            turn = RawFrames::idle();
            if (!f.idle && f.parsed().type == 1) {
                turn = RawFrames::ack(f.parsed());
                if (f.parsed().tag == tag) {
                    *out = f;
                    // The acknowledgement goes with the next message.
                    m_owedAck = turn;
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<RawPeer> peer;

private:
    QString m_source, m_target;
    quint16 m_port;
    QString m_secret;
    qint64 m_number = 100;
    QByteArray m_owedAck;
};

const QString IdentityX = QStringLiteral("NX~单位X~X~2~网NX");

} // namespace

TEST(OutsidePeer, EveryHostileMoveIsRefusedLoggedAndWritesNothing)
{
    Network net({"P", "C"});
    UnitProcess &p = net["P"], &c = net["C"];
    ASSERT_TRUE(net.startAll());
    ASSERT_TRUE(TestEnv::waitUntil([&] { return p.one("SELECT inline FROM Login_Unit WHERE UnitID = 'C'") == "1"; }, 60000));
    // P knows a unit X of another network, as its supplier's server told it
    // (after the start, which clears such rows).
    p.exec("INSERT INTO Login_Unit (UnitID, Address) VALUES ('X', ?)", {net.block + "20"});
    QString held;
    int goods = 0;
    // C's records reach P (and what P holds is looked at again).
    auto serveC = [&] {
        const QString key = QStringLiteral("g%1").arg(++goods);
        c.exec("INSERT INTO BaseHp (MyID, HpMc) VALUES (?, ?)", {key, key});
        c.say("Net", "1", "BaseHp", key);
        const bool served =
            TestEnv::waitUntil([&] { return p.count("BaseHp", QStringLiteral("MyID = '%1'").arg(key)) == 1; }, 30000);
        held = tables(p);
        return served;
    };
    ASSERT_TRUE(serveC());
    const QString home = p.home();
    const QStringList files = filesUnder(home);
    Outsider x(net.block + "20", p.address(), p.port());
    auto unchanged = [&](const char *what) {
        EXPECT_EQ(tables(p), held) << what;
        EXPECT_EQ(filesUnder(home), files) << what;
    };

    // A peer without the units' key gets no frame at all.
    {
        Outsider stranger(net.block + "20", p.address(), p.port(), QStringLiteral("a guess"));
        EXPECT_FALSE(stranger.connect());
        EXPECT_TRUE(TestEnv::waitUntil([&] { return p.log().contains("its handshake failed"); }));
    }

    // A wrong proof.
    ASSERT_TRUE(x.connect());
    x.say("130", IdentityX, RawFrames::nonce() + "~" + QString(64, u'0'));
    EXPECT_TRUE(x.peer->waitClosed());
    EXPECT_TRUE(TestEnv::waitUntil([&] { return p.log().contains("login 130 with a wrong proof"); }));
    unchanged("wrong proof");

    // A replayed login: a good request is answered, but the closing message
    // of an earlier exchange does not fit this one's nonces.
    ASSERT_TRUE(x.connect());
    const QString nA = RawFrames::nonce();
    x.say("130", IdentityX, RawFrames::loginProof(Secret, "130", IdentityX, {}, nA));
    RawFrame answer;
    ASSERT_TRUE(x.waitFor("140", &answer));
    const QString nB = answer.parsed().other.section(u'~', 0, 0);
    const QString identityP = QStringDecoder("GB18030").decode(answer.payload);
    EXPECT_EQ(answer.parsed().other, RawFrames::loginProof(Secret, "140", identityP, {nA}, nB));
    x.say("131", "X", RawFrames::loginProof(Secret, "131", "X", {RawFrames::nonce(), RawFrames::nonce()}, RawFrames::nonce()));
    EXPECT_TRUE(x.peer->waitClosed());
    EXPECT_TRUE(TestEnv::waitUntil([&] { return p.log().contains("login 131 with a wrong proof"); }));
    unchanged("replayed login");

    // A record without a login.
    ASSERT_TRUE(x.connect());
    x.say("warehouse-1", "1~W1~myid~W1~djid~V9~djlx~销售单");
    EXPECT_TRUE(x.peer->waitClosed());
    EXPECT_TRUE(TestEnv::waitUntil([&] { return p.log().contains("warehouse without a login"); }));
    unchanged("record without a login");

    // A file whose name leads out of the receive folder, before a login.
    ASSERT_TRUE(x.connect());
    Lines file = text("211-1", "P~");
    file.label = QStringLiteral("1");
    file.file = QStringLiteral("..\\..\\plume.conf");
    x.peer->send(RawFrames::frame(RawFrames::partLines(file, 5, 1), "x=1\r\n"));
    EXPECT_TRUE(x.peer->waitClosed());
    EXPECT_TRUE(TestEnv::waitUntil([&] { return p.log().contains("a file or an item of several parts before the login"); }));
    unchanged("file before a login");

    // Floods before a login, while C is served; P's memory stays flat.
    const qint64 before = p.residentKiB();
    // 300 links opened at once and held: a few are taken (the unit speaks on
    // them), the others closed at once.
    std::vector<std::unique_ptr<RawPeer>> held300;
    for (int i = 0; i < 300; ++i) {
        held300.push_back(std::make_unique<RawPeer>());
        held300.back()->startConnect(QHostAddress(p.address()), p.port(), QHostAddress(net.block + "21"));
    }
    auto settled = [&] {
        for (const auto &o : held300)
            if (!o->refused() && !o->hasFrame() && !o->closed())
                return false;
        return true;
    };
    EXPECT_TRUE(TestEnv::waitUntil(settled, 30000));
    int taken = 0;
    for (const auto &o : held300)
        taken += o->hasFrame();
    EXPECT_GE(taken, 1);
    EXPECT_LE(taken, 8);
    EXPECT_TRUE(TestEnv::waitUntil([&] { return p.log().contains("incoming link(s), the last from " + net.block + "21"); }));
    EXPECT_TRUE(serveC());
    // The links not logged in are closed at the login time.
    EXPECT_TRUE(TestEnv::waitUntil([&] {
        for (const auto &o : held300)
            if (o->connected())
                return false;
        return true;
    }, 30000));
    held300.clear();
    // Items of 16 MiB begun before a login, on links made again and again.
    int begun = 0;
    for (int round = 0; round < 100; ++round) {
        if (!x.connect())
            continue;
        for (int i = 0; i < 8 && x.peer->connected(); ++i) {
            Lines big = text("210-1", QString(), 1000 + i);
            x.peer->send(RawFrames::frame(RawFrames::partLines(big, 16 * 1024 * 1024, 1), QByteArray(4097, 'z')));
            ++begun;
        }
        x.peer->waitClosed();
    }
    EXPECT_GE(begun, 100);
    EXPECT_TRUE(serveC());
    const qint64 after = p.residentKiB();
    EXPECT_LT(after - before, 16 * 1024) << before << " KiB before the floods, " << after << " after";
    std::printf("P resident: %lld KiB before the floods, %lld KiB after (%d links of the flood taken, %d items begun)\n",
                before, after, taken, begun);
    unchanged("floods");

    // Logged in properly (X knows the secret), the same file name stays
    // inside the receive folder, and the way out is logged.
    ASSERT_TRUE(x.connect());
    const QString n1 = RawFrames::nonce();
    x.say("130", IdentityX, RawFrames::loginProof(Secret, "130", IdentityX, {}, n1));
    ASSERT_TRUE(x.waitFor("140", &answer));
    const QString n2 = answer.parsed().other.section(u'~', 0, 0);
    x.say("131", "X", RawFrames::loginProof(Secret, "131", "X", {n1, n2}, RawFrames::nonce()));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return p.one("SELECT inline FROM Login_Unit WHERE UnitID = 'X'") == "1"; }));
    held = tables(p);
    x.peer->send(RawFrames::frame(RawFrames::partLines(file, 5, 1), "x=1\r\n"));
    EXPECT_TRUE(TestEnv::waitUntil([&] { return p.log().contains("leads out of the receive folder"); }));
    EXPECT_TRUE(QFile::exists(home + "/temp/plume.conf"));
    QStringList withFile = files + QStringList{"/temp/plume.conf:5"};
    withFile.sort();
    EXPECT_EQ(filesUnder(home), withFile);
    EXPECT_EQ(tables(p), held);
    EXPECT_TRUE(serveC());
}
