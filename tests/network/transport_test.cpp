// The transport against a raw peer (frames made by hand from the wire
// tables, the link protected as the docs say) and against a second transport
// in the same process.

#include "network/KVTnetShipping/clsnetship.h"
#include "platform/installation.h"
#include "rawpeer.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using RawFrames::Lines;

namespace {

const QString Local = QStringLiteral("127.0.0.1");

// A transport with the units' key.
struct Transport : clsNetShip
{
    Transport() { setSecret(RawFrames::TestSecret); }
};

struct Arrival
{
    QString ip;
    qint32 port;
    QString label, tag, other, str;
};

// Everything a transport says.
struct Events
{
    std::vector<Arrival> arrivals;
    std::vector<QStringList> sent;    // tag, other, text
    std::vector<QStringList> replies; // tag, other
    QStringList log;                  // event names, ShowMessage as "show:<label>"
    int closes = 0;
    int accepts = 0;
    int connects = 0;

    void watch(clsNetShip &t)
    {
        QObject::connect(&t, &clsNetShip::Connect, [this](const QString &, qint32, const QString &, qint32) {
            ++connects;
            log << QStringLiteral("Connect");
        });
        QObject::connect(&t, &clsNetShip::AcceptConnect, [this](const QString &ip, qint32, const QString &, qint32) {
            ++accepts;
            log << QStringLiteral("AcceptConnect ") + ip;
        });
        QObject::connect(&t, &clsNetShip::ConnectClose, [this](const QString &, qint32, const QString &, qint32) {
            ++closes;
            log << QStringLiteral("ConnectClose");
        });
        QObject::connect(&t, &clsNetShip::SendData,
                         [this](const QString &, qint32, const QString &tag, const QString &other, const QString &s) {
                             sent.push_back({tag, other, s});
                             log << QStringLiteral("SendData");
                         });
        QObject::connect(&t, &clsNetShip::Reply, [this](const QString &, qint32, const QString &tag, const QString &o) {
            replies.push_back({tag, o});
            log << QStringLiteral("Reply");
        });
        QObject::connect(&t, &clsNetShip::InfoArrival,
                         [this](const QString &ip, qint32 port, const QString &label, const QString &tag,
                                const QString &other, const QString &str) {
                             arrivals.push_back({ip, port, label, tag, other, str});
                             log << QStringLiteral("InfoArrival");
                         });
        QObject::connect(&t, &clsNetShip::ShowMessage,
                         [this](const Variant &label, const Variant &, const Variant &, const Variant &,
                                const Variant &, const Variant &) { log << QStringLiteral("show:") + label.toText(); });
    }
};

QByteArray pattern(qint64 size, int seed = 1)
{
    QByteArray b(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7 + i / 4097) & 0xFF);
    return b;
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString dir = Installation::programFolderWithSeparator() + QStringLiteral("out");
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A listening transport and a raw peer connected to it; the transport has
// spoken first (an idle packet).
class RawToTransport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        events.watch(transport);
        ASSERT_TRUE(transport.Start(SelectStart::Listen, QString(), 0));
        ASSERT_TRUE(peer.connectTo(transport.ListeningPort()));
        RawFrame first;
        ASSERT_TRUE(peer.next(&first));
        ASSERT_TRUE(first.idle);
        ASSERT_EQ(first.raw, RawFrames::idle());
        ASSERT_TRUE(TestEnv::waitUntil([this]() { return events.accepts == 1; }));
        port = peer.localPort();
        // As the owner does once the peer logged in.
        ASSERT_TRUE(transport.SetLoggedIn(Local, port));
    }
    void TearDown() override { EXPECT_EQ(peer.violation(), QString()); }

    // Sends a whole item part by part, each acknowledged byte-exact.
    void sendItem(Lines lines, const QByteArray &whole)
    {
        const qint64 size = whole.size();
        const qint64 parts = RawFrames::partLines(lines, size, 1).parts;
        for (qint64 k = 1; k <= parts; ++k) {
            const Lines part = RawFrames::partLines(lines, size, k);
            peer.send(RawFrames::frame(part, RawFrames::partBytes(whole, k)));
            RawFrame ack;
            ASSERT_TRUE(peer.next(&ack)) << "part " << k;
            ASSERT_EQ(ack.raw, RawFrames::ack(part)) << "part " << k;
        }
    }

    // Gives the transport turns (idle packets) until it sends a data frame.
    RawFrame nextData()
    {
        RawFrame f;
        for (int i = 0; i < 20; ++i) {
            peer.sendIdle();
            if (!peer.next(&f))
                break;
            if (!f.idle)
                return f;
        }
        ADD_FAILURE() << "no data frame came";
        return f;
    }

    // Takes a whole item from the transport, acknowledging every part.
    QByteArray receiveItem(Lines *first)
    {
        QByteArray whole;
        RawFrame f = nextData();
        *first = f.parsed();
        for (;;) {
            const Lines l = f.parsed();
            EXPECT_EQ(f.raw, RawFrames::frame(l, f.payload));
            EXPECT_EQ(l.partNow, qint64(whole.size() / 4097 + 1));
            if (l.size > 0)
                whole += f.payload;
            peer.send(RawFrames::ack(l));
            if (l.partNow == l.parts)
                break;
            if (!peer.next(&f) || f.idle) {
                ADD_FAILURE() << "the next part did not follow the acknowledgement";
                break;
            }
        }
        // The answer to the last acknowledgement: nothing more to send.
        RawFrame answer;
        EXPECT_TRUE(peer.next(&answer) && answer.idle);
        return whole;
    }

    Transport transport;
    Events events;
    RawPeer peer;
    qint32 port = 0;
};

} // namespace

