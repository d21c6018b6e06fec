// Logins between units and with the supplier's server, and the supplier's
// commands.
//
// A unit logs in to the supplier's server with 110 (answered by 120), to its
// proxy server with 150-160-151 (a client unit), and to a unit it was sent
// to with 130-140-131 (170-180 for a client unit, identities only). Every
// message of the three-way logins is signed (LoginAuth); the answering side
// writes nothing, admits nobody and drops no duplicate before the closing
// message (131, 151) has proved a live caller over its own nonce.

#include "clientnet.h"

#include "loginauth.h"
#include "netsettings.h"
#include "recordtext.h"

#include "network/KVTnetShipping/clsnetship.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

namespace {

const QString AllLoginCodes = QStringLiteral("110;120;130;140;131;150;160;170;180");

QStringList trimmedFields(const QString &data)
{
    QStringList f = RecordText::fields(data);
    for (QString &s : f)
        s = vb::Trim(s);
    return f;
}

bool sameId(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString ClientNet::loginIdentity() const
{
    const UnitContext c = ctx();
    return QStringList{c.networkId, c.companyName, c.companyId, c.netRole, c.networkName}.join(QLatin1Char('~'));
}

// A login this side starts on a connection that has come up.
void ClientNet::startLogin(int index, const QString &code)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    if (!e || c.networkId.isEmpty())
        return;
    const QString secret = NetSettings::secret();
    if (code == QLatin1String("110")) {
        const std::optional<UnitDirectory::OwnUnit> own = UnitDirectory::ownUnit(cn());
        if (!own || index != 0)
            return;
        Worker *w = newWorker(WorkerKind::Login, index, code);
        w->wireTag = code;
        w->awaited = QStringLiteral("120");
        e->AddEventLabel(QStringLiteral("110;120;"));
        const QString data = QStringList{own->NetID, own->Apply, QStringLiteral("2"), QStringLiteral("1"),
                                         QStringLiteral("55")}
                                 .join(QLatin1Char('~'));
        if (!send(w, data)) {
            e->DelEventLabel(QStringLiteral("110;120"));
            releaseWorker(w);
        }
        return;
    }
    // Without the secret of the units nobody logs in.
    if (secret.isEmpty())
        return;
    QString data, answer, labels;
    if (code == QLatin1String("150")) {
        const std::optional<UnitDirectory::OwnUnit> own = UnitDirectory::ownUnit(cn());
        if (!own || index != 0)
            return;
        data = QStringList{own->UnitID, own->Unit, own->NetID, own->ApplyNumber, own->ApplyID}.join(QLatin1Char('~'));
        answer = QStringLiteral("160");
        labels = QStringLiteral("150;160;");
    } else if (code == QLatin1String("130") || code == QLatin1String("170")) {
        data = loginIdentity();
        answer = code == QLatin1String("130") ? QStringLiteral("140") : QStringLiteral("180");
        labels = answer + QLatin1Char(';');
    } else {
        return;
    }
    Worker *w = newWorker(WorkerKind::Login, index, code);
    w->wireTag = code;
    w->awaited = answer;
    w->nonces = {LoginAuth::newNonce()};
    e->AddEventLabel(labels);
    if (!send(w, data, LoginAuth::sign(secret, code, data, {}, w->nonces.first()))) {
        e->DelEventLabel(labels);
        releaseWorker(w);
    }
}

// An awaited login code arrived: the worker whose exchange it signs takes it.
void ClientNet::loginReply(int index, const QString &code, const QString &data, const QString &other)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    const QString secret = NetSettings::secret();
    Worker *w = nullptr;
    QString nonce;
    for (const auto &[job, candidate] : e->jobs) {
        if (candidate->awaited != code)
            continue;
        if (code == QLatin1String("120")
            || LoginAuth::verify(secret, code, data, candidate->nonces, other, &nonce)) {
            w = candidate;
            break;
        }
    }
    if (!w)
        return;
    const QStringList f = trimmedFields(data);
    const QStringList nonces = w->nonces + QStringList{nonce};
    const QString allGranted = m_catalog.allTablesPermission(true);

