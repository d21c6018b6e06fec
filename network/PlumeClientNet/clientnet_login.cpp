// Logins between units and with the supplier's server, and the supplier's
// commands.
//
// A unit logs in to the supplier's server with 110 (answered by 120), to its
// proxy server with 150-160-151 (a client unit), and to a unit it was sent
// to with 130-140-131 (170-180 for a client unit, identities only). Each link
// has one login exchange (LoginExchange, which checks every proof); the
// answering side writes nothing, admits nobody and drops no duplicate before
// the closing message (131, 151) has proved a live caller over its own
// nonce. A message that does not fit the exchange, a wrong proof, or a login
// that does not complete in time closes the link (logged); the next link
// starts afresh.

#include "clientnet.h"

#include "netsettings.h"
#include "recordtext.h"

#include "network/KVTnetShipping/clsnetship.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

namespace {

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

// The wait of the link's login ends.
void ClientNet::endLoginWait(int index)
{
    ShipCall *e = entryAt(index);
    if (!e)
        return;
    for (auto it = e->jobs.begin(); it != e->jobs.end();) {
        Worker *w = it->second;
        ++it;
        if (w->kind() == WorkerKind::Login)
            releaseWorker(w);
    }
}

// Sends a message of the login exchange (bare code, rating 5) and, unless the
// exchange is done with it, waits for the answer on a login worker: when the
// wait expires the link is closed.
bool ClientNet::sendLogin(int index, const LoginExchange::Message &m, bool wait)
{
    ShipCall *e = entryAt(index);
    if (!e || !m_ship)
        return false;
    endLoginWait(index);
    if (!wait)
        return m_ship->Send(e->sIpAddress, e->lPort, m.code, m.other, m.data, workerRow(WorkerKind::Login).rating);
    Worker *w = newWorker(WorkerKind::Login, index, m.code);
    w->wireTag = m.code;
    if (send(w, m.data, m.other))
        return true;
    releaseWorker(w);
    return false;
}

// A login this side starts on a connection that has come up.
void ClientNet::startLogin(int index, const QString &code)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    if (!e || c.networkId.isEmpty())
        return;
    if (code == QLatin1String("110")) {
        const std::optional<UnitDirectory::OwnUnit> own = UnitDirectory::ownUnit(cn());
        if (!own || index != 0)
            return;
        e->supplierLogin = true;
        const QString data = QStringList{own->NetID, own->Apply, QStringLiteral("2"), QStringLiteral("1"),
                                         QStringLiteral("55")}
                                 .join(QLatin1Char('~'));
        sendLogin(index, {code, data, QString()}, true);
        return;
    }
    QString data;
    if (code == QLatin1String("150")) {
        const std::optional<UnitDirectory::OwnUnit> own = UnitDirectory::ownUnit(cn());
        if (!own || index != 0)
            return;
        data = QStringList{own->UnitID, own->Unit, own->NetID, own->ApplyNumber, own->ApplyID}.join(QLatin1Char('~'));
    } else {
        data = loginIdentity();
    }
    const std::optional<LoginExchange::Message> m = e->login.request(code, data);
    if (m)
        sendLogin(index, *m, true);
}

// A login code arrived on a link: it must fit the link's exchange.
void ClientNet::loginMessage(int index, const QString &code, const QString &data, const QString &other)
{
    ShipCall *e = entryAt(index);
    LoginExchange &x = e->login;
    LoginExchange::Result r = LoginExchange::Result::Unexpected;
    if (LoginExchange::isRequest(code))
        r = x.takeRequest(code, data, other);
    else if (LoginExchange::isAnswer(code))
        r = x.takeAnswer(code, data, other);
    else if (LoginExchange::isClosing(code))
        r = x.takeClosing(code, data, other);
    if (r == LoginExchange::Result::WrongProof)
        return refuseLink(index, QStringLiteral("login %1 with a wrong proof").arg(code));
    if (r == LoginExchange::Result::Unexpected)
        return refuseLink(index, QStringLiteral("login %1 that does not fit this link's login").arg(code));

    const QStringList f = trimmedFields(data);
    if (code == QLatin1String("130") || code == QLatin1String("170"))
        return answerRequest(index, code, f);
    if (code == QLatin1String("150"))
        return answer150(index, f);
    if (code == QLatin1String("140") || code == QLatin1String("180"))
        return takeAnswer(index, code, f);
    if (code == QLatin1String("160"))
        return take160(index, f);
    takeClosing(index, code, f);
}

