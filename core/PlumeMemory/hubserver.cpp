#include "hubserver.h"
#include "hublabels.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QLocalSocket>
#include <QRandomGenerator>

using namespace HubWire;

namespace {

// Reads one value's bytes and checks that they hold exactly one value.
bool readValue(WireStream &in, QByteArray &bytes)
{
    in >> bytes;
    bool ok = false;
    decodeValue(bytes, &ok);
    return ok && in.ok();
}

} // namespace

HubServer::HubServer(QObject *parent) : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &HubServer::onNewConnection);
    // A hub that nobody connects to (its starter died) does not linger.
    m_idle.setSingleShot(true);
    m_idle.setInterval(10000);
    connect(&m_idle, &QTimer::timeout, this, [this]() {
        if (m_clients.isEmpty())
            emit finished();
    });
    const int timeout = qEnvironmentVariableIntValue("PLUME_HUB_LIVENESS_MS");
    if (timeout > 0)
        m_livenessTimeoutMs = timeout;
    m_liveness.setInterval(qMax(20, m_livenessTimeoutMs / 10));
    connect(&m_liveness, &QTimer::timeout, this, &HubServer::checkLiveness);
}

HubServer::~HubServer()
{
    m_server.close();
}

bool HubServer::listen(const QString &path, QString *error)
{
    if (!m_server.listen(path)) {
        if (error)
            *error = m_server.errorString();
        return false;
    }
    m_idle.start();
    return true;
}

void HubServer::onNewConnection()
{
    while (QLocalSocket *s = m_server.nextPendingConnection()) {
        if (!peerIsSameUser(s->socketDescriptor()) || m_clients.size() >= MaxClients) {
            s->abort();
            s->deleteLater();
            continue;
        }
        Client c;
        c.id = m_nextClient++;
        c.socket = s;
        c.heard.start();
        c.token = QRandomGenerator::system()->generate64();
        const quint64 id = c.id;
        m_clients.insert(id, c);
        m_order.append(id);
        m_hadClient = true;
        m_idle.stop();
        connect(s, &QLocalSocket::readyRead, this, [this, id]() { onReadyRead(id); });
        connect(s, &QLocalSocket::disconnected, this, [this, id]() { onDisconnected(id); }, Qt::QueuedConnection);
        if (s->bytesAvailable() > 0)
            onReadyRead(id);
    }
}

void HubServer::onReadyRead(quint64 id)
{
    auto it = m_clients.find(id);
    if (it == m_clients.end())
        return;
    it->heard.restart();
    m_bufferedInput -= it->buffer.size();
    it->buffer.append(it->socket->readAll());
    QList<QByteArray> bodies;
    const bool wellFormed = takeFrames(it->buffer, bodies);
    m_bufferedInput += it->buffer.size();
    // One bound on what all clients' unfinished frames hold: the client
    // that goes over it is dropped.
    if (m_bufferedInput > MaxBufferedInput) {
        qWarning("PlumeMemory: a client's unfinished frames passed the memory bound; it is dropped");
        drop(id);
        return;
    }
    for (const QByteArray &body : bodies) {
        it = m_clients.find(id);
        if (it == m_clients.end())
            return;
        if (!handle(*it, body)) {
            drop(id);
            return;
        }
    }
    if (!wellFormed)
        drop(id);
}

void HubServer::onDisconnected(quint64 id)
{
    drop(id);
}

void HubServer::send(Client &c, const QByteArray &body)
{
    sendFrame(c.socket, body);
    // A client that does not read what it is sent is not left to fill the
    // hub's memory.
    if (c.socket->bytesToWrite() > MaxQueuedOutput) {
        qWarning("PlumeMemory: a client does not read what it is sent; it is dropped");
        dropLater(c.id);
    }
}

