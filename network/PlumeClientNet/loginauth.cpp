/*
 * Builds and checks the "nonce~mac" text of a login message. Both directions feed the same bytes
 * (code, data, earlier nonces, own nonce) to one HMAC, so sign and verify agree only if both sides
 * hold the same nonces in the same order. Nothing is stored here; the caller keeps the list.
 */
#include "loginauth.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

namespace LoginAuth {

namespace {

// Each part with its length in front, so that no two inputs run together.
QByteArray material(const QString &code, const QString &data, const QStringList &nonces)
{
    QByteArray out;
    // The length counts UTF-8 bytes, in big-endian order so that every platform hashes the same:
    // "131" becomes 00 00 00 03 31 33 31.
    auto add = [&out](const QString &part) {
        const QByteArray bytes = part.toUtf8();
        char length[4];
        qToBigEndian(quint32(bytes.size()), length);
        out.append(length, 4);
        out.append(bytes);
    };
    add(code);
    add(data);
    for (const QString &n : nonces)
        add(n);
    return out;
}

QByteArray mac(const QString &secret, const QByteArray &material)
{
    return QMessageAuthenticationCode::hash(material, secret.toUtf8(), QCryptographicHash::Sha256).toHex();
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length, so the time taken does not tell where the
    // first one lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isNonce(const QString &n)
{
    // Four 32-bit words are 16 bytes, hence 32 digits, lower case as toHex writes them.
    if (n.size() != 32)
        return false;
    for (QChar c : n)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

} // namespace

QString newNonce()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

QString sign(const QString &secret, const QString &code, const QString &data, const QStringList &earlier,
             const QString &nonce)
{
    return nonce + QLatin1Char('~')
           + QString::fromLatin1(mac(secret, material(code, data, earlier + QStringList{nonce})));
}

bool verify(const QString &secret, const QString &code, const QString &data, const QStringList &earlier,
            const QString &other, QString *nonce)
{
    if (secret.isEmpty())
        return false;
    const qsizetype sep = other.indexOf(QLatin1Char('~'));
    if (sep < 0)
        return false;
    const QString n = other.left(sep);
    // A nonce already used in this exchange is refused even with a matching mac, so a message
    // cannot be sent back to its sender as the reply.
    if (!isNonce(n) || earlier.contains(n))
        return false;
    if (!sameBytes(other.mid(sep + 1).toLatin1(), mac(secret, material(code, data, earlier + QStringList{n}))))
        return false;
    if (nonce)
        *nonce = n;
    return true;
}

} // namespace LoginAuth