// The caller of 130 or 170: answered once the caller is a unit this one
// knows; for 130 nothing is written before its 131.
void ClientNet::answerRequest(int index, const QString &code, const QStringList &f)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    if (c.networkId.isEmpty() || f.size() < 5 || f.at(2).isEmpty() || sameId(f.at(2), c.companyId))
        return refuseLink(index, QStringLiteral("login %1 without a unit's identity").arg(code));
    if (!UnitDirectory::peerKnown(cn(), f))
        return refuseLink(index, QStringLiteral("login %1 of unit %2, which this unit does not know").arg(code, f.at(2)));
    if (code == QLatin1String("170")) {
        // Identities only: the caller's is stored, this one's sent.
        {
            Transaction tx(cn());
            if (!UnitDirectory::storePeerIdentity(cn(), c, f, m_catalog.allTablesPermission(true)))
                return refuseLink(index, QStringLiteral("login 170 of unit %1, which this unit does not know").arg(f.at(2)));
            tx.commit();
        }
        e->NetID = f.at(0);
        e->Unit = f.at(1);
        e->UnitID = f.at(2);
        e->Apply = f.at(3);
        // The link carries nothing, but it is no stranger's.
        m_ship->SetLoggedIn(e->sIpAddress, e->lPort);
        if (const std::optional<LoginExchange::Message> m = e->login.answer(loginIdentity()))
            sendLogin(index, *m, false);
        return;
    }
    e->loginFields = f;
    if (const std::optional<LoginExchange::Message> m = e->login.answer(loginIdentity()))
        sendLogin(index, *m, true);
}

// A client unit at its proxy server: answered with 160 when it may be
// admitted; admitted on its 151.
void ClientNet::answer150(int index, const QStringList &f)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    if (!c.isProxy() || c.networkId.isEmpty() || f.size() < 5 || !UnitDirectory::mayAdmitClientUnit(cn(), c, f))
        return refuseLink(index, QStringLiteral("login 150 of a client unit this unit does not admit (%1)")
                                     .arg(f.value(0)));
    e->loginFields = f;
    const QString answer = QStringList{c.companyName, c.companyId, c.netRole}.join(QLatin1Char('~'));
    if (const std::optional<LoginExchange::Message> m = e->login.answer(answer))
        sendLogin(index, *m, true);
}

// The caller's side of 130 and 170: the unit it connected to answered.
void ClientNet::takeAnswer(int index, const QString &code, const QStringList &f)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    if (f.size() < 5 || f.at(2).isEmpty() || sameId(f.at(2), c.companyId))
        return refuseLink(index, QStringLiteral("answer %1 without a unit's identity").arg(code));
    bool stored = false;
    {
        Transaction tx(cn());
        stored = UnitDirectory::storeAnswerIdentity(cn(), c, f, m_catalog.allTablesPermission(c.isProxy()));
        tx.commit();
    }
    if (!stored)
        return refuseLink(index, QStringLiteral("answer %1 of unit %2, which this unit does not know").arg(code, f.at(2)));
    e->UnitID = f.at(2);
    e->Unit = f.at(1);
    e->Apply = f.at(3);
    e->NetID = f.at(0);
    if (code == QLatin1String("180")) {
        // Identities only: such a connection carries nothing.
        endLoginWait(index);
        m_ship->SetLoggedIn(e->sIpAddress, e->lPort);
        return;
    }
    const std::optional<LoginExchange::Message> m = e->login.closing(c.companyId);
    completeLogin(index);
    closeDuplicateConnection(f.at(2), index);
    startAfterLogin(index, m, f.at(2));
}

