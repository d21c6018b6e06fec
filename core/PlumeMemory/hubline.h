#pragma once
// The liveness line of a process's hub connection: a second connection to
// the hub, served by a thread of its own. It answers the hub's pings while a
// handler keeps the painting thread busy (the hub then knows the process is
// alive and waits for it), and it reads shared values for the process's
// other threads (a job on a worker asks for the unit's identity). Internal
// to the client library.

#include "platform/variant.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

class HubLine
{
public:
    // Connects to the hub at path and claims the client (id and token from
    // its Welcome); nullptr when the hub cannot be reached or refuses.
    static std::shared_ptr<HubLine> open(const QString &path, quint64 clientId, quint64 token);
    ~HubLine();

    HubLine(const HubLine &) = delete;
    HubLine &operator=(const HubLine &) = delete;

    // Reads a shared value for any thread; false when the line has closed
    // or the hub refused the number.
    bool sysGet(qint32 number, Variant *value);

private:
    explicit HubLine(int fd);
    void run();
    bool write(const QByteArray &body);
    void closeAll();

    struct Answer
    {
        bool done = false;
        bool ok = false;
        QByteArray payload;
    };

    int m_fd = -1;
    int m_wake = -1;                  // eventfd that ends the thread
    std::thread m_thread;
    std::mutex m_lock;                // the socket's writes and the answers
    std::condition_variable m_answered;
    std::unordered_map<quint32, Answer *> m_waiting;
    quint32 m_nextRequest = 1;
    bool m_closed = false;
};