namespace {

// Reads the fields; true when they were all there and nothing follows.
template <typename... Fields>
bool readExactly(WireStream &in, Fields &...fields)
{
    ((in >> fields), ...);
    return in.ok() && in.atEnd();
}

template <typename... Fields>
QByteArray pack(const Fields &...fields)
{
    QByteArray bytes;
    WireStream out(&bytes);
    ((out << fields), ...);
    return bytes;
}

} // namespace

bool HubServer::handle(Client &c, const QByteArray &body)
{
    WireStream in(body);
    quint8 kind = 0;
    in >> kind;
    if (c.attends != 0) {
        // A liveness line: what it says tells that its client lives; it
        // answers pings and reads shared values, nothing else.
        auto owner = m_clients.find(c.attends);
        if (owner != m_clients.end())
            owner->heard.restart();
        if (Kind(kind) != Kind::Pong && Kind(kind) != Kind::SysGet)
            return false;
    } else if (!c.welcomed && Kind(kind) == Kind::Attend) {
        return attend(c, in);
    } else if (!c.welcomed && Kind(kind) != Kind::Hello) {
        return false;
    }

    quint32 reqId = 0;
    switch (Kind(kind)) {
    case Kind::Hello: {
        quint32 magic = 0, version = 0;
        if (!readExactly(in, magic, version) || magic != Magic || version != Version || c.welcomed)
            return false;
        c.welcomed = true;
        send(c, pack(quint8(Kind::Welcome), qint64(QCoreApplication::applicationPid()), m_sequence, c.id, c.token));
        break;
    }
    case Kind::Say: {
        quint16 depth = 0;
        QString label;
        in >> reqId >> depth >> label;
        QByteArray v[3];
        for (QByteArray &b : v)
            if (!readValue(in, b))
                return false;
        if (!in.ok() || !in.atEnd() || reqId == 0)
            return false;
        if (depth > MaxDepth) {
            reply(c, reqId, Status::TooDeep);
            break;
        }
        // Listeners that join from now on do not get this message.
        ++m_sequence;
        startBroadcast(c, reqId, depth, pack(depth, m_sequence, label, v[0], v[1], v[2]));
        break;
    }
    case Kind::Done: {
        quint32 deliveryId = 0;
        if (!readExactly(in, deliveryId))
            return false;
        auto b = m_broadcasts.constFind(deliveryId);
        // Only the client that holds a delivery can finish it.
        if (b != m_broadcasts.constEnd() && b->awaitedClient == c.id)
            advance(deliveryId);
        break;
    }
    case Kind::Pong: {
        quint32 pingId = 0;
        if (!readExactly(in, pingId))
            return false;
        break; // hearing from it was the point
    }
    case Kind::Join:
        if (!readExactly(in, reqId))
            return false;
        reply(c, reqId, Status::Ok, pack(m_sequence));
        break;
    case Kind::SysGet: {
        qint32 number = 0;
        if (!readExactly(in, reqId, number))
            return false;
        if (number < 0) {
            reply(c, reqId, Status::BadNumber);
            break;
        }
        // Beyond the bound, or never written: Empty.
        const QByteArray value = number <= m_upperBound ? m_values.value(number) : QByteArray();
        reply(c, reqId, Status::Ok, value.isEmpty() ? encodeValue(Variant()) : value);
        break;
    }
    case Kind::SysSet: {
        qint32 number = 0;
        QByteArray value;
        in >> reqId >> number;
        if (!readValue(in, value) || !in.atEnd())
            return false;
        if (number < 0) {
            reply(c, reqId, Status::BadNumber);
            break;
        }
        // The operator's rights are written by one client only, the first
        // to write them (the launcher, at its start), while it stays: for
        // every other client the value is read-only.
        if (number == HubSys::OperatorRights) {
            if (m_rightsWriter != 0 && m_rightsWriter != c.id) {
                reply(c, reqId, Status::Refused);
                break;
            }
            m_rightsWriter = c.id;
        }
        // The store only grows. Values are kept by number, so a large
        // number costs no memory for the slots below it.
        m_upperBound = qMax(m_upperBound, number);
        m_values.insert(number, value);
        // Clients keep the values they read until told that one changed;
        // told before the writer hears back, so whatever it says next
        // reaches them after the notice.
        for (Client &other : m_clients)
            if (other.welcomed && other.attends == 0 && other.id != c.id)
                send(other, pack(quint8(Kind::SysChanged), number));
        reply(c, reqId, Status::Ok);
        break;
    }
    case Kind::StoreSet: {
        qint32 myIndex = 0, callHwnd = 0;
        QString callTag;
        if (!readExactly(in, reqId, myIndex, callHwnd, callTag))
            return false;
        m_myIndex = myIndex;
        m_callHwnd = callHwnd;
        m_callTag = callTag;
        reply(c, reqId, Status::Ok);
        break;
    }
    case Kind::StoreGet:
        if (!readExactly(in, reqId))
            return false;
        reply(c, reqId, Status::Ok, pack(m_myIndex, m_callHwnd, m_callTag));
        break;
    case Kind::ActiveGet:
        if (!readExactly(in, reqId))
            return false;
        reply(c, reqId, Status::Ok, pack(m_activeHwnd));
        break;
    case Kind::ActiveSet: {
        qint32 hwnd = 0, previous = 0;
        if (!readExactly(in, hwnd, previous))
            return false;
        // A window that lost the focus clears the value only while it is
        // still its own.
        if (hwnd != 0)
            m_activeHwnd = hwnd;
        else if (m_activeHwnd == previous)
            m_activeHwnd = 0;
        break;
    }
    default:
        return false;
    }
    return true;
}

