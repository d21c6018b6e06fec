// The network client's shell: start and restart, the connection table, the
// transport's events, the workers' life, the hub messages and reports.
// Logins are in clientnet_login.cpp, unit texts, records and the queue in
// clientnet_records.cpp, files in clientnet_files.cpp.

#include "clientnet.h"

#include "netsettings.h"
#include "recordtext.h"

#include "network/KVTnetShipping/clsnetship.h"
#include "platform/vbhelpers.h"
#include "shell/KVTsay/kvtsay.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hubform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QHostInfo>
#include <QLoggingCategory>
#include <QTimer>

// Keeps one entry per transport link in m_entries and turns the transport's events into work on
// that entry. Index 0 is reserved for the link to the configured server, other peers take the
// indexes from 1 up, and each entry lists its running workers by job number. prepare has to run
// before startTransport; stop undoes both and raises m_generation, by which timers set earlier see
// that they are outdated. Messages for the hub are queued in m_says and said later from the event
// loop, not from inside the event that caused them.
Q_LOGGING_CATEGORY(lcNetClient, "plume.netclient")

namespace {

// One sink for the whole process, shared by all instances; while it is empty, showPopup uses the
// normal popup.
std::function<void(const QString &, int, int, int)> &popupSink()
{
    static std::function<void(const QString &, int, int, int)> sink;
    return sink;
}

// The code of a tag: the part before its last "-", or the whole tag.
QString codeOf(const QString &tag)
{
    // The last dash counts, so a code that contains a dash itself stays whole; a bare login code
    // such as "150" has none and is returned as it is.
    const qsizetype dash = tag.lastIndexOf(QLatin1Char('-'));
    return vb::Trim(dash < 0 ? tag : tag.left(dash));
}

// An IP text for the server address as the transport reports peers.
QString ipOf(const QString &address)
{
    const QHostAddress ip(address);
    // A literal address is returned exactly as written, without being put into another form.
    if (!ip.isNull())
        return address;
    // fromName blocks the thread until the lookup ends. The first IPv4 result is taken; a name
    // that has none is returned unchanged.
    for (const QHostAddress &a : QHostInfo::fromName(address).addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return address;
}

} // namespace

// --- life ---------------------------------------------------------------------

ClientNet::ClientNet(clsMemory *memo, QObject *parent) : QObject(parent), m_memo(memo) {}

// stop comes first because it still works with the entries and the transport. Notices nobody has
// said yet still own their report objects, which are deleted here.
ClientNet::~ClientNet()
{
    stop();
    for (Said &s : m_says)
        delete s.object;
}

void ClientNet::setPopupSink(std::function<void(const QString &, int, int, int)> sink)
{
    popupSink() = std::move(sink);
}

// Read from the hub afresh on each call, so a changed value takes effect with the next event.
// Without a hub the fields keep their defaults.
UnitContext ClientNet::ctx() const
{
    UnitContext c;
    if (!m_memo)
        return c;
    auto text = [this](int n) { return m_memo->Sys(n).toText(); };
    c.superiorUnitName = text(HubSys::SuperiorUnitName);
    c.superiorUnitId = text(HubSys::SuperiorUnitId);
    c.networkName = text(HubSys::NetworkName);
    c.networkId = text(HubSys::NetworkId);
    c.companyName = text(HubSys::CompanyName);
    c.companyId = text(HubSys::CompanyId);
    c.operatorName = text(HubSys::OperatorName);
    c.netRole = text(HubSys::NetRole);
    c.serverUnitId = text(HubSys::ServerUnitId);
    return c;
}

void ClientNet::setSys(int number, const Variant &value)
{
    if (m_memo)
        m_memo->setSys(number, value);
}

// Loads the data and builds the transport, but opens no link; that is left to startTransport. A
// DataError passes through to the caller.
void ClientNet::prepare()
{
    m_stopped = false;
    m_cn = ProcessConnection::get();
    m_catalog.load(cn());

    // The current server address, when one is chosen.
    cn().forEachRow(QStringLiteral("SELECT Address, Port FROM TSDZ_ServerAddress WHERE Tag = ? ORDER BY rowid LIMIT 1"),
                    {QStringLiteral("当前使用")}, [this](const VariantList &row) {
                        setSys(HubSys::ServerAddress, Variant(vb::Trim(row.at(0).toText())));
                        setSys(HubSys::ServerPort, Variant(row.at(1).toInt32()));
                        return false;
                    });
    {
        // Done while no link exists yet, so it cannot undo a status that a link has just set.
        Transaction tx(cn());
        UnitDirectory::resetUnitStatus(cn());
        tx.commit();
    }

    // Read back from the hub, not from the query: with no row marked as current, the address and
    // port already in the hub are used.
    const QString address = m_memo ? vb::Trim(m_memo->Sys(HubSys::ServerAddress).toText()) : QString();
    m_serverAddress = address.isEmpty() ? QString() : ipOf(address);
    m_serverPort = m_memo ? m_memo->Sys(HubSys::ServerPort).toInt32() : 0;
    m_entries.clear();
    // The slot for the server has to exist first, since placeEntry writes to an index and does not
    // grow the table.
    m_entries.push_back(nullptr);
    placeEntry(0, m_serverAddress, m_serverPort);

    m_ship = new clsNetShip(this);
    m_ship->setSecret(NetSettings::secret());
    m_ship->setLimits(NetSettings::limits());
    m_ship->setLocalAddress(NetSettings::address());

    const std::optional<UnitDirectory::OwnUnit> own = UnitDirectory::ownUnit(cn());
    if (own && !own->UnitID.isEmpty())
        setSys(HubSys::ServerUnitId, Variant(own->ServerID));
    QString folder = NetSettings::receiveFolder(own ? own->pathname : QString());
    m_ship->SetBuffer(folder);
}

void ClientNet::startTransport()
{
    if (!m_ship)
        return;
    // The signals are connected before Start is called, so that no early event is missed.
    connect(m_ship, &clsNetShip::Connect, this, [this](const QString &a, qint32 p, const QString &, qint32) {
        guarded([&] { onConnect(a, p); });
    });
    connect(m_ship, &clsNetShip::AcceptConnect, this, [this](const QString &a, qint32 p, const QString &, qint32) {
        guarded([&] { onAcceptConnect(a, p); });
    });
    connect(m_ship, &clsNetShip::ConnectClose, this, [this](const QString &a, qint32 p, const QString &, qint32) {
        guarded([&] { onConnectClose(a, p); });
    });
    connect(m_ship, &clsNetShip::InfoArrival, this,
            [this](const QString &a, qint32 p, const QString &label, const QString &tag, const QString &other,
                   const QString &str) {
                // What could not be taken is not acknowledged: the sender
                // keeps it and sends it again.
                if (!guarded([&] { onInfoArrival(a, p, label, tag, other, str); }) && m_ship)
                    m_ship->RefuseArrival();
            });
    connect(m_ship, &clsNetShip::Reply, this, [this](const QString &a, qint32 p, const QString &tag, const QString &other) {
        guarded([&] { onReply(a, p, tag, other); });
    });
    // Runs outside guarded, since report merely queues a notice and does not touch the database.
    connect(m_ship, &clsNetShip::ShowMessage, this,
            [this](const Variant &label, const Variant &a, const Variant &p, const Variant &one, const Variant &two,
                   const Variant &three) { report(label.toText(), a.toText(), p.toInt32(), one, two, three); });
    // A unit without a network logs in nowhere and admits nobody, and
    // without the secret of the units there is no key for a link: then
    // nothing is opened (the start-up road creates the client on every
    // installation).
    if (ctx().networkId.isEmpty() || NetSettings::secret().isEmpty())
        return;
    // Without a server address the client still listens for others.
    if (!m_serverAddress.isEmpty())
        m_ship->Start(SelectStart::Connect, m_serverAddress, m_serverPort);
    m_ship->Start(SelectStart::Listen, QString(), NetSettings::port());
}

// Deferred to the event loop because the request can come from inside a hub message, which should
// end before the transport is torn down.
void ClientNet::restart()
{
    const int generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        // Two requests made in a row restart once: both note generation 5, the first one's stop
        // raises it to 6, and the second finds the mismatch and leaves.
        if (generation != m_generation || m_stopped)
            return;
        stop();
        // This runs from a timer and not through guarded, so the error is caught here; an
        // exception must not escape into Qt's event loop.
        try {
            prepare();
            startTransport();
        } catch (const DataError &e) {
            qCWarning(lcNetClient) << "restart failed:" << e.message();
        }
    });
}

