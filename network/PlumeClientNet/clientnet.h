#pragma once
// The network client: a unit's part in the branch network. It listens for
// the other units, keeps the connection to its server, logs in there and
// answers the logins of other units, keeps the unit directory, sends every
// record change announced on the hub to the units entitled to it and
// applies the records that arrive, and carries files.
//
// Everything runs on the GUI thread, in transport events, hub messages and
// worker ticks. Received messages are handled inside the transport's event,
// so a record is applied and committed before its acknowledgement goes out;
// what the client says on the hub goes through one queue that is said from
// the event loop, one message at a time, never inside a transport event or
// a transaction. docs/netclient.md describes the design.

#include "loginexchange.h"
#include "networker.h"
#include "replication.h"
#include "unitdirectory.h"

#include "platform/variant.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcNetClient)

class clsMemory;
class clsNetShip;
class Connection;

// The collection said as Two of `Net` "eDataMessage": the six values of a
// transport notice (label, address, port, tag, text, other).
class NoticeCollection : public QObject
{
    Q_OBJECT
public:
    explicit NoticeCollection(VariantList items) : m_items(std::move(items)) {}
    Q_INVOKABLE int Count() const { return int(m_items.size()); }
    // Items are counted from 1.
    Q_INVOKABLE Variant Item(int index) const { return index >= 1 && index <= Count() ? m_items.at(index - 1) : Variant(); }

private:
    VariantList m_items;
};

// One peer connection: entry 0 is the server
// connection, the others are units connected either way.
struct ShipCall
{
    int CallIndex = 0;
    QString sIpAddress;
    qint32 lPort = 0;
    QString NetID, Unit, UnitID, Apply;
    bool IsSucceedLogin = false;
    bool SendBackTag = false; // the 212 hand-over is still owed to the peer
    bool mayFlush = false;    // this side may empty its queue for the peer
    bool IsBusy = false;      // a queue flush runs
    int dataComplete = 0;     // records of the running batch not yet answered
    std::map<qint64, Worker *> jobs;
    // The link's one login: with a unit, or with the supplier's server (110).
    LoginExchange login;
    QStringList loginFields;  // the caller's fields, kept until its closing message
    bool supplierLogin = false, supplierAnswered = false;
};

class ClientNet : public QObject
{
    Q_OBJECT
public:
    explicit ClientNet(clsMemory *memo, QObject *parent = nullptr);
    ~ClientNet() override;

    // StartClient: the server address, the unit directory reset, a new
    // transport and connection table, the own unit's values.
    void prepare();
    // Connects to the server and listens for units.
    void startTransport();
    // Net "ServerChange": everything anew but the hub object (after the
    // running event).
    void restart();
    // Stops: the transport and every connection go.
    void stop();

    // A hub `Net` message.
    void onNet(const Variant &one, const Variant &two, const Variant &three);

    // For tests and diagnostics.
    clsNetShip *transport() const { return m_ship; }
    const ShipCall *entry(int index) const;
    int entryCount() const { return int(m_entries.size()); }
    int findLoggedIn(const QString &unitId) const;
    int findConnection(const QString &address, qint32 port) const;
    // A queue batch of `count` records started towards `unitId`.
    std::function<void(const QString &unitId, int count)> onBatch;
    // Popup notices go here instead of the popup program when set.
    static void setPopupSink(std::function<void(const QString &text, int ms, int style, int position)> sink);

private:
    // --- context and shared values
    UnitContext ctx() const;
    void setSys(int number, const Variant &value);
    Connection &cn() const { return *m_cn; }

    bool guarded(const std::function<void()> &handler);

    // --- connection table
    ShipCall *entryAt(int index) const;
    int newConnectionSlot();
    void placeEntry(int index, const QString &address, qint32 port);
    void releaseEntry(int index);
    void dropEntry(int index);
    void connectClose(int index);
    void refuseLink(int index, const QString &why);
    void closeDuplicateConnection(const QString &unitId, int own);

    // --- transport events
    void onConnect(const QString &address, qint32 port);
    void connectedLater(const QString &address, qint32 port);
    void onAcceptConnect(const QString &address, qint32 port);
    void onConnectClose(const QString &address, qint32 port);
    void onInfoArrival(const QString &address, qint32 port, const QString &label, const QString &tag,
                       const QString &other, const QString &str);
    void onReply(const QString &address, qint32 port, const QString &tag, const QString &other);
    void arrival(int index, const QString &code, const QString &data, const QString &other);

