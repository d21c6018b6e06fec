#pragma once
// The installation's settings of the network client (README): the login
// secret of the units, the address it listens on and connects from, and
// the port of the units.

#include "network/KVTnetShipping/shiplimits.h"

#include <QHostAddress>
#include <QString>

namespace NetSettings {

// net_secret: the secret every unit of the business shares; without it no
// unit logs in anywhere or admits anyone.
QString secret();
// net_address: the address to listen on and to connect from (any address
// when empty or not an IP address).
QHostAddress address();
// net_port: the port every unit listens on and connects to (7087).
quint16 port();
// The bounds of the links (README): net_login_seconds, net_pending_links,
// net_pending_per_address, net_items_before_login, net_open_items and
// net_open_megabytes, each a whole number above 0, else its default. Times
// are divided by the tick divisor below.
ShipLimits limits();

// The folder for received files: the stored path when it is absolute,
// else the program folder's "temp"; never the program folder or a folder
// above it. Made when missing, readable by its owner only.
QString receiveFolder(const QString &stored);
// Whether a folder may not receive files: not an absolute path, or the
// program folder or a folder above it.
bool refusedReceiveFolder(const QString &path);

// Tests run the protocol's waits faster: the environment variable
// PLUME_TEST_NET_TICK_DIVISOR divides every wait of the network client.
int tickDivisor();
int scaled(int ms);

} // namespace NetSettings
