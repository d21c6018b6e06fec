#pragma once
// The floor of the network benchmarks: a connected pair of raw sockets
// (TCP_NODELAY) over loopback in this process, plain or protected by TLS as
// the caller sets up both ends, passing payloads one at a time, each
// answered; and waiting on the event loop.

#include <QByteArray>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace Bench {

// Runs the event loop until `done` is true (looked at on every event and at
// least every 20 ms); false after `timeoutMs`.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 600000);

struct RawPair
{
    // Plain TCP.
    RawPair();
    // TLS: `protect` sets up each end (its configuration and key) before the
    // handshake, which ends before the constructor returns.
    explicit RawPair(const std::function<void(QSslSocket *)> &protect);
    ~RawPair();

    // Sends `count` payloads from `next`, each answered by `answer` (one
    // byte when empty); `take` gets each payload on the receiving side
    // before it answers. The sender knows a payload answered once all of the
    // answer's bytes arrived.
    void run(int count, const std::function<QByteArray(int)> &next, const std::function<void(const QByteArray &)> &take,
             const QByteArray &answer = QByteArray());

    std::unique_ptr<QTcpServer> server;
    std::unique_ptr<QTcpSocket> client;
    QTcpSocket *accepted = nullptr;
};

} // namespace Bench