    // --- workers
    Worker *newWorker(WorkerKind kind, int index, const QString &code);
    void releaseWorker(Worker *w);
    bool send(Worker *w, const QString &data, const QString &other = QString());
    bool sendFile(Worker *w, const QString &path, const QString &other);
    void workerExpired(Worker &w);

    // --- login
    void startLogin(int index, const QString &code);
    bool sendLogin(int index, const LoginExchange::Message &m, bool wait);
    void endLoginWait(int index);
    void loginMessage(int index, const QString &code, const QString &data, const QString &other);
    void answerRequest(int index, const QString &code, const QStringList &fields);
    void answer150(int index, const QStringList &fields);
    void takeAnswer(int index, const QString &code, const QStringList &fields);
    void take160(int index, const QStringList &fields);
    void takeClosing(int index, const QString &code, const QStringList &fields);
    void take120(int index, const QString &data);
    void completeLogin(int index);
    void startAfterLogin(int index, const std::optional<LoginExchange::Message> &closing, const QString &unitId);
    void supplierCommand(const QString &code, const QString &data);
    void proxy152(int index, const QString &data);
    QString loginIdentity() const;
    void setServerUnitId(const QString &newId);
    void changeServerId(const QString &newId);

    // --- unit directory
    void sendUnitList(const QString &text, int index, const QString &mode);
    void start210(int index, const QString &text);
    void arrived210(int index, const QString &data);
    void userChange();

    // --- records and the queue
    void sendRecordChange(const QString &mode, const QString &table, const QString &key);
    void sendVoucher(const QString &voucherId);
    void sendRecordToUnit(const QString &table, const QString &key, const QString &destination,
                          const QString &text);
    QStringList queueTargets(const UnitContext &c, const QString &set, const Replication::TableInfo &table,
                             const QString &mode, const QString &key, const QString &text, const QString &excluded);
    void arrivedRecord(int index, const QString &code, const QString &data);
    void kick(const QStringList &units);
    void flushQueue(int index);
    void countDownBatch(int index);
    bool startData(int index, const Outbox::Row &row);
    void dataAnswered(Worker &w);
    void takeAcknowledged();
    void startCheck(int index, bool record, const Outbox::Row &row, const QString &checked);
    void checkAnswered(Worker &w);
    void checkExpired(Worker &w);

    // --- files
    void sendFileToUnit(const QString &path, const QString &three);
    void arrivedFile(int index, const QString &path, const QString &other);
    void fileReceivedDocument(const QString &path, const QString &text);

    // --- hub reports and notices
    void sayLater(const QString &one, const Variant &two, const Variant &three);
    void drainSays();
    void report(const QString &label, const QString &address, qint32 port, const Variant &one, const Variant &two,
                const Variant &three);
    void showPopup(const QString &text, int ms, int style, int position);
    void heardReport(const QString &sub, const QString &two, const QString &three);

    // Marks the running code as inside a transport event.
    struct EventScope
    {
        explicit EventScope(ClientNet *c) : client(c) { ++client->m_eventDepth; }
        ~EventScope() { --client->m_eventDepth; }
        ClientNet *client;
    };

    QPointer<clsMemory> m_memo;
    std::shared_ptr<Connection> m_cn;
    clsNetShip *m_ship = nullptr;
    QString m_serverAddress; // the server connection's peer, as the transport reports it
    qint32 m_serverPort = 0;
    int m_eventDepth = 0;
    Replication::Catalog m_catalog;
    std::vector<std::unique_ptr<ShipCall>> m_entries;
    qint64 m_nextJob = 1;
    struct Said
    {
        QString one;
        Variant two, three;
        QObject *object = nullptr; // a collection said as Two, deleted after
    };
    std::deque<Said> m_says;
    bool m_draining = false;
    bool m_stopped = false;
    int m_generation = 0; // bumped at each restart: late timers of an old run do nothing
    // Acknowledged rows not yet out of the queue: the acknowledgements that
    // arrive together leave in one transaction (see takeAcknowledged).
    QList<Outbox::Row> m_acknowledged;
    bool m_acknowledgedScheduled = false;
};
