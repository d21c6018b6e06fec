/*
 * Keeps a list of connection objects, one per listening side or peer link, and lets callers work
 * with them by address and port. Start and the sending calls look for a listed link, make one when
 * none fits, and hand the work to it. Events come back through m_relay as a link number with a
 * label, and onTell turns them into signals. Incoming links are counted by admitIncoming, then
 * taken and given their first turn by a timer in two runs. The connection objects get a pointer to
 * m_shared, where key, clock, limits and folder live; a secret must be set before Start can open
 * anything.
 */
#include "clsnetship.h"

#include "linkkey.h"

#include "platform/installation.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSslSocket>

namespace {

const QString LabelConnect = QStringLiteral("连接");
const QString LabelAccept = QStringLiteral("接受连接");
const QString LabelClose = QStringLiteral("关闭连接");
const QString LabelSend = QStringLiteral("发送");
const QString LabelReply = QStringLiteral("答复");
const QString LabelReceive = QStringLiteral("接收");

constexpr int AcceptWait = 100;

QHostAddress parseAddress(const QString &text)
{
    const QString t = vb::Trim(text);
    if (t.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    return QHostAddress(t);
}

bool sameAddress(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QHostAddress x = parseAddress(a);
    const QHostAddress y = parseAddress(b);
    if (!x.isNull() && !y.isNull())
        return x.isEqual(y, QHostAddress::TolerantConversion);
    return vb::Trim(a).compare(vb::Trim(b), Qt::CaseInsensitive) == 0;
}

QString folderWithSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

bool sameFolder(const QString &a, const QString &b)
{
    // Canonical paths see through symbolic links and "..", but Qt returns an empty one for a path
    // that does not exist, and two missing folders would then look equal. So unless both exist,
    // the cleaned absolute texts are compared; cleaning also removes the trailing slash.
    const QFileInfo x(a), y(b);
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

} // namespace

// A connection request on its way: 100 ms, accept, 100 ms, first turn.
struct PendingAccept
{
    std::unique_ptr<ShipTimer> timer;
    // Both link pointers are weak: a listener or a link may be deleted during either wait, and the
    // timer callback then finds null and gives up.
    QPointer<frmShip> listener;
    qint32 requestId = 0;
    QPointer<frmShip> ship;
    // Tells the two runs of the one timer apart: false until the first run, which takes the
    // socket, and true for the second, which gives the first turn.
    bool accepted = false;
};

clsNetShip::clsNetShip(QObject *parent)
    : QObject(parent)
{
    m_shared.relay = &m_relay;
    // Null picks the system clock. This call also creates m_refusalLog, which admitIncoming uses
    // without a null check, so it has to come before any link can ask for admission.
    setClock(nullptr);
    const QString temp = Installation::programFolderWithSeparator() + QStringLiteral("temp");
    QDir().mkpath(temp);
    m_shared.receiveFolder = folderWithSlash(temp);
    m_shared.admit = [this](const QString &address) { return admitIncoming(address); };
    connect(&m_relay, &clsKiss::Tell, this, &clsNetShip::onTell);
}

clsNetShip::~clsNetShip()
{
    // Pending accepts go first, because their callbacks look into m_ships and may add to it.
    m_accepts.clear();
    for (auto &ship : m_ships) {
        if (ship) {
            ship->shutdown();
            // Deleted here and not left to QObject's own cleanup: the links were given a pointer
            // to m_shared, and that member is gone by the time the base class destructor runs.
            delete ship.data();
        }
    }
    m_ships.clear();
}

void clsNetShip::setClock(ShipClock *clock)
{
    m_shared.clock = clock ? clock : ShipClock::system();
    // A flood of refused links is summed up every ten seconds.
    m_refusalLog = m_shared.clock->makeTimer([this]() {
        // The timer is started again only when refusals came in since the last summary. After ten
        // quiet seconds it stays stopped, and the next refusal is logged at once again.
        if (m_refusedLinks > 0) {
            logRefusals();
            m_refusalLog->start(10000, false);
        }
    });
}

void clsNetShip::setSecret(const QString &secret)
{
    m_shared.key = LinkKey::derive(secret);
}

void clsNetShip::setLimits(const ShipLimits &limits)
{
    m_shared.limits = limits;
}

// The bound of incoming links not logged in: those in their handshake,
// waiting to be taken, and taken but not logged in. Refusals are logged,
// those of a flood summed up every ten seconds.
bool clsNetShip::admitIncoming(const QString &address)
{
    // Two totals are taken in one pass over the links that still live: one for the whole transport
    // and one for the asking address. A link that is connected and logged in adds to neither.
    int all = 0, fromAddress = 0;
    for (const auto &ship : m_ships) {
        if (!ship || ship->isShutDown())
            continue;
        all += ship->incomingCount();
        fromAddress += ship->incomingCount(address);
        if (ship->acceptedAwaitingLogin()) {
            ++all;
            if (ship->sFriendAddress == address)
                ++fromAddress;
        }
    }
    const ShipLimits &l = m_shared.limits;
    // Both bounds must hold, and reaching one already refuses: with pendingLinks at 20, a count of
    // 19 is admitted and a count of 20 is not.
    if (all < l.pendingLinks && fromAddress < l.pendingPerAddress)
        return true;
    // The first refusal of a burst is logged at once and starts the timer; later ones are only
    // counted. Of 50 refusals within ten seconds, one line reports 1 and the timer's line reports
    // the other 49, with the details of the last.
    const bool first = m_refusedLinks == 0 && !m_refusalLog->isActive();
    ++m_refusedLinks;
    m_lastRefused = QStringLiteral("the last from %1: %2 links not logged in (at most %3), %4 from that address (at most %5)")
                        .arg(address)
                        .arg(all)
                        .arg(l.pendingLinks)
                        .arg(fromAddress)
                        .arg(l.pendingPerAddress);
    if (first) {
        logRefusals();
        m_refusalLog->start(10000, false);
    }
    return false;
}

void clsNetShip::logRefusals()
{
    if (m_refusedLinks == 0)
        return;
    qCInfo(lcShip).noquote() << QStringLiteral("refused %1 incoming link(s), %2").arg(m_refusedLinks).arg(m_lastRefused);
    m_refusedLinks = 0;
}

qint64 clsNetShip::LinkSerial(const QString &sAddress, qint32 lPort) const
{
    const frmShip *ship = findShip(sAddress, lPort);
    return ship && ship->isConnected() ? ship->linkSerial() : -1;
}

void clsNetShip::setLocalAddress(const QHostAddress &address)
{
    // A null address stands for no choice and becomes Any, so the shared value is never null after
    // this call.
    m_shared.localAddress = address.isNull() ? QHostAddress(QHostAddress::Any) : address;
}

frmShip *clsNetShip::newShip()
{
    auto *ship = new frmShip(&m_shared, this);
    m_ships.push_back(ship);
    return ship;
}

frmShip *clsNetShip::shipByNumber(qint32 number) const
{
    // Links that are shut down are passed over, so a late Tell from one finds no link and onTell
    // drops it.
    for (const auto &ship : m_ships) {
        if (ship && ship->lWinNumber == number && !ship->isShutDown())
            return ship;
    }
    return nullptr;
}

void clsNetShip::removeShip(frmShip *ship)
{
    ship->shutdown();
    std::erase_if(m_ships, [ship](const QPointer<frmShip> &s) { return !s || s == ship; });
    // Deletion waits for the event loop, because a link can ask for its own removal through the
    // relay ("REMOVE SHIP") and its code may still be on the call stack. The list entry goes at
    // once, together with entries whose object is already gone.
    ship->deleteLater();
}

// The link for a peer: exactly its address and port (units behind one
// address are different peers).
frmShip *clsNetShip::findShip(const QString &address, qint32 port) const
{
    // Listening sides are left out: they keep their own listening port in lFriendPort, which could
    // otherwise be mistaken for a peer's port.
    for (const auto &ship : m_ships) {
        if (ship && !ship->isShutDown() && ship->StartSelect != QLatin1String("Listen")
            && ship->lFriendPort == port && sameAddress(ship->sFriendAddress, address))
            return ship;
    }
    return nullptr;
}

quint16 clsNetShip::ListeningPort() const
{
    for (const auto &ship : m_ships) {
        if (ship && ship->isListening())
            return ship->listenPort();
    }
    return 0;
}

// This transport's own listening address and port: a link there would talk
// to itself.
bool clsNetShip::isOwnListener(const QString &address, qint32 port) const
{
    const QHostAddress target = parseAddress(address);
    for (const auto &ship : m_ships) {
        if (!ship || !ship->isListening() || ship->listenPort() != port)
            continue;
        const QHostAddress listen = ship->listenAddress();
        if (listen == QHostAddress::Any || listen == QHostAddress::AnyIPv4 || listen == QHostAddress::AnyIPv6) {
            if (target.isLoopback())
                return true;
            for (const QHostAddress &own : QNetworkInterface::allAddresses()) {
                if (own.isEqual(target, QHostAddress::TolerantConversion))
                    return true;
            }
        } else if (listen.isEqual(target, QHostAddress::TolerantConversion)) {
            return true;
        }
    }
    return false;
}

bool clsNetShip::Start(SelectStart Tag, const QString &ConnectAddress, qint32 ConnectPort)
{
    // Every link is protected: without the key there is none.
    if (Tag != SelectStart::Listen && Tag != SelectStart::Connect)
        return true;
    if (m_shared.key.isEmpty())
        return false;
    if (Tag == SelectStart::Listen) {
        // A listening side is known by the port it was started with, so a second Listen for the
        // same port is refused instead of making a rival for the socket.
        for (const auto &ship : m_ships) {
            if (ship && ship->StartSelect == QLatin1String("Listen") && ship->lFriendPort == ConnectPort)
                return false;
        }
        // True says that a side was listed, not that its socket is bound; ListeningPort tells
        // whether it listens.
        newShip()->Start(0, QString(), ConnectPort);
        return true;
    }
    if (vb::Trim(ConnectAddress).isEmpty() || isOwnListener(ConnectAddress, ConnectPort))
        return false;
    // A link already listed for this peer is started again and not doubled, which keeps one link
    // per address and port for findShip to return.
    frmShip *ship = findShip(ConnectAddress, ConnectPort);
    if (!ship)
        ship = newShip();
    ship->Start(1, vb::Trim(ConnectAddress), ConnectPort);
    return true;
}

bool clsNetShip::CloseConnect(const QString &sAddress, qint32 lPort)
{
    frmShip *ship = findShip(sAddress, lPort);
    if (!ship)
        return false;
    // The local end is read while the link still exists. The signals are sent from here, since
    // onTell no longer finds a link once it is removed.
    const QString localIP = ship->localIP();
    const qint32 localPort = ship->localPort();
    removeShip(ship);
    emit ConnectClose(sAddress, lPort, localIP, localPort);
    emit ShowMessage(LabelClose, sAddress, lPort, localIP, localPort, Variant());
    return true;
}

bool clsNetShip::badText(const QString &s)
{
    // CR LF ends a line of the frame header, so a tag or file name holding it would shift the
    // lines behind it and the header would no longer parse as ten. A lone CR or LF does no harm.
    return s.contains(QLatin1String("\r\n"));
}

frmShip *clsNetShip::shipForSending(const QString &address, qint32 port)
{
    if (frmShip *ship = findShip(address, port))
        return ship;
    if (!Start(SelectStart::Connect, address, port))
        return nullptr;
    // Start returns only a bool, so the link it made is looked up again. This relies on the link
    // taking over its peer's address and port within Start. Without a key, or for this transport's
    // own listener, Start fails and the sending call returns false.
    return findShip(address, port);
}

bool clsNetShip::Send(const QString &sAddress, qint32 lPort, const QString &sTag, const QString &sOther,
                      const QString &sStr, qint16 iRating)
{
    // The checks come before shipForSending, so that a refused item does not open a link as a side
    // effect. Trimming serves only the test for blank; tag and text are passed on as given.
    if (vb::Trim(sAddress).isEmpty() || vb::Trim(sTag).isEmpty() || badText(sTag) || badText(sOther)
        || vb::Trim(sStr).isEmpty())
        return false;
    frmShip *ship = shipForSending(sAddress, lPort);
    // The first argument tells the kind of item: "0" for a text, "1" for a file and "2" for a byte
    // block. A text goes along twice, as code page 936 bytes and as the original string.
    return ship && ship->SendTo(QStringLiteral("0"), sTag, sOther, QString(), Cp936::encode(sStr), iRating, sStr);
}

bool clsNetShip::SendFile(const QString &sAddress, qint32 lPort, const QString &sTag, const QString &sOther,
                          const QString &sFile, qint16 iRating)
{
    if (vb::Trim(sAddress).isEmpty() || vb::Trim(sTag).isEmpty() || badText(sTag) || badText(sOther)
        || vb::Trim(sFile).isEmpty() || badText(sFile) || !QFileInfo(sFile).isFile())
        return false;
    frmShip *ship = shipForSending(sAddress, lPort);
    // Only the path is handed over and the payload stays empty, so the file has to remain in place
    // after this call returns.
    return ship && ship->SendTo(QStringLiteral("1"), sTag, sOther, sFile, QByteArray(), iRating);
}

bool clsNetShip::SendByte(const QString &sAddress, qint32 lPort, const QString &sTag, const QString &sOther,
                          const QByteArray &ByteData, qint16 iRating)
{
    // ByteData is not checked: an empty block is accepted, unlike a blank text.
    if (vb::Trim(sAddress).isEmpty() || vb::Trim(sTag).isEmpty() || badText(sTag) || badText(sOther))
        return false;
    frmShip *ship = shipForSending(sAddress, lPort);
    return ship && ship->SendTo(QStringLiteral("2"), sTag, sOther, QString(), ByteData, iRating);
}

// The folder is kept as it is when it exists (removing and making an empty
// one again would lose its permissions); a missing one is made, readable by
// its owner only.
bool clsNetShip::SetBuffer(QString &sFileBuffer)
{
    sFileBuffer = folderWithSlash(sFileBuffer);
    // Files from peers never land among the program's own files.
    if (sameFolder(sFileBuffer, Installation::programFolder()))
        sFileBuffer = Installation::programFolderWithSeparator() + QStringLiteral("temp/");
    const QFileInfo info(sFileBuffer);
    if (!info.isDir()) {
        // A plain file in the folder's place is an error. mkdir makes one level only, so the
        // parent must exist. On failure the receive folder stays as it was, although the caller's
        // string has already been changed.
        if (info.exists()
            || !QDir().mkdir(sFileBuffer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
    }
    m_shared.receiveFolder = sFileBuffer;
    return true;
}

QString clsNetShip::GetBuffer() const
{
    return m_shared.receiveFolder;
}

bool clsNetShip::Drop(const QString &sAddress, qint32 lPort)
{
    frmShip *ship = findShip(sAddress, lPort);
    if (!ship || !ship->isConnected())
        return false;
    // The link is closed but stays in m_ships, unlike in CloseConnect, which removes it.
    ship->closeLink();
    return true;
}

bool clsNetShip::SetLoggedIn(const QString &sAddress, qint32 lPort, bool loggedIn)
{
    frmShip *ship = findShip(sAddress, lPort);
    if (!ship)
        return false;
    ship->setLoggedIn(loggedIn);
    return true;
}

bool clsNetShip::IsLoggedIn(const QString &sAddress, qint32 lPort) const
{
    const frmShip *ship = findShip(sAddress, lPort);
    return ship && ship->loggedIn();
}

bool clsNetShip::IsConnected(const QString &sAddress, qint32 lPort) const
{
    const frmShip *ship = findShip(sAddress, lPort);
    return ship && ship->isConnected();
}

void clsNetShip::onTell(qint32 number, const QString &label, const Variant &one, const Variant &two,
                        const Variant &three, const Variant &four)
{
    QPointer<frmShip> ship = shipByNumber(number);
    if (!ship)
        return;
    const auto is = [&label](QLatin1StringView name) { return label.compare(name, Qt::CaseInsensitive) == 0; };
    // Address and port are copied before any signal goes out, since a handler may close the link
    // or aim it elsewhere and both signals of an event should name the same peer.
    const QString address = ship->sFriendAddress;
    const qint32 port = ship->lFriendPort;
    if (is(QLatin1StringView("CONNECT"))) {
        emit Connect(address, port, ship->localIP(), ship->localPort());
        emit ShowMessage(LabelConnect, address, port, ship->localIP(), ship->localPort(), Variant());
    } else if (is(QLatin1StringView("CONNECTIONREQUEST"))) {
        onConnectionRequest(ship, one.toInt32());
    } else if (is(QLatin1StringView("CLOSE"))) {
        emit ConnectClose(address, port, ship->localIP(), ship->localPort());
        emit ShowMessage(LabelClose, address, port, ship->localIP(), ship->localPort(), Variant());
    } else if (is(QLatin1StringView("MESSAGE"))) {
        // ShowMessage has room for three values and leaves out the first; InfoArrival carries all
        // four.
        emit ShowMessage(LabelReceive, address, port, two, three, four);
        emit InfoArrival(address, port, one.toText(), two.toText(), three.toText(), four.toText());
    } else if (is(QLatin1StringView("SEND START"))) {
        emit SendData(address, port, one.toText(), two.toText(), three.toText());
        emit ShowMessage(LabelSend, address, port, one, two, three);
    } else if (is(QLatin1StringView("SEND END"))) {
        emit Reply(address, port, one.toText(), two.toText());
        emit ShowMessage(LabelReply, address, port, one, two, Variant());
    } else if (is(QLatin1StringView("REMOVE SHIP"))) {
        removeShip(ship);
    }
}

// An incoming link: after 100 ms it is taken by the link listed for that
// exact peer (its queue emptied) or by a new one; 100 ms later that side
// takes the first turn.
void clsNetShip::onConnectionRequest(frmShip *listener, qint32 requestId)
{
    // Finished entries are cleared here, at the next request, and not by the callback itself:
    // erasing its own entry would destroy the timer and the lambda while they run.
    std::erase_if(m_accepts, [](const auto &p) { return !p->timer->isActive(); });
    auto pending = std::make_unique<PendingAccept>();
    // The raw pointer stays good after the move into m_accepts, because moving a unique_ptr leaves
    // the object where it is. The entry owns the timer whose callback uses the pointer.
    PendingAccept *p = pending.get();
    p->listener = listener;
    p->requestId = requestId;
    p->timer = m_shared.clock->makeTimer([this, p]() {
        if (!p->accepted) {
            p->accepted = true;
            // Null when the listener is gone or has no such socket to give. The timer is then not
            // started again, and the entry is cleared later.
            QSslSocket *socket = p->listener ? p->listener->takePending(p->requestId) : nullptr;
            if (!socket)
                return;
            const QString address = frmShip::addressText(socket->peerAddress());
            const qint32 port = socket->peerPort();
            frmShip *ship = findShip(address, port);
            if (ship)
                ship->InitializeDataIndex();
            else
                ship = newShip();
            if (!ship->Accept(socket)) {
                removeShip(ship);
                return;
            }
            p->ship = ship;
            // The same timer is started for its second run; p->accepted now leads it past the
            // block above.
            p->timer->start(AcceptWait, false);
            return;
        }
        QPointer<frmShip> ship = p->ship;
        if (!ship || ship->isShutDown())
            return;
        ship->firstTurn();
        // Checked again because the first turn can close or delete the link; AcceptConnect is sent
        // only for one that still stands.
        if (!ship || !ship->isConnected())
            return;
        emit AcceptConnect(ship->sFriendAddress, ship->lFriendPort, ship->localIP(), ship->localPort());
        emit ShowMessage(LabelAccept, ship->sFriendAddress, ship->lFriendPort, ship->localIP(), ship->localPort(),
                         Variant());
    });
    p->timer->start(AcceptWait, false);
    m_accepts.push_back(std::move(pending));
}

void registerKVTnetShipping()
{
    ProgIdRegistry::registerClass(QStringLiteral("KVTnetShipping.clsNetShip"),
                                  []() -> QObject * { return new clsNetShip; });
}