TEST_F(RawToTransport, TextsBothWaysByteExact)
{
    // From the peer: a text with a Chinese header, acknowledged byte-exact.
    Lines in;
    in.number = 77;
    in.tag = QStringLiteral("登录");
    in.other = QStringLiteral("单位~1");
    in.rating = 5;
    sendItem(in, RawFrames::gbk(QStringLiteral("你好 world")));
    ASSERT_EQ(events.arrivals.size(), 1u);
    const Arrival &a = events.arrivals[0];
    EXPECT_EQ(a.label, QStringLiteral("0"));
    EXPECT_EQ(a.tag, QStringLiteral("登录"));
    EXPECT_EQ(a.other, QStringLiteral("单位~1"));
    EXPECT_EQ(a.str, QStringLiteral("你好 world"));
    EXPECT_EQ(a.ip, Local);
    EXPECT_EQ(a.port, port);
    // Receiving came before the event, and no file was left behind.
    EXPECT_EQ(events.log.mid(events.log.indexOf(QStringLiteral("show:接收")), 2),
              (QStringList{QStringLiteral("show:接收"), QStringLiteral("InfoArrival")}));
    EXPECT_TRUE(QDir(transport.GetBuffer()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // To the peer: a text, its frame exactly as the tables say.
    ASSERT_TRUE(transport.Send(Local, port, QStringLiteral("标签"), QStringLiteral("其它"), QStringLiteral(" 中文 text "), 7));
    Lines out;
    EXPECT_EQ(receiveItem(&out), RawFrames::gbk(QStringLiteral(" 中文 text ")));
    EXPECT_EQ(out.type, 1);
    EXPECT_EQ(out.label, QStringLiteral("0"));
    EXPECT_EQ(out.rating, 7);
    EXPECT_EQ(out.tag, QStringLiteral("标签"));
    EXPECT_EQ(out.other, QStringLiteral("其它"));
    EXPECT_TRUE(out.file.startsWith(transport.GetBuffer()) && out.file.endsWith(QStringLiteral(".tmp")));
    ASSERT_TRUE(TestEnv::waitUntil([this]() { return events.replies.size() == 1; }));
    EXPECT_EQ(events.replies[0], (QStringList{QStringLiteral("标签"), QStringLiteral("其它")}));
    // SendData: the acknowledgement of the peer's part 1 (U+0000), then the text trimmed.
    ASSERT_EQ(events.sent.size(), 2u);
    EXPECT_EQ(events.sent[0], (QStringList{QStringLiteral("登录"), QStringLiteral("单位~1"), QString(QChar(0))}));
    EXPECT_EQ(events.sent[1], (QStringList{QStringLiteral("标签"), QStringLiteral("其它"), QStringLiteral("中文 text")}));
}

TEST_F(RawToTransport, FilesAndBytesOfEveryPartCount)
{
    ASSERT_TRUE(transport.SetLoggedIn(Local, port));
    const qint64 sizes[] = {0, 1, 4096, 4097, 4098, 8195};
    int n = 0;
    for (qint64 size : sizes) {
        SCOPED_TRACE(size);
        const QByteArray bytes = pattern(size, int(size));
        // Peer to transport, as a file item.
        Lines in;
        in.number = 1000 + n;
        in.label = QStringLiteral("1");
        in.rating = 3;
        in.file = QStringLiteral("D:\\docs\\f%1.bin").arg(size);
        sendItem(in, bytes);
        ASSERT_EQ(events.arrivals.size(), size_t(2 * n + 1));
        EXPECT_EQ(events.arrivals.back().label, QStringLiteral("1"));
        EXPECT_EQ(events.arrivals.back().str, transport.GetBuffer() + QStringLiteral("f%1.bin").arg(size));
        EXPECT_EQ(readFile(events.arrivals.back().str), bytes);

        // Peer to transport, as a byte block.
        in.number = 2000 + n;
        in.label = QStringLiteral("2");
        in.file = QStringLiteral("C:\\kvt\\55%1.tmp").arg(size);
        sendItem(in, bytes);
        EXPECT_EQ(readFile(events.arrivals.back().str), bytes);

        // Transport to peer: the file, then the same as a byte block.
        const QString path = writeFile(QStringLiteral("out%1.bin").arg(size), bytes);
        ASSERT_TRUE(transport.SendFile(Local, port, QStringLiteral("F"), QString(), path));
        Lines out;
        EXPECT_EQ(receiveItem(&out), bytes);
        EXPECT_EQ(out.label, QStringLiteral("1"));
        EXPECT_EQ(out.file, path);
        EXPECT_EQ(out.size, size);
        EXPECT_EQ(out.rating, 3);
        ASSERT_TRUE(transport.SendByte(Local, port, QStringLiteral("B"), QString(), bytes));
        EXPECT_EQ(receiveItem(&out), bytes);
        EXPECT_EQ(out.label, QStringLiteral("2"));
        EXPECT_TRUE(QFile::exists(path)); // a user's file is never deleted
        ++n;
    }
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return events.replies.size() == 2 * std::size(sizes); }));
}

