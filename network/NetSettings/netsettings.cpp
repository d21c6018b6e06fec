/*
 * Turns the installation's setting texts into usable values: each is trimmed and parsed, and one
 * that does not parse or is out of range gives way to a default. Waits also pass through scaled(),
 * so that one divisor shortens them together.
 */
#include "network/NetSettings/netsettings.h"

#include "platform/installation.h"
#include "platform/vbhelpers.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace NetSettings {

QString secret()
{
    return Installation::setting(QStringLiteral("net_secret"));
}

QHostAddress address()
{
    const QHostAddress a(vb::Trim(Installation::setting(QStringLiteral("net_address"))));
    return a.isNull() ? QHostAddress(QHostAddress::Any) : a;
}

quint16 port()
{
    bool ok = false;
    const uint p = vb::Trim(Installation::setting(QStringLiteral("net_port"))).toUInt(&ok);
    return ok && p > 0 && p < 65536 ? quint16(p) : quint16(7087);
}

namespace {

int wholeSetting(const char *name, int fallback)
{
    bool ok = false;
    // A number too large for an int fails to parse and also gives the fallback, as do 0 and
    // negative values.
    const int v = vb::Trim(Installation::setting(QString::fromLatin1(name))).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

} // namespace

ShipLimits limits()
{
    ShipLimits l;
    l.loginMs = scaled(wholeSetting("net_login_seconds", l.loginMs / 1000) * 1000);
    // The handshake may not outlast the login time: a login of 12 seconds leaves it at 10000 ms,
    // one of 5 seconds cuts it to 5000.
    l.handshakeMs = std::min(l.loginMs, scaled(l.handshakeMs));
    l.pendingLinks = wholeSetting("net_pending_links", l.pendingLinks);
    l.pendingPerAddress = wholeSetting("net_pending_per_address", l.pendingPerAddress);
    l.itemsBeforeLogin = wholeSetting("net_items_before_login", l.itemsBeforeLogin);
    l.openItems = wholeSetting("net_open_items", l.openItems);
    // Widened before the shift, since 2048 megabytes would no longer fit an int.
    l.openBytes = qint64(wholeSetting("net_open_megabytes", int(l.openBytes >> 20))) << 20;
    return l;
}

bool refusedReceiveFolder(const QString &path)
{
    const QString p = vb::Trim(path);
    if (p.isEmpty() || !QDir::isAbsolutePath(p))
        return true;
    const QString program = QDir::cleanPath(Installation::programFolder());
    const QString clean = QDir::cleanPath(p);
    // The added slash compares whole folder names: for /opt/app, /opt is refused but /opt/ap is
    // not. The root needs its own test, because with the slash it would become "//".
    return clean == program || clean == QLatin1String("/") || program.startsWith(clean + QLatin1Char('/'));
}

QString receiveFolder(const QString &stored)
{
    const QString program = QDir::cleanPath(Installation::programFolder());
    const QString path = vb::Trim(stored);
    QString folder = program + QStringLiteral("/temp");
    if (!refusedReceiveFolder(path))
        folder = QDir::cleanPath(path);
    // Asked before mkpath(), after which the folder would no longer look new. A folder that
    // already existed keeps its permissions, unless it is the program's own temp.
    const bool fresh = !QDir(folder).exists();
    QDir().mkpath(folder);
    if (fresh || folder == program + QStringLiteral("/temp"))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

int tickDivisor()
{
    // Read once per process; a later change of the variable has no effect.
    static const int divisor = [] {
        bool ok = false;
        const int d = qEnvironmentVariableIntValue("PLUME_TEST_NET_TICK_DIVISOR", &ok);
        return ok && d > 1 ? d : 1;
    }();
    return divisor;
}

int scaled(int ms)
{
    // At least 1 ms, so that a large divisor does not turn a wait into 0.
    return std::max(1, ms / tickDivisor());
}

} // namespace NetSettings
