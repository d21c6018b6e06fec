#pragma once
// A branch network of unit processes for tests and benchmarks: the tree
// C -> P -> T <- Q <- D, any part of it, with the supplier's server played
// in this process. T is the top, P and Q proxy servers of their own
// networks below it, C and D client units of P's and Q's networks; the
// proxy servers know each other with every table, and every unit has the
// same secret. Each network has loopback addresses of its own (127.a.b.N),
// so that no other network, test or trial can take a unit's port while the
// unit is down.

#include "fakeunit.h"
#include "unitprocess.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

namespace UnitNetwork {

extern const QString Secret;
// A CommPower granting every travelling table.
extern const QString AllTables;

// The supplier's server: answers every 110 with 120 naming the unit's
// server, and sends the units that have a server above them (122) there.
class Supplier
{
public:
    Supplier(const QString &address, quint16 port);
    struct Route
    {
        QString serverId, connectTo;
    };
    std::map<QString, Route> byAddress;
    FakeUnit fake;
};

struct Unit
{
    QString id;
    int host; // the last part of its address
    QString net, role, server;
};
const QList<Unit> &tree();

class Network
{
public:
    // The units of the tree named (not started yet), every one listening on
    // `fixedPort` when given (the suite's own port for a network on a local
    // network is 7087), else on one free port.
    explicit Network(const QStringList &ids, quint16 fixedPort = 0);

    // A unit's address, or the supplier's ("S").
    QString address(const QString &id) const;
    UnitProcess &operator[](const QString &id) { return *units.at(id); }
    bool startAll();

    QString block; // "127.a.b."
    quint16 port = 0;
    std::unique_ptr<Supplier> supplier;
    std::map<QString, std::unique_ptr<UnitProcess>> units;
};

} // namespace UnitNetwork
