#include "frmship.h"

#include "linkkey.h"

#include "platform/filenames.h"
#include "platform/vbhelpers.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryFile>

using namespace ShipFrame;

Q_LOGGING_CATEGORY(lcShip, "plume.network")

namespace {

// Connection objects are numbered per process.
qint32 nextWinNumber()
{
    static qint32 number = 0;
    return ++number;
}

bool isAnyAddress(const QHostAddress &a)
{
    return a.isNull() || a == QHostAddress::Any || a == QHostAddress::AnyIPv4 || a == QHostAddress::AnyIPv6;
}

// A listening socket that hands every incoming connection over as it is
// (every link is protected, so it becomes a TLS socket before anything else).
class LinkServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr descriptor) override { onIncoming(descriptor); }
};

// An attempt under way (a connection or its handshake) is left alone for
// this many retry ticks before a new one replaces it.
constexpr int AttemptTicks = 3;

} // namespace

frmShip::frmShip(ShipShared *shared, QObject *parent)
    : QObject(parent)
    , m_shared(shared)
{
    lWinNumber = nextWinNumber();
    // Item numbers count up per connection from a random start, so that two
    // items of one link never share a number.
    m_number = qint32(QRandomGenerator::global()->bounded(1, 1 << 30));
    ShipClock *clock = m_shared->clock;
    m_tConnect = clock->makeTimer([this]() { onRetryTick(); });
    m_tCheckConnect = clock->makeTimer([this]() { onCheckTick(); });
    m_resetWait = clock->makeTimer([this]() {
        IsSay = true;
        attempt();
        m_tConnect->start(RetryInterval, true);
    });
    m_hold = clock->makeTimer([this]() { SendDataNow(false); });
    m_tLogin = clock->makeTimer([this]() { onLoginTick(); });
    m_parser.setHandler([this](const Frame &frame) { onFrame(frame); });
}

frmShip::~frmShip()
{
    shutdown();
}

QString frmShip::addressText(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (ok)
        return QHostAddress(v4).toString();
    QHostAddress plain = address;
    plain.setScopeId(QString());
    return plain.toString();
}

void frmShip::say(const QString &label, const Variant &one, const Variant &two, const Variant &three,
                  const Variant &four)
{
    if (!m_shutDown)
        m_shared->relay->Say(lWinNumber, label, one, two, three, four);
}

qint32 frmShip::nextNumber()
{
    if (m_number < 1 || m_number == INT32_MAX)
        m_number = 1;
    return m_number++;
}

// --- sides -----------------------------------------------------------------

bool frmShip::Start(int Tag, const QString &ConnectAddress, qint32 ConnectPort)
{
    if (Tag == 0) {
        StartSelect = QStringLiteral("Listen");
        lFriendPort = ConnectPort;
        delete m_server;
        auto *server = new LinkServer(this);
        server->onIncoming = [this](qintptr descriptor) { incoming(descriptor); };
        m_server = server;
        m_server->listen(m_shared->localAddress, quint16(ConnectPort));
        return true;
    }
    if (Tag == 1 || Tag == 2) {
        StartSelect = QStringLiteral("Connect");
        sFriendAddress = ConnectAddress;
        lFriendPort = ConnectPort;
        IsSay = false;
        attempt();
        m_tConnect->start(RetryInterval, true);
    }
    return true;
}

bool frmShip::isListening() const
{
    return m_server && m_server->isListening();
}

QHostAddress frmShip::listenAddress() const
{
    return m_server ? m_server->serverAddress() : QHostAddress();
}

quint16 frmShip::listenPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

