#pragma once
// What the hub and its clients share: where the socket lives, its name, and
// the frames that cross it. Internal to the hub and its client library.
//
// A frame is a 32-bit big-endian length and a body of that many bytes; the
// body is a QDataStream of one kind byte and the kind's fields. Values travel
// as Variant::write bytes; the hub keeps and forwards them untouched, so an
// object reference comes back as the live object in the process that sent
// it and as Null in any other.

#include "platform/variant.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QString>

class QLocalSocket;

namespace HubWire {

enum class Kind : quint8 {
    // client -> hub
    Hello = 1,      // magic, version
    Say = 2,        // reqId, depth, label, value x3
    Done = 3,       // deliveryId
    SysGet = 4,     // reqId, number
    SysSet = 5,     // reqId, number, value
    StoreSet = 6,   // reqId, myIndex, callHwnd, callTag
    StoreGet = 7,   // reqId
    ActiveGet = 8,  // reqId
    ActiveSet = 9,  // hwnd, previous (no reply)
    Join = 10,      // reqId: a new listener; the answer is the number of broadcasts started so far
    Pong = 11,      // pingId: the answer to a Ping
    Attend = 12,    // clientId, token: the first frame of a client's liveness line, a connection of
                    // its own served by a thread of its own (answers Ping, reads Sys for other threads)
    // hub -> client
    Welcome = 20,   // hub process id, broadcasts started so far, client id, token (for Attend)
    Reply = 21,     // reqId, status, payload
    Deliver = 22,   // deliveryId, reqId (non-zero: the sender's own, last copy), depth, sequence, label, value x3
    Ping = 23,      // pingId: sent to a client whose Done is outstanding; answered at once
    SysChanged = 24, // number: another client wrote the shared value (sent before the writer's reply)
};

enum class Status : quint8 { Ok = 0, TooDeep = 1, BadNumber = 2, Refused = 3 };

inline constexpr quint32 Magic = 0x504c4d48;      // "PLMH"
inline constexpr quint32 Version = 3;
inline constexpr quint32 MaxFrame = 16u << 20;     // larger frames drop their sender
inline constexpr int MaxDepth = 64;                // nested broadcasts
inline constexpr int MaxClients = 256;              // connections beyond are refused
inline constexpr qint64 MaxQueuedOutput = 32 << 20; // bytes queued for one client; more drops it
inline constexpr qint64 MaxBufferedInput = 64 << 20; // partial frames of all clients; the one that overflows is dropped
// A client whose Done is outstanding and that answers no Ping for this long
// is dropped and counted as done (the environment variable
// PLUME_HUB_LIVENESS_MS may set another time for tests).
inline constexpr int LivenessTimeoutMs = 10000;

// Wraps a body into a frame.
QByteArray frame(const QByteArray &body);
// Moves every complete frame body out of buf. Returns false when the stream
// is malformed (a length of 0 or above MaxFrame).
bool takeFrames(QByteArray &buf, QList<QByteArray> &bodies);

// A QDataStream over a byte array, set to the hub's stream version. A plain
// QDataStream on a QByteArray makes and destroys a QBuffer each time; these
// are kept and reused, so a frame costs no object creation. Any thread may
// use them.
class WireStream
{
public:
    explicit WireStream(QByteArray *writeTo);      // writes from the start
    explicit WireStream(const QByteArray &readFrom);
    ~WireStream();
    WireStream(const WireStream &) = delete;
    WireStream &operator=(const WireStream &) = delete;

    QDataStream &operator*() { return *m_stream; }
    template <typename T> WireStream &operator<<(const T &v) { *m_stream << v; return *this; }
    template <typename T> WireStream &operator>>(T &v) { *m_stream >> v; return *this; }
    bool ok() const;            // nothing failed so far
    bool atEnd() const;

    struct Slot;

private:
    Slot *m_slot;
    QDataStream *m_stream;
};

QByteArray encodeValue(const Variant &v);
// Decodes a value; ok is false unless the bytes are exactly one value.
Variant decodeValue(const QByteArray &bytes, bool *ok = nullptr);

// The hub's name: the setting "hub" (environment PLUME_HUB) when set,
// otherwise derived from the user and the program folder. Reduced to
// [A-Za-z0-9._-].
QString hubName();
// The owner-only folder that holds the hub sockets of this user; created
// when missing. Empty with *error set when it cannot be made private.
QString socketFolder(QString *error = nullptr);
// The socket path of the named hub inside the folder.
QString socketPath(const QString &folder, const QString &name);

// Sends a frame body. While the socket has nothing queued the bytes go
// straight to the kernel (what it does not take is queued on the socket), so
// a small frame costs one system call and no write notifier.
void sendFrame(QLocalSocket *socket, const QByteArray &body);

// True when the process at the other end of the connected local socket runs
// as the same user as this one.
bool peerIsSameUser(qintptr socketDescriptor);

} // namespace HubWire