// The client unit's side: its proxy server answered 150.
void ClientNet::take160(int index, const QStringList &f)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    if (f.size() < 3 || f.at(1).isEmpty())
        return refuseLink(index, QStringLiteral("answer 160 without a unit's identity"));
    {
        Transaction tx(cn());
        UnitDirectory::storeProxyServer(cn(), c, f, m_catalog.allTablesPermission(true));
        tx.commit();
    }
    e->UnitID = f.at(1);
    e->Apply = f.at(2);
    e->Unit = f.at(0);
    e->NetID = c.networkId;
    const std::optional<LoginExchange::Message> m = e->login.closing(c.companyId);
    completeLogin(index);
    if (f.at(1) != c.serverUnitId)
        setServerUnitId(f.at(1));
    showPopup(QStringLiteral("登陆成功！"), 3000, 0, 2);
    startAfterLogin(index, m, f.at(1));
}

// The calling side, logged in: its closing message (when its exchange has
// one), then its unit list; the queue may go, and the 212 hand-over is owed
// once it is empty.
void ClientNet::startAfterLogin(int index, const std::optional<LoginExchange::Message> &closing, const QString &unitId)
{
    if (closing)
        sendLogin(index, *closing, false);
    sendUnitList(unitId, index, QStringLiteral("2"));
    ShipCall *e = entryAt(index);
    if (!e)
        return;
    e->SendBackTag = true;
    e->mayFlush = true;
    flushQueue(index);
}

// The answering side of 130 and 150: the caller proved itself with its
// closing message; now it is stored (or admitted).
void ClientNet::takeClosing(int index, const QString &code, const QStringList &f)
{
    ShipCall *e = entryAt(index);
    const UnitContext c = ctx();
    const QStringList identity = e->loginFields;
    endLoginWait(index);
    if (code == QLatin1String("131")) {
        if (f.isEmpty() || !sameId(f.first(), identity.value(2)))
            return refuseLink(index, QStringLiteral("closing 131 of another unit than the caller"));
        bool stored = false;
        {
            Transaction tx(cn());
            stored = UnitDirectory::storePeerIdentity(cn(), c, identity, m_catalog.allTablesPermission(true));
            tx.commit();
        }
        if (!stored)
            return refuseLink(index, QStringLiteral("closing 131 of a unit this unit does not know"));
        e->NetID = identity.at(0);
        e->Unit = identity.at(1);
        e->UnitID = identity.at(2);
        e->Apply = identity.at(3);
        closeDuplicateConnection(e->UnitID, index);
        completeLogin(index);
        sendUnitList(e->UnitID, index, QStringLiteral("2"));
        return;
    }
    // 151: the proxy server's side.
    if (!c.isProxy() || c.networkId.isEmpty() || f.isEmpty() || !sameId(f.first(), identity.value(0)))
        return refuseLink(index, QStringLiteral("closing 151 of another unit than the caller"));
    {
        Transaction tx(cn());
        if (!UnitDirectory::mayAdmitClientUnit(cn(), c, identity))
            return refuseLink(index, QStringLiteral("closing 151 of a client unit this unit does not admit"));
        UnitDirectory::admitClientUnit(cn(), c, identity, m_catalog.allTablesPermission(true));
        tx.commit();
    }
    closeDuplicateConnection(identity.at(0), index);
    e->NetID = c.networkId;
    e->UnitID = identity.at(0);
    e->Apply = QStringLiteral("3");
    completeLogin(index);
    sendUnitList(e->UnitID, index, QStringLiteral("2"));
}

// The supplier's server answered 110 on the server connection.
void ClientNet::take120(int index, const QString &data)
{
    ShipCall *e = entryAt(index);
    if (index != 0 || !e->supplierLogin || e->supplierAnswered)
        return refuseLink(index, QStringLiteral("answer 120 that no login of this link waits for"));
    e->supplierAnswered = true;
    endLoginWait(index);
    // The supplier's server proved the key of the link: it may stay.
    m_ship->SetLoggedIn(e->sIpAddress, e->lPort);
    showPopup(QStringLiteral("登陆成功！"), 3000, 0, 2);
    const QStringList f = trimmedFields(data);
    if (!f.isEmpty())
        setServerUnitId(f.first());
    e->NetID = QStringLiteral("server");
}

void ClientNet::completeLogin(int index)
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
