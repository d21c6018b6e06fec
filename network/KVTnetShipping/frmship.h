#pragma once
// One TCP connection of the transport: a listening side, an outgoing link
// (reconnected on a 3-second retry timer) or an accepted link. It keeps the
// send queue and the items being received, takes its turns by the exchange
// rule (one frame in flight, the direction alternating), cuts items into
// parts and reassembles what arrives. It reports to the transport class
// through the relay, with its own number.

#include "framecodec.h"
#include "shipclock.h"
#include "shipitems.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

// What the transport class shares with its connections.
struct ShipShared
{
    clsKiss *relay = nullptr;
    ShipClock *clock = nullptr;
    QString receiveFolder;                       // ends in "/"
    QHostAddress localAddress = QHostAddress::Any; // listen address, source of outgoing links
    bool refuseArrival = false;                    // set by the owner's InfoArrival handler
};

class frmShip : public QObject
{
    Q_OBJECT
public:
    // Timer periods and limits (milliseconds, bytes).
    static constexpr int RetryInterval = 3000;
    static constexpr int CheckInterval = 5000;
    static constexpr int CheckTicksToClose = 7;     // 30 to 35 s without an owed frame
    static constexpr int ResetWait = 1000;
    static constexpr int TurnHold = 200;
    static constexpr qint64 MaxTextBytes = 16 * 1024 * 1024;

    frmShip(ShipShared *shared, QObject *parent = nullptr);
    ~frmShip() override;

    qint32 lWinNumber = 0;
    QString StartSelect;       // "Listen", "Connect", or empty for an accepted link
    QString sFriendAddress;
    qint32 lFriendPort = 0;
    bool IsSay = false;
    qint16 retryCounter = 0;

    // Tag 0 listens on the shared local address and ConnectPort; 1 or 2 opens
    // an outgoing link to ConnectAddress:ConnectPort. True (a listening
    // failure is not reported).
    bool Start(int Tag, const QString &ConnectAddress, qint32 ConnectPort);
    // Takes over an accepted socket (given up by a listening object); false
    // when that link is already gone.
    bool Accept(QTcpSocket *socket);
    // Queues a data item: label "0" text and "2" byte block from `bytes`
    // (a text also as `text`), "1" the file `path`. False when the file
    // cannot be read or is too big.
    bool SendTo(const QString &label, const QString &tag, const QString &other, const QString &path,
                const QByteArray &bytes, qint16 rating, const QString &text = QString());
    // The accepting side's first turn.
    void firstTurn();
    // Position (from 1) of the next eligible send item, or 0.
    int GetFirstSendData() const;
    void InitializeDataIndex();

    // Listening objects: the pending socket of a connection request.
    QTcpSocket *takePending(qint32 requestId);
    bool isListening() const;
    QHostAddress listenAddress() const;
    quint16 listenPort() const;

    // Addresses of the link (IPv4 addresses as dotted text).
    QString localIP() const;
    qint32 localPort() const;
    bool isConnected() const;

    // The owner marks a link whose peer has logged in; files and byte blocks
    // are taken only on such links. A new link starts not logged in.
    void setLoggedIn(bool on) { m_loggedIn = on; }
    bool loggedIn() const { return m_loggedIn; }

    // Stops both timers, closes the socket and drops the queue; no reports
    // follow. The owner deletes the object afterwards.
    void shutdown();
    bool isShutDown() const { return m_shutDown; }

    // For tests: outgoing connection attempts made so far, items queued.
    int attempts() const { return m_attempts; }
    int queuedItems() const { return int(m_queue.size()); }

    static QString addressText(const QHostAddress &address);

private:
    void say(const QString &label, const Variant &one = {}, const Variant &two = {}, const Variant &three = {},
             const Variant &four = {});
    void attach(QTcpSocket *socket);
    void linkUp();
    void attempt();
    void onRetryTick();
    void onCheckTick();
    void onConnected();
    void onDropped();
    void onReadyRead();
    void onFrame(const ShipFrame::Frame &frame);
    void onData(const ShipFrame::Frame &frame);
    void SetNext(const ShipFrame::Header &ack);
    void enqueue(std::unique_ptr<clsSendData> item);
    void takeTurn();
    void SendDataNow(bool holdWhenIdle);
    void sendItem(size_t index);
    void writeFrame(const QByteArray &bytes);
    bool loadPart(clsSendData &item);
    void restartQueue();
    void dropReceiving();
    static void removePartial(clsInfo &info);
    void fault(const QString &why);
    qint32 nextNumber();

    ShipShared *m_shared;
    QPointer<QTcpSocket> m_socket;
    QTcpServer *m_server = nullptr;
    std::map<qint32, QPointer<QTcpSocket>> m_pending;
    qint32 m_nextRequest = 0;
    std::unique_ptr<ShipTimer> m_tConnect;
    std::unique_ptr<ShipTimer> m_tCheckConnect;
    std::unique_ptr<ShipTimer> m_resetWait;
    std::unique_ptr<ShipTimer> m_hold;
    int m_checkTicks = 0;
    ShipFrame::FrameParser m_parser;
    std::deque<std::unique_ptr<clsSendData>> m_queue;
    std::vector<std::unique_ptr<clsInfo>> m_receiving;
    qint32 m_number = 0;
    bool m_myTurn = false;
    bool m_owed = false;     // a frame from the peer is due
    bool m_linkUp = false;
    QString m_localIP;
    qint32 m_localPort = 0;
    bool m_loggedIn = false;
    bool m_shutDown = false;
    int m_attempts = 0;
};
