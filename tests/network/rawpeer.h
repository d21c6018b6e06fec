#pragma once
// A peer of the transport built from Qt's sockets alone: the link's
// protection as docs/network.md gives it (TLS 1.2, ECDHE-PSK-CHACHA20-POLY1305,
// the key made here from the secret), its frames put together by hand from
// the wire tables (start mark bytes, two length lines, ten header lines,
// payload, CR LF CR LF "KVTEND"), its parser its own. It checks that the
// other side keeps strict turns: after each frame this peer sends, exactly
// one frame comes back, and nothing comes unasked.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <deque>
#include <memory>
#include <vector>

namespace RawFrames {

// The secret of the units in the tests, and the key of their links made from
// a secret as the docs say: PBKDF2-HMAC-SHA256, salt
// "plume-branch-network-link-key", 100,000 rounds, 32 bytes.
extern const QString TestSecret;
QByteArray linkKey(const QString &secret);

// The proof of a login message as the docs give its bytes: "nonce~mac", the
// mac HMAC-SHA256 under the secret's UTF-8 bytes over code, data, the earlier
// nonces and this nonce, each as a 4-byte big-endian length and its UTF-8
// bytes, written as 64 lowercase hex digits; a nonce is 32 lowercase hex
// digits.
QString nonce();
QString loginProof(const QString &secret, const QString &code, const QString &data, const QStringList &earlier,
                   const QString &nonce);

QByteArray gbk(const QString &text);
QByteArray startMark();
QByteArray idle();

struct Lines
{
    int type = 1;
    qint64 number = 1;
    QString label = QStringLiteral("0");
    int rating = 5;
    QString file = QStringLiteral("C:\\peer\\1.tmp");
    qint64 size = 0;
    qint64 parts = 1;
    qint64 partNow = 1;
    QString tag = QStringLiteral("T");
    QString other;
};

QByteArray frame(const Lines &lines, const QByteArray &payload);
// The acknowledgement the wire tables give for a data frame of these lines.
QByteArray ack(const Lines &of);
// Lines for part `partNow` of an item of `size` bytes (parts of 4097 bytes
// above 4096), and that part's bytes.
Lines partLines(Lines lines, qint64 size, qint64 partNow);
QByteArray partBytes(const QByteArray &whole, qint64 partNow);

// Valid streams of every frame kind, for the parser's fuzzing.
std::vector<QByteArray> sampleStreams();

} // namespace RawFrames

struct RawFrame
{
    bool idle = false;
    QStringList lines; // the ten header lines
    QByteArray payload;
    QByteArray raw;    // the frame's bytes as received
    RawFrames::Lines parsed() const;
};

class RawPeer : public QObject
{
    Q_OBJECT
public:
    // The secret its links are protected with (an empty one: no protection,
    // plain TCP).
    explicit RawPeer(const QString &secret = RawFrames::TestSecret);
    ~RawPeer() override;

    // Connects to the transport (optionally from `source`) and waits until
    // the link stands (its handshake done); the transport then speaks first.
    bool connectTo(quint16 port, const QHostAddress &source = QHostAddress());
    bool connectTo(const QHostAddress &target, quint16 port, const QHostAddress &source = QHostAddress());
    // The same without waiting.
    void startConnect(const QHostAddress &target, quint16 port, const QHostAddress &source = QHostAddress());
    // The handshake of the last link failed (or it was closed before).
    bool refused() const { return m_refused; }
    // No link stands or is being made.
    bool closed() const { return !m_socket || m_socket->state() == QAbstractSocket::UnconnectedState; }
    // Listens for the transport; this peer speaks first once connected.
    quint16 listen();
    void stopListening();
    bool waitConnected(int timeoutMs = 5000);
    int connectionsAccepted() const { return m_accepted; }

    // Writes one frame (or any bytes), cut at the given offsets into chunks
    // that are flushed one by one.
    void send(const QByteArray &bytes, const std::vector<qsizetype> &cuts = {});
    void sendIdle() { send(RawFrames::idle()); }
    // Waits for the next frame from the transport.
    bool next(RawFrame *out, int timeoutMs = 5000);
    bool hasFrame() const { return !m_frames.empty(); }
    // Waits until the transport closed the link.
    bool waitClosed(int timeoutMs = 5000);
    void drop();

    bool connected() const;
    quint16 localPort() const;
    QString violation() const { return m_violation; }

private:
    class Server : public QTcpServer
    {
    public:
        explicit Server(RawPeer *peer) : m_peer(peer) {}

    protected:
        void incomingConnection(qintptr descriptor) override;

    private:
        RawPeer *m_peer;
    };
    void protect(QSslSocket *socket);
    void attach(QSslSocket *socket, bool speaksFirst);
    void onReadyRead();
    bool parseOne();

    QByteArray m_key;
    Server m_server{this};
    QPointer<QSslSocket> m_socket;
    bool m_refused = false;
    QByteArray m_buffer;
    std::deque<RawFrame> m_frames;
    bool m_owed = false; // a frame from the other side is due
    int m_accepted = 0;
    QString m_violation;
};
