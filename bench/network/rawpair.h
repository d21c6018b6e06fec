#pragma once
// The floor of the network benchmarks: a connected pair of raw QTcpSocket
// (TCP_NODELAY) over loopback in this process, passing payloads one at a
// time, each answered by one byte; and waiting on the event loop.

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace Bench {

// Runs the event loop until `done` is true (looked at on every event and at
// least every 20 ms); false after `timeoutMs`.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 600000);

struct RawPair
{
    QTcpServer server;
    QTcpSocket client;
    QTcpSocket *accepted = nullptr;

    RawPair();

    // Sends `count` payloads from `next`, each answered; `take` gets each
    // payload on the receiving side before it answers.
    void run(int count, const std::function<QByteArray(int)> &next, const std::function<void(const QByteArray &)> &take);
};

} // namespace Bench
