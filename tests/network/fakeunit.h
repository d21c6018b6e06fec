#pragma once
// A unit of the branch network played by a test: a transport of its own on
// its own address, which logs in with the units' secret (or deliberately
// without it), sends whatever a test tells it and records everything that
// arrives. It also plays the supplier's server (110 answered by 120, the
// commands 121 to 123).

#include "network/KVTnetShipping/clsnetship.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// What the code under test logs while it lives (also passed on as before).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    // Whether a line holding every one of these texts was logged.
    bool has(const QStringList &texts) const;
    QStringList lines() const;
};

class FakeUnit : public QObject
{
    Q_OBJECT
public:
    struct Arrival
    {
        QString address;
        qint32 port = 0;
        QString label, tag, other, text;
        QString code() const; // the tag before its last "-"
    };

    // identity: NetworkId, CompanyName, CompanyId, NetRole, NetworkName.
    FakeUnit(const QString &address, const QStringList &identity, const QString &secret);

    // Listens on its address (port 0: a free one); returns the port.
    quint16 listen(quint16 port = 0);
    // Connects to a unit and waits until the link stands (its address and
    // port as seen from here become the peer).
    bool connectTo(const QString &address, quint16 port);
    // Waits until a unit connected to this one (then it is the peer).
    bool waitAccepted(int timeoutMs = 10000);

    bool send(const QString &tag, const QString &text, const QString &other = QString(), qint16 rating = 5);
    bool sendTo(const QString &address, qint32 port, const QString &tag, const QString &text,
                const QString &other = QString(), qint16 rating = 5);

    // Waits for a message whose code is `code` (the next one not yet taken).
    bool waitFor(const QString &code, Arrival *out = nullptr, int timeoutMs = 10000);
    // True when such a message arrived (without waiting).
    bool has(const QString &code) const;
    int count(const QString &code) const;
    // Messages of any table name (records) taken so far.
    QList<Arrival> arrivals;
    // Tags acknowledged by the peer.
    QStringList replies;

    // Logs in as the caller of 130 (the peer must know this unit) and
    // answers its 140 with 131; `signature` replaces the signing of 130 and
    // 131 when set (to send bad ones).
    bool login130(bool withGoodSignature = true);
    // The peer connected and sent 130: answer it with 140, take its 131.
    bool answer130();
    // Logs in as a client unit (150 with ApplyNumber and ApplyID), takes 160,
    // sends 151.
    bool login150(const QString &unit, const QString &applyNumber, const QString &applyId);
    // As a proxy server: the peer connected and sent 150; answers it with
    // 160 (this unit's name, id and role) and takes its 151.
    bool answer150(int timeoutMs = 10000);

    // An item that arrives and this returns true for is not acknowledged.
    std::function<bool(const Arrival &)> refuse;
    // Called for every message that arrives (after it was recorded).
    std::function<void(const Arrival &)> onArrival;

    clsNetShip ship;
    QString peerAddress;
    qint32 peerPort = 0;
    QStringList identity;
    QString secret;

private:
    int m_taken = 0;
    QList<int> m_used;
    bool m_accepted = false;
};
