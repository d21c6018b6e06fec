#pragma once
// The protection of every link between units: TLS 1.2 with a pre-shared key
// (cipher suite ECDHE-PSK-CHACHA20-POLY1305, no certificates) derived from the
// secret all units of a business share. Both sides prove the key in the
// handshake, before a single frame goes either way; every frame afterwards
// travels encrypted and authenticated, bound to its link, and cannot be
// replayed, reordered or moved to another link. A peer without the key
// never reaches the frame parser.

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>

class QSslSocket;

namespace LinkKey {

// The identity both sides name in the handshake.
extern const QByteArray Identity;

// The link key of a secret: PBKDF2-HMAC-SHA256 over the secret's UTF-8
// bytes with the salt "plume-branch-network-link-key", 100,000 rounds,
// 32 bytes (made once per secret and process). Empty for an empty secret.
QByteArray derive(const QString &secret);

// TLS 1.2 with the one cipher suite and no certificates.
QSslConfiguration configuration();

// Readies a socket for a link: the configuration above, and the key given
// when the handshake asks for it (the other side must name Identity).
void prepare(QSslSocket *socket, const QByteArray &key);

} // namespace LinkKey