TEST_F(RawToTransport, RatingsOrderTheQueue)
{
    int n = 0;
    for (int rating : {3, 5, 4, 4})
        ASSERT_TRUE(transport.Send(Local, port, QStringLiteral("r%1").arg(rating), QString::number(++n),
                                   QStringLiteral("x"), qint16(rating)));
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        const RawFrame f = nextData(); // turns without acknowledgements: each item goes once
        order << f.parsed().tag + u'/' + f.parsed().other;
    }
    // Highest rating first; of two equal ratings the one queued first.
    EXPECT_EQ(order, (QStringList{QStringLiteral("r5/2"), QStringLiteral("r4/3"), QStringLiteral("r4/4"),
                                  QStringLiteral("r3/1")}));
    // Every item waits for its acknowledgement: the next turn is idle.
    RawFrame idle;
    peer.sendIdle();
    ASSERT_TRUE(peer.next(&idle));
    EXPECT_TRUE(idle.idle);
}

TEST_F(RawToTransport, FrameSplitAtEveryOffset)
{
    Lines in;
    in.tag = QStringLiteral("分");
    const QByteArray payload = RawFrames::gbk(QStringLiteral("拆分 KVTEND"));
    size_t frames = 0;
    for (qsizetype cut = 1;; ++cut) {
        in.number = 500 + cut;
        const QByteArray frame = RawFrames::frame(RawFrames::partLines(in, payload.size(), 1), payload);
        if (cut >= frame.size())
            break;
        peer.send(frame, {cut});
        ++frames;
        RawFrame ack;
        ASSERT_TRUE(peer.next(&ack)) << cut;
        ASSERT_EQ(ack.raw, RawFrames::ack(RawFrames::partLines(in, payload.size(), 1))) << cut;
    }
    // The idle packet too.
    for (qsizetype cut = 1; cut < RawFrames::idle().size(); ++cut) {
        peer.send(RawFrames::idle(), {cut});
        RawFrame f;
        ASSERT_TRUE(peer.next(&f)) << cut;
        EXPECT_TRUE(f.idle);
    }
    EXPECT_EQ(events.arrivals.size(), frames);
    for (const Arrival &a : events.arrivals)
        ASSERT_EQ(a.str, QStringLiteral("拆分 KVTEND"));
}

TEST_F(RawToTransport, MarksInPayloadAtChunkEnd)
{
    const QByteArray payload = "abc" + RawFrames::startMark() + "KVTEND" + RawFrames::idle() + "\r\n\r\nKVTEND";
    Lines in;
    in.number = 9;
    in.label = QStringLiteral("2");
    ASSERT_TRUE(transport.SetLoggedIn(Local, port));
    const Lines part = RawFrames::partLines(in, payload.size(), 1);
    const QByteArray frame = RawFrames::frame(part, payload);
    const qsizetype payloadAt = frame.size() - 10 - payload.size();
    // Chunks ending just after the start mark, after "KVTEND", and after the
    // idle packet inside the payload.
    peer.send(frame, {payloadAt + 3 + 9, payloadAt + 3 + 9 + 6, payloadAt + 3 + 9 + 6 + 18});
    RawFrame ack;
    ASSERT_TRUE(peer.next(&ack));
    EXPECT_EQ(ack.raw, RawFrames::ack(part));
    ASSERT_EQ(events.arrivals.size(), 1u);
    EXPECT_EQ(readFile(events.arrivals[0].str), payload);
}