// An incoming connection: taken only within the bound of links not logged
// in; its handshake must end within its time. Once both sides proved the key
// it is offered to the transport class as a connection request.
void frmShip::incoming(qintptr descriptor)
{
    auto *s = new QSslSocket(this);
    if (!s->setSocketDescriptor(descriptor)) {
        delete s;
        return;
    }
    const QString address = addressText(s->peerAddress());
    if (m_shutDown || m_shared->key.isEmpty() || !m_shared->admit || !m_shared->admit(address)) {
        s->abort();
        s->deleteLater();
        return;
    }
    LinkKey::prepare(s, m_shared->key);
    // Handshakes that ended leave the list here (never inside their own
    // timer's tick).
    std::erase_if(m_handshakes, [](const auto &p) { return p->done; });
    auto h = std::make_unique<Handshake>();
    Handshake *hs = h.get();
    hs->socket = s;
    hs->address = address;
    auto forget = [hs]() {
        hs->done = true;
        hs->timer->stop();
    };
    hs->timer = m_shared->clock->makeTimer([this, hs, forget]() {
        qCInfo(lcShip) << "closing an incoming link from" << hs->address << ": no handshake within"
                       << m_shared->limits.handshakeMs << "ms";
        hs->socket->disconnect(this);
        hs->socket->abort();
        hs->socket->deleteLater();
        forget();
    });
    connect(s, &QSslSocket::encrypted, this, [this, hs, forget]() {
        QSslSocket *socket = hs->socket;
        socket->disconnect(this);
        forget();
        const qint32 id = ++m_nextRequest;
        m_pending[id] = socket;
        say(QStringLiteral("ConnectionRequest"), Variant(id));
    });
    connect(s, &QAbstractSocket::errorOccurred, this, [this, hs, forget](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::SslHandshakeFailedError)
            qCInfo(lcShip) << "refused an incoming link from" << hs->address
                           << ": its handshake failed (not the units' key?):" << hs->socket->errorString();
        hs->socket->disconnect(this);
        hs->socket->abort();
        hs->socket->deleteLater();
        forget();
    });
    hs->timer->start(m_shared->limits.handshakeMs, false);
    m_handshakes.push_back(std::move(h));
    s->startServerEncryption();
}

QSslSocket *frmShip::takePending(qint32 requestId)
{
    auto it = m_pending.find(requestId);
    if (it == m_pending.end())
        return nullptr;
    QSslSocket *s = it->second;
    m_pending.erase(it);
    return s;
}

int frmShip::incomingCount(const QString &address) const
{
    int n = 0;
    for (const auto &h : m_handshakes)
        if (!h->done && (address.isNull() || h->address == address))
            ++n;
    for (const auto &[id, s] : m_pending)
        if (s && (address.isNull() || addressText(s->peerAddress()) == address))
            ++n;
    return n;
}

QString frmShip::localIP() const
{
    if (m_server)
        return addressText(m_server->serverAddress());
    return m_localIP;
}

qint32 frmShip::localPort() const
{
    if (m_server)
        return m_server->serverPort();
    return m_localPort;
}

void frmShip::linkUp()
{
    m_linkUp = true;
    ++m_linkSerial;
    m_itemsBeforeLogin = 0;
    m_handshakeLogged = false;
    m_tLogin->start(m_shared->limits.loginMs, false);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_localIP = addressText(m_socket->localAddress());
    m_localPort = m_socket->localPort();
    sFriendAddress = addressText(m_socket->peerAddress());
    lFriendPort = m_socket->peerPort();
    m_loggedIn = false;
    m_myTurn = false;
    m_owed = false;
    m_checkTicks = 0;
    m_tCheckConnect->start(CheckInterval, true);
    m_parser.reset();
}

// A link stands once both sides proved the key.
bool frmShip::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->isEncrypted();
}

void frmShip::setLoggedIn(bool on)
{
    m_loggedIn = on && m_linkUp;
    if (m_loggedIn)
        m_tLogin->stop();
}

void frmShip::onLoginTick()
{
    if (m_linkUp && !m_loggedIn)
        fault(QStringLiteral("not logged in within %1 ms").arg(m_shared->limits.loginMs));
}

void frmShip::attach(QSslSocket *socket)
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = socket;
    socket->setParent(this);
    connect(socket, &QSslSocket::encrypted, this, [this]() {
        if (!m_linkUp)
            onConnected();
    });
    connect(socket, &QSslSocket::disconnected, this, &frmShip::onDropped);
    connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::SslHandshakeFailedError && !m_handshakeLogged) {
            // Logged once until a link stands again: the retries would repeat it.
            m_handshakeLogged = true;
            qCInfo(lcShip) << "no link to" << sFriendAddress << lFriendPort
                           << ": the handshake failed (not the units' key?):" << m_socket->errorString();
        }
        if (m_linkUp && !isConnected())
            onDropped();
    });
    connect(socket, &QSslSocket::readyRead, this, &frmShip::onReadyRead);
}