// A client's liveness line: a connection of its own, served by a thread of
// the client process that is not the thread that runs its handlers. While the
// client holds a delivery, pings go there, so a handler that keeps its
// thread busy does not make its process look dead; the process is dropped
// once the line goes silent (the process stopped) or closes.
bool HubServer::attend(Client &c, WireStream &in)
{
    quint64 clientId = 0, token = 0;
    if (!readExactly(in, clientId, token))
        return false;
    auto owner = m_clients.find(clientId);
    if (owner == m_clients.end() || !owner->welcomed || owner->token != token || owner->attendant != 0)
        return false;
    owner->attendant = c.id;
    owner->heard.restart();
    c.attends = clientId;
    m_order.removeAll(c.id);   // never a target of a broadcast
    return true;
}

void HubServer::reply(Client &c, quint32 reqId, Status status, const QByteArray &payload)
{
    send(c, pack(quint8(Kind::Reply), reqId, quint8(status), payload));
}

void HubServer::startBroadcast(Client &origin, quint32 reqId, quint16 depth, const QByteArray &payload)
{
    Broadcast b;
    b.reqId = reqId;
    b.origin = origin.id;
    b.depth = depth;
    b.payload = payload;
    // Clients that arrive later do not get this message. The sender is served
    // last: its copy also tells it that the message has gone round.
    for (quint64 id : std::as_const(m_order))
        if (id != origin.id && m_clients.value(id).welcomed)
            b.targets.append(id);
    b.targets.append(origin.id);
    const quint32 key = m_nextDelivery++;
    if (m_nextDelivery == 0)
        m_nextDelivery = 1;
    m_broadcasts.insert(key, b);
    advance(key);
}

// True when the client holds a delivery of a broadcast (other than the one
// being advanced, which is out of the table meanwhile).
bool HubServer::holdsDelivery(quint64 target) const
{
    for (const Broadcast &b : m_broadcasts)
        if (b.awaitedClient == target)
            return true;
    return false;
}