TEST_F(RawToTransport, PeerNamesGiveUniquePlainNames)
{
    const QString program = Installation::programFolderWithSeparator();
    QFile::remove(program + QStringLiteral("vesk.kvt"));
    writeFile(QStringLiteral("../vesk.kvt"), "database");
    writeFile(QStringLiteral("../plume.conf"), "settings");
    ASSERT_TRUE(transport.SetLoggedIn(Local, port));
    // A name of 100 Chinese characters (300 bytes) keeps its extension.
    const QString longName = QString(100, QChar(0x62A5)) + QStringLiteral(".xlsx");
    const QString names[] = {QStringLiteral("../vesk.kvt"), QStringLiteral("C:\\a\\plume.conf"),
                             QStringLiteral("/etc/plume.conf"), QStringLiteral(".."), QStringLiteral("a\\"),
                             QStringLiteral("D:\\报表\\") + longName};
    int n = 0;
    for (const QString &name : names) {
        Lines in;
        in.number = 40 + n++;
        in.label = QStringLiteral("1");
        in.file = name;
        sendItem(in, "peer data");
    }
    QStringList got;
    for (const Arrival &a : events.arrivals) {
        EXPECT_EQ(QFileInfo(a.str).absolutePath() + u'/', transport.GetBuffer());
        got << QFileInfo(a.str).fileName();
    }
    EXPECT_EQ(got, (QStringList{QStringLiteral("vesk.kvt"), QStringLiteral("plume.conf"), QStringLiteral("plume (2).conf"),
                                QStringLiteral("file"), QStringLiteral("file (2)"),
                                QString(65, QChar(0x62A5)) + QStringLiteral(".xlsx")}));
    EXPECT_EQ(readFile(program + QStringLiteral("vesk.kvt")), QByteArray("database"));
    EXPECT_EQ(readFile(program + QStringLiteral("plume.conf")), QByteArray("settings"));
    EXPECT_NE(transport.GetBuffer(), program);
}