    if (code == QLatin1String("120")) {
        if (index == 0) {
            showPopup(QStringLiteral("登陆成功！"), 3000, 0, 2);
            if (!f.isEmpty())
                setServerUnitId(f.first());
            e->NetID = QStringLiteral("server");
        }
        e->DelEventLabel(AllLoginCodes);
        releaseWorker(w);
        return;
    }

    if (code == QLatin1String("160")) {
        // The client unit's side: its proxy server answered.
        e->DelEventLabel(AllLoginCodes);
        releaseWorker(w);
        if (f.size() < 3)
            return;
        {
            Transaction tx(cn());
            UnitDirectory::storeProxyServer(cn(), c, f, allGranted);
            tx.commit();
        }
        e->UnitID = f.at(1);
        e->Apply = f.at(2);
        e->Unit = f.at(0);
        e->NetID = c.networkId;
        completeLogin(index, true);
        if (f.at(1) != c.serverUnitId)
            setServerUnitId(f.at(1));
        showPopup(QStringLiteral("登陆成功！"), 3000, 0, 2);
        const QString n = LoginAuth::newNonce();
        m_ship->Send(e->sIpAddress, e->lPort, QStringLiteral("151"), LoginAuth::sign(secret, QStringLiteral("151"), c.companyId, nonces, n),
                     c.companyId, 5);
        sendUnitList(f.at(1), index, QStringLiteral("2"));
        e->SendBackTag = true;
        e->mayFlush = true;
        flushQueue(index);
        return;
    }

    if (code == QLatin1String("140") || code == QLatin1String("180")) {
        // The caller's side: the unit it connected to answered.
        e->DelEventLabel(AllLoginCodes);
        releaseWorker(w);
        if (f.size() < 5 || f.at(2).isEmpty() || sameId(f.at(2), c.companyId))
            return;
        bool stored = false;
        {
            Transaction tx(cn());
            stored = UnitDirectory::storeAnswerIdentity(cn(), c, f, m_catalog.allTablesPermission(c.isProxy()));
            tx.commit();
        }
        if (!stored)
            return;
        e->UnitID = f.at(2);
        e->Unit = f.at(1);
        e->Apply = f.at(3);
        e->NetID = f.at(0);
        if (code == QLatin1String("180"))
            return; // identities only: such a connection carries nothing
        completeLogin(index, true);
        closeDuplicateConnection(f.at(2), index);
        const QString n = LoginAuth::newNonce();
        m_ship->Send(e->sIpAddress, e->lPort, QStringLiteral("131"), LoginAuth::sign(secret, QStringLiteral("131"), c.companyId, nonces, n),
                     c.companyId, 5);
        sendUnitList(f.at(2), index, QStringLiteral("2"));
        e->SendBackTag = true;
        e->mayFlush = true;
        flushQueue(index);
        return;
    }

    if (code == QLatin1String("131")) {
        // The answering side: the caller proved itself; now it is stored.
        const QStringList identity = w->fields;
        e->DelEventLabel(QStringLiteral("130;131"));
        releaseWorker(w);
        if (f.isEmpty() || !sameId(f.first(), identity.value(2)))
            return;
        bool stored = false;
        {
            Transaction tx(cn());
            stored = UnitDirectory::storePeerIdentity(cn(), c, identity, allGranted);
            tx.commit();
        }
        if (!stored)
            return;
        e->NetID = identity.at(0);
        e->Unit = identity.at(1);
        e->UnitID = identity.at(2);
        e->Apply = identity.at(3);
        closeDuplicateConnection(e->UnitID, index);
        completeLogin(index, false);
        sendUnitList(e->UnitID, index, QStringLiteral("2"));
        return;
    }

