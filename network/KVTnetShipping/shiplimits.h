#pragma once
// The bounds of the transport (docs/network.md): how much a peer may make a
// link hold, before and after its login, and how many links may wait for a
// login. The network client takes them from the installation's settings.

#include <QtGlobal>

// What a peer may make a link hold (docs/network.md). A link past a bound is
// closed and the reason logged.
struct ShipLimits
{
    int handshakeMs = 10000;      // an accepted link's handshake
    int loginMs = 30000;          // from the link standing to the owner's SetLoggedIn
    int pendingLinks = 32;        // accepted links not logged in (handshakes included)
    int pendingPerAddress = 8;    // of those, from one address
    int itemsBeforeLogin = 8;     // data items taken before the login: texts of one part only
    int openItems = 16;           // items being received at once after the login
    qint64 openBytes = 32 << 20;  // bytes of texts being received at once after the login
    qint64 unreadBytes = 1 << 20; // bytes this side may have written that the peer has not read
};