// Frames that close the link; nothing of them is kept.
TEST(TransportFaults, MalformedFramesClose)
{
    Lines text;
    text.number = 3;
    Lines file = text;
    file.label = QStringLiteral("1");
    file.file = QStringLiteral("x.bin");
    Lines huge = text;
    huge.size = 16 * 1024 * 1024 + 1;
    huge.parts = huge.size / 4097 + 1;
    Lines second = RawFrames::partLines(text, 5000, 2);
    Lines wrongKind = text;
    wrongKind.label = QStringLiteral("7");
    Lines wrongParts = RawFrames::partLines(text, 5000, 1);
    wrongParts.parts = 1;
    const struct { const char *what; QByteArray bytes; bool login; } cases[] = {
        {"garbage", "hello\r\n", false},
        {"bad number", RawFrames::startMark() + "1x\r\n", false},
        {"payload above 4097", RawFrames::startMark() + "30\r\n4097\r\n", false},
        {"header over 64 KiB", RawFrames::startMark() + "70000\r\n0\r\n", false},
        {"missing end mark", RawFrames::frame(RawFrames::partLines(text, 2, 1), "hi").replace("KVTEND", "KVTENX"), false},
        {"part above 1 without its item", RawFrames::frame(second, pattern(903)), false},
        {"unknown kind", RawFrames::frame(RawFrames::partLines(wrongKind, 2, 1), "hi"), false},
        {"parts that do not match the size", RawFrames::frame(wrongParts, pattern(4097)), false},
        {"text above 16 MiB", RawFrames::frame(huge, pattern(4097)), false},
        {"file before login", RawFrames::frame(RawFrames::partLines(file, 2, 1), "hi"), false},
        {"file part shorter than its size", RawFrames::frame(RawFrames::partLines(file, 3, 1), "hi"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Transport transport;
        Events events;
        events.watch(transport);
        ASSERT_TRUE(transport.Start(SelectStart::Listen, QString(), 0));
        RawPeer peer;
        ASSERT_TRUE(peer.connectTo(transport.ListeningPort()));
        RawFrame first;
        ASSERT_TRUE(peer.next(&first));
        if (c.login) {
            ASSERT_TRUE(TestEnv::waitUntil([&]() { return events.accepts == 1; }));
            transport.SetLoggedIn(Local, peer.localPort());
        }
        peer.send(c.bytes);
        EXPECT_TRUE(peer.waitClosed());
        EXPECT_TRUE(TestEnv::waitUntil([&]() { return transport.connections().size() == 1; }));
        EXPECT_EQ(events.closes, 1);
        EXPECT_TRUE(events.arrivals.empty());
        EXPECT_TRUE(QDir(transport.GetBuffer()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A part that cannot be written is not acknowledged and leaves nothing.
TEST_F(RawToTransport, UnwritablePartIsNotAcknowledged)
{
    ASSERT_TRUE(transport.SetLoggedIn(Local, port));
    ASSERT_TRUE(QDir(transport.GetBuffer()).removeRecursively());
    Lines in;
    in.label = QStringLiteral("1");
    in.file = QStringLiteral("a.bin");
    peer.send(RawFrames::frame(RawFrames::partLines(in, 3, 1), "abc"));
    RawFrame f;
    ASSERT_TRUE(peer.next(&f));
    EXPECT_TRUE(f.idle);
    EXPECT_TRUE(events.arrivals.empty());
    EXPECT_FALSE(QDir(transport.GetBuffer()).exists());
}

TEST(TransportRefusals, RequestsThatAreRefused)
{
    Transport t;
    ASSERT_TRUE(t.Start(SelectStart::Listen, QString(), 0));
    const qint32 own = t.ListeningPort();
    const QString crlf = QStringLiteral("a\r\nb");
    const QString file = writeFile(QStringLiteral("f.txt"), "x");
    const struct { const char *what; bool result; } cases[] = {
        {"send: blank address", t.Send(QStringLiteral("  "), 1, QStringLiteral("t"), QString(), QStringLiteral("x"))},
        {"send: blank tag", t.Send(Local, 1, QStringLiteral("  "), QString(), QStringLiteral("x"))},
        {"send: CR LF in tag", t.Send(Local, 1, crlf, QString(), QStringLiteral("x"))},
        {"send: CR LF in other", t.Send(Local, 1, QStringLiteral("t"), crlf, QStringLiteral("x"))},
        {"send: blank text", t.Send(Local, 1, QStringLiteral("t"), QString(), QStringLiteral("   "))},
        {"send file: empty path", t.SendFile(Local, 1, QStringLiteral("t"), QString(), QStringLiteral(" "))},
        {"send file: missing", t.SendFile(Local, 1, QStringLiteral("t"), QString(), file + QStringLiteral(".no"))},
        {"send file: a folder", t.SendFile(Local, 1, QStringLiteral("t"), QString(), QDir::tempPath())},
        {"send byte: blank tag", t.SendByte(Local, 1, QString(), QString(), "x")},
        {"start: empty address", t.Start(SelectStart::Connect, QString(), 1)},
        {"start: own listening port", t.Start(SelectStart::Connect, Local, own)},
        {"start: own port by name", t.Start(SelectStart::Connect, QStringLiteral("localhost"), own)},
        {"send: own listening port", t.Send(Local, own, QStringLiteral("t"), QString(), QStringLiteral("x"))},
        {"start: listen twice", t.Start(SelectStart::Listen, QString(), 0)},
        {"close: no such link", t.CloseConnect(Local, 1)},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(c.result) << c.what;
    EXPECT_EQ(t.connections().size(), 1u); // the listening side only

    // The right address with another port is another peer.
    ASSERT_TRUE(t.Start(SelectStart::Connect, Local, 1));
    EXPECT_FALSE(t.CloseConnect(Local, 2));
    EXPECT_TRUE(t.CloseConnect(Local, 1));
    EXPECT_TRUE(t.Start(SelectStart(7), Local, 1)); // any other kind of start does nothing
    EXPECT_EQ(t.connections().size(), 1u);
}

TEST(TransportRefusals, ReceiveFolder)
{
    Transport t;
    const QString program = Installation::programFolderWithSeparator();
    EXPECT_EQ(t.GetBuffer(), program + QStringLiteral("temp/"));

    QString folder = program + QStringLiteral("in");
    ASSERT_TRUE(t.SetBuffer(folder));
    EXPECT_EQ(folder, program + QStringLiteral("in/"));
    EXPECT_EQ(t.GetBuffer(), folder);

    // A new folder is its owner's only, and stays so when it is set again
    // (empty); a folder that exists is taken as it is.
    const auto ownerOnly = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    EXPECT_EQ(QFile::permissions(folder) & 0x0FFF, ownerOnly);
    ASSERT_TRUE(t.SetBuffer(folder));
    EXPECT_EQ(QFile::permissions(folder) & 0x0FFF, ownerOnly);
    QString subfoldersOnly = program + QStringLiteral("sub/");
    QDir().mkpath(subfoldersOnly + QStringLiteral("child"));
    EXPECT_TRUE(t.SetBuffer(subfoldersOnly));
    EXPECT_TRUE(QDir(subfoldersOnly + QStringLiteral("child")).exists());
    QString aFile = writeFile(QStringLiteral("plain"), "x");
    EXPECT_FALSE(t.SetBuffer(aFile));
    EXPECT_EQ(t.GetBuffer(), subfoldersOnly);

    QString programFolder = Installation::programFolder();
    ASSERT_TRUE(t.SetBuffer(programFolder));
    EXPECT_EQ(t.GetBuffer(), program + QStringLiteral("temp/"));
}

// --- the link's protection and bounds -----------------------------------------

// Without the units' key there is no link: the handshake fails before a frame
// goes either way, and the owner hears nothing.
TEST(TransportKey, APeerWithoutTheKeyGetsNoFrame)
{
    Transport t;
    Events events;
    events.watch(t);
    ASSERT_TRUE(t.Start(SelectStart::Listen, QString(), 0));
    RawPeer wrong(QStringLiteral("another secret"));
    EXPECT_FALSE(wrong.connectTo(t.ListeningPort()));
    EXPECT_TRUE(wrong.refused());
    RawPeer plain{QString()}; // frames straight on TCP
    ASSERT_TRUE(plain.connectTo(t.ListeningPort()));
    plain.send(RawFrames::frame(RawFrames::partLines(Lines(), 2, 1), "hi"));
    EXPECT_TRUE(plain.waitClosed());
    EXPECT_FALSE(plain.hasFrame());

    // Nor does a link this side makes stand with such a peer.
    RawPeer listening(QStringLiteral("another secret"));
    ASSERT_TRUE(t.Start(SelectStart::Connect, Local, listening.listen()));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return listening.connectionsAccepted() >= 1 && listening.refused(); }));
    EXPECT_EQ(events.accepts + events.connects, 0);
    EXPECT_TRUE(events.arrivals.empty());

    // Without the secret a transport opens nothing.
    clsNetShip bare;
    EXPECT_FALSE(bare.Start(SelectStart::Listen, QString(), 0));
    EXPECT_FALSE(bare.Start(SelectStart::Connect, Local, t.ListeningPort()));
    EXPECT_FALSE(bare.Send(Local, t.ListeningPort(), QStringLiteral("t"), QString(), QStringLiteral("x")));
    EXPECT_TRUE(bare.connections().empty());
}

namespace {

// A listening transport with bounds of a test's size.
struct Bounded : Transport
{
    explicit Bounded(const std::function<void(ShipLimits &)> &set)
    {
        ShipLimits l = limits();
        set(l);
        setLimits(l);
        events.watch(*this);
        Start(SelectStart::Listen, QString(), 0);
    }
    // A peer connected from `source`, the transport's first turn taken.
    std::unique_ptr<RawPeer> peer(const QString &source = Local)
    {
        auto p = std::make_unique<RawPeer>();
        if (!p->connectTo(ListeningPort(), QHostAddress(source)))
            return nullptr;
        RawFrame first;
        if (!p->next(&first))
            return nullptr;
        return p;
    }
    Events events;
};

// Sends part 1 of a text of `size` bytes and takes its acknowledgement.
bool firstPart(RawPeer &p, qint64 number, qint64 size)
{
    Lines l;
    l.number = number;
    const Lines part = RawFrames::partLines(l, size, 1);
    p.send(RawFrames::frame(part, pattern(qMin<qint64>(size, 4097))));
    RawFrame ack;
    return p.next(&ack, 2000) && ack.raw == RawFrames::ack(part);
}

} // namespace

// Before its login a link takes a few texts of one part only.
TEST(TransportBounds, BeforeTheLoginTheLoginExchangeOnly)
{
    Bounded t([](ShipLimits &l) { l.itemsBeforeLogin = 3; });
    auto p = t.peer();
    ASSERT_TRUE(p);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(firstPart(*p, i, 100)) << i;
    p->send(RawFrames::frame(RawFrames::partLines(Lines(), 2, 1), "hi"));
    EXPECT_TRUE(p->waitClosed());
    EXPECT_EQ(t.events.arrivals.size(), 3u);

    auto q = t.peer();
    ASSERT_TRUE(q);
    Lines two;
    two.number = 9;
    q->send(RawFrames::frame(RawFrames::partLines(two, 5000, 1), pattern(4097)));
    EXPECT_TRUE(q->waitClosed());
    EXPECT_EQ(t.events.arrivals.size(), 3u);
}

// Links not logged in are few, a few from one address, and closed when they
// have not logged in in time; a logged-in link stays.
TEST(TransportBounds, FewLinksWaitForALoginAndNotForLong)
{
    Bounded t([](ShipLimits &l) {
        l.pendingLinks = 4;
        l.pendingPerAddress = 3;
        l.loginMs = 4000;
    });
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(t.peer());
        ASSERT_TRUE(peers.back()) << i;
    }
    EXPECT_FALSE(t.peer()) << "a fourth from the same address";
    auto other = t.peer(QStringLiteral("127.0.0.5"));
    ASSERT_TRUE(other);
    EXPECT_FALSE(t.peer(QStringLiteral("127.0.0.6"))) << "a fifth in all";
    // Logged in, a link no longer counts.
    ASSERT_TRUE(t.SetLoggedIn(Local, peers[0]->localPort()));
    auto sixth = t.peer(QStringLiteral("127.0.0.6"));
    ASSERT_TRUE(sixth);

    // The login time: every link but the logged-in one is closed.
    for (size_t i = 1; i < peers.size(); ++i)
        EXPECT_TRUE(peers[i]->waitClosed(10000)) << i;
    EXPECT_TRUE(other->waitClosed(10000));
    EXPECT_TRUE(sixth->waitClosed(10000));
    EXPECT_TRUE(peers[0]->connected());
    EXPECT_EQ(t.events.closes, 4);
}

// After the login a link holds a bounded number of items and bytes open.
TEST(TransportBounds, AfterTheLoginOpenItemsAndBytesAreBounded)
{
    for (const bool byBytes : {false, true}) {
        SCOPED_TRACE(byBytes ? "bytes" : "items");
        Bounded t([byBytes](ShipLimits &l) {
            l.openItems = byBytes ? 100 : 2;
            l.openBytes = byBytes ? 10000 : l.openBytes;
        });
        auto p = t.peer();
        ASSERT_TRUE(p);
        ASSERT_TRUE(t.SetLoggedIn(Local, p->localPort()));
        ASSERT_TRUE(firstPart(*p, 1, 20000));
        ASSERT_TRUE(firstPart(*p, 2, 20000));
        // A text of one part completes at once and is taken.
        ASSERT_TRUE(firstPart(*p, 3, 10));
        EXPECT_FALSE(firstPart(*p, 4, 20000));
        EXPECT_TRUE(p->waitClosed());
        EXPECT_EQ(t.events.arrivals.size(), 1u);
    }
}

// --- timers on a clock advanced by hand ----------------------------------------

namespace {

quint16 deadPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Lets socket events run without moving the manual clock.
void settle(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A transport on a clock moved by hand, and a raw peer listening for it.
class TransportRetry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.setClock(&clock);
        events.watch(t);
        port = peer.listen();
    }
    // Opens the transport's link to the peer and waits until it stands.
    void connectOut()
    {
        ASSERT_TRUE(t.Start(SelectStart::Connect, Local, port));
        ASSERT_TRUE(peer.waitConnected());
        ASSERT_TRUE(TestEnv::waitUntil([&]() { return events.connects == 1; }));
        ASSERT_TRUE(t.SetLoggedIn(Local, port));
    }

    ManualShipClock clock;
    Transport t;
    Events events;
    RawPeer peer;
    quint16 port = 0;
};

} // namespace

TEST_F(TransportRetry, NeverEstablishedRetriesEveryThreeSeconds)
{
    ASSERT_TRUE(t.Start(SelectStart::Connect, Local, deadPort()));
    frmShip *ship = t.connections().at(0);
    settle();
    EXPECT_EQ(ship->attempts(), 1);
    clock.advance(2999);
    settle();
    EXPECT_EQ(ship->attempts(), 1);
    for (int tick = 1; tick <= 12; ++tick) {
        clock.advance(tick == 1 ? 1 : 3000);
        settle();
        EXPECT_EQ(ship->attempts(), 1 + tick);
    }
    EXPECT_EQ(t.connections().size(), 1u);
}

// A link this side made is made again for as long as it is listed: a unit
// that gave up its server would never replicate again.
TEST_F(TransportRetry, DroppedLinkRetriesForEver)
{
    connectOut();
    clock.advance(3000); // the retry timer finds the link up
    frmShip *ship = t.connections().at(0);
    const int before = ship->attempts();

    peer.stopListening();
    peer.drop();
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return events.closes == 1; }));
    clock.advance(999);
    settle();
    EXPECT_EQ(ship->attempts(), before);
    clock.advance(1); // 1000 ms after the drop
    settle();
    EXPECT_EQ(ship->attempts(), before + 1);
    for (int tick = 1; tick <= 20; ++tick) {
        clock.advance(3000);
        settle();
        EXPECT_EQ(ship->attempts(), before + 1 + tick);
    }
    EXPECT_EQ(t.connections().size(), 1u);
    EXPECT_EQ(events.closes, 1);
}

