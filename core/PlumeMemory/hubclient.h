#pragma once
// The one connection of a process to its hub, shared by every clsMemory of
// the process. Internal to the client library.

#include "hubwire.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <deque>
#include <memory>

class clsMemory;
class HubLine;
class QEventLoop;
class QLocalSocket;
class QWidget;

class HubClient : public QObject
{
    Q_OBJECT
public:
    // The connection of this process, made (and the hub started) on first
    // use; nullptr once the hub was lost.
    static HubClient *acquire(clsMemory *listener);
    static void release(clsMemory *listener);
    static HubClient *current();

    bool say(const QString &label, const Variant &one, const Variant &two, const Variant &three,
             QString *error);
    // Says a message without waiting for it to go round (a form that is
    // being destroyed says its goodbye this way).
    void post(const QString &label, const Variant &one, const Variant &two, const Variant &three);
    Variant sysGet(qint32 number);
    void sysSet(qint32 number, const Variant &value);
    void storeSet(qint32 myIndex, qint32 callHwnd, const QString &callTag);
    void storeGet(qint32 &myIndex, qint32 &callHwnd, QString &callTag);
    qint32 activeGet();
    void activeSet(qint32 hwnd, qint32 previous);

    qint64 hubPid() const { return m_hubPid; }

    // Code that must not see its form destroyed under it (waiting Says,
    // HubFormLink::BusyScope). Forms closed meanwhile are queued and
    // destroyed once the count falls back to 0.
    static void enterBusy();
    static void leaveBusy();
    static bool busy();
    // Starts the hub without waiting when its socket is not there yet.
    static void prestart();
    static void destroyWhenIdle(QWidget *form);

    static bool lost();

    // True on the thread that runs the hub's handlers (the thread that made
    // the connection; before there is one, the application's thread).
    static bool onHubThread();
    // A shared value read from another thread, through the liveness line;
    // Empty when there is none.
    static Variant sysGetFromOtherThread(qint32 number);
    // Steps whenever a shared value may have changed since (see
    // clsMemory::readSysKept); 0 while no connection hears of changes.
    static quint64 sysGeneration();

private:
    struct Pending
    {
        bool done = false;
        HubWire::Status status = HubWire::Status::Ok;
        QByteArray payload;
        QEventLoop *loop = nullptr;
    };

    HubClient();
    ~HubClient() override;
    bool open(QString *error);
    bool tryConnect(const QString &path, QString *error);
    static bool startHub(const QString &name, QString *error);
    void onReadyRead();
    void onDisconnected();
    void postDispatch();
    void dispatchOne();
    void deliver(const QByteArray &body);
    void complete(quint32 reqId, HubWire::Status status, const QByteArray &payload);
    quint32 newRequest();
    bool request(const QByteArray &body, quint32 reqId, Pending &p);
    template <typename... Fields>
    bool call(HubWire::Kind kind, QByteArray *answer, const Fields &...fields);
    void send(const QByteArray &body);
    QByteArray sayFrame(quint32 reqId, const QString &label, const Variant &one, const Variant &two,
                        const Variant &three) const;
    void markLost(const QString &reason);
    void reportActiveWindow();
    void maybeClose();

    QLocalSocket *m_socket = nullptr;
    QByteArray m_buffer;
    std::shared_ptr<HubLine> m_line;
    struct Listener
    {
        QPointer<clsMemory> memo;
        quint64 joined = 0;           // broadcasts started before it joined
    };
    quint64 join();

    QList<Listener> m_listeners;
    quint64 m_welcomeSequence = 0;
    std::deque<QByteArray> m_deliveries;
    QHash<quint32, Pending *> m_pending;
    QList<quint16> m_depth;           // depths of the deliveries being handled
    quint32 m_nextRequest = 1;
    qint64 m_hubPid = 0;
    int m_active = 0;                 // calls of this object on the stack
    bool m_dispatchPosted = false;
    bool m_closing = false;
    qint32 m_reportedHwnd = 0;
};