    if (code == QLatin1String("151")) {
        // The proxy server's side: the client unit proved itself.
        const QStringList client = w->fields;
        e->DelEventLabel(QStringLiteral("150;151"));
        releaseWorker(w);
        if (!c.isProxy() || c.networkId.isEmpty() || f.isEmpty() || !sameId(f.first(), client.value(0)))
            return;
        {
            Transaction tx(cn());
            if (!UnitDirectory::mayAdmitClientUnit(cn(), c, client))
                return;
            UnitDirectory::admitClientUnit(cn(), c, client, allGranted);
            tx.commit();
        }
        closeDuplicateConnection(client.at(0), index);
        e->NetID = c.networkId;
        e->UnitID = client.at(0);
        e->Apply = QStringLiteral("3");
        completeLogin(index, false);
        sendUnitList(e->UnitID, index, QStringLiteral("2"));
    }
}

// The caller of 130: answered with 140 once its message checks and the
// caller is a unit this one knows; nothing is written before its 131.
void ClientNet::answer130(int index, const QString &data, const QString &other)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    const QString secret = NetSettings::secret();
    QString nonce;
    if (c.networkId.isEmpty() || !LoginAuth::verify(secret, QStringLiteral("130"), data, {}, other, &nonce))
        return;
    const QStringList f = trimmedFields(data);
    if (f.size() < 5 || f.at(2).isEmpty() || sameId(f.at(2), c.companyId) || !UnitDirectory::peerKnown(cn(), f))
        return;
    Worker *w = newWorker(WorkerKind::Login, index, QStringLiteral("140"));
    w->wireTag = QStringLiteral("140");
    w->awaited = QStringLiteral("131");
    w->fields = f;
    w->nonces = {nonce, LoginAuth::newNonce()};
    e->AddEventLabel(QStringLiteral("130;131;"));
    const QString identity = loginIdentity();
    if (!send(w, identity, LoginAuth::sign(secret, QStringLiteral("140"), identity, {nonce}, w->nonces.at(1)))) {
        e->DelEventLabel(QStringLiteral("130;131"));
        releaseWorker(w);
    }
}

// 170 exchanges identities only: the caller's is stored, this one's sent.
void ClientNet::answer170(int index, const QString &data, const QString &other)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    const QString secret = NetSettings::secret();
    QString nonce;
    if (c.networkId.isEmpty() || !LoginAuth::verify(secret, QStringLiteral("170"), data, {}, other, &nonce))
        return;
    const QStringList f = trimmedFields(data);
    if (f.size() < 5 || f.at(2).isEmpty() || sameId(f.at(2), c.companyId))
        return;
    {
        Transaction tx(cn());
        if (!UnitDirectory::storePeerIdentity(cn(), c, f, m_catalog.allTablesPermission(true)))
            return;
        tx.commit();
    }
    e->NetID = f.at(0);
    e->Unit = f.at(1);
    e->UnitID = f.at(2);
    e->Apply = f.at(3);
    Worker *w = newWorker(WorkerKind::Login, index, QStringLiteral("180"));
    w->wireTag = QStringLiteral("180");
    e->AddEventLabel(QStringLiteral("170;180;"));
    const QString identity = loginIdentity();
    const QString n = LoginAuth::newNonce();
    if (!send(w, identity, LoginAuth::sign(secret, QStringLiteral("180"), identity, {nonce}, n))) {
        e->DelEventLabel(QStringLiteral("170;180"));
        releaseWorker(w);
    }
}

