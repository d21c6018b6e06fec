#pragma once
// The unit directory (Login_Unit) and the own unit's row (Login_Self): who
// the other units are, where they belong, whether they are online, the
// unit records and status texts of code 210, the target sets of records and
// the route of a record to one unit.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;
namespace Replication {
class Catalog;
}

// The own unit's values as the hub holds them.
struct UnitContext
{
    QString superiorUnitName, superiorUnitId, networkName, networkId, companyName, companyId, operatorName,
        netRole, serverUnitId;
    bool isTop() const { return serverUnitId == companyId; }
    bool isProxy() const { return netRole == QLatin1String("2"); }
    bool isClientUnit() const { return netRole == QLatin1String("3"); }
};

namespace UnitDirectory {

struct Unit
{
    QString UnitID, Unit, NetID, Netmc, Apply, Sjdw, TopID, tel, dz, Address, inline_, UserName, CommPower,
        ApplyNumber, ApplyID;
    bool online() const { return inline_ == QLatin1String("1"); }
};

// The own unit's row of Login_Self (trimmed temp "1").
struct OwnUnit
{
    QString UnitID, Unit, NetID, Netmc, Sjdw, TopID, tel, dz, Apply, ServerID, pathname, ApplyNumber, ApplyID;
};
std::optional<OwnUnit> ownUnit(Connection &cn);
void setOwnServerId(Connection &cn, const QString &serverId);

std::optional<Unit> find(Connection &cn, const QString &unitId);
QList<Unit> all(Connection &cn);

// Every unit offline, without address and user; rows without a network go.
void resetUnitStatus(Connection &cn);

// A unit record: eleven name and value pairs, joined by "~".
QString unitRecord(const Unit &u);
// The own unit's record (online, with the operator's name); "" without an
// own row.
QString ownUnitRecord(Connection &cn, const UnitContext &ctx);
// A unit status text: "unit id~word".
QString statusText(const QString &unitId, const QString &word);

// Applies a unit record or a status text. A record writes only the eleven
// columns of a unit record; a new unit gets `newCommPower`. The own unit is
// never stored from a peer's list. True when the text named a unit other
// than this one (whether or not anything changed).
bool applyUnitText(Connection &cn, const UnitContext &ctx, const QString &text, const QString &newCommPower);

// The units a unit text is passed on to (mode "1") or a logged-in peer is
// sent (mode "2"), never the peer itself.
QList<Unit> unitListTargets(Connection &cn, const UnitContext &ctx, const Unit &peer, const QString &mode);

// Receivers of a record: "CLIENT" every proxy-server unit, "SERVERID" the
// server unit, "LAN" the client units of the own network; rows with a unit
// id and a network id, never this unit.
QList<Unit> targetSet(Connection &cn, const UnitContext &ctx, const QString &set);

// The next unit on the way to `destination` ("" when there is no route);
// never this unit itself.
QString routeToUnit(Connection &cn, const UnitContext &ctx, const QString &destination);
QString proxyOfNetwork(Connection &cn, const QString &networkId);

// The supplier's server told where a unit is.
void storeUnitAddress(Connection &cn, const QString &unitId, const QString &address);

// Login: the identity fields (NetID, Unit, UnitID, Apply, Netmc) of a peer.
// `peerKnown` tells whether the row of the unit exists; the store functions
// write it (false when it is missing).
bool peerKnown(Connection &cn, const QStringList &identity);
bool storePeerIdentity(Connection &cn, const UnitContext &ctx, const QStringList &identity, const QString &allGranted);
bool storeAnswerIdentity(Connection &cn, const UnitContext &ctx, const QStringList &identity,
                         const QString &newCommPower);
// The proxy server's 160 fields (CompanyName, CompanyId, NetRole).
void storeProxyServer(Connection &cn, const UnitContext &ctx, const QStringList &fields, const QString &allGranted);
// A client unit's 150 fields (UnitID, Unit, NetID, ApplyNumber, ApplyID):
// whether it may be admitted, and admitting it.
bool mayAdmitClientUnit(Connection &cn, const UnitContext &ctx, const QStringList &fields);
void admitClientUnit(Connection &cn, const UnitContext &ctx, const QStringList &fields, const QString &allGranted);

} // namespace UnitDirectory
