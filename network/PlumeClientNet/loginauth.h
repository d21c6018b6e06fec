#pragma once
// The login secret of the units. Every login message carries in its other
// text a fresh nonce and an HMAC-SHA256 under the installation's shared
// secret (setting net_secret) over its code, its data and every nonce of the
// exchange so far, its own last: "nonce~mac". A receiver checks it before it
// acts on the message. Because the answerer's nonce is new for each
// exchange, the closing message of a login (131, 151) proves a live caller
// that knows the secret: only then is a unit admitted, a login completed or
// a duplicate connection dropped.

#include <QString>
#include <QStringList>

namespace LoginAuth {

// A new random nonce (32 hex digits).
QString newNonce();

// The other text of a login message: the nonce and the HMAC over code,
// data, the earlier nonces and the nonce.
QString sign(const QString &secret, const QString &code, const QString &data, const QStringList &earlier,
             const QString &nonce);

// Checks a received other text against the secret; on success gives the
// sender's nonce. An empty secret never checks.
bool verify(const QString &secret, const QString &code, const QString &data, const QStringList &earlier,
            const QString &other, QString *nonce);

} // namespace LoginAuth