// A connection attempt: nothing while connected or while an attempt is
// under way (for up to three retry ticks); otherwise a fresh socket (from the
// shared local address) towards the peer.
void frmShip::attempt()
{
    if (isConnected() || m_shutDown || m_shared->key.isEmpty())
        return;
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState && ++m_attemptTicks < AttemptTicks)
        return;
    m_attemptTicks = 0;
    auto *socket = new QSslSocket(this);
    LinkKey::prepare(socket, m_shared->key);
    attach(socket);
    if (!isAnyAddress(m_shared->localAddress))
        socket->bind(m_shared->localAddress, 0);
    ++m_attempts;
    socket->connectToHostEncrypted(sFriendAddress, quint16(lFriendPort));
}

bool frmShip::Accept(QSslSocket *socket)
{
    m_tConnect->stop();
    m_tCheckConnect->stop();
    m_resetWait->stop();
    m_hold->stop();
    m_tLogin->stop();
    socket->disconnect(this);
    attach(socket);
    if (!isConnected())
        return false;
    linkUp();
    return true;
}

void frmShip::firstTurn()
{
    m_myTurn = true;
    SendDataNow(false);
    // Bytes that came while the link waited to be taken over.
    if (isConnected() && m_socket->bytesAvailable() > 0)
        onReadyRead();
}

void frmShip::onRetryTick()
{
    ++retryCounter;
    if (isConnected()) {
        m_tConnect->stop();
        IsSay = true;
        retryCounter = 0;
        return;
    }
    // An outgoing link is tried again for as long as it is listed: a unit
    // that gave up its server or a unit it was sent to would stop
    // replicating for good.
    if (retryCounter > 1000)
        retryCounter = 0;
    attempt();
}

// Runs while the link stands. A link that has owed this side a frame for at
// least 30 s (the seventh tick since) is closed.
void frmShip::onCheckTick()
{
    if (m_owed && ++m_checkTicks >= CheckTicksToClose)
        fault(QStringLiteral("no frame for 30 s"));
}

void frmShip::onConnected()
{
    linkUp();
    StartSelect = QStringLiteral("Connect");
    // A link made again starts with nothing of the earlier one: what was
    // queued then, or while it was down, went with the link it was meant for.
    if (IsSay)
        InitializeDataIndex();
    IsSay = true;
    retryCounter = 0;
    // The accepting side speaks first: a frame is owed from now on.
    m_owed = true;
    say(QStringLiteral("Connect"));
}

// The peer closed or reset the link, or this side gave it up. An accepted
// link leaves the list; an outgoing one tries again 1000 ms later and then on
// the retry timer.
void frmShip::onDropped()
{
    if (!m_linkUp || m_shutDown)
        return;
    m_linkUp = false;
    m_myTurn = false;
    m_loggedIn = false;
    m_hold->stop();
    m_tCheckConnect->stop();
    m_tLogin->stop();
    dropReceiving();
    // Acknowledgements belong to the lost link; data items start again.
    std::erase_if(m_queue, [](const auto &item) { return item->iMessType == 2; });
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    say(QStringLiteral("Close"));
    if (m_shutDown)
        return;
    if (StartSelect != QLatin1String("Connect")) {
        say(QStringLiteral("Remove Ship"));
        return;
    }
    m_resetWait->start(ResetWait, false);
}

// A peer that broke the protocol, passed a bound, did not log in in time or
// fell silent: the link is closed as if the peer had closed it, and the
// reason logged (docs/network.md, "Logging").
void frmShip::fault(const QString &why)
{
    qCInfo(lcShip) << "closing the link to" << sFriendAddress << lFriendPort << ":" << why;
    onDropped();
}

void frmShip::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_tConnect->stop();
    m_tCheckConnect->stop();
    m_resetWait->stop();
    m_hold->stop();
    m_tLogin->stop();
    m_linkUp = false;
    if (m_server)
        m_server->close();
    for (auto &h : m_handshakes) {
        h->timer->stop();
        if (h->socket && !h->done) {
            h->socket->disconnect(this);
            h->socket->abort();
        }
    }
    for (auto &[id, s] : m_pending) {
        if (s)
            s->abort();
    }
    m_pending.clear();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    m_queue.clear();
    dropReceiving();
}

