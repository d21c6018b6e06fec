/*
 * Turns a shared secret into a link key and readies sockets so that the TLS handshake completes
 * only between holders of that key. prepare() has to run before the handshake starts, because the
 * cipher choice and the key callback must be in place by then.
 */
#include "linkkey.h"

#include <QMutex>
#include <QPasswordDigestor>
#include <QSslCipher>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <map>

namespace LinkKey {

const QByteArray Identity = QByteArrayLiteral("plume-units");

QByteArray derive(const QString &secret)
{
    if (secret.isEmpty())
        return {};
    static QMutex mutex;
    static std::map<QString, QByteArray> made;
    // Held through the derivation too, so threads asking for the same new secret wait for one
    // result instead of each running the 100,000 rounds.
    QMutexLocker lock(&mutex);
    auto it = made.find(secret);
    if (it == made.end())
        it = made.emplace(secret, QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(),
                                                                      QByteArrayLiteral("plume-branch-network-link-key"),
                                                                      100000, 32))
                 .first;
    return it->second;
}

QSslConfiguration configuration()
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2);
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    c.setCiphers({QSslCipher(QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"))});
    c.setCaCertificates({});
    return c;
}

void prepare(QSslSocket *socket, const QByteArray &key)
{
    socket->setSslConfiguration(configuration());
    // The key is captured by value, so a later change to the caller's copy does not reach this
    // socket. Returning early for a foreign identity leaves the key unset, and the handshake then
    // fails.
    QObject::connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, socket,
                     [socket, key](QSslPreSharedKeyAuthenticator *auth) {
                         // The side that connects names the identity; the
                         // side that accepts gives the key only for it.
                         if (socket->mode() == QSslSocket::SslClientMode)
                             auth->setIdentity(Identity);
                         else if (auth->identity() != Identity)
                             return;
                         auth->setPreSharedKey(key);
                     });
}

} // namespace LinkKey