// A client unit at its proxy server: answered with 160 when it may be
// admitted; admitted on its 151.
void ClientNet::answer150(int index, const QString &data, const QString &other)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    const QString secret = NetSettings::secret();
    QString nonce;
    if (!c.isProxy() || c.networkId.isEmpty()
        || !LoginAuth::verify(secret, QStringLiteral("150"), data, {}, other, &nonce))
        return;
    const QStringList f = trimmedFields(data);
    if (f.size() < 5 || !UnitDirectory::mayAdmitClientUnit(cn(), c, f))
        return;
    Worker *w = newWorker(WorkerKind::ProxyLogin, index, QStringLiteral("160"));
    w->wireTag = QStringLiteral("160");
    w->awaited = QStringLiteral("151");
    w->fields = f;
    w->nonces = {nonce, LoginAuth::newNonce()};
    e->AddEventLabel(QStringLiteral("150;151;"));
    const QString answer = QStringList{c.companyName, c.companyId, c.netRole}.join(QLatin1Char('~'));
    if (!send(w, answer, LoginAuth::sign(secret, QStringLiteral("160"), answer, {nonce}, w->nonces.at(1)))) {
        e->DelEventLabel(QStringLiteral("150;151"));
        releaseWorker(w);
    }
}

void ClientNet::completeLogin(int index, bool)
{
    ShipCall *e = entryAt(index);
    e->IsSucceedLogin = true;
    if (m_ship)
        m_ship->SetLoggedIn(e->sIpAddress, e->lPort);
}

void ClientNet::supplierCommand(const QString &code, const QString &data)
{
    ShipCall *e = entryAt(0);
    const QStringList f = trimmedFields(data);
    if (code == QLatin1String("123")) {
        if (!f.isEmpty())
            setServerUnitId(f.first());
        return;
    }
    if (f.size() < 2)
        return;
    {
        Transaction tx(cn());
        UnitDirectory::storeUnitAddress(cn(), f.at(0), f.at(1));
        tx.commit();
    }
    if (code == QLatin1String("121")) {
        m_ship->Send(e->sIpAddress, e->lPort, QStringLiteral("111"), QString(), f.at(1) + QLatin1Char('~') + f.value(2), 5);
    } else if (!QHostAddress(f.at(1)).isNull()) {
        m_ship->Start(SelectStart::Connect, f.at(1), NetSettings::port());
    }
}

// 152 between logged-in units: 162 goes to the connection named, telling
// who asked.
void ClientNet::proxy152(int index, const QString &data)
{
    ShipCall *e = entryAt(index);
    const QStringList f = trimmedFields(data);
    if (f.isEmpty() || !ctx().isProxy())
        return;
    ShipCall *target = entryAt(int(vb::Val(f.first())));
    if (!target || !target->IsSucceedLogin)
        return;
    m_ship->Send(target->sIpAddress, target->lPort, QStringLiteral("162"), QString(),
                 QStringList{e->UnitID, e->sIpAddress, QString::number(e->lPort)}.join(QLatin1Char('~')), 5);
}

// The unit this one sends its records to. When it becomes another unit the
// records waiting for the former one wait for the new one; when this unit
// becomes the top they stay for the former one.
void ClientNet::setServerUnitId(const QString &newId)
{
    const QString id = vb::Trim(newId);
    if (id.isEmpty())
        return;
    const std::optional<UnitDirectory::OwnUnit> own = UnitDirectory::ownUnit(cn());
    if (!own || own->NetID.isEmpty() || id == own->ServerID)
        return;
    const UnitContext c = ctx();
    {
        Transaction tx(cn());
        if (!own->ServerID.isEmpty() && !sameId(id, c.companyId))
            Outbox::readdress(cn(), own->ServerID, id);
        UnitDirectory::setOwnServerId(cn(), id);
        tx.commit();
    }
    setSys(HubSys::ServerUnitId, Variant(id));
    kick({id});
}

void ClientNet::changeServerId(const QString &newId)
{
    const UnitContext c = ctx();
    ShipCall *e = entryAt(0);
    if (c.netRole != QLatin1String("2") || c.companyId != c.serverUnitId || newId.isEmpty() || !e || !m_ship)
        return;
    m_ship->Send(e->sIpAddress, e->lPort, QStringLiteral("112"), QString(), newId, 5);
}
