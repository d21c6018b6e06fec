/*
 * Builds a branch network of unit processes on loopback addresses and plays the server that its
 * role "2" units are first pointed at. The Network constructor settles an address block and a
 * port, starts the supplier there, then fills each requested unit's database and the supplier's
 * routes. No unit process starts before startAll(), so a test can still add rows that the units
 * will find at their first start.
 */
#include "unitnetwork.h"

#include <QRandomGenerator>

namespace UnitNetwork {

const QString Secret = QStringLiteral("units-secret");
const QString AllTables = QStringLiteral(";warehouse=1;BaseHp=1;BaseDw=1;BaseCk=1;BaseZY=1;BaseJhLx=1;BaseHjkm=1;");

Supplier::Supplier(const QString &address, quint16 port) : fake(address, {}, Secret)
{
    fake.listen(port);
    // The callback keeps this Supplier's address, so the object must stay where it was built;
    // Network holds it through a unique_ptr.
    fake.onArrival = [this](const FakeUnit::Arrival &a) {
        if (a.code() != QLatin1String("110"))
            return;
        const auto it = byAddress.find(a.address);
        if (it == byAddress.end())
            return;
        const Route &r = it->second;
        fake.sendTo(a.address, a.port, QStringLiteral("120"), r.serverId + QStringLiteral("~x"));
        fake.ship.SetLoggedIn(a.address, a.port);
        if (!r.connectTo.isEmpty())
            fake.sendTo(a.address, a.port, QStringLiteral("122"), r.serverId + QLatin1Char('~') + r.connectTo);
    };
}

const QList<Unit> &tree()
{
    static const QList<Unit> units = {
        {"T", 2, "NT", "2", "T"}, {"P", 3, "NP", "2", "T"}, {"Q", 4, "NQ", "2", "T"},
        {"C", 5, "NP", "3", "P"}, {"D", 6, "NQ", "3", "Q"},
    };
    return units;
}

Network::Network(const QStringList &ids, quint16 fixedPort)
{
    QRandomGenerator *random = QRandomGenerator::global();
    block = QStringLiteral("127.%1.%2.").arg(random->bounded(1, 255)).arg(random->bounded(0, 256));
    // Every address of the tree is checked, even for units not in `ids`, since all of them share
    // the one port.
    QStringList addresses{address(QStringLiteral("S"))};
    for (const Unit &u : tree())
        addresses << address(u.id);
    port = fixedPort ? fixedPort : UnitProcess::freePort(addresses);
    supplier = std::make_unique<Supplier>(address(QStringLiteral("S")), port);
    for (const Unit &u : tree()) {
        if (!ids.contains(u.id))
            continue;
        UnitProcess::Identity identity{u.id, QStringLiteral("单位") + u.id, u.net, QStringLiteral("网") + u.net,
                                       u.role, u.server, QStringLiteral("A") + u.id, QStringLiteral("B") + u.id};
        auto p = std::make_unique<UnitProcess>(address(u.id), port, identity, Secret);
        if (u.role == QLatin1String("3")) {
            // A client unit connects to its proxy server and logs in there.
            p->setServer(address(u.server), port);
        } else {
            p->setServer(address(QStringLiteral("S")), port);
            supplier->byAddress[address(u.id)] = {u.server, u.server == u.id ? QString() : address(u.server)};
        }
        units[u.id] = std::move(p);
    }
    // The proxy servers know each other: the top its proxies, each proxy
    // the top, each with every table.
    for (const Unit &u : tree()) {
        // A second pass, because exec needs the unit built above. Peers come from tree(), not from
        // `units`: P gets a row for T even when T is not part of this network, and none for Q.
        if (!units.count(u.id) || u.role != QLatin1String("2"))
            continue;
        for (const Unit &o : tree())
            if (o.id != u.id && o.role == QLatin1String("2") && (u.id == u.server || o.id == u.server))
                units[u.id]->exec(QStringLiteral("INSERT INTO Login_Unit (UnitID, NetID, Apply, Unit, CommPower) "
                                                 "VALUES (?, ?, '2', ?, ?)"),
                                  {o.id, o.net, QStringLiteral("单位") + o.id, AllTables});
    }
}

QString Network::address(const QString &id) const
{
    if (id == QLatin1String("S"))
        return block + QLatin1Char('9');
    for (const Unit &u : tree())
        if (u.id == id)
            return block + QString::number(u.host);
    return {};
}

bool Network::startAll()
{
    // The map runs in id order, so C and D start before their servers P and Q. The first failure
    // leaves the units already started running.
    for (auto &[id, u] : units)
        if (!u->start())
            return false;
    return true;
}

} // namespace UnitNetwork
