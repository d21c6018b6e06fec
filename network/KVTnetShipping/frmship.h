#pragma once
// One TCP connection of the transport: a listening side, an outgoing link
// (reconnected on a 3-second retry timer) or an accepted link. Every link is
// protected (linkkey.h): frames go only once both sides proved the key. It
// keeps the send queue and the items being received, takes its turns by the
// exchange rule (one frame in flight, the direction alternating), cuts items
// into parts and reassembles what arrives, within the bounds of ShipLimits.
// It reports to the transport class through the relay, with its own number.

#include "framecodec.h"
#include "shiplimits.h"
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

#include <QLoggingCategory>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcShip)

class QSslSocket;
class QTcpServer;

// What the transport class shares with its connections.
struct ShipShared
{
    clsKiss *relay = nullptr;
    ShipClock *clock = nullptr;
    QString receiveFolder;                       // ends in "/"
    QHostAddress localAddress = QHostAddress::Any; // listen address, source of outgoing links
    bool refuseArrival = false;                    // set by the owner's InfoArrival handler
    QByteArray key;                                // the link key; no link without it
    ShipLimits limits;
    // Whether a new incoming link from this address may be taken (the bound
    // of links not logged in).
    std::function<bool(const QString &address)> admit;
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
    bool Accept(QSslSocket *socket);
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

    // Listening objects: the pending socket of a connection request (its
    // handshake done), and the incoming links still in their handshake or
    // waiting to be taken, from one address or all.
    QSslSocket *takePending(qint32 requestId);
    int incomingCount(const QString &address = QString()) const;
    bool isListening() const;
    QHostAddress listenAddress() const;
    quint16 listenPort() const;

    // Addresses of the link (IPv4 addresses as dotted text).
    QString localIP() const;
    qint32 localPort() const;
    bool isConnected() const;

    // The owner marks a link whose peer has logged in; files, byte blocks and
    // items of more than one part are taken only on such links. A new link
    // starts not logged in and is closed when it is not logged in within the
    // login time.
    void setLoggedIn(bool on);
    bool loggedIn() const { return m_loggedIn; }
    // An accepted link that stands and is not logged in.
    bool acceptedAwaitingLogin() const { return m_linkUp && StartSelect.isEmpty() && !m_loggedIn; }
    // Counts up with every link this object stands for: an owner's timer
    // started for one link can tell it from the next.
    qint64 linkSerial() const { return m_linkSerial; }

    // Closes the link as if the peer had closed it ("Close" is reported; an
    // outgoing link is made again).
    void closeLink() { onDropped(); }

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
    void attach(QSslSocket *socket);
    void incoming(qintptr descriptor);
    void onLoginTick();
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
    void dropReceiving();
    static void removePartial(clsInfo &info);
    void fault(const QString &why);
    qint32 nextNumber();

    ShipShared *m_shared;
    QPointer<QSslSocket> m_socket;
    QTcpServer *m_server = nullptr;
    // Incoming links in their handshake, each with its time limit.
    struct Handshake
    {
        QSslSocket *socket = nullptr; // a child of this object
        QString address;
        std::unique_ptr<ShipTimer> timer;
        bool done = false;
    };
    std::vector<std::unique_ptr<Handshake>> m_handshakes;
    std::map<qint32, QPointer<QSslSocket>> m_pending;
    qint32 m_nextRequest = 0;
    int m_attemptTicks = 0;        // retry ticks an attempt under way has lasted
    bool m_handshakeLogged = false; // a failed handshake of this link was logged
    std::unique_ptr<ShipTimer> m_tLogin;
    int m_itemsBeforeLogin = 0;
    qint64 m_linkSerial = 0;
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
