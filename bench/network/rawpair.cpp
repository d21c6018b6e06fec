#include "rawpair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace Bench {

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // blocks for events, looking at the condition at least every 20 ms
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

RawPair::RawPair()
{
    server.listen(QHostAddress::LocalHost, 0);
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    waitFor([this]() { return server.hasPendingConnections(); });
    accepted = server.nextPendingConnection();
    waitFor([this]() { return client.state() == QAbstractSocket::ConnectedState; });
    client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    accepted->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void RawPair::run(int count, const std::function<QByteArray(int)> &next,
                  const std::function<void(const QByteArray &)> &take)
{
    int sent = 0, answered = 0;
    QByteArray pending;
    qint64 expected = 0;
    auto sendNext = [&]() {
        const QByteArray p = next(sent++);
        expected = p.size();
        client.write(p);
        client.flush();
    };
    QObject::connect(accepted, &QTcpSocket::readyRead, accepted, [&]() {
        pending += accepted->readAll();
        if (pending.size() >= expected) {
            take(pending);
            pending.clear();
            accepted->write("1", 1);
            accepted->flush();
        }
    });
    QObject::connect(&client, &QTcpSocket::readyRead, &client, [&]() {
        answered += int(client.readAll().size());
        if (sent < count)
            sendNext();
    });
    sendNext();
    waitFor([&]() { return answered >= count; });
    accepted->disconnect();
    client.disconnect();
}

} // namespace Bench
