/*
 * Opens a second socket connection to the hub and serves it from one thread, which answers pings
 * and hands replies to the threads waiting in sysGet(). A request registers an Answer under
 * m_lock, writes its frame and sleeps on m_answered until run() fills that Answer or closeAll()
 * ends the wait. The same mutex keeps pongs and requests from mixing their bytes on the socket.
 * Once m_closed is set, sysGet() fails at once.
 */
#include "hubline.h"

#include "hubwire.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace HubWire;

namespace {

// How long another thread waits for a shared value before it reads Empty.
constexpr auto SysWait = std::chrono::seconds(30);

} // namespace

std::shared_ptr<HubLine> HubLine::open(const QString &path, quint64 clientId, quint64 token)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un addr {};
    // The name must leave room for the terminating zero that the cleared addr supplies; with
    // Linux's 108-byte sun_path, 107 bytes is the longest accepted.
    if (name.size() >= qsizetype(sizeof addr.sun_path))
        return nullptr;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || !peerIsSameUser(fd)) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<HubLine> line(new HubLine(fd));
    if (line->m_wake < 0)
        return nullptr;
    QByteArray attend;
    {
        WireStream out(&attend);
        out << quint8(Kind::Attend) << clientId << token;
    }
    // Written before the thread starts, so Attend is the first frame on the line and needs no
    // lock.
    if (!line->write(attend))
        return nullptr;
    // The thread takes a plain pointer: a shared_ptr here would keep the object alive, and the
    // destructor that stops the thread would never run.
    line->m_thread = std::thread([l = line.get()]() { l->run(); });
    return line;
}

HubLine::HubLine(int fd) : m_fd(fd), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HubLine::~HubLine()
{
    // Not joinable when open() gave up before starting the thread; then only the descriptors need
    // closing.
    if (m_thread.joinable()) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    closeAll();
    if (m_wake >= 0)
        ::close(m_wake);
    ::close(m_fd);
}

bool HubLine::write(const QByteArray &body)
{
    const QByteArray bytes = frame(body);
    qsizetype sent = 0;
    // send() may accept only part of the frame, so the rest is sent from where it stopped.
    while (sent < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Reads what the hub sends until the line closes or the object goes: pings
// answered at once, answers handed to the thread that waits for them.
void HubLine::run()
{
    QByteArray buffer;
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Checked before the socket, so a stop request wins over data still waiting to be read.
        if (fds[1].revents != 0)
            break;
        if (fds[0].revents == 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        buffer.append(chunk, n);
        QList<QByteArray> bodies;
        if (!takeFrames(buffer, bodies))
            break;
        for (const QByteArray &body : std::as_const(bodies)) {
            WireStream in(body);
            quint8 kind = 0;
            in >> kind;
            if (Kind(kind) == Kind::Ping) {
                quint32 pingId = 0;
                in >> pingId;
                QByteArray pong;
                {
                    WireStream out(&pong);
                    out << quint8(Kind::Pong) << pingId;
                }
                std::lock_guard<std::mutex> lock(m_lock);
                write(pong);
            } else if (Kind(kind) == Kind::Reply) {
                quint32 reqId = 0;
                quint8 status = 0;
                QByteArray payload;
                in >> reqId >> status >> payload;
                std::lock_guard<std::mutex> lock(m_lock);
                const auto it = m_waiting.find(reqId);
                // A reply that arrives after its caller timed out finds no entry and is dropped.
                if (it != m_waiting.end()) {
                    it->second->done = true;
                    it->second->ok = in.ok() && Status(status) == Status::Ok;
                    it->second->payload = payload;
                    m_answered.notify_all();
                }
            }
        }
    }
    closeAll();
}

void HubLine::closeAll()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
    // done without ok wakes the waiters and makes their sysGet() return false.
    for (auto &[id, answer] : m_waiting)
        answer->done = true;
    m_answered.notify_all();
}

bool HubLine::sysGet(qint32 number, Variant *value)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_closed)
        return false;
    const quint32 reqId = m_nextRequest++;
    // Skips 0 on wrap-around: after 4294967295 the next id is 1.
    if (m_nextRequest == 0)
        m_nextRequest = 1;
    QByteArray body;
    {
        WireStream out(&body);
        out << quint8(Kind::SysGet) << reqId << number;
    }
    Answer answer;
    m_waiting.emplace(reqId, &answer);
    // The lock is held from registration until the wait releases it, so even an immediate reply
    // cannot be missed.
    if (write(body))
        m_answered.wait_for(lock, SysWait, [&answer]() { return answer.done; });
    // The map points at this call's local Answer, so the entry must go, under the lock, before
    // returning.
    m_waiting.erase(reqId);
    if (!answer.ok)
        return false;
    bool ok = false;
    *value = decodeValue(answer.payload, &ok);
    return ok;
}
