/*
 * Builds and splits the length-prefixed frames of the hub's wire, encodes values through pooled
 * streams, and settles the name and private folder of the hub's socket. Outgoing bodies pass
 * through sendFrame, which wraps them with frame; received bytes pile up in a caller's buffer
 * until takeFrames cuts out the complete bodies. A WireStream borrows a buffer and stream pair
 * from a shared pool guarded by one mutex and returns it when destroyed. The name and folder
 * helpers depend only on the user, the environment and the installation, so two processes with the
 * same surroundings get the same path.
 */
#include "hubwire.h"

#include "platform/installation.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QtEndian>

#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace HubWire {

// A body of 5 bytes becomes 9 bytes: 00 00 00 05 and then the body. The size is not checked here,
// so callers must keep it between 1 and MaxFrame, the lengths takeFrames accepts.
QByteArray frame(const QByteArray &body)
{
    QByteArray out;
    out.reserve(body.size() + 4);
    char len[4];
    qToBigEndian<quint32>(quint32(body.size()), len);
    out.append(len, 4);
    out.append(body);
    return out;
}

bool takeFrames(QByteArray &buf, QList<QByteArray> &bodies)
{
    // pos walks over whole frames and the buffer is cut once at the end, which avoids moving the
    // remaining bytes for each frame. With 12 bytes holding a 5-byte body and 3 bytes more, pos
    // stops at 9 and those 3 bytes stay for the next call.
    qsizetype pos = 0;
    while (buf.size() - pos >= 4) {
        const quint32 len = qFromBigEndian<quint32>(buf.constData() + pos);
        // On this return buf is left as it was, though bodies may already hold the good frames
        // found before the bad length.
        if (len == 0 || len > MaxFrame)
            return false;
        // A partial frame stays in the buffer together with its length, so the next call reads the
        // length again.
        if (buf.size() - pos - 4 < qsizetype(len))
            break;
        bodies.append(buf.mid(pos + 4, len));
        pos += 4 + len;
    }
    if (pos > 0)
        buf.remove(0, pos);
    return true;
}

struct WireStream::Slot
{
    QBuffer buffer;
    QDataStream stream;
};

namespace {
std::vector<std::unique_ptr<WireStream::Slot>> &freeSlots()
{
    // Never destroyed, so frames written while the program ends still work.
    static auto *pool = new std::vector<std::unique_ptr<WireStream::Slot>>;
    return *pool;
}

// The liveness line's thread and the threads that read shared values
// through it share the pool.
std::mutex g_slotsLock;

// Hands out the slot returned last, or makes one when the pool is empty, so the pool grows no
// larger than the most streams alive at once. The caller owns the raw pointer until ~WireStream
// puts it back.
WireStream::Slot *takeSlot()
{
    std::lock_guard<std::mutex> lock(g_slotsLock);
    auto &pool = freeSlots();
    if (pool.empty())
        return new WireStream::Slot;
    WireStream::Slot *slot = pool.back().release();
    pool.pop_back();
    return slot;
}
} // namespace

// m_slot must stay declared before m_stream, since the second initialiser reads the first. The
// byte array is written in place and has to outlive the stream.
WireStream::WireStream(QByteArray *writeTo) : m_slot(takeSlot()), m_stream(&m_slot->stream)
{
    m_slot->buffer.setBuffer(writeTo);
    m_slot->buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
    m_stream->setDevice(&m_slot->buffer);
    // The status belongs to the reused stream, not to the device, so an error met by the slot's
    // last user is cleared here.
    m_stream->resetStatus();
    m_stream->setVersion(QDataStream::Qt_6_0);
}

WireStream::WireStream(const QByteArray &readFrom) : m_slot(takeSlot()), m_stream(&m_slot->stream)
{
    // Fills the buffer's own internal array, which is why the destructor must have detached any
    // caller's array first.
    m_slot->buffer.setData(readFrom);
    m_slot->buffer.open(QIODevice::ReadOnly);
    m_stream->setDevice(&m_slot->buffer);
    m_stream->resetStatus();
    m_stream->setVersion(QDataStream::Qt_6_0);
}

WireStream::~WireStream()
{
    m_stream->setDevice(nullptr);
    // QBuffer ignores setBuffer while it is open, so the close has to come first. Setting nullptr
    // then returns it to its internal array; otherwise the next reader's setData would overwrite
    // the array of an earlier writer.
    m_slot->buffer.close();
    m_slot->buffer.setBuffer(nullptr);
    std::lock_guard<std::mutex> lock(g_slotsLock);
    freeSlots().emplace_back(m_slot);
}

