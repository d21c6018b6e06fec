#pragma once
// The server addresses the unit knows (TSDZ_ServerAddress): the supplier's
// server on port 7086, servers of the local network on 7087; the row tagged
// "当前使用" is the one the network client connects to.

#include <QList>
#include <QString>

class Connection;

namespace ServerAddresses {

inline constexpr int SupplierPort = 7086;
inline constexpr int LocalPort = 7087;
QString currentTag(); // "当前使用"

struct Row
{
    QString address;
    int port = 0;
    bool current = false;
};

// Every row, in table order.
QList<Row> all(Connection &cn);
// Whether the row of this address (case aside) and port is the current one.
bool isCurrent(Connection &cn, const QString &address, int port);
// Makes the row of this address and port current, adding it when missing:
// every tagged row loses the tag, in one transaction with the new tag.
void makeCurrent(Connection &cn, const QString &address, int port);

} // namespace ServerAddresses
