#pragma once
// The hub process's one state: the shared values, the hand-over record, the
// foreground window, and the broadcasts in flight. One thread; it never
// blocks, so shared-value and store calls are answered at once, also while a
// broadcast waits for a listener.

#include "hubwire.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QTimer>

class QLocalSocket;

class HubServer : public QObject
{
    Q_OBJECT
public:
    explicit HubServer(QObject *parent = nullptr);
    ~HubServer() override;

    // Listens on the path (a stale socket file must already be gone).
    bool listen(const QString &path, QString *error);
    // Stops listening and removes the socket file.
    void close() { m_server.close(); }

signals:
    // The last client has left, or none came after the start.
    void finished();

private:
    struct Client
    {
        quint64 id = 0;
        QLocalSocket *socket = nullptr;
        QByteArray buffer;
        bool welcomed = false;
        QElapsedTimer heard;           // since the client (or its liveness line) last sent anything
        quint64 token = 0;             // proves a liveness line's claim to this client
        quint64 attendant = 0;         // its liveness line, when it has one
        quint64 attends = 0;           // for a liveness line: the client it answers for
    };
    struct Broadcast
    {
        quint32 reqId = 0;
        quint64 origin = 0;
        quint16 depth = 0;
        QByteArray payload;            // depth, label, values as they go out
        QList<quint64> targets;        // in delivery order, the sender last
        qsizetype next = 0;
        quint64 awaitedClient = 0;     // 0 when no delivery is outstanding
    };

    void onNewConnection();
    void onReadyRead(quint64 id);
    void onDisconnected(quint64 id);
    bool handle(Client &c, const QByteArray &body);
    bool attend(Client &c, HubWire::WireStream &in);
    bool holdsDelivery(quint64 target) const;
    void drop(quint64 id);
    void send(Client &c, const QByteArray &body);
    void reply(Client &c, quint32 reqId, HubWire::Status status, const QByteArray &payload = QByteArray());
    void startBroadcast(Client &origin, quint32 reqId, quint16 depth, const QByteArray &payload);
    void advance(quint32 deliveryId);
    void checkEmpty();
    void checkLiveness();
    void dropLater(quint64 id);

    QLocalServer m_server;
    QHash<quint64, Client> m_clients;
    QList<quint64> m_order;                    // clients by arrival
    quint64 m_nextClient = 1;
    QHash<quint32, Broadcast> m_broadcasts;    // by current delivery id
    quint32 m_nextDelivery = 1;
    bool m_hadClient = false;
    quint64 m_sequence = 0;                    // broadcasts started so far
    QTimer m_idle;
    QTimer m_liveness;                         // runs while a Done is outstanding
    int m_livenessTimeoutMs = HubWire::LivenessTimeoutMs;
    quint32 m_nextPing = 1;
    qint64 m_bufferedInput = 0;                // bytes of partial frames, all clients

    // The one shared state.
    QHash<qint32, QByteArray> m_values;        // Sys values by number
    qint32 m_upperBound = 0;
    qint32 m_myIndex = 0;
    qint32 m_callHwnd = 0;
    QString m_callTag;
    qint32 m_activeHwnd = 0;
    quint64 m_rightsWriter = 0;                // the one client that writes OperatorRights
};
