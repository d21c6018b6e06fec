#include "network/NetSettings/netsettings.h"

#include "platform/installation.h"
#include "platform/vbhelpers.h"

#include <QDir>
#include <QFile>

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

bool refusedReceiveFolder(const QString &path)
{
    const QString p = vb::Trim(path);
    if (p.isEmpty() || !QDir::isAbsolutePath(p))
        return true;
    const QString program = QDir::cleanPath(Installation::programFolder());
    const QString clean = QDir::cleanPath(p);
    return clean == program || clean == QLatin1String("/") || program.startsWith(clean + QLatin1Char('/'));
}

QString receiveFolder(const QString &stored)
{
    const QString program = QDir::cleanPath(Installation::programFolder());
    const QString path = vb::Trim(stored);
    QString folder = program + QStringLiteral("/temp");
    if (!refusedReceiveFolder(path))
        folder = QDir::cleanPath(path);
    const bool fresh = !QDir(folder).exists();
    QDir().mkpath(folder);
    if (fresh || folder == program + QStringLiteral("/temp"))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

int tickDivisor()
{
    static const int divisor = [] {
        bool ok = false;
        const int d = qEnvironmentVariableIntValue("PLUME_TEST_NET_TICK_DIVISOR", &ok);
        return ok && d > 1 ? d : 1;
    }();
    return divisor;
}

int scaled(int ms)
{
    return std::max(1, ms / tickDivisor());
}

} // namespace NetSettings
