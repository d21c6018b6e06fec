/*
 * Connects two sockets inside one process over loopback and drives both ends from a single thread,
 * so each wait has to keep the event loop turning instead of blocking. The constructors listen,
 * connect, wait for both ends to be ready and switch off the delaying of small packets. run() then
 * plays question and answer: the client's write wakes the accepted socket, whose reply wakes the
 * client, which sends the next payload. Only one payload is under way at a time, so plain byte
 * counts are enough to tell where each ends.
 */
#include "rawpair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace Bench {

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // WaitForMoreEvents sleeps until something happens; without this timer a quiet socket would
    // keep the loop from looking at the deadline.
    QTimer wake; // blocks for events, looking at the condition at least every 20 ms
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

namespace {

// A listening socket whose accepted connections are TLS sockets in server
// mode, their handshake started.
class TlsServer : public QTcpServer
{
public:
    explicit TlsServer(std::function<void(QSslSocket *)> protect)
        : m_protect(std::move(protect))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Replaces the plain socket QTcpServer would create. As a child of the server it is
        // deleted with it.
        auto *s = new QSslSocket(this);
        s->setSocketDescriptor(descriptor);
        // The key and certificate have to be in place before the handshake starts on the next
        // line.
        m_protect(s);
        s->startServerEncryption();
        addPendingConnection(s);
    }

private:
    std::function<void(QSslSocket *)> m_protect;
};

} // namespace

RawPair::RawPair()
    : server(std::make_unique<QTcpServer>())
    , client(std::make_unique<QTcpSocket>())
{
    // Port 0 lets the system pick a free port, so serverPort() is read only after listen().
    server->listen(QHostAddress::LocalHost, 0);
    client->connectToHost(QHostAddress::LocalHost, server->serverPort());
    waitFor([this]() { return server->hasPendingConnections(); });
    accepted = server->nextPendingConnection();
    waitFor([this]() { return client->state() == QAbstractSocket::ConnectedState; });
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    accepted->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

RawPair::RawPair(const std::function<void(QSslSocket *)> &protect)
    : server(std::make_unique<TlsServer>(protect))
{
    auto *tls = new QSslSocket;
    client.reset(tls);
    protect(tls);
    server->listen(QHostAddress::LocalHost, 0);
    tls->connectToHostEncrypted(QStringLiteral("127.0.0.1"), server->serverPort());
    waitFor([this]() { return server->hasPendingConnections(); });
    accepted = server->nextPendingConnection();
    // The cast holds because TlsServer queues only QSslSocket objects. They are queued before the
    // handshake ends, hence the second wait, on both ends.
    auto *other = static_cast<QSslSocket *>(accepted);
    waitFor([&]() { return tls->isEncrypted() && other->isEncrypted(); });
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    accepted->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

RawPair::~RawPair()
{
    client->abort();
    if (accepted)
        accepted->abort();
}

void RawPair::run(int count, const std::function<QByteArray(int)> &next,
                  const std::function<void(const QByteArray &)> &take, const QByteArray &answer)
{
    // An empty reply would never raise readyRead at the client, and the exchange would stop after
    // the first payload.
    const QByteArray reply = answer.isEmpty() ? QByteArray("1", 1) : answer;
    int sent = 0, answered = 0;
    QByteArray pending;
    qint64 expected = 0, replyBytes = 0;
    auto sendNext = [&]() {
        const QByteArray p = next(sent++);
        expected = p.size();
        client->write(p);
        client->flush();
    };
    QObject::connect(accepted, &QTcpSocket::readyRead, accepted, [&]() {
        pending += accepted->readAll();
        // TCP may deliver a payload in pieces: of 100,000 bytes, 65,536 may come first and leave
        // the test false; the other 34,464 complete it, and take() runs once.
        if (pending.size() >= expected) {
            take(pending);
            pending.clear();
            accepted->write(reply);
            accepted->flush();
        }
    });
    QObject::connect(client.get(), &QTcpSocket::readyRead, client.get(), [&]() {
        replyBytes += client->readAll().size();
        if (replyBytes < reply.size())
            return;
        replyBytes = 0;
        ++answered;
        if (sent < count)
            sendNext();
    });
    sendNext();
    waitFor([&]() { return answered >= count; });
    // The handlers hold references to this call's locals, so they must go before it returns; a
    // later run() connects its own.
    accepted->disconnect();
    client->disconnect();
}

} // namespace Bench