// --- queue -------------------------------------------------------------------

bool frmShip::SendTo(const QString &label, const QString &tag, const QString &other, const QString &path,
                     const QByteArray &bytes, qint16 rating, const QString &text)
{
    auto item = std::make_unique<clsSendData>();
    item->iMessType = 1;
    item->sLabel = label;
    item->iRating = rating;
    item->sTag = tag;
    item->sData = other;
    qint64 size = 0;
    if (label == QLatin1String("1")) {
        item->file = std::make_unique<QFile>(path);
        if (!item->file->open(QIODevice::ReadOnly) || item->file->isSequential())
            return false;
        size = item->file->size();
        item->sFile = path;
    } else {
        item->memory = bytes;
        item->text = text;
        size = bytes.size();
        // Texts and byte blocks are sent from memory; line 5 names a file of
        // the receive folder as a temporary file would be named.
        static quint64 serial = 0;
        item->sFile = m_shared->receiveFolder + QString::number(QDeadlineTimer::current().deadline())
            + QString::number(++serial) + QStringLiteral(".tmp");
    }
    if (size > INT32_MAX)
        return false;
    item->lFileSize = qint32(size);
    item->lPart = partCount(size);
    item->lPartNow = 1;
    item->lMyNumber = nextNumber();
    if (!loadPart(*item))
        return false;
    enqueue(std::move(item));
    // A side holding its turn sends what was queued meanwhile.
    if (m_myTurn && m_hold->isActive())
        SendDataNow(false);
    return true;
}

bool frmShip::loadPart(clsSendData &item)
{
    const qint64 length = partLength(item.lFileSize, item.lPartNow);
    if (length == 0) {
        item.PutByteData(QByteArray(1, '\0'));
        return true;
    }
    const qint64 offset = item.lPart == 1 ? 0 : partOffset(item.lPartNow);
    QByteArray bytes;
    if (item.file) {
        // Parts are read in order: the file stands at the next one already.
        if (item.file->pos() != offset && !item.file->seek(offset))
            return false;
        bytes = item.file->read(length);
    } else {
        bytes = item.memory.mid(offset, length);
    }
    if (bytes.size() != length)
        return false; // unreadable or shorter than when queued: the item is given up
    item.PutByteData(bytes);
    return true;
}

// The queue is kept in sending order: highest rating first, the earliest
// queued first among equal ratings.
void frmShip::enqueue(std::unique_ptr<clsSendData> item)
{
    const auto at = std::upper_bound(m_queue.begin(), m_queue.end(), item, [](const auto &a, const auto &b) {
        return a->iRating > b->iRating;
    });
    m_queue.insert(at, std::move(item));
}

int frmShip::GetFirstSendData() const
{
    for (size_t i = 0; i < m_queue.size(); ++i) {
        if (!m_queue[i]->IsWaitReply)
            return int(i + 1);
    }
    return 0;
}

void frmShip::InitializeDataIndex()
{
    m_queue.clear();
    dropReceiving();
}

void frmShip::removePartial(clsInfo &info)
{
    if (info.file && !info.file->fileName().isEmpty())
        info.file->remove();
}

void frmShip::dropReceiving()
{
    for (auto &info : m_receiving)
        removePartial(*info);
    m_receiving.clear();
}

// --- turns -------------------------------------------------------------------

void frmShip::takeTurn()
{
    m_myTurn = true;
    SendDataNow(true);
}

// One turn: the next eligible item, else (after holding the turn up to
// 200 ms for an item to be queued) an idle packet.
void frmShip::SendDataNow(bool holdWhenIdle)
{
    if (!m_myTurn || !isConnected() || m_shutDown)
        return;
    m_hold->stop();
    // One frame is in flight at a time: a peer that leaves much more unread
    // is not reading at all.
    if (m_socket->bytesToWrite() > m_shared->limits.unreadBytes)
        return fault(QStringLiteral("the peer leaves what it is sent unread"));
    if (const int first = GetFirstSendData()) {
        sendItem(size_t(first - 1));
        return;
    }
    if (holdWhenIdle) {
        m_hold->start(TurnHold, false);
        return;
    }
    writeFrame(IdlePacket);
}