// Sends the broadcast held under deliveryId to its next target, or ends it.
// A target that still holds a delivery of another broadcast (its handler
// is busy) is served after the free ones, so they are not kept waiting
// behind it; every target but the sender has it before the sender's copy
// ends the Say.
void HubServer::advance(quint32 deliveryId)
{
    Broadcast b = m_broadcasts.take(deliveryId);
    while (b.next < b.targets.size()) {
        const qsizetype sender = b.targets.size() - 1;
        if (b.next < sender - 1 && holdsDelivery(b.targets.at(b.next))) {
            for (qsizetype i = b.next + 1; i < sender; ++i)
                if (!holdsDelivery(b.targets.at(i))) {
                    b.targets.move(i, b.next);
                    break;
                }
        }
        const quint64 target = b.targets.at(b.next++);
        auto it = m_clients.find(target);
        if (it == m_clients.end())
            continue;               // it left: counts as done
        const bool last = target == b.origin;
        const quint32 id = last ? 0 : m_nextDelivery++;
        if (m_nextDelivery == 0)
            m_nextDelivery = 1;
        QByteArray body;
        WireStream out(&body);
        out << quint8(Kind::Deliver) << id << (last ? b.reqId : quint32(0));
        body.append(b.payload);
        send(*it, body);
        if (last)
            return;                 // the sender ends it on its own side
        b.awaitedClient = target;
        m_broadcasts.insert(id, b);
        // Its time to answer starts now; pings tell a busy client from a
        // dead one.
        it->heard.restart();
        if (!m_liveness.isActive())
            m_liveness.start();
        return;
    }
}

void HubServer::drop(quint64 id)
{
    auto it = m_clients.find(id);
    if (it == m_clients.end())
        return;
    // A client goes with its liveness line; a line that goes leaves its
    // client to answer pings itself.
    const quint64 attendant = it->attendant;
    if (it->attends != 0) {
        auto owner = m_clients.find(it->attends);
        if (owner != m_clients.end() && owner->attendant == id)
            owner->attendant = 0;
    }
    for (const quint64 gone : {id, attendant}) {
        auto c = m_clients.find(gone);
        if (gone == 0 || c == m_clients.end())
            continue;
        QLocalSocket *s = c->socket;
        if (m_rightsWriter == gone)
            m_rightsWriter = 0;
        m_bufferedInput -= c->buffer.size();
        m_clients.erase(c);
        m_order.removeAll(gone);
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    // Deliveries it held count as done.
    QList<quint32> held;
    for (auto b = m_broadcasts.cbegin(); b != m_broadcasts.cend(); ++b)
        if (b->awaitedClient == id)
            held.append(b.key());
    for (quint32 d : held)
        advance(d);
    checkEmpty();
}

void HubServer::checkEmpty()
{
    if (m_clients.isEmpty() && m_hadClient) {
        // Stop taking connections at once; a client still in the backlog sees
        // the connection close before its welcome and starts a new hub.
        m_server.close();
        emit finished();
    }
}

void HubServer::dropLater(quint64 id)
{
    QMetaObject::invokeMethod(this, [this, id]() { drop(id); }, Qt::QueuedConnection);
}

// Pings every client whose Done is outstanding; one that has sent nothing
// for the liveness time (a stopped process, a connection that never reads)
// is dropped, and its deliveries count as done. A client answers pings on
// its liveness line, from a thread of its own, however long its handler
// keeps its own thread busy; without a line it answers from its socket
// handler, also while its listener shows a box.
void HubServer::checkLiveness()
{
    QList<quint64> awaited;
    for (const Broadcast &b : std::as_const(m_broadcasts))
        if (b.awaitedClient != 0 && !awaited.contains(b.awaitedClient))
            awaited.append(b.awaitedClient);
    if (awaited.isEmpty()) {
        m_liveness.stop();
        return;
    }
    for (quint64 id : std::as_const(awaited)) {
        auto it = m_clients.find(id);
        if (it == m_clients.end())
            continue;
        if (it->heard.elapsed() >= m_livenessTimeoutMs) {
            qWarning("PlumeMemory: a client answered no ping for %d ms; it is dropped", m_livenessTimeoutMs);
            drop(id);
            continue;
        }
        const quint32 ping = m_nextPing++;
        auto line = m_clients.find(it->attendant);
        send(it->attendant != 0 && line != m_clients.end() ? *line : *it, pack(quint8(Kind::Ping), ping));
    }
}