bool WireStream::ok() const
{
    return m_stream->status() == QDataStream::Ok;
}

bool WireStream::atEnd() const
{
    return m_stream->atEnd();
}

QByteArray encodeValue(const Variant &v)
{
    QByteArray bytes;
    WireStream out(&bytes);
    v.write(*out);
    return bytes;
}

Variant decodeValue(const QByteArray &bytes, bool *ok)
{
    WireStream in(bytes);
    bool good = false;
    Variant v = Variant::read(*in, &good);
    // Bytes left over after the value count as a failure too. A caller that passes no ok sees a
    // failure only as a default Variant.
    good = good && in.ok() && in.atEnd();
    if (ok)
        *ok = good;
    return good ? v : Variant();
}

namespace {

QString userName()
{
    // Uses the effective user, as the ownership checks below do; an account without a passwd entry
    // is named by its number.
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::geteuid());
}

QString hashed(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

QString hubName()
{
    QString name;
    try {
        name = Installation::setting(QStringLiteral("hub"));
    } catch (const InstallationError &) {
        // Without a readable installation the environment variable alone can name the hub.
        name = qEnvironmentVariable("PLUME_HUB");
    }
    if (name.isEmpty()) {
        QString folder;
        try {
            folder = Installation::programFolder();
        } catch (const InstallationError &) {
        }
        // The newline keeps the two parts apart, so user "ab" with folder "c" does not hash like
        // "a" with "bc". An unknown folder counts as empty text.
        return QStringLiteral("plume-") + hashed(userName() + QLatin1Char('\n') + folder);
    }
    // The name becomes a file name in the socket folder, so one with a slash or a leading dot is
    // replaced by its hash. "my hub" fails because of the space and becomes "plume-" and 16 hex
    // digits, the same ones each time.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    if (!plain.match(name).hasMatch() || name.startsWith(QLatin1Char('.')))
        return QStringLiteral("plume-") + hashed(name);
    return name;
}

namespace {

// Makes the folder (0700) and checks that it is this user's own, private one.
bool privateFolder(const QString &dir, QString *error)
{
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st;
    // lstat does not follow links, so a symbolic link under this name is refused even when it
    // leads to a folder of this user.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        if (error)
            *error = QStringLiteral("%1 is not a folder owned by this user").arg(dir);
        return false;
    }
    // 077 picks out the group and other bits: 0755 leaves 055 and needs the chmod, 0700 leaves 0
    // and does not.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("%1 cannot be made private").arg(dir);
        return false;
    }
    return true;
}

} // namespace

QString socketFolder(QString *error)
{
    // The user's runtime folder when there is one that works, else the
    // user's own cache folder under the home folder: never a name in a
    // shared folder that another user could take first. The hub, started
    // with the same environment, comes to the same choice.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // No error is passed because a failure here is not final: the cache folder is tried next.
    if (!runtime.isEmpty() && QDir(runtime).exists() && privateFolder(runtime + QStringLiteral("/plume-hub"), nullptr))
        return runtime + QStringLiteral("/plume-hub");
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    ::mkdir(QFile::encodeName(cache).constData(), 0700);
    const QString dir = cache + QStringLiteral("/plume-hub");
    return privateFolder(dir, error) ? dir : QString();
}

QString socketPath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

void sendFrame(QLocalSocket *socket, const QByteArray &body)
{
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return;
    const QByteArray bytes = frame(body);
    qsizetype sent = 0;
    // Sending directly while older bytes are still queued would let this frame overtake them and
    // break up the stream.
    if (socket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(socket->socketDescriptor()), bytes.constData(), size_t(bytes.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        // If the kernel takes 600 of 1000 bytes, the last 400 go through the socket's queue. A
        // failed send leaves sent at 0, and the whole frame goes that way.
        if (n > 0)
            sent = n;
    }
    if (sent < bytes.size()) {
        socket->write(bytes.constData() + sent, bytes.size() - sent);
        socket->flush();
    }
}

bool peerIsSameUser(qintptr socketDescriptor)
{
    // The kernel itself supplies the peer's user id, so nothing the peer sends can alter it; a
    // failed query counts as a different user.
    ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::geteuid();
}

} // namespace HubWire