// A new link carries nothing of the last one: what was queued went with the
// link it was meant for (the owner logs in afresh and sends again).
TEST_F(TransportRetry, ANewLinkStartsWithNothingOfTheLastOne)
{
    ASSERT_TRUE(t.SendFile(Local, port, QStringLiteral("F"), QString(), writeFile(QStringLiteral("big"), pattern(9000))));
    ASSERT_TRUE(peer.waitConnected());
    peer.sendIdle(); // the accepting side speaks first
    RawFrame f;
    ASSERT_TRUE(peer.next(&f));
    const Lines first = f.parsed();
    EXPECT_EQ(first.partNow, 1);
    peer.send(RawFrames::ack(first));
    ASSERT_TRUE(peer.next(&f));
    EXPECT_EQ(f.parsed().partNow, 2);

    const qint64 firstLink = t.LinkSerial(Local, port);
    EXPECT_GE(firstLink, 0);
    peer.drop(); // part 2 is never acknowledged
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return !t.IsConnected(Local, port); }));
    EXPECT_EQ(t.LinkSerial(Local, port), -1);
    clock.advance(1000);
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return peer.connectionsAccepted() == 2 && peer.connected(); }));
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return t.IsConnected(Local, port); }));
    // The owner tells the new link from the last by its number.
    EXPECT_GT(t.LinkSerial(Local, port), firstLink);
    ASSERT_TRUE(t.Send(Local, port, QStringLiteral("T"), QString(), QStringLiteral("new")));
    peer.sendIdle();
    ASSERT_TRUE(peer.next(&f));
    EXPECT_EQ(f.parsed().tag, QStringLiteral("T"));
    peer.send(RawFrames::ack(f.parsed()));
    // Nothing more: after holding its turn the transport answers idle.
    ASSERT_TRUE(TestEnv::waitUntil([&]() {
        clock.advance(10);
        return peer.hasFrame();
    }));
    ASSERT_TRUE(peer.next(&f));
    EXPECT_TRUE(f.idle);
    EXPECT_EQ(peer.violation(), QString());
}

