/*
 * Turns a typed password into a salted PBKDF2 text and checks typed passwords against stored ones.
 * Both directions normalize the text and derive the key through the same helpers, so equal input
 * gives equal keys. The check takes salt and iteration count from the stored text, and refuses a
 * malformed hash before deriving anything.
 */
#include "common/userpassword.h"

#include "platform/vbhelpers.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace UserPassword {

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256");
// Raising this affects new values only: Accepts uses the count stored with each hash. It must stay
// within kMaxIterations, or new hashes would be refused.
constexpr int kIterations = 60000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kMaxIterations = 10000000; // a damaged value must not hang the login

QByteArray derive(const QString &normalized, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, normalized.toUtf8(),
                                              salt, iterations, kKeyBytes);
}

// Constant-time comparison of two keys of equal length.
bool sameKey(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all bytes instead of stopping at the first difference, so the
    // time taken does not tell where the keys differ.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString NormalizedPassword(const QString &typed)
{
    return vb::Trim(typed).toLower();
}

QString StoredForm(const QString &typed)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = derive(NormalizedPassword(typed), salt, kIterations);
    return QStringList{kPrefix, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join(QLatin1Char('$'));
}

bool IsHashed(const QString &stored)
{
    return stored.startsWith(kPrefix + QLatin1Char('$'));
}

bool Accepts(const QString &stored, const QString &typed)
{
    const QString normalized = NormalizedPassword(typed);
    if (!IsHashed(stored))
        return vb::Trim(stored) == normalized;

    // Base64 has no '$', so a whole value splits into exactly four parts; "pbkdf2-sha256$" alone
    // gives two and is refused.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[3].toLatin1());
    // The key must have its full length: "AAAA" decodes to 3 bytes, not 32, and is refused.
    if (salt.isEmpty() || key.size() != kKeyBytes)
        return false;
    return sameKey(derive(normalized, salt, iterations), key);
}

} // namespace UserPassword
