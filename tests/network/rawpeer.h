#pragma once
// A peer of the transport built from plain sockets: its frames are put
// together by hand from the wire tables (start mark bytes, two length lines,
// ten header lines, payload, CR LF CR LF "KVTEND"), its parser is its own.
// It checks that the other side keeps strict turns: after each frame this
// peer sends, exactly one frame comes back, and nothing comes unasked.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>
#include <memory>
#include <vector>

namespace RawFrames {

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
    RawPeer();
    ~RawPeer() override;

    // Connects to the transport (optionally from `source`); the transport
    // then speaks first.
    bool connectTo(quint16 port, const QHostAddress &source = QHostAddress());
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
    void attach(QTcpSocket *socket, bool speaksFirst);
    void onReadyRead();
    bool parseOne();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    std::deque<RawFrame> m_frames;
    bool m_owed = false; // a frame from the other side is due
    int m_accepted = 0;
    QString m_violation;
};