TEST_F(TransportRetry, NoAttemptAfterCloseConnect)
{
    connectOut();
    ASSERT_TRUE(t.CloseConnect(Local, port));
    EXPECT_TRUE(peer.waitClosed());
    clock.advance(60000);
    settle();
    EXPECT_EQ(peer.connectionsAccepted(), 1);
    EXPECT_TRUE(t.connections().empty());
}

TEST_F(TransportRetry, SilentLinkClosesAfterThirtySeconds)
{
    connectOut();
    peer.sendIdle();
    // The transport holds its turn 200 ms, then answers idle.
    ASSERT_TRUE(TestEnv::waitUntil([&]() {
        clock.advance(10);
        return peer.hasFrame();
    }));
    ASSERT_GE(clock.now(), 200);
    RawFrame f;
    ASSERT_TRUE(peer.next(&f));
    EXPECT_TRUE(f.idle);
    // Owed a frame since then: still open 29.7 s later, closed by 35 s.
    clock.advance(29700);
    settle();
    EXPECT_EQ(events.closes, 0);
    clock.advance(5100);
    EXPECT_TRUE(TestEnv::waitUntil([&]() { return events.closes == 1; }));
    EXPECT_TRUE(peer.waitClosed());
}

// --- two transports ---------------------------------------------------------------