void frmShip::writeFrame(const QByteArray &bytes)
{
    m_myTurn = false;
    m_owed = true;
    m_checkTicks = 0;
    m_socket->write(bytes);
    m_socket->flush();
}

void frmShip::sendItem(size_t index)
{
    clsSendData &item = *m_queue[index];
    Header h;
    h.messType = item.iMessType;
    h.number = item.iMessType == 2 ? item.lMyFriendNumber : item.lMyNumber;
    h.label = item.sLabel;
    h.rating = item.iRating;
    h.file = item.sFile;
    h.fileSize = item.lFileSize;
    h.parts = item.lPart;
    h.partNow = item.lPartNow;
    h.tag = item.sTag;
    h.data = item.sData;
    const QByteArray payload = item.GetByteData();
    writeFrame(FrameWriter::dataFrame(h, payload));

    const bool first = item.lPartNow == 1;
    const QString tag = item.sTag;
    const QString other = item.sData;
    QString text;
    if (first && item.sLabel == QLatin1String("0")) {
        // A text of one part is the text itself; else its first part decoded.
        text = vb::Trim(item.lPart == 1 && !item.text.isNull() ? item.text : Cp936::decode(payload));
    }
    if (item.iMessType == 2)
        m_queue.erase(m_queue.begin() + std::ptrdiff_t(index));
    else
        item.IsWaitReply = true;
    if (first)
        say(QStringLiteral("Send Start"), tag, other, text);
}

// --- receiving ---------------------------------------------------------------

void frmShip::onReadyRead()
{
    if (!m_socket || !m_linkUp)
        return;
    const QByteArray chunk = m_socket->readAll();
    if (!m_parser.feed(chunk) && m_linkUp)
        fault(m_parser.error());
}

void frmShip::onFrame(const Frame &frame)
{
    if (!m_linkUp || m_shutDown)
        return;
    m_owed = false;
    if (!frame.idle) {
        if (frame.header.isAcknowledgement())
            SetNext(frame.header);
        else
            onData(frame);
    }
    if (m_linkUp && !m_shutDown)
        takeTurn();
}

void frmShip::SetNext(const Header &ack)
{
    auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const auto &item) {
        return item->iMessType == 1 && item->lMyNumber == ack.number;
    });
    if (it == m_queue.end() || !(*it)->IsWaitReply || (*it)->lPartNow != ack.partNow)
        return;
    clsSendData &item = **it;
    if (item.lPartNow >= item.lPart) {
        const QString tag = item.sTag;
        const QString other = item.sData;
        m_queue.erase(it);
        say(QStringLiteral("Send End"), tag, other);
        return;
    }
    ++item.lPartNow;
    if (!loadPart(item)) {
        m_queue.erase(it);
        return;
    }
    item.IsWaitReply = false;
}