void ClientNet::stop()
{
    // Acknowledgements already received are worked off first, while the entries and the transport
    // still exist.
    guarded([this] { takeAcknowledged(); });
    m_acknowledgedScheduled = false;
    m_stopped = true;
    // Makes the delayed logins and restarts that are still waiting do nothing when they fire.
    ++m_generation;
    // Entries are released without connectClose, so no unit is marked offline and no peer is told;
    // prepare resets the statuses at the next start.
    for (int i = 0; i < int(m_entries.size()); ++i)
        releaseEntry(i);
    m_entries.clear();
    if (m_ship) {
        // Cut off first, so that events raised while the transport closes do not reach a client
        // whose entries are gone.
        disconnect(m_ship, nullptr, this, nullptr);
        // The transport's listening port must be free for the next start;
        // inside one of its own events it can only go later.
        if (m_eventDepth == 0)
            delete m_ship;
        else
            m_ship->deleteLater();
        m_ship = nullptr;
    }
}

// Runs the handler of an event; a database error ends it (its transaction
// rolled back) and is logged. False when it failed.
bool ClientNet::guarded(const std::function<void()> &handler)
{
    // Only DataError is caught; any other exception passes through to the caller.
    EventScope scope(this);
    try {
        handler();
        return true;
    } catch (const DataError &e) {
        qCWarning(lcNetClient) << "database error:" << e.message();
        return false;
    }
}