TEST(TwoTransports, EveryItemKindBothWaysFromAGivenSource)
{
    Transport a, b;
    Events ea, eb;
    ea.watch(a);
    eb.watch(b);
    a.setLocalAddress(QHostAddress(Local));
    b.setLocalAddress(QHostAddress(QStringLiteral("127.0.0.3")));
    QString folderB = Installation::programFolderWithSeparator() + QStringLiteral("b");
    ASSERT_TRUE(b.SetBuffer(folderB));
    ASSERT_TRUE(a.Start(SelectStart::Listen, QString(), 0));
    const qint32 portA = a.ListeningPort();
    ASSERT_TRUE(b.Start(SelectStart::Connect, Local, portA));
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return ea.accepts == 1 && eb.connects == 1; }));
    EXPECT_EQ(ea.log.filter(QStringLiteral("AcceptConnect")).value(0), QStringLiteral("AcceptConnect 127.0.0.3"));
    const frmShip *accepted = a.connections().back();
    const QString addrB = accepted->sFriendAddress;
    const qint32 portB = accepted->lFriendPort;
    EXPECT_EQ(addrB, QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(a.SetLoggedIn(addrB, portB));
    ASSERT_TRUE(b.SetLoggedIn(Local, portA));

    const QByteArray blob = pattern(10000, 3);
    const QString file = writeFile(QStringLiteral("报表.xls"), blob);
    ASSERT_TRUE(a.Send(addrB, portB, QStringLiteral("tA"), QStringLiteral("oA"), QStringLiteral("甲 to B")));
    ASSERT_TRUE(a.SendFile(addrB, portB, QStringLiteral("fA"), QString(), file));
    ASSERT_TRUE(b.Send(Local, portA, QStringLiteral("tB"), QStringLiteral("oB"), QString(5000, QChar(0x4E59))));
    ASSERT_TRUE(b.SendByte(Local, portA, QStringLiteral("bB"), QString(), blob));
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return ea.replies.size() == 2 && eb.replies.size() == 2; }, 10000));
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return ea.arrivals.size() == 2 && eb.arrivals.size() == 2; }));

    EXPECT_EQ(eb.arrivals[0].str, QStringLiteral("甲 to B"));
    EXPECT_EQ(eb.arrivals[0].ip, Local);
    EXPECT_EQ(eb.arrivals[1].label, QStringLiteral("1"));
    EXPECT_EQ(eb.arrivals[1].str, folderB + QStringLiteral("报表.xls"));
    EXPECT_EQ(readFile(eb.arrivals[1].str), blob);
    EXPECT_EQ(ea.arrivals[0].str, QString(5000, QChar(0x4E59)));
    EXPECT_EQ(ea.arrivals[0].ip, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(ea.arrivals[1].label, QStringLiteral("2"));
    EXPECT_EQ(readFile(ea.arrivals[1].str), blob);
    // Nothing but the received files is left in either receive folder.
    EXPECT_EQ(QDir(a.GetBuffer()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(QDir(b.GetBuffer()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Closing from one side: the other hears the close; the outgoing side
    // would reconnect, the accepted one is gone.
    ASSERT_TRUE(a.CloseConnect(addrB, portB));
    EXPECT_EQ(ea.closes, 1);
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return eb.closes == 1; }));
    EXPECT_EQ(a.connections().size(), 1u);
}