void frmShip::onData(const Frame &frame)
{
    const Header &h = frame.header;
    const bool text = h.label == QLatin1String("0");
    if (!text && h.label != QLatin1String("1") && h.label != QLatin1String("2"))
        return fault(QStringLiteral("unknown item kind"));
    if (h.fileSize < 0 || h.parts != partCount(h.fileSize) || h.partNow < 1 || h.partNow > h.parts)
        return fault(QStringLiteral("bad part numbers"));
    const qint64 expected = h.fileSize == 0 ? 1 : partLength(h.fileSize, h.partNow);
    if (frame.payload.size() != expected)
        return fault(QStringLiteral("part of the wrong size"));
    // Before the login a link takes the login exchange only: a few texts of
    // one part.
    if (!m_loggedIn) {
        if (!text || h.parts != 1)
            return fault(QStringLiteral("a file or an item of several parts before the login"));
        if (++m_itemsBeforeLogin > m_shared->limits.itemsBeforeLogin)
            return fault(QStringLiteral("more than %1 items before the login").arg(m_shared->limits.itemsBeforeLogin));
    }
    if (text && h.fileSize > MaxTextBytes)
        return fault(QStringLiteral("text too long"));

    auto it = std::find_if(m_receiving.begin(), m_receiving.end(),
                           [&](const auto &info) { return info->lMyFriendNumber == h.number; });
    if (it == m_receiving.end()) {
        if (h.partNow != 1)
            return fault(QStringLiteral("part without its item"));
        if (h.parts > 1 && int(m_receiving.size()) >= m_shared->limits.openItems)
            return fault(QStringLiteral("more than %1 items open at once").arg(m_shared->limits.openItems));
        auto info = std::make_unique<clsInfo>();
        info->lMyFriendNumber = h.number;
        m_receiving.push_back(std::move(info));
        it = m_receiving.end() - 1;
    } else if (h.partNow != (*it)->lPartNow + 1 || h.label != (*it)->sLabel || h.parts != (*it)->lPart
               || h.fileSize != (*it)->lFileSize) {
        return fault(QStringLiteral("part out of order"));
    }
    clsInfo &info = **it;
    info.sLabel = h.label;
    info.iRating = h.rating;
    info.sFile = h.file;
    info.lFileSize = h.fileSize;
    info.lPart = h.parts;
    info.lPartNow = h.partNow;
    info.sTag = h.tag;
    info.sData = h.data;
    info.PutByteData(frame.payload);

    const bool last = h.partNow == h.parts;
    bool written = true;
    QString result;
    if (text && !last) {
        qint64 held = frame.payload.size();
        for (const auto &open : m_receiving)
            held += open->text.size();
        if (held > m_shared->limits.openBytes)
            return fault(QStringLiteral("more than %1 bytes of texts open at once").arg(m_shared->limits.openBytes));
    }
    if (text) {
        if (h.fileSize > 0)
            info.text += frame.payload;
        if (last)
            result = Cp936::decode(info.text);
    } else {
        // Files and byte blocks are written under a name of our own and take
        // the sender's (plain) name only when complete.
        if (!info.file) {
            info.file = std::make_unique<QTemporaryFile>(m_shared->receiveFolder + QStringLiteral(".part-XXXXXX"));
            written = info.file->open();
        }
        if (written && h.fileSize > 0)
            written = info.file->write(frame.payload) == frame.payload.size();
        if (written && last) {
            written = info.file->flush();
            info.file->close();
            bool renamed = false;
            for (int i = 0; written && !renamed && i < 5; ++i) {
                result = FileNames::uniquePathIn(m_shared->receiveFolder, h.file);
                renamed = info.file->rename(result);
            }
            written = written && renamed;
            if (written)
                info.file->setAutoRemove(false);
            if (written && h.file.split(QRegularExpression(QStringLiteral("[/\\\\]"))).contains(QStringLiteral("..")))
                qCInfo(lcShip) << "a file from" << sFriendAddress << lFriendPort << "named" << h.file
                               << "leads out of the receive folder: kept inside it as" << result;
        }
    }
    if (!written) {
        // Not acknowledged: the sender's item waits, nothing half written stays.
        removePartial(info);
        m_receiving.erase(it);
        return;
    }

    auto ack = std::make_unique<clsSendData>();
    const Header a = FrameWriter::acknowledgementOf(h);
    ack->iMessType = 2;
    ack->lMyFriendNumber = h.number;
    ack->sLabel = a.label;
    ack->iRating = a.rating;
    ack->sFile = a.file;
    ack->lFileSize = 0;
    ack->lPart = a.parts;
    ack->lPartNow = a.partNow;
    ack->sTag = a.tag;
    ack->sData = a.data;

    if (last) {
        const QString label = info.sLabel;
        const QString tag = info.sTag;
        const QString other = info.sData;
        m_receiving.erase(it);
        // The owner may refuse the item from its handler (it could not take
        // it): then no acknowledgement goes, and the sender keeps the item.
        const bool outer = m_shared->refuseArrival;
        m_shared->refuseArrival = false;
        say(QStringLiteral("Message"), label, tag, other, result);
        const bool refused = m_shared->refuseArrival;
        m_shared->refuseArrival = outer;
        if (refused || m_shutDown || !m_linkUp)
            return;
    }
    enqueue(std::move(ack));
}
