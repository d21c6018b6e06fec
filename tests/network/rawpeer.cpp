/*
 * Builds and reads the transport's frames byte by byte and plays the far end of one link, over TLS
 * with a shared key or over plain TCP. The RawFrames functions turn header lines and payloads into
 * bytes. RawPeer sends those bytes, collects what comes back in m_buffer, cuts whole frames off
 * its front into m_frames, and next() hands them out in order. m_owed holds whose turn it is:
 * send() sets it, a received frame clears it, and a step out of turn is recorded in m_violation
 * instead of stopping the link.
 */
#include "rawpeer.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>
#include <QStringDecoder>
#include <QStringEncoder>

namespace RawFrames {

const QString TestSecret = QStringLiteral("units-secret");

QByteArray linkKey(const QString &secret)
{
    // Made once per secret: 100,000 rounds take a while.
    static QHash<QString, QByteArray> made;
    auto it = made.find(secret);
    if (it == made.end())
        it = made.insert(secret, QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(),
                                                                    "plume-branch-network-link-key", 100000, 32));
    return *it;
}

QString nonce()
{
    QByteArray bytes(16, '\0');
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

QString loginProof(const QString &secret, const QString &code, const QString &data, const QStringList &earlier,
                   const QString &nonce)
{
    QByteArray material;
    // The order is part of the proof: code, data, the earlier nonces as given, and this message's
    // own nonce last.
    for (const QString &part : QStringList{code, data} + earlier + QStringList{nonce}) {
        const QByteArray utf8 = part.toUtf8();
        const quint32 n = quint32(utf8.size());
        // The length prefix keeps the borders between parts, so "ab","c" and "a","bc" give
        // different macs. It counts UTF-8 bytes, not characters: code "130" becomes 00 00 00 03 31
        // 33 30.
        material += char(n >> 24);
        material += char(n >> 16);
        material += char(n >> 8);
        material += char(n);
        material += utf8;
    }
    return nonce + QLatin1Char('~')
           + QString::fromLatin1(QMessageAuthenticationCode::hash(material, secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray gbk(const QString &text)
{
    QStringEncoder e("windows-936");
    return e.encode(text);
}

QByteArray startMark()
{
    return QByteArray::fromHex("4BAAB456ABBE540D0A");
}

QByteArray idle()
{
    return startMark() + "0\r\n0\r\n0\r\n";
}

QByteArray frame(const Lines &l, const QByteArray &payload)
{
    // Each of the ten lines ends in CR LF, the last one included, and the header length counts
    // that ending too.
    const QString header = QStringList{QString::number(l.type), QString::number(l.number), l.label,
                                       QString::number(l.rating), l.file, QString::number(l.size),
                                       QString::number(l.parts), QString::number(l.partNow), l.tag, l.other}
                               .join(QStringLiteral("\r\n"))
        + QStringLiteral("\r\n");
    // The two lengths use different units: the header's is in characters before encoding ("登录"
    // counts 2, though it takes 4 bytes), the payload's is its bytes minus one ("hello" gives 4).
    // A payload therefore needs at least one byte, which is why empty items and acknowledgements
    // carry a single zero byte.
    return startMark() + QByteArray::number(header.size()) + "\r\n" + QByteArray::number(payload.size() - 1)
        + "\r\n" + gbk(header) + payload + "\r\n\r\nKVTEND";
}

QByteArray ack(const Lines &of)
{
    // Number, file, parts, partNow, tag and other are copied, so the acknowledgement names the
    // exact part it answers.
    Lines a = of;
    a.type = 2;
    a.label = QStringLiteral("0");
    a.rating = of.rating + 1;
    a.size = 0;
    return frame(a, QByteArray(1, '\0'));
}

Lines partLines(Lines lines, qint64 size, qint64 partNow)
{
    lines.size = size;
    // Sizes up to 4096, zero included, make one part; above that it is the size divided by 4097,
    // rounded up: 4097 gives 1, 4098 gives 2, 8195 gives 3.
    lines.parts = size <= 4096 ? 1 : size / 4097 + (size % 4097 ? 1 : 0);
    lines.partNow = partNow;
    return lines;
}

QByteArray partBytes(const QByteArray &whole, qint64 partNow)
{
    if (whole.isEmpty())
        return QByteArray(1, '\0');
    if (whole.size() <= 4096)
        return whole;
    // Parts count from 1: part 2 of 5000 bytes starts at 4097 and holds the last 903.
    return whole.mid((partNow - 1) * 4097, 4097);
}

std::vector<QByteArray> sampleStreams()
{
    Lines text;
    text.number = 12345;
    Lines chinese = text;
    chinese.tag = QStringLiteral("登录单位");
    chinese.other = QStringLiteral("其它~信息");
    Lines file = text;
    file.label = QStringLiteral("1");
    file.rating = 3;
    file.file = QStringLiteral("C:\\文件\\报表.xls");
    Lines bytes = file;
    bytes.label = QStringLiteral("2");
    QByteArray part(4097, '\0');
    // 13 is odd, so the pattern runs through all 256 byte values before it repeats.
    for (int i = 0; i < part.size(); ++i)
        part[i] = char(i * 13);
    // A payload full of marks: a parser that searches for marks instead of counting bytes would
    // cut it in the wrong place.
    const QByteArray marks = startMark() + "KVTEND" + idle() + "\r\n\r\nKVTEND";
    return {
        frame(partLines(text, 5, 1), "hello") + idle(),
        ack(partLines(text, 5, 1)),
        frame(partLines(chinese, 4, 1), gbk(QStringLiteral("你好"))) + ack(partLines(chinese, 4, 1)),
        frame(partLines(file, 8195, 2), part),
        idle() + idle(),
        frame(partLines(file, 0, 1), QByteArray(1, '\0')) + frame(partLines(bytes, 1, 1), "z") + idle()
            + ack(partLines(file, 0, 1)),
        frame(partLines(bytes, marks.size(), 1), marks),
    };
}

} // namespace RawFrames

RawFrames::Lines RawFrame::parsed() const
{
    RawFrames::Lines l;
    // Without exactly ten lines the defaults come back, and their type is 1, like a data frame's;
    // callers have to look at idle first.
    if (lines.size() != 10)
        return l;
    l.type = lines[0].toInt();
    l.number = lines[1].toLongLong();
    l.label = lines[2];
    l.rating = lines[3].toInt();
    l.file = lines[4];
    l.size = lines[5].toLongLong();
    l.parts = lines[6].toLongLong();
    l.partNow = lines[7].toLongLong();
    l.tag = lines[8];
    l.other = lines[9];
    return l;
}

RawPeer::RawPeer(const QString &secret)
{
    // An empty m_key is the switch for plain TCP that attach(), startConnect(), connected() and
    // the server all test.
    if (!secret.isEmpty())
        m_key = RawFrames::linkKey(secret);
}

RawPeer::~RawPeer()
{
    if (m_socket)
        m_socket->abort();
}

void RawPeer::Server::incomingConnection(qintptr descriptor)
{
    auto *s = new QSslSocket(m_peer);
    s->setSocketDescriptor(descriptor);
    ++m_peer->m_accepted;
    // There is one link at a time; the old one must be aborted before attach() replaces the
    // pointer to it.
    if (m_peer->m_socket)
        m_peer->m_socket->abort();
    // The TLS settings and the key handler have to be in place before the handshake starts below.
    m_peer->attach(s, true);
    if (!m_peer->m_key.isEmpty())
        s->startServerEncryption();
}

// TLS 1.2 with the one cipher suite, no certificates; the key for the
// identity "plume-units".
void RawPeer::protect(QSslSocket *socket)
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2);
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    c.setCiphers({QSslCipher(QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"))});
    socket->setSslConfiguration(c);
    connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, this, [this, socket](QSslPreSharedKeyAuthenticator *a) {
        // Only the client side names an identity; both sides supply the key.
        if (socket->mode() == QSslSocket::SslClientMode)
            a->setIdentity("plume-units");
        a->setPreSharedKey(m_key);
    });
}

void RawPeer::attach(QSslSocket *socket, bool speaksFirst)
{
    m_socket = socket;
    m_refused = false;
    socket->setParent(this);
    if (!m_key.isEmpty())
        protect(socket);
    m_buffer.clear();
    m_frames.clear();
    // On a link this peer opened the other side speaks first, so a frame is already due; on an
    // accepted one the first turn is this peer's. m_violation is not reset here and outlives the
    // link.
    m_owed = !speaksFirst;
    connect(socket, &QSslSocket::readyRead, this, &RawPeer::onReadyRead);
    // The comparison keeps a late error of a replaced socket from marking the new link as refused.
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] {
        if (socket == m_socket && !connected())
            m_refused = true;
    });
}

bool RawPeer::connectTo(quint16 port, const QHostAddress &source)
{
    return connectTo(QHostAddress(QHostAddress::LocalHost), port, source);
}

bool RawPeer::connectTo(const QHostAddress &target, quint16 port, const QHostAddress &source)
{
    startConnect(target, port, source);
    return waitConnected();
}

void RawPeer::startConnect(const QHostAddress &target, quint16 port, const QHostAddress &source)
{
    auto *s = new QSslSocket(this);
    // The source address must be bound before connecting; port 0 lets the system choose the port.
    if (!source.isNull())
        s->bind(source, 0);
    attach(s, false);
    if (m_key.isEmpty())
        s->connectToHost(target, port);
    else
        s->connectToHostEncrypted(target.toString(), port);
}

quint16 RawPeer::listen()
{
    if (!m_server.isListening())
        m_server.listen(QHostAddress::LocalHost, 0);
    return m_server.serverPort();
}

void RawPeer::stopListening()
{
    m_server.close();
}

bool RawPeer::waitConnected(int timeoutMs)
{
    // A refusal ends the wait early instead of using up the timeout.
    TestEnv::waitUntil([this]() { return connected() || m_refused; }, timeoutMs);
    if (connected())
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return connected();
}

bool RawPeer::connected() const
{
    // With a key, a TCP connection whose handshake is not finished does not count as connected.
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState
           && (m_key.isEmpty() || m_socket->isEncrypted());
}

quint16 RawPeer::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void RawPeer::drop()
{
    if (m_socket)
        m_socket->abort();
}

void RawPeer::send(const QByteArray &bytes, const std::vector<qsizetype> &cuts)
{
    if (!m_socket)
        return;
    // Turns are counted per call, not per frame, so several frames in one call are one turn. The
    // first violation is kept, and the bytes go out regardless.
    if (m_owed && m_violation.isEmpty())
        m_violation = QStringLiteral("the peer sent out of turn");
    m_owed = true;
    qsizetype from = 0;
    // Cuts are ascending offsets; the end is added as the last one. An idle packet of 18 bytes cut
    // at 5 goes out as 5 and 13 bytes.
    std::vector<qsizetype> ends = cuts;
    ends.push_back(bytes.size());
    for (qsizetype end : ends) {
        m_socket->write(bytes.mid(from, end - from));
        m_socket->flush();
        from = end;
        if (end != bytes.size()) {
            // Let the other side read this chunk on its own.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
    }
}

void RawPeer::onReadyRead()
{
    m_buffer += m_socket->readAll();
    // One read may bring several frames or only a piece of one; the rest stays in m_buffer for the
    // next read.
    while (parseOne()) {
    }
}

// One frame off the front of the buffer, strictly by the tables.
bool RawPeer::parseOne()
{
    // Returning false for an incomplete frame leaves m_buffer untouched, so the next attempt
    // starts again at the mark.
    const QByteArray mark = RawFrames::startMark();
    if (m_buffer.size() < mark.size())
        return false;
    if (!m_buffer.startsWith(mark)) {
        m_violation = QStringLiteral("bytes without a start mark: ") + QString::fromLatin1(m_buffer.left(40).toHex());
        m_buffer.clear();
        return false;
    }
    qsizetype pos = mark.size();
    qint64 numbers[3] = {0, 0, 0};
    for (int i = 0; i < 2; ++i) {
        const qsizetype eol = m_buffer.indexOf("\r\n", pos);
        if (eol < 0)
            return false;
        numbers[i] = m_buffer.mid(pos, eol - pos).toLongLong();
        pos = eol + 2;
    }
    RawFrame f;
    if (numbers[0] == 0) {
        // An idle packet has a third "0" line, three bytes, after the two lengths.
        if (m_buffer.size() < pos + 3)
            return false;
        f.idle = true;
        pos += 3;
    } else {
        QStringDecoder d("GB18030");
        QString header;
        qsizetype at = pos;
        // The header length is in characters, so its end in bytes is found by decoding one byte at
        // a time; the first byte of a two-byte character adds nothing until the second arrives.
        while (header.size() < numbers[0]) {
            if (at >= m_buffer.size())
                return false;
            header += d.decode(m_buffer.mid(at, 1));
            ++at;
        }
        const qint64 payloadSize = numbers[1] + 1;
        // The 10 is the end mark: two CR LF pairs and "KVTEND".
        if (m_buffer.size() < at + payloadSize + 10)
            return false;
        f.lines = header.split(QStringLiteral("\r\n"));
        // The header's final CR LF leaves an empty eleventh entry after the split.
        f.lines.removeLast();
        f.payload = m_buffer.mid(at, payloadSize);
        if (m_buffer.mid(at + payloadSize, 10) != "\r\n\r\nKVTEND")
            m_violation = QStringLiteral("frame without its end mark");
        pos = at + payloadSize + 10;
    }
    f.raw = m_buffer.left(pos);
    m_buffer.remove(0, pos);
    if (!m_owed && m_violation.isEmpty())
        m_violation = QStringLiteral("a frame came out of turn");
    m_owed = false;
    m_frames.push_back(f);
    return true;
}

bool RawPeer::next(RawFrame *out, int timeoutMs)
{
    // On a timeout *out is left as it was.
    if (!TestEnv::waitUntil([this]() { return !m_frames.empty(); }, timeoutMs))
        return false;
    *out = m_frames.front();
    m_frames.pop_front();
    return true;
}

bool RawPeer::waitClosed(int timeoutMs)
{
    // This is also true at once when no link ever stood, so it proves a close only after a
    // successful connect.
    return TestEnv::waitUntil([this]() { return !connected(); }, timeoutMs);
}