// --- connection table -----------------------------------------------------------

ShipCall *ClientNet::entryAt(int index) const
{
    // Any index outside the table, including the -1 of a failed search, gives null, so callers can
    // pass a search result straight in.
    return index >= 0 && index < int(m_entries.size()) ? m_entries[size_t(index)].get() : nullptr;
}

const ShipCall *ClientNet::entry(int index) const
{
    return entryAt(index);
}

// Compares the address as text, which is why the server's name is turned into an IP by ipOf
// beforehand. The search includes index 0, the server entry.
int ClientNet::findConnection(const QString &address, qint32 port) const
{
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const ShipCall *e = entryAt(i);
        if (e && e->lPort == port && e->sIpAddress == address)
            return i;
    }
    return -1;
}

int ClientNet::findLoggedIn(const QString &unitId) const
{
    // An empty id is turned away, or it could match an entry whose own id is empty.
    if (unitId.isEmpty())
        return -1;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const ShipCall *e = entryAt(i);
        if (e && e->IsSucceedLogin && e->UnitID.compare(unitId, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ClientNet::newConnectionSlot()
{
    // Starts at 1 to leave the server's slot alone and reuses gaps, because workers remember their
    // entry by index and entries must not move. With slots 1 and 3 taken, 2 is returned; with no
    // gap, the table grows by one. The slot stays empty until placeEntry fills it.
    for (int i = 1; i < int(m_entries.size()); ++i)
        if (!m_entries[size_t(i)])
            return i;
    m_entries.push_back(nullptr);
    return int(m_entries.size()) - 1;
}

void ClientNet::placeEntry(int index, const QString &address, qint32 port)
{
    // The old entry goes first, together with its workers, so that no wait of the former link runs
    // on in the new one. The login exchange also starts from the beginning.
    releaseEntry(index);
    auto e = std::make_unique<ShipCall>();
    e->login = LoginExchange(NetSettings::secret());
    e->CallIndex = index;
    e->sIpAddress = address;
    e->lPort = port;
    m_entries[size_t(index)] = std::move(e);
}

void ClientNet::releaseEntry(int index)
{
    ShipCall *e = entryAt(index);
    if (!e)
        return;
    // The map holds plain pointers: dropping the entry alone would leave the workers alive with
    // their waits running.
    for (auto &[job, w] : e->jobs) {
        w->stop();
        w->deleteLater();
    }
    e->jobs.clear();
    m_entries[size_t(index)].reset();
}

// Drops a connection from this side: its link is closed too, so nothing
// more is taken from it. The server connection is made again at once.
void ClientNet::dropEntry(int index)
{
    ShipCall *e = entryAt(index);
    if (!e)
        return;
    // Copied because closing the link can release the entry, after which e would dangle.
    const QString address = e->sIpAddress;
    const qint32 port = e->lPort;
    // When there is no transport, or it answers false, the entry is cleaned up directly.
    if (!m_ship || !m_ship->CloseConnect(address, port))
        connectClose(index);
    if (index == 0 && m_ship && !m_stopped && !m_serverAddress.isEmpty())
        m_ship->Start(SelectStart::Connect, m_serverAddress, m_serverPort);
}

// The connection went: the peer and what it stood for go offline, the
// entry is emptied. Records never leave the queue before their
// acknowledgement, so nothing has to be put back.
void ClientNet::connectClose(int index)
{
    ShipCall *e = entryAt(index);
    if (!e)
        return;
    const UnitContext c = ctx();
    QString text;
    try {
        Transaction tx(cn());
        // Losing the server clears the hub's flag; a client unit also marks the server's unit
        // offline. text stays empty on this path, so no list is sent on.
        if (index == 0) {
            setSys(HubSys::ServerConnected, Variant(false));
            if (c.isClientUnit() && !e->UnitID.isEmpty())
                UnitDirectory::applyUnitText(cn(), c, UnitDirectory::statusText(e->UnitID, QStringLiteral("LANSERVER")),
                                             QString());
        } else if (!e->UnitID.isEmpty()) {
            // Apply "3" gives LAN; "2" gives CLIENT at the top unit and CLIENTSERVER elsewhere.
            // With any other value the word stays empty and nothing is marked.
            QString word;
            if (e->Apply == QLatin1String("3"))
                word = QStringLiteral("LAN");
            else if (e->Apply == QLatin1String("2"))
                word = c.isTop() ? QStringLiteral("CLIENT") : QStringLiteral("CLIENTSERVER");
            if (!word.isEmpty()) {
                text = UnitDirectory::statusText(e->UnitID, word);
                UnitDirectory::applyUnitText(cn(), c, text, QString());
            }
        }
        tx.commit();
    } catch (const DataError &err) {
        // Logged and carried on, since the link is gone in any case and its entry must still be
        // released.
        qCWarning(lcNetClient) << "marking a unit offline failed:" << err.message();
    }
    // Sent after the transaction has ended and while the entry still exists.
    if (!text.isEmpty())
        sendUnitList(text, index, QStringLiteral("1"));
    releaseEntry(index);
}

// A peer that broke the login or the protocol: logged, and its link closed
// (a link this side made is made again, and logs in afresh).
void ClientNet::refuseLink(int index, const QString &why)
{
    ShipCall *e = entryAt(index);
    if (!e)
        return;
    qCWarning(lcNetClient).noquote() << QStringLiteral("refused %1:%2%3: %4; closing the link")
                                            .arg(e->sIpAddress)
                                            .arg(e->lPort)
                                            .arg(e->UnitID.isEmpty() ? QString() : QStringLiteral(" (unit %1)").arg(e->UnitID))
                                            .arg(why);
    // Copied for the same reason as in dropEntry: e may be gone once the link is dropped.
    const QString address = e->sIpAddress;
    const qint32 port = e->lPort;
    if (!m_ship || !m_ship->Drop(address, port))
        connectClose(index);
}

void ClientNet::closeDuplicateConnection(const QString &unitId, int own)
{
    if (unitId.isEmpty())
        return;
    // Closes the first other entry that carries the unit's id, logged in or not, and stops there.
    for (int i = 0; i < int(m_entries.size()); ++i) {
        ShipCall *e = entryAt(i);
        if (i == own || !e || e->UnitID.compare(unitId, Qt::CaseInsensitive) != 0)
            continue;
        report(QStringLiteral("关闭重复连接"), e->sIpAddress, e->lPort, QString(), QString(), unitId);
        // Cleared before the drop: connectClose would otherwise mark the unit offline, although it
        // is still connected through the entry own.
        e->UnitID.clear();
        dropEntry(i);
        return;
    }
}

// --- transport events -------------------------------------------------------------

void ClientNet::onConnect(const QString &address, qint32 port)
{
    // A moment for the link to settle, without holding the thread. The
    // timer belongs to this link: when it was made again meanwhile, the
    // later link's own timer starts its login.
    const int generation = m_generation;
    const qint64 link = m_ship->LinkSerial(address, port);
    QTimer::singleShot(NetSettings::scaled(1000), this, [this, generation, address, port, link] {
        if (generation != m_generation || !m_ship || m_ship->LinkSerial(address, port) != link)
            return;
        guarded([&] { connectedLater(address, port); });
    });
}

void ClientNet::connectedLater(const QString &address, qint32 port)
{
    const UnitContext c = ctx();
    // Address and port together identify the server link, which goes into slot 0 and replaces the
    // entry placed there earlier.
    if (!m_serverAddress.isEmpty() && address == m_serverAddress && port == m_serverPort) {
        placeEntry(0, address, port);
        setSys(HubSys::ServerConnected, Variant(true));
        // Without a network id the link counts as connected, but no login is started.
        if (c.networkId.isEmpty())
            return;
        const std::optional<UnitDirectory::OwnUnit> own = UnitDirectory::ownUnit(cn());
        // The unit's own Apply picks the opening code: "3" starts with 150, anything else with
        // 110. Without a row for the own unit nothing is sent.
        if (own)
            startLogin(0, own->Apply == QLatin1String("3") ? QStringLiteral("150") : QStringLiteral("110"));
        return;
    }
    int index = findConnection(address, port);
    // Greater than 0 leaves out both -1, no entry, and 0, the server's slot.
    if (index > 0) {
        // The same link made again: its old entry is stale.
        report(QStringLiteral("关闭重复连接"), address, port, QString(), QString(), QString());
        connectClose(index);
    } else {
        index = newConnectionSlot();
    }
    placeEntry(index, address, port);
    // On a link to another peer, a client unit opens with 170 and any other unit with 130.
    startLogin(index, c.isClientUnit() ? QStringLiteral("170") : QStringLiteral("130"));
}

// Prepares an entry but starts no login: on an accepted link, the side that connected makes the
// first move.
void ClientNet::onAcceptConnect(const QString &address, qint32 port)
{
    int index = findConnection(address, port);
    if (index > 0) {
        report(QStringLiteral("关闭重复连接"), address, port, QString(), QString(), QString());
        connectClose(index);
    } else {
        index = newConnectionSlot();
    }
    placeEntry(index, address, port);
}

void ClientNet::onConnectClose(const QString &address, qint32 port)
{
    // A link that has no entry any more gives -1, and connectClose then does nothing.
    connectClose(findConnection(address, port));
}

void ClientNet::onInfoArrival(const QString &address, qint32 port, const QString &label, const QString &tag,
                              const QString &other, const QString &str)
{
    const int index = findConnection(address, port);
    ShipCall *e = entryAt(index);
    // An item from a link without an entry is ignored; since nothing was thrown, RefuseArrival is
    // not called for it.
    if (!e)
        return;
    const QString code = codeOf(tag);
    // Label "1" carries a file and "0" a message. A file is taken with code 211 and after a login;
    // anything else closes the link.
    if (label == QLatin1String("1")) {
        if (code == QLatin1String("211") && e->IsSucceedLogin && !e->UnitID.isEmpty())
            arrivedFile(index, str, other);
        else
            refuseLink(index, QStringLiteral("a file (%1) without a login").arg(tag));
        return;
    }
    if (label != QLatin1String("0") || code.isEmpty())
        return refuseLink(index, QStringLiteral("an item of kind %1 (%2)").arg(label, tag));
    arrival(index, code, str, other);
}

void ClientNet::arrival(int index, const QString &code, const QString &data, const QString &other)
{
    // The caller has checked that the entry exists. The order of the tests below is the access
    // rule: login codes come first because they must work before a login, then 120 and the
    // supplier's commands, and all the rest stands behind the login test.
    ShipCall *e = entryAt(index);
    if (LoginExchange::isRequest(code) || LoginExchange::isAnswer(code) || LoginExchange::isClosing(code))
        return loginMessage(index, code, data, other);
    if (code == QLatin1String("120"))
        return take120(index, data);
    if (code == QLatin1String("121") || code == QLatin1String("122") || code == QLatin1String("123")) {
        // The supplier's server speaks only on the server connection, once
        // it answered the login there.
        if (index == 0 && e->supplierAnswered)
            supplierCommand(code, data);
        else
            refuseLink(index, QStringLiteral("the supplier's command %1 on another link").arg(code));
        return;
    }
    // Everything else only between units that have logged in.
    if (!e->IsSucceedLogin || e->UnitID.isEmpty())
        return refuseLink(index, QStringLiteral("%1 without a login").arg(code));
    static const QStringList toSupplier = {QStringLiteral("110"), QStringLiteral("111"), QStringLiteral("112"),
                                           QStringLiteral("162")};
    if (toSupplier.contains(code))
        return; // what units send the supplier, or nobody acts on
    if (code == QLatin1String("152"))
        proxy152(index, data);
    else if (code == QLatin1String("210"))
        arrived210(index, data);
    else if (code == QLatin1String("212")) {
        // 212 lifts the hold on this entry's records and starts sending from the queue at once.
        e->SendBackTag = false;
        e->mayFlush = true;
        flushQueue(index);
    } else if (code == QLatin1String("211") || code == QLatin1String("998") || code == QLatin1String("999"))
        return; // a file comes as a file; a link check's acknowledgement is its whole answer
    else
        arrivedRecord(index, code, data);
}

void ClientNet::onReply(const QString &address, qint32 port, const QString &tag, const QString &)
{
    ShipCall *e = entryAt(findConnection(address, port));
    if (!e)
        return;
    Worker *w = nullptr;
    // The reply is matched by its wire tag. The worker is handled after the loop because releasing
    // it erases it from the map being walked.
    for (auto &[job, candidate] : e->jobs)
        if (candidate->wireTag == tag) {
            w = candidate;
            break;
        }
    // Nothing waits for this reply any more, for example because the worker has expired and been
    // released.
    if (!w)
        return;
    switch (w->kind()) {
    case WorkerKind::Data:
        dataAnswered(*w);
        break;
    case WorkerKind::CorrectData:
        checkAnswered(*w);
        break;
    // The acknowledgement shows receipt, not acceptance, so the login worker keeps waiting for the
    // login itself.
    case WorkerKind::Login:
        break;
    // For these two kinds the acknowledgement is the whole result, and the worker is finished.
    case WorkerKind::System:
    case WorkerKind::SendFile:
        releaseWorker(w);
        break;
    }
}

// --- workers --------------------------------------------------------------------

Worker *ClientNet::newWorker(WorkerKind kind, int index, const QString &code)
{
    ShipCall *e = entryAt(index);
    if (!e)
        return nullptr;
    // Job numbers come from one counter for all entries and are not reused, so a late reply cannot
    // hit a newer worker.
    const qint64 job = m_nextJob++;
    auto *w = new Worker(kind, index, job, this);
    w->code = code;
    e->jobs[job] = w;
    return w;
}

void ClientNet::releaseWorker(Worker *w)
{
    if (!w)
        return;
    // The entry may be gone already. If its slot holds a newer one, erasing a job number unknown
    // there does nothing.
    if (ShipCall *e = entryAt(w->entry()))
        e->jobs.erase(w->job());
    w->stop();
    // Deleted later, because the call can come from the worker's own expiry, while its code is
    // still running.
    w->deleteLater();
}

// Sends the worker's message with its wire tag (login codes go bare, the
// others as code "-" job number) and starts its wait.
bool ClientNet::send(Worker *w, const QString &data, const QString &other)
{
    ShipCall *e = entryAt(w->entry());
    if (!e || !m_ship)
        return false;
    // Code 210 with job 17 goes out as "210-17", and codeOf at the receiver gives 210 again. A tag
    // that is already set is kept.
    if (w->wireTag.isEmpty())
        w->wireTag = w->code + QLatin1Char('-') + QString::number(w->job());
    // Kept with the worker, since workerExpired builds the check for a system message from it.
    w->data = data;
    if (!m_ship->Send(e->sIpAddress, e->lPort, w->wireTag, other, data, w->row().rating))
        return false;
    // The wait starts after the transport has taken the message. On false nothing is armed and the
    // worker is still there, so the caller has to deal with it.
    w->arm([this](Worker &expired) { guarded([&] { workerExpired(expired); }); });
    return true;
}

bool ClientNet::sendFile(Worker *w, const QString &path, const QString &other)
{
    ShipCall *e = entryAt(w->entry());
    if (!e || !m_ship)
        return false;
    w->wireTag = w->code + QLatin1Char('-') + QString::number(w->job());
    // For a file, data holds the path and not the content.
    w->data = path;
    if (!m_ship->SendFile(e->sIpAddress, e->lPort, w->wireTag, other, path, w->row().rating))
        return false;
    w->arm([this](Worker &expired) { guarded([&] { workerExpired(expired); }); });
    return true;
}

void ClientNet::workerExpired(Worker &w)
{
    ShipCall *e = entryAt(w.entry());
    if (!e)
        return;
    switch (w.kind()) {
    case WorkerKind::Login: {
        // What is needed afterwards is copied before releaseWorker gives the worker up; the other
        // cases do the same.
        const int index = w.entry();
        releaseWorker(&w);
        refuseLink(index, QStringLiteral("no login within its time"));
        break;
    }
    case WorkerKind::System: {
        const int index = w.entry();
        // An unanswered message does not close the link at once, a check is started first. It
        // carries code and data joined by "~": code 210 with data "x" gives "210~x".
        const QString checked = w.code + QLatin1Char('~') + w.data;
        releaseWorker(&w);
        startCheck(index, false, Outbox::Row{}, checked);
        break;
    }
    case WorkerKind::Data: {
        const int index = w.entry();
        // The queue row goes along with the check, so that the record it concerns is still known
        // there.
        const Outbox::Row row = w.record;
        releaseWorker(&w);
        startCheck(index, true, row, QString());
        break;
    }
    case WorkerKind::SendFile:
        // An unanswered file is simply given up, without a check of the link.
        releaseWorker(&w);
        break;
    case WorkerKind::CorrectData:
        checkExpired(w);
        break;
    }
}

// --- hub --------------------------------------------------------------------------

void ClientNet::onNet(const Variant &one, const Variant &two, const Variant &three)
{
    // After stop there are no entries and no transport to work with.
    if (m_stopped)
        return;
    const QString sub = one.toText();
    try {
        // These two are reports of received data and files; they lead to popups and hub messages,
        // not to anything being sent.
        if (sub == QLatin1String("eDataReceive") || sub == QLatin1String("eFileReceive")) {
            heardReport(sub, two.toText(), three.toText());
            return;
        }
        if (sub == QLatin1String(HubNet::ServerChange)) {
            restart();
            return;
        }
        if (sub == QLatin1String(HubNet::ChangeServerID)) {
            changeServerId(vb::Trim(two.toText()));
            return;
        }
        if (sub == QLatin1String(HubNet::FilePathChange)) {
            if (m_ship) {
                QString folder = NetSettings::receiveFolder(two.toText());
                m_ship->SetBuffer(folder);
            }
            return;
        }
        if (sub == QLatin1String(HubNet::UserChange)) {
            userChange();
            return;
        }
        // "0" to "3" are the record messages. Beside them only SendFile goes on; other sub-labels
        // are ignored.
        const bool record = sub == QLatin1String("0") || sub == QLatin1String("1") || sub == QLatin1String("2")
                            || sub == QLatin1String("3");
        if (!record && sub != QLatin1String(HubNet::SendFile))
            return;
        // Placed after the settings messages, so that a changed server, folder or user is handled
        // without a network id, while sending needs one.
        if (ctx().networkId.isEmpty())
            return;
        const QString table = two.toText();
        if (sub == QLatin1String(HubNet::SendFile)) {
            sendFileToUnit(table, three.toText());
        } else if (sub == QLatin1String("0")) {
            const QString text = three.toText();
            const QStringList f = RecordText::fields(text);
            // The first two fields are passed in reverse order: "a" and "b" call sendRecordToUnit
            // with b, then a, then the text after them. With fewer than two fields nothing is
            // sent.
            if (f.size() >= 2)
                sendRecordToUnit(table, vb::Trim(f.at(1)), vb::Trim(f.at(0)), RecordText::after(text, 2));
        } else if (sub == QLatin1String("1") && vb::Trim(table).compare(QLatin1String("warehouse"), Qt::CaseInsensitive) == 0) {
            // Only "1" on warehouse goes out as a voucher; "2" and "3" on that table, and "1" on
            // others, are sent as record changes.
            sendVoucher(vb::Trim(three.toText()));
        } else {
            sendRecordChange(sub, table, vb::Trim(three.toText()));
        }
    } catch (const DataError &e) {
        qCWarning(lcNetClient) << "Net" << sub << "failed:" << e.message();
    }
}

void ClientNet::heardReport(const QString &sub, const QString &two, const QString &three)
{
    if (sub == QLatin1String("eFileReceive")) {
        showPopup(QStringLiteral("收到文件"), 1000, 1, 3);
        fileReceivedDocument(two, three);
        return;
    }
    // Compared in lower case; a table not named below is received without any notice.
    const QString table = two.toLower();
    if (table == QLatin1String("net_icq"))
        showPopup(QStringLiteral("收到ICQ信息"), 1000, 4, 3);
    else if (table == QLatin1String("net_message"))
        showPopup(QStringLiteral("收到电子邮件"), 1000, 7, 3);
    else if (table == QLatin1String("basehp"))
        sayLater(QString::fromLatin1(HubNet::newhp), QString(), QString());
}

// --- reports ------------------------------------------------------------------------

void ClientNet::sayLater(const QString &one, const Variant &two, const Variant &three)
{
    m_says.push_back(Said{one, two, three, nullptr});
    // Each message queues its own call; the first one empties the queue and the later ones find
    // nothing to do.
    QMetaObject::invokeMethod(this, &ClientNet::drainSays, Qt::QueuedConnection);
}

// Says what is queued, one message at a time, from the event loop: never
// inside a transport event or a transaction, and never nested in itself.
void ClientNet::drainSays()
{
    // Saying a message can run an event loop that delivers the next queued call; that call leaves
    // here, and the outer loop says what was added.
    if (m_draining)
        return;
    m_draining = true;
    HubFormLink::BusyScope busy;
    // A receiver may delete this client during Say, so self is tested before any member is touched
    // again.
    QPointer<ClientNet> self(this);
    while (self && !m_says.empty()) {
        // Taken out of the queue before it is said, so the destructor cannot delete the same
        // object a second time if the client goes meanwhile.
        Said s = std::move(m_says.front());
        m_says.pop_front();
        if (m_memo)
            m_memo->Say(QString::fromLatin1(HubLabel::Net), Variant(s.one), s.two, s.three);
        // The report object lives until its message has been said; a receiver must not keep the
        // pointer. Without a hub the message is dropped and the object is still deleted.
        delete s.object;
    }
    if (self)
        m_draining = false;
}

// Go of the report object: Net "eDataMessage" with the notice's six values.
void ClientNet::report(const QString &label, const QString &address, qint32 port, const Variant &one,
                       const Variant &two, const Variant &three)
{
    // The same pointer is placed in the message's value and in its object field; the latter is
    // what drainSays or the destructor deletes.
    auto *collection = new NoticeCollection({Variant(label), Variant(address), Variant(port), one, two, three});
    m_says.push_back(Said{QString::fromLatin1(HubNet::eDataMessage), Variant(collection), Variant(QString()), collection});
    QMetaObject::invokeMethod(this, &ClientNet::drainSays, Qt::QueuedConnection);
}

void ClientNet::showPopup(const QString &text, int ms, int style, int position)
{
    // The two calls take their arguments in a different order: the sink wants text and
    // milliseconds first, startPopup wants style and position first.
    if (popupSink())
        popupSink()(vb::Trim(text), ms, style, position);
    else
        KVTsay::startPopup(style, position, vb::Trim(text), ms);
}
