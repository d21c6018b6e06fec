#pragma once
// The TCP transport of a unit (ProgID "KVTnetShipping.clsNetShip"): a
// listening side, outgoing links and accepted links, each a connection object;
// texts, files and byte blocks queued for a peer by address and port; events
// when links come and go and items go out, are delivered and arrive.
//
// Every object keeps its own state: two transports can run in one process.
// The operations only queue; what goes out, goes out on the link's turn.
// Every link is protected with a key from the units' secret (linkkey.h):
// without setSecret nothing is opened.
// docs/network.md describes the interface for its users.

#include "frmship.h"
#include "platform/variant.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <list>
#include <memory>
#include <vector>

struct PendingAccept;

// The kind of Start.
enum class SelectStart { Listen = 0, Connect = 1 };

class clsNetShip : public QObject
{
    Q_OBJECT
public:
    explicit clsNetShip(QObject *parent = nullptr);
    ~clsNetShip() override;

    // Listen: opens a listening side on ConnectPort (false when one is
    // listed already). Connect: opens or re-aims the link to ConnectAddress
    // and ConnectPort (false for an empty address or this transport's own
    // listening address and port); it is tried again every 3 s for as long
    // as it is listed. Both false without a secret. Any other Tag: nothing,
    // true.
    bool Start(SelectStart Tag, const QString &ConnectAddress = QStringLiteral("192.168.0.1"), qint32 ConnectPort = 7086);
    // Closes and removes the link to exactly that address and port.
    bool CloseConnect(const QString &sAddress = QString(), qint32 lPort = 7086);
    // Closes the link that stands to exactly that address and port as if
    // the peer had closed it (ConnectClose follows); a link this side made
    // is made again and starts afresh. False when none stands.
    bool Drop(const QString &sAddress, qint32 lPort);
    // Queue a text, a file (read part by part while it goes) or a byte
    // block for the peer at sAddress:lPort, opening a link when there is
    // none. False for a blank address, a blank tag, CR LF in the tag or in
    // sOther, a blank text, an empty or unreadable file.
    bool Send(const QString &sAddress, qint32 lPort = 7086, const QString &sTag = QString(),
              const QString &sOther = QString(), const QString &sStr = QString(), qint16 iRating = 5);
    bool SendFile(const QString &sAddress, qint32 lPort = 7086, const QString &sTag = QString(),
                  const QString &sOther = QString(), const QString &sFile = QString(), qint16 iRating = 3);
    bool SendByte(const QString &sAddress, qint32 lPort, const QString &sTag, const QString &sOther,
                  const QByteArray &ByteData, qint16 iRating = 5);
    // The receive folder: sFileBuffer gets a trailing "/" (the caller's
    // variable too). Never the program folder itself: that becomes its
    // "temp" folder.
    bool SetBuffer(QString &sFileBuffer);
    QString GetBuffer() const;

    // The secret of the units, from which the key of every link is made.
    void setSecret(const QString &secret);
    // What a peer may make a link hold (defaults in ShipLimits).
    void setLimits(const ShipLimits &limits);
    const ShipLimits &limits() const { return m_shared.limits; }
    // The number of the link that stands to exactly address:port (it
    // changes whenever the link is made again), or -1 when none stands.
    qint64 LinkSerial(const QString &sAddress, qint32 lPort) const;

    // The owner's settings: the address to listen on, also the source of
    // outgoing links (default: any address). Takes effect for sides opened
    // afterwards.
    void setLocalAddress(const QHostAddress &address);
    QHostAddress localAddress() const { return m_shared.localAddress; }
    // Marks the link to exactly address:port as logged in (or not). Before
    // its login a link takes a few texts of one part only, and it is closed
    // when it is not logged in within the login time. False when no such
    // link.
    bool SetLoggedIn(const QString &sAddress, qint32 lPort, bool loggedIn = true);
    bool IsLoggedIn(const QString &sAddress, qint32 lPort) const;
    // Called from an InfoArrival handler: the item that arrived is not
    // acknowledged (the owner could not take it), so the sender keeps it.
    void RefuseArrival() { m_shared.refuseArrival = true; }
    bool IsConnected(const QString &sAddress, qint32 lPort) const;
    // The port the listening side listens on (0 when none listens): Start
    // with Listen and port 0 takes a free port.
    quint16 ListeningPort() const;

    // For tests: the clock of the timers (set before any Start), and the
    // connection objects.
    void setClock(ShipClock *clock);
    const std::vector<QPointer<frmShip>> &connections() const { return m_ships; }
    frmShip *findShip(const QString &address, qint32 port) const;

signals:
    void Connect(const QString &ServerAddress, qint32 ServerPort, const QString &MyLocalIP, qint32 MyLocalPort);
    void AcceptConnect(const QString &RemoteHostIP, qint32 RemotePort, const QString &MyLocalIP, qint32 MyLocalPort);
    void ConnectClose(const QString &RemoteHostIP, qint32 RemotePort, const QString &MyLocalIP, qint32 MyLocalPort);
    void SendData(const QString &RemoteHostIP, qint32 RemotePort, const QString &Tag, const QString &Other,
                  const QString &StrData);
    void Reply(const QString &RemoteHostIP, qint32 RemotePort, const QString &Tag, const QString &Other);
    void InfoArrival(const QString &RemoteHostIP, qint32 RemotePort, const QString &Label, const QString &Tag,
                     const QString &Other, const QString &Str);
    void ShowMessage(const Variant &Label, const Variant &RemoteHostIP, const Variant &RemotePort,
                     const Variant &One, const Variant &Two, const Variant &Three);

private:
    void onTell(qint32 number, const QString &label, const Variant &one, const Variant &two, const Variant &three,
                const Variant &four);
    void onConnectionRequest(frmShip *listener, qint32 requestId);
    frmShip *newShip();
    frmShip *shipByNumber(qint32 number) const;
    void removeShip(frmShip *ship);
    bool isOwnListener(const QString &address, qint32 port) const;
    bool admitIncoming(const QString &address);
    frmShip *shipForSending(const QString &address, qint32 port);
    static bool badText(const QString &s);

    ShipShared m_shared;
    clsKiss m_relay;
    std::vector<QPointer<frmShip>> m_ships;
    std::list<std::unique_ptr<PendingAccept>> m_accepts;
    void logRefusals();
    int m_refusedLinks = 0;
    QString m_lastRefused;
    std::unique_ptr<ShipTimer> m_refusalLog;
};

// Registers clsNetShip under its ProgID.
void registerKVTnetShipping();
